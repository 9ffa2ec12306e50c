// Move text (e2e4, e7e8q), standard algebraic notation (Nbd7, e8=Q+) and
// the game-result test.
#pragma once

#include <string>
#include <string_view>

#include "board/position.h"

namespace board {

// Writes the file letter and rank digit of square sq to text[0] and text[1]:
// "a8" for 0, "h1" for 63.
constexpr void square_text(int sq, char* text) {
    text[0] = static_cast<char>('a' + col_of(sq));
    text[1] = static_cast<char>('0' + 8 - row_of(sq));
}

// The square that a file letter and rank digit name, the inverse of
// square_text. The characters are not checked: a caller that reads text from
// outside tests them first.
constexpr int text_square(const char* text) {
    return (text[0] - 'a') + 8 * (8 - (text[1] - '0'));
}

// The move as coordinate text; promotions get a lower-case fifth letter.
std::string move_str(move_bytes m);

// Finds the move that the text at `s` names in the ply-0 list and returns its
// index in gen_dat, or -1. A fifth character N, B or R picks that
// under-promotion; anything else picks the queen. `s` needs four readable
// characters (or a terminator before them).
int parse_move(const Board& pos, const char* s);

// The standard algebraic notation of the move at gen_dat[i] of the current
// ply's list: "e4", "exd6", "Nbd7", "R1e1", "Qh4xe1", "e8=Q+", "O-O-O", "Qh4#".
// A piece is named by its file, else its rank, else both, only when another
// legal move of the same kind of piece reaches the same square. Empty when the
// move is not legal. Needs a move of room on the history (!hist_full()) and a
// list of room at the next ply; changes nothing.
std::string san(Position& pos, int i);

// The index in gen_dat of the legal move of the current ply's list that the
// standard algebraic notation `text` names, or -1 when none or more than one
// does. Besides the standard form it takes what other programs write: castling
// with zeros (0-0), check, mate and annotation marks (+ # ! ?), a trailing
// "e.p.", a promotion without "=" or with a lower-case letter, a capture
// without "x", a piece named by more of its square than it needs, and a "P"
// before a pawn move. Same needs as san; changes nothing.
int find_san(Position& pos, std::string_view text);

// How the game stands in the current position, the first that holds in this
// order: a mate (named by the side that mates), stalemate, a position that has
// occurred three times or more (repetitions(), makemove.h), the fifty-move rule.
enum class outcome : uint8_t { none, dark_mates, light_mates, stalemate, repetition, fifty_moves };

// The outcome of the current position. Works on the ply-0 list: ply must be
// 0, gen must have run and hply must be below HIST_STACK_SIZE, since the test
// tries the moves. Changes nothing.
outcome game_outcome(Position& pos);

// The result line of the current position ("0-1 {Black mates}\n" and the
// rest), or nullptr while the game goes on. Same needs as game_outcome.
const char* result_line(Position& pos);

// The result line that an outcome stands for, nullptr for outcome::none.
const char* result_text(outcome o);

} // namespace board

// Move text (e2e4, e7e8q) and the game-result test.
#pragma once

#include "board/types.h"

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

// Writes the move as coordinate text into a static buffer that every call
// overwrites, and returns it. Promotions get a lower-case fifth letter.
const char* move_str(move_bytes m);

// Finds the move that the text at `s` names in the ply-0 list and returns its
// index in gen_dat, or -1. A fifth character N, B or R picks that
// under-promotion; anything else picks the queen. `s` needs four readable
// characters (or a terminator before them).
int parse_move(const char* s);

// The result line of the current position ("0-1 {Black mates}\n" and the
// rest), or nullptr while the game goes on. Works on the ply-0 list: ply must
// be 0, gen must have run and hply must be below HIST_STACK_SIZE, since the
// test tries the moves. Changes nothing.
const char* result_line();

} // namespace board

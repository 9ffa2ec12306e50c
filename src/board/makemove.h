// Making and taking back moves, and repetition counting.
#pragma once

#include "board/position.h"

namespace board {

// Plays a generated move. Returns 1 when made, 0 when refused (an impossible
// castling or a move that leaves the mover's king attacked); after a refusal
// everything is as before. The caller keeps hply below HIST_STACK_SIZE.
int16_t makemove(Position& pos, move_bytes m);

// Plays a move that makemove would accept, without testing the mover's king
// again: for callers that have proved the move legal from the position.
void make_legal(Position& pos, move_bytes m);

// Undoes the move in hist_dat[hply - 1].
void takeback(Position& pos);

// Passes the move to the opponent (a null move, for the search's pruning
// test): the side to move changes and the en-passant square goes. The
// fifty-move count starts again, so that no position before the null move
// counts as a repetition after it. The caller keeps hply below
// HIST_STACK_SIZE; take_null undoes it.
void make_null(Position& pos);
void take_null(Position& pos);

// True when makemove accepts the generated move m: it is legal. The position
// is given back as it was; the caller keeps hply below HIST_STACK_SIZE.
bool is_legal(Position& pos, move_bytes m);

// True when makemove accepts one of the `count` generated moves of `moves`
// (a list of the position), and when it accepts one of ply p's list.
bool has_legal_move(Position& pos, const gen_t* moves, int count);
bool has_legal_move(Position& pos, int p);

// The number of earlier positions since the last capture or pawn move whose
// hash equals the current one.
int16_t reps(const Board& pos);

// The number of earlier positions since the last capture or pawn move that are
// the current one by the rules of chess: the same pieces on the same squares,
// side to move and castling rights, and the same en-passant capture (a target
// square counts only while a capture onto it is legal). The positions are
// compared whole, by taking the moves back and making them again, so hash
// collisions count nothing. Needs hply below HIST_STACK_SIZE; changes nothing.
int16_t repetitions(Position& pos);

// A line of moves played on a position's board without its 64-bit key, for
// the callers that never read the key (perft and the classic search), which
// save its update on every move. The line's make, make_legal and takeback do
// what makemove, make_legal and takeback do to the board, the 16-bit hash
// included; the key and its records stay as they were when the line began.
// So that no stale key can be read, the line hands out the position only as
// its Board, which has no key and which makemove and takeback do not take;
// and it takes back every move still on it when it ends (an abandoned search
// included), which leaves the position exactly as it was, key included.
// takeback takes back the line's own moves only: with none of them on, it
// does nothing, so that no move made with the key is taken back without it.
class Line {
  public:
    explicit Line(Board& board) : board_(board), start_(board.hply) {}
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    ~Line();

    Board& board() const { return board_; }

    int16_t make(move_bytes m);
    void make_legal(move_bytes m);
    void takeback();

  private:
    Board& board_;
    int16_t start_; // hply when the line began
};

} // namespace board

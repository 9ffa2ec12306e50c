// Making and taking back moves, and repetition counting.
#pragma once

#include "board/types.h"

namespace board {

// Plays a generated move. Returns 1 when made, 0 when refused (an impossible
// castling or a move that leaves the mover's king attacked); after a refusal
// everything is as before. The caller keeps hply below HIST_STACK_SIZE.
int16_t makemove(move_bytes m);

// Plays a move that makemove would accept, without testing the mover's king
// again: for callers that have proved the move legal from the position.
void make_legal(move_bytes m);

// Undoes the move in hist_dat[hply - 1].
void takeback();

// Passes the move to the opponent (a null move, for the search's pruning
// test): the side to move changes and the en-passant square goes. The
// fifty-move count starts again, so that no position before the null move
// counts as a repetition after it. The caller keeps hply below
// HIST_STACK_SIZE; take_null undoes it.
void make_null();
void take_null();

// True when makemove accepts a move of ply p's generated list.
bool has_legal_move(int p);

// The number of earlier positions since the last capture or pawn move whose
// hash equals the current one.
int16_t reps();

} // namespace board

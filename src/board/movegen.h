// Pseudo-legal move generation into the move list of the current ply.
#pragma once

#include "board/position.h"

namespace board {

// Lists every pseudo-legal move of the side to move at gen_dat[first_move[ply]]
// and sets first_move[ply + 1] one past the last.
void gen();

// The same for captures, promotions and en-passant captures only.
void gen_caps();

// The same lists written to a caller's buffer of at least MAX_GEN_MOVES
// records, with gen's scores; returns the number of moves. Leaves gen_dat
// and first_move alone, for a search that keeps move lists of its own.
int gen_into(gen_t* out, bool caps_only);

// Appends one move, or the four promotions when a pawn reaches the last row.
void gen_push(int from, int to, int bits);

// Appends the knight, bishop, rook and queen promotions of one pawn move.
void gen_promote(int from, int to, int bits);

// True when a list may be generated at the current ply: first_move[ply + 1]
// exists and the longest possible list fits on gen_dat.
inline bool gen_room() {
    return ply < MAX_PLY - 1 && first_move[ply] + MAX_GEN_MOVES <= GEN_STACK_SIZE;
}

} // namespace board

// Pseudo-legal move generation into the move list of the position's current
// ply.
#pragma once

#include "board/position.h"

namespace board {

// Lists every pseudo-legal move of the side to move at
// gen_dat[first_move[ply]] and sets first_move[ply + 1] one past the last.
// Captures and promotions are scored for ordering by what they take and
// make, quiet moves by their count in `history`.
void gen(Board& pos, const History& history);

// The same for captures, promotions and en-passant captures only.
void gen_caps(Board& pos, const History& history);

// gen with every quiet move scored 0, where no search orders the list.
void gen(Board& pos);

// The same lists as gen and gen_caps, quiet moves scored 0, written to a
// caller's buffer of at least MAX_GEN_MOVES records; returns the number of
// moves. Leaves the position's move stack alone, for a search that keeps
// move lists of its own.
int gen_into(const Board& pos, gen_t* out, bool caps_only);

// True when a list may be generated at the current ply: first_move[ply + 1]
// exists and the longest possible list fits on gen_dat.
inline bool gen_room(const Board& pos) {
    return pos.ply < MAX_PLY - 1 && pos.first_move[pos.ply] + MAX_GEN_MOVES <= GEN_STACK_SIZE;
}

} // namespace board

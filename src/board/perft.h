// Counting the leaves of the legal move tree, for testing move generation.
#pragma once

#include <cstdint>
#include <functional>

#include "board/position.h"

namespace board {

// The number of leaf positions `depth` half-moves below the position. Each
// position's checks and pins are found once: the inner plies make the moves
// they prove legal without makemove's test of the king (the others go through
// makemove), and the last ply counts its legal moves without making those
// whose legality the board shows directly. Throws
// std::length_error, with the position restored, when the line would not fit
// on the move or undo stacks.
uint64_t perft(Board& pos, int depth);

// perft split by root move: calls `each` with every legal move of the
// position, in generation order, and its count; returns the total.
uint64_t perft_divide(Board& pos, int depth, const std::function<void(move_bytes, uint64_t)>& each);

} // namespace board

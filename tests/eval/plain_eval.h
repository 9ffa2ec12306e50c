// The plain evaluation: two passes over all 64 squares, kept here as the
// reference that the engine's evaluation must match in every position. It
// fills eval's pawn_rank, piece_mat and pawn_mat as the engine's does.
#pragma once

#include <cstdint>

namespace oracle {

int16_t eval();

} // namespace oracle

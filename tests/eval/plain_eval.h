// The plain evaluation: two passes over all 64 squares, kept here as the
// reference that the engine's evaluation must match in every position. It
// fills the scratch's pawn_rank, piece_mat and pawn_mat as the engine's does.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/eval.h"

namespace oracle {

int16_t eval(const board::Position& pos, eval::Scratch& s);

} // namespace oracle

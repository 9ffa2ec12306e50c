// Mate scores, and the test that a line said to mate does mate.
#pragma once

#include <cstdint>
#include <span>

#include "board/position.h"

namespace search {

// The side to move mated at ply p scores -MATE + p, its opponent MATE - p;
// -MATE and MATE are also the window of every root search. A score beyond
// MATE_BOUND either way can only be a mate.
inline constexpr int16_t MATE = 10000;
inline constexpr int16_t MATE_BOUND = 9000;

// True when `score` is a mate that an iteration to `depth` found with depth
// to spare: deeper iterations would only confirm it.
constexpr bool mate_confirmed(int score, int depth) {
    const int distance = MATE - (score < 0 ? -score : score);
    return distance < MATE - MATE_BOUND && depth >= 2 * distance + 2;
}

// True when `line`, played from `pos`, is a line of generated legal moves as
// long as the mate that `score` (beyond the mate bounds) tells, and ends in
// checkmate. The position is given back as it was.
bool line_mates(board::Position& pos, std::span<const board::move> line, int score);

} // namespace search

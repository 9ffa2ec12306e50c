// The search driver: the book's move when it has one, else iterative
// deepening within the depth limit and the time budget.
#pragma once

#include <cstdint>
#include <functional>

#include "board/types.h"

namespace search {

// The deepest iteration.
extern int16_t max_depth;

// When set, the first iteration is never abandoned, so that every search ends
// with a move and a score even on a budget of a few milliseconds.
extern bool complete_first_iteration;

// One completed iteration.
struct Iteration {
    int depth;
    int16_t score;
    uint64_t nodes;   // nodes of the whole search so far
    uint64_t time_ms; // since the search started
    const board::move* pv;
    int pv_length;
};

using Reporter = std::function<void(const Iteration&)>;

// Chooses a move for the side to move at ply 0 with the ply-0 list generated
// and leaves it in pv[0][0], all zero when there is none: the book's move when
// it has one, else the move that deepen finds.
void think(const Reporter& report = nullptr);

// Iterative deepening from depth 1: calls `report` after each completed
// iteration, and ends at max_depth, at a mate score, or when checkup abandons
// the search (time up or stop_request). Returns with the position as it was
// and ply 0; pv[0][0] holds the best root move found, all zero when none.
void deepen(const Reporter& report = nullptr);

} // namespace search

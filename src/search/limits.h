// What both searches are asked and what they tell: the limits of one search
// (with what one of the two searches alone reads beside them), the report of
// a completed iteration, and the call before each root move.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "board/position.h"
#include "search/clock.h"

namespace search {

// What the classic search alone reads of a search's limits.
struct ClassicLimits {
    // The first iteration is never abandoned, so that every search ends with
    // a move and a score however short its budget. (The full search always
    // completes it.)
    bool complete_first_iteration = false;
};

// What the full search alone reads of a search's limits: how its time plan
// spends the budget. (The classic search keeps to the budget.)
struct FullLimits {
    // The most the search may take when it plans its own time from the
    // budget (a move on the clock); none: the budget is also the limit.
    std::optional<int64_t> hard_ms;
    // The search goes on to the end of the budget rather than stopping
    // before an iteration it would likely not finish: a time given for this
    // move alone (go movetime, an analysis) wants the deepest look the time
    // allows, not time saved for later moves.
    bool whole_budget = false;
};

// What one search may use; nothing of it lasts beyond that search.
struct Limits {
    // The deepest iteration, from 1.
    int depth = 2;
    // The time budget in milliseconds, from 0; none: no deadline (an
    // infinite search, or one that only depth or nodes end). The full search
    // measures it whole; the classic search's 16-bit clock takes MAX_BUDGET
    // of it at most.
    std::optional<int64_t> budget_ms = DEFAULT_MAX_TIME;
    // Stop at the first check at or past this many nodes; 0: no limit.
    uint64_t nodes = 0;
    // The root moves the search may play; empty: every legal move.
    std::vector<board::move> root_moves;
    // go mate N: the search ends at the first iteration whose best line
    // mates within this many moves; 0: no such end. (The classic search ends
    // at the first mate it finds in any case.)
    int mate = 0;

    ClassicLimits classic;
    FullLimits full;
};

// One completed iteration.
struct Iteration {
    int depth;
    int seldepth; // the deepest ply reached, quiescence included
    int16_t score;
    bool mate;        // the score is a mate that the line plays out
    uint64_t nodes;   // nodes of the whole search so far
    uint64_t time_ms; // since the search started
    const board::move* pv;
    int pv_length;
    int multipv = 0;   // the line's rank among the best lines from 1; 0: one line only
    int hashfull = -1; // per mille of the transposition table in use; -1: none
};

using Reporter = std::function<void(const Iteration&)>;

// Called before each legal root move is searched, with the move and its
// number among the root moves searched so far in this iteration (from 1).
using RootMoveObserver = std::function<void(const board::move&, int)>;

// True when the root move `m` is among `roots` (by from-square, to-square
// and promotion piece), or `roots` is empty.
bool root_move_allowed(std::span<const board::move> roots, const board::move& m);

// In Chess960 a castling move and a king's step can share their squares
// (f1 to g1, with the rook on h1): the castling flag tells them apart.
inline bool same_castling(const board::move& a, const board::move& b) {
    return ((a.b.bits ^ b.b.bits) & board::BITS_CASTLE) == 0;
}

} // namespace search

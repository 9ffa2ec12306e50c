// The search driver: the book's move when it has one, else iterative
// deepening within the depth limit and the time budget.
#pragma once

#include <cstdint>
#include <functional>

#include "board/types.h"
#include "search/search.h"

namespace search {

// The deepest iteration.
extern int16_t max_depth;

// When set, the first iteration is never abandoned, so that every search ends
// with a move and a score even on a budget of a few milliseconds.
extern bool complete_first_iteration;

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

// Chooses a move for the side to move at ply 0 with the ply-0 list generated
// and leaves it in pv[0][0], all zero only when there is no legal move: the
// book's move when it has one, else the move that deepen finds.
void think(const Reporter& report = nullptr, const RootMoveObserver* root_move = nullptr);

// Iterative deepening from depth 1: calls `report` after each completed
// iteration (and `root_move` before each root move is searched), and ends at
// max_depth, at a mate, or when checkup abandons the search (time up, node
// limit or stop_request). Returns with the position as it was and ply 0;
// pv[0][0] ... pv[0][pv_length[0] - 1] is the best line found. Whenever the
// side to move has a legal move that the root moves allow, pv[0][0] is one:
// the best found, else the first of the generated list; all zero otherwise.
void deepen(const Reporter& report = nullptr, const RootMoveObserver* root_move = nullptr);

// True when the line pv[0][0] ... pv[0][pv_length[0] - 1] of a score `x`
// beyond the mate bounds ends in checkmate at the ply that the score tells.
bool line_mates(int16_t x);

} // namespace search

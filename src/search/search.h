// Alpha-beta search with quiescence, principal-variation and history move
// ordering, on the one global position.
#pragma once

#include <cstdint>
#include <functional>

#include "board/types.h"

namespace search {

// The side to move mated at ply p scores -MATE + p, its opponent MATE - p;
// -MATE and MATE are also the window of every root search. A score beyond
// MATE_BOUND either way can only be a mate.
inline constexpr int16_t MATE = 10000;
inline constexpr int16_t MATE_BOUND = 9000;

// Nodes of the current search: a 16-bit counter that wraps and drives checkup
// every 1024 nodes, and a wide total of the same nodes for reporting.
extern int16_t nodes;
extern uint64_t nodes_total;

// The triangular principal variation: row p holds the best line found from
// ply p, pv[p][p] ... pv[p][pv_length[p] - 1]; row 0 is the whole line.
extern board::move pv[board::MAX_PLY][board::MAX_PLY];
extern int16_t pv_length[board::MAX_PLY];
// While set, each node first looks for its ply's move of row 0 (sort_pv).
extern int16_t follow_pv;

// The deepest ply that any node of the current search has reached,
// quiescence included.
extern int16_t seldepth;

// The root moves the search may play, by from-square, to-square and
// promotion piece; with a count of 0 every root move may be played.
inline constexpr int MAX_ROOT_MOVES = 256;
extern board::move root_moves[MAX_ROOT_MOVES];
extern int16_t root_move_count;
// True when the root move `m` may be played.
bool root_move_allowed(const board::move& m);

// Called before each legal root move is searched, with the move and its
// number among the root moves searched so far in this iteration (from 1).
using RootMoveObserver = std::function<void(const board::move&, int)>;
extern const RootMoveObserver* root_move_observer;

// Fail-hard negamax alpha-beta to `depth` from the current position, for the
// side to move, with a check extension; depth 0 hands over to quiesce.
int16_t search(int16_t alpha, int16_t beta, int16_t depth);

// Captures and promotions only, from the stand-pat score of eval.
int16_t quiesce(int16_t alpha, int16_t beta);

// Clears follow_pv, and sets it again after raising the current ply's
// principal-variation move, if the list holds it, above every other move.
void sort_pv();

// Brings the best-scored move from gen_dat[from] onwards to gen_dat[from];
// ties go to the first.
void sort(int from);

} // namespace search

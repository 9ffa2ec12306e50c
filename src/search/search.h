// Alpha-beta search with quiescence, principal-variation and history move
// ordering: the state of one search, and the search on a position.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "board/makemove.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/clock.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/mate.h"

namespace search {

// What one search keeps from node to node: the clock, the counters, the
// principal variation, the history table and the evaluation's scratch. One object searches one
// position at a time; each thread of search needs one of its own.
class Search {
  public:
    // A search that heeds the requests of `control`.
    explicit Search(Control& control) : control(control) {}

    // Fail-hard negamax alpha-beta to `depth` from the position, for the side
    // to move, with a check extension; depth 0 hands over to quiesce. The
    // search plays its moves on a board::Line, without the 64-bit key, which
    // it never reads; an abandoned search leaves the position as it found it.
    int16_t search(board::Board& pos, int16_t alpha, int16_t beta, int16_t depth);

    // Captures and promotions only, from the stand-pat score of eval; on a
    // line as search.
    int16_t quiesce(board::Board& pos, int16_t alpha, int16_t beta);

    // Clears follow_pv, and sets it again after raising the current ply's
    // principal-variation move, if the list holds it, above every other move.
    void sort_pv(board::Board& pos);

    // Brings the best-scored move from gen_dat[from] onwards to
    // gen_dat[from]; ties go to the first.
    static void sort(board::Board& pos, int from);

    // True when the root move `m` may be played.
    bool root_move_allowed(const board::move& m) const;

    // The clock check, with the nodes of the search so far.
    void checkup() { clock.checkup(control, nodes_total); }

    // The engine's requests: stop, pondering, the check hook.
    Control& control;
    Clock clock;

    // Nodes of the current search: a 16-bit counter that wraps and drives
    // checkup every 1024 nodes, and a wide total of the same nodes for
    // reporting.
    int16_t nodes = 0;
    uint64_t nodes_total = 0;

    // The triangular principal variation: row p holds the best line found
    // from ply p, pv[p][p] ... pv[p][pv_length[p] - 1]; row 0 is the whole
    // line.
    board::move pv[board::MAX_PLY][board::MAX_PLY]{};
    int16_t pv_length[board::MAX_PLY]{};
    // While set, each node first looks for its ply's move of row 0 (sort_pv).
    int16_t follow_pv = 0;

    // The deepest ply that any node of the current search has reached,
    // quiescence included.
    int16_t seldepth = 0;

    // The quiet moves' ordering counts; deepen clears them.
    board::History history{};

    // The root moves the search may play, by from-square, to-square and
    // promotion piece; when empty, every root move may be played.
    std::span<const board::move> root_moves;

    // The evaluation's scratch values and pawn cache.
    eval::Scratch eval_scratch;

    // Told of each root move as it is searched, or nullptr.
    const RootMoveObserver* root_move_observer = nullptr;

  private:
    // search and quiesce from a node of the line.
    int16_t search(board::Line& line, int16_t alpha, int16_t beta, int16_t depth);
    int16_t quiesce(board::Line& line, int16_t alpha, int16_t beta);

    void count_node(const board::Board& pos);
    void update_pv(const board::Board& pos, const board::move& m);
};

} // namespace search

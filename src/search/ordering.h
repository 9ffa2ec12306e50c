// The move ordering of the full search: the scores by which a node tries its
// moves (the table's move, captures by MVV-LVA, winning and even ones before
// the quiet moves and losing ones after, the killers, the counter move,
// quiet moves by history, under-promotions last), and the tables of one
// thread that learn from the cut-offs.
#pragma once

#include <cstdint>
#include <span>

#include "board/position.h"
#include "search/params.h"

namespace search {

// Ordering scores of the kinds of move, from the first tried to the last.
inline constexpr int TT_SCORE = 1 << 30;
inline constexpr int GOOD_CAPTURE = 1 << 28;
inline constexpr int KILLER_SCORE = 1 << 27;
inline constexpr int COUNTER_SCORE = KILLER_SCORE - 2;
inline constexpr int BAD_CAPTURE = -(1 << 28);
inline constexpr int UNDER_PROMOTION = -(1 << 29);

// The moves of one node with their ordering scores.
struct MoveList {
    board::gen_t moves[board::MAX_GEN_MOVES];
    int scores[board::MAX_GEN_MOVES];
    int count = 0;

    // Brings the best-scored move from `from` on to `from`, the first of
    // equal scores, and returns its score.
    int pick(int from);
};

// The two quiet moves that last cut off at a ply.
using Killers = board::move[2];

// The ordering tables of one thread: the history of quiet moves by side,
// from- and to-square, and the answer to the last move by its moved piece
// and to-square.
class History {
  public:
    // Tables that learn by the search's parameters `params`.
    explicit History(const Params& params) : params_(params) { clear(); }

    // Forgets everything learnt (a new game).
    void clear();

    // Scores every move of `list` for the side to move of `pos`: the
    // table's move `tt_move`, captures, then (unless `captures_only`) the
    // killers of the ply, the counter move to `previous` (the move that led
    // here; all zero when none, or a null move) and history.
    void score(MoveList& list, const board::Position& pos, board::move_bytes tt_move,
               const Killers& killers, const board::move& previous, bool captures_only) const;

    // The quiet move `m` of the side to move of `pos` cut off at `depth`
    // after the quiet moves `tried` did not: it becomes the first killer
    // and the counter move to `previous`, and its history rises while
    // theirs falls.
    void reward(const board::Position& pos, Killers& killers, const board::move& previous,
                const board::move& m, int depth, std::span<const board::move> tried);

    // The history score of the quiet move `m` of `side`.
    int quiet(int side, const board::move& m) const { return history_[side][m.b.from][m.b.to]; }

  private:
    const ParamsRef params_;
    // Kept within +-Params::history_max.
    int16_t history_[2][64][64];
    board::move counter_[12][64];
};

} // namespace search

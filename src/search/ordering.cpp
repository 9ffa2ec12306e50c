/*
 * Gives each move of a node a score and hands the moves out best first. History::score fills the
 * list's scores from the kind of move and the learnt tables, and MoveList::pick then brings the
 * best remaining move forward, so scoring must come before picking. History::reward updates the
 * tables after a cut-off, and later scoring reads them back.
 */
#include "search/ordering.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "board/see.h"

namespace search {

namespace {

bool same(const board::move& a, const board::move& b) {
    return a.b == b.b;
}

bool is_null(const board::move& m) {
    return m.b == board::move_bytes{};
}

// The counter-move slot of the answer to `previous`, which the side not to
// move in `pos` played: by its moved piece (colour * 6 + kind) and to-square.
int counter_piece(const board::Position& pos, const board::move& previous) {
    // The piece is read on its to-square because `previous` has already been played on `pos`; a
    // promoted pawn counts as its new piece.
    return (pos.side ^ 1) * 6 + pos.piece[previous.b.to];
}

} // namespace

int MoveList::pick(int from) {
    // One step of a selection sort, so a node that cuts off early never pays for ordering the
    // rest. Call it with `from` rising from 0 and below count.
    int best = from;
    for (int i = from + 1; i < count; ++i)
        if (scores[i] > scores[best]) best = i;
    std::swap(moves[from], moves[best]);
    std::swap(scores[from], scores[best]);
    return scores[from];
}

void History::clear() {
    for (auto& by_from : history_)
        for (auto& row : by_from)
            for (auto& h : row) h = 0;
    for (auto& row : counter_)
        for (auto& m : row) m = board::move{};
}

void History::score(MoveList& list, const board::Position& pos, board::move_bytes tt_move,
                    const Killers& killers, const board::move& previous, bool captures_only) const {
    const board::move counter =
        is_null(previous) ? board::move{} : counter_[counter_piece(pos, previous)][previous.b.to];
    const auto& hist = history_[pos.side];
    for (int i = 0; i < list.count; ++i) {
        const board::move m = list.moves[i].m;
        const board::move_bytes b = m.b;
        int score;
        if (b == tt_move) {
            score = TT_SCORE;
        } else if (b.bits & (board::BITS_CAPTURE | board::BITS_PROMOTE)) {
            if ((b.bits & board::BITS_PROMOTE) && b.promote != board::QUEEN) {
                score = UNDER_PROMOTION + b.promote;
            } else {
                const int attacker = pos.piece[b.from];
                // En passant lands on an empty square, so its victim is named outright; a
                // promotion without capture gets -1, which adds nothing below.
                const int victim = (b.bits & board::BITS_EP)         ? board::PAWN
                                   : pos.color[b.to] != board::EMPTY ? pos.piece[b.to]
                                                                     : -1;
                // The victim decides and the attacker breaks ties: kind 4 taken by kind 1 gives 16
                // * 5 - 1 = 79, ahead of 64 for kind 3 taken by kind 0.
                const int mvv_lva =
                    16 * (victim + 1) + ((b.bits & board::BITS_PROMOTE) ? 64 : 0) - attacker;
                // The cheap tests come first, leaving the exchange evaluation for a piece that
                // takes a lesser one.
                const bool good =
                    (b.bits & board::BITS_PROMOTE) ||
                    (victim >= 0 && board::see_value[attacker] <= board::see_value[victim]) ||
                    board::see(pos, b) >= 0;
                score = (good ? GOOD_CAPTURE : BAD_CAPTURE) + mvv_lva;
            }
        } else if (captures_only) {
            score = 0;
        } else if (same(m, killers[0])) {
            score = KILLER_SCORE;
        } else if (same(m, killers[1])) {
            score = KILLER_SCORE - 1;
        } else if (same(m, counter)) {
            score = COUNTER_SCORE;
        } else {
            // A 16-bit entry always lies between BAD_CAPTURE and COUNTER_SCORE, so history cannot
            // disturb the order of the other kinds.
            score = hist[b.from][b.to];
        }
        list.scores[i] = score;
    }
}

void History::reward(const board::Position& pos, Killers& killers, const board::move& previous,
                     const board::move& m, int depth, std::span<const board::move> tried) {
    // Shifting when `m` is already first would fill both slots with the same move.
    if (!same(m, killers[0])) {
        killers[1] = killers[0];
        killers[0] = m;
    }
    if (!is_null(previous)) counter_[counter_piece(pos, previous)][previous.b.to] = m;
    // Each update moves an entry towards +-history_max by a share of the
    // distance, so that entries stay bounded and fresh results count most.
    const Params& p = params_.get();
    const int bonus = std::min(p.history_bonus * depth * depth, p.history_bonus_most);
    auto& hist = history_[pos.side];
    auto update = [&](const board::move& q, int delta) {
        int16_t& h = hist[q.b.from][q.b.to];
        // With history_max at 1000, an entry of 500 and a bonus of 200 give 500 + 200 - 100 = 600;
        // a penalty of 200 gives 200. The bound holds only while the bonus does not exceed
        // history_max.
        h = static_cast<int16_t>(h + delta - h * std::abs(delta) / p.history_max);
    };
    update(m, bonus);
    // `tried` must not contain `m`, or its reward would be taken back here.
    for (const board::move& q : tried) update(q, -bonus);
}

} // namespace search

/*
 * Runs a fixed-depth negamax search over one board, then a captures-only search at its leaves.
 * Each node counts itself, empties its line, generates moves into gen_dat and picks them best
 * first; it plays each one, scores it by a recursive call with the window turned round, and takes
 * it back. Moves that raise alpha feed the history table and the triangular line, which order
 * later nodes. The caller sets follow_pv before each iteration so that the previous best line is
 * tried first.
 */
#include "search/search.h"

#include <limits>
#include <utility>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/clock.h"

namespace search {

namespace {

// No deeper: the next ply has no row in first_move or pv, the longest list
// might not fit on gen_dat, or a move made here would fill hist_dat.
bool at_horizon(const board::Board& pos) {
    return !board::gen_room(pos) || board::hist_full(pos);
}

int16_t negate(int16_t x) {
    // The minus works in int, so the result is narrowed again; x must not be -32768, whose
    // negation does not fit.
    return static_cast<int16_t>(-x);
}

} // namespace

void Search::count_node(const board::Board& pos) {
    // The sum is formed in int and wraps when narrowed; the low ten bits stay right through the
    // wrap, so checkup still comes every 1024 nodes.
    nodes = static_cast<int16_t>(nodes + 1);
    ++nodes_total;
    if (pos.ply > seldepth) seldepth = pos.ply;
    if ((nodes & 1023) == 0) checkup();
}

// m followed by the line of the next ply becomes this ply's line.
void Search::update_pv(const board::Board& pos, const board::move& m) {
    // The child must have set its pv_length on entry. At ply 2 with pv_length[3] = 5, columns 3
    // and 4 are copied and the length becomes 5; with pv_length[3] = 3 the line is m alone.
    const int ply = pos.ply;
    pv[ply][ply] = m;
    for (int j = ply + 1; j < pv_length[ply + 1]; ++j) pv[ply][j] = pv[ply + 1][j];
    pv_length[ply] = pv_length[ply + 1];
}

bool Search::root_move_allowed(const board::move& m) const {
    return search::root_move_allowed(root_moves, m);
}

int16_t Search::search(board::Board& pos, int16_t alpha, int16_t beta, int16_t depth) {
    board::Line line(pos);
    return search(line, alpha, beta, depth);
}

int16_t Search::quiesce(board::Board& pos, int16_t alpha, int16_t beta) {
    board::Line line(pos);
    return quiesce(line, alpha, beta);
}

int16_t Search::search(board::Line& line, int16_t alpha, int16_t beta, int16_t depth) {
    if (depth == 0) return quiesce(line, alpha, beta);
    board::Board& pos = line.board();
    count_node(pos);
    // Emptied before the early returns below, or the parent would copy a stale line from an
    // earlier sibling.
    pv_length[pos.ply] = pos.ply;
    // The root is exempt because it has to produce a move even in a repeated position.
    if (pos.ply > 0 && board::reps(pos)) return 0;
    if (at_horizon(pos)) return eval::eval(pos, eval_scratch);

    // Kept for the end of the node, where it tells mate from stalemate.
    const int16_t c = board::in_check(pos, pos.side);
    if (c) depth = static_cast<int16_t>(depth + 1);
    board::gen(pos, history);
    if (follow_pv) sort_pv(pos);

    bool f = false;
    int root_number = 0;
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        sort(pos, i);
        const board::move m = pos.gen_dat[i].m;
        if (pos.ply == 0 && !root_move_allowed(m)) continue;
        if (!line.make(m.b)) continue;
        // Set only once make has accepted a move, so f still false after the loop means that none
        // could be played.
        f = true;
        // make has already advanced the ply, so ply 1 here means that m is a root move.
        if (pos.ply == 1 && root_move_observer) (*root_move_observer)(m, ++root_number);
        // With alpha 20 and beta 50 the child searches -50 to -20; its score of -30 comes back as
        // 30.
        const int16_t x =
            negate(search(line, negate(beta), negate(alpha), static_cast<int16_t>(depth - 1)));
        line.takeback();
        if (x > alpha) {
            int16_t& h = history[m.b.from][m.b.to];
            h = static_cast<int16_t>(h + depth);
            if (x >= beta) return beta;
            alpha = x;
            update_pv(pos, m);
        }
    }
    // Adding the ply makes a nearer mate score lower for the mated side: -MATE + 3 is worse than
    // -MATE + 5, so the winner prefers the shorter one.
    if (!f) return c ? static_cast<int16_t>(-MATE + pos.ply) : int16_t{0};
    // Tested after the mate return, so a mate given on the hundredth ply still counts as mate.
    if (pos.fifty >= 100) return 0;
    return alpha;
}

int16_t Search::quiesce(board::Line& line, int16_t alpha, int16_t beta) {
    board::Board& pos = line.board();
    count_node(pos);
    pv_length[pos.ply] = pos.ply;
    if (at_horizon(pos)) return eval::eval(pos, eval_scratch);

    const int16_t stand_pat = eval::eval(pos, eval_scratch);
    if (stand_pat >= beta) return beta;
    // The side to move need not capture, so the static score is a floor for alpha.
    if (stand_pat > alpha) alpha = stand_pat;
    board::gen_caps(pos, history);
    if (follow_pv) sort_pv(pos);

    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        sort(pos, i);
        const board::move m = pos.gen_dat[i].m;
        if (!line.make(m.b)) continue;
        const int16_t x = negate(quiesce(line, negate(beta), negate(alpha)));
        line.takeback();
        if (x > alpha) {
            if (x >= beta) return beta;
            alpha = x;
            update_pv(pos, m);
        }
    }
    // An empty capture list proves neither mate nor stalemate, so no such score is given here.
    return alpha;
}

void Search::sort_pv(board::Board& pos) {
    follow_pv = 0;
    const board::move want = pv[0][pos.ply];
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        if (pos.gen_dat[i].m.u() == want.u() && same_castling(pos.gen_dat[i].m, want)) {
            follow_pv = 1;
            // The highest score a record holds, so that sort picks it first.
            pos.gen_dat[i].score = std::numeric_limits<int16_t>::max();
            return;
        }
    }
}

// One step of a selection sort: callers pass a rising `from`, and a cut-off saves ordering the
// rest. Scores 5, 9, 9 become 9, 5, 9. As bs starts at -1, records scored below 0 are not picked,
// and with nothing else left gen_dat[from] stays.
void Search::sort(board::Board& pos, int from) {
    int bs = -1;
    int bi = from;
    for (int i = from; i < pos.first_move[pos.ply + 1]; ++i) {
        if (pos.gen_dat[i].score > bs) {
            bs = pos.gen_dat[i].score;
            bi = i;
        }
    }
    std::swap(pos.gen_dat[from], pos.gen_dat[bi]);
}

} // namespace search

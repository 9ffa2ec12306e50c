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

using board::first_move;
using board::gen_dat;
using board::ply;

int16_t nodes;
uint64_t nodes_total;
board::move pv[board::MAX_PLY][board::MAX_PLY];
int16_t pv_length[board::MAX_PLY];
int16_t follow_pv;
int16_t seldepth;
board::move root_moves[MAX_ROOT_MOVES];
int16_t root_move_count;
const RootMoveObserver* root_move_observer;

namespace {

void count_node() {
    nodes = static_cast<int16_t>(nodes + 1);
    ++nodes_total;
    if (ply > seldepth) seldepth = ply;
    if ((nodes & 1023) == 0) checkup();
}

// No deeper: the next ply has no row in first_move or pv, the longest list
// might not fit on gen_dat, or a move made here would fill hist_dat.
bool at_horizon() {
    return !board::gen_room() || board::hist_full();
}

// m followed by the line of the next ply becomes this ply's line.
void update_pv(const board::move& m) {
    pv[ply][ply] = m;
    for (int j = ply + 1; j < pv_length[ply + 1]; ++j) pv[ply][j] = pv[ply + 1][j];
    pv_length[ply] = pv_length[ply + 1];
}

int16_t negate(int16_t x) {
    return static_cast<int16_t>(-x);
}

} // namespace

bool root_move_allowed(const board::move& m) {
    if (root_move_count == 0) return true;
    for (int i = 0; i < root_move_count; ++i)
        if (root_moves[i].u() == m.u() && root_moves[i].b.promote == m.b.promote) return true;
    return false;
}

int16_t search(int16_t alpha, int16_t beta, int16_t depth) {
    if (depth == 0) return quiesce(alpha, beta);
    count_node();
    pv_length[ply] = ply;
    if (ply > 0 && board::reps()) return 0;
    if (at_horizon()) return eval::eval();

    const int16_t c = board::in_check(board::side);
    if (c) depth = static_cast<int16_t>(depth + 1);
    board::gen();
    if (follow_pv) sort_pv();

    bool f = false;
    int root_number = 0;
    for (int i = first_move[ply]; i < first_move[ply + 1]; ++i) {
        sort(i);
        const board::move m = gen_dat[i].m;
        if (ply == 0 && !root_move_allowed(m)) continue;
        if (!board::makemove(m.b)) continue;
        f = true;
        if (ply == 1 && root_move_observer) (*root_move_observer)(m, ++root_number);
        const int16_t x =
            negate(search(negate(beta), negate(alpha), static_cast<int16_t>(depth - 1)));
        board::takeback();
        if (x > alpha) {
            int16_t& h = board::history[m.b.from][m.b.to];
            h = static_cast<int16_t>(h + depth);
            if (x >= beta) return beta;
            alpha = x;
            update_pv(m);
        }
    }
    if (!f) return c ? static_cast<int16_t>(-MATE + ply) : int16_t{0};
    if (board::fifty >= 100) return 0;
    return alpha;
}

int16_t quiesce(int16_t alpha, int16_t beta) {
    count_node();
    pv_length[ply] = ply;
    if (at_horizon()) return eval::eval();

    const int16_t stand_pat = eval::eval();
    if (stand_pat >= beta) return beta;
    if (stand_pat > alpha) alpha = stand_pat;
    board::gen_caps();
    if (follow_pv) sort_pv();

    for (int i = first_move[ply]; i < first_move[ply + 1]; ++i) {
        sort(i);
        const board::move m = gen_dat[i].m;
        if (!board::makemove(m.b)) continue;
        const int16_t x = negate(quiesce(negate(beta), negate(alpha)));
        board::takeback();
        if (x > alpha) {
            if (x >= beta) return beta;
            alpha = x;
            update_pv(m);
        }
    }
    return alpha;
}

void sort_pv() {
    follow_pv = 0;
    const int16_t want = pv[0][ply].u();
    for (int i = first_move[ply]; i < first_move[ply + 1]; ++i) {
        if (gen_dat[i].m.u() == want) {
            follow_pv = 1;
            // The highest score a record holds, so that sort picks it first.
            gen_dat[i].score = std::numeric_limits<int16_t>::max();
            return;
        }
    }
}

void sort(int from) {
    int bs = -1;
    int bi = from;
    for (int i = from; i < first_move[ply + 1]; ++i) {
        if (gen_dat[i].score > bs) {
            bs = gen_dat[i].score;
            bi = i;
        }
    }
    std::swap(gen_dat[from], gen_dat[bi]);
}

} // namespace search

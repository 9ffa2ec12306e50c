#include "search/worker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/see.h"
#include "board/squares.h"
#include "eval/eval.h"
#include "eval/full_eval.h"
#include "nnue/accumulator.h"
#include "search/mate.h"

namespace search {

namespace {

// The search reads its position through these alone; it moves on it
// through the worker's make and unmake.
struct On {
    board::Position& p;

    int side() const { return p.side; }
    bool in_check() const { return board::in_check(p, p.side) != 0; }
    int moves(board::gen_t* out, bool captures_only) const {
        return board::gen_into(p, out, captures_only);
    }
    uint64_t key() const { return p.zobrist; }
    int fifty() const { return p.fifty; }
    bool no_room() const { return board::hist_full(p); }
    int piece_on(int sq) const { return p.piece[sq]; }
    bool occupied(int sq) const { return p.color[sq] != board::EMPTY; }
    int see(board::move_bytes m) const { return board::see(p, m); }
    // True when the side to move has a knight, bishop, rook or queen.
    bool has_pieces() const {
        const int s = p.side;
        return (board::squares_of(p, s) & ~board::squares_of(p, s, board::PAWN) &
                ~board::squares_of(p, s, board::KING)) != 0;
    }
    // True when neither side can ever mate: the kings alone, or with one
    // knight or bishop beside them, or with bishops alone, all on squares of
    // one colour (which never attack a square of the other, so no king is
    // ever shut in).
    bool cannot_mate() const {
        constexpr uint64_t DARK_SQUARES = 0x55AA55AA55AA55AAu; // b8, d8, ..., a1
        const int men = board::count_squares(board::occupied_squares(p));
        if (men == 2) return true;
        const uint64_t bishops = board::squares_where(p.piece, board::BISHOP);
        if (men == 3 && (bishops || board::squares_where(p.piece, board::KNIGHT))) return true;
        return board::count_squares(bishops) == men - 2 &&
               ((bishops & DARK_SQUARES) == 0 || (bishops & ~DARK_SQUARES) == 0);
    }
    // True when a position since the last capture or pawn move, an even
    // number of plies back, had the current key.
    bool repeats() const {
        const int h = p.hply;
        const uint64_t k = p.zobrist;
        const int first = std::max(0, h - p.fifty);
        for (int i = h - 4; i >= first; i -= 2)
            if (p.zobrist_dat[i] == k) return true;
        return false;
    }
};

constexpr int INF = 32000;

// The network's score held within the mate bounds, so that no evaluation
// reads as a mate.
int within_mate_bounds(int score) {
    return std::clamp(score, -MATE_BOUND + 1, MATE_BOUND - 1);
}

bool is_null(const board::move& m) {
    return m.b == board::move_bytes{};
}

// True when a stored score `s` of bound `b` settles the node's score for the
// window alpha..beta.
bool settles(Bound b, int s, int alpha, int beta) {
    return b == BOUND_EXACT || (b == BOUND_LOWER && s >= beta) || (b == BOUND_UPPER && s <= alpha);
}

// The table's entry of a node as the node reads it: its score with mates
// counted from the root, and its bound; `found` false (and the move all zero)
// when the table has none.
struct TableHit {
    bool found = false;
    board::move_bytes move{};
    int score = 0;
    Bound bound = BOUND_NONE;
    int depth = 0; // the depth searched, +1
    int eval = 0;
};

TableHit read_table(const TranspositionTable& tt, uint64_t key, int ply) {
    TTEntry e;
    if (!tt.probe(key, e)) return {};
    return {true,
            e.move,
            score_from_tt(e.score, ply, MATE_BOUND),
            static_cast<Bound>(e.age_bound & 3),
            e.depth,
            e.eval};
}

} // namespace

struct Worker::Frame {
    MoveList list;
    board::move current; // the move searched from this ply, all zero for a null move
    int static_eval;
    Killers killers;
    board::move tried[64]; // quiet moves searched without a cut-off
    board::move pv[MAX_PLY + 1];
    int pv_length;
};

Worker::Worker(TranspositionTable& tt, const Params& params)
    : tt_(tt), params_(params), frames_(new Frame[MAX_PLY + 1]),
      root_(new RootMove[board::MAX_GEN_MOVES]), history_(params) {
    set_reductions();
    clear();
}

void Worker::set_reductions() {
    const Params& p = params_.get();
    const double base = p.lmr_base / 100.0;
    const double divisor = p.lmr_divisor / 100.0;
    for (int d = 0; d < 64; ++d)
        for (int n = 0; n < 64; ++n)
            lmr_[d][n] = d == 0 || n == 0
                             ? 0
                             : static_cast<int8_t>(base + std::log(d) * std::log(n) / divisor);
}

Worker::~Worker() = default;

void Worker::clear() {
    history_.clear();
    for (int p = 0; p <= MAX_PLY; ++p) frames_[p].killers[0] = frames_[p].killers[1] = {};
}

void Worker::count_node(int ply) {
    // One writer: a load and a store, which other threads may read at any time.
    const uint64_t n = nodes_.load(std::memory_order_relaxed) + 1;
    nodes_.store(n, std::memory_order_relaxed);
    if (ply > seldepth_) seldepth_ = ply;
    if ((n & 1023) == 0 && check_->stop_now()) stop_ = true;
}

bool Worker::make(const board::move& m) {
    if (!board::makemove(*pos_, m.b)) return false;
    if (on_network_) sums_.push(*pos_);
    return true;
}

void Worker::unmake() {
    board::takeback(*pos_);
    if (on_network_) sums_.pop();
}

void Worker::make_null() {
    board::make_null(*pos_);
    if (on_network_) sums_.push_null();
}

void Worker::take_null() {
    board::take_null(*pos_);
    if (on_network_) sums_.pop();
}

int Worker::evaluate() {
    if (on_network_) return within_mate_bounds(sums_.evaluate(*pos_));
    return static_score(*pos_);
}

int Worker::static_score(const board::Position& pos) {
    if (plain_eval_) return eval::eval(pos, eval_scratch_);
    if (sums_.network()) {
        sums_.reset(pos);
        return within_mate_bounds(sums_.evaluate(pos));
    }
    return eval::full_eval(pos, eval_scratch_);
}

void Worker::update_pv(int ply, const board::move& m) {
    Frame& f = frames_[ply];
    const Frame& next = frames_[ply + 1];
    f.pv[0] = m;
    std::copy_n(next.pv, next.pv_length, f.pv + 1);
    f.pv_length = next.pv_length + 1;
}

void Worker::score_moves(Frame& f, int ply, board::move_bytes tt_move, bool captures_only) {
    history_.score(f.list, *pos_, tt_move, f.killers, previous(ply), captures_only);
}

board::move Worker::previous(int ply) const {
    return ply > 0 ? frames_[ply - 1].current : board::move{};
}

bool Worker::cannot_mate_here(int ply) const {
    // Only a capture or a promotion changes the men on the board; a position
    // where no one can mate leads to no other kind. So the root's (seen at
    // its moves' nodes) and those that a capture or a promotion reaches are
    // the only ones to look at, and most nodes pay one test of a bit.
    const bool changed =
        ply == 1 || (frames_[ply - 1].current.b.bits & (board::BITS_CAPTURE | board::BITS_PROMOTE));
    return changed && On{*pos_}.cannot_mate();
}

int Worker::search(int alpha, int beta, int depth, int ply, bool in_check) {
    const On pos{*pos_};
    const Params& p = params_.get();
    const bool pv = beta - alpha > 1;
    Frame& f = frames_[ply];
    f.pv_length = 0;
    if (depth <= 0) return quiesce(alpha, beta, ply, in_check);
    count_node(ply);
    if (stop_) return 0;

    if (pos.repeats() || cannot_mate_here(ply)) return 0;
    if (pos.fifty() >= 100) {
        // The fifty-move rule, unless this move is mate.
        if (!in_check) return 0;
        f.list.count = pos.moves(f.list.moves, false);
        return board::has_legal_move(*pos_, f.list.moves, f.list.count) ? 0 : -MATE + ply;
    }
    if (ply >= MAX_PLY - 1 || pos.no_room()) return in_check ? 0 : evaluate();

    const uint64_t key = pos.key();
    const TableHit t = read_table(tt_, key, ply);
    if (t.found && !pv && t.depth - 1 >= depth && settles(t.bound, t.score, alpha, beta))
        return t.score;

    int static_eval = in_check ? -INF : t.found ? t.eval : evaluate();
    f.static_eval = static_eval;
    // The table's score, where its bound allows, says more than the static one.
    if (t.found && !in_check && std::abs(t.score) < MATE_BOUND &&
        (t.bound == BOUND_EXACT || (t.bound == BOUND_LOWER && t.score > static_eval) ||
         (t.bound == BOUND_UPPER && t.score < static_eval)))
        static_eval = t.score;
    const bool improving = !in_check && ply >= 2 && static_eval > frames_[ply - 2].static_eval;

    if (!pv && !in_check && std::abs(beta) < MATE_BOUND) {
        // Reverse futility: far above beta near the leaves, a quiet move will
        // not bring the score down below it.
        if (depth <= p.rfp_depth &&
            static_eval - p.rfp_margin * depth + (improving ? p.rfp_improving : 0) >= beta)
            return static_eval;
        // Null move: when passing still holds beta, a real move will too.
        if (depth >= p.nmp_depth && static_eval >= beta && !is_null(frames_[ply - 1].current) &&
            pos.has_pieces()) {
            const int r = p.nmp_base + depth / p.nmp_depth_divisor +
                          std::min((static_eval - beta) / p.nmp_eval_divisor, p.nmp_eval_most);
            f.current = board::move{};
            make_null();
            const int s = -search(-beta, -beta + 1, depth - 1 - r, ply + 1, false);
            take_null();
            if (stop_) return 0;
            if (s >= beta) return s >= MATE_BOUND ? beta : s;
        }
    }

    // With no move from the table, a deep search here is worth less: it
    // also finds the move for the next iteration.
    if (depth >= p.iir_depth && t.move == board::move_bytes{}) --depth;

    f.list.count = pos.moves(f.list.moves, false);
    score_moves(f, ply, t.move, false);
    frames_[ply + 1].killers[0] = frames_[ply + 1].killers[1] = {};

    const int old_alpha = alpha;
    int best = -INF;
    board::move best_move{};
    int legal = 0, n_tried = 0;
    for (int i = 0; i < f.list.count; ++i) {
        const int order = f.list.pick(i);
        const board::move m = f.list.moves[i].m;
        const bool quiet = !(m.b.bits & (board::BITS_CAPTURE | board::BITS_PROMOTE));
        const bool may_prune = !in_check && legal > 0 && best > -MATE_BOUND;
        // Captures that lose much, near the leaves.
        if (may_prune && !quiet && depth <= p.see_depth && order < GOOD_CAPTURE &&
            order > UNDER_PROMOTION && pos.see(m.b) < -p.see_margin * depth)
            continue;
        if (!make(m)) continue;
        tt_.prefetch(pos.key());
        const bool gives_check = pos.in_check();
        // Quiet moves that do not check: late ones near the leaves, and those
        // far below alpha there (futility).
        if (may_prune && quiet && !gives_check &&
            ((depth <= p.lmp_depth &&
              n_tried >= (p.lmp_base + depth * depth) / (improving ? 1 : p.lmp_divisor)) ||
             (depth <= p.futility_depth &&
              static_eval + p.futility_base + p.futility_margin * depth <= alpha))) {
            unmake();
            continue;
        }
        ++legal;
        f.current = m;
        const int new_depth = depth - 1;
        int s;
        if (legal == 1) {
            s = -search(-beta, -alpha, new_depth, ply + 1, gives_check);
        } else {
            int r = 0;
            if (depth >= p.lmr_depth && quiet && !gives_check && !in_check) {
                r = lmr_[std::min(depth, 63)][std::min(legal, 63)];
                if (pv) r -= p.lmr_pv;
                if (order >= COUNTER_SCORE) r -= p.lmr_ordered;
                if (!improving) r += p.lmr_not_improving;
                r -= history_.quiet(pos.side() ^ 1, m) / p.lmr_history;
                r = std::clamp(r, 0, new_depth - 1);
            }
            s = -search(-alpha - 1, -alpha, new_depth - r, ply + 1, gives_check);
            if (s > alpha && r > 0)
                s = -search(-alpha - 1, -alpha, new_depth, ply + 1, gives_check);
            if (s > alpha && s < beta) s = -search(-beta, -alpha, new_depth, ply + 1, gives_check);
        }
        unmake();
        if (stop_) return 0;
        if (s > best) {
            best = s;
            if (s > alpha) {
                best_move = m;
                alpha = s;
                if (pv) update_pv(ply, m);
                if (s >= beta) {
                    if (quiet)
                        history_.reward(*pos_, f.killers, previous(ply), m, depth,
                                        std::span(f.tried, static_cast<size_t>(n_tried)));
                    break;
                }
            }
        }
        if (quiet && n_tried < 64) f.tried[n_tried++] = m;
    }
    if (legal == 0) return in_check ? -MATE + ply : 0;

    const Bound bound = best >= beta ? BOUND_LOWER : best > old_alpha ? BOUND_EXACT : BOUND_UPPER;
    tt_.store(key, best_move.b, score_to_tt(best, ply, MATE_BOUND),
              static_cast<int16_t>(static_eval), depth, bound);
    return best;
}

int Worker::quiesce(int alpha, int beta, int ply, bool in_check) {
    const On pos{*pos_};
    const bool pv = beta - alpha > 1;
    Frame& f = frames_[ply];
    f.pv_length = 0;
    count_node(ply);
    if (stop_ || cannot_mate_here(ply)) return 0;
    if (ply >= MAX_PLY - 1 || pos.no_room()) return in_check ? 0 : evaluate();

    const uint64_t key = pos.key();
    const TableHit t = read_table(tt_, key, ply);
    if (t.found && !pv && settles(t.bound, t.score, alpha, beta)) return t.score;

    int best, static_eval;
    if (in_check) {
        // In check every move is searched: standing pat is no option.
        best = -MATE + ply;
        static_eval = -INF;
    } else {
        static_eval = t.found ? t.eval : evaluate();
        best = static_eval;
        if (best >= beta) return best;
        alpha = std::max(alpha, best);
    }
    f.static_eval = static_eval;

    f.list.count = pos.moves(f.list.moves, !in_check);
    score_moves(f, ply, t.move, !in_check);
    const int old_alpha = alpha;
    board::move best_move{};
    int legal = 0;
    for (int i = 0; i < f.list.count; ++i) {
        const int order = f.list.pick(i);
        const board::move m = f.list.moves[i].m;
        // Captures that lose material, and under-promotions, are left out.
        if (!in_check && order < GOOD_CAPTURE && order != TT_SCORE) continue;
        if (!make(m)) continue;
        tt_.prefetch(pos.key());
        ++legal;
        f.current = m;
        const int s = -quiesce(-beta, -alpha, ply + 1, pos.in_check());
        unmake();
        if (stop_) return 0;
        if (s > best) {
            best = s;
            if (s > alpha) {
                best_move = m;
                alpha = s;
                if (pv) update_pv(ply, m);
                if (s >= beta) break;
            }
        }
    }
    if (in_check && legal == 0) return -MATE + ply;

    const Bound bound = best >= beta ? BOUND_LOWER : best > old_alpha ? BOUND_EXACT : BOUND_UPPER;
    tt_.store(key, best_move.b, score_to_tt(best, ply, MATE_BOUND),
              static_cast<int16_t>(static_eval), 0, bound);
    return best;
}

int Worker::search_root(int alpha, int beta, int depth, int line,
                        const RootMoveObserver* root_move) {
    const On pos{*pos_};
    int best = -INF;
    for (int i = line; i < root_count_; ++i) {
        RootMove& rm = root_[i];
        if (line == 0 && root_move) (*root_move)(rm.m, i + 1);
        make(rm.m);
        frames_[0].current = rm.m;
        const bool check = pos.in_check();
        int s;
        if (i == line) {
            s = -search(-beta, -alpha, depth - 1, 1, check);
        } else {
            s = -search(-alpha - 1, -alpha, depth - 1, 1, check);
            if (s > alpha && s < beta && !stop_) s = -search(-beta, -alpha, depth - 1, 1, check);
        }
        unmake();
        if (stop_) return best;
        if (s > alpha || i == line) {
            rm.score = s;
            rm.seldepth = seldepth_;
            rm.pv[0] = rm.m;
            std::copy_n(frames_[1].pv, frames_[1].pv_length, rm.pv + 1);
            rm.pv_length = frames_[1].pv_length + 1;
        } else {
            rm.score = -INF;
        }
        best = std::max(best, s);
        if (s > alpha) {
            alpha = s;
            if (s >= beta) return s;
        }
    }
    return best;
}

void Worker::sort_root(int from, int to) {
    // Insertion, which keeps equal scores in their order and needs no buffer.
    for (int i = from + 1; i < to; ++i) {
        if (root_[i].score <= root_[i - 1].score) continue;
        const RootMove moved = root_[i];
        int j = i;
        for (; j > from && root_[j - 1].score < moved.score; --j) root_[j] = root_[j - 1];
        root_[j] = moved;
    }
}

bool Worker::begin(board::Position& pos_in, std::span<const board::move> roots, StopCheck& check) {
    pos_ = &pos_in;
    check_ = &check;
    // The parameters may have been set since the last search.
    if constexpr (TUNING) set_reductions();
    on_network_ = !plain_eval_ && sums_.network();
    if (on_network_) sums_.reset(pos_in);
    const On pos{pos_in};
    nodes_.store(0, std::memory_order_relaxed);
    stop_ = false;
    for (int p = 0; p <= MAX_PLY; ++p) frames_[p].killers[0] = frames_[p].killers[1] = {};
    frames_[0].static_eval = -INF;
    root_count_ = 0;
    if (pos.no_room()) return false;
    // The legal root moves that may be played, captures first for the first
    // iteration (by the ordering score, kept in `score` until then).
    Frame& f0 = frames_[0];
    f0.list.count = pos.moves(f0.list.moves, false);
    score_moves(f0, 0, board::move_bytes{}, false);
    for (int i = 0; i < f0.list.count; ++i) {
        const board::move m = f0.list.moves[i].m;
        if (!root_move_allowed(roots, m) || !board::is_legal(pos_in, m.b)) continue;
        RootMove& rm = root_[root_count_++];
        rm.m = m;
        rm.score = f0.list.scores[i];
        rm.seldepth = 0;
        rm.pv[0] = m;
        rm.pv_length = 1;
    }
    sort_root(0, root_count_);
    return root_count_ > 0;
}

bool Worker::iterate(int depth, int lines, const RootMoveObserver* root_move) {
    seldepth_ = 0;
    for (int line = 0; line < lines && !stop_; ++line) {
        for (int i = line; i < root_count_; ++i) root_[i].score = -INF;
        // A full window: aspiration windows measured no gain here.
        search_root(-INF, INF, depth, line, root_move);
        sort_root(line, root_count_);
        sort_root(0, line + 1);
    }
    return !stop_;
}

} // namespace search

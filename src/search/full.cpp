#include "search/full.h"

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
#include "search/ordering.h"
#include "search/time_plan.h"

namespace search {

namespace {

// The search reaches its position through these alone.
struct On {
    board::Position& p;

    int side() const { return p.side; }
    bool in_check() const { return board::in_check(p, p.side) != 0; }
    bool make(const board::move& m) const { return board::makemove(p, m.b) != 0; }
    void unmake() const { board::takeback(p); }
    void make_null() const { board::make_null(p); }
    void take_null() const { board::take_null(p); }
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

struct FullSearch::Frame {
    MoveList list;
    board::move current; // the move searched from this ply, all zero for a null move
    int static_eval;
    Killers killers;
    board::move tried[64]; // quiet moves searched without a cut-off
    board::move pv[MAX_PLY + 1];
    int pv_length;
};

FullSearch::FullSearch(TranspositionTable& tt, Control& control)
    : tt_(tt), control_(control), frames_(new Frame[MAX_PLY + 2]),
      root_(new RootMove[board::MAX_GEN_MOVES]) {
    for (int d = 0; d < 64; ++d)
        for (int n = 0; n < 64; ++n)
            lmr_[d][n] =
                d == 0 || n == 0 ? 0 : static_cast<int8_t>(0.75 + std::log(d) * std::log(n) / 2.25);
    clear();
}

FullSearch::~FullSearch() = default;

void FullSearch::set_multipv(int n) {
    multipv_ = std::clamp(n, 1, MAX_MULTIPV);
}

void FullSearch::clear() {
    history_.clear();
    for (int p = 0; p < MAX_PLY + 2; ++p) frames_[p].killers[0] = frames_[p].killers[1] = {};
}

int64_t FullSearch::elapsed_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

uint64_t FullSearch::all_nodes() const {
    return nodes() + (others_ ? (*others_)() : 0);
}

void FullSearch::check_limits() {
    if (done_) {
        // A helper: only the end of the search stops it.
        if (done_->load(std::memory_order_relaxed) ||
            control_.stop_request.load(std::memory_order_relaxed))
            stop_ = true;
        return;
    }
    if (control_.check_hook) {
        // Time the front end held the search up does not count.
        const auto before = std::chrono::steady_clock::now();
        if (control_.check_hook()) start_ += std::chrono::steady_clock::now() - before;
    }
    if (!can_stop_) return;
    if (control_.stop_request.load(std::memory_order_relaxed)) stop_ = true;
    if (node_limit_ != 0 && all_nodes() >= node_limit_) stop_ = true;
    if (pondering_) {
        if (control_.pondering()) return;
        // The ponderhit: the budget starts now.
        pondering_ = false;
        start_ = std::chrono::steady_clock::now();
    }
    if (plan_.out_of_time(elapsed_ms())) stop_ = true;
}

void FullSearch::count_node(int ply) {
    // One writer: a load and a store, which other threads may read at any time.
    const uint64_t n = nodes_.load(std::memory_order_relaxed) + 1;
    nodes_.store(n, std::memory_order_relaxed);
    if (ply > seldepth_) seldepth_ = ply;
    if ((n & 1023) == 0) check_limits();
}

void FullSearch::update_pv(int ply, const board::move& m) {
    Frame& f = frames_[ply];
    const Frame& next = frames_[ply + 1];
    f.pv[0] = m;
    std::copy_n(next.pv, next.pv_length, f.pv + 1);
    f.pv_length = next.pv_length + 1;
}

void FullSearch::score_moves(Frame& f, int ply, board::move_bytes tt_move, bool captures_only) {
    history_.score(f.list, *pos_, tt_move, f.killers, previous(ply), captures_only);
}

board::move FullSearch::previous(int ply) const {
    return ply > 0 ? frames_[ply - 1].current : board::move{};
}

bool FullSearch::cannot_mate_here(int ply) const {
    // Only a capture or a promotion changes the men on the board; a position
    // where no one can mate leads to no other kind. So the root's (seen at
    // its moves' nodes) and those that a capture or a promotion reaches are
    // the only ones to look at, and most nodes pay one test of a bit.
    const bool changed =
        ply == 1 || (frames_[ply - 1].current.b.bits & (board::BITS_CAPTURE | board::BITS_PROMOTE));
    return changed && On{*pos_}.cannot_mate();
}

int FullSearch::search(int alpha, int beta, int depth, int ply, bool in_check) {
    const On pos{*pos_};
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
        if (depth <= 7 && static_eval - 80 * depth + (improving ? 40 : 0) >= beta)
            return static_eval;
        // Null move: when passing still holds beta, a real move will too.
        if (depth >= 2 && static_eval >= beta && !is_null(frames_[ply - 1].current) &&
            pos.has_pieces()) {
            const int r = 3 + depth / 4 + std::min((static_eval - beta) / 200, 3);
            f.current = board::move{};
            pos.make_null();
            const int s = -search(-beta, -beta + 1, depth - 1 - r, ply + 1, false);
            pos.take_null();
            if (stop_) return 0;
            if (s >= beta) return s >= MATE_BOUND ? beta : s;
        }
    }

    // With no move from the table, a deep search here is worth less: it
    // also finds the move for the next iteration.
    if (depth >= 4 && t.move == board::move_bytes{}) --depth;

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
        if (may_prune && !quiet && depth <= 5 && order < GOOD_CAPTURE && order > UNDER_PROMOTION &&
            pos.see(m.b) < -90 * depth)
            continue;
        if (!pos.make(m)) continue;
        tt_.prefetch(pos.key());
        const bool gives_check = pos.in_check();
        // Quiet moves that do not check: late ones near the leaves, and those
        // far below alpha there (futility).
        if (may_prune && quiet && !gives_check &&
            ((depth <= 8 && n_tried >= (3 + depth * depth) / (improving ? 1 : 2)) ||
             (depth <= 6 && static_eval + 100 + 90 * depth <= alpha))) {
            pos.unmake();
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
            if (depth >= 3 && quiet && !gives_check && !in_check) {
                r = lmr_[std::min(depth, 63)][std::min(legal, 63)];
                if (pv) --r;
                if (order >= COUNTER_SCORE) --r;
                if (!improving) ++r;
                r -= history_.quiet(pos.side() ^ 1, m) / 8192;
                r = std::clamp(r, 0, new_depth - 1);
            }
            s = -search(-alpha - 1, -alpha, new_depth - r, ply + 1, gives_check);
            if (s > alpha && r > 0)
                s = -search(-alpha - 1, -alpha, new_depth, ply + 1, gives_check);
            if (s > alpha && s < beta) s = -search(-beta, -alpha, new_depth, ply + 1, gives_check);
        }
        pos.unmake();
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

int FullSearch::quiesce(int alpha, int beta, int ply, bool in_check) {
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
        if (!pos.make(m)) continue;
        tt_.prefetch(pos.key());
        ++legal;
        f.current = m;
        const int s = -quiesce(-beta, -alpha, ply + 1, pos.in_check());
        pos.unmake();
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

int FullSearch::search_root(int alpha, int beta, int depth, int line) {
    const On pos{*pos_};
    int best = -INF;
    for (int i = line; i < root_count_; ++i) {
        RootMove& rm = root_[i];
        if (line == 0 && root_observer_) (*root_observer_)(rm.m, i + 1);
        pos.make(rm.m);
        frames_[0].current = rm.m;
        const bool check = pos.in_check();
        int s;
        if (i == line) {
            s = -search(-beta, -alpha, depth - 1, 1, check);
        } else {
            s = -search(-alpha - 1, -alpha, depth - 1, 1, check);
            if (s > alpha && s < beta && !stop_) s = -search(-beta, -alpha, depth - 1, 1, check);
        }
        pos.unmake();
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

void FullSearch::sort_root(int from, int to) {
    // Insertion, which keeps equal scores in their order and needs no buffer.
    for (int i = from + 1; i < to; ++i) {
        if (root_[i].score <= root_[i - 1].score) continue;
        const RootMove moved = root_[i];
        int j = i;
        for (; j > from && root_[j - 1].score < moved.score; --j) root_[j] = root_[j - 1];
        root_[j] = moved;
    }
}

bool FullSearch::line_mates(const RootMove& rm) {
    return search::line_mates(*pos_, std::span(rm.pv, static_cast<size_t>(rm.pv_length)), rm.score);
}

void FullSearch::report_lines(const Reporter& report, int depth, int lines) {
    if (!report) return;
    const auto ms = static_cast<uint64_t>(elapsed_ms());
    const int full = tt_.hashfull();
    const uint64_t nodes = all_nodes();
    for (int k = 0; k < lines; ++k) {
        const RootMove& rm = root_[k];
        const bool mate = std::abs(rm.score) > MATE_BOUND && line_mates(rm);
        report({depth, rm.seldepth, static_cast<int16_t>(rm.score), mate, nodes, ms, rm.pv,
                rm.pv_length, k + 1, full});
    }
}

int FullSearch::evaluate() {
    return plain_eval_ ? eval::eval(*pos_, eval_scratch_) : eval::full_eval(*pos_, eval_scratch_);
}

bool FullSearch::begin(board::Position& pos_in, const Limits& limits) {
    pos_ = &pos_in;
    plain_eval_ = limits.plain_evaluation;
    const On pos{pos_in};
    start_ = std::chrono::steady_clock::now();
    nodes_.store(0, std::memory_order_relaxed);
    stop_ = false;
    for (int p = 0; p < MAX_PLY + 2; ++p) frames_[p].killers[0] = frames_[p].killers[1] = {};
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
        if (!root_move_allowed(limits.root_moves, m) || !board::is_legal(pos_in, m.b)) continue;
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

FullAnswer FullSearch::run(board::Position& pos, const Limits& limits, const Reporter& report,
                           const RootMoveObserver* root_move,
                           const std::function<uint64_t()>* others) {
    done_ = nullptr;
    others_ = others;
    node_limit_ = limits.nodes;
    plan_ = TimePlan(limits);
    pondering_ = control_.pondering();
    root_observer_ = root_move;

    FullAnswer answer;
    if (!begin(pos, limits)) {
        // Mated or stalemated: one line with no move.
        if (report && !board::hist_full(pos)) {
            const bool mated = board::in_check(pos, pos.side) != 0;
            report({1, 0, static_cast<int16_t>(mated ? -MATE : 0), mated, 0,
                    static_cast<uint64_t>(elapsed_ms()), nullptr, 0, 1, tt_.hashfull()});
        }
        root_observer_ = nullptr;
        return answer;
    }

    const int lines = std::min(multipv_, root_count_);
    const int max_depth = std::clamp(limits.depth, 1, MAX_PLY - 1);
    plan_.start(root_[0].m);
    for (int depth = 1; depth <= max_depth; ++depth) {
        can_stop_ = depth > 1;
        seldepth_ = 0;
        for (int line = 0; line < lines && !stop_; ++line) {
            // Moves not searched again keep no score, so that a stop leaves
            // the best of those searched first, else the last best move.
            for (int i = line; i < root_count_; ++i) root_[i].score = -INF;
            // A full window: aspiration windows measured no gain here.
            search_root(-INF, INF, depth, line);
            sort_root(line, root_count_);
            sort_root(0, line + 1);
        }
        if (stop_) break;
        report_lines(report, depth, lines);

        const RootMove& best = root_[0];
        // A mate found with depth to spare: deeper iterations only confirm it.
        if (std::abs(best.score) > MATE_BOUND && depth >= 2 * (MATE - std::abs(best.score)) + 2)
            break;
        // go mate N: the mate asked for, found and played out to the end.
        if (limits.mate > 0 && best.score > MATE_BOUND &&
            MATE - best.score <= 2 * limits.mate - 1 && line_mates(best))
            break;
        if (plan_.enough(best.m, best.score, elapsed_ms(), pondering_)) break;
    }
    can_stop_ = true;
    root_observer_ = nullptr;

    answer.best = root_[0].m;
    if (root_[0].pv_length >= 2) answer.ponder = root_[0].pv[1];
    return answer;
}

void FullSearch::help(board::Position& pos, const Limits& limits, const std::atomic<bool>& done,
                      int id) {
    done_ = &done;
    others_ = nullptr;
    root_observer_ = nullptr;
    can_stop_ = true;
    if (!begin(pos, limits)) return;
    // Every other helper runs one iteration ahead of the main thread, so that
    // the threads spread over two depths and fill the table for each other.
    const int max_depth = std::clamp(limits.depth, 1, MAX_PLY - 1);
    for (int depth = 1 + id % 2; depth <= max_depth; ++depth) {
        if (done.load(std::memory_order_relaxed)) break;
        seldepth_ = 0;
        for (int i = 0; i < root_count_; ++i) root_[i].score = -INF;
        search_root(-INF, INF, depth, 0);
        if (stop_) break;
        sort_root(0, root_count_);
        const RootMove& best = root_[0];
        if (std::abs(best.score) > MATE_BOUND && depth >= 2 * (MATE - std::abs(best.score)) + 2)
            break;
    }
}

} // namespace search

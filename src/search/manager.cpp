/*
 * Drives one search from start to answer: run sets up the limits and the clock, has the worker
 * search one depth after another, reports each finished one and asks the time plan whether to go
 * on. During an iteration the worker calls back into stop_now, which reads the node limit, plan
 * and start time that run has set. The position and the other threads' node counter are borrowed
 * from run's caller, so both must outlive the search.
 */
#include "search/manager.h"

#include <algorithm>
#include <cstdlib>

#include "board/attack.h"
#include "search/mate.h"

namespace search {

Manager::Manager(Worker& main, TranspositionTable& tt, Control& control, const Params& params)
    : main_(main), tt_(tt), control_(control), params_(params) {}

void Manager::set_multipv(int n) {
    multipv_ = std::clamp(n, 1, MAX_MULTIPV);
}

int64_t Manager::elapsed_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

uint64_t Manager::all_nodes() const {
    return main_.nodes() + (others_ ? (*others_)() : 0);
}

bool Manager::stop_now() {
    if (control_.check_hook) {
        // Time the front end held the search up does not count.
        const auto before = std::chrono::steady_clock::now();
        if (control_.check_hook()) start_ += std::chrono::steady_clock::now() - before;
    }
    // The first iteration ignores every limit, so that there is a searched move to answer with;
    // the hook above runs even then.
    if (!can_stop_) return false;
    bool stop = control_.stop_request.load(std::memory_order_relaxed) ||
                (node_limit_ != 0 && all_nodes() >= node_limit_);
    // While pondering, the time plan is not asked: only a stop request or the node limit ends the
    // search.
    if (pondering_) {
        if (control_.pondering()) return stop;
        // The ponderhit: the budget starts now.
        pondering_ = false;
        start_ = std::chrono::steady_clock::now();
    }
    return stop || plan_.out_of_time(elapsed_ms());
}

void Manager::report_lines(const Reporter& report, int depth, int lines) {
    if (!report) return;
    const auto ms = static_cast<uint64_t>(elapsed_ms());
    const int full = tt_.hashfull();
    const uint64_t nodes = all_nodes();
    for (int k = 0; k < lines; ++k) {
        const Worker::RootMove& rm = main_.root(k);
        const bool mate = std::abs(rm.score) > MATE_BOUND && line_mates(*pos_, rm.line(), rm.score);
        report({depth, rm.seldepth, static_cast<int16_t>(rm.score), mate, nodes, ms, rm.pv,
                rm.pv_length, k + 1, full});
    }
}

Answer Manager::run(board::Position& pos, const Limits& limits, const Reporter& report,
                    const RootMoveObserver* root_move, const std::function<uint64_t()>* others) {
    pos_ = &pos;
    others_ = others;
    node_limit_ = limits.nodes;
    plan_ = TimePlan(limits, params_.get());
    pondering_ = control_.pondering();
    start_ = std::chrono::steady_clock::now();

    Answer answer;
    if (!main_.begin(pos, limits.root_moves, *this)) {
        // Mated or stalemated: one line with no move.
        if (report && !board::hist_full(pos)) {
            const bool mated = board::in_check(pos, pos.side) != 0;
            report({1, 0, static_cast<int16_t>(mated ? -MATE : 0), mated, 0,
                    static_cast<uint64_t>(elapsed_ms()), nullptr, 0, 1, tt_.hashfull()});
        }
        return answer;
    }

    // Asking for 5 lines with 3 root moves gives 3, so that main_.root(k) stays in range.
    const int lines = std::min(multipv_, main_.root_count());
    const int max_depth = std::clamp(limits.depth, 1, Worker::MAX_PLY - 1);
    plan_.start(main_.root(0).m);
    for (int depth = 1; depth <= max_depth; ++depth) {
        can_stop_ = depth > 1;
        // An abandoned iteration leaves before the report, so the reporter sees completed ones
        // only.
        if (!main_.iterate(depth, lines, root_move)) break;
        report_lines(report, depth, lines);

        const Worker::RootMove& best = main_.root(0);
        // A score of 9997 is a mate 3 plies away, confirmed from depth 2 * 3 + 2 = 8.
        if (mate_confirmed(best.score, depth)) break;
        // go mate N: the mate asked for, found and played out to the end.
        if (limits.mate > 0 && best.score > MATE_BOUND &&
            MATE - best.score <= 2 * limits.mate - 1 && line_mates(pos, best.line(), best.score))
            break;
        if (plan_.enough(best.m, best.score, elapsed_ms(), pondering_)) break;
    }
    // Leaving the loop at depth 1 would otherwise keep the limits switched off after the search.
    can_stop_ = true;

    const Worker::RootMove& best = main_.root(0);
    answer.best = best.m;
    if (best.pv_length >= 2) answer.ponder = best.pv[1];
    return answer;
}

} // namespace search

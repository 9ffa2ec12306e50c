// The main thread of the full search: it drives the main worker's
// iterative deepening with MultiPV at the root, plans the time, watches the
// limits and the engine's requests, reports each completed iteration, and
// decides when to stop and which move to play.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "board/position.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/params.h"
#include "search/searcher.h"
#include "search/time_plan.h"
#include "search/tt.h"
#include "search/worker.h"

namespace search {

class Manager final : public StopCheck {
  public:
    static constexpr int MAX_MULTIPV = 256;

    // The manager of `main`, which searches on `tt`, heeding `control`,
    // with the search's parameters `params`.
    Manager(Worker& main, TranspositionTable& tt, Control& control, const Params& params);

    // MultiPV: the number of best lines searched and reported.
    void set_multipv(int n);

    // The search that decides the move: `limits.depth` deep at most, its
    // time planned from the limits, the first iteration always completed.
    // Each completed iteration reports its lines, the best first, with
    // Iteration::multipv from 1 and the nodes of every thread; `root_move`
    // is called before each root move of the first line is searched.
    // `others` tells the nodes the other threads have searched so far
    // (nullptr: none). The position is given back as it was.
    Answer run(board::Position& pos, const Limits& limits, const Reporter& report = nullptr,
               const RootMoveObserver* root_move = nullptr,
               const std::function<uint64_t()>* others = nullptr);

    // The main worker's check: the check hook, then the stop request, the
    // node limit, a ponderhit and the hard limit (none of them in the
    // first iteration).
    bool stop_now() override;

  private:
    int64_t elapsed_ms() const;
    uint64_t all_nodes() const;
    void report_lines(const Reporter& report, int depth, int lines);

    Worker& main_;
    TranspositionTable& tt_;
    Control& control_;
    const ParamsRef params_;
    int multipv_ = 1;

    // The running search.
    board::Position* pos_ = nullptr;
    const std::function<uint64_t()>* others_ = nullptr;
    uint64_t node_limit_ = 0;
    TimePlan plan_{Limits{}, DEFAULT_PARAMS};
    bool pondering_ = false;
    bool can_stop_ = true;
    std::chrono::steady_clock::time_point start_;
};

} // namespace search

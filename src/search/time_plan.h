// How the full search spends the time of a move: the time it aims at, the
// most it may take, and after each iteration whether to begin another. The
// aim grows while the best move changes and when the score drops; the hard
// limit keeps one long move from eating the time of the moves after it.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/limits.h"
#include "search/params.h"

namespace search {

class TimePlan {
  public:
    // The plan of a search within `limits`: from its budget (none: no
    // deadline at all) and, on a chess clock, the most the clock allows; by
    // the time plan's parameters of `params`.
    TimePlan(const Limits& limits, const Params& params);

    // True when the search has a deadline.
    bool timed() const { return timed_; }
    // True when the hard limit is spent at `elapsed_ms` from the start.
    bool out_of_time(int64_t elapsed_ms) const { return timed_ && elapsed_ms >= hard_ms_; }

    // A new search, whose first root move is the best so far.
    void start(const board::move& first);

    // After a completed iteration whose best root move is `best`, scored
    // `score`, at `elapsed_ms` from the start: true when the search should
    // stop rather than begin an iteration that would likely end past the
    // aim. While `pondering`, and with a time given for this move alone,
    // the hard limit alone ends the search.
    bool enough(const board::move& best, int score, int64_t elapsed_ms, bool pondering);

  private:
    // The factors of the parameters.
    double instability_decay_;
    double instability_weight_;
    int drop_;
    double drop_scale_;
    double aim_share_;

    bool timed_;
    bool whole_;
    int64_t soft_ms_;
    int64_t hard_ms_;
    double instability_ = 0;
    board::move last_best_{};
    int last_score_ = 0;
    bool scored_ = false;
};

} // namespace search

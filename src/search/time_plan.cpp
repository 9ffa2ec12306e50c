/*
 * Decides after each completed iteration whether to begin another, against a soft time stretched
 * by best-move changes and score drops and capped by the hard limit.
 */
#include "search/time_plan.h"

#include <algorithm>

namespace search {

// Without a budget both limits are 0 and timed_ keeps them unused; with one, tp_hard_factor must
// be at least 1, or the clamp's bounds cross.
TimePlan::TimePlan(const Limits& limits, const Params& p)
    : instability_decay_(p.tp_instability_decay / 100.0),
      instability_weight_(p.tp_instability_weight / 100.0), drop_(p.tp_drop),
      drop_scale_(p.tp_drop_scale / 100.0), aim_share_(p.tp_aim_share / 100.0),
      timed_(limits.budget_ms.has_value()), whole_(limits.full.whole_budget),
      soft_ms_(limits.budget_ms.value_or(0)),
      hard_ms_(std::clamp(limits.full.hard_ms.value_or(soft_ms_), soft_ms_,
                          p.tp_hard_factor * soft_ms_)) {}

void TimePlan::start(const board::move& first) {
    instability_ = 0;
    last_best_ = first;
    // Keeps the drop test from comparing against the previous search's last_score_.
    scored_ = false;
}

bool TimePlan::enough(const board::move& best, int score, int64_t elapsed_ms, bool pondering) {
    if (timed_ && !pondering && !whole_) {
        // The next iteration takes about as long as all before it.
        instability_ *= instability_decay_;
        // With a decay of 0.5, a change every iteration gives 1, 1.5, 1.75, always below 2.
        if (best.b != last_best_.b) instability_ += 1.0;
        double scale = 1.0 + instability_weight_ * instability_;
        if (scored_ && score < last_score_ - drop_) scale *= drop_scale_;
        const double aim =
            std::min(static_cast<double>(soft_ms_) * scale, static_cast<double>(hard_ms_));
        if (static_cast<double>(elapsed_ms) > aim * aim_share_) return true;
    }
    // Recorded while pondering too, so the next comparison is with the latest iteration.
    last_best_ = best;
    last_score_ = score;
    scored_ = true;
    return false;
}

} // namespace search

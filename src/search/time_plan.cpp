#include "search/time_plan.h"

#include <algorithm>

namespace search {

namespace {

// The hard limit is at most this many times the budget.
constexpr int64_t HARD_LIMIT_FACTOR = 4;
// The instability of the best move: halved each iteration, one more for
// each change, and the aim grows by this share of it.
constexpr double INSTABILITY_DECAY = 0.5;
constexpr double INSTABILITY_WEIGHT = 0.6;
// A score that drops by more than this many centipawns from the last
// iteration's makes the aim this much longer.
constexpr int SCORE_DROP = 30;
constexpr double SCORE_DROP_SCALE = 1.4;
// An iteration begins only while less than this share of the aim is spent:
// the next takes about as long as all before it.
constexpr double AIM_SHARE = 0.5;

} // namespace

TimePlan::TimePlan(const Limits& limits)
    : timed_(limits.budget_ms.has_value()), whole_(limits.full.whole_budget),
      soft_ms_(limits.budget_ms.value_or(0)),
      hard_ms_(std::clamp(limits.full.hard_ms.value_or(soft_ms_), soft_ms_,
                          HARD_LIMIT_FACTOR * soft_ms_)) {}

void TimePlan::start(const board::move& first) {
    instability_ = 0;
    last_best_ = first;
    scored_ = false;
}

bool TimePlan::enough(const board::move& best, int score, int64_t elapsed_ms, bool pondering) {
    if (timed_ && !pondering && !whole_) {
        instability_ *= INSTABILITY_DECAY;
        if (best.b != last_best_.b) instability_ += 1.0;
        double scale = 1.0 + INSTABILITY_WEIGHT * instability_;
        if (scored_ && score < last_score_ - SCORE_DROP) scale *= SCORE_DROP_SCALE;
        const double aim =
            std::min(static_cast<double>(soft_ms_) * scale, static_cast<double>(hard_ms_));
        if (static_cast<double>(elapsed_ms) > aim * AIM_SHARE) return true;
    }
    last_best_ = best;
    last_score_ = score;
    scored_ = true;
    return false;
}

} // namespace search

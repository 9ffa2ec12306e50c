#include "search/clock.h"

namespace search {

int16_t ms_reading(int64_t ms) {
    return static_cast<int16_t>(static_cast<uint16_t>(ms));
}

int16_t get_ms() {
    return ms_reading(steady_ms());
}

void Clock::start(const std::optional<int>& budget_ms, uint64_t limit) {
    use_clock = budget_ms.has_value();
    max_time = static_cast<int16_t>(budget_ms.value_or(DEFAULT_MAX_TIME));
    node_limit = limit;
    stop_search = 0;
    start_time = get_ms();
    stop_time = static_cast<int16_t>(start_time + max_time);
}

// Runs the front end's hook; the time it held the search up moves the start
// and the deadline on (in 16-bit arithmetic, as the readings wrap).
void Clock::run_check_hook(const CheckHook& hook) {
    const int16_t before = get_ms();
    if (!hook()) return;
    const int16_t held = static_cast<int16_t>(get_ms() - before);
    start_time = static_cast<int16_t>(start_time + held);
    stop_time = static_cast<int16_t>(stop_time + held);
}

// True when the clock or the node limit ends the search. After a ponderhit
// the deadline is set anew from the moment of the hit.
bool Clock::out_of_budget(Control& control, uint64_t nodes_total) {
    if (node_limit != 0 && nodes_total >= node_limit) return true;
    if (!use_clock) return false;
    if (control.pondering()) return false;
    if (const std::optional<int64_t> hit = control.take_ponderhit()) {
        start_time = ms_reading(*hit);
        stop_time = static_cast<int16_t>(start_time + max_time);
    }
    return time_up(get_ms());
}

bool Clock::time_up(int16_t now) const {
    const uint16_t elapsed = static_cast<uint16_t>(now - start_time);
    const uint16_t budget = static_cast<uint16_t>(stop_time - start_time);
    return elapsed >= budget;
}

void Clock::checkup(Control& control, uint64_t nodes_total) {
    ++checkup_calls;
    if (control.check_hook) run_check_hook(control.check_hook);
    if (!can_stop) return;
    if (control.stop_request.load(std::memory_order_relaxed) ||
        out_of_budget(control, nodes_total)) {
        stop_search = 1;
        throw Abandoned{};
    }
}

} // namespace search

#include "search/clock.h"

#include <chrono>

namespace search {

int16_t ms_reading(int64_t ms) {
    return static_cast<int16_t>(static_cast<uint16_t>(ms));
}

int16_t get_ms() {
    // A monotonic clock: only differences of readings are ever used, and a
    // change of the wall clock must not end or prolong a search.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return ms_reading(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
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
void Clock::run_check_hook() {
    const int16_t before = get_ms();
    if (!check_hook()) return;
    const int16_t held = static_cast<int16_t>(get_ms() - before);
    start_time = static_cast<int16_t>(start_time + held);
    stop_time = static_cast<int16_t>(stop_time + held);
}

// True when the clock or the node limit ends the search. After a ponderhit
// the deadline is set anew from the moment of the hit.
bool Clock::out_of_budget(uint64_t nodes_total) {
    if (node_limit != 0 && nodes_total >= node_limit) return true;
    if (!use_clock) return false;
    const int state = ponder_state_.load(std::memory_order_acquire);
    if (state == PONDERING) return false;
    if (state == PONDER_HIT) {
        start_time = ponderhit_time_.load(std::memory_order_relaxed);
        stop_time = static_cast<int16_t>(start_time + max_time);
        ponder_state_.store(NOT_PONDERING, std::memory_order_relaxed);
    }
    return time_up(get_ms());
}

void Clock::start_pondering() {
    ponder_state_.store(PONDERING);
}

void Clock::ponderhit() {
    ponderhit_time_.store(get_ms(), std::memory_order_relaxed);
    int expected = PONDERING;
    ponder_state_.compare_exchange_strong(expected, PONDER_HIT, std::memory_order_release);
}

void Clock::stop_pondering() {
    ponder_state_.store(NOT_PONDERING);
}

bool Clock::pondering() const {
    return ponder_state_.load(std::memory_order_acquire) == PONDERING;
}

bool Clock::time_up(int16_t now) const {
    const uint16_t elapsed = static_cast<uint16_t>(now - start_time);
    const uint16_t budget = static_cast<uint16_t>(stop_time - start_time);
    return elapsed >= budget;
}

void Clock::checkup(uint64_t nodes_total) {
    ++checkup_calls;
    if (check_hook) run_check_hook();
    if (!can_stop) return;
    if (stop_request.load(std::memory_order_relaxed) || out_of_budget(nodes_total)) {
        stop_search = 1;
        throw Abandoned{};
    }
}

} // namespace search

#include "search/clock.h"

#include <chrono>

#include "search/search.h"

namespace search {

int16_t max_time = DEFAULT_MAX_TIME;
int16_t start_time;
int16_t stop_time;
int16_t stop_search;
bool use_clock = true;
bool can_stop = true;
std::atomic<bool> stop_request{false};
uint32_t checkup_calls;
CheckHook check_hook = nullptr;
uint64_t node_limit;

namespace {

// Runs the front end's hook; the time it held the search up moves the start
// and the deadline on (in 16-bit arithmetic, as the readings wrap).
void run_check_hook() {
    const int16_t before = get_ms();
    if (!check_hook()) return;
    const int16_t held = static_cast<int16_t>(get_ms() - before);
    start_time = static_cast<int16_t>(start_time + held);
    stop_time = static_cast<int16_t>(stop_time + held);
}

enum Ponder : int { NOT_PONDERING, PONDERING, PONDER_HIT };
std::atomic<int> ponder_state{NOT_PONDERING};
std::atomic<int16_t> ponderhit_time{0};

// True when the clock or the node limit ends the search. After a ponderhit
// the deadline is set anew from the moment of the hit.
bool out_of_budget() {
    if (node_limit != 0 && nodes_total >= node_limit) return true;
    if (!use_clock) return false;
    const int state = ponder_state.load(std::memory_order_acquire);
    if (state == PONDERING) return false;
    if (state == PONDER_HIT) {
        start_time = ponderhit_time.load(std::memory_order_relaxed);
        stop_time = static_cast<int16_t>(start_time + max_time);
        ponder_state.store(NOT_PONDERING, std::memory_order_relaxed);
    }
    return time_up(get_ms());
}

} // namespace

void start_pondering() {
    ponder_state.store(PONDERING);
}

void ponderhit() {
    ponderhit_time.store(get_ms(), std::memory_order_relaxed);
    int expected = PONDERING;
    ponder_state.compare_exchange_strong(expected, PONDER_HIT, std::memory_order_release);
}

void stop_pondering() {
    ponder_state.store(NOT_PONDERING);
}

bool pondering() {
    return ponder_state.load(std::memory_order_acquire) == PONDERING;
}

int16_t ms_reading(int64_t ms) {
    return static_cast<int16_t>(static_cast<uint16_t>(ms));
}

int16_t get_ms() {
    // A monotonic clock: only differences of readings are ever used, and a
    // change of the wall clock must not end or prolong a search.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return ms_reading(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool time_up(int16_t now) {
    const uint16_t elapsed = static_cast<uint16_t>(now - start_time);
    const uint16_t budget = static_cast<uint16_t>(stop_time - start_time);
    return elapsed >= budget;
}

void checkup() {
    ++checkup_calls;
    if (check_hook) run_check_hook();
    if (!can_stop) return;
    if (stop_request.load(std::memory_order_relaxed) || out_of_budget()) {
        stop_search = 1;
        throw Abandoned{};
    }
}

} // namespace search

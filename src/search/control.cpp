#include "search/control.h"

#include <chrono>

namespace search {

int64_t steady_ms() {
    // A monotonic clock: only differences of readings are ever used, and a
    // change of the wall clock must not end or prolong a search.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void Control::start_pondering() {
    ponder_state_.store(PONDERING);
}

void Control::ponderhit() {
    ponderhit_ms_.store(steady_ms(), std::memory_order_relaxed);
    int expected = PONDERING;
    ponder_state_.compare_exchange_strong(expected, PONDER_HIT, std::memory_order_release);
}

void Control::stop_pondering() {
    ponder_state_.store(NOT_PONDERING);
}

bool Control::pondering() const {
    return ponder_state_.load(std::memory_order_acquire) == PONDERING;
}

std::optional<int64_t> Control::take_ponderhit() {
    if (ponder_state_.load(std::memory_order_acquire) != PONDER_HIT) return std::nullopt;
    ponder_state_.store(NOT_PONDERING, std::memory_order_relaxed);
    return ponderhit_ms_.load(std::memory_order_relaxed);
}

} // namespace search

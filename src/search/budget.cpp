/*
 * Turns clock readings into a planned time, an upper limit and a nearly-out test, all holding back
 * the overhead and CLOCK_RESERVE.
 */
#include "search/budget.h"

#include <algorithm>

namespace search {

int clock_budget(long left, long inc, long movestogo, int overhead) {
    const long moves = movestogo > 0 ? movestogo : DEFAULT_MOVES_TO_GO;
    // Wide enough for any sum of the arguments that go accepts.
    const long long usable = static_cast<long long>(left) +
                             static_cast<long long>(inc) * (moves - 1) -
                             static_cast<long long>(overhead) * moves - CLOCK_RESERVE;
    // Caps the share when increments dominate: left 1000, inc 5000, 30 moves, no overhead gives
    // 145700 / 30 = 4856, but only 700 can be spent now.
    const long long most = static_cast<long long>(left) - overhead - CLOCK_RESERVE;
    return static_cast<int>(
        std::clamp(std::min(usable / moves, most), 0LL, static_cast<long long>(MAX_BUDGET)));
}

int clock_hard_limit(long left, int overhead) {
    // The upper bound keeps the cast within int.
    return static_cast<int>(std::clamp(left - overhead - CLOCK_RESERVE, 0L, 1L << 30));
}

bool clock_nearly_out(long left, int overhead) {
    return left - overhead < CLOCK_RESERVE;
}

} // namespace search

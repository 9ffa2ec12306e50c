/*
 * Stateless millisecond arithmetic, done in 64 bits for the budgets, whose results stop at 0 when
 * the clock is nearly out.
 */
#include "search/budget.h"

#include <algorithm>

namespace search {

int64_t clock_budget(long left, long inc, long movestogo, int overhead) {
    const long moves = movestogo > 0 ? movestogo : DEFAULT_MOVES_TO_GO;
    // Wide enough for any sum of the arguments that go accepts.
    const int64_t usable = static_cast<int64_t>(left) + static_cast<int64_t>(inc) * (moves - 1) -
                           static_cast<int64_t>(overhead) * moves - CLOCK_RESERVE;
    // Increments arrive only after moves: with 1000 left, 5000 increment and no overhead, the
    // share is 4856, so this cap of 700 decides.
    const int64_t most = static_cast<int64_t>(left) - overhead - CLOCK_RESERVE;
    return std::max<int64_t>(std::min(usable / moves, most), 0);
}

int64_t clock_hard_limit(long left, int overhead) {
    return std::max<int64_t>(static_cast<int64_t>(left) - overhead - CLOCK_RESERVE, 0);
}

bool clock_nearly_out(long left, int overhead) {
    return left - overhead < CLOCK_RESERVE;
}

} // namespace search

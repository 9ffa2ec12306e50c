// The search clock: a 16-bit millisecond reading, the time budget of one
// search, and the check that abandons a search whose time is up.
#pragma once

#include <cstdint>
#include <optional>

#include "search/control.h"

namespace search {

// The time budget the game gives a search in milliseconds.
inline constexpr int16_t DEFAULT_MAX_TIME = 5000;

// The largest budget the 16-bit clock measures: the classic search cuts a
// longer one to it.
inline constexpr int64_t MAX_BUDGET = 32767;

// Thrown by checkup to abandon the search; caught by deepen.
struct Abandoned {};

// The 16-bit reading of a time in milliseconds: its low 16 bits read as a
// signed value, wrapping every 65.536 seconds.
int16_t ms_reading(int64_t ms);

// The clock in milliseconds, as a 16-bit reading.
int16_t get_ms();

// The clock of the classic search: its 16-bit budget and deadline, its node
// limit, and the check the search makes every 1024 nodes, which also heeds
// the requests of the engine's Control.
class Clock {
  public:
    // Starts the clock of a search: the budget of `budget_ms` (from 0 to
    // 32767; none: no deadline) from now, and the node limit (0: none).
    void start(const std::optional<int>& budget_ms, uint64_t node_limit);

    // True when the reading `now` has reached the deadline: the elapsed time
    // since start_time against the budget stop_time - start_time (that is
    // max_time), both as 16-bit unsigned differences, so that neither the
    // reading nor the deadline wrapping around matters.
    bool time_up(int16_t now) const;

    // Called every 1024 nodes with the nodes of the search so far: runs the
    // check hook of `control`, then returns while the search may go on, else
    // sets stop_search and throws Abandoned. While `control` ponders there is
    // no deadline; a ponderhit starts the budget max_time from its moment.
    void checkup(Control& control, uint64_t nodes_total);

    // The time budget in milliseconds, from 0 to 32767.
    int16_t max_time = DEFAULT_MAX_TIME;
    // The clock reading when the search started, and its deadline,
    // start_time + max_time wrapped to 16 bits.
    int16_t start_time = 0;
    int16_t stop_time = 0;
    // Set by checkup when it abandons a search; cleared by start.
    int16_t stop_search = 0;
    // False for a search with no deadline (and for a clock no search has
    // started): checkup then leaves the clock alone and honours only stop
    // requests.
    bool use_clock = false;
    // While false, checkup abandons nothing at all; deepen clears it for an
    // iteration that must complete.
    bool can_stop = true;
    // A search that is to stop at the first check at or past this many nodes
    // of the search; 0 sets no limit.
    uint64_t node_limit = 0;
    // The number of checkup calls so far; lets tests see when the node
    // counter triggers a check.
    uint32_t checkup_calls = 0;

  private:
    void run_check_hook(const CheckHook& hook);
    bool out_of_budget(Control& control, uint64_t nodes_total);
};

} // namespace search

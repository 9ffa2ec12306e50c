// The search clock: a 16-bit millisecond reading, the time budget of one
// search, and the check that abandons a search whose time is up.
#pragma once

#include <atomic>
#include <cstdint>

namespace search {

// The time budget of one search in milliseconds, from 0 to 32767; the game
// starts with DEFAULT_MAX_TIME.
inline constexpr int16_t DEFAULT_MAX_TIME = 5000;
extern int16_t max_time;
// The clock reading when the current search started, and its deadline,
// start_time + max_time wrapped to 16 bits; both set by think.
extern int16_t start_time;
extern int16_t stop_time;
// Set by checkup when it abandons a search; cleared by think.
extern int16_t stop_search;

// False for a search with no deadline: checkup then leaves the clock alone and
// honours only stop requests.
extern bool use_clock;
// While false, checkup abandons nothing at all; think clears it for an
// iteration that must complete.
extern bool can_stop;
// Asks the running search to stop at its next check. May be set from another
// thread or a signal handler; whoever sets it clears it before the next search.
extern std::atomic<bool> stop_request;
static_assert(std::atomic<bool>::is_always_lock_free);

// A function a front end may register (nullptr: none). checkup calls it at
// every clock check, before anything else, so that requests that came while
// the search runs (a suspend, an end) are acted on at once rather than after
// the move. It returns true when it held the search up (the program was
// stopped, say); that time does not count against the budget. It must leave
// the engine's state alone.
using CheckHook = bool (*)();
extern CheckHook check_hook;

// A search that is to stop at the first check at or past this many nodes of
// the search (nodes_total); 0 sets no limit.
extern uint64_t node_limit;

// Pondering: while a search ponders, checkup applies no deadline. ponderhit,
// which may be called from another thread, starts the budget max_time from the
// moment of the call; the search takes it over at its next check.
void start_pondering();
void ponderhit();
// Ends pondering; the search then keeps the deadline it has.
void stop_pondering();
// True from start_pondering until ponderhit or stop_pondering.
bool pondering();

// The number of checkup calls since the program started; lets tests see when
// the node counter triggers a check.
extern uint32_t checkup_calls;

// Thrown by checkup to abandon the search; caught by think.
struct Abandoned {};

// The 16-bit reading of a time in milliseconds: its low 16 bits read as a
// signed value, wrapping every 65.536 seconds.
int16_t ms_reading(int64_t ms);

// The clock in milliseconds, as a 16-bit reading.
int16_t get_ms();

// True when the reading `now` has reached the deadline: the elapsed time since
// start_time against the budget stop_time - start_time (that is max_time),
// both as 16-bit unsigned differences, so that neither the reading nor the
// deadline wrapping around matters.
bool time_up(int16_t now);

// Called every 1024 nodes: returns while the search may go on, else sets
// stop_search and throws Abandoned.
void checkup();

} // namespace search

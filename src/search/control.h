// What a front end controls of a running search, whichever search it is: a
// stop request, pondering and the check hook. The engine owns one; both
// searches read it at their checks, and the requests may come from any
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace search {

// A function a front end may register (empty: none). A search calls it at
// every check, before anything else, so that requests that came while the
// search runs (a suspend, an end) are acted on at once rather than after the
// move. It returns true when it held the search up (the program was stopped,
// say); that time does not count against the budget. It must leave the
// engine's state alone. It may keep state of the front end's (the game
// redraws its chess clock from it).
using CheckHook = std::function<bool()>;

// Milliseconds of the monotonic clock the searches time themselves by.
int64_t steady_ms();

class Control {
  public:
    // Asks the running search to stop at its next check. May be set from
    // another thread or a signal handler; whoever sets it clears it before
    // the next search.
    std::atomic<bool> stop_request{false};
    static_assert(std::atomic<bool>::is_always_lock_free);

    // Called by the search's thread at each check; see CheckHook.
    CheckHook check_hook = nullptr;

    // Pondering: while a search ponders, it applies no deadline. ponderhit,
    // which may be called from another thread, starts the budget from the
    // moment of the call; the search takes it over at its next check.
    void start_pondering();
    void ponderhit();
    // Ends pondering; the search then keeps the deadline it has.
    void stop_pondering();
    // True from start_pondering until ponderhit or stop_pondering.
    bool pondering() const;
    // The moment (steady_ms) of a ponderhit that no check has taken over
    // yet, once: pondering has then ended. None otherwise.
    std::optional<int64_t> take_ponderhit();

  private:
    enum Ponder : int { NOT_PONDERING, PONDERING, PONDER_HIT };
    std::atomic<int> ponder_state_{NOT_PONDERING};
    std::atomic<int64_t> ponderhit_ms_{0};
};

} // namespace search

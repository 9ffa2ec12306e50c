// Ctrl-C and the end signal for a command that runs a long time: SIGINT and
// SIGTERM go to its handler while it runs, and to whatever took them before
// once it has ended.
#pragma once

#include <csignal>

namespace uci {

class EndSignals {
  public:
    // `handler` takes SIGINT and SIGTERM from now on.
    explicit EndSignals(void (*handler)(int));
    // The handlers before it take them again.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

  private:
    struct sigaction old_int_ {
    }, old_term_{};
};

} // namespace uci

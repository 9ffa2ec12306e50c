/*
 * Saves both old signal actions in the constructor and reinstates them in the destructor.
 */
#include "uci/end_signals.h"

namespace uci {

EndSignals::EndSignals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // The handler blocks no further signals while it runs.
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
}

EndSignals::~EndSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
}

} // namespace uci

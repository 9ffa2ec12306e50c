// A hang guard for tests of calls that must not block: the work runs in a
// child process that is killed when it outlasts its time.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "process.h"

namespace test_support {

// Runs `work` in a child process and returns its exit status (128 + the
// signal when one ended it), or not_ended when it has not ended within
// `timeout_ms` and was killed.
inline int guarded(const std::function<int()>& work, int timeout_ms = 30000) {
    const pid_t child = fork();
    if (child == 0) _exit(work());
    const int status = wait_for_exit(child, timeout_ms, [](int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
    if (status == not_ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return status;
}

} // namespace test_support

// A hang guard for tests of calls that must not block: the work runs in a
// child process that is killed when it outlasts its time.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

// Runs `work` in a child process and returns its exit status (128 + the
// signal when one ended it), or -1 when it has not ended within `timeout_ms`
// and was killed.
inline int guarded(const std::function<int()>& work, int timeout_ms = 30000) {
    const pid_t child = fork();
    if (child == 0) _exit(work());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace test_support

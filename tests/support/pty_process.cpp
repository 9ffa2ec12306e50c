/*
 * Runs a program on one or two pseudo-terminals and plays the user at the other end. The
 * constructor forks a leader that opens a new session, forks the program and ends with the
 * program's status; the program's own id comes back through a pipe. Signals therefore go to the
 * program, while waiting is done on the leader. Output is gathered by read_some into one growing
 * string, which the searches and wait share.
 */
#include "pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include <chrono>

#include "process.h"

namespace test_support {

namespace {

using clock = std::chrono::steady_clock;

} // namespace

// An early return on failure leaves child_ at -1, so started() is false.
PtyProcess::PtyProcess(const std::string& path, const std::vector<std::string>& args,
                       Options options) {
    winsize size{};
    size.ws_col = options.columns;
    size.ws_row = options.rows;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    if (!options.controlling && openpty(&out_master_, &out_slave_, nullptr, nullptr, &size) != 0)
        return;
    // With one terminal both names hold the same descriptor, which is why later code compares them
    // before closing or resizing.
    if (out_master_ < 0) out_master_ = master_;
    tcgetattr(slave_, &original_);
    // LC_ALL comes before every other locale variable.
    const Command command(path, args, {"LC_ALL=" + options.locale});

    // The program is a grandchild, and only the leader learns its id from fork, so the leader
    // sends it through this pipe.
    int pid_pipe[2];
    if (pipe(pid_pipe) != 0) return;
    leader_ = fork();
    if (leader_ == 0) {
        // Only a session leader without a terminal can take one as its controlling terminal.
        setsid();
        if (options.controlling) ioctl(slave_, TIOCSCTTY, 0);
        // tcsetpgrp from a background group raises SIGTTOU, which would stop the caller. An
        // ignored signal stays ignored across execve, so the child restores the default
        // afterwards.
        signal(SIGTTOU, SIG_IGN);
        const pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0);
            if (options.controlling) tcsetpgrp(slave_, getpid());
            signal(SIGTTOU, SIG_DFL);
            dup2(slave_, 0);
            dup2(out_slave_ >= 0 ? out_slave_ : slave_, 1);
            dup2(1, 2);
            // A copy of the keyboard master left open here would keep that terminal alive after
            // close_input.
            for (int fd = 3; fd < 256; ++fd) close(fd);
            if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(127);
            execve(command.path(), command.argv(), command.envp());
            _exit(127);
        }
        // Set on both sides of the fork, so the group exists whichever process runs first.
        setpgid(child, child);
        [[maybe_unused]] ssize_t n = write(pid_pipe[1], &child, sizeof child);
        for (int fd = 0; fd < 256; ++fd) close(fd);
        // As a shell does: a stopped program is waited for again.
        for (;;) {
            int status = 0;
            if (waitpid(child, &status, WUNTRACED) != child) _exit(126);
            if (!WIFSTOPPED(status)) _exit(exit_status(status));
        }
    }
    // With this copy closed, the read below meets end of file if the leader dies before writing.
    close(pid_pipe[1]);
    pollfd p{pid_pipe[0], POLLIN, 0};
    if (poll(&p, 1, 10000) > 0 && read(pid_pipe[0], &child_, sizeof child_) != sizeof child_)
        child_ = -1;
    close(pid_pipe[0]);
    fcntl(out_master_, F_SETFL, fcntl(out_master_, F_GETFL) | O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
    // Killing the program is enough: the leader sees it end and exits, and is then reaped.
    if (child_ > 0 && !ended_) kill(child_, SIGKILL);
    if (leader_ > 0 && !ended_) waitpid(leader_, nullptr, 0);
    for (const int fd : {master_, slave_, out_slave_})
        if (fd >= 0) close(fd);
    if (out_master_ >= 0 && out_master_ != master_) close(out_master_);
}

termios PtyProcess::modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

void PtyProcess::send(const std::string& bytes) {
    [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
}

void PtyProcess::signal_program(int sig) {
    kill(child_, sig);
}

void PtyProcess::close_input() {
    if (master_ != out_master_) close(master_);
    // Keeps the destructor from closing the descriptor a second time.
    master_ = -1;
}

void PtyProcess::resize(unsigned short columns, unsigned short rows) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    ioctl(master_, TIOCSWINSZ, &size);
    if (out_master_ != master_) ioctl(out_master_, TIOCSWINSZ, &size);
}

bool PtyProcess::read_until(const std::function<bool(const std::string&)>& done, int timeout_ms) {
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    // The condition is tested before the clock, so text already read matches even with a timeout
    // of 0.
    while (!done(output_)) {
        if (clock::now() >= deadline) return false;
        read_some(20);
    }
    consumed_ = output_.size();
    return true;
}

bool PtyProcess::read_until(const std::string& text, int timeout_ms) {
    std::size_t at = std::string::npos;
    if (!read_until(
            [&](const std::string& out) {
                return (at = out.find(text, consumed_)) != std::string::npos;
            },
            timeout_ms))
        return false;
    // Replaces the end of all output, set by the other overload, with the end of the match. For
    // "ready" in "ab ready cd" that is 3 + 5 = 8, leaving " cd" for the next search.
    consumed_ = at + text.size();
    return true;
}

int PtyProcess::wait(int timeout_ms) {
    const int status = wait_for_exit(leader_, timeout_ms, [&](int ms) { read_some(ms); });
    if (status == not_ended) return status;
    // The leader is reaped now, so the destructor must neither signal nor wait again.
    ended_ = true;
    // Collects what the program wrote just before it ended.
    while (read_some(0)) {}
    return status;
}

bool PtyProcess::read_some(int timeout_ms) {
    pollfd p{out_master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(out_master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
}

} // namespace test_support

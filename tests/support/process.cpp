/*
 * Starts a program with its three standard streams on pipes and exchanges text with it under time
 * limits, so that a program that hangs cannot hang the test. The constructor forks and execs, and
 * learns over a fourth pipe whether the exec worked. After that the parent's pipe ends are
 * non-blocking and pump() is the centre: it polls them, collects output and hands queued input to
 * feed(). The read_until family and wait() call it in slices until a condition, a deadline or the
 * end of the pipes. A descriptor of -1 means closed throughout.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace test_support {

namespace {

using clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait for ever". Less than a whole
// millisecond left also counts as 0.
int ms_left(clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::string name_of(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// A pipe whose ends close on exec (pipe2 is not everywhere).
bool make_pipe(int fds[2]) {
    if (pipe(fds) != 0) return false;
    for (int i = 0; i < 2; ++i) fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    return true;
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

} // namespace

Command::Command(const std::string& path, const std::vector<std::string>& args,
                 const std::vector<std::string>& env)
    : args_{path} {
    args_.insert(args_.end(), args.begin(), args.end());
    // An inherited variable is dropped when `env` names it. An entry without '=' is not added back
    // below, so "HOME" removes HOME while "HOME=/tmp" replaces it.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool changed = false;
        for (const std::string& c : env) changed = changed || name_of(c) == name_of(entry);
        if (!changed) env_.push_back(entry);
    }
    for (const std::string& c : env)
        if (c.find('=') != std::string::npos) env_.push_back(c);
    // The pointers are taken only once args_ and env_ are complete, since a growing vector would
    // move its strings and leave them dangling.
    for (std::string& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    for (std::string& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
}

// An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
int exit_status(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// Polls in steps of at most 5 ms, with `pass` spending the time between. The child is checked
// before the deadline, so a timeout of 0 still reaps one that has ended. After not_ended the child
// is unreaped and remains the caller's to kill.
int wait_for_exit(pid_t pid, int timeout_ms, const std::function<void(int ms)>& pass) {
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return exit_status(status);
        const int left = ms_left(deadline);
        if (left == 0) return not_ended;
        pass(left < 5 ? left : 5);
    }
}

Process::Process(const std::string& path, const std::vector<std::string>& args,
                 const Options& options) {
    // A write to a program that has ended fails instead of ending the test.
    signal(SIGPIPE, SIG_IGN);
    const Command command(path, args, options.env);
    // Close-on-exec everywhere, so that no other program started meanwhile
    // holds an end of these pipes; the failure pipe tells an exec that failed.
    int in[2], out[2], err[2], failure[2];
    if (!make_pipe(in) || !make_pipe(out) || !make_pipe(err) || !make_pipe(failure)) {
        err_ = "no pipes: " + std::string(std::strerror(errno));
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 clears close-on-exec on the copy, so just descriptors 0 to 2 of these pipes survive
        // the exec.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(options.merge_errors ? out[1] : err[1], 2);
        int error = 0;
        // The directory changes before the exec, so a relative `path` is resolved from
        // options.dir.
        if (!options.dir.empty() && chdir(options.dir.c_str()) != 0)
            error = errno;
        else
            execve(command.path(), command.argv(), command.envp());
        if (error == 0) error = errno;
        [[maybe_unused]] const ssize_t n = ::write(failure[1], &error, sizeof error);
        _exit(127);
    }
    // The parent must give up the child's ends: while it held a write end itself, the reads would
    // never see end of file.
    for (const int fd : {in[0], out[1], err[1], failure[1]}) close(fd);
    in_ = in[1];
    out_fd_ = out[0];
    err_fd_ = err[0];
    int error = 0;
    // Blocks until the exec closes the child's end, which reads as 0 bytes, or until the child
    // sends its errno.
    const bool failed = pid > 0 && read(failure[0], &error, sizeof error) == sizeof error;
    close(failure[0]);
    if (pid < 0 || failed) {
        if (pid > 0) waitpid(pid, nullptr, 0);
        err_ = "cannot run " + path + ": " + std::strerror(pid < 0 ? errno : error);
        close_fd(in_), close_fd(out_fd_), close_fd(err_fd_);
        return;
    }
    pid_ = pid;
    for (const int fd : {in_, out_fd_, err_fd_})
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

Process::~Process() {
    close_fd(in_), close_fd(out_fd_), close_fd(err_fd_);
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void Process::write(const std::string& text) {
    if (in_ < 0) return;
    pending_ += text;
    feed();
}

void Process::close_input() {
    close_when_fed_ = true;
    feed();
}

// Writes what the input pipe takes now; closes it once all is written and
// its end was asked for, or once the program has closed its end.
void Process::feed() {
    while (in_ >= 0 && !pending_.empty()) {
        const ssize_t n = ::write(in_, pending_.data(), pending_.size());
        if (n > 0) {
            pending_.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // EAGAIN means the pipe is full: the rest stays in pending_ for the next POLLOUT.
            // After another error, such as EPIPE, the rest can't be delivered and is dropped.
            if (n < 0 && errno != EAGAIN) pending_.clear(), close_fd(in_);
            break;
        }
    }
    if (pending_.empty() && close_when_fed_) close_fd(in_);
}

// Waits up to `timeout_ms` for the pipes, then reads and writes what they
// offer. False when nothing happened in the time, or nothing more can.
bool Process::pump(int timeout_ms) {
    pollfd fds[3];
    nfds_t n = 0;
    if (out_fd_ >= 0) fds[n++] = {out_fd_, POLLIN, 0};
    if (err_fd_ >= 0) fds[n++] = {err_fd_, POLLIN, 0};
    if (in_ >= 0 && !pending_.empty()) fds[n++] = {in_, POLLOUT, 0};
    if (n == 0) return false;
    const int ready = poll(fds, n, timeout_ms);
    // An interrupted poll counts as progress, so the caller tries again with the time it has left.
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return false;
    for (nfds_t i = 0; i < n; ++i) {
        if (fds[i].revents == 0) continue;
        if (fds[i].fd == in_) {
            feed();
            continue;
        }
        int& fd = fds[i].fd == out_fd_ ? out_fd_ : err_fd_;
        std::string& to = fds[i].fd == out_fd_ ? out_ : err_;
        char buf[65536];
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got > 0)
            to.append(buf, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EAGAIN)
            close_fd(fd);
    }
    return true;
}

// `done` gets all of out_, so text that arrived before the call can satisfy it without waiting.
bool Process::read_until(const std::function<bool(const std::string&)>& done, int timeout_ms) {
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done(out_))
        if (!pump(ms_left(deadline))) return done(out_);
    return true;
}

bool Process::read_until_text(const std::string& text, int timeout_ms) {
    return read_until([&](const std::string& out) { return out.find(text) != std::string::npos; },
                      timeout_ms);
}

// Matches whole lines ended by a newline: "ok" is found in "ok\n" but not in "book\n" or in an
// unfinished "ok".
bool Process::read_until_line(const std::string& line, int timeout_ms) {
    return read_until(
        [&](const std::string& out) {
            for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos;
                 at = end + 1)
                if (out.compare(at, end - at, line) == 0) return true;
            return false;
        },
        timeout_ms);
}

void Process::read_for(int ms) {
    read_until([](const std::string&) { return false; }, ms);
}

const std::string& Process::read_all(int timeout_ms) {
    read_until([&](const std::string&) { return out_fd_ < 0 && err_fd_ < 0; }, timeout_ms);
    return out_;
}

// Keeps pumping while it waits, as a program blocked on a full output pipe would never end. After
// not_ended the program still runs, and wait() can be called again.
int Process::wait(int timeout_ms) {
    if (pid_ <= 0) return not_ended;
    const int status = wait_for_exit(pid_, timeout_ms, [&](int ms) {
        // With nothing to poll, pump() would return at once and the wait would spin, so it sleeps
        // instead.
        if (out_fd_ < 0 && err_fd_ < 0 && (in_ < 0 || pending_.empty()))
            usleep(static_cast<useconds_t>(ms) * 1000);
        else
            pump(ms);
    });
    if (status == not_ended) return status;
    // Stops the destructor from signalling a pid that the system may have given to another
    // process.
    reaped_ = true;
    // What it wrote last is still in the pipes.
    while (pump(0)) {}
    return status;
}

Outcome run(const std::string& path, const std::vector<std::string>& args, const std::string& input,
            const Options& options, int timeout_ms) {
    // One deadline covers both steps: if reading takes 3000 of 5000 ms, wait() gets the other
    // 2000. A program still running then is killed by p's destructor.
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    Process p(path, args, options);
    if (!p.started()) return {127, "", p.errors()};
    p.write(input);
    p.close_input();
    p.read_all(timeout_ms);
    const int status = p.wait(ms_left(deadline));
    return {status, p.output(), p.errors()};
}

} // namespace test_support

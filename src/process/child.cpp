/*
 * Splits a command line into words and runs it as a child process that talks in lines over pipes,
 * its error output discarded. A start that succeeds leaves the process id, the two pipe ends and
 * an empty buffer behind; writes go straight to one pipe, while reads gather bytes in the buffer
 * and hand them out line by line. Both directions are non-blocking and bounded by poll, so a stuck
 * child cannot hang the caller. Ending closes the child's input first, allows a grace period, then
 * kills its process group and collects it, which also happens before a new start and on
 * destruction.
 */
#include "process/child.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace process {

namespace {

// Steady time, so that setting the system clock neither stretches nor cuts a deadline.
int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool executable_file(const std::string& path) {
    // The regular-file test matters because folders also carry the execute bit, which for them
    // means search.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file that `name` runs: itself when it names a folder, else the first
// executable file of that name in PATH's folders; empty when none.
std::string program_path(const std::string& name) {
    // A name with a slash is not checked here: a bad one shows up as the errno of the failed exec.
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    const std::string_view folders = path && *path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = folders.find(':', start);
        // Without a further colon, `colon - start` is still larger than what is left, and substr
        // cuts it to the end. For "/usr/bin:/bin" the first round takes 0 to 8, the second starts
        // at 9 and takes "/bin".
        const std::string_view folder = folders.substr(start, colon - start);
        // An empty folder is the current one.
        std::string candidate(folder.empty() ? std::string_view(".") : folder);
        candidate += '/';
        candidate += name;
        if (executable_file(candidate)) return candidate;
        if (colon == std::string::npos) return {};
        start = colon + 1;
    }
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool make_pipe(int fds[2]) {
    if (pipe(fds) != 0) return false;
    // The child keeps only the copies dup2 makes on 0 and 1; every original closes at the exec,
    // which is also what signals success on the status pipe.
    for (int i = 0; i < 2; ++i) fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    return true;
}

} // namespace

// Quoted and bare pieces that touch form one word: a 'b c'"d\"e" gives the two words a and b cd"e.
// Nothing is expanded, and only blanks and tabs separate. After an error `words` may hold the
// words found so far.
std::optional<std::string> split_command(std::string_view text, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
            continue;
        }
        // Set before the quotes are looked at, so that '' or "" yields an empty word instead of
        // nothing.
        in_word = true;
        if (c == '\'') {
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) return "the command ends inside '...'";
            word.append(text.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) return "the command ends inside \"...\"";
                if (text[i] == '"') break;
                // Between double quotes a backslash escapes only a quote or another backslash;
                // before any other character it stays in the word.
                if (text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '\\'))
                    ++i;
                word += text[i];
            }
        } else if (c == '\\') {
            if (i + 1 >= text.size()) return "the command ends with a lone backslash";
            word += text[++i];
        } else {
            word += c;
        }
    }
    if (in_word) words.push_back(std::move(word));
    if (words.empty()) return "the command is empty";
    return std::nullopt;
}

Child::~Child() {
    end(0);
}

std::optional<std::string> Child::start(const std::vector<std::string>& words) {
    end(0);
    if (words.empty()) return "the command is empty";
    const std::string path = program_path(words[0]);
    if (path.empty()) return "'" + words[0] + "': no such program on PATH";
    // Everything the child needs is made before the fork, so that it only
    // has to call what is safe there.
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    // The -1 marks an end not yet opened, so close_all can run after a failure at any stage.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, status[2] = {-1, -1};
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const auto close_all = [&] {
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &status[0], &status[1]}) close_fd(*fd);
        if (null_fd >= 0) ::close(null_fd);
    };
    if (null_fd < 0 || !make_pipe(in) || !make_pipe(out) || !make_pipe(status)) {
        // The message is taken before close_all, whose close calls may change errno.
        const std::string error = std::strerror(errno);
        close_all();
        return "cannot make the pipes for '" + words[0] + "': " + error;
    }
    [[maybe_unused]] const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        const std::string error = std::strerror(errno);
        close_all();
        return "cannot start '" + words[0] + "': " + error;
    }
    if (pid == 0) {
        // A group of its own lets end() kill the child together with the processes it started that
        // stayed in the group.
        setpgid(0, 0);
#ifdef __linux__
        // Ended with its parent, however the parent ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before the prctl call sends no signal any more; a changed parent id
        // reveals that case.
        if (getppid() != parent) _exit(127);
#endif
        // An ignored signal and the signal mask both survive an exec, so the program would
        // otherwise inherit them from here.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGPIPE, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // execve returns only on failure, so a failed dup2 and a failed exec both arrive at the
        // errno report below.
        if (dup2(in[0], 0) >= 0 && dup2(out[1], 1) >= 0 && dup2(null_fd, 2) >= 0)
            execve(path.c_str(), argv.data(), environ);
        const int error = errno;
        [[maybe_unused]] const ssize_t n = ::write(status[1], &error, sizeof error);
        _exit(127);
    }
    setpgid(pid, pid); // also here, so that the group exists whichever runs first
    // The child's ends must be closed here: an open status[1] would keep the read below waiting
    // forever, and an open out[1] would hide the end of the child's output from read_line.
    close_fd(in[0]);
    close_fd(out[1]);
    close_fd(status[1]);
    ::close(null_fd);
    // The status pipe closes at the exec; an errno comes through it when the
    // exec failed.
    int error = 0;
    ssize_t n;
    do {
        n = ::read(status[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    close_fd(status[0]);
    // A whole int means that the exec failed, and the child is collected at once; end of file,
    // with n at 0, means that the program is running.
    if (n == static_cast<ssize_t>(sizeof error)) {
        close_fd(in[1]);
        close_fd(out[0]);
        int wait_status = 0;
        while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {}
        return "cannot run '" + words[0] + "': " + std::strerror(error);
    }
    pid_ = pid;
    to_child_ = in[1];
    from_child_ = out[0];
    // Non-blocking, so that a full pipe gives write_line EAGAIN, which it can wait on with a
    // limit.
    fcntl(to_child_, F_SETFL, fcntl(to_child_, F_GETFL) | O_NONBLOCK);
    fcntl(from_child_, F_SETFL, fcntl(from_child_, F_GETFL) | O_NONBLOCK);
    output_ended_ = false;
    skipping_ = false;
    buffer_.clear();
    return std::nullopt;
}

// True means that the pipe took the whole line, not that the child has read it. After a failure
// the pipe is closed and further calls return false at once.
bool Child::write_line(std::string_view line) {
    if (to_child_ < 0) return false;
    std::string bytes(line);
    bytes += '\n';
    // A write to a pipe nobody reads raises SIGPIPE, which would end this
    // program: it is blocked meanwhile, and one raised here is taken back.
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending before the write belongs to someone else and must stay pending.
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(to_child_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // A child that reads nothing for this long is not reading.
            pollfd p{to_child_, POLLOUT, 0};
            if (poll(&p, 1, 2000) <= 0) {
                ok = false;
                break;
            }
        } else {
            ok = false;
            break;
        }
    }
    // Taken while still blocked: restoring the mask first would deliver the signal.
    if (!ok && !was_pending) {
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            int taken = 0;
            sigwait(&pipe_signal, &taken);
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // A child that no longer reads gets nothing more.
    if (!ok) close_fd(to_child_);
    return ok;
}

// Lines already buffered are returned whatever the time left, so a timeout of 0 gives only those.
// A signal during the wait also returns Read::timeout, possibly before the deadline.
Child::Read Child::read_line(std::string& line, int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        if (skipping_) {
            // The rest of a line too long to keep.
            const std::size_t end = buffer_.find('\n');
            if (end == std::string::npos) {
                buffer_.clear();
            } else {
                buffer_.erase(0, end + 1);
                skipping_ = false;
            }
        }
        if (!skipping_) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos || buffer_.size() >= MAX_LINE ||
                (output_ended_ && !buffer_.empty())) {
                // `end` is the largest size_t when there is no newline, so the minimum then falls
                // to the buffer's size or MAX_LINE.
                const std::size_t length = std::min({end, buffer_.size(), MAX_LINE});
                line.assign(buffer_, 0, length);
                if (end != std::string::npos && end <= MAX_LINE) {
                    buffer_.erase(0, end + 1);
                } else {
                    buffer_.erase(0, length);
                    // With exactly MAX_LINE bytes buffered and the newline still to come, the line
                    // is returned whole and skipping then eats just that newline, so no empty line
                    // follows.
                    skipping_ = !output_ended_;
                }
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return Read::line;
            }
        }
        if (output_ended_ || from_child_ < 0) return Read::closed;
        const int64_t left = deadline - now_ms();
        if (left <= 0) return Read::timeout;
        pollfd p{from_child_, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0) {
            if (errno == EINTR) return Read::timeout;
            output_ended_ = true;
            continue;
        }
        if (ready == 0) return Read::timeout;
        char bytes[4096];
        const ssize_t n = ::read(from_child_, bytes, sizeof bytes);
        if (n > 0)
            buffer_.append(bytes, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            output_ended_ = true;
    }
}

// Closing the input lets a child that reads to end of file leave by itself within `grace_ms`; with
// 0 it is checked once and then killed.
void Child::end(int grace_ms) {
    close_fd(to_child_);
    if (pid_ > 0) {
        // Looked at without being waited for, so that its process group
        // keeps its id until the kill below.
        const int64_t deadline = now_ms() + grace_ms;
        for (;;) {
            siginfo_t info{};
            // With WNOHANG, waitid also returns 0 when the child is still running; only a nonzero
            // si_pid, in the zeroed `info`, tells that it has exited.
            if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid != 0)
                break;
            if (now_ms() >= deadline) break;
            poll(nullptr, 0, 10);
        }
        // Sent even when the child has exited, since others in its group may still run.
        if (kill(-pid_, SIGKILL) != 0) kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
    }
    close_fd(from_child_);
    buffer_.clear();
    output_ended_ = false;
    skipping_ = false;
}

} // namespace process

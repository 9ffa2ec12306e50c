// Runs a program with pipes on its standard input and output, for tests that
// drive an executable the way a GUI does.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace test_util {

class Subprocess {
  public:
    // Runs `path` with the arguments `args`; with `merge_errors` its standard
    // error goes to the same pipe as its standard output.
    explicit Subprocess(const std::string& path, const std::vector<std::string>& args = {},
                        bool merge_errors = false) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            if (merge_errors) dup2(out[1], 2);
            close(in[0]), close(in[1]), close(out[0]), close(out[1]);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        signal(SIGPIPE, SIG_IGN);
    }

    ~Subprocess() {
        close_input();
        if (from_ >= 0) close(from_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0; }

    void write(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(to_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    void close_input() {
        if (to_ >= 0) close(to_), to_ = -1;
    }

    // Reads until a line equal to `line` has arrived, or the time is out.
    // Returns everything read so far; `found` tells whether the line came.
    std::string read_until_line(const std::string& line, int timeout_ms, bool* found = nullptr) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (has_line(line)) {
                if (found) *found = true;
                return buffer_;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || !read_some(static_cast<int>(left))) {
                if (found) *found = has_line(line);
                return buffer_;
            }
        }
    }

    // Reads until `text` occurs in the output, or the time is out. Returns
    // whether it came.
    bool read_until_text(const std::string& text, int timeout_ms) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (buffer_.find(text) != std::string::npos) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || !read_some(static_cast<int>(left)))
                return buffer_.find(text) != std::string::npos;
        }
    }

    // Reads whatever arrives within `ms` milliseconds.
    void read_for(int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || !read_some(static_cast<int>(left))) return;
        }
    }

    // Reads everything up to end of output, or until the time is out.
    std::string read_all(int timeout_ms) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || !read_some(static_cast<int>(left))) return buffer_;
        }
    }

    // Waits for the program to end; returns its exit status, or -1 when it
    // did not end in time or ended by a signal.
    int wait(int timeout_ms) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(2000);
        }
        return -1;
    }

    const std::string& output() const { return buffer_; }

  private:
    bool has_line(const std::string& line) const {
        size_t pos = 0;
        while (pos <= buffer_.size()) {
            const size_t end = buffer_.find('\n', pos);
            if (end == std::string::npos) return false;
            if (buffer_.compare(pos, end - pos, line) == 0 && end - pos == line.size()) return true;
            pos = end + 1;
        }
        return false;
    }

    bool read_some(int timeout_ms) {
        pollfd p{from_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(from_, buf, sizeof buf);
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    bool reaped_ = false;
    std::string buffer_;
};

} // namespace test_util

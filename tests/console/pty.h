// Runs a program on a pseudo-terminal, the way a user's terminal runs it: the
// program is in its own process group in the foreground of the terminal (a
// small stand-in for a shell waits for it), so that typed Ctrl-C and Ctrl-Z
// and window-size changes reach it as they would from a real terminal.
//
// Without a controlling terminal (`controlling` false) the program gets its
// keys from one pseudo-terminal and writes to a second one, so that the end of
// its input can be made by closing the first while its output is still read.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace console_test {

class PtyProgram {
  public:
    struct Options {
        unsigned short columns = 80;
        unsigned short rows = 25;
        bool controlling = true;
        std::string locale = "C.UTF-8";
    };

    PtyProgram(const std::string& path, const std::vector<std::string>& args, Options options)
        : controlling_(options.controlling) {
        winsize size{};
        size.ws_col = options.columns;
        size.ws_row = options.rows;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        if (!controlling_ && openpty(&out_master_, &out_slave_, nullptr, nullptr, &size) != 0)
            return;
        if (out_master_ < 0) out_master_ = master_;
        tcgetattr(slave_, &original_);

        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "LC_", 3) != 0 && std::strncmp(*e, "LANG=", 5) != 0)
                env_text.emplace_back(*e);
        env_text.push_back("LC_ALL=" + options.locale);
        std::vector<char*> env;
        for (auto& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        std::vector<std::string> argv_text{path};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);

        int pid_pipe[2];
        if (pipe(pid_pipe) != 0) return;
        leader_ = fork();
        if (leader_ == 0) {
            setsid();
            if (controlling_) ioctl(slave_, TIOCSCTTY, 0);
            signal(SIGTTOU, SIG_IGN);
            const pid_t child = fork();
            if (child == 0) {
                setpgid(0, 0);
                if (controlling_) tcsetpgrp(slave_, getpid());
                signal(SIGTTOU, SIG_DFL);
                dup2(slave_, 0);
                dup2(out_slave_ >= 0 ? out_slave_ : slave_, 1);
                dup2(1, 2);
                for (int fd = 3; fd < 256; ++fd) close(fd);
                execve(argv[0], argv.data(), env.data());
                _exit(127);
            }
            setpgid(child, child);
            [[maybe_unused]] ssize_t n = write(pid_pipe[1], &child, sizeof child);
            for (int fd = 0; fd < 256; ++fd) close(fd);
            for (;;) {
                int status = 0;
                if (waitpid(child, &status, WUNTRACED) != child) _exit(126);
                if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
                if (WIFSIGNALED(status)) _exit(128 + WTERMSIG(status));
            }
        }
        close(pid_pipe[1]);
        pollfd p{pid_pipe[0], POLLIN, 0};
        if (poll(&p, 1, 10000) > 0 && read(pid_pipe[0], &child_, sizeof child_) != sizeof child_)
            child_ = -1;
        close(pid_pipe[0]);
        fcntl(out_master_, F_SETFL, fcntl(out_master_, F_GETFL) | O_NONBLOCK);
    }

    ~PtyProgram() {
        if (child_ > 0 && !ended_) kill(child_, SIGKILL);
        if (leader_ > 0 && !ended_) waitpid(leader_, nullptr, 0);
        for (const int fd : {master_, slave_, out_slave_})
            if (fd >= 0) close(fd);
        if (out_master_ >= 0 && out_master_ != master_) close(out_master_);
    }

    bool started() const { return child_ > 0; }
    pid_t pid() const { return child_; }
    const termios& original_modes() const { return original_; }
    termios modes() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

    void send(const std::string& bytes) {
        [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
    }
    void signal_program(int sig) { kill(child_, sig); }
    // The end of the program's input: its keyboard terminal goes away.
    void close_input() {
        if (master_ != out_master_) close(master_);
        master_ = -1;
    }
    void resize(unsigned short columns, unsigned short rows) {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = rows;
        ioctl(master_, TIOCSWINSZ, &size);
        if (out_master_ != master_) ioctl(out_master_, TIOCSWINSZ, &size);
    }

    // Reads output until `done` holds for all read so far, or the time is out.
    // Later searches for a text look only at what comes after.
    bool read_until(const std::function<bool(const std::string&)>& done, int timeout_ms = 20000) {
        const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done(output_)) {
            if (clock::now() >= deadline) return false;
            read_some(20);
        }
        consumed_ = output_.size();
        return true;
    }
    // Reads output until `text` comes after what earlier searches consumed.
    bool read_until(const std::string& text, int timeout_ms = 20000) {
        const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const std::size_t at = output_.find(text, consumed_);
            if (at != std::string::npos) {
                consumed_ = at + text.size();
                return true;
            }
            if (clock::now() >= deadline) return false;
            read_some(20);
        }
    }

    // Waits for the program to end, reading its output meanwhile. Returns its
    // exit status, 128 + the signal that ended it, or -1 when it did not end.
    int wait(int timeout_ms = 20000) {
        const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        while (clock::now() < deadline) {
            int status = 0;
            if (waitpid(leader_, &status, WNOHANG) == leader_) {
                ended_ = true;
                while (read_some(0)) {}
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            read_some(5);
        }
        return -1;
    }

    const std::string& output() const { return output_; }

  private:
    using clock = std::chrono::steady_clock;

    bool read_some(int timeout_ms) {
        pollfd p{out_master_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(out_master_, buf, sizeof buf);
        if (n <= 0) return false;
        output_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    bool controlling_;
    int master_ = -1;
    int slave_ = -1;
    int out_master_ = -1;
    int out_slave_ = -1;
    pid_t leader_ = -1;
    pid_t child_ = -1;
    bool ended_ = false;
    termios original_{};
    std::string output_;
    std::size_t consumed_ = 0;
};

} // namespace console_test

// Runs programs for the tests: a program by its path with its arguments, no
// shell in between, its standard input fed, its standard output and error
// read apart, and its end awaited under a hang guard that kills it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// How a program is started.
struct Options {
    std::string dir = {};              // its working directory; empty: this one
    std::vector<std::string> env = {}; // "NAME=value" sets NAME, "NAME" alone removes it
    bool merge_errors = false;         // standard error goes with standard output
};

// A program's arguments and environment made ready for execve before the
// fork, so that the child only has to call it.
class Command {
  public:
    Command(const std::string& path, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {});
    const char* path() const { return args_.front().c_str(); }
    char* const* argv() const { return argv_.data(); }
    char* const* envp() const { return envp_.data(); }

  private:
    std::vector<std::string> args_, env_;
    std::vector<char*> argv_, envp_;
};

// What wait_for_exit returns for a child that has not ended in its time.
constexpr int not_ended = -1;

// The exit status in a waitpid status: the program's own, or 128 + the
// signal that ended it.
int exit_status(int wait_status);

// Waits up to `timeout_ms` for the child `pid` to end and returns its exit
// status, or not_ended. Between looks `pass(ms)` passes up to ms milliseconds
// (reading the child's output, say).
int wait_for_exit(pid_t pid, int timeout_ms, const std::function<void(int ms)>& pass);

// A running program with pipes on its standard input, output and error. Every
// read and wait has a time limit; a program still running when the object
// goes is killed.
class Process {
  public:
    Process(const std::string& path, const std::vector<std::string>& args = {},
            const Options& options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // False when the program could not be run; errors() then says why.
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Input is queued and fed while the program's output is read, so that
    // neither side waits for ever on a full pipe.
    void write(const std::string& text);
    // The end of the program's input, once what is queued has gone.
    void close_input();

    // Reads until `done` holds for the standard output read so far, the
    // output ends or the time is out; returns whether `done` holds.
    bool read_until(const std::function<bool(const std::string&)>& done, int timeout_ms);
    bool read_until_text(const std::string& text, int timeout_ms);
    // ... until a whole line equal to `line` has come.
    bool read_until_line(const std::string& line, int timeout_ms);
    // Reads whatever comes within `ms`.
    void read_for(int ms);
    // Reads to the end of the output, or until the time is out.
    const std::string& read_all(int timeout_ms);

    // Waits for the program to end, reading meanwhile; its exit status, or
    // not_ended.
    int wait(int timeout_ms);

    const std::string& output() const { return out_; }
    const std::string& errors() const { return err_; }

  private:
    bool pump(int timeout_ms);
    void feed();

    pid_t pid_ = -1;
    bool reaped_ = false;
    int in_ = -1, out_fd_ = -1, err_fd_ = -1;
    bool close_when_fed_ = false;
    std::string pending_, out_, err_;
};

struct Outcome {
    int status; // exit status, 127 when it could not run, not_ended when killed
    std::string out, err;
};

// Runs a program to its end with `input` as its whole standard input; one
// that outlasts `timeout_ms` is killed.
Outcome run(const std::string& path, const std::vector<std::string>& args,
            const std::string& input = "", const Options& options = {}, int timeout_ms = 120000);

} // namespace test_support

// A child program spoken to a line at a time on pipes (POSIX): its standard
// input and output are pipes of this object's own, its standard error goes to
// /dev/null, and it runs in a process group of its own, so that the keys that
// signal the terminal's foreground group (Ctrl-C, Ctrl-Z) reach only the
// parent. Every read has a time limit; the child is ended, and waited for,
// when the object goes.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace process {

// The words of a command line, split as a shell splits a simple one: blanks
// (spaces, tabs) separate words; '...' keeps everything inside as it is,
// "..." too except that a backslash there keeps a following " or \; outside
// quotes a backslash keeps the next character. Nothing else (no variables,
// no globbing, no redirection). The message when the text holds no word or
// ends inside quotes or after a lone backslash.
std::optional<std::string> split_command(std::string_view text, std::vector<std::string>& words);

class Child {
  public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Starts the program `words[0]` (looked for on PATH when it names no
    // folder) with the other words as its arguments. The message when it
    // cannot be started; nothing is left running then.
    std::optional<std::string> start(const std::vector<std::string>& words);
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Writes `line` and a line end; false when the child no longer reads
    // (it ended, or closed its input). Never raises SIGPIPE.
    bool write_line(std::string_view line);

    enum class Read { line, timeout, closed };
    // The next line of the child's output, without its line end, within
    // `timeout_ms`: `timeout` also when a signal interrupted the wait, so
    // that the caller can act on it at once; `closed` once the output has
    // ended. A line longer than MAX_LINE keeps its first MAX_LINE bytes.
    Read read_line(std::string& line, int timeout_ms);
    static constexpr std::size_t MAX_LINE = 65536;

    // Closes the child's input, gives it up to `grace_ms` to end, then kills
    // its process group (what it started too) and waits for it: no zombie,
    // nothing left running.
    void end(int grace_ms);

  private:
    pid_t pid_ = -1;
    int to_child_ = -1;   // its standard input
    int from_child_ = -1; // its standard output
    bool output_ended_ = false;
    bool skipping_ = false; // dropping the rest of a line too long to keep
    std::string buffer_;    // output read and not yet given as lines
};

} // namespace process

// Runs a program on a pseudo-terminal, the way a user's terminal runs it: the
// program is in its own process group in the foreground of the terminal (a
// small stand-in for a shell waits for it), so that typed Ctrl-C and Ctrl-Z
// and window-size changes reach it as they would from a real terminal.
//
// Without a controlling terminal (`controlling` false) the program gets its
// keys from one pseudo-terminal and writes to a second one, so that the end of
// its input can be made by closing the first while its output is still read.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

class PtyProcess {
  public:
    struct Options {
        unsigned short columns = 80;
        unsigned short rows = 25;
        bool controlling = true;
        std::string locale = "C.UTF-8";
        std::string dir = {}; // its working directory; empty: this one
    };

    PtyProcess(const std::string& path, const std::vector<std::string>& args, Options options);
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    bool started() const { return child_ > 0; }
    pid_t pid() const { return child_; }
    const termios& original_modes() const { return original_; }
    termios modes() const;

    void send(const std::string& bytes);
    void signal_program(int sig);
    // The end of the program's input: its keyboard terminal goes away.
    void close_input();
    void resize(unsigned short columns, unsigned short rows);

    // Reads output until `done` holds for all read so far, or the time is out.
    // Later searches for a text look only at what comes after.
    bool read_until(const std::function<bool(const std::string&)>& done, int timeout_ms = 20000);
    // Reads output until `text` comes after what earlier searches consumed.
    bool read_until(const std::string& text, int timeout_ms = 20000);

    // Waits for the program to end, reading its output meanwhile. Returns its
    // exit status, 128 + the signal that ended it, or not_ended.
    int wait(int timeout_ms = 20000);

    const std::string& output() const { return output_; }

  private:
    bool read_some(int timeout_ms);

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

} // namespace test_support

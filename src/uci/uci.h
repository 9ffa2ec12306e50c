// The engine-protocol front end: reads one command per line and answers on
// the output stream, one flushed line at a time. A search runs on a worker
// thread, so that stop, isready and quit are answered while it runs.
#pragma once

#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace uci {

// The Move Overhead option: milliseconds kept back from every budget for the
// time that passes outside the search (input, output, the GUI, the network).
inline constexpr int DEFAULT_MOVE_OVERHEAD = 30;
inline constexpr int MAX_MOVE_OVERHEAD = 5000;

// The deepest iteration that go accepts.
inline constexpr int MAX_GO_DEPTH = 64;

// The time budget of one move, in milliseconds, for `left` ms on the clock,
// `inc` ms added per move and `movestogo` moves to the next time control (0
// when none is given): a share of the time left plus most of the increment,
// never more than the time left less `overhead`, and from 0 to 32767.
int clock_budget(long left, long inc, long movestogo, int overhead);

// The budget of go movetime `t`: t less `overhead`, from 0 to 32767.
int movetime_budget(long t, int overhead);

class Protocol {
  public:
    explicit Protocol(std::ostream& out);
    // Stops a running search and waits for its bestmove.
    ~Protocol();
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    // Runs one command line. Returns false when the program should end.
    bool command(std::string_view line);

    // Runs commands from `in` until quit or end of input; at the end of input
    // a running search may end by itself, except an infinite one, which stops.
    void run(std::istream& in);

    // Waits for a running search to end by itself; stops an infinite one.
    void finish_search();

  private:
    // Writes `text` and a line end at once, flushed.
    void send(const std::string& text);
    // Stops a running search and waits for its bestmove.
    void halt();
    void cmd_uci();
    void cmd_setoption(std::string_view args);
    void cmd_position(std::string_view args);
    void cmd_go(std::string_view args);
    void go_search(std::string_view args);
    void go_perft(std::string_view arg);
    void cmd_display();
    void cmd_eval();
    void cmd_bench(std::string_view args);

    std::ostream& out_;
    std::mutex out_mutex_;
    std::thread worker_;
    bool infinite_ = false; // the running search waits for stop
    int move_overhead_;     // milliseconds kept back from every clock budget
};

} // namespace uci

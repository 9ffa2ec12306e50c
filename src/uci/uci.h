// The engine-protocol front end: reads one command per line and answers on
// the output stream, one flushed line at a time. The commands that use the
// position or the settings run in order on an engine thread, searches
// included, so that the reader of the input never waits: stop, ponderhit and
// quit are answered at once, whatever runs or waits. isready is answered once
// the commands before it have run, or at once while a search runs, so that a
// search never holds it up.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/engine.h"

namespace uci {

// The Move Overhead option: milliseconds kept back from every budget for the
// time that passes outside the search (input, output, the GUI, the network).
inline constexpr int DEFAULT_MOVE_OVERHEAD = 10;
inline constexpr int MAX_MOVE_OVERHEAD = 5000;

// The rating UCI_Elo starts at: the top level before full strength joined
// the levels, so that UCI_LimitStrength alone still limits the strength.
inline constexpr int DEFAULT_ELO = engine::PLAIN_MAX_ELO;

// The deepest iteration that go accepts.
inline constexpr int MAX_GO_DEPTH = 64;

// The search the Search option starts with.
inline constexpr engine::SearchKind DEFAULT_SEARCH = engine::SearchKind::full;

// The budget of go movetime `t`: t less `overhead`, from 0, all of it for
// this move (the classic search's 16-bit clock takes 32767 ms of it at most).
int64_t movetime_budget(long t, int overhead);

// What a go command asks for: the search's limits, whether it waits for stop
// (infinite) or ponders, and what the engine reports about its arguments
// (each an info string).
struct GoRequest {
    engine::Limits limits;
    bool infinite = false;
    bool ponder = false;
    std::vector<std::string> notes;
};

// Reads go's arguments `args` for the position of `e`. Whatever does not fit
// is reported in the notes and left out, so that every go searches.
GoRequest read_go(engine::Engine& e, std::string_view args, int move_overhead);

// Runs the benchmark and returns its report (for the full search, first a
// line naming what scores its positions), whose last line is "N nodes M nps".
std::string bench_report(engine::Engine& e);

class Protocol {
  public:
    explicit Protocol(std::ostream& out);
    // Ends like quit: stops a running search (its bestmove is written) and
    // drops the commands still waiting.
    ~Protocol();
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    // Takes one command line: answers it at once or queues it for the engine
    // thread. Returns false on quit.
    bool command(std::string_view line);

    // Runs commands from `in` until quit or end of input; at the end of input
    // the waiting commands run, and a search may end by itself, except one
    // that waits for stop (infinite or pondering), which stops.
    void run(std::istream& in);

    // Waits until every queued command has run; a search that waits for stop
    // or ponderhit is stopped.
    void finish_search();

  private:
    struct Queued {
        std::string line;
        uint64_t go = 0;    // the number of a go command, counted from 1
        bool ready = false; // an isready waiting for the commands before it
    };

    // Writes `text` and a line end at once, flushed.
    void send(const std::string& text);
    void engine_loop();
    // Answers the isready commands that wait: a search has started. Needs
    // mutex_.
    void answer_waiting_isready();
    void execute(const Queued& c);
    void cmd_uci();
    void cmd_setoption(std::string_view args);
    // The value of check option `name`: true or false, in any case; none,
    // and a message, for anything else. A combo of two values reads the
    // same way, `yes` for true and `no` for false.
    std::optional<bool> check_value(const std::string& name, std::string_view value,
                                    const char* yes = "true", const char* no = "false");
    // The value of spin option `name`, held to `least`..`most` (a message
    // when it is out of range); none, and a message naming `kind`, when it is
    // not a number.
    std::optional<int> spin_value(const std::string& name, std::string_view value, int least,
                                  int most, const char* kind = "a number");
    // UCI_LimitStrength and UCI_Elo: the engine's level, told at the next go.
    void set_level(std::optional<bool> limit, std::optional<int> elo);
    void cmd_position(std::string_view args);
    void go_search(std::string_view args, uint64_t go);
    void go_perft(std::string_view arg);
    void cmd_display();
    void cmd_eval();
    void cmd_bench(std::string_view args);

    std::ostream& out_;
    std::mutex out_mutex_;

    // Shared by the reader and the engine thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Queued> queue_;
    bool busy_ = false;          // the engine thread runs a command
    bool quitting_ = false;      // the protocol ends: end the engine thread
    bool closing_ = false;       // no search waits for stop any more
    uint64_t gos_read_ = 0;      // go commands taken so far
    uint64_t stopped_upto_ = 0;  // every go up to this number is stopped
    uint64_t hit_upto_ = 0;      // every go up to this number has had its ponderhit
    uint64_t running_go_ = 0;    // the go whose search runs, 0 when none
    bool running_waits_ = false; // it waits for stop (infinite) or ponderhit
    bool running_ponders_ = false;

    // The engine thread's own, but for the stop and ponder requests, which
    // may come from the reader.
    engine::Engine engine_;
    int move_overhead_;
    bool limit_strength_ = false;
    int elo_ = DEFAULT_ELO;
    bool level_changed_ = false; // the next go tells the level in force

    std::thread worker_; // last: starts once the rest is set up
};

} // namespace uci

// The computer's moves from another engine: a program that speaks the UCI
// engine protocol, run as a child process and spoken to a line at a time.
// Every line it sends is read with a time limit and checked: its move must be
// legal in the game's position.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "game/panel.h"
#include "pgn/pgn.h"
#include "process/child.h"

namespace game {

// An option set on the engine with setoption.
struct EngineOption {
    std::string name;
    std::string value;
};

// NAME=VALUE split at the first '='; none when there is no '=', the name is
// empty or blank, or either holds a line end. An empty value names a button
// option (setoption without a value).
std::optional<EngineOption> engine_option(std::string_view text);

// Both sides' clock times, for a search on the clock, in milliseconds.
struct ClockTimes {
    int64_t wtime_ms = 0;
    int64_t btime_ms = 0;
    int64_t winc_ms = 0;
    int64_t binc_ms = 0;
};

// What a search may take: `go movetime` of the game's budget per move, or,
// on a clock, `go wtime btime winc binc`.
struct GoLimits {
    int movetime_ms = engine::DEFAULT_BUDGET_MS;
    std::optional<ClockTimes> clock;
};

class UciClient {
  public:
    // Called between short waits for the engine's lines, so that signals are
    // acted on while it thinks (it may throw to end the program); true when
    // it held the program up (a suspend), whose time does not count against
    // the engine.
    using Attend = std::function<bool()>;
    explicit UciClient(Attend attend = nullptr);
    // Ends the engine (see end).
    ~UciClient();
    UciClient(const UciClient&) = delete;
    UciClient& operator=(const UciClient&) = delete;

    // Starts the program of `command` (its words) and makes it ready: `uci`
    // answered by `uciok` (its `id name` read), a `setoption` for each of
    // `options` (each one the engine listed), `isready` answered by
    // `readyok`, each answer within ANSWER_MS; for a Chess960 game
    // (`chess960`) UCI_Chess960 set first, which the engine must offer. The
    // message when it is refused; the program is ended then.
    std::optional<std::string> start(const std::vector<std::string>& command,
                                     const std::vector<EngineOption>& options,
                                     bool chess960 = false);
    // The name the engine gave itself, in printable characters.
    const std::string& name() const { return name_; }
    // A new game: `ucinewgame` (and `isready`) before the next search.
    void new_game();

    // The engine's move for the game `game` standing in the position of `e`
    // (which has a legal move): `position` with the game's start and its
    // moves, `go` within `limits`, then its `bestmove`, checked legal in `e`.
    // Without a `bestmove` within the search's time and GRACE_MS, `stop`,
    // and STOP_MS more. No move (with the reason) when the engine failed.
    struct Reply {
        std::optional<engine::Move> move;
        // Its last `info` with a depth and a score, for the panel.
        SearchSummary search;
        std::string error;
    };
    Reply best_move(engine::Engine& e, const pgn::PgnGame& game, const GoLimits& limits);

    // `stop` if it searches, `quit`, then at most QUIT_MS for it to end
    // before it is killed; nothing is left running. Also on destruction.
    void end();

    static constexpr int ANSWER_MS = 5000;
    static constexpr int GRACE_MS = 2000;
    static constexpr int STOP_MS = 1000;
    static constexpr int QUIT_MS = 500;

  private:
    // Sends a line; false when the engine no longer reads.
    bool send(const std::string& line);
    // The next line before `deadline_ms` (moved on by the time `attend` held
    // the program up), attending between short waits.
    process::Child::Read next_line(std::string& line, int64_t& deadline_ms);
    // Reads lines until one equal to `answer`; the message when none came
    // within ANSWER_MS. `each` sees the lines before it.
    std::optional<std::string> await(const std::string& answer,
                                     const std::function<void(const std::string&)>& each);

    Attend attend_;
    process::Child child_;
    std::string name_;
    bool new_game_ = true;
    bool searching_ = false;
};

} // namespace game

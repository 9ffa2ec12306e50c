/*
 * Analyses the games of a PGN text one after another on one engine. The arguments become a
 * Settings, the input is read and parsed whole, and each game then goes through a Review that is
 * stepped to its end, turned into annotated PGN and written before the next game starts, so a
 * stopped run keeps the games it finished. The signal handler and the main loop share two
 * file-level variables: the handler notes the signal and raises the engine's stop flag, and the
 * loop ends on either. Progress goes to standard error, which leaves standard output to the PGN.
 */
#include "uci/analyse.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unistd.h>

#include "analysis/review.h"
#include "engine/engine.h"
#include "pgn/clocks.h"
#include "pgn/pgn.h"
#include "uci/end_signals.h"
#include "uci/uci.h"

namespace uci {

namespace {

// The analysing engine's stop request, for the signal handler, set before the
// handler is installed; and the signal that came, 0 while none.
std::atomic<bool>* stop_target = nullptr;
// volatile sig_atomic_t is the type the language lets a signal handler write while ordinary code
// reads it.
volatile std::sig_atomic_t caught = 0;

// The signal is noted before the stop flag is raised, so a search ended by this handler finds
// `caught` already set. The null test matters at the end of analyse(), where the target is cleared
// while the handler is still installed.
extern "C" void on_end_signal(int signal) {
    caught = signal;
    if (stop_target != nullptr) stop_target->store(true);
}

// A depth of 0 means none was given and movetime rules; read_settings takes no depth below 1, so 0
// stays free for that. An empty output stands for standard output, an input of "-" for standard
// input.
struct Settings {
    int movetime = DEFAULT_ANALYSIS_MOVETIME;
    int depth = 0;
    int threads = 1;
    std::string output;
    std::string input;
};

// The whole text must be the number: from_chars stops at the first character that does not fit, so
// "12x" fails the end test, and a value too large for int fails by its error code. "-5" does parse
// and is left to the caller's range check.
std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads the arguments into `s`; the message when one does not fit.
std::optional<std::string> read_settings(const std::vector<std::string>& args, Settings& s) {
    std::set<std::string> seen;
    bool have_input = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only a double dash makes an option, so "-" for standard input passes here as the file.
        if (!arg.starts_with("--")) {
            if (have_input) return "more than one file to analyse: '" + arg + "'";
            s.input = arg;
            have_input = true;
            continue;
        }
        // A value comes as the next argument or after "=".
        const std::size_t equals = arg.find('=');
        // Without "=" `equals` is npos and the whole argument is the name; "--depth=12" gives
        // "--depth".
        const std::string name = arg.substr(0, equals);
        if (name != "--movetime" && name != "--depth" && name != "--threads" && name != "--output")
            return "unexpected argument '" + arg + "'";
        // The set holds names without their values, so "--depth 5 --depth=6" counts as given
        // twice.
        if (!seen.insert(name).second) return "option '" + name + "' given twice";
        std::string value;
        if (equals != std::string::npos)
            value = arg.substr(equals + 1);
        else if (i + 1 < args.size() && !args[i + 1].starts_with("--"))
            value = args[++i]; // a next argument that is itself an option is no value
        // Catches "--depth=", an option at the end of the line and one followed by another option
        // alike.
        if (value.empty()) return "option '" + name + "' needs a value";
        if (name == "--output") {
            s.output = value;
            continue;
        }
        const auto [low, high] = name == "--movetime" ? std::pair{1, INT_MAX}
                                 : name == "--depth"  ? std::pair{1, MAX_GO_DEPTH}
                                                      : std::pair{1, engine::MAX_THREADS};
        const std::optional<int> n = number(value);
        // An unreadable number and one out of range share the message; `n` is dereferenced only
        // once it is known to hold a value.
        if (!n || *n < low || *n > high)
            return "option '" + name + "' takes a number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", not '" + value + "'";
        (name == "--movetime" ? s.movetime : name == "--depth" ? s.depth : s.threads) = *n;
    }
    // Asked of the names seen, not of the settings, because movetime has a default and looks set
    // in either case.
    if (seen.contains("--movetime") && seen.contains("--depth"))
        return "options '--movetime' and '--depth' exclude each other";
    if (!have_input) return "no file to analyse";
    return std::nullopt;
}

// Seconds as a clock shows them, to the nearest second.
std::string clock_text(double seconds) {
    // Rounded to whole seconds before the change to milliseconds: 88.6 becomes 89, then 89000.
    return pgn::clock_text(static_cast<int64_t>(seconds + 0.5) * 1000);
}

// The progress on standard error: on a terminal a bar, redrawn at most ten
// times a second, with the game, the move and the time left; else nothing
// until each game's line.
class Progress {
    using Clock = std::chrono::steady_clock;

  public:
    // `positions` is the total over all games, the measure of the bar and of the time left.
    // `movetime` is empty when a depth was given, as the time of a search is then unknown
    // beforehand.
    Progress(int games, long positions, std::optional<int> movetime)
        : games_(games), positions_(positions), movetime_(movetime),
          tty_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

    // `force` skips the ten-a-second limit, so that each game's first bar shows even right after
    // the last drawing.
    void update(int game, const analysis::Review& r, bool force = false) {
        if (!tty_) return;
        const auto now = Clock::now();
        if (!force && now - drawn_ < std::chrono::milliseconds(100)) return;
        drawn_ = now;
        // Finished games plus the searches of the current one. Once game_done has added a review
        // to done_, drawing with that same review would count it twice.
        const long done = done_ + r.searched();
        const double elapsed = seconds(now);
        // The pace so far, carried over the positions to come: 20 of 100 done in 30 s is 1.5 s
        // each, so 120 s are left. Before the first search ends only a fixed movetime can give an
        // estimate; with a depth the "?" stays.
        std::string left = "?";
        if (done > 0)
            left = clock_text(elapsed / static_cast<double>(done) *
                              static_cast<double>(positions_ - done));
        else if (movetime_)
            left = clock_text(*movetime_ / 1000.0 * static_cast<double>(positions_));
        constexpr int WIDTH = 24;
        // Integer division rounds down: 20 of 100 positions fill 24 * 20 / 100 = 4 cells. The
        // divisor of 1 stands in when there are no positions. `done` must not pass positions_, or
        // the count of dots below would turn negative before its cast to an unsigned size.
        const int filled = static_cast<int>(WIDTH * done / (positions_ > 0 ? positions_ : 1));
        std::fprintf(stderr, "\rgame %d of %d  move %zu of %d  [%s%s]  %s left\033[K", game, games_,
                     r.moves().size(), r.positions() - 1,
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(WIDTH - filled), '.').c_str(),
                     left.c_str());
        std::fflush(stderr);
    }

    // A game's line, where the bar stood.
    void game_done(const std::string& line, const analysis::Review& r) {
        // Added even when there is no terminal, so the count does not depend on the drawing.
        done_ += r.searched();
        std::fprintf(stderr, "%s%s\n", tty_ ? "\r\033[K" : "", line.c_str());
        std::fflush(stderr);
    }

    void clear() {
        if (tty_) std::fputs("\r\033[K", stderr);
    }

    double seconds(Clock::time_point t) const {
        return std::chrono::duration<double>(t - start_).count();
    }
    double elapsed() const { return seconds(Clock::now()); }

  private:
    int games_;
    long positions_, done_ = 0;
    std::optional<int> movetime_;
    bool tty_;
    Clock::time_point start_, drawn_{};
};

// "game 3 of 16 (White - Black, 1-0), 87 moves in 88 s: White: ... Black: ...".
std::string game_line(int k, int n, const pgn::PgnGame& g, const analysis::Review& r,
                      double seconds) {
    const auto player = [&](const char* tag) {
        const std::string* v = g.tag(tag);
        return v != nullptr ? *v : std::string("?");
    };
    // Only the numbers go through fixed buffers; the players' names can be of any length and are
    // joined as strings below.
    char head[64];
    std::snprintf(head, sizeof head, "game %d of %d (", k, n);
    char tail[64];
    std::snprintf(tail, sizeof tail, "), %zu move%s in %.0f s: ", g.moves.size(),
                  g.moves.size() == 1 ? "" : "s", seconds);
    return head + player("White") + " - " + player("Black") + ", " + g.result + tail +
           analysis::game_summary(r.sides());
}

} // namespace

int analyse(const std::vector<std::string>& args) {
    Settings s;
    if (auto error = read_settings(args, s)) {
        std::fprintf(stderr, "chess-engine: analyse: %s\n%s", error->c_str(), ANALYSE_USAGE);
        return 2;
    }
    // Everything is read and checked, and the output's place too, before
    // anything is searched or written.
    std::string text;
    if (auto error = pgn::read_text(s.input, text)) {
        std::fprintf(stderr, "chess-engine: %s\n", error->c_str());
        return 2;
    }
    std::vector<pgn::PgnGame> games;
    {
        // An engine just for reading, released at the end of this block before the analysing one
        // is made.
        const auto reader = std::make_unique<engine::Engine>();
        const std::string name = s.input == "-" ? "standard input" : s.input;
        if (auto error = pgn::read_pgn(text, name, *reader, games)) {
            std::fprintf(stderr, "chess-engine: %s\n", error->c_str());
            return 2;
        }
    }
    pgn::OutputFile out;
    if (!s.output.empty())
        if (auto error = pgn::open_output(s.output, out)) {
            std::fprintf(stderr, "chess-engine: %s\n", error->c_str());
            return 2;
        }

    const auto e = std::make_unique<engine::Engine>();
    if (auto error = e->set_threads(s.threads))
        std::fprintf(stderr, "chess-engine: %s\n", error->c_str());
    const engine::Limits limits = analysis::analysis_limits(s.movetime, s.depth);
    const std::string annotator =
        "chess-engine 1.0 (" +
        (s.depth > 0 ? "depth " + std::to_string(s.depth) : std::to_string(s.movetime) + " ms") +
        " a move)";

    // The order of declarations counts: `signals` is made after the engine and so destroyed before
    // it, and the handler is gone before the flag it points to.
    stop_target = &e->stop_flag();
    const EndSignals signals(on_end_signal);

    long positions = 0;
    // A game of n moves has n + 1 positions, the one before the first move included.
    for (const pgn::PgnGame& g : games) positions += static_cast<long>(g.moves.size()) + 1;
    Progress progress(static_cast<int>(games.size()), positions,
                      s.depth > 0 ? std::nullopt : std::optional<int>(s.movetime));
    const analysis::Searcher searcher = [&](engine::Engine& at) {
        return analysis::search_position(at, limits);
    };
    std::string written;
    int status = 0;
    std::size_t finished = 0;
    // Testing `caught` here keeps a signal that falls between two games from starting another.
    for (std::size_t i = 0; i < games.size() && caught == 0; ++i) {
        const int k = static_cast<int>(i + 1);
        const double started = progress.elapsed();
        analysis::Review review(*e, games[i], searcher);
        progress.update(k, review, true);
        while (review.step()) progress.update(k, review);
        // A review cut short is dropped, so only whole games reach the output.
        if (review.stopped()) break;
        const std::string game_text =
            pgn::pgn_text(analysis::annotated(games[i], review, annotator));
        // The text of all games so far is kept, because replace_file puts the whole content in
        // place each time.
        written += game_text;
        ++finished;
        if (s.output.empty()) {
            std::fputs(game_text.c_str(), stdout);
            std::fflush(stdout);
        } else if (auto error = pgn::replace_file(out, written)) {
            progress.clear();
            std::fprintf(stderr, "chess-engine: %s\n", error->c_str());
            status = 1;
            break;
        }
        progress.game_done(game_line(k, static_cast<int>(games.size()), games[i], review,
                                     progress.elapsed() - started),
                           review);
    }
    // With no games the loop above never writes, so the output is replaced by an empty text here.
    if (games.empty() && !s.output.empty())
        if (auto error = pgn::replace_file(out, "")) {
            std::fprintf(stderr, "chess-engine: %s\n", error->c_str());
            status = 1;
        }

    stop_target = nullptr;
    if (caught != 0) {
        progress.clear();
        std::fprintf(stderr, "chess-engine: analyse: stopped; %zu of %zu games written\n", finished,
                     games.size());
        // The shell's convention for an end by signal: SIGINT is 2, which gives 130.
        return 128 + caught;
    }
    return status;
}

} // namespace uci

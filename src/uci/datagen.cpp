/*
 * Runs the self-play that makes training data, or checks a data file made so. The arguments become
 * an Options; with --check the file is read through a Summary and its figures printed, otherwise
 * the book is read, the data file opened and the generator run until it reaches a target, fails or
 * is stopped. The signal handler and the generator share the stop request, and `caught` later
 * supplies the exit status. Progress and the closing report go to standard error, the figures of a
 * check to standard output.
 */
#include "uci/datagen.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <unistd.h>

#include "datagen/data_file.h"
#include "datagen/generator.h"
#include "datagen/summary.h"
#include "engine/engine.h"
#include "pgn/clocks.h"
#include "uci/end_signals.h"

namespace uci {

namespace {

// The run's stop request and the signal that set it, 0 while none.
std::atomic<bool> stop_request{false};
// Kept beside the stop request because the exit status needs the signal's number, which a bool
// cannot carry.
volatile std::sig_atomic_t caught = 0;

// The number is stored first, so whoever sees the stop request raised by this handler finds the
// signal already noted.
extern "C" void on_datagen_signal(int signal) {
    caught = signal;
    stop_request.store(true);
}

// The limits of the number options, used for both the test and its message. DATAGEN_USAGE states
// them again in words, so the two change together.
constexpr uint64_t MAX_TARGET = 1'000'000'000'000;
constexpr uint64_t MAX_NODES = 1'000'000'000;
constexpr int MAX_RANDOM_PLIES = 40;

// An empty string here means the option was not given, as read_options refuses empty values.
struct Options {
    datagen::Settings settings;
    std::string out, book, check;
    bool append = false;
};

// The whole text must be digits. For an unsigned type from_chars takes no minus sign, so "-1" is
// refused instead of wrapping to a huge number, and a value above 2^64 - 1 fails by its error
// code.
std::optional<uint64_t> number(std::string_view text) {
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1 and also
// keeps a large machine within the engine's limit.
int all_cores() {
    const unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp<unsigned>(n, 1, engine::MAX_THREADS));
}

// Reads the arguments into `o`; the message when one does not fit.
std::optional<std::string> read_options(const std::vector<std::string>& args, Options& o) {
    // Set before the arguments are read, so that --threads can override it.
    o.settings.threads = all_cores();
    std::set<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (!seen.insert(name).second) return "option '" + name + "' given twice";
        // --append takes no value: "--append=yes" misses this branch and ends as an unexpected
        // argument.
        if (name == "--append" && equals == std::string::npos) {
            o.append = true;
            continue;
        }
        struct Range {
            const char* name;
            uint64_t low, high;
        };
        // The options that take a number, with their inclusive ranges. A new one needs its row
        // here and its assignment below; with the row alone it would be accepted and have no
        // effect. The targets start at 1 because 0 in the settings means no target.
        static constexpr Range numbers[] = {
            {"--games", 1, MAX_TARGET}, {"--positions", 1, MAX_TARGET},
            {"--nodes", 1, MAX_NODES},  {"--threads", 1, engine::MAX_THREADS},
            {"--seed", 0, UINT64_MAX},  {"--random-plies", 0, MAX_RANDOM_PLIES},
        };
        const auto range = std::find_if(std::begin(numbers), std::end(numbers),
                                        [&](const Range& r) { return name == r.name; });
        if (range == std::end(numbers) && name != "--out" && name != "--book" && name != "--check")
            return "unexpected argument '" + arg + "'";
        // A value comes as the next argument or after "=".
        std::string value;
        if (equals != std::string::npos)
            value = arg.substr(equals + 1);
        else if (i + 1 < args.size() && !args[i + 1].starts_with("--"))
            value = args[++i]; // a next argument that is itself an option is no value
        if (value.empty()) return "option '" + name + "' needs a value";
        // Not in the table, so it is one of the three options that take a file name.
        if (range == std::end(numbers)) {
            (name == "--out" ? o.out : name == "--book" ? o.book : o.check) = value;
            continue;
        }
        const std::optional<uint64_t> n = number(value);
        if (!n || *n < range->low || *n > range->high)
            return "option '" + name + "' takes a number from " + std::to_string(range->low) +
                   " to " + std::to_string(range->high) + ", not '" + value + "'";
        datagen::Settings& s = o.settings;
        if (name == "--games") s.games = *n;
        if (name == "--positions") s.positions = *n;
        if (name == "--nodes") s.nodes = *n;
        if (name == "--threads") s.threads = static_cast<int>(*n);
        if (name == "--seed") s.seed = *n;
        if (name == "--random-plies") s.random_plies = static_cast<int>(*n);
    }
    // `seen` holds each name once, so a size above 1 means something stood beside --check. It
    // returns before the test for --out, which a check does not need.
    if (seen.contains("--check")) {
        if (seen.size() > 1) return "option '--check' takes no other option";
        return std::nullopt;
    }
    if (o.out.empty()) return "no data file (--out FILE)";
    return std::nullopt;
}

// One part in eight gives "12.5 %"; an empty whole gives "0.0 %" instead of a division by zero.
std::string percent(uint64_t part, uint64_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%",
                  whole == 0 ? 0.0
                             : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

// The shares are of the sum of the three results, so they add up to 100 but for rounding.
std::string results_text(const std::array<uint64_t, 3>& r) {
    const uint64_t all = r[0] + r[1] + r[2];
    return "White won " + percent(r[datagen::WHITE_WON], all) + ", drawn " +
           percent(r[datagen::DRAWN], all) + ", Black won " + percent(r[datagen::BLACK_WON], all);
}

// The samples go into the summary one by one as they are read, and the figures are printed only
// after the whole file has been accepted; a refused file gives its message and status 1.
int check(const std::string& path) {
    datagen::Summary sum;
    if (auto error = datagen::read_data(path, [&](const datagen::Sample& s) { sum.add(s); })) {
        std::fprintf(stderr, "chess-engine: datagen: %s\n", error->c_str());
        return 1;
    }
    const uint64_t n = sum.positions();
    const auto& bands = sum.score_bands();
    std::printf("%s: %llu positions, about %llu games\n", path.c_str(),
                static_cast<unsigned long long>(n), static_cast<unsigned long long>(sum.games()));
    std::printf("results of the positions: %s\n", results_text(sum.results()).c_str());
    std::printf("results of the games: %s\n", results_text(sum.game_results()).c_str());
    std::printf("score for White: mean %.1f, deviation %.1f, from %d to %d\n", sum.mean_score(),
                sum.score_deviation(), sum.min_score(), sum.max_score());
    std::printf("|score| below 100: %s, 100 to 399: %s, 400 to 999: %s, 1000 or more: %s\n",
                percent(bands[0], n).c_str(), percent(bands[1], n).c_str(),
                percent(bands[2], n).c_str(), percent(bands[3], n).c_str());
    std::printf("White to move: %s; ply: mean %.1f, greatest %d\n",
                percent(sum.white_to_move(), n).c_str(), sum.mean_ply(), sum.max_ply());
    return 0;
}

std::string clock_text(double seconds) {
    return pgn::clock_text(static_cast<int64_t>(seconds + 0.5) * 1000);
}

// The time the run needs yet to reach its nearer target, at its pace so far.
std::string time_left(const datagen::Settings& s, const datagen::Counts& c, double seconds) {
    // Each target with some progress gives an estimate and the smaller one wins. With 250 of 1000
    // positions and 5 of 10 games done in 10 s, the positions need 30 s more and the games 10 s,
    // so 10 s is shown.
    std::optional<double> left;
    const auto toward = [&](uint64_t target, uint64_t done) {
        // A target of 0 is none, and with nothing done there is no pace to judge by.
        if (target == 0 || done == 0) return;
        // The count can pass its target, as a game is played to its end; the unsigned difference
        // would then wrap, so it is taken as 0.
        const double t = seconds / static_cast<double>(done) *
                         static_cast<double>(target > done ? target - done : 0);
        left = left ? std::min(*left, t) : t;
    };
    toward(s.positions, c.positions);
    toward(s.games, c.games);
    if (left) return clock_text(*left) + " left";
    // No estimate: either a target is set but nothing counts toward it yet, or the run goes on
    // until stopped.
    return s.positions != 0 || s.games != 0 ? "? left" : "no target";
}

// Indexed by the ending's number, so the order must follow that of datagen's endings. Too many
// names do not compile, but a missing one would leave a null pointer for report() to build a
// string from.
constexpr const char* ENDING_NAMES[datagen::ENDINGS] = {"mate",
                                                        "stalemate",
                                                        "repetition",
                                                        "fifty moves",
                                                        "insufficient material",
                                                        "win adjudicated",
                                                        "draw adjudicated",
                                                        "no opening found",
                                                        "abandoned"};

void report(const Options& o, const datagen::Report& r) {
    const datagen::Counts& c = r.counts;
    const double per_second = r.seconds > 0 ? static_cast<double>(c.positions) / r.seconds : 0;
    // At least 1, so that a run stopped before its first game ended does not divide by zero.
    const double games = static_cast<double>(std::max<uint64_t>(c.games, 1));
    std::fprintf(stderr,
                 "chess-engine: datagen: %s%llu positions from %llu games added to %s in %s: %.0f "
                 "positions/s (%.1f a thread), %.1f positions and %.1f plies a game\n",
                 r.stopped ? "stopped; " : "", static_cast<unsigned long long>(c.positions),
                 static_cast<unsigned long long>(c.games), o.out.c_str(),
                 clock_text(r.seconds).c_str(), per_second, per_second / o.settings.threads,
                 static_cast<double>(c.positions) / games, static_cast<double>(c.plies) / games);
    // Only the endings that occurred, for example "3 mate, 1 repetition".
    std::string endings;
    for (int i = 0; i < datagen::ENDINGS; ++i)
        if (c.endings[static_cast<std::size_t>(i)] != 0)
            endings += std::string(endings.empty() ? "" : ", ") +
                       std::to_string(c.endings[static_cast<std::size_t>(i)]) + " " +
                       ENDING_NAMES[i];
    if (!endings.empty())
        std::fprintf(stderr, "chess-engine: datagen: endings: %s\n", endings.c_str());
}

} // namespace

int datagen(const std::vector<std::string>& args) {
    Options o;
    if (auto error = read_options(args, o)) {
        std::fprintf(stderr, "chess-engine: datagen: %s\n%s", error->c_str(), DATAGEN_USAGE);
        return 2;
    }
    // A check ends here, before any data file is opened for writing or a handler installed.
    if (!o.check.empty()) return check(o.check);
    // The book comes before the data file, so one that cannot be read is refused while the output
    // is still untouched.
    if (!o.book.empty())
        if (auto error = datagen::read_book(o.book, o.settings.book)) {
            std::fprintf(stderr, "chess-engine: datagen: %s\n", error->c_str());
            return 2;
        }
    datagen::DataWriter out;
    if (auto error = o.append ? out.append(o.out) : out.create(o.out)) {
        std::fprintf(stderr, "chess-engine: datagen: %s%s\n", error->c_str(),
                     o.append ? "" : " (--append adds to it)");
        return 2;
    }

    // Both are static and would otherwise carry a stop over from an earlier run in the same
    // process.
    caught = 0;
    stop_request.store(false);
    const bool tty = isatty(STDERR_FILENO) == 1;
    datagen::Report r;
    {
        // The handler is in place only for this block; during the report Ctrl-C again does what it
        // did before.
        const EndSignals signals(on_datagen_signal);
        r = datagen::generate(
            o.settings, out, stop_request, [&](const datagen::Counts& c, double seconds) {
                if (!tty) return;
                const double rate = seconds > 0 ? static_cast<double>(c.positions) / seconds : 0;
                std::fprintf(stderr, "\r%llu positions  %.0f positions/s  %llu games  %s\033[K",
                             static_cast<unsigned long long>(c.positions), rate,
                             static_cast<unsigned long long>(c.games),
                             time_left(o.settings, c, seconds).c_str());
                std::fflush(stderr);
            });
    }
    // Wipes the progress line, so the report starts on a clean one.
    if (tty) std::fputs("\r\033[K", stderr);
    report(o, r);
    // An error outranks a stop: a run that was stopped and also failed returns 1.
    if (r.error) {
        std::fprintf(stderr, "chess-engine: datagen: %s\n", r.error->c_str());
        return 1;
    }
    // 130 for SIGINT (2), 143 for SIGTERM (15).
    if (r.stopped) return 128 + caught;
    return 0;
}

} // namespace uci

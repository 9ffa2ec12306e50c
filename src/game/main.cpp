// The terminal chess game.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "console/conio.h"
#include "console/terminal.h"
#include "game/game.h"
#include "process/child.h"

namespace {

// Printed whole to stdout for --help, and to stderr below the message for a refused argument. Both
// ways print it as plain data, not as a format, so a percent sign may stand in it. Names, ranges
// and keys are written out by hand, so a change to the options in read_arguments has to be made
// here too.
constexpr const char* usage =
    "Usage: chess [OPTION]...\n"
    "Plays chess on an 80 x 25 terminal: against the computer, or both sides by hand.\n"
    "\n"
    "  --pgn FILE   keep the game in FILE (PGN) and resume its unfinished last game\n"
    "  --fen FEN    start from the position FEN (one argument: quote it)\n"
    "  --chess960 [N]\n"
    "               play Chess960 from start position N (0 to 959, 518 the\n"
    "               ordinary one), a random one without N; every new game (f)\n"
    "               starts from N again, or from another random one\n"
    "  --no-intro   start without the two title screens\n"
    "  --panel      show the side to move, the moves and the computer's search\n"
    "  --elo N      the computer plays at rating N (600 to 2200, 2200 its full\n"
    "               strength) on the full search\n"
    "  --play SIDE  you play SIDE (white or black), the computer the other side\n"
    "  --clock BASE+INC\n"
    "               play on a chess clock: BASE minutes (or M:SS), INC seconds\n"
    "               added after each move, such as 5+3 or 0:30+0\n"
    "  --engine COMMAND\n"
    "               the computer's moves come from that UCI engine (its words split\n"
    "               at blanks, quotes '...' and \"...\" as in a shell); h and v\n"
    "               still use the game's own engine\n"
    "  --engine-option NAME=VALUE\n"
    "               sets an option of that engine (setoption; as often as needed)\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Keys (the computer plays neither side until a, unless --play):\n"
    "  arrows       move the cursor\n"
    "  Enter        choose the square: the from-square, then the to-square\n"
    "  a            the computer plays the side to move, now and from then on\n"
    "  b            the computer stops; you move both sides\n"
    "  d            type a new search depth, then Enter\n"
    "  e            take back one half-move (and stop the computer)\n"
    "  f            a new game\n"
    "  h            a hint: the computer's move for the side to move\n"
    "  l            type a rating (600 to 2200), then Enter; d goes back to depths\n"
    "  m            type a move (Nf3, exd5, O-O, e8=N, g1f3, e7e8n), then Enter\n"
    "  r            turn the board\n"
    "  v            with --pgn and --panel, once the game has ended: review it\n"
    "  Esc          leave\n";

// The usage spells the two ratings as digits while --elo is checked against the engine's
// constants, so the build stops when the two part.
static_assert(engine::MIN_ELO == 600 && engine::MAX_ELO == 2200, "the usage tells the range");

// Reads the options into `options`; the exit status when the program ends
// here: 0 after --help or --version, 2 for an argument it does not take.
std::optional<int> read_arguments(int argc, char** argv, game::Options& options) {
    // The first of --help and --version answers wherever it stands, whatever
    // else is given. A value never begins with "--", so neither is one.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("chess 1.0");
            return 0;
        }
    }
    // Gives back 2, which `return refuse(...)` turns into a filled optional, and that is what
    // makes main end the program.
    const auto refuse = [](const std::string& what) {
        std::fprintf(stderr, "chess: %s\n%s", what.c_str(), usage);
        return 2;
    };
    // Holds the names without their values, so "--elo 900 --elo=1200" counts as given twice. The
    // views point into argv, which outlives the set.
    std::set<std::string_view> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A value comes as the next argument or after "=".
        const std::size_t equals = arg.find('=');
        // Without "=" `equals` is npos, and the name is the whole argument.
        const std::string_view name = arg.substr(0, equals);
        // Moves `i` on when it takes the next argument, so that the loop does not meet the value
        // again as an option; call it once per option at most. Only the first "=" splits:
        // "--engine-option=Hash=64" gives "Hash=64". With nothing after the "=" the result is an
        // empty string, not an empty optional.
        const auto value = [&]() -> std::optional<std::string> {
            if (equals != std::string_view::npos) return std::string(arg.substr(equals + 1));
            // A next argument that is itself an option is not taken as one.
            if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--")
                return std::string(argv[++i]);
            return std::nullopt;
        };
        const bool takes_value = name == "--pgn" || name == "--fen" || name == "--elo" ||
                                 name == "--play" || name == "--clock" || name == "--engine" ||
                                 name == "--engine-option";
        // Compares the whole argument, not `name`, so "--panel=1" is no flag and is refused as
        // unexpected.
        const bool flag = arg == "--no-intro" || arg == "--panel";
        // Stands apart from the other options because its value may be missing: "--chess960
        // --panel" sets no number and goes on, while "--chess960=" gives an empty value, which the
        // number check refuses.
        if (name == "--chess960") {
            // The position's number, when one comes.
            if (!seen.insert(name).second) return refuse("option '--chess960' given twice");
            const auto v = value();
            options.chess960 = true;
            if (!v) continue;
            int n = -1;
            // from_chars skips no blanks and takes no plus sign. Empty text, letters and overflow
            // come back in `error`; a rest such as the "x" of "12x" shows in `end`; "-1" parses
            // and fails the range test.
            const auto [end, error] = std::from_chars(v->data(), v->data() + v->size(), n);
            if (error != std::errc() || end != v->data() + v->size() || n < 0 ||
                n >= engine::CHESS960_POSITIONS)
                return refuse("option '--chess960' takes a start position from 0 to " +
                              std::to_string(engine::CHESS960_POSITIONS - 1) + ", got '" + *v +
                              "'");
            options.chess960_position = n;
            continue;
        }
        if (!takes_value && !flag) return refuse("unexpected argument '" + std::string(arg) + "'");
        // --engine-option alone may repeat, each one adding to the list.
        if (!seen.insert(name).second && name != "--engine-option")
            return refuse("option '" + std::string(name) + "' given twice");
        if (takes_value) {
            const auto v = value();
            // Refusing an empty value lets an empty options.fen stand for "not given", which the
            // test against --chess960 after the loop relies on.
            if (!v || v->empty()) return refuse("option '" + std::string(name) + "' needs a value");
            if (name == "--elo") {
                int elo = 0;
                // Both ends belong to the range: 600 and 2200 pass, 599 and 2201 are refused, and
                // so is "1200x", because the number must fill the value.
                const auto [end, error] = std::from_chars(v->data(), v->data() + v->size(), elo);
                if (error != std::errc() || end != v->data() + v->size() || elo < engine::MIN_ELO ||
                    elo > engine::MAX_ELO)
                    return refuse("option '--elo' needs a rating from " +
                                  std::to_string(engine::MIN_ELO) + " to " +
                                  std::to_string(engine::MAX_ELO) + ", got '" + *v + "'");
                options.elo = elo;
            } else if (name == "--play") {
                // The match is exact, so "White" is refused.
                if (*v != "white" && *v != "black")
                    return refuse("option '--play' needs white or black, got '" + *v + "'");
                options.player_side = *v == "white" ? engine::LIGHT : engine::DARK;
            } else if (name == "--clock") {
                options.clock = game::parse_time_control(*v);
                if (!options.clock)
                    return refuse("option '--clock' needs BASE+INC, BASE minutes (or M:SS, "
                                  "up to 600:00) and INC seconds (up to 600), such as 5+3 or "
                                  "0:30+0, got '" +
                                  *v + "'");
            } else if (name == "--engine") {
                // A returned value is the error message; on success the words are in
                // options.engine.
                if (const auto error = process::split_command(*v, options.engine))
                    return refuse("option '--engine': " + *error + ": " + *v);
            } else if (name == "--engine-option") {
                const auto option = game::engine_option(*v);
                if (!option)
                    return refuse("option '--engine-option' needs NAME=VALUE, got '" + *v + "'");
                options.engine_options.push_back(*option);
            } else {
                (name == "--pgn" ? options.pgn : options.fen) = *v;
            }
        } else {
            (arg == "--panel" ? options.panel : options.no_intro) = true;
        }
    }
    // Waits for the end of the loop, since --engine may come after its options on the command
    // line.
    if (!options.engine_options.empty() && options.engine.empty())
        return refuse("option '--engine-option' needs '--engine'");
    // Both choose the start position, in either order on the command line.
    if (options.chess960 && !options.fen.empty())
        return refuse("options '--chess960' and '--fen' exclude each other");
    return std::nullopt;
}

// Runs the session with its options on the terminal; the exit status.
int run(game::Session& session, const game::Options& options) {
    // What the options name is read before the screen changes, so that a
    // refusal leaves the terminal and the game record as they were.
    if (const auto error = session.set_options(options)) {
        std::fprintf(stderr, "chess: %s\n", error->c_str());
        return 2;
    }
    // Declared outside the try block, so that it still exists in the handler and when the device
    // is reset below.
    console::Terminal terminal;
    int status;
    try {
        // Here an empty string means success, where set_options returns an empty optional. Status
        // 1 tells a terminal that cannot be opened from refused options, which give 2.
        if (const std::string error = terminal.open(); !error.empty()) {
            std::fprintf(stderr, "chess: %s\n", error.c_str());
            return 1;
        }
        // Set only after a successful open, so the early return above leaves no pointer to a
        // terminal that is about to be destroyed.
        console::set_device(&terminal);
        // An end signal also stops a search under way.
        console::set_end_flag(&session.engine().stop_flag());
        // The whole session runs inside this call; an Ended thrown from within it brings its own
        // exit status in place of the returned one.
        status = session.play();
    } catch (const console::Ended& end) {
        // An end signal, or the player leaving a window too small to play in:
        // the terminal is given back already.
        status = end.status;
    }
    // `terminal` is destroyed when this function returns, so the console must drop its pointer
    // first.
    console::set_device(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    game::Options options;
    // The presence of a status decides, not its value: the 0 of --help ends the program as well.
    if (const auto status = read_arguments(argc, argv, options)) return *status;
    // Built only once the arguments are accepted, and owned here so that the engine's stop flag,
    // handed to the console in run, outlives that call.
    game::Session session;
    return run(session, options);
}

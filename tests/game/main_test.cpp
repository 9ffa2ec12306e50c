// The game's command line: its options, and what it refuses before the
// screen changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace {

using Arguments = std::vector<std::string>;

// Runs the game with `arguments`, its input a pipe at its end.
test_support::Outcome run(const Arguments& arguments) {
    return test_support::run(CHESS_PATH, arguments);
}

// The arguments as a command line, for the failure messages.
std::string shown(const Arguments& arguments) {
    std::string line;
    for (const std::string& a : arguments) line += (line.empty() ? "'" : " '") + a + "'";
    return line;
}

TEST(Main, Arguments) {
    const struct {
        Arguments arguments;
        int status;
        const char* out; // the start of standard output
        const char* err; // the start of standard error
    } cases[] = {
        {{"--help"}, 0, "Usage: chess [OPTION]...\n", ""},
        {{"--version"}, 0, "chess ", ""},
        {{"x"}, 2, "", "chess: unexpected argument 'x'\nUsage: chess [OPTION]...\n"},
        {{"-h"}, 2, "", "chess: unexpected argument '-h'\nUsage: chess [OPTION]...\n"},
        // --help and --version answer wherever they stand, the first of them.
        {{"--panel", "--help"}, 0, "Usage: chess [OPTION]...\n", ""},
        {{"--help", "more"}, 0, "Usage: chess [OPTION]...\n", ""},
        {{"x", "--no-intro", "--help"}, 0, "Usage: chess [OPTION]...\n", ""},
        {{"--pgn", "--help"}, 0, "Usage: chess [OPTION]...\n", ""},
        {{"--fen", "x", "--version"}, 0, "chess ", ""},
        {{"--panel", "--panel", "--version", "--help"}, 0, "chess ", ""},
        {{"--help", "--version"}, 0, "Usage: chess [OPTION]...\n", ""},
        // A value given after "=" is no option.
        {{"--fen=--help"}, 2, "", "chess: refused FEN: "},
        {{""}, 2, "", "chess: unexpected argument ''\nUsage: chess"},
        {{"--panel", "--panel"}, 2, "", "chess: option '--panel' given twice\nUsage: chess"},
        {{"--no-intro=1"}, 2, "", "chess: unexpected argument '--no-intro=1'\nUsage: chess"},
        {{"--pgn"}, 2, "", "chess: option '--pgn' needs a value\nUsage: chess"},
        {{"--pgn="}, 2, "", "chess: option '--pgn' needs a value\nUsage: chess"},
        {{"--pgn", "--panel"}, 2, "", "chess: option '--pgn' needs a value\nUsage: chess"},
        {{"--fen"}, 2, "", "chess: option '--fen' needs a value\nUsage: chess"},
        {{"--fen", "a", "--fen", "b"}, 2, "", "chess: option '--fen' given twice\nUsage: chess"},
        // A rating out of the levels' range, or no rating at all.
        {{"--elo", "599"},
         2,
         "",
         "chess: option '--elo' needs a rating from 600 to 2200, got '599'\n"},
        {{"--elo=2201"},
         2,
         "",
         "chess: option '--elo' needs a rating from 600 to 2200, got '2201'\n"},
        {{"--elo", "-5"},
         2,
         "",
         "chess: option '--elo' needs a rating from 600 to 2200, got '-5'\n"},
        {{"--elo", "1400x"},
         2,
         "",
         "chess: option '--elo' needs a rating from 600 to 2200, got '1400x'\n"},
        {{"--elo", "strong"}, 2, "", "chess: option '--elo' needs a rating from 600 to 2200"},
        {{"--elo"}, 2, "", "chess: option '--elo' needs a value\nUsage: chess"},
        {{"--elo", "600", "--elo", "700"}, 2, "", "chess: option '--elo' given twice\n"},
        // The side to play: white or black, as written.
        {{"--play", "red"},
         2,
         "",
         "chess: option '--play' needs white or black, got 'red'\nUsage: chess"},
        {{"--play=White"}, 2, "", "chess: option '--play' needs white or black, got 'White'\n"},
        {{"--play", "w"}, 2, "", "chess: option '--play' needs white or black, got 'w'\n"},
        {{"--play"}, 2, "", "chess: option '--play' needs a value\nUsage: chess"},
        {{"--play", "--panel"}, 2, "", "chess: option '--play' needs a value\nUsage: chess"},
        {{"--play", "white", "--play=black"}, 2, "", "chess: option '--play' given twice\n"},
        // A clock that is no BASE+INC, or no time at all.
        {{"--clock"}, 2, "", "chess: option '--clock' needs a value\nUsage: chess"},
        {{"--clock", "5"},
         2,
         "",
         "chess: option '--clock' needs BASE+INC, BASE minutes (or M:SS, up to 600:00) and INC "
         "seconds (up to 600), such as 5+3 or 0:30+0, got '5'\nUsage: chess"},
        {{"--clock=0+0"}, 2, "", "chess: option '--clock' needs BASE+INC, "},
        {{"--clock", "0:60+0"}, 2, "", "chess: option '--clock' needs BASE+INC, "},
        {{"--clock", "5+-3"}, 2, "", "chess: option '--clock' needs BASE+INC, "},
        {{"--clock", "5+601"}, 2, "", "chess: option '--clock' needs BASE+INC, "},
        {{"--clock", "1+0", "--clock", "2+0"}, 2, "", "chess: option '--clock' given twice\n"},
        // Chess960: a start position from 0 to 959, or none; not with a FEN.
        {{"--chess960", "960"},
         2,
         "",
         "chess: option '--chess960' takes a start position from 0 to 959, got '960'\n"
         "Usage: chess"},
        {{"--chess960=-1"}, 2, "", "chess: option '--chess960' takes a start position from 0 "},
        {{"--chess960="}, 2, "", "chess: option '--chess960' takes a start position from 0 "},
        {{"--chess960", "five"}, 2, "", "chess: option '--chess960' takes a start position "},
        {{"--chess960", "1", "--chess960"}, 2, "", "chess: option '--chess960' given twice\n"},
        {{"--chess960", "--fen", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
         2,
         "",
         "chess: options '--chess960' and '--fen' exclude each other\nUsage: chess"},
        {{"--fen=4k3/8/8/8/8/8/8/4K3 w - - 0 1", "--chess960=7"},
         2,
         "",
         "chess: options '--chess960' and '--fen' exclude each other\n"},
        // A refused FEN gets the FEN reader's message alone.
        {{"--fen", "x y"}, 2, "", "chess: refused FEN: a FEN has 4 to 6 fields, got 2\n"},
        {{"--fen=8/8/8/8/8/8/8/8 w - -"}, 2, "", "chess: refused FEN: "},
        {{"--fen", "4k3/8/8/8/8/8/8/4K3 w - - 0 0"},
         2,
         "",
         "chess: refused FEN: full-move number '0' is not a number from 1 to 1000000\n"},
        // A PGN file that cannot be kept is refused before the screen changes.
        {{"--pgn", "/dev/null"}, 2, "", "chess: /dev/null: not a regular file\n"},
        {{"--pgn", "/no/such/folder/games.pgn"},
         2,
         "",
         "chess: /no/such/folder/games.pgn: no such folder: /no/such/folder\n"},
        // The program itself is no PGN file.
        {{"--pgn", CHESS_PATH}, 2, "", "chess: " CHESS_PATH ": not a PGN file\n"},
        // Another engine: its command and options read, the engine started
        // and made ready before the screen changes.
        {{"--engine"}, 2, "", "chess: option '--engine' needs a value\nUsage: chess"},
        {{"--engine", "a", "--engine=b"}, 2, "", "chess: option '--engine' given twice\n"},
        {{"--engine", "engine 'x"},
         2,
         "",
         "chess: option '--engine': the command ends inside '...': engine 'x\nUsage: chess"},
        {{"--engine", "no-such-engine-program"},
         2,
         "",
         "chess: --engine: 'no-such-engine-program': no such program on PATH\n"},
        {{"--engine", FAKE_ENGINE " - exit-at-uci"},
         2,
         "",
         "chess: --engine: the engine did not answer \"uci\": the engine ended before "
         "\"uciok\"\n"},
        {{"--engine", FAKE_ENGINE " - play e7e5", "--engine-option", "Threads=2"},
         2,
         "",
         "chess: --engine: the engine has no option 'Threads'\n"},
        {{"--engine-option", "Hash=16"},
         2,
         "",
         "chess: option '--engine-option' needs '--engine'\nUsage: chess"},
        {{"--engine", ENGINE_PATH, "--engine-option", "Hash"},
         2,
         "",
         "chess: option '--engine-option' needs NAME=VALUE, got 'Hash'\nUsage: chess"},
        // A refused FEN is told before any engine is started.
        {{"--engine", "no-such-engine-program", "--fen", "x"}, 2, "", "chess: refused FEN: "},
        // Accepted, but no terminal to play on.
        {{"--engine", ENGINE_PATH, "--engine-option", "Hash=16", "--engine-option=Threads=1"},
         1,
         "",
         "chess: The game reads its keys from a terminal"},
        {{}, 1, "", "chess: The game reads its keys from a terminal"},
        {{"--no-intro", "--panel"}, 1, "", "chess: The game reads its keys from a terminal"},
        {{"--elo", "600", "--panel"}, 1, "", "chess: The game reads its keys from a terminal"},
        {{"--elo=1900"}, 1, "", "chess: The game reads its keys from a terminal"},
        {{"--elo", "2200"}, 1, "", "chess: The game reads its keys from a terminal"},
        {{"--play", "white"}, 1, "", "chess: The game reads its keys from a terminal"},
        {{"--play=black", "--panel"}, 1, "", "chess: The game reads its keys from a terminal"},
        {{"--clock", "0:30+0"}, 1, "", "chess: The game reads its keys from a terminal"},
        {{"--clock=5+3", "--elo", "1200"}, 1, "", "chess: The game reads its keys from a terminal"},
        {{"--fen", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "--no-intro"},
         1,
         "",
         "chess: The game reads its keys from a terminal"},
    };
    for (const auto& c : cases) {
        const test_support::Outcome r = run(c.arguments);
        const std::string line = shown(c.arguments);
        EXPECT_EQ(r.status, c.status) << line;
        EXPECT_EQ(r.out.substr(0, std::string(c.out).size()), c.out) << line;
        EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err) << line;
        if (*c.out == 0) {
            EXPECT_EQ(r.out, "") << line;
        }
        if (*c.err == 0) {
            EXPECT_EQ(r.err, "") << line;
        }
    }
}

// `count` half-moves of knights going out and back, numbered, then `result`.
std::string knight_game(int count, const std::string& result) {
    static const char* const cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " : "") + cycle[i % 4] + " ";
    return text + result + "\n";
}

// A --pgn file that ends with the DOS end-of-file mark is taken (the game
// then goes on to want a terminal); an unfinished last game too long to be
// played on is refused with its line and move, status 2, before the screen
// changes; a long game that has ended is taken. The file stays as it was.
TEST(Main, PgnFilesTakenOrRefused) {
    namespace fs = std::filesystem;
    const fs::path file =
        fs::path(::testing::TempDir()) / ("main_test_" + std::to_string(getpid()) + ".pgn");
    const struct {
        std::string text;
        int status;
        std::string err;
    } cases[] = {
        {"[Event \"x\"]\r\n\r\n1. e4 e5 *\r\n\x1a", 1,
         "chess: The game reads its keys from a terminal"},
        {knight_game(400, "*"), 2,
         "chess: " + file.string() +
             ":1: the game is too long: no room for move \"Ng8\" (move 200...)\n"},
        {knight_game(400, "1/2-1/2") + knight_game(2, "*"), 1,
         "chess: The game reads its keys from a terminal"},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary) << c.text;
        const test_support::Outcome r = run({"--pgn", file.string()});
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.text;
        if (c.status == 2) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(test_support::read_file(file), c.text);
    }
    fs::remove(file);
}

// The help names every option and every key of the game on a line of its own.
TEST(Main, HelpListsEveryOptionAndKey) {
    const test_support::Outcome r = run({"--help"});
    for (const char* line : {"\n  --pgn FILE ",
                             "\n  --fen FEN ",
                             "\n  --no-intro ",
                             "\n  --panel ",
                             "\n  --elo N ",
                             "\n  --play SIDE ",
                             "\n  --clock BASE+INC\n",
                             "\n  --engine COMMAND\n",
                             "\n  --engine-option NAME=VALUE\n",
                             "\n  --help ",
                             "\n  --version ",
                             "\n  arrows ",
                             "\n  Enter ",
                             "\n  a ",
                             "\n  b ",
                             "\n  d ",
                             "\n  e ",
                             "\n  f ",
                             "\n  l ",
                             "\n  m ",
                             "\n  r ",
                             "\n  Esc "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

} // namespace

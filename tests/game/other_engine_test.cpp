// The game with another engine playing the computer's moves (--engine), on
// the test console: its moves played, its name in the panel and the record,
// a new game told to it, and an engine that fails reported while the game
// goes on with the player moving both sides.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/conio.h"
#include "game/game.h"
#include "game_screen.h"
#include "test_console.h"

using namespace console;
using namespace game;
using namespace console_test;
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct OtherEngine : ::testing::Test {
    void SetUp() override {
        ASSERT_NE(getcwd(home_, sizeof home_), nullptr);
        dir_ = fs::path(::testing::TempDir()) / ("other_engine_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        std::ofstream("book.txt") << "";
        session.emplace();
        tc.observe([this](TestConsole::Wait wait, int32_t ms) {
            (wait == TestConsole::Wait::key ? waits : pauses)
                .push_back(moment(tc, session->engine(), ms));
        });
    }
    void TearDown() override {
        session.reset();
        EXPECT_EQ(chdir(home_), 0);
        fs::remove_all(dir_);
    }
    // The game at the board with the panel, kept in games.pgn, the fake
    // engine playing with `behaviour` and `move`.
    Options options(const char* behaviour, const char* move) const {
        Options o;
        o.no_intro = true;
        o.panel = true;
        o.pgn = (dir_ / "games.pgn").string();
        o.engine = {FAKE_ENGINE, dir_.string(), behaviour, move};
        return o;
    }
    void run(const Options& o) {
        const auto error = session->set_options(o);
        ASSERT_FALSE(error) << *error;
        EXPECT_EQ(session->play(), 0);
    }
    void select(const char* text) {
        script_selection(tc, crs[side], text);
        side ^= 1;
    }
    // The computer moved to `square`: the player's cursor starts there.
    void after_computer(const char* square) {
        side ^= 1;
        crs[side] = static_cast<int16_t>(board::text_square(square));
    }
    std::vector<std::string> log() const {
        std::ifstream in(dir_ / "log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool engine_gone() const {
        std::ifstream in(dir_ / "pid");
        pid_t pid = 0;
        in >> pid;
        return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
    }
    static std::string panel_row(const Moment& m, int row) {
        return text_at(m.screen, PANEL_LEFT, row, PANEL_WIDTH);
    }
    static std::string line(const std::string& text) {
        return text + std::string(PANEL_WIDTH - text.size(), ' ');
    }

    char home_[4096];
    fs::path dir_;
    TestConsole tc;
    std::optional<Session> session;
    std::vector<Moment> waits, pauses;
    int16_t crs[2] = {START_CURSOR_LIGHT, START_CURSOR_DARK};
    int side = board::LIGHT;
};

TEST_F(OtherEngine, PlaysItsMovesAndNamesIt) {
    select("e2e4");
    tc.press('a');
    after_computer("e5");
    tc.press('b');
    select("g1f3");
    // A new game: the engine hears of it before its next search.
    tc.press('f');
    crs[0] = START_CURSOR_LIGHT;
    crs[1] = START_CURSOR_DARK;
    side = board::LIGHT;
    select("e2e4");
    tc.press('a');
    run(options("play", "e7e5"));

    // The panel names the engine and tells of its search, from White's side.
    std::size_t first = 0;
    while (first + 1 < waits.size() && waits[first].hply < 2) ++first;
    const Moment& played = waits[first];
    EXPECT_EQ(played.hply, 2);
    EXPECT_EQ(panel_row(played, PANEL_STRENGTH_ROW), line("Fake Engine"));
    EXPECT_EQ(panel_row(played, PANEL_SEARCH_ROW), line("Depth 3  Score +0.25"));
    EXPECT_EQ(panel_row(played, PANEL_SEARCH_ROW + 1), line("Nodes 1234"));
    EXPECT_EQ(waits.back().hply, 2);

    const std::string pgn = read_file(dir_ / "games.pgn");
    EXPECT_NE(pgn.find("[White \"Player\"]\n[Black \"Fake Engine\"]\n[Result \"*\"]\n\n"
                       "1. e4 e5 2. Nf3 *\n"),
              std::string::npos)
        << pgn;
    EXPECT_NE(pgn.rfind("[Black \"Fake Engine\"]\n[Result \"*\"]\n\n1. e4 e5 *\n"),
              std::string::npos)
        << pgn;

    const std::vector<std::string> expected = {
        "uci",
        "isready",
        "ucinewgame",
        "isready",
        "position startpos moves e2e4",
        "go movetime " + std::to_string(engine::DEFAULT_BUDGET_MS),
        "ucinewgame",
        "isready",
        "position startpos moves e2e4",
        "go movetime " + std::to_string(engine::DEFAULT_BUDGET_MS),
    };
    EXPECT_EQ(log(), expected);
    // The engine is ended with the session.
    session.reset();
    EXPECT_TRUE(engine_gone());
    EXPECT_EQ(log().back(), "quit");
}

TEST_F(OtherEngine, AFailureIsReportedAndThePlayerMovesOn) {
    const struct {
        const char* behaviour;
        const char* move;
    } cases[] = {
        {"play", "e1e8"},   // not legal
        {"play", "e7e9"},   // not a move at all
        {"exit-at-go", ""}, // gone
    };
    for (const auto& c : cases) {
        fs::remove(dir_ / "games.pgn");
        fs::remove(dir_ / "pid");
        session.emplace();
        waits.clear();
        pauses.clear();
        crs[0] = START_CURSOR_LIGHT;
        crs[1] = START_CURSOR_DARK;
        side = board::LIGHT;
        select("e2e4");
        tc.press('a');
        // The computer is off: the player moves both sides.
        select("e7e5");
        select("g1f3");
        run(options(c.behaviour, c.move));

        ASSERT_FALSE(pauses.empty()) << c.behaviour;
        const Moment& failed = pauses[0];
        EXPECT_EQ(failed.pause_ms, Session::ENGINE_FAILED_MS);
        EXPECT_EQ(text_at(failed.screen, MESSAGE_COLUMN, MESSAGE_ROW, 17), "- ENGINE FAILED -");
        EXPECT_EQ(failed.hply, 1);
        // Then erased, the panel back to the game's own engine, the game
        // going on.
        EXPECT_EQ(text_at(waits.back().screen, MESSAGE_COLUMN, MESSAGE_ROW, 17),
                  std::string(17, ' '));
        EXPECT_EQ(panel_row(waits.back(), PANEL_STRENGTH_ROW), line("Depth 2")) << c.behaviour;
        EXPECT_EQ(waits.back().hply, 3) << c.behaviour;
        EXPECT_TRUE(engine_gone()) << c.behaviour;
        const std::string pgn = read_file(dir_ / "games.pgn");
        EXPECT_NE(pgn.find("[White \"Player\"]\n[Black \"Player\"]\n"), std::string::npos) << pgn;
        EXPECT_NE(pgn.find("1. e4 e5 2. Nf3 *"), std::string::npos) << pgn;
    }
}

} // namespace

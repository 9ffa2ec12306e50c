// The client of other UCI engines: the lines it sends, the answers it checks,
// and the engines it refuses or gives up on, against engines that answer as
// a test asks (fake_engine) and against our own chess-engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "fake_engine.h"
#include "game/uci_client.h"
#include "pgn/pgn.h"

namespace {

namespace fs = std::filesystem;
using game::UciClient;

// A folder of the test's own for the fake engine's "pid" and "log".
class UciClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("chess-uci-client-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The fake engine's command with `behaviour` and its move.
    std::vector<std::string> fake(const std::string& behaviour,
                                  const std::string& move = "") const {
        std::vector<std::string> words = {FAKE_ENGINE, dir_.string(), behaviour};
        if (!move.empty()) words.push_back(move);
        return words;
    }

    fs::path dir_;
};

// The game that `e` holds, as the score sheet keeps it.
pgn::PgnGame game_of(const engine::Engine& e, const std::string& fen = "") {
    pgn::PgnGame g = pgn::new_pgn_game("2026.01.01", "Player", "Player", fen);
    for (const std::string& san : e.record_san()) g.add_move(san);
    return g;
}

TEST_F(UciClientTest, PlaysOnOurOwnEngine) {
    UciClient client;
    ASSERT_EQ(client.start({ENGINE_PATH}, {{"Hash", "16"}, {"threads", "1"}}), std::nullopt);
    EXPECT_EQ(client.name(), "Chess");
    engine::Engine e;
    for (const char* m : {"e2e4", "c7c5", "g1f3"}) ASSERT_EQ(e.play(m), std::nullopt);
    game::GoLimits limits;
    limits.movetime_ms = 100;
    for (int i = 0; i < 4; ++i) {
        const UciClient::Reply reply = client.best_move(e, game_of(e), limits);
        ASSERT_TRUE(reply.move) << reply.error;
        EXPECT_EQ(reply.search.kind, game::SearchSummary::Kind::search);
        EXPECT_GT(reply.search.depth, 0);
        ASSERT_TRUE(e.play(*reply.move));
    }
    // From a set position as well.
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    engine::Engine from_fen;
    ASSERT_EQ(from_fen.set_fen(fen), std::nullopt);
    client.new_game();
    const UciClient::Reply reply = client.best_move(from_fen, game_of(from_fen, fen), limits);
    ASSERT_TRUE(reply.move) << reply.error;
    EXPECT_TRUE(from_fen.play(*reply.move));
}

TEST_F(UciClientTest, SendsTheGameAndItsLimits) {
    UciClient client;
    // The option's name as the engine spells it; an empty value is a button.
    ASSERT_EQ(client.start(fake("play", "e7e5"), {{"hash", "32"}, {"Hash", ""}}), std::nullopt);
    EXPECT_EQ(client.name(), "Fake Engine");

    const std::string fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    engine::Engine e;
    ASSERT_EQ(e.set_fen(fen), std::nullopt);
    ASSERT_EQ(e.play("e2e4"), std::nullopt);
    game::GoLimits on_clock;
    on_clock.clock = game::ClockTimes{60000, 50000, 1000, 2000};
    UciClient::Reply reply = client.best_move(e, game_of(e, fen), on_clock);
    ASSERT_TRUE(reply.move) << reply.error;
    EXPECT_EQ(engine::Engine::move_text(*reply.move), "e7e5");
    // Its info, from White's side: Black's -25 is White's +25.
    EXPECT_EQ(reply.search.depth, 3);
    EXPECT_EQ(reply.search.score, 25);
    EXPECT_EQ(reply.search.nodes, 1234u);
    EXPECT_EQ(reply.search.time_ms, 56u);

    // The next search of the same game, then a new game from the start.
    engine::Engine start;
    ASSERT_EQ(start.play("e2e4"), std::nullopt);
    game::GoLimits per_move;
    per_move.movetime_ms = 250;
    EXPECT_TRUE(client.best_move(e, game_of(e, fen), per_move).move);
    client.new_game();
    EXPECT_TRUE(client.best_move(start, game_of(start), per_move).move);
    client.end();

    const std::vector<std::string> expected = {
        "uci",
        "setoption name Hash value 32",
        "setoption name Hash",
        "isready",
        "ucinewgame",
        "isready",
        "position fen " + fen + " moves e2e4",
        "go wtime 60000 btime 50000 winc 1000 binc 2000",
        "position fen " + fen + " moves e2e4",
        "go movetime 250",
        "ucinewgame",
        "isready",
        "position startpos moves e2e4",
        "go movetime 250",
        "quit",
    };
    EXPECT_EQ(fake_engine::log(dir_), expected);
    EXPECT_TRUE(fake_engine::gone(dir_));
}

TEST_F(UciClientTest, RefusesAnEngineThatDoesNotStart) {
    const struct {
        std::vector<std::string> command;
        std::vector<game::EngineOption> options;
        const char* message; // a part of it
    } cases[] = {
        {{"no-such-engine-program"}, {}, "'no-such-engine-program': no such program on PATH"},
        {{dir_.string()}, {}, "cannot run"},
        {fake("exit-at-uci"), {}, "did not answer \"uci\": the engine ended before \"uciok\""},
        {fake("mute-at-uci"), {}, "did not answer \"uci\": no \"uciok\" within 5 s"},
        {fake("play", "e7e5"), {{"Threads", "2"}}, "the engine has no option 'Threads'"},
    };
    for (const auto& c : cases) {
        fs::remove(dir_ / "pid");
        UciClient client;
        const std::optional<std::string> error = client.start(c.command, c.options);
        ASSERT_TRUE(error) << c.message;
        EXPECT_NE(error->find(c.message), std::string::npos) << *error;
        // Nothing is left running.
        if (fs::exists(dir_ / "pid")) {
            EXPECT_TRUE(fake_engine::gone(dir_)) << c.message;
        }
    }
}

TEST_F(UciClientTest, GivesUpOnAnEngineThatFails) {
    const struct {
        const char* behaviour;
        const char* move;
        const char* error; // a part of it; empty: the move is played
        bool stopped;      // "stop" was sent
    } cases[] = {
        {"play", "e1e8", "\"bestmove e1e8\" is not a legal move", false},
        {"play", "e2e4xx", "\"bestmove e2e4xx\" is not a legal move", false},
        {"play", "(none)", "\"bestmove (none)\" is not a legal move", false},
        {"exit-at-go", "", "the engine ended without a move", false},
        {"mute-at-go", "", "no move, even after \"stop\"", true},
        // An engine that answers only when told to stop is late, not wrong.
        {"play-after-stop", "d2d4", "", true},
    };
    for (const auto& c : cases) {
        fs::remove(dir_ / "log");
        UciClient client;
        ASSERT_EQ(client.start(fake(c.behaviour, c.move), {}), std::nullopt) << c.behaviour;
        engine::Engine e;
        game::GoLimits limits;
        limits.movetime_ms = 50;
        const UciClient::Reply reply = client.best_move(e, game_of(e), limits);
        if (*c.error) {
            EXPECT_FALSE(reply.move) << c.behaviour;
            EXPECT_NE(reply.error.find(c.error), std::string::npos) << reply.error;
        } else {
            ASSERT_TRUE(reply.move) << reply.error;
            EXPECT_EQ(engine::Engine::move_text(*reply.move), c.move);
        }
        client.end();
        const std::vector<std::string> lines = fake_engine::log(dir_);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "stop") > 0, c.stopped) << c.behaviour;
        // Even the engine that ignores quit and the end of its input is gone.
        EXPECT_TRUE(fake_engine::gone(dir_)) << c.behaviour;
    }
}

// An end request while the engine thinks: attend throws, as the console
// does for an end signal, and the client's end goes with it.
TEST_F(UciClientTest, AnEndWhileTheEngineThinksEndsIt) {
    struct Ended {};
    int calls = 0;
    {
        UciClient client([&] {
            if (++calls == 3) throw Ended{};
            return false;
        });
        ASSERT_EQ(client.start(fake("mute-at-go"), {}), std::nullopt);
        engine::Engine e;
        EXPECT_THROW(client.best_move(e, game_of(e), {}), Ended);
    }
    EXPECT_EQ(calls, 3);
    const std::vector<std::string> lines = fake_engine::log(dir_);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "stop");
    EXPECT_EQ(lines.back(), "quit");
    EXPECT_TRUE(fake_engine::gone(dir_));
}

TEST(EngineOption, ReadsNameAndValue) {
    const struct {
        const char* text;
        bool read;
        const char* name;
        const char* value;
    } cases[] = {
        {"UCI_Elo=1350", true, "UCI_Elo", "1350"},
        {"Skill Level=3", true, "Skill Level", "3"},
        {" Hash =x=y", true, "Hash", "x=y"},
        {"Clear Hash=", true, "Clear Hash", ""},
        {"Hash", false, "", ""},
        {"=16", false, "", ""},
        {"  =16", false, "", ""},
        {"Hash=16\nquit", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto option = game::engine_option(c.text);
        EXPECT_EQ(option.has_value(), c.read) << c.text;
        if (option && c.read) {
            EXPECT_EQ(option->name, c.name) << c.text;
            EXPECT_EQ(option->value, c.value) << c.text;
        }
    }
}

} // namespace

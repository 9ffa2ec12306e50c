// The chess clock of --clock: its time control read from the command line,
// its times and flag, the result of a flag fall, the computer's limits on its
// clock, the clock comments of the PGN record; and the game on the test
// console's virtual clock: both times in the panel, the flag fall of the
// player, take back and new game, the computer on its clock, and a game
// resumed on its clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/game_clock.h"
#include "game_screen.h"
#include "pgn/clocks.h"
#include "support/files.h"
#include "support/guarded.h"
#include "test_console.h"

using namespace console;
using namespace game;
using namespace console_test;
namespace fs = std::filesystem;

namespace {

using test_support::read_file;

// ---------------------------------------------------------------- the clock

TEST(TimeControl, ReadsBaseAndIncrement) {
    const struct {
        const char* text;
        std::optional<TimeControl> tc;
        const char* tag;
    } cases[] = {
        {"5+3", TimeControl{300000, 3000}, "300+3"},
        {"0:30+0", TimeControl{30000, 0}, "30+0"},
        {"1:05+10", TimeControl{65000, 10000}, "65+10"},
        {"600+600", TimeControl{36000000, 600000}, "36000+600"},
        {"0:01+0", TimeControl{1000, 0}, "1+0"},
        // Refused: no time, seconds of 60 or of one digit, signs, blanks,
        // beyond the longest, no increment, anything else.
        {"0+0", std::nullopt, ""},
        {"0:00+5", std::nullopt, ""},
        {"0:60+0", std::nullopt, ""},
        {"5:3+0", std::nullopt, ""},
        {"5+-1", std::nullopt, ""},
        {"-5+1", std::nullopt, ""},
        {" 5+3", std::nullopt, ""},
        {"601+0", std::nullopt, ""},
        {"600:01+0", std::nullopt, ""},
        {"5+601", std::nullopt, ""},
        {"5", std::nullopt, ""},
        {"5+", std::nullopt, ""},
        {"+3", std::nullopt, ""},
        {"5+3+1", std::nullopt, ""},
        {"a+b", std::nullopt, ""},
        {"99999999999999999999+0", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const std::optional<TimeControl> tc = parse_time_control(c.text);
        EXPECT_EQ(tc, c.tc) << c.text;
        if (tc) {
            EXPECT_EQ(time_control_tag(*tc), c.tag) << c.text;
        }
    }
}

TEST(TimeControl, TimesAsThePanelShowsThem) {
    EXPECT_EQ(pgn::clock_text(300000), "5:00");
    EXPECT_EQ(pgn::clock_text(299999), "4:59");
    EXPECT_EQ(pgn::clock_text(7500), "0:07");
    EXPECT_EQ(pgn::clock_text(999), "0:00");
    EXPECT_EQ(pgn::clock_text(-20), "0:00");
    EXPECT_EQ(pgn::clock_text(3600000), "1:00:00");
    EXPECT_EQ(pgn::clock_text(36000000), "10:00:00");
    // The row is the panel's width; from ten hours on the sides go by their
    // initials, up to the most a side can have: the longest base and an
    // increment for each of its moves in the longest game (200 of its own).
    const int64_t most = most_after(TimeControl{MAX_BASE_MS, MAX_INCREMENT_MS}, 200);
    EXPECT_EQ(most, (43 * 3600 + 20 * 60) * 1000);
    const struct {
        int64_t white, black;
        const char* row;
    } rows[] = {
        {298000, 300000, "White 4:58       Black 5:00"},
        {35999000, 35999000, "White 9:59:59 Black 9:59:59"},
        {35998000, MAX_BASE_MS, "W 9:59:58        B 10:00:00"},
        {5400000, MAX_BASE_MS, "W 1:30:00        B 10:00:00"},
        {MAX_BASE_MS, 0, "White 10:00:00   Black 0:00"},
        {most, most, "W 43:20:00       B 43:20:00"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(clock_line(r.white, r.black), r.row) << r.white << " " << r.black;
        EXPECT_EQ(std::string(r.row).size(), static_cast<std::size_t>(PANEL_WIDTH)) << r.row;
    }
}

TEST(GameClock, RunsForOneSideAddsTheIncrementAndFollowsTakeBacks) {
    GameClock c(TimeControl{60000, 2000});
    EXPECT_FALSE(c.running());
    c.run(engine::LIGHT, 1000);
    c.run(engine::LIGHT, 5000); // runs already: the start stays
    EXPECT_EQ(c.left(engine::LIGHT, 4000), 57000);
    EXPECT_EQ(c.left(engine::DARK, 4000), 60000);
    c.moved(engine::LIGHT, 4000);
    EXPECT_FALSE(c.running());
    EXPECT_EQ(c.left(engine::LIGHT, 9000), 59000);
    c.run(engine::DARK, 5000);
    c.hold(1000); // a suspend is nobody's time
    c.moved(engine::DARK, 8000);
    EXPECT_EQ(c.left(engine::DARK, 8000), 60000);
    c.run(engine::LIGHT, 8000);
    c.moved(engine::LIGHT, 18000);
    ASSERT_EQ(c.history().size(), 3u);
    EXPECT_EQ(c.history()[0], 59000);
    EXPECT_EQ(c.history()[1], 60000);
    EXPECT_EQ(c.history()[2], 51000);

    // Taking back White's last move: both times as they were before it,
    // whatever ran since.
    c.run(engine::DARK, 18000);
    c.follow(2);
    EXPECT_FALSE(c.running());
    EXPECT_EQ(c.left(engine::LIGHT, 30000), 59000);
    EXPECT_EQ(c.left(engine::DARK, 30000), 60000);
    c.follow(0);
    EXPECT_EQ(c.left(engine::LIGHT, 0), 60000);

    // A game played on: each side's last time, else the base; moves
    // without a time are skipped, and so are times beyond the base and an
    // increment for each of the mover's moves.
    c.resume(engine::DARK, {40000, std::nullopt, 30000});
    EXPECT_EQ(c.left(engine::DARK, 0), 30000);
    EXPECT_EQ(c.left(engine::LIGHT, 0), 60000);
    c.resume(engine::LIGHT, {62000, 62001, 63000, 50000, 66001});
    EXPECT_EQ(c.left(engine::LIGHT, 0), 63000);
    EXPECT_EQ(c.left(engine::DARK, 0), 50000);
    ASSERT_EQ(c.history().size(), 5u);
    EXPECT_EQ(c.history()[1], std::nullopt);
    EXPECT_EQ(c.history()[4], std::nullopt);
}

TEST(GameClock, TheFlagFallsAtNoTimeLeft) {
    GameClock c(TimeControl{5000, 0});
    EXPECT_FALSE(c.flag_falls(100000)); // no clock runs
    c.run(engine::DARK, 1000);
    EXPECT_FALSE(c.flag_falls(5999));
    EXPECT_FALSE(c.fallen());
    EXPECT_TRUE(c.flag_falls(6000));
    EXPECT_EQ(c.fallen(), engine::DARK);
    EXPECT_FALSE(c.running());
    EXPECT_EQ(c.left(engine::DARK, 9000), 0);
    // A take back lifts it; a new game too.
    c.moved(engine::LIGHT, 0);
    c.follow(0);
    EXPECT_FALSE(c.fallen());
    c.run(engine::LIGHT, 0);
    EXPECT_TRUE(c.flag_falls(7000));
    c.reset(engine::LIGHT);
    EXPECT_FALSE(c.fallen());
    EXPECT_EQ(c.left(engine::LIGHT, 0), 5000);
}

TEST(GameClock, FlagFallResults) {
    const struct {
        const char* fen;
        int flagged;
        const char* result;
        const char* turn;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", engine::LIGHT,
         "0-1 {White lost on time}", "White lost on time"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", engine::DARK,
         "1-0 {Black lost on time}", "Black lost on time"},
        // A bare king never mates.
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", engine::LIGHT,
         "1/2-1/2 {White out of time, Black cannot mate}", "Draw, Black cannot mate"},
        // A lone knight mates no bare king...
        {"4k3/8/8/8/8/8/8/3NK3 b - - 0 1", engine::DARK,
         "1/2-1/2 {Black out of time, White cannot mate}", "Draw, White cannot mate"},
        // ...but a king with a piece of its own can be shut in by it.
        {"4k3/4p3/8/8/8/8/8/3NK3 b - - 0 1", engine::DARK, "1-0 {Black lost on time}",
         "Black lost on time"},
        // Bishops all on squares of one colour never mate; of both colours
        // they can.
        {"4k3/8/8/8/8/8/8/2B1KB2 b - - 0 1", engine::DARK, "1-0 {Black lost on time}",
         "Black lost on time"},
        {"2b1k3/8/8/8/8/8/8/4KB2 b - - 0 1", engine::DARK,
         "1/2-1/2 {Black out of time, White cannot mate}", "Draw, White cannot mate"},
        {"4k3/8/8/8/8/8/8/4KB2 b - - 0 1", engine::DARK,
         "1/2-1/2 {Black out of time, White cannot mate}", "Draw, White cannot mate"},
        {"4k3/8/8/8/8/8/8/4K2R b - - 0 1", engine::DARK, "1-0 {Black lost on time}",
         "Black lost on time"},
    };
    engine::Engine e;
    for (const auto& c : cases) {
        ASSERT_FALSE(e.set_fen(c.fen)) << c.fen;
        EXPECT_EQ(flag_result(e, c.flagged), c.result) << c.fen;
        EXPECT_EQ(flag_turn_text(e, c.flagged), c.turn) << c.fen;
        EXPECT_LE(std::string(c.result).size(), static_cast<std::size_t>(RESULT_WIDTH));
    }
}

TEST(GameClock, TheComputersLimitsKeepToItsClock) {
    engine::Limits base;
    base.depth = INT_MAX;
    const struct {
        int64_t left, increment;
    } cases[] = {{300000, 3000}, {5000, 0}, {1000, 0}, {200, 0}, {3600000, 0}};
    for (const auto& c : cases) {
        const engine::Limits l = clock_limits(base, c.left, c.increment);
        ASSERT_TRUE(l.budget_ms && l.full.hard_ms) << c.left;
        EXPECT_TRUE(l.classic.complete_first_iteration);
        // Never planned beyond the clock less the overhead and the reserve.
        const int64_t most =
            std::max<int64_t>(0, c.left - MOVE_OVERHEAD_MS - engine::CLOCK_RESERVE);
        EXPECT_LE(*l.budget_ms, most) << c.left;
        EXPECT_LE(*l.full.hard_ms, most) << c.left;
        EXPECT_EQ(l.depth, c.left - MOVE_OVERHEAD_MS < engine::CLOCK_RESERVE ? 1 : INT_MAX)
            << c.left;
    }
    // The depth a strength level or d gave stays while the clock allows.
    engine::Limits classic;
    classic.depth = 3;
    EXPECT_EQ(clock_limits(classic, 60000, 0).depth, 3);
    EXPECT_EQ(*clock_limits(classic, 60000, 0).budget_ms, (60000 - 30 * 50 - 300) / 30);
}

// ---------------------------------------------------------------- PGN

TEST(ClockComments, WrittenAndReadAsOnlineSitesWriteThem) {
    EXPECT_EQ(pgn::clock_comment(298700), "{[%clk 0:04:58]}");
    EXPECT_EQ(pgn::clock_comment(3723000), "{[%clk 1:02:03]}");
    EXPECT_EQ(pgn::clock_comment(-5), "{[%clk 0:00:00]}");
    const struct {
        std::vector<std::string> note;
        std::optional<int64_t> ms;
    } cases[] = {
        {{"{[%clk 0:04:58]}"}, 298000},
        {{"{[%clk 1:02:03.5]}"}, 3723500},
        {{"{[%eval 0.31] [%clk 0:00:07.25]}"}, 7250},
        {{"!?", "{a note}", "{[%clk 0:01:00]}"}, 60000},
        {{";[%clk 0:00:09]"}, 9000},
        {{"{[%clk 0:00:09}"}, std::nullopt}, // no closing bracket
        {{"{[%clk 0:61:00]}"}, std::nullopt},
        {{"{[%clk 0:00]}"}, std::nullopt},
        {{"{[%clk x] [%clk 0:00:02]}"}, 2000},
        {{"{[%clk x]}", "{[%clk 0:00:02]}"}, 2000},
        {{"$1"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pgn::clock_in(c.note), c.ms) << (c.note.empty() ? "" : c.note[0]);

    // A clock set after a move replaces a clock of its own there and leaves
    // the other notes.
    pgn::PgnGame g;
    g.add_move("e4");
    g.add_move("e5");
    pgn::set_clock_after(g, 1, 59000);
    EXPECT_EQ(pgn::clock_after(g, 1), 59000);
    EXPECT_FALSE(pgn::clock_after(g, 0));
    g.notes[2].push_back("{good}");
    pgn::set_clock_after(g, 1, 58000);
    EXPECT_EQ(g.notes[2], (std::vector<std::string>{"{[%clk 0:00:58]}", "{good}"}));
    g.add_note("{White lost on time}");
    g.set_result("0-1");
    EXPECT_EQ(pgn::pgn_text(g).substr(pgn::pgn_text(g).find("\n\n") + 2),
              "1. e4 e5 {[%clk 0:00:58]} {good} {White lost on time} 0-1\n\n");
}

// ---------------------------------------------------------------- the game

struct ClockGame : GameInAFolder {
    struct Seen {
        Moment m;
        bool key;
        std::optional<ClockTimes> times;
    };

    void SetUp() override {
        GameInAFolder::SetUp();
        tc.observe([this](TestConsole::Wait wait, int32_t ms) {
            Seen s{moment(tc, session.engine(), ms), wait == TestConsole::Wait::key,
                   session.clock_times()};
            seen.push_back(s);
            if (s.key && at_key) at_key();
        });
    }
    Options options(const char* clock, std::string fen = {}) {
        Options o;
        o.no_intro = true;
        o.panel = true;
        o.pgn = pgn.string();
        o.fen = std::move(fen);
        o.clock = parse_time_control(clock);
        return o;
    }
    // Scripts a selection from the cursor of the side to move, its keys at
    // `at_ms` (a key that does nothing waits for that time).
    void select(const char* text, int64_t at_ms = -1) {
        if (at_ms >= 0) tc.press(IDLE, at_ms);
        script_selection(tc, crs[side], text);
        side ^= 1;
    }
    static constexpr int16_t IDLE = 'z';

    // The last key wait at or before `now`.
    const Seen* wait_at(int64_t now) const {
        const Seen* found = nullptr;
        for (const Seen& s : seen)
            if (s.key && s.m.now <= now) found = &s;
        return found;
    }
    static std::string panel_row(const Moment& m, int row) {
        return text_at(m.screen, PANEL_LEFT, row, PANEL_WIDTH);
    }
    static std::string result_row(const Moment& m) {
        return text_at(m.screen, RESULT_COLUMN, RESULT_ROW, RESULT_WIDTH);
    }
    static std::string padded(const std::string& text, int width) {
        return text + std::string(static_cast<std::size_t>(width) - text.size(), ' ');
    }

    fs::path pgn = "games.pgn";
    std::vector<Seen> seen;
    std::function<void()> at_key;
    int16_t crs[2] = {START_CURSOR_LIGHT, START_CURSOR_DARK};
    int side = board::LIGHT;
};

} // namespace

TEST_F(ClockGame, PanelShowsBothTimesCountingWhileTheSideToMoveThinks) {
    select("e2e4", 3500);
    select("e7e5", 5500);
    // A depth typed across the seconds: the clock is drawn meanwhile, the
    // entry goes on where it was.
    tc.press('d', 6000);
    tc.press('1', 6000);
    tc.press('2', 8500);
    tc.press(KEY_ENTER, 8500);
    run(options("1+0"));

    const struct {
        int64_t at;
        const char* row;
    } rows[] = {
        {0, "White 1:00       Black 1:00"},    {1500, "White 0:58       Black 1:00"},
        {2500, "White 0:57       Black 1:00"}, {4000, "White 0:56       Black 0:59"},
        {5200, "White 0:56       Black 0:58"}, {8000, "White 0:54       Black 0:58"},
    };
    for (const auto& r : rows) {
        const Seen* s = wait_at(r.at);
        ASSERT_TRUE(s) << r.at;
        EXPECT_EQ(panel_row(s->m, PANEL_CLOCK_ROW), r.row) << r.at;
        // The rows above stay.
        EXPECT_EQ(panel_row(s->m, PANEL_STRENGTH_ROW),
                  padded("Full search on the clock", PANEL_WIDTH));
    }
    const Seen* entry = wait_at(8000);
    EXPECT_EQ(entry->m.screen.column(), DEPTH_COLUMN + 1);
    EXPECT_EQ(entry->m.screen.row(), DEPTH_ROW);
    EXPECT_EQ(text_at(entry->m.screen, DEPTH_COLUMN, DEPTH_ROW, 2), "1 ");
    EXPECT_EQ(session.limits().depth, 12);
    EXPECT_EQ(panel_row(seen.back().m, PANEL_STRENGTH_ROW), padded("Depth 12", PANEL_WIDTH));

    const std::string file = read_file(pgn);
    EXPECT_NE(file.find("[TimeControl \"60+0\"]\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\n1. e4 {[%clk 0:00:56]} 1... e5 {[%clk 0:00:58]} *\n"), std::string::npos)
        << file;
}

TEST_F(ClockGame, ThePlayersFlagFallEndsTheGame) {
    select("e2e4");
    select("e7e5");
    // White's five seconds run out at 5000; nothing moves after that.
    tc.press(IDLE, 9000);
    select("g1f3");
    tc.press('a');
    run(options("0:05+0"));

    const Seen* fallen = wait_at(8999);
    ASSERT_TRUE(fallen);
    EXPECT_EQ(fallen->m.now, 5000);
    EXPECT_EQ(result_row(fallen->m), padded("0-1 {White lost on time}", RESULT_WIDTH));
    EXPECT_EQ(panel_row(fallen->m, PANEL_TURN_ROW), padded("White lost on time", PANEL_WIDTH));
    EXPECT_EQ(panel_row(fallen->m, PANEL_CLOCK_ROW), "White 0:00       Black 0:05");
    // The refused move, and the computer asked to move for the fallen side.
    int refusals = 0;
    for (const Seen& s : seen)
        if (!s.key && text_at(s.m.screen, MESSAGE_COLUMN, MESSAGE_ROW, 11) == "- TIME UP -")
            ++refusals;
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(session.engine().moves_played(), 2);
    EXPECT_EQ(result_row(seen.back().m), padded("0-1 {White lost on time}", RESULT_WIDTH));

    const std::string file = read_file(pgn);
    EXPECT_NE(file.find("[Result \"0-1\"]\n[TimeControl \"5+0\"]\n"), std::string::npos) << file;
    EXPECT_TRUE(file.ends_with(
        "\n1. e4 {[%clk 0:00:05]} 1... e5 {[%clk 0:00:05]} {White lost on time} 0-1\n\n"))
        << file;

    // Another program reads the record: its moves, clocks, comment and result.
    if (access(PGN_EXTRACT, X_OK) != 0)
        GTEST_SKIP() << PGN_EXTRACT << " is not installed (apt-get install pgn-extract)";
    const std::string out = (dir_ / "extracted.pgn").string();
    const std::string in = (dir_ / pgn).string();
    const int status = test_support::guarded([&] {
        execl(PGN_EXTRACT, PGN_EXTRACT, "-s", "-o", out.c_str(), in.c_str(), nullptr);
        return 127;
    });
    EXPECT_EQ(status, 0);
    const std::string extracted = read_file(out);
    EXPECT_NE(extracted.find("[TimeControl \"5+0\"]"), std::string::npos) << extracted;
    for (const char* part : {"1. e4 { [%clk 0:00:05] } 1... e5 { [%clk 0:00:05] }",
                             "{ White lost on time }", "[Result \"0-1\"]", "\n0-1\n"})
        EXPECT_NE(extracted.find(part), std::string::npos) << part << "\n" << extracted;
}

// A flag that falls before the first move ends a game all the same: the
// file has its tags, the time control among them, its comment and result,
// and keeps it before the next game.
TEST_F(ClockGame, AFlagFallBeforeAnyMoveIsRecorded) {
    tc.press(IDLE, 6000);
    tc.press('f', 6000);
    Options o = options("0:04+0");
    o.player_side = board::LIGHT;
    run(o);

    const Seen* fallen = wait_at(5999);
    ASSERT_TRUE(fallen);
    EXPECT_EQ(fallen->m.now, 4000);
    EXPECT_EQ(result_row(fallen->m), padded("0-1 {White lost on time}", RESULT_WIDTH));
    const std::string file = read_file(pgn);
    EXPECT_TRUE(file.starts_with("[Event \"Casual game\"]\n")) << file;
    EXPECT_NE(file.find("[White \"Player\"]\n[Black \"Computer\"]\n[Result \"0-1\"]\n"
                        "[TimeControl \"4+0\"]\n\n{White lost on time} 0-1\n\n"),
              std::string::npos)
        << file;
    // The new game after f has no move: nothing of it yet.
    EXPECT_TRUE(file.ends_with("{White lost on time} 0-1\n\n")) << file;
    std::vector<pgn::PgnGame> games;
    const auto reader = std::make_unique<engine::Engine>();
    reader->new_game();
    ASSERT_EQ(pgn::read_pgn(file, "games.pgn", *reader, games), std::nullopt);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_TRUE(games[0].moves.empty());
    EXPECT_EQ(games[0].result, "0-1");
}

TEST_F(ClockGame, AFlagFallIsADrawWhenTheOtherSideCannotMate) {
    tc.press(IDLE, 3000);
    run(options("0:01+0", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1"));
    const Seen* fallen = wait_at(3000);
    ASSERT_TRUE(fallen);
    EXPECT_EQ(result_row(fallen->m),
              padded("1/2-1/2 {White out of time, Black cannot mate}", RESULT_WIDTH));
    EXPECT_EQ(panel_row(fallen->m, PANEL_TURN_ROW), padded("Draw, Black cannot mate", PANEL_WIDTH));
}

TEST_F(ClockGame, TakeBackPutsTheClocksBackAndNewGameResetsThem) {
    select("e2e4", 3000); // White 57 s and 2 s of increment
    select("e7e5", 4000); // Black 59 s and 2
    tc.press('e', 10000);
    tc.press('f', 20000);
    run(options("1+2"));

    const auto first = [&](int64_t from, int hply) -> const Seen* {
        for (const Seen& s : seen)
            if (s.key && s.m.now >= from && s.m.hply == hply) return &s;
        return nullptr;
    };
    const Seen* before = wait_at(9500);
    ASSERT_TRUE(before && before->times);
    EXPECT_EQ(before->times->wtime_ms, 59000 - (before->m.now - 4000));
    EXPECT_EQ(before->times->btime_ms, 61000);
    EXPECT_EQ(before->times->winc_ms, 2000);
    // Back to before Black's move: White's time after its move, Black's
    // before it.
    const Seen* back = first(10000, 1);
    ASSERT_TRUE(back && back->times);
    EXPECT_EQ(back->m.now, 10000);
    EXPECT_EQ(back->times->wtime_ms, 59000);
    EXPECT_EQ(back->times->btime_ms, 60000);
    EXPECT_EQ(panel_row(back->m, PANEL_CLOCK_ROW), "White 0:59       Black 1:00");
    const Seen* fresh = first(20000, 0);
    ASSERT_TRUE(fresh && fresh->times);
    EXPECT_EQ(fresh->times->wtime_ms, 60000);
    EXPECT_EQ(fresh->times->btime_ms, 60000);
    // The game left by the new game ends with White's move and its clock.
    const std::string file = read_file(pgn);
    EXPECT_NE(file.find("\n1. e4 {[%clk 0:00:59]} *\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("e5"), std::string::npos) << file;
}

// The computer plays Black from the start on five seconds, with the search
// that `setting` (keys) chooses; White's moves, each after 400 ms, are legal
// moves picked in turn. No flag falls, every move has its clock, and the
// panel names the search.
void computer_on_its_clock(ClockGame& t, const std::string& setting, const char* strength) {
    int white_moves = 0, scripted = -1;
    t.at_key = [&] {
        engine::Engine& e = t.session.engine();
        if (e.side() != board::LIGHT || e.moves_played() == scripted || t.tc.keys_left() > 0 ||
            white_moves == 8)
            return;
        scripted = e.moves_played();
        const std::vector<engine::Move> moves = e.legal_moves();
        if (moves.empty()) return;
        const std::string text = engine::Engine::move_text(
            moves[static_cast<std::size_t>(white_moves * 7) % moves.size()]);
        ++white_moves;
        t.tc.press(ClockGame::IDLE, t.tc.now() + 400);
        int16_t cursor = static_cast<int16_t>(cursor_cell(t.tc.model()));
        script_selection(t.tc, cursor, text.c_str());
    };
    t.tc.type(setting);
    t.tc.press('a');
    t.run(t.options("0:05+0", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));

    const int played = t.session.engine().moves_played();
    EXPECT_GE(played, 5); // 17, or fewer when a mate ends the game
    const std::string file = read_file(t.pgn);
    EXPECT_EQ(file.find("on time"), std::string::npos) << file;
    std::size_t clocks = 0;
    for (std::size_t at = file.find("[%clk "); at != std::string::npos;
         at = file.find("[%clk ", at + 1))
        ++clocks;
    EXPECT_EQ(clocks, static_cast<std::size_t>(played)) << file;
    EXPECT_NE(file.find("{[%clk 0:00:04]}"), std::string::npos) << file;
    const ClockGame::Seen& last = t.seen.back();
    ASSERT_TRUE(last.times);
    EXPECT_GT(last.times->btime_ms, 0);
    EXPECT_EQ(ClockGame::panel_row(last.m, PANEL_STRENGTH_ROW),
              ClockGame::padded(strength, PANEL_WIDTH));
    EXPECT_EQ(ClockGame::panel_row(last.m, PANEL_SEARCH_ROW).substr(0, 6), "Depth ");
}

TEST_F(ClockGame, TheComputerMovesOnItsClockByTheFullSearch) {
    computer_on_its_clock(*this, "", "Full search on the clock");
}

TEST_F(ClockGame, TheComputerMovesOnItsClockByTheClassicSearchAtTheDepthOfD) {
    computer_on_its_clock(*this, "d3\r", "Depth 3");
    // The depth of d ends its searches (a mate found may end one sooner).
    std::size_t at_depth = 0;
    for (const Seen& x : seen)
        if (x.key && panel_row(x.m, PANEL_SEARCH_ROW).starts_with("Depth 3 ")) ++at_depth;
    EXPECT_GT(at_depth, 0u);
}

TEST_F(ClockGame, TheComputerMovesOnItsClockAtAStrengthLevel) {
    computer_on_its_clock(*this, "l1200\r", "Level 1200");
}

// Plays on from a file that holds the unfinished game of the tag
// TimeControl `tag` with the movetext `moves`, with --clock `clock`: Nf3
// after a second, then the end of input.
void resume(ClockGame& t, const char* tag, const char* moves, const char* clock) {
    std::ofstream(t.pgn, std::ios::binary)
        << "[Event \"Casual game\"]\n[Site \"?\"]\n[Date \"2026.12.24\"]\n[Round \"-\"]\n"
           "[White \"Player\"]\n[Black \"Player\"]\n[Result \"*\"]\n[TimeControl \""
        << tag << "\"]\n\n"
        << moves << "\n";
    t.seen.clear();
    t.crs[board::LIGHT] = START_CURSOR_LIGHT;
    t.side = board::LIGHT;
    t.select("g1f3", t.tc.now() + 1000);
    Session fresh;
    const auto error = fresh.set_options(t.options(clock));
    ASSERT_FALSE(error) << *error;
    t.tc.observe([&](TestConsole::Wait wait, int32_t ms) {
        t.seen.push_back({moment(t.tc, fresh.engine(), ms), wait == TestConsole::Wait::key,
                          fresh.clock_times()});
    });
    EXPECT_EQ(fresh.play(), 0);
    fresh.engine().close_book();
}

// A game played on from the file keeps its clocks when its TimeControl is
// that of --clock; on another, both clocks start at the base.
TEST_F(ClockGame, AResumedGameKeepsItsClock) {
    const auto resume = [&](const char* clock) {
        ::resume(*this, "60+0", "1. e4 {[%clk 0:00:50]} 1... e5 {[%clk 0:00:40.5]} *", clock);
    };
    resume("1+0");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(panel_row(seen.front().m, PANEL_CLOCK_ROW), "White 0:50       Black 0:40");
    ASSERT_TRUE(seen.front().times);
    EXPECT_EQ(seen.front().times->btime_ms, 40500);
    EXPECT_NE(read_file(pgn).find("2. Nf3 {[%clk 0:00:49]} *"), std::string::npos)
        << read_file(pgn);

    resume("2+0");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(panel_row(seen.front().m, PANEL_CLOCK_ROW), "White 2:00       Black 2:00");
    const std::string file = read_file(pgn);
    EXPECT_NE(file.find("[TimeControl \"120+0\"]"), std::string::npos) << file;
    EXPECT_NE(file.find("2. Nf3 {[%clk 0:01:59]} *"), std::string::npos) << file;
}

// A clock comment beyond what the time control lets a side have after that
// move (the base and an increment a move) is not taken: the side's time is
// its last one within that, else the base. The largest one taken fits the
// panel's clock row.
TEST_F(ClockGame, AResumedClockBeyondTheTimeControlIsNotTaken) {
    const struct {
        const char* tag;
        const char* moves;
        const char* clock;
        const char* row;
    } cases[] = {
        {"1800+0", "1. e4 {[%clk 9999999:00:00]} 1... e5 {[%clk 0:29:00]} *", "30+0",
         "White 30:00     Black 29:00"},
        {"1800+0", "1. e4 {[%clk 0:30:00]} 1... e5 {[%clk 0:30:00.001]} *", "30+0",
         "White 30:00     Black 30:00"},
        {"60+2",
         "1. e4 {[%clk 0:00:50]} 1... e5 {[%clk 0:00:59]} 2. Nc3 {[%clk 0:01:05]} 2... Nc6 "
         "{[%clk 0:01:00]} *",
         "1+2", "White 0:50       Black 1:00"},
        {"36000+600", "1. e4 {[%clk 10:10:00]} 1... e5 {[%clk 10:10:00]} *", "600+600",
         "W 10:10:00       B 10:10:00"},
        {"36000+600", "1. e4 {[%clk 10:10:01]} 1... e5 {[%clk 10:09:59]} *", "600+600",
         "W 10:00:00       B 10:09:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        resume(*this, c.tag, c.moves, c.clock);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(panel_row(seen.front().m, PANEL_CLOCK_ROW), c.row);
    }
}

// Strength levels: the settings by rating, the test of a move that allows
// mate in one, and the choice among the lines of a search with its mate
// guard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "search/level.h"

namespace {

using board_test::pos;

// White to move, the back rank held by the rook on a1 alone: a rook move off
// the first rank allows Re1#, a pawn move gives the king air.
constexpr const char* BACK_RANK = "4r1k1/5ppp/8/8/8/8/5PPP/RN4K1 w - - 0 1";

// The generated move of the test's position that `text` names.
board::move move_of(const std::string& text) {
    board::gen_t moves[board::MAX_GEN_MOVES];
    const int n = board::gen_into(pos, moves, false);
    for (int i = 0; i < n; ++i)
        if (board::move_str(moves[i].m.b) == text) return moves[i].m;
    ADD_FAILURE() << "no move " << text;
    return {};
}

// Records one iteration of lines (move text and score), the best first.
void record(search::Level& level, const std::vector<std::pair<std::string, int>>& lines) {
    int k = 0;
    for (const auto& [text, score] : lines) {
        const board::move m = move_of(text);
        search::Iteration it{};
        it.depth = 3, it.score = static_cast<int16_t>(score), it.pv = &m, it.pv_length = 1;
        it.multipv = ++k;
        level.record(it);
    }
}

} // namespace

TEST(Level, SettingsWeakenAsTheRatingFalls) {
    // The top: the full search without a limit.
    const search::LevelSettings top = search::level_settings(search::MAX_ELO);
    EXPECT_TRUE(top.full_strength);
    EXPECT_FALSE(top.plain);
    EXPECT_EQ(top.nodes, 0u);
    // Below it, down to PLAIN_MAX_ELO excluded: the full search's own
    // evaluation on one line, fewer nodes as the rating falls.
    search::LevelSettings above = search::level_settings(search::MAX_ELO - 1);
    for (int elo = search::MAX_ELO - 1; elo > search::PLAIN_MAX_ELO; elo -= 25) {
        const search::LevelSettings s = search::level_settings(elo);
        EXPECT_FALSE(s.full_strength) << elo;
        EXPECT_FALSE(s.plain) << elo;
        EXPECT_EQ(s.lines, 1) << elo;
        EXPECT_EQ(s.mistakes, 0) << elo;
        EXPECT_GT(s.nodes, 0u) << elo;
        EXPECT_LE(s.nodes, above.nodes) << elo;
        above = s;
    }
    // From PLAIN_MAX_ELO down: the static evaluation, weaker in every way.
    above = search::level_settings(search::PLAIN_MAX_ELO);
    EXPECT_EQ(above.lines, 1);
    for (int elo = search::PLAIN_MAX_ELO; elo >= search::MIN_ELO; elo -= 50) {
        const search::LevelSettings s = search::level_settings(elo);
        EXPECT_TRUE(s.plain) << elo;
        EXPECT_FALSE(s.full_strength) << elo;
        EXPECT_LE(s.nodes, above.nodes) << elo;
        EXPECT_GE(s.lines, above.lines) << elo;
        EXPECT_GE(s.temperature, above.temperature) << elo;
        EXPECT_GE(s.lines, 1);
        EXPECT_LE(s.lines, search::Level::MAX_LINES);
        above = s;
    }
    // Out of range, the nearest end.
    EXPECT_EQ(search::level_settings(0).nodes, search::level_settings(search::MIN_ELO).nodes);
    EXPECT_TRUE(search::level_settings(9999).full_strength);
}

// The levels on the static evaluation play as they were measured: their
// settings at and between the table's ratings stay what they were.
TEST(Level, TheMeasuredLevelsKeepTheirSettings) {
    const struct {
        int elo;
        search::LevelSettings s;
    } cases[] = {
        {600, {1024, 6, 480, 190, 850}}, {1000, {1024, 4, 270, 100, 400}},
        {1300, {2828, 4, 165, 68, 240}}, {1800, {50000, 2, 50, 30, 60}},
        {1850, {122474, 2, 25, 30, 30}}, {1900, {300000, 1, 0, 30, 0}},
    };
    for (const auto& c : cases) {
        const search::LevelSettings s = search::level_settings(c.elo);
        EXPECT_TRUE(s.plain) << c.elo;
        EXPECT_EQ(s.nodes, c.s.nodes) << c.elo;
        EXPECT_EQ(s.lines, c.s.lines) << c.elo;
        EXPECT_EQ(s.mistakes, c.s.mistakes) << c.elo;
        EXPECT_EQ(s.temperature, c.s.temperature) << c.elo;
        EXPECT_EQ(s.max_loss, c.s.max_loss) << c.elo;
    }
}

TEST(Level, AllowsMateInOne) {
    board_test::set_up(BACK_RANK);
    const std::string fen = board::get_fen(pos);
    struct Case {
        const char* move;
        bool allows;
    };
    const Case cases[] = {
        {"a1a2", true},  {"a1a7", true},  {"h2h3", false}, {"g2g3", false},
        {"b1d2", false}, {"b1c3", false}, {"g1f1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search::allows_mate_in_one(pos, move_of(c.move)), c.allows) << c.move;
        EXPECT_EQ(board::get_fen(pos), fen) << c.move;
    }
}

TEST(Level, MateGuardAboveItsRatingWhateverTheDraw) {
    board_test::set_up(BACK_RANK);
    int blunders_below = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        // The line that allows the mate scores best, as a shallow search may
        // find; above the guard's rating it is never played.
        search::Level level(seed);
        level.set_elo(search::MATE_GUARD_ELO + 1);
        level.begin();
        record(level, {{"a1a2", 60}, {"a1a7", 55}, {"h2h3", 0}});
        EXPECT_EQ(board::move_str(level.choose(pos, {}, {}).m.b), "h2h3") << seed;
        // With no such line, any other move that avoids it, among those
        // allowed.
        level.begin();
        record(level, {{"a1a2", 60}});
        const board::move other = level.choose(pos, {}, {}).m;
        EXPECT_FALSE(search::allows_mate_in_one(pos, other)) << board::move_str(other.b);
        const std::vector<board::move> allowed = {move_of("a1a2"), move_of("a1a3")};
        level.begin();
        record(level, {{"a1a2", 60}});
        EXPECT_EQ(board::move_str(level.choose(pos, allowed, {}).m.b), "a1a2") << seed;

        // At the guard's rating and below, the draw may fall on it.
        search::Level weak(seed);
        weak.set_elo(search::MIN_ELO);
        weak.begin();
        record(weak, {{"a1a2", 60}, {"a1a7", 55}, {"h2h3", 0}});
        blunders_below += search::allows_mate_in_one(pos, weak.choose(pos, {}, {}).m);
    }
    EXPECT_GT(blunders_below, 0);
}

TEST(Level, DrawsFollowTheSeed) {
    board_test::set_up();
    std::vector<std::string> first, again, other;
    for (auto [seed, out] : {std::pair{7, &first}, {7, &again}, {8, &other}}) {
        search::Level level(static_cast<uint64_t>(seed));
        level.set_elo(search::MIN_ELO);
        for (int i = 0; i < 20; ++i) {
            level.begin();
            record(level, {{"e2e4", 30}, {"d2d4", 25}, {"g1f3", 20}, {"c2c4", 15}});
            out->push_back(board::move_str(level.choose(pos, {}, {}).m.b));
        }
    }
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

TEST(Level, FullStrengthPlaysTheBestLine) {
    board_test::set_up();
    search::Level level(1);
    level.set_elo(search::MAX_ELO);
    for (int i = 0; i < 20; ++i) {
        level.begin();
        record(level, {{"e2e4", 30}, {"d2d4", 29}});
        EXPECT_EQ(board::move_str(level.choose(pos, {}, {}).m.b), "e2e4");
    }
    // No line recorded (no legal move, or none searched): the fallback.
    level.begin();
    const board::move fallback = move_of("g1f3");
    EXPECT_EQ(board::move_str(level.choose(pos, {}, {fallback, {}, 0}).m.b), "g1f3");
}

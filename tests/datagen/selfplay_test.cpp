// The self-play: the openings and the book's lines, the material that
// cannot mate, the positions a game keeps and leaves out, and games that a
// seed and an index give again whatever the engine played before.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "data_fixture.h"
#include "datagen/openings.h"
#include "datagen/selfplay.h"
#include "engine/engine.h"

namespace {

using namespace data_test;

// Few nodes a move: the games are short to play and still the full search's.
constexpr uint64_t TEST_NODES = 1000;
// GameSettings is given the book by address, so the default is a named object that outlives each
// game rather than a temporary.
const datagen::BookLines NO_BOOK;

// Plays one game with 8 random opening plies asked for. The stop callback answers no each time, so
// a game from here is not ended by a stop request. The engine is the caller's and keeps whatever
// state earlier games left in it, which the repeatability test relies on.
datagen::Game play(engine::Engine& e, uint64_t seed, uint64_t index,
                   const datagen::BookLines& book = NO_BOOK) {
    const datagen::GameSettings s{TEST_NODES, 8, &book};
    return datagen::play_game(e, s, seed, index, [] { return false; });
}

} // namespace

TEST_F(DataFolder, TheBookIsReadWithEveryMoveCheckedAndItsLinesOpenGames) {
    datagen::BookLines shipped;
    // nullopt means the book was read; otherwise the value is the error's text.
    ASSERT_EQ(datagen::read_book(CHESS_SHIPPED_BOOK, shipped), std::nullopt);
    EXPECT_GT(shipped.size(), 300u);

    const fs::path book = dir / "book.txt";
    const struct {
        std::string text, error;
    } refused[] = {
        {"e2e4 e7e5\n\nd2d4 d7d5 d4e5\n", ":3: move 3, 'd4e5', is not a legal move there"},
        {"\n  \n", ": the book has no lines"},
        {"e2e4 e7e5 g1f3 e8e7 x\n", ":1: move 5, 'x', is not a legal move there"},
    };
    for (const auto& c : refused) {
        write_bytes(book, c.text);
        // Filled beforehand, so that a refused book can be seen to leave the caller's lines as
        // they were.
        datagen::BookLines lines = {{"kept"}};
        const auto error = datagen::read_book(book.string(), lines);
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(*error, book.string() + c.error);
        EXPECT_EQ(lines, datagen::BookLines{{"kept"}});
    }
    EXPECT_NE(datagen::read_book((dir / "missing").string(), shipped), std::nullopt);

    // With no random plies asked for, an opening is a prefix of a line of
    // the book (each of its lines drawn, at every length from none to the
    // whole line), and none or one random move.
    write_bytes(book, "e2e4 e7e5 g1f3\n  d2d4   g8f6\n");
    // The extra blanks before and between the moves of the second line must not become moves.
    datagen::BookLines two;
    ASSERT_EQ(datagen::read_book(book.string(), two), std::nullopt);
    ASSERT_EQ(two, (datagen::BookLines{{"e2e4", "e7e5", "g1f3"}, {"d2d4", "g8f6"}}));
    // In SAN, each move followed by a blank: the empty opening, three prefixes of the first line
    // and two of the second.
    const std::set<std::string> prefixes = {"", "d4 ", "d4 Nf6 ", "e4 ", "e4 e5 ", "e4 e5 Nf3 "};
    engine::Engine e;
    std::set<std::string> seen;
    // One random state runs through both loops. Finding all six prefixes depends on it moving on
    // from call to call.
    uint64_t state = 3;
    for (int i = 0; i < 200; ++i) {
        const std::optional<int> plies = datagen::play_opening(e, two, 0, state);
        ASSERT_TRUE(plies);
        const std::vector<std::string> san = e.record_san();
        ASSERT_EQ(static_cast<int>(san.size()), *plies);
        std::string moves, but_last;
        for (std::size_t m = 0; m < san.size(); ++m) {
            moves += san[m] + " ";
            if (m + 1 < san.size()) but_last += san[m] + " ";
        }
        // The random move may itself land on a prefix, as e5 after "e4 " does, and then counts as
        // one. Otherwise dropping the last move must leave a prefix: "e4 a6 " passes because "e4 "
        // is one.
        if (prefixes.contains(moves))
            seen.insert(moves);
        else
            EXPECT_TRUE(!san.empty() && prefixes.contains(but_last)) << moves;
    }
    EXPECT_EQ(seen, prefixes);

    // Random plies: N or N + 1 of them, legal, from the initial position.
    std::set<int> lengths;
    for (int i = 0; i < 50; ++i) {
        const std::optional<int> plies = datagen::play_opening(e, NO_BOOK, 8, state);
        // Random plies may give no opening. Such a draw is skipped, but both lengths must still
        // turn up among the rest.
        if (!plies) continue;
        lengths.insert(*plies);
        EXPECT_EQ(e.moves_played(), *plies);
    }
    EXPECT_EQ(lengths, (std::set<int>{8, 9}));
}

// Bishops count by the colour of their squares, not by their side: a1 and c1 together are dead, g8
// against c1 is not. Two knights on one side are not dead either.
TEST(SelfPlay, InsufficientMaterialIsBareKingsAOneMinorPieceOrBishopsOfOneColour) {
    const struct {
        const char* fen;
        bool dead;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true},
        {"4kb2/8/8/8/8/8/8/4K3 b - - 0 1", true},
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", true},   // f8 and c1: both dark squares
        {"4k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", true},   // a1 and c1
        {"4k1b1/8/8/8/8/8/8/2B1K3 w - - 0 1", false}, // g8 light, c1 dark
        {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/3BKN2 w - - 0 1", false},
        {"4kn2/8/8/8/8/8/8/2B1K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", false},
        {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", false},
    };
    engine::Engine e;
    for (const auto& c : cases) {
        ASSERT_FALSE(e.set_fen(c.fen)) << c.fen;
        EXPECT_EQ(datagen::insufficient_material(e), c.dead) << c.fen;
    }
}

TEST(SelfPlay, AGameKeepsOnlyQuietScoredPositionsPastItsOpeningWithItsResult) {
    // The judge sees only the FEN rebuilt from a sample, so its verdict owes nothing to the
    // playing engine's state or the game's history.
    engine::Engine e, judge;
    ASSERT_FALSE(e.set_hash_mb(8));
    int kept = 0, decided = 0;
    for (uint64_t index = 0; index < 4; ++index) {
        const datagen::Game g = play(e, 11, index);
        ASSERT_NE(g.ending, datagen::Ending::abandoned);
        ASSERT_NE(g.ending, datagen::Ending::no_opening);
        // The opening takes 8 or 9 plies and each later ply needs at least one search: a game of
        // 60 plies has 51 or more.
        EXPECT_GE(g.searches, g.plies - 9);
        if (g.ending == datagen::Ending::adjudicated_win || g.ending == datagen::Ending::mate) {
            EXPECT_NE(g.result, datagen::DRAWN);
            ++decided;
        } else {
            EXPECT_EQ(g.result, datagen::DRAWN);
        }
        ASSERT_FALSE(g.samples.empty());
        // Below any ply, so the first sample passes. The strict increase after it means no ply is
        // kept twice.
        int last_ply = -1;
        for (const datagen::Sample& s : g.samples) {
            EXPECT_EQ(s.result, g.result);
            EXPECT_GT(s.ply, last_ply);
            EXPECT_GE(s.ply, 8 + datagen::SKIP_PLIES);
            EXPECT_LT(s.ply, g.plies + 1);
            EXPECT_LE(std::abs(s.score), engine::MATE_BOUND);
            last_ply = s.ply;
            const std::string fen = fen_of(s);
            ASSERT_FALSE(judge.set_fen(fen)) << fen;
            EXPECT_FALSE(judge.in_check()) << fen;
            EXPECT_EQ(judge.outcome(), engine::Outcome::none) << fen;
            ++kept;
        }
    }
    // These totals keep the checks above from passing on next to nothing: over ten positions a
    // game on average, and at least one game that was won.
    EXPECT_GT(kept, 40);
    EXPECT_GT(decided, 0);
}

TEST(SelfPlay, ASeedAndAnIndexGiveTheSameGameWhateverTheEnginePlayedBefore) {
    engine::Engine used, fresh;
    // Both tables get the same size, so that the engines differ only in what they played before.
    ASSERT_FALSE(used.set_hash_mb(8));
    ASSERT_FALSE(fresh.set_hash_mb(8));
    const datagen::Game other = play(used, 5, 1);
    const datagen::Game after_other = play(used, 5, 0);
    const datagen::Game first = play(fresh, 5, 0);
    EXPECT_EQ(after_other.samples, first.samples);
    EXPECT_EQ(after_other.plies, first.plies);
    EXPECT_EQ(after_other.result, first.result);
    // Another index, and below another seed, must change the samples; otherwise the equalities
    // above would hold even if both were ignored.
    EXPECT_NE(other.samples, first.samples);
    EXPECT_NE(play(fresh, 6, 0).samples, first.samples);

    // An opening book changes the games.
    const datagen::BookLines book = {{"d2d4", "d7d5", "c2c4", "e7e6", "b1c3", "g8f6"}};
    EXPECT_NE(play(fresh, 5, 0, book).samples, first.samples);
}

TEST(SelfPlay, AGameAskedToStopEndsAbandonedWithNothingKept) {
    engine::Engine e;
    const datagen::GameSettings s{TEST_NODES, 8, &NO_BOOK};
    int asked = 0;
    // The callback says no twenty times and yes on the 21st call. The final count of 21 shows that
    // the game does not ask again once told to stop.
    const datagen::Game g = datagen::play_game(e, s, 1, 0, [&] { return ++asked > 20; });
    EXPECT_EQ(g.ending, datagen::Ending::abandoned);
    EXPECT_TRUE(g.samples.empty());
    EXPECT_EQ(asked, 21);
}

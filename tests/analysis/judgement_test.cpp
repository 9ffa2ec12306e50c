// The judgement of moves: the [%eval] text, the classes at and around each
// threshold, the forced move and the won position, and a game reviewed on
// evaluations given by the test (no search), with its summary and its
// annotated text.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/judgement.h"
#include "analysis/review.h"
#include "analysis/review_fixture.h"
#include "engine/engine.h"
#include "pgn/pgn.h"

using analysis::Judgement;
using analysis::Score;
using analysis_test::given;
using analysis_test::Given;
using analysis_test::read_one;

namespace {

Score cp(int x) {
    return Score::centipawns(x);
}

} // namespace

TEST(Judgement, EvalText) {
    const struct {
        Score score;
        const char* text;
    } cases[] = {
        {cp(35), "0.35"},
        {cp(0), "0.00"},
        {cp(-5), "-0.05"},
        {cp(7), "0.07"},
        {cp(-100), "-1.00"},
        {cp(-120), "-1.20"},
        {cp(1234), "12.34"},
        {cp(-9000), "-90.00"},
        {Score::mate_in(3, true), "#3"},
        {Score::mate_in(3, false), "#-3"},
        {Score::mate_in(1, false), "#-1"},
        {Score::mate_in(0, true), "#0"},
        {Score::mate_in(0, false), "#0"},
    };
    for (const auto& c : cases) EXPECT_EQ(analysis::eval_text(c.score), c.text) << c.text;
}

// From an even position (best 0.00), the centipawns the move played keeps
// decide the class: each threshold between two neighbouring figures. The
// expected score of a side `x` centipawns ahead is 1 / (1 + exp(-0.004 x)).
TEST(Judgement, ClassesAtAndAroundEachThreshold) {
    const struct {
        int played;
        Judgement judgement;
    } cases[] = {
        {0, Judgement::none},          {-50, Judgement::none},      {-51, Judgement::inaccuracy},
        {-101, Judgement::inaccuracy}, {-102, Judgement::mistake},  {-154, Judgement::mistake},
        {-155, Judgement::blunder},    {-2000, Judgement::blunder},
    };
    for (const bool white : {true, false})
        for (const auto& c : cases) {
            // Black's loss is White's gain.
            const int played = white ? c.played : -c.played;
            const analysis::MoveJudgement j =
                analysis::judge(cp(0), cp(played), white, false, false);
            EXPECT_EQ(j.judgement, c.judgement) << c.played << (white ? " White" : " Black");
            EXPECT_EQ(j.cp_loss, std::min(-c.played, analysis::CP_CAP));
        }
    // The loss against the threshold exactly as the function gives it.
    EXPECT_LT(analysis::judge(cp(0), cp(-50), true, false, false).loss, analysis::INACCURACY);
    EXPECT_GT(analysis::judge(cp(0), cp(-51), true, false, false).loss, analysis::INACCURACY);
    // A gain is no loss.
    EXPECT_EQ(analysis::judge(cp(0), cp(300), true, false, false).loss, 0.0);
    // Mates: a mate given away, a mate walked into.
    EXPECT_EQ(analysis::judge(Score::mate_in(2, true), cp(0), true, false, false).judgement,
              Judgement::blunder);
    EXPECT_EQ(analysis::judge(cp(0), Score::mate_in(3, true), false, false, false).judgement,
              Judgement::blunder);
    EXPECT_EQ(analysis::judge(cp(0), Score::mate_in(3, true), false, false, false).cp_loss,
              analysis::CP_CAP);
}

// A move that keeps a won position won is no mistake, however much it gives
// away; one that leaves less than a won position is judged. The best move and
// a forced move are never marked and lose nothing.
TEST(Judgement, WonStaysWonForcedAndBestMoves) {
    // 550 centipawns expect 0.90 (won), 540 a little less.
    EXPECT_EQ(analysis::judge(Score::mate_in(2, true), cp(550), true, false, false).judgement,
              Judgement::none);
    EXPECT_EQ(analysis::judge(Score::mate_in(2, true), cp(540), true, false, false).judgement,
              Judgement::mistake);
    EXPECT_EQ(analysis::judge(cp(-2000), cp(-550), false, false, false).judgement, Judgement::none);
    EXPECT_GT(analysis::judge(Score::mate_in(2, true), cp(550), true, false, false).cp_loss, 0);

    for (const bool was_best : {true, false}) {
        const analysis::MoveJudgement j =
            analysis::judge(cp(0), Score::mate_in(1, false), true, was_best, !was_best);
        EXPECT_EQ(j.judgement, Judgement::none);
        EXPECT_EQ(j.loss, 0.0);
        EXPECT_EQ(j.cp_loss, 0);
    }
}

// A side without moves has neither an average loss nor an accuracy, and its
// summary says so; one move gives it both.
TEST(Judgement, ASideWithoutMovesHasNoFigures) {
    analysis::SideSummary side;
    EXPECT_EQ(side.average_cp_loss(), std::nullopt);
    EXPECT_EQ(side.average_accuracy(), std::nullopt);
    EXPECT_EQ(analysis::summary_text(side), "no moves");
    side.add(analysis::judge(cp(0), cp(0), true, true, false));
    EXPECT_EQ(side.average_cp_loss(), 0.0);
    EXPECT_EQ(side.average_accuracy(), 100.0);
    EXPECT_EQ(analysis::summary_text(side),
              "0 inaccuracies, 0 mistakes, 0 blunders, average centipawn loss 0, accuracy 100%");
    EXPECT_EQ(analysis::game_summary({side, {}}),
              "White: " + analysis::summary_text(side) + ". Black: no moves.");
}

// The scholar's mate, with a small loss for each side, a blunder by Black,
// and a mate on the board at the end (which is not searched).
TEST(Review, SummaryAndAnnotationOfAGame) {
    const pgn::PgnGame game = read_one("[White \"W\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
                                       "1. e4 {old} e5 2. Qh5 $1 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n");
    const std::map<int, Given> table = {
        {0, {cp(30), {"e4", "e5"}}},
        {1, {cp(30), {"e5"}}},
        {2, {cp(30), {"Nf3"}}},
        {3, {cp(10), {"g6"}}},
        {4, {cp(40), {"Bc4"}}},
        {5, {cp(50), {"g6", "Qf3", "Nf6"}}},
        {6, {Score::mate_in(1, true), {"Qxf7#"}}},
    };
    int calls = 0;
    std::vector<int> order;
    engine::Engine e;
    analysis::Review review(e, game, given(table, &calls, &order));
    int steps = 0;
    while (review.step()) ++steps;
    EXPECT_TRUE(review.done());
    EXPECT_FALSE(review.stopped());
    EXPECT_EQ(steps, 7);
    // From the last position searched (the mate on the board is not) to the first.
    EXPECT_EQ(order, (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
    ASSERT_EQ(review.moves().size(), 7u);
    for (std::size_t i = 0; i < review.moves().size(); ++i) EXPECT_EQ(review.moves()[i].ply, i);

    const analysis::SideSummary& white = review.sides()[0];
    const analysis::SideSummary& black = review.sides()[1];
    EXPECT_EQ(white.moves, 4);
    EXPECT_EQ(white.cp_loss, 20);
    EXPECT_EQ(black.moves, 3);
    EXPECT_EQ(black.cp_loss, 30 + 950);
    EXPECT_EQ(black.blunders, 1);
    EXPECT_EQ(black.mistakes + black.inaccuracies + white.blunders + white.mistakes +
                  white.inaccuracies,
              0);
    EXPECT_EQ(analysis::game_summary(review.sides()),
              "White: 0 inaccuracies, 0 mistakes, 0 blunders, average centipawn loss 5, "
              "accuracy 98%. Black: 0 inaccuracies, 0 mistakes, 1 blunder, average centipawn "
              "loss 327, accuracy 67%.");

    const pgn::PgnGame out = analysis::annotated(game, review, "tester");
    EXPECT_EQ(
        pgn::pgn_text(out),
        "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
        "[White \"W\"]\n[Black \"B\"]\n[Result \"1-0\"]\n[Annotator \"tester\"]\n\n"
        "{ " +
            analysis::game_summary(review.sides()) +
            " }\n"
            "1. e4 { [%eval 0.30] } 1... e5 { [%eval 0.30] } 2. Qh5 { [%eval 0.10] } 2... Nc6\n"
            "{ [%eval 0.40] } 3. Bc4 { [%eval 0.50] } 3... Nf6 $4 { [%eval #1] } (3... g6\n"
            "{ [%eval 0.50] } 4. Qf3 Nf6) 4. Qxf7# { [%eval #0] } 1-0\n\n");
    // What is written reads back with the same moves.
    const pgn::PgnGame back = read_one(pgn::pgn_text(out));
    EXPECT_EQ(back.moves, game.moves);
}

// The only legal move is never marked, whatever the evaluations say; a
// stopped search ends the review where it stood.
TEST(Review, ForcedMoveAndStop) {
    // 1. Ra8+ leaves Black Bf8 only.
    const pgn::PgnGame game = read_one("[FEN \"7k/6pp/8/2b5/8/8/5PPP/R5K1 w - - 0 1\"]\n"
                                       "[SetUp \"1\"]\n\n1. Ra8+ Bf8 2. Rxf8# 1-0\n");
    const std::map<int, Given> table = {
        {0, {cp(0), {"Ra8+"}}},
        {1, {cp(0), {"Bd4"}}}, // a move that does not exist: the table says so
        {2, {Score::mate_in(1, true), {"Rxf8#"}}},
    };
    engine::Engine e;
    int calls = 0;
    analysis::Review review(e, game, given(table, &calls));
    while (review.step()) {}
    ASSERT_EQ(review.moves().size(), 3u);
    EXPECT_EQ(review.moves()[1].san, "Bf8");
    EXPECT_EQ(review.moves()[1].judgement.judgement, Judgement::none);
    EXPECT_EQ(review.moves()[1].judgement.cp_loss, 0);
    EXPECT_EQ(review.sides()[1].accuracy, 100.0);
    EXPECT_TRUE(review.moves()[1].better.empty());

    // Stopped at the first position: the last two moves are judged.
    std::map<int, Given> cut = table;
    cut.erase(0);
    calls = 0;
    analysis::Review stopped(e, game, given(cut, &calls));
    while (stopped.step()) {}
    EXPECT_TRUE(stopped.stopped());
    EXPECT_FALSE(stopped.done());
    EXPECT_EQ(stopped.searched(), 3);
    ASSERT_EQ(stopped.moves().size(), 2u);
    EXPECT_EQ(stopped.moves()[0].san, "Bf8");
    EXPECT_EQ(stopped.moves()[0].ply, 1u);
    EXPECT_FALSE(stopped.step());
}

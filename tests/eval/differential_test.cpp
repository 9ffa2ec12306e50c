// The engine's evaluation against the plain two-pass evaluation, with the
// pawn-file summary and material it leaves behind, at every node of the perft
// trees of the published positions and of random games.
#include "../board/walk.h"

#include <cstring>

#include "eval/eval.h"
#include "plain_eval.h"

using board_test::where;

namespace {

void compare_eval() {
    const int16_t fast = eval::eval();
    int16_t rank[2][10], pieces[2], pawns[2];
    std::memcpy(rank, eval::pawn_rank, sizeof rank);
    std::memcpy(pieces, eval::piece_mat, sizeof pieces);
    std::memcpy(pawns, eval::pawn_mat, sizeof pawns);
    ASSERT_EQ(fast, oracle::eval()) << where();
    ASSERT_EQ(std::memcmp(rank, eval::pawn_rank, sizeof rank), 0) << "pawn_rank" << where();
    ASSERT_EQ(std::memcmp(pieces, eval::piece_mat, sizeof pieces), 0) << "piece_mat" << where();
    ASSERT_EQ(std::memcmp(pawns, eval::pawn_mat, sizeof pawns), 0) << "pawn_mat" << where();
}

class EvalDifferentialTree : public ::testing::TestWithParam<board_test::WalkCase> {};

} // namespace

TEST_P(EvalDifferentialTree, MatchesThePlainEvaluation) {
    const auto& c = GetParam();
    board_test::set_up(c.fen);
    // One ply deeper than the board walk: evaluation is cheap to compare.
    board_test::walk_tree(c.depth + 1, compare_eval);
}

INSTANTIATE_TEST_SUITE_P(Positions, EvalDifferentialTree,
                         ::testing::ValuesIn(board_test::walk_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EvalDifferential, RandomGamesMatchThePlainEvaluation) {
    board_test::walk_games(200, 200, compare_eval);
}

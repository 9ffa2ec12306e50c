// The engine's evaluation against the plain two-pass evaluation, with the
// pawn-file summary and material it leaves behind, at every node of the perft
// trees of the published positions and of random games.
#include "../board/walk.h"

#include <cstring>

#include "eval/eval.h"
#include "plain_eval.h"

using board_test::where;

namespace {

// The engine's scratch, kept from node to node as a search keeps it, and the
// plain evaluation's.
eval::Scratch fast_scratch, plain_scratch;

void compare_eval() {
    const board::Position& pos = board_test::pos;
    const int16_t fast = eval::eval(pos, fast_scratch);
    ASSERT_EQ(fast, oracle::eval(pos, plain_scratch)) << where();
    const eval::Scratch &f = fast_scratch, &p = plain_scratch;
    ASSERT_EQ(std::memcmp(f.pawn_rank, p.pawn_rank, sizeof f.pawn_rank), 0)
        << "pawn_rank" << where();
    ASSERT_EQ(std::memcmp(f.piece_mat, p.piece_mat, sizeof f.piece_mat), 0)
        << "piece_mat" << where();
    ASSERT_EQ(std::memcmp(f.pawn_mat, p.pawn_mat, sizeof f.pawn_mat), 0) << "pawn_mat" << where();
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

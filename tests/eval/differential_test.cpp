// The engine's evaluation against the plain two-pass evaluation, with the
// pawn-file summary and material it leaves behind and the full evaluation's
// pawn terms, at every node of the perft trees of the published positions and
// of random games.
#include "../board/walk.h"

#include <cstring>

#include "eval/eval.h"
#include "plain_eval.h"

using board_test::where;

namespace {

// The engine's scratch, kept from node to node as a search keeps it, and the
// plain evaluation's.
eval::Scratch fast_scratch, plain_scratch;

// The full evaluation's pawn terms of colour c, square by square: the passed
// pawns (no enemy pawn before one on its file or a file beside), the doubled
// ones (all but one on each file) and the isolated ones (no own pawn on a
// file beside).
struct PawnTerms {
    uint64_t passed = 0;
    int doubled = 0, isolated = 0;
};
PawnTerms plain_pawn_terms(const board::Position& pos, int c) {
    const auto pawn = [&pos](int row, int col, int colour) {
        return col >= 0 && col < 8 && pos.color[8 * row + col] == colour &&
               pos.piece[8 * row + col] == board::PAWN;
    };
    PawnTerms t;
    for (int col = 0; col < 8; ++col) {
        int on_file = 0, beside = 0;
        for (int row = 0; row < 8; ++row) {
            on_file += pawn(row, col, c);
            beside += pawn(row, col - 1, c) + pawn(row, col + 1, c);
            if (!pawn(row, col, c)) continue;
            bool blocked = false;
            for (int ahead = c == board::LIGHT ? row - 1 : row + 1; ahead >= 0 && ahead < 8;
                 ahead += c == board::LIGHT ? -1 : 1)
                for (int f = col - 1; f <= col + 1; ++f) blocked |= pawn(ahead, f, c ^ 1);
            if (!blocked) t.passed |= uint64_t{1} << (8 * row + col);
        }
        if (on_file > 0) t.doubled += on_file - 1;
        if (on_file > 0 && beside == 0) t.isolated += on_file;
    }
    return t;
}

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
    for (const int c : {board::LIGHT, board::DARK}) {
        const PawnTerms t = plain_pawn_terms(pos, c);
        ASSERT_EQ(f.passed[c], t.passed) << "passed of colour " << c << where();
        ASSERT_EQ(f.doubled[c], t.doubled) << "doubled of colour " << c << where();
        ASSERT_EQ(f.isolated[c], t.isolated) << "isolated of colour " << c << where();
    }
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

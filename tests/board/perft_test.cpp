// Leaf counts of the legal move tree against the published values.
#include "fixture.h"

#include <stdexcept>

#include "board/perft.h"

using namespace board;
using board_test::pos;
using board_test::set_up;

namespace {

struct PerftCase {
    const char* name;
    const char* fen;
    std::vector<uint64_t> counts; // depth 1, 2, ...
};

// The mirrored position swaps the colours of the one before it, so its counts must be the same; a
// difference points to code that treats the two sides differently.
const PerftCase perft_cases[] = {
    {"initial", START_FEN, {20, 400, 8902, 197281, 4865609}},
    {"kiwipete",
     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     {48, 2039, 97862, 4085603}},
    {"rook_endgame_ep",
     "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
     {14, 191, 2812, 43238, 674624}},
    {"promotions_castling",
     "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
     {6, 264, 9467, 422333}},
    {"promotions_castling_mirrored",
     "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
     {6, 264, 9467, 422333}},
    {"discovered_check",
     "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
     {44, 1486, 62379, 2103487}},
    {"middlegame",
     "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
     {46, 2079, 89890, 3894594}},
};

// GoogleTest calls this to print a parameter, which keeps failure messages to the name of the
// position.
void PrintTo(const PerftCase& c, std::ostream* os) {
    *os << c.name;
}

class Perft : public ::testing::TestWithParam<PerftCase> {};

} // namespace

TEST_P(Perft, MatchesPublishedCounts) {
    const PerftCase& c = GetParam();
    set_up(c.fen);
    const auto before = board_test::Snapshot::take();
    // counts[0] belongs to depth 1, hence the d + 1.
    for (size_t d = 0; d < c.counts.size(); ++d)
        EXPECT_EQ(perft(pos, static_cast<int>(d + 1)), c.counts[d]) << c.name << " depth " << d + 1;
    EXPECT_EQ(board_test::Snapshot::take(), before);
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, without duplicates.
INSTANTIATE_TEST_SUITE_P(Positions, Perft, ::testing::ValuesIn(perft_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PerftDivide, SplitsByRootMoveInGenerationOrder) {
    set_up();
    std::vector<std::string> moves;
    uint64_t sum = 0;
    // The callback gets each legal root move with its own leaf count, so the counts must add up to
    // the total.
    const uint64_t total = perft_divide(pos, 3, [&](move_bytes m, uint64_t n) {
        moves.push_back(move_str(m));
        sum += n;
    });
    EXPECT_EQ(total, 8902u);
    EXPECT_EQ(sum, total);
    ASSERT_EQ(moves.size(), 20u);
    EXPECT_EQ(moves.front(), "a2a3");
    // The two castling records that gen lists after g1h3 are not legal here and are not reported.
    EXPECT_EQ(moves.back(), "g1h3");
}

TEST(Perft, TooDeepForTheStacksIsRefusedAndRestores) {
    set_up();
    const auto before = board_test::Snapshot::take();
    // 40 plies cannot fit below MAX_PLY.
    EXPECT_THROW(perft(pos, 40), std::length_error);
    EXPECT_EQ(board_test::Snapshot::take(), before);
}

// Leaf counts of the legal move tree against the published values, and of
// Chess960 positions against Stockfish's.
#include "fixture.h"

#include <stdexcept>

#include "board/perft.h"

using namespace board;
using board_test::pos;
using board_test::set_up;

namespace {

// One row of the tables below, run as a test of its own. The name becomes part of the test's name,
// so it must be unique within its table and hold only letters, digits and underscores.
struct PerftCase {
    const char* name;
    const char* fen;
    std::vector<uint64_t> counts; // depth 1, 2, ...
    // Needed where the castling field names rook files, as GBgb does for rooks on the g- and
    // b-files; the ordinary rows leave it out.
    bool chess960 = false;        // the FEN read for Chess960
};

// The mirrored row swaps the colours and the side to move of promotions_castling, so both must
// give 6, 264, 9467 and 422333. A difference between them points to code that treats the two sides
// unequally.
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

// Chess960 positions of every kind of castling: king and rook side by side,
// a rook on the king's destination, a king already on it, castling past the
// other rook, a castling rook that shields the king along the rank, castling
// out of, through and into check.
// Counts from Stockfish 15.1 with UCI_Chess960 (published_1 also from the
// published Chess960 tables).
const PerftCase chess960_perft_cases[] = {
    {"king_lands_on_rook_beside_it",
     "1r3kr1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1",
     {23, 439, 9836, 209468},
     true},
    {"king_stays_on_g1", "6kr/8/8/8/8/8/8/R5KR w HAh - 0 1", {24, 220, 4902, 71565}, true},
    {"rook_on_the_kings_destination",
     "2r1k2r/8/8/8/8/8/8/2R1K2R w HChc - 0 1",
     {25, 526, 12368, 275421},
     true},
    {"king_already_on_c1", "1rk4r/8/8/8/8/8/8/1RK4R w HBhb - 0 1", {24, 480, 10990, 238938}, true},
    {"through_the_other_rooks_square",
     "rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1",
     {20, 328, 6855, 138584},
     true},
    {"king_between_adjacent_rooks",
     "4rkr1/8/8/8/8/8/8/4RKR1 w GEge - 0 1",
     {20, 330, 6775, 135310},
     true},
    {"rook_shields_the_destination", "4k3/8/8/8/8/8/8/rR2K3 w B - 0 1", {8, 97, 1400, 21690}, true},
    {"rook_shields_the_king_staying", "4k3/8/8/8/8/8/8/rRK5 w B - 0 1", {5, 57, 821, 12489}, true},
    {"rook_beside_an_enemy_rook", "5k2/8/8/8/8/8/8/1K4Rr w G - 0 1", {10, 111, 1539, 22134}, true},
    {"into_check", "6k1/8/8/8/8/8/6r1/1K5R w H - 0 1", {14, 211, 2845, 43469}, true},
    {"through_check", "1k6/8/8/8/8/8/6b1/RK5R w HA - 0 1", {24, 269, 6459, 73992}, true},
    {"rook_home_attacked", "1k6/8/8/8/8/2b5/8/RK5R w HA - 0 1", {23, 301, 7317, 87396}, true},
    {"out_of_check_by_a_rook", "1k6/8/8/8/8/8/8/RK2r2R w HA - 0 1", {4, 56, 1251, 18545}, true},
    {"out_of_check_by_a_queen", "2k5/8/8/8/8/8/8/R2K1q1R w HA - 0 1", {3, 57, 1150, 24618}, true},
    {"black_king_stays_on_c8",
     "1rk1r3/8/8/8/8/8/8/R2KR3 b EAeb - 0 1",
     {24, 451, 10331, 222368},
     true},
    {"published_1",
     "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
     {21, 528, 12189, 326672},
     true},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PerftCase. Without it a parameter would be printed as raw bytes.
void PrintTo(const PerftCase& c, std::ostream* os) {
    *os << c.name;
}

class Perft : public ::testing::TestWithParam<PerftCase> {};

} // namespace

TEST_P(Perft, MatchesPublishedCounts) {
    const PerftCase& c = GetParam();
    set_up(c.fen, c.chess960);
    const auto before = board_test::Snapshot::take();
    // The index is one less than the depth: for "initial", d = 2 runs perft to depth 3 and expects
    // 8902. The position is not set up again between depths, so each run relies on the one before
    // having taken back all its moves.
    for (size_t d = 0; d < c.counts.size(); ++d)
        EXPECT_EQ(perft(pos, static_cast<int>(d + 1)), c.counts[d]) << c.name << " depth " << d + 1;
    // Compares the board, side, rights, counters and both keys; the move lists and history records
    // are not part of a Snapshot.
    EXPECT_EQ(board_test::Snapshot::take(), before);
}

// Each table gets its own prefix, giving names such as
// Positions/Perft.MatchesPublishedCounts/kiwipete, so one table or one row can be run through a
// filter.
INSTANTIATE_TEST_SUITE_P(Positions, Perft, ::testing::ValuesIn(perft_cases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Chess960, Perft, ::testing::ValuesIn(chess960_perft_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PerftDivide, SplitsByRootMoveInGenerationOrder) {
    set_up();
    std::vector<std::string> moves;
    uint64_t sum = 0;
    // The callback gets each root move with the leaves below it, so the 20 shares must add up to
    // the returned total, the same 8902 that the "initial" row has for depth 3.
    const uint64_t total = perft_divide(pos, 3, [&](move_bytes m, uint64_t n) {
        moves.push_back(move_str(m));
        sum += n;
    });
    EXPECT_EQ(total, 8902u);
    EXPECT_EQ(sum, total);
    ASSERT_EQ(moves.size(), 20u);
    // The first and last moves pin the order of the report, so a change in the order of generation
    // fails here even when every count is still right.
    EXPECT_EQ(moves.front(), "a2a3");
    EXPECT_EQ(moves.back(), "g1h3");
}

// A plain TEST, run once and without a parameter, although it shares the suite name Perft with the
// parameterised cases. The full tree could never be counted, so the test ends only because the
// refusal comes early.
TEST(Perft, TooDeepForTheStacksIsRefusedAndRestores) {
    set_up();
    const auto before = board_test::Snapshot::take();
    // 40 plies cannot fit below MAX_PLY.
    EXPECT_THROW(perft(pos, 40), std::length_error);
    // The exception must leave no move made on the shared position: ply, hply and the keys have to
    // be as they were before the call.
    EXPECT_EQ(board_test::Snapshot::take(), before);
}

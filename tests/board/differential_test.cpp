// The fast attack test, king squares, hash updates and perft's legal-move
// count against the plain algorithms, at every node of the perft trees of the
// published positions and of random games.
#include "walk.h"

#include <cstdio>
#include <cstdlib>

#include "board/attack.h"
#include "board/chess960.h"
#include "board/makemove.h"
#include "board/perft.h"
#include "oracle.h"
#include "support/process.h"

using namespace board;
using board_test::pos;
using board_test::where;

namespace {

// attack for every square and side, in_check and the king squares.
void compare_attacks() {
    for (int s : {LIGHT, DARK}) {
        ASSERT_EQ(king_square(pos, s), oracle::king_square(pos, s)) << "side " << s << where();
        ASSERT_EQ(in_check(pos, s), oracle::in_check(pos, s)) << "side " << s << where();
        for (int sq = 0; sq < 64; ++sq)
            ASSERT_EQ(attack(pos, sq, s), oracle::attack(pos, sq, s))
                << "square " << sq << " side " << s << where();
    }
}

// The hash and the 64-bit key of the position against those computed from
// scratch.
void compare_hash() {
    ASSERT_EQ(pos.hash, oracle::hash(pos)) << where();
    ASSERT_EQ(pos.zobrist, oracle::zobrist(pos)) << where();
}

// The moves of the current position that makemove accepts.
uint64_t plain_legal_count() {
    gen(pos);
    uint64_t n = 0;
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
        if (makemove(pos, pos.gen_dat[i].m.b)) ++n, takeback(pos);
    return n;
}

// The same two plies deep: every legal move made, then its replies counted.
uint64_t plain_two_ply_count() {
    gen(pos);
    uint64_t n = 0;
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
        if (makemove(pos, pos.gen_dat[i].m.b)) n += plain_legal_count(), takeback(pos);
    return n;
}

// perft's bulk count of one ply, and its two-ply count that makes the moves
// it proves legal without makemove's test, against making every move; the
// position unchanged by all of them.
void compare_count() {
    const auto before = board_test::Snapshot::take();
    ASSERT_EQ(perft(pos, 1), plain_legal_count()) << where();
    ASSERT_EQ(board_test::Snapshot::take(), before) << where();
    ASSERT_EQ(perft(pos, 2), plain_two_ply_count()) << where();
    ASSERT_EQ(board_test::Snapshot::take(), before) << where();
}

// The hash after the move against a full computation, and after taking the
// move back against the hash the position had before it.
void compare_make_and_takeback(move_bytes) {
    compare_hash();
    const uint16_t after = pos.hash;
    const hist_t& h = pos.hist_dat[pos.hply - 1];
    const move_bytes m = h.m.b;
    const uint16_t before = h.hash;
    takeback(pos);
    EXPECT_EQ(pos.hash, before) << where();
    EXPECT_EQ(pos.hash, oracle::hash(pos)) << where();
    compare_attacks();
    ASSERT_EQ(makemove(pos, m), 1) << where();
    EXPECT_EQ(pos.hash, after) << where();
    // make_legal leaves exactly what makemove leaves, and takes back alike.
    const auto made = board_test::Snapshot::take();
    takeback(pos);
    const auto unmade = board_test::Snapshot::take();
    make_legal(pos, m);
    ASSERT_EQ(board_test::Snapshot::take(), made) << where();
    takeback(pos);
    ASSERT_EQ(board_test::Snapshot::take(), unmade) << where();
    ASSERT_EQ(makemove(pos, m), 1) << where();
}

class DifferentialTree : public ::testing::TestWithParam<board_test::WalkCase> {};

} // namespace

TEST_P(DifferentialTree, PerftTreeMatchesThePlainAlgorithms) {
    const auto& c = GetParam();
    board_test::set_up(c.fen, c.chess960);
    board_test::walk_tree(
        c.depth,
        [] {
            compare_attacks();
            compare_hash();
            compare_count();
        },
        compare_make_and_takeback);
}

INSTANTIATE_TEST_SUITE_P(Positions, DifferentialTree, ::testing::ValuesIn(board_test::walk_cases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Chess960, DifferentialTree,
                         ::testing::ValuesIn(board_test::chess960_walk_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Differential, RandomGamesMatchThePlainAlgorithms) {
    board_test::walk_games(
        60, 160,
        [] {
            compare_attacks();
            compare_hash();
            compare_count();
        },
        compare_make_and_takeback);
}

TEST(Differential, RandomChess960GamesMatchThePlainAlgorithms) {
    board_test::walk_games(
        40, 160,
        [] {
            compare_attacks();
            compare_hash();
            compare_count();
        },
        compare_make_and_takeback, board_test::chess960_walk_cases);
}

TEST(Differential, KingSquareFollowsPiecesPlacedByHand) {
    // A writer that bypasses makemove leaves the remembered square behind;
    // the answer must still be the board's.
    board_test::set_up("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(king_square(pos, LIGHT), 60);
    pos.color[60] = pos.piece[60] = EMPTY;
    EXPECT_EQ(king_square(pos, LIGHT), -1);
    EXPECT_EQ(in_check(pos, LIGHT), 1);
    pos.color[35] = LIGHT, pos.piece[35] = KING;
    EXPECT_EQ(king_square(pos, LIGHT), 35);
    pos.color[3] = DARK, pos.piece[3] = ROOK;
    EXPECT_EQ(in_check(pos, LIGHT), 1);
    pos.color[35] = pos.piece[35] = EMPTY;
    pos.color[61] = LIGHT, pos.piece[61] = KING;
    EXPECT_EQ(king_square(pos, LIGHT), 61);
    EXPECT_EQ(in_check(pos, LIGHT), 0);
}

TEST(Differential, PerftCountsBoardsChangedByHand) {
    // Boards that FEN refuses but tests and callers can write: castling
    // rights without the rook at home, and a side without its king.
    struct Case {
        const char* fen;
        int sq;       // the square written by hand
        int16_t c, p; // what it gets
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 63, EMPTY, EMPTY},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 56, EMPTY, EMPTY},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 63, LIGHT, KNIGHT},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 0, EMPTY, EMPTY},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", 60, EMPTY, EMPTY},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", 4, EMPTY, EMPTY},
    };
    for (const auto& c : cases) {
        board_test::set_up(c.fen);
        pos.color[c.sq] = c.c;
        pos.piece[c.sq] = c.p;
        compare_count();
        compare_attacks();
    }
}

namespace {

// stockfish's totals of `go perft` for each FEN and depth, the FENs read for
// Chess960 (UCI_Chess960) when `chess960`; fewer when it cannot run.
std::vector<uint64_t> stockfish_perfts(const std::vector<std::pair<std::string, int>>& runs,
                                       bool chess960) {
    std::string input = chess960 ? "setoption name UCI_Chess960 value true\n" : "";
    for (const auto& [fen, depth] : runs)
        input += "position fen " + fen + "\ngo perft " + std::to_string(depth) + "\n";
    const test_support::Outcome r = test_support::run(STOCKFISH, {}, input + "quit\n");
    std::vector<uint64_t> totals;
    for (std::size_t at = r.out.find("Nodes searched: "); at != std::string::npos;
         at = r.out.find("Nodes searched: ", at + 1))
        totals.push_back(std::strtoull(r.out.c_str() + at + 16, nullptr, 10));
    return totals;
}

// Our perft of each run against stockfish's.
void expect_stockfishs_perfts(const std::vector<std::pair<std::string, int>>& runs, bool chess960) {
    const std::vector<uint64_t> theirs = stockfish_perfts(runs, chess960);
    ASSERT_EQ(theirs.size(), runs.size())
        << "stockfish answered " << theirs.size() << " of " << runs.size();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        board_test::set_up(runs[i].first.c_str(), chess960);
        EXPECT_EQ(perft(pos, runs[i].second), theirs[i]) << runs[i].first;
    }
}

bool have_stockfish() {
    std::FILE* f = std::fopen(STOCKFISH, "r");
    const bool there = f != nullptr;
    if (there) std::fclose(f);
    return there;
}

} // namespace

TEST(Differential, PerftAgreesWithStockfish) {
    if (!have_stockfish())
        GTEST_SKIP() << STOCKFISH << " is not installed (apt-get install stockfish)";
    std::vector<std::pair<std::string, int>> runs;
    for (const auto& c : board_test::walk_cases) runs.emplace_back(c.fen, c.depth + 1);
    expect_stockfishs_perfts(runs, false);
}

// Every 19th start position (52 with the ordinary one and the last) and the
// Chess960 walk positions, to depth 5.
TEST(Differential, Chess960PerftAgreesWithStockfish) {
    if (!have_stockfish())
        GTEST_SKIP() << STOCKFISH << " is not installed (apt-get install stockfish)";
    constexpr int DEPTH = 5;
    std::vector<std::pair<std::string, int>> runs;
    for (int n = 0; n < CHESS960_POSITIONS; n += 19) runs.emplace_back(chess960_fen(n), DEPTH);
    runs.emplace_back(chess960_fen(CHESS960_ORDINARY), DEPTH);
    runs.emplace_back(chess960_fen(CHESS960_POSITIONS - 1), DEPTH);
    for (const auto& c : board_test::chess960_walk_cases) runs.emplace_back(c.fen, DEPTH);
    expect_stockfishs_perfts(runs, true);
}

// The sums kept move by move equal the sums computed whole from the board,
// at every node of the published perft trees and of Chess960 ones (castling,
// en passant and promotions of every kind among them) and along random games with makes,
// takebacks and null moves; the scores from them equal the trainer's.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../board/walk.h"
#include "board/attack.h"
#include "network_bytes.h"
#include "nnue/accumulator.h"

namespace {

using board_test::pos;

constexpr int DEPTH = 140;

// The published perft positions and the Chess960 ones, where castling moves
// a rook from any square of the first rank, and the king may stay put.
const std::vector<board_test::WalkCase>& all_walk_cases() {
    static const std::vector<board_test::WalkCase> cases = [] {
        std::vector<board_test::WalkCase> v(std::begin(board_test::walk_cases),
                                            std::end(board_test::walk_cases));
        v.insert(v.end(), std::begin(board_test::chess960_walk_cases),
                 std::end(board_test::chess960_walk_cases));
        return v;
    }();
    return cases;
}

// The top entry's sums against a whole refresh, both sides' points of view.
void expect_same_as_refresh(nnue::Accumulators& acc, const nnue::Network& net) {
    std::vector<int16_t> whole(net.hidden());
    for (int p = 0; p < 2; ++p) {
        nnue::Accumulators::refresh(net, pos, p, whole.data(), nnue::portable_kernels());
        const int16_t* kept = acc.sums(pos, p);
        ASSERT_TRUE(std::equal(whole.begin(), whole.end(), kept))
            << "perspective " << p << board_test::where();
    }
}

// Every node below the position, `depth` plies deep, evaluated only where
// `every` says, so that entries are also brought up over several moves.
void walk(nnue::Accumulators& acc, const nnue::Network& net, int depth, int every, int& node) {
    if (++node % every == 0) expect_same_as_refresh(acc, net);
    if (depth == 0 || ::testing::Test::HasFatalFailure()) return;
    board::gen(pos);
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        if (!board::makemove(pos, pos.gen_dat[i].m.b)) continue;
        acc.push(pos);
        walk(acc, net, depth - 1, every, node);
        board::takeback(pos);
        acc.pop();
    }
}

TEST(Accumulators, KeptSumsEqualWholeOnesOverThePerftTrees) {
    const auto net = nnue_test::network({.hidden = 64});
    ASSERT_TRUE(net);
    for (const nnue::Kernels* k : nnue::available_kernels()) {
        for (const int every : {1, 3}) {
            for (const auto& c : all_walk_cases()) {
                board_test::set_up(c.fen, c.chess960);
                nnue::Accumulators acc(DEPTH);
                acc.set_kernels(*k);
                acc.set_network(net.get());
                acc.reset(pos);
                int node = 0;
                walk(acc, *net, c.depth, every, node);
                ASSERT_FALSE(HasFatalFailure()) << c.name << " on " << k->name;
            }
        }
    }
}

TEST(Accumulators, KeptSumsEqualWholeOnesAlongRandomGames) {
    // Each game goes forward and back at random, with null moves, and
    // evaluates at random plies, sometimes several moves above the last
    // entry evaluated.
    const auto net = nnue_test::network({.hidden = 128, .seed = 3});
    ASSERT_TRUE(net);
    std::mt19937 rng(99);
    nnue::Accumulators acc(DEPTH);
    acc.set_network(net.get());
    int checked = 0;
    for (int game = 0; game < 200; ++game) {
        const board_test::WalkCase& c = all_walk_cases()[game % all_walk_cases().size()];
        board_test::set_up(c.fen, c.chess960);
        acc.reset(pos);
        std::vector<bool> null;
        for (int step = 0; step < 400; ++step) {
            const unsigned roll = rng() % 10;
            if (roll < 3 && !null.empty()) {
                null.back() ? board::take_null(pos) : board::takeback(pos);
                null.pop_back();
                acc.pop();
            } else if (null.size() < DEPTH - 1 && !board::hist_full(pos)) {
                if (roll == 3 && !board::in_check(pos, pos.side)) {
                    board::make_null(pos);
                    acc.push_null();
                    null.push_back(true);
                } else {
                    board::gen_t list[board::MAX_GEN_MOVES];
                    const int n = board::gen_into(pos, list, false);
                    std::vector<board::move_bytes> legal;
                    for (int i = 0; i < n; ++i)
                        if (board::makemove(pos, list[i].m.b))
                            legal.push_back(list[i].m.b), board::takeback(pos);
                    if (legal.empty()) continue;
                    board::makemove(pos, legal[rng() % legal.size()]);
                    acc.push(pos);
                    null.push_back(false);
                }
            }
            if (rng() % 3 == 0) {
                expect_same_as_refresh(acc, *net);
                ASSERT_FALSE(HasFatalFailure());
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 20000);
}

// The trainer's own check of a small network it made: for held-out
// positions the float network's score and its integer one. The engine's
// integer score must be the trainer's exactly, and both within the bound
// of the float one.
TEST(Accumulators, ScoresEqualTheTrainersIntegerOnesNearItsFloatOnes) {
    std::string error;
    const auto net = nnue::Network::read_file(NNUE_TEST_DATA "/small.nnue", error);
    ASSERT_TRUE(net) << error;
    std::ifstream in(NNUE_TEST_DATA "/small-check.txt");
    ASSERT_TRUE(in);
    nnue::Accumulators acc(DEPTH);
    acc.set_network(net.get());
    constexpr double BOUND_CP = 15;
    int lines = 0;
    double total = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string fen, fl, integer;
        std::getline(fields, fen, ';');
        std::getline(fields, fl, ';');
        std::getline(fields, integer, ';');
        board_test::set_up(fen.c_str());
        acc.reset(pos);
        const int score = acc.evaluate(pos);
        EXPECT_EQ(score, std::stoi(integer)) << fen;
        EXPECT_NEAR(score, std::stod(fl), BOUND_CP) << fen;
        total += std::abs(score - std::stod(fl));
        ++lines;
    }
    EXPECT_GE(lines, 50);
    EXPECT_LT(total / lines, 5.0);
}

} // namespace

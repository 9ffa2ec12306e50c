// The full search and its transposition table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "nnue/network.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

using search::TranspositionTable;
using search::TTEntry;

// True when the table holds an entry for `key`.
bool holds(const TranspositionTable& tt, uint64_t key) {
    TTEntry e;
    return tt.probe(key, e);
}

// The full search of a test: its table, its requests and its threads.
struct Full {
    TranspositionTable tt;
    search::Control control;
    search::Threads threads{tt, control};
};

TEST(TranspositionTable, MateScoresAreStoredRelativeToTheNode) {
    constexpr int bound = search::MATE_BOUND;
    struct Case {
        int score, ply, stored;
    };
    // A mate in 5 plies from the root, seen at ply 3, is a mate in 2 from
    // there; a mated score likewise; ordinary scores stay as they are.
    const Case cases[] = {
        {search::MATE - 5, 3, search::MATE - 2},
        {-search::MATE + 6, 4, -search::MATE + 2},
        {250, 7, 250},
        {-bound, 7, -bound},
    };
    for (const Case& c : cases) {
        const int16_t stored = search::score_to_tt(c.score, c.ply, bound);
        EXPECT_EQ(stored, c.stored) << c.score << " at ply " << c.ply;
        EXPECT_EQ(search::score_from_tt(stored, c.ply, bound), c.score);
    }
    // Read along a path two plies longer, the same mate is two plies further.
    EXPECT_EQ(search::score_from_tt(search::score_to_tt(search::MATE - 5, 3, bound), 5, bound),
              search::MATE - 7);
}

TEST(TranspositionTable, ReplacementInOneBucket) {
    // A table of one bucket: every key goes to it.
    TranspositionTable tt;
    ASSERT_TRUE(tt.resize(0));
    ASSERT_EQ(tt.buckets(), 1u);
    auto key = [](uint64_t n) { return n << 40; };
    const board::move_bytes m{8, 16, 0, 0};
    const int depths[] = {5, 3, 8, 6};
    for (uint64_t k = 0; k < 4; ++k)
        tt.store(key(k), m, static_cast<int16_t>(k), 0, depths[k], search::BOUND_EXACT);
    for (uint64_t k = 0; k < 4; ++k) ASSERT_TRUE(holds(tt, key(k))) << k;
    EXPECT_FALSE(holds(tt, key(9)));

    // A fifth position takes the place of the shallowest.
    tt.store(key(4), m, 4, 0, 1, search::BOUND_LOWER);
    EXPECT_FALSE(holds(tt, key(1)));
    EXPECT_TRUE(holds(tt, key(4)));

    // In the next search a shallow new entry is kept before deep old ones.
    tt.new_search();
    tt.store(key(5), m, 5, 0, 1, search::BOUND_LOWER); // over key 4, the shallowest
    tt.store(key(6), m, 6, 0, 2, search::BOUND_LOWER); // over key 0, the shallowest old one
    EXPECT_FALSE(holds(tt, key(4)));
    EXPECT_FALSE(holds(tt, key(0)));
    EXPECT_TRUE(holds(tt, key(5)));
    EXPECT_TRUE(holds(tt, key(2)));

    // The same position: a result without a move keeps the stored move, and
    // a much shallower bound does not replace an exact entry of this search.
    tt.store(key(7), m, 70, 0, 9, search::BOUND_EXACT); // over key 3
    tt.store(key(7), board::move_bytes{}, 71, 0, 10, search::BOUND_UPPER);
    TTEntry e;
    ASSERT_TRUE(tt.probe(key(7), e));
    EXPECT_EQ(e.score, 71);
    EXPECT_TRUE(e.move == m);
    EXPECT_EQ(e.depth, 11);
    EXPECT_EQ(e.age_bound & 3, search::BOUND_UPPER);
    tt.store(key(7), m, 72, 0, 11, search::BOUND_EXACT);
    tt.store(key(7), m, 73, 0, 2, search::BOUND_LOWER);
    ASSERT_TRUE(tt.probe(key(7), e));
    EXPECT_EQ(e.score, 72);

    // hashfull counts this search's entries; clear empties the table.
    EXPECT_EQ(tt.hashfull(), 750);
    tt.clear();
    EXPECT_FALSE(holds(tt, key(7)));
    EXPECT_EQ(tt.hashfull(), 0);
}

// Every report of a full search to `depth` from `fen`.
std::vector<search::Iteration> reports(Full& fs, const char* fen, int depth,
                                       std::vector<std::vector<std::string>>* lines = nullptr) {
    search_test::set_up(fen);
    std::vector<search::Iteration> out;
    search::Limits limits;
    limits.depth = depth;
    limits.budget_ms.reset();
    fs.threads.run(search_test::pos, limits, [&](const search::Iteration& it) {
        out.push_back(it);
        if (lines) {
            std::vector<std::string> line;
            for (int i = 0; i < it.pv_length; ++i) line.push_back(board::move_str(it.pv[i].b));
            lines->push_back(line);
        }
    });
    return out;
}

TEST(FullSearch, MultiPVLinesAreDistinctAndOrdered) {
    Full fs;
    fs.threads.set_multipv(4);
    std::vector<std::vector<std::string>> lines;
    const auto its = reports(
        fs, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 6, &lines);
    ASSERT_EQ(its.size(), 24u);
    for (size_t d = 0; d < 6; ++d) {
        std::set<std::string> first;
        for (size_t k = 0; k < 4; ++k) {
            const auto& it = its[4 * d + k];
            EXPECT_EQ(it.depth, static_cast<int>(d) + 1);
            EXPECT_EQ(it.multipv, static_cast<int>(k) + 1);
            ASSERT_GT(it.pv_length, 0);
            first.insert(lines[4 * d + k][0]);
            if (k > 0) {
                EXPECT_LE(it.score, its[4 * d + k - 1].score) << d << ' ' << k;
            }
        }
        EXPECT_EQ(first.size(), 4u) << "depth " << d + 1;
    }
    // With fewer legal moves than lines, one line per move.
    const auto few = reports(fs, "7k/8/8/8/8/8/8/K7 w - - 0 1", 2);
    ASSERT_EQ(few.size(), 6u);
    EXPECT_EQ(few.back().multipv, 3);
}

TEST(FullSearch, FindsMatesAndReportsThemOnlyWhereTheLineMates) {
    struct Case {
        const char* fen;
        int depth;
        int16_t score;
        const char* best;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 4, search::MATE - 1, "d1d8"},
        // Mate in two: 1.Kb6 Kb8 2.Rh8# (or 1.Kc7 Ka7 2.Ra1#).
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 6, search::MATE - 3, nullptr},
        // Mated in one: 1...Kb8 2.Rh8#.
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 4, -search::MATE + 2, "a8b8"},
    };
    for (const Case& c : cases) {
        Full fs;
        std::vector<std::vector<std::string>> lines;
        const auto its = reports(fs, c.fen, c.depth, &lines);
        ASSERT_FALSE(its.empty()) << c.fen;
        const auto& last = its.back();
        EXPECT_EQ(last.score, c.score) << c.fen;
        EXPECT_TRUE(last.mate) << c.fen;
        EXPECT_EQ(static_cast<int>(lines.back().size()), search::MATE - std::abs(c.score));
        if (c.best) {
            EXPECT_EQ(lines.back()[0], c.best) << c.fen;
        }
    }
}

TEST(FullSearch, DrawsByTheFiftyMoveRuleAndStalemate) {
    Full fs;
    // A rook up, but the next move ends the game drawn.
    auto its = reports(fs, "8/8/4k3/8/8/4K3/4R3/8 w - - 99 80", 4);
    ASSERT_FALSE(its.empty());
    EXPECT_EQ(its.back().score, 0);
    // Stalemate: no move, score 0, no mate.
    its = reports(fs, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 4);
    ASSERT_EQ(its.size(), 1u);
    EXPECT_EQ(its[0].score, 0);
    EXPECT_FALSE(its[0].mate);
    EXPECT_EQ(its[0].pv_length, 0);
}

TEST(FullSearch, PositionsWhereNoSideCanMateScoreZeroAtEveryDepth) {
    const char* dead[] = {
        "8/8/3k4/8/8/4K3/8/8 w - - 0 1",     // bare kings
        "8/8/3k4/8/8/4K3/8/8 b - - 0 1",     // the other to move
        "8/8/3k4/8/8/4KN2/8/8 w - - 0 1",    // a knight
        "8/8/3k4/8/8/4K3/8/1b6 w - - 0 1",   // a bishop
        "8/8/3k4/8/8/4K3/8/1b6 b - - 0 1",   // a bishop, its side to move
        "8/8/8/1k6/2B5/8/8/1K6 b - - 0 1",   // a bishop giving check
        "8/8/3k4/4b3/8/2BKB3/8/8 w - - 0 1", // bishops of both sides, all on dark squares
        // A pawn the king takes, into bare kings: no other move is as good.
        "7k/8/8/3p4/4K3/8/8/8 w - - 0 1",
    };
    for (const char* fen : dead) {
        Full fs;
        const auto its = reports(fs, fen, 8);
        ASSERT_EQ(its.size(), 8u) << fen;
        for (const auto& it : its) EXPECT_EQ(it.score, 0) << fen << " depth " << it.depth;
    }
    // Where a mate can be played the side with the men stays ahead.
    const char* alive[] = {
        "8/8/3k4/8/8/3BB3/4K3/8 w - - 0 1", // bishops on both colours
        "8/8/3k4/8/8/4K3/8/R7 w - - 0 1",   // a rook
        "8/8/3k4/8/8/4K3/3P4/8 w - - 0 1",  // a pawn, which may become a queen
    };
    for (const char* fen : alive) {
        Full fs;
        for (const auto& it : reports(fs, fen, 8))
            EXPECT_GT(it.score, 0) << fen << " depth " << it.depth;
    }
}

TEST(FullSearch, PlaysOnlyTheRootMovesGivenAndLeavesThePositionAsItWas) {
    Full fs;
    search_test::set_up();
    const board_test::Snapshot before = board_test::Snapshot::take();
    search::Limits limits;
    limits.depth = 5;
    limits.budget_ms.reset();
    board::Position& pos = search_test::pos;
    board::gen(pos);
    for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i)
        if (board::move_str(pos.gen_dat[i].m.b) == "a2a3")
            limits.root_moves.push_back(pos.gen_dat[i].m);
    ASSERT_EQ(limits.root_moves.size(), 1u);
    const search::Answer a = fs.threads.run(pos, limits);
    EXPECT_EQ(board::move_str(a.best.b), "a2a3");
    EXPECT_EQ(board_test::Snapshot::take(), before);
}

TEST(FullSearch, StopsAtTheNodeLimitAfterTheFirstIteration) {
    Full fs;
    search_test::set_up();
    search::Limits limits;
    limits.depth = 64;
    limits.budget_ms.reset();
    limits.nodes = 5000;
    int depth = 0;
    const search::Answer a = fs.threads.run(search_test::pos, limits,
                                            [&](const search::Iteration& it) { depth = it.depth; });
    EXPECT_GE(depth, 1);
    EXPECT_LT(depth, 64);
    EXPECT_LT(fs.threads.nodes(), 5000u + 1024u);
    EXPECT_NE(a.best.u(), 0);
}

// The network built into the program, which the engine's full search scores
// with.
std::unique_ptr<nnue::Network> built_in_network() {
    std::string error;
    auto net = nnue::Network::embedded(error);
    EXPECT_TRUE(net) << error;
    return net;
}

TEST(FullSearch, BenchSignature) {
    // Without a network the hand-written fuller evaluation scores, with the
    // signature it had; the network's sums follow the search's every move.
    Full fs;
    EXPECT_EQ(fs.threads.bench().nodes, 1290471u);
    const auto net = built_in_network();
    ASSERT_TRUE(net);
    fs.threads.set_network(net.get());
    EXPECT_EQ(fs.threads.bench().nodes, 1193339u);
    fs.threads.set_network(nullptr);
    EXPECT_EQ(fs.threads.bench().nodes, 1290471u);
}

// The static score the search reports is the network's, held within the
// mate bounds, and the hand-written one without a network.
TEST(FullSearch, StaticScoreIsTheNetworksWhenItHasOne) {
    Full fs;
    search_test::set_up();
    const int handwritten = fs.threads.evaluate(search_test::pos);
    const auto net = built_in_network();
    ASSERT_TRUE(net);
    fs.threads.set_network(net.get());
    const int scored = fs.threads.evaluate(search_test::pos);
    EXPECT_LT(std::abs(scored), search::MATE_BOUND);
    EXPECT_NE(scored, handwritten);
    fs.threads.set_network(nullptr);
    EXPECT_EQ(fs.threads.evaluate(search_test::pos), handwritten);
}

// The strength levels search with the static evaluation alone, as they did
// when their ratings were measured: on it the benchmark searches the nodes it
// searched before the fuller evaluation and the network, but where positions
// that no side can mate now score 0.
TEST(FullSearch, PlainEvaluationKeepsTheMeasuredSearch) {
    Full fs;
    const auto net = built_in_network();
    fs.threads.set_network(net.get());
    fs.threads.set_plain_evaluation(true);
    EXPECT_EQ(fs.threads.bench().nodes, 1335634u);
}

} // namespace

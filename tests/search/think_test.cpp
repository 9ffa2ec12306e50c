// The search driver: iterative deepening, its end conditions and abandonment.
#include "search/think.h"

#include "board/attack.h"
#include "fixture.h"

using board_test::play;
using board_test::Snapshot;
using search_test::pv_texts;
using search_test::set_up;

namespace {

std::vector<search::Iteration> think_reports() {
    std::vector<search::Iteration> out;
    search::think([&](const search::Iteration& it) { out.push_back(it); });
    return out;
}

// Plays row 0 of the principal variation and tells whether it ends in mate.
bool pv_mates() {
    const int n = search::pv_length[0];
    int made = 0;
    for (; made < n; ++made) {
        board::gen();
        bool legal = false;
        for (int i = board::first_move[board::ply]; i < board::first_move[board::ply + 1]; ++i)
            if (board::gen_dat[i].m.b == search::pv[0][made].b) {
                legal = board::makemove(board::gen_dat[i].m.b);
                break;
            }
        if (!legal) break;
    }
    bool mate = made == n && board::in_check(board::side);
    if (mate) {
        board::gen();
        for (int i = board::first_move[board::ply]; i < board::first_move[board::ply + 1]; ++i)
            if (board::makemove(board::gen_dat[i].m.b)) board::takeback(), mate = false;
    }
    while (board::ply > 0) board::takeback();
    return mate;
}

} // namespace

TEST(Think, NoIterationBelowDepthOne) {
    for (int16_t depth : {0, -3}) {
        set_up();
        search::max_depth = depth;
        EXPECT_TRUE(think_reports().empty());
        EXPECT_EQ(search::pv[0][0].b, board::move_bytes{});
        EXPECT_EQ(search::nodes, 0);
    }
}

TEST(Think, FindsMates) {
    struct Case {
        const char* fen;
        int16_t score;
        size_t iterations; // the deepening ends at the mate
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 9999, 2},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 9997, 4},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", -9998, 3},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        search::max_depth = 8;
        const auto reports = think_reports();
        ASSERT_EQ(reports.size(), c.iterations) << c.fen;
        EXPECT_EQ(reports.back().score, c.score) << c.fen;
        EXPECT_EQ(reports.back().depth, static_cast<int>(c.iterations));
        EXPECT_EQ(board::ply, 0);
        if (c.score > 0) {
            EXPECT_TRUE(pv_mates()) << c.fen;
        }
    }
}

TEST(Think, NoLegalMove) {
    // Mated: the first iteration's -10000 ends the deepening.
    set_up("7k/8/8/8/8/8/1r6/Kr6 w - - 0 1");
    search::max_depth = 5;
    auto reports = think_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].score, -10000);
    EXPECT_EQ(search::pv[0][0].b, board::move_bytes{});

    // Stalemated: 0 in every iteration up to the limit.
    set_up("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    search::max_depth = 5;
    reports = think_reports();
    ASSERT_EQ(reports.size(), 5u);
    for (const auto& r : reports) EXPECT_EQ(r.score, 0);
    EXPECT_EQ(search::pv[0][0].b, board::move_bytes{});
}

TEST(Think, ReportsEachIteration) {
    set_up();
    search::max_depth = 4;
    const auto reports = think_reports();
    ASSERT_EQ(reports.size(), 4u);
    uint64_t last = 0;
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].depth, static_cast<int>(i + 1));
        EXPECT_GT(reports[i].nodes, last);
        EXPECT_GE(reports[i].pv_length, 1);
        last = reports[i].nodes;
    }
    EXPECT_EQ(last, search::nodes_total);
    EXPECT_EQ(static_cast<int16_t>(last), search::nodes);
    EXPECT_EQ(reports.back().pv[0].b, search::pv[0][0].b);
    // Depth 1 from the initial position: 21 nodes, d2d4 for +48.
    EXPECT_EQ(reports[0].nodes, 21u);
    EXPECT_EQ(reports[0].score, 48);
}

TEST(Think, AbandonedSearchRestoresThePosition) {
    for (bool by_clock : {false, true}) {
        set_up();
        play({"e2e4", "e7e5", "g1f3", "b8c6"});
        const Snapshot before = Snapshot::take();
        const std::vector<board::hist_t> records(board::hist_dat, board::hist_dat + board::hply);
        search::max_depth = 10;
        if (by_clock) {
            search::use_clock = true;
            search::max_time = 0;
        } else {
            search::stop_request = true;
        }
        const auto reports = think_reports();
        search::stop_request = false;
        EXPECT_EQ(search::stop_search, 1);
        EXPECT_EQ(search::nodes, 1024) << "abandoned at the first check";
        EXPECT_LT(reports.size(), 10u);
        EXPECT_TRUE(Snapshot::take() == before);
        for (int i = 0; i < board::hply; ++i) {
            EXPECT_EQ(board::hist_dat[i].m.b, records[i].m.b);
            EXPECT_EQ(board::hist_dat[i].hash, records[i].hash);
        }
        EXPECT_NE(search::pv[0][0].u(), 0) << "the best move of the last iteration";
    }
}

TEST(Think, FirstIterationCanBeMadeToComplete) {
    // Depth 1 here takes more than 1024 nodes, so a stop request waiting at the
    // first check would abandon it.
    const char* fen = "qqqqkqqq/1q6/8/8/8/8/6Q1/QQQQKQQQ w - - 0 1";
    set_up(fen);
    search::max_depth = 1;
    ASSERT_EQ(think_reports().size(), 1u);
    ASSERT_GT(search::nodes_total, 1024u);

    set_up(fen);
    search::max_depth = 3;
    search::stop_request = true;
    EXPECT_TRUE(think_reports().empty());
    EXPECT_EQ(search::pv[0][0].b, board::move_bytes{});

    set_up(fen);
    search::max_depth = 3;
    search::stop_request = true;
    search::complete_first_iteration = true;
    const auto reports = think_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].depth, 1);
    EXPECT_NE(search::pv[0][0].u(), 0);
    EXPECT_EQ(search::stop_search, 1) << "the second iteration was abandoned";
    EXPECT_TRUE(search::can_stop);
    search::stop_request = false;
}

TEST(Think, DefaultBudgetOutlastsTheFirstCheck) {
    // With no budget every search would end at node 1024; the default of
    // several seconds lets depth 4 from the initial position (4219 nodes) end.
    set_up();
    ASSERT_EQ(search::DEFAULT_MAX_TIME, 5000);
    search::use_clock = true;
    search::max_depth = 4;
    EXPECT_EQ(think_reports().size(), 4u);
    EXPECT_EQ(search::stop_search, 0);
    EXPECT_EQ(search::nodes_total, 4219u);
}

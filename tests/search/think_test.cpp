// The search driver: iterative deepening, its end conditions and abandonment.
#include "search/think.h"

#include <functional>
#include <set>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "fixture.h"

using board_test::play;
using board_test::Snapshot;
using search_test::L;
using search_test::pos;
using search_test::pv_texts;
using search_test::S;
using search_test::set_up;

namespace {

std::vector<search::Iteration> think_reports() {
    std::vector<search::Iteration> out;
    search::think(*S, pos, L, nullptr, [&](const search::Iteration& it) { out.push_back(it); });
    return out;
}

// Plays row 0 of the principal variation and tells whether it ends in mate.
bool pv_mates() {
    const int n = S->pv_length[0];
    int made = 0;
    for (; made < n; ++made) {
        board::gen(pos);
        bool legal = false;
        for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
            if (pos.gen_dat[i].m.b == S->pv[0][made].b) {
                legal = board::makemove(pos, pos.gen_dat[i].m.b);
                break;
            }
        if (!legal) break;
    }
    bool mate = made == n && board::in_check(pos, pos.side);
    if (mate) {
        board::gen(pos);
        for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
            if (board::makemove(pos, pos.gen_dat[i].m.b)) board::takeback(pos), mate = false;
    }
    while (pos.ply > 0) board::takeback(pos);
    return mate;
}

// The first legal move of the generated ply-0 list that `allowed` accepts, or
// an all-zero move.
board::move first_legal(const std::function<bool(const std::string&)>& allowed = nullptr) {
    pos.ply = 0;
    board::gen(pos);
    for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
        const board::move m = pos.gen_dat[i].m;
        if (allowed && !allowed(board::move_str(m.b))) continue;
        if (board::makemove(pos, m.b)) {
            board::takeback(pos);
            return m;
        }
    }
    return board::move{};
}

} // namespace

TEST(Think, NoIterationBelowDepthOne) {
    // No search, but a legal move all the same: the first of the list.
    for (int16_t depth : {0, -3}) {
        set_up();
        L.depth = depth;
        EXPECT_TRUE(think_reports().empty());
        EXPECT_EQ(board::move_str(S->pv[0][0].b), std::string("a2a3"));
        EXPECT_EQ(S->pv_length[0], 1);
        EXPECT_EQ(S->nodes, 0);
    }
}

TEST(Think, EndsWithALegalMoveWhenThereIsOne) {
    // 218 legal moves, static score 10,281: beyond the window, so no root
    // move raises the score at depth 1 and no line is stored. The first
    // legal move of the list answers; the score is no mate.
    const char* queens = "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1";
    set_up(queens);
    L.depth = 1;
    auto reports = think_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].score, search::MATE);
    EXPECT_FALSE(reports[0].mate);
    EXPECT_EQ(reports[0].pv_length, 0);
    set_up(queens);
    EXPECT_EQ(S->pv[0][0].b, board::move_bytes{});
    L.depth = 1;
    think_reports();
    EXPECT_EQ(S->pv[0][0].b, first_legal().b);
    EXPECT_EQ(board::move_str(S->pv[0][0].b), std::string("a8b8"));

    // One queen fewer, static score 9,344: 9619 at depth 1 is no mate, and
    // the deepening goes on to the real mate in one at depth 2.
    set_up("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp6/kBNN1KB1 w - - 0 1");
    L.depth = 6;
    reports = think_reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].score, 9619);
    EXPECT_FALSE(reports[0].mate);
    EXPECT_EQ(reports[1].score, search::MATE - 1);
    EXPECT_TRUE(reports[1].mate);
    EXPECT_TRUE(pv_mates());

    // A search stopped before its first root move: the first legal move.
    const char* fen = "qqqqkqqq/1q6/8/8/8/8/6Q1/QQQQKQQQ w - - 0 1";
    set_up(fen);
    S->control.stop_request = true;
    L.depth = 3;
    EXPECT_TRUE(think_reports().empty());
    S->control.stop_request = false;
    EXPECT_NE(S->pv[0][0].u(), 0);
    EXPECT_EQ(S->pv[0][0].b, first_legal().b);

    // Mated and stalemated sides have none.
    for (const char* none : {"7k/8/8/8/8/8/1r6/Kr6 w - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        set_up(none);
        L.depth = 0;
        think_reports();
        EXPECT_EQ(S->pv[0][0].b, board::move_bytes{}) << none;
    }
}

TEST(Think, NodeLimitStopsAtTheFirstCheckPastIt) {
    struct Case {
        uint64_t limit, nodes;
        size_t iterations;
    };
    const Case cases[] = {
        {5000, 5120, 4}, // depth 4 ends at 4219 nodes
        {5120, 5120, 4},
        {5121, 6144, 4},
        {1, 1024, 3}, // depth 3 ends at 800 nodes
    };
    for (const Case& c : cases) {
        set_up();
        L.depth = 10;
        L.nodes = c.limit;
        const auto reports = think_reports();
        EXPECT_EQ(S->nodes_total, c.nodes) << c.limit;
        EXPECT_EQ(reports.size(), c.iterations) << c.limit;
        EXPECT_EQ(S->clock.stop_search, 1);
        EXPECT_EQ(pos.ply, 0);
    }
    L.nodes = 0;
}

TEST(Think, RootMovesRestrictTheSearch) {
    auto allow = [](std::initializer_list<const char*> texts) {
        L.root_moves.clear();
        pos.ply = 0;
        board::gen(pos);
        for (const char* t : texts)
            for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i)
                if (board::move_str(pos.gen_dat[i].m.b) == std::string(t))
                    L.root_moves.push_back(pos.gen_dat[i].m);
    };
    set_up();
    allow({"h2h4", "b1a3"});
    L.depth = 4;
    // Each iteration's line starts with an allowed move: b1a3 scores best at
    // depths 1 and 2, h2h4 from depth 3. The line is read as each iteration
    // reports it: the report's line is the search's own, which later
    // iterations overwrite.
    std::vector<std::string> firsts;
    search::think(*S, pos, L, nullptr, [&](const search::Iteration& it) {
        firsts.push_back(it.pv_length > 0 ? board::move_str(it.pv[0].b) : "");
    });
    EXPECT_EQ(firsts, (std::vector<std::string>{"b1a3", "b1a3", "h2h4", "h2h4"}));
    // A search stopped at once: the first allowed legal move of the list.
    set_up();
    allow({"h2h4", "b1a3"});
    L.depth = 3;
    S->control.stop_request = true;
    think_reports();
    S->control.stop_request = false;
    EXPECT_EQ(S->pv[0][0].b,
              first_legal([](const std::string& t) { return t == "h2h4" || t == "b1a3"; }).b);
    // A promotion is told apart by its piece.
    set_up("8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
    allow({"e7e8n"});
    L.depth = 2;
    think_reports();
    EXPECT_EQ(board::move_str(S->pv[0][0].b), std::string("e7e8n"));
}

TEST(Think, ReportsSeldepthAndEachRootMove) {
    set_up();
    L.depth = 4;
    std::vector<std::pair<std::string, int>> seen;
    const search::RootMoveObserver observer = [&](const board::move& m, int number) {
        seen.emplace_back(board::move_str(m.b), number);
    };
    std::vector<search::Iteration> reports;
    search::think(
        *S, pos, L, nullptr, [&](const search::Iteration& it) { reports.push_back(it); },
        &observer);
    ASSERT_EQ(reports.size(), 4u);
    for (const auto& r : reports) EXPECT_GE(r.seldepth, r.depth);
    EXPECT_EQ(reports[0].seldepth, 1);
    // 20 root moves in each of the 4 iterations, numbered from 1.
    ASSERT_EQ(seen.size(), 80u);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].second, static_cast<int>(i % 20 + 1));
    std::set<std::string> first_iteration;
    for (size_t i = 0; i < 20; ++i) first_iteration.insert(seen[i].first);
    EXPECT_EQ(first_iteration.size(), 20u) << "every root move once";
    EXPECT_EQ(S->root_move_observer, nullptr);
    // Nodes and line are those of a search without an observer.
    const uint64_t nodes = S->nodes_total;
    set_up();
    L.depth = 4;
    think_reports();
    EXPECT_EQ(S->nodes_total, nodes);
}

TEST(Think, FindsMates) {
    struct Case {
        const char* fen;
        int16_t score;
        size_t iterations; // the deepening ends at the mate
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", search::MATE - 1, 2},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", search::MATE - 3, 4},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", -search::MATE + 2, 3},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        L.depth = 8;
        const auto reports = think_reports();
        ASSERT_EQ(reports.size(), c.iterations) << c.fen;
        EXPECT_EQ(reports.back().score, c.score) << c.fen;
        EXPECT_TRUE(reports.back().mate) << c.fen;
        for (size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_FALSE(reports[i].mate);
        EXPECT_EQ(reports.back().depth, static_cast<int>(c.iterations));
        EXPECT_EQ(pos.ply, 0);
        if (c.score > 0) {
            EXPECT_TRUE(pv_mates()) << c.fen;
        }
    }
}

TEST(Think, NoLegalMove) {
    // Mated: the first iteration's -MATE ends the deepening.
    set_up("7k/8/8/8/8/8/1r6/Kr6 w - - 0 1");
    L.depth = 5;
    auto reports = think_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].score, -search::MATE);
    EXPECT_EQ(S->pv[0][0].b, board::move_bytes{});

    // Stalemated: 0 in every iteration up to the limit.
    set_up("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    L.depth = 5;
    reports = think_reports();
    ASSERT_EQ(reports.size(), 5u);
    for (const auto& r : reports) EXPECT_EQ(r.score, 0);
    EXPECT_EQ(S->pv[0][0].b, board::move_bytes{});
}

TEST(Think, ReportsEachIteration) {
    set_up();
    L.depth = 4;
    const auto reports = think_reports();
    ASSERT_EQ(reports.size(), 4u);
    uint64_t last = 0;
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].depth, static_cast<int>(i + 1));
        EXPECT_GT(reports[i].nodes, last);
        EXPECT_GE(reports[i].pv_length, 1);
        last = reports[i].nodes;
    }
    EXPECT_EQ(last, S->nodes_total);
    EXPECT_EQ(static_cast<int16_t>(last), S->nodes);
    EXPECT_EQ(reports.back().pv[0].b, S->pv[0][0].b);
    // Depth 1 from the initial position: 21 nodes, d2d4 for +48.
    EXPECT_EQ(reports[0].nodes, 21u);
    EXPECT_EQ(reports[0].score, 48);
}

TEST(Think, AbandonedSearchRestoresThePosition) {
    for (bool by_clock : {false, true}) {
        set_up();
        play({"e2e4", "e7e5", "g1f3", "b8c6"});
        const Snapshot before = Snapshot::take();
        const std::vector<board::hist_t> records(pos.hist_dat, pos.hist_dat + pos.hply);
        L.depth = 10;
        if (by_clock) {
            L.budget_ms = 0;
        } else {
            S->control.stop_request = true;
        }
        const auto reports = think_reports();
        S->control.stop_request = false;
        EXPECT_EQ(S->clock.stop_search, 1);
        EXPECT_EQ(S->nodes, 1024) << "abandoned at the first check";
        EXPECT_LT(reports.size(), 10u);
        EXPECT_TRUE(Snapshot::take() == before);
        for (int i = 0; i < pos.hply; ++i) {
            EXPECT_EQ(pos.hist_dat[i].m.b, records[i].m.b);
            EXPECT_EQ(pos.hist_dat[i].hash, records[i].hash);
        }
        EXPECT_NE(S->pv[0][0].u(), 0) << "the best move of the last iteration";
    }
}

TEST(Think, FirstIterationCanBeMadeToComplete) {
    // Depth 1 here takes more than 1024 nodes, so a stop request waiting at the
    // first check would abandon it.
    const char* fen = "qqqqkqqq/1q6/8/8/8/8/6Q1/QQQQKQQQ w - - 0 1";
    set_up(fen);
    L.depth = 1;
    ASSERT_EQ(think_reports().size(), 1u);
    ASSERT_GT(S->nodes_total, 1024u);

    set_up(fen);
    L.depth = 3;
    S->control.stop_request = true;
    EXPECT_TRUE(think_reports().empty());
    EXPECT_EQ(S->pv_length[0], 1) << "only the first legal move";

    set_up(fen);
    L.depth = 3;
    S->control.stop_request = true;
    L.classic.complete_first_iteration = true;
    const auto reports = think_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].depth, 1);
    EXPECT_NE(S->pv[0][0].u(), 0);
    EXPECT_EQ(S->clock.stop_search, 1) << "the second iteration was abandoned";
    EXPECT_TRUE(S->clock.can_stop);
    S->control.stop_request = false;
}

TEST(Think, DefaultBudgetOutlastsTheFirstCheck) {
    // With no budget every search would end at node 1024; the default of
    // several seconds lets depth 4 from the initial position (4219 nodes) end.
    set_up();
    ASSERT_EQ(search::DEFAULT_MAX_TIME, 5000);
    L.budget_ms = search::DEFAULT_MAX_TIME;
    L.depth = 4;
    EXPECT_EQ(think_reports().size(), 4u);
    EXPECT_EQ(S->clock.stop_search, 0);
    EXPECT_EQ(S->nodes_total, 4219u);
}

TEST(Think, LongBudgetsAreCutToWhatTheClassicClockMeasures) {
    // The 16-bit clock's deadline is its largest budget for any longer one,
    // never a budget wrapped to 16 bits (60000 would read as -5536).
    struct Case {
        int64_t budget;
        int16_t max_time;
    };
    const Case cases[] = {{0, 0}, {32767, 32767}, {60000, 32767}, {3'600'000, 32767}};
    for (const Case& c : cases) {
        set_up();
        L.budget_ms = c.budget;
        L.depth = 1;
        L.classic.complete_first_iteration = true;
        think_reports();
        EXPECT_TRUE(S->clock.use_clock) << c.budget;
        EXPECT_EQ(S->clock.max_time, c.max_time) << c.budget;
    }
}

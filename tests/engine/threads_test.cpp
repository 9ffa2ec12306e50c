// The full search on several threads: the helpers search the same position on
// the shared table while the main thread decides; every thread ends with the
// search, and the classic search is the same whatever the thread count.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "engine/engine.h"

namespace {

using engine::Engine;

// A search with no deadline, to `depth`.
engine::Limits depth_limits(int depth) {
    engine::Limits l;
    l.depth = depth;
    l.budget_ms.reset();
    return l;
}

bool is_legal(Engine& e, const engine::Move& m) {
    for (const engine::Move& legal : e.legal_moves())
        if (legal.b == m.b) return true;
    return false;
}

TEST(FullSearchThreads, FourThreadsPlayALegalMoveAndTheForcedMate) {
    struct Case {
        const char* fen;
        int depth;
        int16_t score;    // 0: no mate
        const char* best; // nullptr: any legal move
    };
    const Case cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 8, 0, nullptr},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 6, engine::MATE - 1, "d1d8"},
        // Mate in two: 1.Kb6 Kb8 2.Rh8# (or 1.Kc7 Ka7 2.Ra1#).
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 8, engine::MATE - 3, nullptr},
        // Mated in one: 1...Kb8 2.Rh8#.
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 6, -engine::MATE + 2, "a8b8"},
    };
    Engine e;
    e.set_search(engine::SearchKind::full);
    e.set_threads(4);
    for (const Case& c : cases) {
        ASSERT_FALSE(e.set_fen(c.fen));
        e.clear_hash();
        engine::Iteration last{};
        const engine::Answer a =
            e.search(depth_limits(c.depth), [&](const engine::Iteration& it) { last = it; });
        EXPECT_TRUE(is_legal(e, a.best)) << c.fen << ' ' << Engine::move_text(a.best);
        if (c.best) {
            EXPECT_EQ(Engine::move_text(a.best), c.best) << c.fen;
        }
        if (c.score != 0) {
            EXPECT_EQ(last.score, c.score) << c.fen;
            EXPECT_TRUE(last.mate) << c.fen;
        }
    }
}

TEST(FullSearchThreads, StopEndsEveryThreadAndTheThreadsServeTheNextSearch) {
    Engine e;
    e.set_search(engine::SearchKind::full);
    e.set_threads(4);
    ASSERT_FALSE(e.set_fen("r1b2rk1/pp1nqppp/2p1p3/3p4/2PP4/2NBPN2/PP1Q1PPP/R3K2R w KQ - 0 1"));
    std::atomic<int> iterations{0};
    auto searching = std::async(std::launch::async, [&] {
        return e.search(depth_limits(64), [&](const engine::Iteration&) { ++iterations; });
    });
    // A hang guard: the search runs until the stop, however long it takes
    // to report.
    for (int waited = 0; iterations.load() < 3 && waited < 60000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    e.stop();
    if (searching.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the search did not end after stop";
        std::abort();
    }
    const engine::Answer a = searching.get();
    EXPECT_GE(iterations.load(), 3);
    EXPECT_TRUE(is_legal(e, a.best)) << Engine::move_text(a.best);

    // Fewer threads, then more: the next searches run to their depth.
    e.set_stop_request(false);
    for (const int threads : {2, 4}) {
        e.set_threads(threads);
        int depth = 0;
        const engine::Answer b =
            e.search(depth_limits(7), [&](const engine::Iteration& it) { depth = it.depth; });
        EXPECT_EQ(depth, 7) << threads;
        EXPECT_TRUE(is_legal(e, b.best)) << threads;
    }
}

TEST(FullSearchThreads, BenchmarksKeepTheirSignaturesWhateverTheThreads) {
    // The classic search uses one thread; the full search's benchmark runs
    // on its main thread alone.
    Engine e;
    e.set_threads(4);
    EXPECT_EQ(e.bench().nodes, 3'233'704u);
    e.set_search(engine::SearchKind::full);
    EXPECT_EQ(e.bench().nodes, 1'432'308u);
}

} // namespace

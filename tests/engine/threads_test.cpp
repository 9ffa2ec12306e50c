// The full search on several threads and its shared table: an entry is read
// whole or not at all while other threads write it; the helpers search the
// same position on the table while the main thread decides; every thread ends
// with the search, and the classic search is the same whatever the thread
// count.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "search/tt.h"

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

TEST(SharedTable, AnEntryIsReadWholeOrNotAtAllWhileOtherThreadsWriteIt) {
    // One bucket of four entries, eight positions and four threads storing
    // and probing them at once: an entry's words often come from two
    // writers, and such an entry must never be read as a position's.
    search::TranspositionTable tt;
    ASSERT_TRUE(tt.resize(0));
    ASSERT_EQ(tt.buckets(), 1u);
    constexpr int POSITIONS = 8;
    const auto key = [](int j) { return (uint64_t{0x9E3779B9u} * (j + 1)) << 32 | j; };
    const auto score = [](int j) { return static_cast<int16_t>(1000 * j + 7); };
    std::atomic<int> wrong{0}, found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            uint32_t r = 12345u + 777u * static_cast<uint32_t>(t);
            for (int i = 0; i < 100000; ++i) {
                r = r * 1664525u + 1013904223u;
                const int j = static_cast<int>(r >> 28) % POSITIONS;
                const auto square = static_cast<int8_t>(j);
                tt.store(key(j), {square, square, 0, 0}, score(j), static_cast<int16_t>(-score(j)),
                         j + 1, search::BOUND_EXACT);
                const int k = static_cast<int>(r >> 24) % POSITIONS;
                search::TTEntry e;
                if (!tt.probe(key(k), e)) continue;
                ++found;
                if (e.score != score(k) || e.eval != -score(k) || e.depth != k + 2 ||
                    e.move.from != k || e.move.to != k)
                    ++wrong;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_GT(found.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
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
    ASSERT_FALSE(e.set_threads(4));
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
    ASSERT_FALSE(e.set_threads(4));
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
        ASSERT_FALSE(e.set_threads(threads));
        int depth = 0;
        const engine::Answer b =
            e.search(depth_limits(7), [&](const engine::Iteration& it) { depth = it.depth; });
        EXPECT_EQ(depth, 7) << threads;
        EXPECT_TRUE(is_legal(e, b.best)) << threads;
    }
}

TEST(FullSearchThreads, BenchmarksKeepTheirSignaturesWhateverTheThreadsAndLines) {
    // The classic search uses one thread; the full search's benchmark runs
    // on its main thread alone, with one line.
    Engine e;
    ASSERT_FALSE(e.set_threads(4));
    e.set_multipv(3);
    EXPECT_EQ(e.bench().nodes, 3'233'704u);
    e.set_search(engine::SearchKind::full);
    EXPECT_EQ(e.bench().nodes, 1'193'339u);
    e.set_eval_kind(engine::EvalKind::handwritten);
    EXPECT_EQ(e.bench().nodes, 1'290'471u);
}

} // namespace

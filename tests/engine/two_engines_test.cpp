// Engines are independent: two searching at the same time on two threads give
// exactly what each gives alone, and a request to one leaves the other alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "search/bench.h"

namespace {

using engine::Engine;

// What a search of one position ends with.
struct Outcome {
    std::string best, ponder;
    uint64_t nodes = 0;
    std::vector<int16_t> scores; // of each iteration
    bool operator==(const Outcome&) const = default;
};

// Searches each benchmark position, in the order of `order`, to the
// benchmark's depth with no deadline; the outcomes in the positions' order.
std::vector<Outcome> search_all(Engine& e, const std::vector<size_t>& order) {
    const auto fens = search::bench_positions();
    std::vector<Outcome> out(fens.size());
    engine::Limits limits;
    limits.depth = engine::BENCH_DEPTH;
    limits.budget_ms.reset();
    for (const size_t i : order) {
        if (e.set_fen(fens[i])) return {};
        Outcome& o = out[i];
        const engine::Answer a = e.search(limits, [&](const engine::Iteration& it) {
            o.nodes = it.nodes;
            o.scores.push_back(it.score);
        });
        o.best = Engine::move_text(a.best);
        o.ponder = Engine::move_text(a.ponder);
    }
    return out;
}

TEST(TwoEngines, SearchAtOnceAsEachDoesAlone) {
    std::vector<size_t> forward(search::bench_positions().size()), backward;
    for (size_t i = 0; i < forward.size(); ++i) forward[i] = i;
    backward.assign(forward.rbegin(), forward.rend());

    const auto alone_engine = std::make_unique<Engine>();
    const std::vector<Outcome> alone = search_all(*alone_engine, forward);
    ASSERT_EQ(alone.size(), forward.size());
    uint64_t total = 0;
    for (const Outcome& o : alone) total += o.nodes;
    EXPECT_EQ(total, 3'233'704u) << "the benchmark's count";

    const auto a = std::make_unique<Engine>(), b = std::make_unique<Engine>();
    std::vector<Outcome> got_a, got_b;
    std::thread ta([&] { got_a = search_all(*a, forward); });
    std::thread tb([&] { got_b = search_all(*b, backward); });
    ta.join();
    tb.join();
    ASSERT_EQ(got_a.size(), alone.size());
    ASSERT_EQ(got_b.size(), alone.size());
    for (size_t i = 0; i < alone.size(); ++i) {
        EXPECT_TRUE(got_a[i] == alone[i]) << search::bench_positions()[i];
        EXPECT_TRUE(got_b[i] == alone[i]) << search::bench_positions()[i];
    }
}

TEST(TwoEngines, RequestsReachOnlyTheirOwnEngine) {
    const auto a = std::make_unique<Engine>(), b = std::make_unique<Engine>();
    ASSERT_FALSE(b->play("e2e4"));
    EXPECT_EQ(a->fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    a->stop();
    engine::Limits limits;
    limits.depth = 4;
    limits.budget_ms.reset();
    int iterations = 0;
    b->search(limits, [&](const engine::Iteration&) { ++iterations; });
    EXPECT_EQ(iterations, 4) << "a's stop request does not stop b";
    EXPECT_TRUE(a->stop_flag().load());
    EXPECT_FALSE(b->stop_flag().load());
}

} // namespace

// Speed of evaluation and search: evaluations per second over the benchmark
// positions (the static evaluation and the full search's), and the search's
// nodes per second on them.
#include <benchmark/benchmark.h>

#include <memory>

#include "board/fen.h"
#include "board/position.h"
#include "eval/eval.h"
#include "eval/full_eval.h"
#include "search/bench.h"
#include "search/control.h"

namespace {

template <int16_t (*Evaluate)(const board::Board&, eval::Scratch&)>
void BM_evaluation(benchmark::State& state) {
    board::Position pos;
    eval::Scratch scratch;
    const auto fens = search::bench_positions();
    int64_t evals = 0;
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        board::set_fen(pos, fens[i++ % fens.size()]);
        state.ResumeTiming();
        for (int k = 0; k < 1000; ++k) benchmark::DoNotOptimize(Evaluate(pos, scratch));
        evals += 1000;
    }
    state.counters["evals/s"] =
        benchmark::Counter(static_cast<double>(evals), benchmark::Counter::kIsRate);
}

// The full search's evaluation with the weights it plays with.
int16_t full_eval(const board::Board& pos, eval::Scratch& s) {
    return eval::full_eval(pos, s);
}

void BM_search(benchmark::State& state) {
    search::Control control;
    const auto s = std::make_unique<search::Search>(control);
    uint64_t nodes = 0;
    for (auto _ : state) nodes += search::bench(*s, static_cast<int>(state.range(0))).nodes;
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_evaluation<eval::eval>)->Name("BM_eval");
BENCHMARK(BM_evaluation<full_eval>)->Name("BM_full_eval");
BENCHMARK(BM_search)->Arg(4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Speed of move generation, make and take back: perft leaves per second.
#include <benchmark/benchmark.h>

#include "board/fen.h"
#include "board/perft.h"
#include "board/position.h"

namespace {

// Counts the leaves of a perft tree from one fixed position per benchmark, set up once ahead of
// the timed loop, and reports their total as a rate; a null fen keeps the position that
// board::Position starts with.
void BM_perft(benchmark::State& state, const char* fen, int depth) {
    board::Position pos;
    if (fen) board::set_fen(pos, fen);
    uint64_t leaves = 0;
    for (auto _ : state) leaves += board::perft(pos, depth);
    state.counters["leaves/s"] =
        benchmark::Counter(static_cast<double>(leaves), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(BM_perft, startpos_d5, nullptr, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_perft, kiwipete_d4,
                  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Speed of the network's parts on the built-in network, for each set of
// loops this processor runs: a whole refresh of both sides' sums, one
// incremental update (a move made and its sums brought up to date from the
// entry below), and the score from the sums.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "nnue/accumulator.h"
#include "nnue/network.h"

namespace {

constexpr const char* FEN = "r1b2rk1/pp1nqppp/2p1p3/3p4/2PP4/2NBPN2/PP1Q1PPP/R3K2R w KQ - 0 1";

struct Setup {
    std::unique_ptr<nnue::Network> net;
    board::Position pos;
    nnue::Accumulators acc{4};
    std::vector<board::move_bytes> moves; // the legal quiet moves and captures

    explicit Setup(const nnue::Kernels& k) {
        std::string error;
        net = nnue::Network::embedded(error);
        board::set_fen(pos, FEN);
        acc.set_kernels(k);
        acc.set_network(net.get());
        acc.reset(pos);
        board::gen_t list[board::MAX_GEN_MOVES];
        const int n = board::gen_into(pos, list, false);
        for (int i = 0; i < n; ++i)
            if (board::makemove(pos, list[i].m.b))
                moves.push_back(list[i].m.b), board::takeback(pos);
    }
};

void BM_refresh(benchmark::State& state, const nnue::Kernels* k) {
    Setup s(*k);
    for (auto _ : state) {
        s.acc.reset(s.pos);
        benchmark::DoNotOptimize(s.acc.sums(s.pos, 0));
    }
}

void BM_update(benchmark::State& state, const nnue::Kernels* k) {
    Setup s(*k);
    std::size_t i = 0;
    for (auto _ : state) {
        board::makemove(s.pos, s.moves[i++ % s.moves.size()]);
        s.acc.push(s.pos);
        benchmark::DoNotOptimize(s.acc.sums(s.pos, 0));
        s.acc.pop();
        board::takeback(s.pos);
    }
}

void BM_score(benchmark::State& state, const nnue::Kernels* k) {
    Setup s(*k);
    for (auto _ : state) benchmark::DoNotOptimize(s.acc.evaluate(s.pos));
}

const int registered = [] {
    for (const nnue::Kernels* k : nnue::available_kernels()) {
        const std::string name = k->name;
        benchmark::RegisterBenchmark(("BM_refresh/" + name).c_str(), BM_refresh, k);
        benchmark::RegisterBenchmark(("BM_update/" + name).c_str(), BM_update, k);
        benchmark::RegisterBenchmark(("BM_score/" + name).c_str(), BM_score, k);
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();

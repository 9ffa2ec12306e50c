/*
 * Runs a fixed list of positions through a search and adds up the nodes and the elapsed time.
 * bench_with owns the loop, the limits and the timing and takes the search as a callable; bench
 * passes it one that runs deepen on the caller's Search.
 */
#include "search/bench.h"

#include <chrono>

#include "board/fen.h"
#include "search/think.h"

namespace search {

namespace {

// The node sum depends on this list, so changing an entry makes new totals incomparable with old
// ones. The last entry starts at a halfmove count of 99: one quiet king or rook move brings it to
// 100.
constexpr const char* POSITIONS[] = {
    // Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6",
    "rnbq1rk1/pppp1ppp/4pn2/8/1bPP4/2N1P3/PP3PPP/R1BQKBNR w KQ - 1 5",
    "r1bq1rk1/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N2/PP1P1PPP/RNBQR1K1 w - - 1 9",
    "rn1qkb1r/pp2pppp/2p2n2/5b2/P1pP4/2N2N2/1P2PPPP/R1BQKB1R w KQkq - 1 6",
    "rnbqk2r/pp2nppp/4p3/2ppP3/3P4/P1P5/2P2PPP/R1BQKBNR w KQkq - 1 7",
    "rnbqkb1r/ppp2ppp/1n6/4p3/8/2N3P1/PP1PPPBP/R1BQK1NR w KQkq - 2 6",
    "r1bqk2r/pppp1ppp/2n5/8/2BP4/2b2N2/P4PPP/R1BQ1RK1 w kq - 0 10",
    "rnbq1rk1/1p3pbp/p2p1np1/3Pp3/4P3/2N1BP2/PP1Q2PP/2KR1BNR b - - 1 10",
    "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
    "rn2kb1r/pp2pppp/2p2nb1/q3N3/3P2PP/2N2P2/PPP5/R1BQKB1R b KQkq h3 0 9",
    // Middlegames.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1b2rk1/pp1nqppp/2p1p3/3p4/2PP4/2NBPN2/PP1Q1PPP/R3K2R w KQ - 0 1",
    // In check, and a mate in one.
    "4k3/8/8/8/1b6/8/8/R3K2R w KQ - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    // Endgames.
    "8/5pk1/6p1/7p/R7/6P1/r4PKP/8 w - - 0 1",
    "8/3k4/2n5/8/3B4/4K3/5P2/8 b - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/3k4/8/8/8/R3K3 w - - 0 1",
    "8/8/8/8/2k5/8/8/3QK3 w - - 0 1",
    // Promotions.
    "8/P7/8/8/8/8/6kp/K7 w - - 0 1",
    "1r5k/P7/8/8/8/8/8/K7 w - - 0 1",
    // Queens against a queen, stalemate and the fifty-move rule.
    "3qk3/8/8/8/8/8/8/QQ2K3 w - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "8/8/4k3/8/8/4K3/4R3/8 w - - 99 80",
};

} // namespace

std::span<const char* const> bench_positions() {
    return POSITIONS;
}

BenchResult bench_with(int depth, const BenchSearch& search) {
    Limits limits;
    limits.depth = depth;
    // Cleared whatever Limits starts with: a deadline would make the node count depend on the
    // machine's speed.
    limits.budget_ms.reset();
    board::Position pos;
    BenchResult r{0, 0, depth};
    const auto started = std::chrono::steady_clock::now();
    for (const char* fen : POSITIONS) {
        board::set_fen(pos, fen);
        r.nodes += search(pos, limits);
    }
    // Rounded down to whole milliseconds, so a run of 0.9 ms gives 0; check before dividing by it.
    r.time_ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - started)
                                          .count());
    return r;
}

BenchResult bench(Search& s, int depth) {
    // Holding s by reference is enough, since bench_with makes its last call before it returns.
    return bench_with(depth, [&s](board::Position& pos, const Limits& limits) {
        deepen(s, pos, limits);
        return s.nodes_total;
    });
}

} // namespace search

// The search benchmark: a fixed set of positions searched to a fixed depth with
// no deadline. Its node count is the signature of the search.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace search {

inline constexpr int BENCH_DEPTH = 5;

// The benchmark positions as FEN.
std::span<const char* const> bench_positions();

struct BenchResult {
    uint64_t nodes;
    uint64_t time_ms;
    int depth;
};

// Sets up each benchmark position in turn and adds up the nodes that
// `search_here` reports searching there; times the whole and gives the game
// back as it was. `depth` is recorded in the result.
BenchResult bench_each(int depth, const std::function<uint64_t()>& search_here);

// Searches every benchmark position to `depth` without book, deadline or stop
// and returns the nodes of all searches. The position, the game history and
// the search settings are restored afterwards.
BenchResult bench(int depth = BENCH_DEPTH);

} // namespace search

// The search benchmark: a fixed set of positions searched to a fixed depth with
// no deadline. Its node count is the signature of the search.
#pragma once

#include <cstdint>
#include <span>

#include "search/search.h"

namespace search {

inline constexpr int BENCH_DEPTH = 5;

// The benchmark positions as FEN.
std::span<const char* const> bench_positions();

struct BenchResult {
    uint64_t nodes;
    uint64_t time_ms;
    int depth;
};

// Searches every benchmark position, on a position of its own, to `depth`
// with `s` without book or deadline, and returns the nodes of all searches.
// A stop request of s ends each search as it ends any other.
BenchResult bench(Search& s, int depth = BENCH_DEPTH);

} // namespace search

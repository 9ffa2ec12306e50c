// The search benchmark: a fixed set of positions searched to a fixed depth with
// no deadline. Its node count is the signature of the search.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "board/position.h"
#include "search/limits.h"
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

// One search of a benchmark position within the limits; returns its nodes.
using BenchSearch = std::function<uint64_t(board::Position&, const Limits&)>;

// Searches every benchmark position, on a position of its own, with `search`
// within limits of `depth` and no deadline, and returns the nodes of all
// searches and their time.
BenchResult bench_with(int depth, const BenchSearch& search);

// Searches every benchmark position, on a position of its own, to `depth`
// with `s` without book or deadline, and returns the nodes of all searches.
// A stop request of s ends each search as it ends any other.
BenchResult bench(Search& s, int depth = BENCH_DEPTH);

} // namespace search

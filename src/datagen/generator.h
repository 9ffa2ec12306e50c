// The self-play run: games 0, 1, 2, ... played on several threads at once,
// one game per thread on an engine of its own, and written to the data file
// in their order, each whole, so that a seed gives the same file whatever the
// number of threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "datagen/data_file.h"
#include "datagen/openings.h"
#include "datagen/selfplay.h"

namespace datagen {

inline constexpr uint64_t DEFAULT_NODES = 5000;
// Each thread's engine: its table in megabytes, cleared for every game.
inline constexpr int HASH_MB = 8;

struct Settings {
    uint64_t nodes = DEFAULT_NODES;
    int threads = 1;
    uint64_t seed = 0;
    // The targets: the run ends once either is reached (0: none); without
    // either it runs until stopped.
    uint64_t games = 0;
    uint64_t positions = 0; // the game that reaches it is written whole
    int random_plies = 8;
    BookLines book; // empty: the openings start from the initial position
};

// What has been written so far.
struct Counts {
    uint64_t positions = 0;
    uint64_t games = 0;
    uint64_t plies = 0;    // half-moves of the games written
    uint64_t searches = 0; // searches of the games written
    std::array<uint64_t, ENDINGS> endings{};
};

struct Report {
    Counts counts;
    double seconds = 0;
    bool stopped = false;             // `stop` ended the run before its targets
    std::optional<std::string> error; // a write failed, or an engine could not be made
};

// Plays and writes the games of `s` to `out` until a target is reached, a
// write fails or `stop` is set (the games under way are then abandoned and
// what they would have added is lost; the file keeps whole games). Calls
// `progress` on the calling thread about ten times a second while the games
// run.
Report generate(const Settings& s, DataWriter& out, const std::atomic<bool>& stop,
                const std::function<void(const Counts&, double seconds)>& progress);

} // namespace datagen

// The run on several threads: the same file byte for byte on one thread and
// on several, the positions target met with whole games, and a stop that
// leaves whole games. Run under ThreadSanitizer by ./check --tsan.
#include <gtest/gtest.h>

#include <atomic>

#include "data_fixture.h"
#include "datagen/data_file.h"
#include "datagen/generator.h"

namespace {

using namespace data_test;

datagen::Settings settings(int threads, uint64_t seed, uint64_t games) {
    datagen::Settings s;
    s.nodes = 1000;
    s.threads = threads;
    s.seed = seed;
    s.games = games;
    return s;
}

// Runs `s` into a new file at `p`; the report.
datagen::Report run(const datagen::Settings& s, const fs::path& p,
                    const std::atomic<bool>& stop = std::atomic<bool>(false),
                    const std::function<void(const datagen::Counts&, double)>& progress = {}) {
    datagen::DataWriter out;
    const auto error = out.create(p.string());
    EXPECT_FALSE(error) << *error;
    return datagen::generate(s, out, stop, progress);
}

uint64_t records_in(const fs::path& p) {
    uint64_t n = 0;
    const auto error = datagen::read_data(p.string(), [&](const datagen::Sample&) { ++n; });
    EXPECT_FALSE(error) << *error;
    return n;
}

} // namespace

TEST_F(DataFolder, ASeedGivesTheSameFileOnOneThreadAndOnSeveral) {
    const datagen::Report one = run(settings(1, 3, 6), dir / "one.bin");
    const datagen::Report three = run(settings(3, 3, 6), dir / "three.bin");
    EXPECT_FALSE(one.error);
    EXPECT_FALSE(one.stopped);
    EXPECT_EQ(one.counts.games, 6u);
    EXPECT_EQ(three.counts.games, 6u);
    EXPECT_EQ(one.counts.positions, three.counts.positions);
    EXPECT_EQ(one.counts.plies, three.counts.plies);
    EXPECT_EQ(one.counts.endings, three.counts.endings);
    EXPECT_GT(one.counts.positions, 100u);
    EXPECT_EQ(records_in(dir / "one.bin"), one.counts.positions);
    EXPECT_EQ(read_file(dir / "one.bin"), read_file(dir / "three.bin"));

    // Another seed, other games.
    run(settings(2, 4, 6), dir / "other.bin");
    EXPECT_NE(read_file(dir / "other.bin"), read_file(dir / "one.bin"));
}

TEST_F(DataFolder, ThePositionsTargetEndsWithTheGameThatReachesIt) {
    const datagen::Report all = run(settings(2, 8, 4), dir / "all.bin");
    datagen::Settings s = settings(3, 8, 0);
    s.positions = 120;
    const datagen::Report part = run(s, dir / "part.bin");
    EXPECT_FALSE(part.stopped);
    EXPECT_GE(part.counts.positions, 120u);
    ASSERT_GE(part.counts.games, 2u);
    EXPECT_LT(part.counts.games, all.counts.games);
    const std::string whole = read_file(dir / "all.bin");
    const std::string prefix = read_file(dir / "part.bin");
    EXPECT_EQ(prefix.size(), 16 + 32 * part.counts.positions);
    EXPECT_EQ(whole.substr(0, prefix.size()), prefix);
    // Without its last game the file would fall short of the target.
    datagen::Settings fewer = settings(1, 8, part.counts.games - 1);
    EXPECT_LT(run(fewer, dir / "fewer.bin").counts.positions, 120u);
}

TEST_F(DataFolder, AStopLeavesTheGamesWrittenWhole) {
    // Set before the run: nothing is played.
    const std::atomic<bool> stopped(true);
    const datagen::Report none = run(settings(2, 1, 0), dir / "none.bin", stopped);
    EXPECT_TRUE(none.stopped);
    EXPECT_EQ(none.counts.games, 0u);
    EXPECT_EQ(read_file(dir / "none.bin").size(), 16u);

    // Set once the first games are written, with no target: the run ends
    // with those finished whole, the others abandoned.
    std::atomic<bool> stop(false);
    const datagen::Report r =
        run(settings(3, 1, 0), dir / "some.bin", stop, [&](const datagen::Counts& c, double) {
            if (c.games >= 2) stop.store(true);
        });
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.error);
    EXPECT_GE(r.counts.games, 2u);
    EXPECT_EQ(records_in(dir / "some.bin"), r.counts.positions);
    const datagen::Report same = run(settings(1, 1, r.counts.games), dir / "same.bin");
    EXPECT_EQ(read_file(dir / "same.bin"), read_file(dir / "some.bin"));
}

// Every SIMD set this processor runs gives the portable loops' results
// exactly: the updates, and the scores over many random positions.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../board/walk.h"
#include "network_bytes.h"
#include "nnue/accumulator.h"
#include "nnue/kernels.h"

namespace {

using nnue_test::Shape;

// The list starts with the portable loops and ends with the set best_kernels() returns, so looping
// over it also checks the portable entry against itself.
TEST(Kernels, TheProcessorsSetsAreListed) {
    const auto all = nnue::available_kernels();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(std::string(all.front()->name), "portable");
    EXPECT_EQ(&nnue::best_kernels(), all.back());
#if defined(__x86_64__)
    // SSE2 is part of x86-64.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(std::string(all[1]->name), "sse2");
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_EQ(std::string(all.back()->name), "avx2");
    }
#endif
}

TEST(Kernels, UpdatesMatchThePortableOnesForEveryRowCount) {
    std::mt19937 rng(7);
    // The full 16-bit range, so sums of many rows easily leave it, and a set that treats such
    // overflow differently from the portable loops fails.
    std::uniform_int_distribution<int> any(-32768, 32767);
    // Each length is a multiple of 16, as a hidden size must be. 48 and 144 are not multiples of
    // 32, so a loop taking 32 values a step has 16 left over.
    for (const int n : {16, 48, 128, 144, 512, 2048}) {
        // ptr[0] is the base, then come the added rows, then the subtracted ones: {1, 2} adds
        // ptr[1] and subtracts ptr[2] and ptr[3]. {64, 0} reads up to ptr[64] but still takes the
        // address of ptr[65], hence 66 rows.
        std::vector<std::vector<int16_t>> rows(66, std::vector<int16_t>(n));
        for (auto& r : rows)
            for (auto& x : r) x = static_cast<int16_t>(any(rng));
        std::vector<const int16_t*> ptr;
        for (auto& r : rows) ptr.push_back(r.data());
        for (const auto& [add, sub] : {std::pair{0, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}, {64, 0}}) {
            std::vector<int16_t> want(n), got(n);
            nnue::portable_kernels().update(want.data(), ptr[0], &ptr[1], add, &ptr[1 + add], sub,
                                            n);
            for (const nnue::Kernels* k : nnue::available_kernels()) {
                k->update(got.data(), ptr[0], &ptr[1], add, &ptr[1 + add], sub, n);
                EXPECT_EQ(got, want) << k->name << " n " << n << " add " << add << " sub " << sub;
            }
        }
    }
}

// Networks whose sums mostly clamp (wide first-layer weights) or mostly fall
// between the clamps (narrow ones), of both activations, at the output
// weights' bound and a high QA.
const Shape shapes[] = {
    {},
    {.hidden = 16, .feature_max = 20},
    {.hidden = 512, .feature_max = 30, .seed = 2},
    {.hidden = 2048,
     .qa = 32767,
     .qb = 1000,
     .scale = 2147483647,
     .feature_max = 500,
     .output_max = 1,
     .bias_max = 2147483647},
    {.hidden = 96, .activation = nnue::CLIPPED_RELU, .feature_max = 40, .output_max = 32767 / 255},
    {.hidden = 64,
     .qa = 127,
     .activation = nnue::CLIPPED_RELU,
     .feature_max = 504,
     .output_max = 258},
};

TEST(Kernels, ScoresMatchThePortableOnesOverRandomPositions) {
    for (const Shape& s : shapes) {
        const auto net = nnue_test::network(s);
        ASSERT_TRUE(net);
        std::vector<int16_t> us(s.hidden), them(s.hidden);
        int positions = 0;
        // The sums are refreshed with the portable loops for every set, so a difference can only
        // come from the scoring.
        board_test::walk_games(40, 60, [&] {
            for (int p = 0; p < 2; ++p)
                nnue::Accumulators::refresh(*net, board_test::pos, p, p ? them.data() : us.data(),
                                            nnue::portable_kernels());
            const int want = net->score(us.data(), them.data(), nnue::portable_kernels());
            for (const nnue::Kernels* k : nnue::available_kernels())
                ASSERT_EQ(net->score(us.data(), them.data(), *k), want)
                    << k->name << " hidden " << s.hidden << board_test::where();
            // A failed ASSERT_EQ leaves only this lambda, not the test, so a position counts only
            // once all sets agree on it.
            ++positions;
        });
        EXPECT_GT(positions, 2000);
    }
}

TEST(Kernels, ScoresMatchAtTheExtremesOfTheSums) {
    // Every sum at the clamp's top, with every output weight at its bound,
    // is the largest total a lane can reach.
    std::vector<Shape> all(std::begin(shapes), std::end(shapes));
    all.push_back({.hidden = 2048, .output_max = 32767 / 255, .outputs_at_max = true});
    // A negative bound works only with outputs_at_max, which writes it as it stands; drawing from
    // -most to most would get an inverted range. 255 * -128 = -32640 still fits in 16 bits.
    all.push_back({.hidden = 2048, .output_max = -(32767 / 255), .outputs_at_max = true});
    all.push_back({.hidden = 2048, .qa = 32767, .output_max = 1, .outputs_at_max = true});
    all.push_back({.hidden = 2048,
                   .activation = nnue::CLIPPED_RELU,
                   .output_max = 32767 / 255,
                   .outputs_at_max = true});
    for (const Shape& s : all) {
        const auto net = nnue_test::network(s);
        ASSERT_TRUE(net);
        // 32767 is cut to QA, -32768 lies below the lower clamp of 0, and QA itself sits exactly
        // on the upper one. Where QA is 32767, the first and third fills are the same.
        for (const int16_t fill : {int16_t{32767}, int16_t{-32768}, static_cast<int16_t>(s.qa)}) {
            const std::vector<int16_t> a(s.hidden, fill);
            const int want = net->score(a.data(), a.data(), nnue::portable_kernels());
            for (const nnue::Kernels* k : nnue::available_kernels())
                EXPECT_EQ(net->score(a.data(), a.data(), *k), want) << k->name;
        }
    }
}

} // namespace

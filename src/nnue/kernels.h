// The inner loops of the network, once portable and once per SIMD
// instruction set, chosen at run time: one binary runs on any x86-64 and
// uses AVX2 where the processor has it. Every set gives exactly the same
// results (integer sums with no overflow, see below).
#pragma once

#include <cstdint>
#include <vector>

namespace nnue {

struct Kernels {
    const char* name;
    // dst[j] = src[j] + the rows `add` at j - the rows `sub` at j, for j < n
    // (a multiple of 16); dst may be src. int16 arithmetic wraps, so the
    // order of the sums changes nothing.
    void (*update)(int16_t* dst, const int16_t* src, const int16_t* const* add, int n_add,
                   const int16_t* const* sub, int n_sub, int n);
    // The sum over j < n of act(a[j]) * w[j] with act(x) = clamp(x, 0, qa)^2
    // (screlu) or clamp(x, 0, qa) (crelu), exactly. The SIMD sets form
    // clamp * w in an int16 and sum pairs of products into int32 lanes,
    // widened to int64 after every `lane_steps` steps: the network's bounds
    // keep |clamp * w| <= 32767 (screlu) and choose lane_steps so that no
    // lane can overflow (network.cpp).
    int64_t (*screlu)(const int16_t* a, const int16_t* w, int n, int qa, int lane_steps);
    int64_t (*crelu)(const int16_t* a, const int16_t* w, int n, int qa, int lane_steps);
};

// The portable set, and the best set this processor runs.
const Kernels& portable_kernels();
const Kernels& best_kernels();
// Every set this processor runs, the portable one first.
std::vector<const Kernels*> available_kernels();

// The SIMD sets, each in a translation unit of its own compiled for its
// instruction set; nullptr where the build has none.
const Kernels* sse2_kernels();
const Kernels* avx2_kernels();

} // namespace nnue

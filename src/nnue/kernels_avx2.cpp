// The network's loops on AVX2; this unit alone is compiled for it, and only a processor that has it
// calls in (kernels.cpp).
#include "nnue/kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "nnue/simd.h"

namespace nnue {

namespace {

// Supplies the vector operations that the loops of simd.h take as a template argument, on 256-bit
// registers.
struct Avx2 {
    using Vec = __m256i;
    // Counted in int16 lanes; HIDDEN_STEP is also 16, so a row is a whole number of vectors with
    // no tail.
    static constexpr int WIDTH = 16;
    static Vec load(const int16_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
    }
    static void store(int16_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v); }
    static Vec add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
    static Vec sub16(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
    static Vec set16(int16_t v) { return _mm256_set1_epi16(v); }
    static Vec max16(Vec a, Vec b) { return _mm256_max_epi16(a, b); }
    static Vec min16(Vec a, Vec b) { return _mm256_min_epi16(a, b); }
    // Keeps the low 16 bits of each product, which is exact while QA * |weight| <= 32767, as
    // Network::read enforces.
    static Vec mullo16(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
    // Multiplies signed int16 lanes and adds neighbouring products, turning 16 lanes into 8 of
    // int32.
    static Vec madd16(Vec a, Vec b) { return _mm256_madd_epi16(a, b); }
    static Vec add32(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
    static Vec zero() { return _mm256_setzero_si256(); }
    static int64_t sum32(Vec v) {
        // The aligned store below requires a 32-byte boundary.
        alignas(32) int32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<Vec*>(lanes), v);
        // Totals in int64, since eight lanes near 2^31 would overflow an int32.
        int64_t s = 0;
        for (const int32_t l : lanes) s += l;
        return s;
    }
};

constexpr Kernels AVX2_KERNELS = {"avx2", simd::update<Avx2>, simd::output<Avx2, true>,
                                  simd::output<Avx2, false>};

} // namespace

const Kernels* avx2_kernels() {
    return &AVX2_KERNELS;
}

} // namespace nnue

#else

namespace nnue {
const Kernels* avx2_kernels() {
    return nullptr;
}
} // namespace nnue

#endif

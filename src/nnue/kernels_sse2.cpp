// The network's loops on SSE2, which every x86-64 processor has.
#include "nnue/kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include "nnue/simd.h"

namespace nnue {

namespace {

// The same operations as the AVX2 set on 128-bit registers, so that both share the loops of
// simd.h.
struct Sse2 {
    using Vec = __m128i;
    // Half the AVX2 width: the smallest hidden size, 16, takes two vectors.
    static constexpr int WIDTH = 8;
    static Vec load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const Vec*>(p)); }
    static void store(int16_t* p, Vec v) { _mm_storeu_si128(reinterpret_cast<Vec*>(p), v); }
    // Wrapping addition, not the saturating kind: a saturated lane would differ from the portable
    // loop's result.
    static Vec add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
    static Vec sub16(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
    static Vec set16(int16_t v) { return _mm_set1_epi16(v); }
    // Signed 16-bit max and min are part of SSE2 itself, so the clamp needs no later instruction
    // set.
    static Vec max16(Vec a, Vec b) { return _mm_max_epi16(a, b); }
    static Vec min16(Vec a, Vec b) { return _mm_min_epi16(a, b); }
    static Vec mullo16(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
    static Vec madd16(Vec a, Vec b) { return _mm_madd_epi16(a, b); }
    static Vec add32(Vec a, Vec b) { return _mm_add_epi32(a, b); }
    static Vec zero() { return _mm_setzero_si128(); }
    static int64_t sum32(Vec v) {
        // _mm_store_si128 requires this 16-byte alignment.
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<Vec*>(lanes), v);
        int64_t s = 0;
        for (const int32_t l : lanes) s += l;
        return s;
    }
};

// The true instance fills the screlu slot and the false one crelu; swapping them would compile, as
// both have the same signature.
constexpr Kernels SSE2_KERNELS = {"sse2", simd::update<Sse2>, simd::output<Sse2, true>,
                                  simd::output<Sse2, false>};

} // namespace

const Kernels* sse2_kernels() {
    return &SSE2_KERNELS;
}

} // namespace nnue

#else

namespace nnue {
const Kernels* sse2_kernels() {
    return nullptr;
}
} // namespace nnue

#endif

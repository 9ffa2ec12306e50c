// Bit masks of the squares whose board entries hold given values (bit sq for
// square sq), computed from a position's board arrays at each call so that they can
// never disagree with them. Walking a mask from its lowest bit visits the
// squares in board order, a8 first.
#pragma once

#include <bit>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "board/position.h"

namespace board {

#ifdef __SSE2__
namespace detail {
inline __m128i load8(const int16_t* a) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
}
// 16 lane results (all ones or zero) as 16 bits.
inline uint64_t bits16(__m128i lo, __m128i hi) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
}
} // namespace detail
#endif

// The squares where a[sq] == v.
inline uint64_t squares_where(const int16_t* a, int16_t v) {
#ifdef __SSE2__
    using namespace detail;
    const __m128i key = _mm_set1_epi16(v);
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i lo = _mm_cmpeq_epi16(load8(a + 16 * k), key);
        const __m128i hi = _mm_cmpeq_epi16(load8(a + 16 * k + 8), key);
        m |= bits16(lo, hi) << (16 * k);
    }
    return m;
#else
    uint64_t m = 0;
    for (int sq = 0; sq < 64; ++sq) m |= static_cast<uint64_t>(a[sq] == v) << sq;
    return m;
#endif
}

// The squares holding a piece of colour c.
inline uint64_t squares_of(const Board& pos, int c) {
    return squares_where(pos.color, static_cast<int16_t>(c));
}

// The squares holding a piece of either colour.
inline uint64_t occupied_squares(const Board& pos) {
    return ~squares_where(pos.color, EMPTY);
}

// The squares holding piece p of colour c.
inline uint64_t squares_of(const Board& pos, int c, int p) {
#ifdef __SSE2__
    using namespace detail;
    const __m128i ck = _mm_set1_epi16(static_cast<int16_t>(c));
    const __m128i pk = _mm_set1_epi16(static_cast<int16_t>(p));
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
        const int i = 16 * k;
        const __m128i lo = _mm_and_si128(_mm_cmpeq_epi16(load8(pos.color + i), ck),
                                         _mm_cmpeq_epi16(load8(pos.piece + i), pk));
        const __m128i hi = _mm_and_si128(_mm_cmpeq_epi16(load8(pos.color + i + 8), ck),
                                         _mm_cmpeq_epi16(load8(pos.piece + i + 8), pk));
        m |= bits16(lo, hi) << i;
    }
    return m;
#else
    uint64_t m = 0;
    for (int sq = 0; sq < 64; ++sq)
        m |= static_cast<uint64_t>(pos.color[sq] == c && pos.piece[sq] == p) << sq;
    return m;
#endif
}

// The number of squares in a mask, in a few instructions on any x86-64 (the
// library's std::popcount is a call when the build may not use the popcnt
// instruction).
constexpr int count_squares(uint64_t m) {
    m -= (m >> 1) & 0x5555555555555555u;
    m = (m & 0x3333333333333333u) + ((m >> 2) & 0x3333333333333333u);
    m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((m * 0x0101010101010101u) >> 56);
}

// Removes and returns the lowest square of a non-empty mask.
inline int pop_square(uint64_t& m) {
    const int sq = std::countr_zero(m);
    m &= m - 1;
    return sq;
}

} // namespace board

// The network's loops written once over a vector type V, for each SIMD
// instruction set's translation unit to instantiate with its own V (a type
// of that unit's anonymous namespace, so that no instantiation compiled for
// one set can stand in for another's at link time). V gives: the vector
// `Vec` of `WIDTH` int16 lanes; load, store, add16, sub16, set16 (every
// lane), max16, min16, mullo16 (the low 16 bits of each product), madd16
// (each pair of products summed into an int32 lane), add32, zero and
// sum32 (the sum of the int32 lanes, as int64).
#pragma once

#include <cstdint>

namespace nnue::simd {

// The update with n_add and n_sub fixed: one pass over the vectors.
template <class V, int ADD, int SUB>
void update_fixed(int16_t* dst, const int16_t* src, const int16_t* const* add,
                  const int16_t* const* sub, int n) {
    for (int i = 0; i < n; i += V::WIDTH) {
        typename V::Vec x = V::load(src + i);
        for (int k = 0; k < ADD; ++k) x = V::add16(x, V::load(add[k] + i));
        for (int k = 0; k < SUB; ++k) x = V::sub16(x, V::load(sub[k] + i));
        V::store(dst + i, x);
    }
}

// Any number of rows (a whole refresh): TILE vectors kept in registers
// while every row is added to them.
template <class V>
void update_any(int16_t* dst, const int16_t* src, const int16_t* const* add, int n_add,
                const int16_t* const* sub, int n_sub, int n) {
    constexpr int TILE = 8;
    int i = 0;
    for (; i + TILE * V::WIDTH <= n; i += TILE * V::WIDTH) {
        typename V::Vec x[TILE];
        for (int t = 0; t < TILE; ++t) x[t] = V::load(src + i + t * V::WIDTH);
        for (int k = 0; k < n_add; ++k)
            for (int t = 0; t < TILE; ++t)
                x[t] = V::add16(x[t], V::load(add[k] + i + t * V::WIDTH));
        for (int k = 0; k < n_sub; ++k)
            for (int t = 0; t < TILE; ++t)
                x[t] = V::sub16(x[t], V::load(sub[k] + i + t * V::WIDTH));
        for (int t = 0; t < TILE; ++t) V::store(dst + i + t * V::WIDTH, x[t]);
    }
    for (; i < n; i += V::WIDTH) {
        typename V::Vec x = V::load(src + i);
        for (int k = 0; k < n_add; ++k) x = V::add16(x, V::load(add[k] + i));
        for (int k = 0; k < n_sub; ++k) x = V::sub16(x, V::load(sub[k] + i));
        V::store(dst + i, x);
    }
}

// A move changes at most two pieces' squares each way: those counts have a
// loop of their own.
template <class V>
void update(int16_t* dst, const int16_t* src, const int16_t* const* add, int n_add,
            const int16_t* const* sub, int n_sub, int n) {
    if (n_add == 1 && n_sub == 1)
        update_fixed<V, 1, 1>(dst, src, add, sub, n);
    else if (n_add == 1 && n_sub == 2)
        update_fixed<V, 1, 2>(dst, src, add, sub, n);
    else if (n_add == 2 && n_sub == 2)
        update_fixed<V, 2, 2>(dst, src, add, sub, n);
    else
        update_any<V>(dst, src, add, n_add, sub, n_sub, n);
}

template <class V, bool SQUARED>
int64_t output(const int16_t* a, const int16_t* w, int n, int qa, int lane_steps) {
    const typename V::Vec low = V::zero(), high = V::set16(static_cast<int16_t>(qa));
    const int chunk = lane_steps * V::WIDTH;
    int64_t total = 0;
    for (int start = 0; start < n; start += chunk) {
        const int end = n - start < chunk ? n : start + chunk;
        typename V::Vec sum = V::zero();
        for (int i = start; i < end; i += V::WIDTH) {
            const typename V::Vec c = V::min16(V::max16(V::load(a + i), low), high);
            const typename V::Vec x = V::load(w + i);
            sum = V::add32(sum, SQUARED ? V::madd16(V::mullo16(c, x), c) : V::madd16(c, x));
        }
        total += V::sum32(sum);
    }
    return total;
}

} // namespace nnue::simd

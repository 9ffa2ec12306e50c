#include "nnue/kernels.h"

namespace nnue {

namespace {

// The portable loops: plain sums, the reference the SIMD sets must match.
void update(int16_t* dst, const int16_t* src, const int16_t* const* add, int n_add,
            const int16_t* const* sub, int n_sub, int n) {
    for (int j = 0; j < n; ++j) {
        int x = src[j];
        for (int k = 0; k < n_add; ++k) x += add[k][j];
        for (int k = 0; k < n_sub; ++k) x -= sub[k][j];
        dst[j] = static_cast<int16_t>(x); // wraps as the SIMD lanes do
    }
}

int clamped(int16_t x, int qa) {
    return x < 0 ? 0 : x > qa ? qa : x;
}

int64_t screlu(const int16_t* a, const int16_t* w, int n, int qa, int) {
    int64_t v = 0;
    for (int j = 0; j < n; ++j) {
        const int64_t c = clamped(a[j], qa);
        v += c * c * w[j];
    }
    return v;
}

int64_t crelu(const int16_t* a, const int16_t* w, int n, int qa, int) {
    int64_t v = 0;
    for (int j = 0; j < n; ++j) v += int64_t{clamped(a[j], qa)} * w[j];
    return v;
}

constexpr Kernels PORTABLE = {"portable", update, screlu, crelu};

} // namespace

const Kernels& portable_kernels() {
    return PORTABLE;
}

std::vector<const Kernels*> available_kernels() {
    std::vector<const Kernels*> all{&PORTABLE};
#if defined(__x86_64__) || defined(__i386__)
    // __builtin_cpu_supports also asks whether the system saves the AVX
    // registers.
    if (const Kernels* k = sse2_kernels(); k && __builtin_cpu_supports("sse2")) all.push_back(k);
    if (const Kernels* k = avx2_kernels(); k && __builtin_cpu_supports("avx2")) all.push_back(k);
#endif
    return all;
}

const Kernels& best_kernels() {
    return *available_kernels().back();
}

} // namespace nnue

// Arrays of int16 aligned for the widest SIMD load, owned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace nnue {

inline constexpr std::size_t ALIGNMENT = 64;

struct AlignedFree {
    void operator()(int16_t* p) const { ::operator delete[](p, std::align_val_t{ALIGNMENT}); }
};
using AlignedInt16 = std::unique_ptr<int16_t[], AlignedFree>;

// n int16, not initialised.
inline AlignedInt16 allocate_int16(std::size_t n) {
    return AlignedInt16(
        static_cast<int16_t*>(::operator new[](n * sizeof(int16_t), std::align_val_t{ALIGNMENT})));
}

} // namespace nnue

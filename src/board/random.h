// The program's random number generator: a 32-bit linear congruential state
// whose draws are bits 16 to 30 of each new state. A value: whoever draws
// keeps one.
#pragma once

#include <cstdint>

namespace board {

class Random {
  public:
    // A state set to a 16-bit seed.
    constexpr explicit Random(uint16_t seed = 0) : state_(seed) {}

    // Sets the state to a 16-bit seed.
    constexpr void seed(uint16_t seed) { state_ = seed; }

    // Seeds from the low 16 bits of the current time in seconds since the
    // epoch.
    void randomize();

    // Advances the state and returns a value from 0 to 32767.
    constexpr int16_t next() {
        state_ = state_ * 22695477u + 1u;
        return static_cast<int16_t>((state_ >> 16) & 0x7FFF);
    }

  private:
    uint32_t state_;
};

// SplitMix64: a well-mixed 64-bit draw from a counter `state`, which it
// steps. For the tables' keys and the engine's own choices; the program's
// Random above stays as it is.
constexpr uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

} // namespace board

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

} // namespace board

// The program's one random number generator: a 32-bit linear congruential
// state whose draws are bits 16 to 30 of each new state.
#pragma once

#include <cstdint>

namespace board {

// Sets the state to a 16-bit seed.
void srand(uint16_t seed);

// Advances the state and returns a value from 0 to 32767.
int16_t rand();

// Seeds from the low 16 bits of the current time in seconds since the epoch.
void randomize();

} // namespace board

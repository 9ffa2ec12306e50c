#include "board/random.h"

#include <ctime>

namespace board {

namespace {
uint32_t state = 0;
}

void srand(uint16_t seed) {
    state = seed;
}

int16_t rand() {
    state = state * 22695477u + 1u;
    return static_cast<int16_t>((state >> 16) & 0x7FFF);
}

void randomize() {
    srand(static_cast<uint16_t>(std::time(nullptr)));
}

} // namespace board

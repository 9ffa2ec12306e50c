/*
 * Seeds the generator from the clock; seeds repeat after 65536 seconds.
 */
#include "board/random.h"

#include <ctime>

namespace board {

void Random::randomize() {
    seed(static_cast<uint16_t>(std::time(nullptr)));
}

} // namespace board

// The sixteen colours of the PC text palette, by their usual names. A
// foreground takes any of them; a background only the first eight (the
// console keeps the low three bits of a background colour).
#pragma once

#include <cstdint>

namespace console {

enum Color : uint8_t {
    BLACK = 0,
    BLUE = 1,
    GREEN = 2,
    CYAN = 3,
    RED = 4,
    MAGENTA = 5,
    BROWN = 6,
    LIGHTGRAY = 7,
    DARKGRAY = 8,
    LIGHTBLUE = 9,
    LIGHTGREEN = 10,
    LIGHTCYAN = 11,
    LIGHTRED = 12,
    LIGHTMAGENTA = 13,
    YELLOW = 14,
    WHITE = 15,
};

} // namespace console

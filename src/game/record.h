// The console state record: everything the front end remembers between passes
// of the game loop. It travels by value: every routine gets its own copy, and
// one that changes it hands the changed copy back for the caller to store over
// its own.
#pragma once

#include <cstdint>

namespace game {

// au1: the console state record.
struct au1 {
    // uu: 1 when a menu command used up the player's turn, else 0.
    int16_t uu;
    // crs: the cursor of each side (LIGHT, DARK) as a cell of the drawn board:
    // 8 x screen row + screen column, 0 at the top left.
    int16_t crs[2];
    // rx: the orientation; 0: rank 8 at the top; 1: turned, cell c shows
    // square 63 - c.
    int16_t rx;
    // cmpsd: the side the computer plays: LIGHT, DARK or EMPTY.
    int16_t cmpsd;
    // s: the move text; s[0], s[1] the from-square, s[2], s[3] the to-square, s[4]
    // the fifth character of the computer's last move text, s[5] the end.
    char s[256];
};
static_assert(sizeof(au1) == 266);

constexpr int16_t START_CURSOR_LIGHT = 52; // e2
constexpr int16_t START_CURSOR_DARK = 11;  // d7

// `au` set for a new game: board not turned, cursors on e2 and d7, the
// computer playing neither side. `uu` and `s` are left as they were.
au1 new_game_view(au1 au);

// The square that board cell k shows when `rx` is the orientation, and the
// cell that shows square k: the same number on a board not turned, 63 - k on
// a turned one (the mapping is its own inverse).
constexpr int16_t oriented(int16_t rx, int16_t k) {
    return rx != 0 ? static_cast<int16_t>(63 - k) : k;
}

} // namespace game

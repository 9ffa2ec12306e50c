// Start-up and the game loop.
#pragma once

#include "game/record.h"

namespace game {

// preps1: prepares the engine and draws the menu panel; returns the record
// with its start-up values, `s` all blanks.
au1 preps1(au1 au);

// Writes the result line of the current position, if the game has ended,
// where the last output left the output position.
void print_result();

// The whole program on the current console: the title screens, then the game
// until the player leaves. Returns the exit status.
int play();

} // namespace game

// Move text (e2e4, e7e8q) and the game-result test.
#pragma once

#include "board/types.h"

namespace board {

// Writes the move as coordinate text into a static buffer that every call
// overwrites, and returns it. Promotions get a lower-case fifth letter.
const char* move_str(move_bytes m);

// Finds the move that the text at `s` names in the ply-0 list and returns its
// index in gen_dat, or -1. A fifth character N, B or R picks that
// under-promotion; anything else picks the queen. `s` needs four readable
// characters (or a terminator before them).
int parse_move(const char* s);

// The result line of the current position ("0-1 {Black mates}\n" and the
// rest), or nullptr while the game goes on. Works on the ply-0 list: ply must
// be 0, gen must have run and hply must be below HIST_STACK_SIZE, since the
// test tries the moves. Changes nothing.
const char* result_line();

} // namespace board

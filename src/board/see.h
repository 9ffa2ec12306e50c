// Static exchange evaluation: what a capture wins or loses when both sides
// go on recapturing on its square with their least valuable piece, each
// free to stop when going on would lose.
#pragma once

#include "board/position.h"

namespace board {

// The values the exchange counts in, by piece; the king's is above any sum of
// the others, so that a king recaptures only when nothing can take it.
inline constexpr int see_value[6] = {100, 300, 300, 500, 900, 20000};

// The material balance of the exchange that move `m` of the side to move
// starts, in see_value units: 0 for a quiet move that nothing can take, the
// captured piece's value for an undefended capture, and so on. Pins and
// checks are not looked at.
int see(const Board& pos, move_bytes m);

} // namespace board

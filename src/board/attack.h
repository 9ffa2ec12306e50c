// Attack and check detection.
#pragma once

#include "board/position.h"

namespace board {

// 1 when a piece of colour s attacks square sq (whatever stands on sq).
int16_t attack(const Board& p, int sq, int s);

// 1 when the king of colour s is attacked, or when s has no king.
int16_t in_check(const Board& p, int s);

// The square of the king of colour s, or -1 when it has none. (A board holds
// at most one king of each colour: FEN refuses more, and play makes none.)
int king_square(const Board& p, int s);

// Notes where each king stands in king_seen, for a board set up anew.
void note_kings(Board& p);

} // namespace board

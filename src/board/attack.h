// Attack and check detection.
#pragma once

#include "board/position.h"

namespace board {

// 1 when a piece of colour s attacks square sq (whatever stands on sq).
int16_t attack(const Position& p, int sq, int s);

// 1 when the king of colour s is attacked, or when s has no king.
int16_t in_check(const Position& p, int s);

// The square of the king of colour s, or -1 when it has none. (A board holds
// at most one king of each colour: FEN refuses more, and play makes none.)
int king_square(const Position& p, int s);

// Notes where each king stands in king_seen, for a board set up anew.
void note_kings(Position& p);

} // namespace board

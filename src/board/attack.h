// Attack and check detection on the current position.
#pragma once

#include "board/types.h"

namespace board {

// 1 when a piece of colour s attacks square sq (whatever stands on sq).
int16_t attack(int sq, int s);

// 1 when the king of colour s is attacked, or when s has no king.
int16_t in_check(int s);

// The square of the king of colour s, or -1 when it has none. (A board holds
// at most one king of each colour: FEN refuses more, and play makes none.)
int king_square(int s);

// Where the king of colour s was last seen. king_square trusts it only after
// finding that king on it, and looks again otherwise, so a writer that
// forgets to note a king move costs time, never a wrong answer. makemove and
// takeback keep it exact.
extern int16_t king_seen[2];

} // namespace board

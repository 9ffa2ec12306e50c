// Attack and check detection on the current position.
#pragma once

#include "board/types.h"

namespace board {

// 1 when a piece of colour s attacks square sq (whatever stands on sq).
int16_t attack(int sq, int s);

// 1 when the king of colour s is attacked, or when s has no king.
int16_t in_check(int s);

} // namespace board

// The time a move may take on a chess clock: the budget that a search on the
// clock plans for, the most it may take, and when the clock is so nearly out
// that the first iteration must answer. Both front ends play on a clock with
// it: the engine protocol's go, and the game's --clock.
#pragma once

#include <cstdint>

namespace search {

// Milliseconds of the clock that no budget plans to use: the lag of whoever
// runs the clock (a GUI, the game's own drawing) on the last moves of a game
// must not make the clock fall.
inline constexpr int CLOCK_RESERVE = 300;

// Moves to the next time control assumed when none is given.
inline constexpr long DEFAULT_MOVES_TO_GO = 30;

// The time budget of one move, in milliseconds, for `left` ms on the clock,
// `inc` ms added per move and `movestogo` moves to the next time control (0
// when none is given): the time left, with the increments of the moves still
// expected, less the overhead of each of them and the reserve, shared out
// among them; never more than the time left less the overhead and the reserve,
// and from 0. The full search measures any budget; the classic search cuts it
// to what its 16-bit clock measures (MAX_BUDGET).
int64_t clock_budget(long left, long inc, long movestogo, int overhead);

// True when the clock has less than the reserve left after the overhead: the
// answer then comes from the first iteration, at once.
bool clock_nearly_out(long left, int overhead);

// The most a search that plans its own time may take of `left` ms on the
// clock: all of it but the overhead and the reserve, from 0.
int64_t clock_hard_limit(long left, int overhead);

} // namespace search

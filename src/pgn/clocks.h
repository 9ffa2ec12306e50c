// The clock in the movetext, as online sites write it: after each move a
// comment "{[%clk H:MM:SS]}" with the mover's time left after the move, the
// increment included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pgn/pgn.h"

namespace pgn {

// The time of `ms` left as a clock shows it, in whole seconds rounded down:
// "4:58", "0:07", "1:30:00" from an hour; "0:00" for no time or less.
std::string clock_text(int64_t ms);

// The clock comment of `ms` left, in whole seconds rounded down:
// "{[%clk 0:04:58]}".
std::string clock_comment(int64_t ms);

// The time that the first "[%clk H:MM:SS]" command in a comment of `note`
// tells, its seconds with a fraction or not ("0:04:58.3"); none without one.
std::optional<int64_t> clock_in(const std::vector<std::string>& note);

// The clock after move `index` of `game`, from the notes after it.
std::optional<int64_t> clock_after(const PgnGame& game, std::size_t index);

// Sets the clock after move `index` of `game`: a comment there that holds
// only a clock is replaced, else the clock comment goes first among the notes
// after the move.
void set_clock_after(PgnGame& game, std::size_t index, int64_t ms);

} // namespace pgn

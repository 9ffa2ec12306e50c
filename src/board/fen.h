// Reading and writing positions in Forsyth-Edwards Notation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/position.h"

namespace board {

inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Sets up the position of `fen` (four to six fields; the two counters may be
// missing) with an empty game history. Returns a message saying what is wrong
// when the text is refused, in which case the position stays as it was.
std::optional<std::string> set_fen(Position& pos, std::string_view fen);

// The current position as a six-field FEN.
std::string get_fen(const Board& pos);

} // namespace board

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
// The castling field's K, Q, k and q need the king on e1 or e8 and the rook
// in its corner; with `chess960` they name the outermost rook on that side
// of a king anywhere on its first rank (X-FEN), and a file letter names the
// rook on that file (Shredder-FEN: A to H for White, a to h for Black).
std::optional<std::string> set_fen(Position& pos, std::string_view fen, bool chess960 = false);

// The current position as a six-field FEN. A castling right is written K, Q,
// k or q when its rook is the outermost on that side of the king, as always
// on the ordinary squares, else by the rook's file letter (X-FEN), which
// set_fen reads back with `chess960`.
std::string get_fen(const Board& pos);

} // namespace board

// The start positions of Chess960 by their standard numbers, 0 to 959: the
// pieces of the first rank set out from the number (bishops, then the queen,
// then the knights, then rook, king and rook on the squares left), the
// second rank's pawns, and Black's the mirror of White's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace board {

inline constexpr int CHESS960_POSITIONS = 960;
// The number of the ordinary start position.
inline constexpr int CHESS960_ORDINARY = 518;

// White's first rank in start position n (0 to 959), from the a-file:
// "BBQNNRKR" for 0, "RNBQKBNR" for 518, "RKRNNQBB" for 959.
std::string chess960_rank(int n);

// The FEN of start position n, both sides with both rights: KQkq.
std::string chess960_fen(int n);

// The number of the start position that `fen` sets up with both sides'
// rights and White to move, its counters aside; none for any other.
std::optional<int> chess960_number(std::string_view fen);

} // namespace board

// The castling squares of a position: the ordinary ones or those a Chess960
// position sets up, the masks they give, and the right and the rook of a
// castling move.
#pragma once

#include "board/position.h"

namespace board {

// Sets the castling squares and masks of `p`: the king of each colour at
// home on `king`, the rook of each right (castle_index order) on `rook`.
// Each right's king and rook stand on their colour's first rank, the rook on
// its side of the king.
void set_castling(Board& p, const int8_t (&king)[2], const int8_t (&rook)[4]);

// The ordinary squares: the kings on e1 and e8, the rooks in the corners.
void set_ordinary_castling(Board& p);

// The right that a castling move to `to` uses: the king's destination names
// it (g1, c1, g8, c8); -1 for any other square.
constexpr int castle_right_to(int to) {
    const int row = row_of(to), col = col_of(to);
    if ((row != 0 && row != 7) || (col != 2 && col != 6)) return -1;
    return castle_index(row == 7 ? LIGHT : DARK, col == 2);
}

// The home square of the rook that the castling move m moves, or -1 when m
// is no castling move.
int castling_rook(const Board& p, move_bytes m);

} // namespace board

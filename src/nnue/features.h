// The network's inputs: for each side's point of view, one input per piece
// colour, kind and square, and what a move changes of them.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace nnue {

// The input of a piece of colour c and kind k on square sq (the engine's
// numbering, a8 = 0) from the point of view of `perspective`: its own pieces
// first, then the other side's, each kind a block of 64 squares counted
// from that side's first rank (a1 = 0 ... h8 = 63 for White; the board
// mirrored top to bottom for Black).
constexpr int feature(int perspective, int c, int k, int sq) {
    const int oriented = perspective == board::LIGHT ? sq ^ 56 : sq;
    return (c == perspective ? 0 : 384) + 64 * k + oriented;
}

struct PieceSquare {
    int8_t color, kind, square;
};

// The pieces a move took off squares and put on them: at most two each
// (castling moves a king and a rook; a capture removes two pieces).
struct Delta {
    int8_t added = 0, removed = 0;
    PieceSquare add[2], remove[2];
};

// The delta of the move just made on pos (its last undo record), from the
// position after it.
Delta delta_of(const board::Position& pos);

} // namespace nnue

/*
 * Derives the masks of each castling right from the home squares of the kings and rooks, so that
 * the same code serves ordinary chess and Chess960.
 */
#include "board/castling.h"

#include <algorithm>

namespace board {

namespace {

constexpr uint64_t bit(int sq) {
    return uint64_t{1} << sq;
}

// The squares of one rank from a to b, both included, in either order.
uint64_t span(int a, int b) {
    uint64_t m = 0;
    for (int sq = std::min(a, b); sq <= std::max(a, b); ++sq) m |= bit(sq);
    return m;
}

constexpr int8_t ORDINARY_KING[2] = {E1, E8};
constexpr int8_t ORDINARY_ROOK[4] = {H1, A1, H8, A8};

} // namespace

void set_castling(Board& p, const int8_t (&king)[2], const int8_t (&rook)[4]) {
    CastleSquares& c = p.castling;
    std::fill(std::begin(p.castle_mask), std::end(p.castle_mask), uint8_t{15});
    for (int colour : {LIGHT, DARK}) {
        c.king[colour] = king[colour];
        // A king move clears both rights of its colour.
        p.castle_mask[king[colour]] &= static_cast<uint8_t>(colour == LIGHT ? 12 : 3);
    }
    for (int r = 0; r < 4; ++r) {
        const int k = king[r >> 1], home = rook[r];
        const int king_to = castle_king_to(r), rook_to = castle_rook_to(r);
        c.rook[r] = rook[r];
        // The king's start square is left out but its destination is always kept: a king already
        // on g1 that castles kingside still gives the path g1.
        c.path[r] = (span(k, king_to) & ~bit(k)) | bit(king_to);
        // The castling king and rook do not block their own move, so their home squares are not
        // required to be empty.
        c.empty[r] = (span(k, king_to) | span(home, rook_to)) & ~bit(k) & ~bit(home);
        p.castle_mask[home] &= static_cast<uint8_t>(~(1u << r));
    }
}

void set_ordinary_castling(Board& p) {
    set_castling(p, ORDINARY_KING, ORDINARY_ROOK);
}

int castling_rook(const Board& p, move_bytes m) {
    const int r = castle_right_to(m.to);
    return (m.bits & BITS_CASTLE) && r >= 0 ? p.castling.rook[r] : -1;
}

} // namespace board

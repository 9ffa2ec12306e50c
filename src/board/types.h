// Basic types and constants shared by every part of the engine.
#pragma once

#include <cstdint>

namespace board {

// Colours. The opponent of colour c is c ^ 1.
constexpr int16_t LIGHT = 0;
constexpr int16_t DARK = 1;
// No colour and no piece.
constexpr int16_t EMPTY = 6;

// Pieces.
constexpr int16_t PAWN = 0;
constexpr int16_t KNIGHT = 1;
constexpr int16_t BISHOP = 2;
constexpr int16_t ROOK = 3;
constexpr int16_t QUEEN = 4;
constexpr int16_t KING = 5;

// Stack sizes.
constexpr int GEN_STACK_SIZE = 1120;
constexpr int MAX_PLY = 32;
constexpr int HIST_STACK_SIZE = 400;

// The most records one position's pseudo-legal list can take: a king with both
// castling moves, nine queens, two rooks, two bishops, two knights and two
// en-passant captures, each at its most mobile. No real position comes close.
constexpr int MAX_GEN_MOVES = 10 + 9 * 27 + 2 * 14 + 2 * 13 + 2 * 8 + 2;

// Ordering score base of captures and promotions.
constexpr int16_t ORDER_BASE = 16960;

// Squares are numbered from a8 (0) along each rank to h1 (63): file a..h is
// column 0..7, rank 8..1 is row 0..7. The squares castling involves:
constexpr int A8 = 0, B8 = 1, C8 = 2, D8 = 3, E8 = 4, F8 = 5, G8 = 6, H8 = 7;
constexpr int A1 = 56, B1 = 57, C1 = 58, D1 = 59, E1 = 60, F1 = 61, G1 = 62, H1 = 63;

// Castling-right bits of `castle`.
constexpr int16_t CASTLE_LIGHT_KINGSIDE = 1;
constexpr int16_t CASTLE_LIGHT_QUEENSIDE = 2;
constexpr int16_t CASTLE_DARK_KINGSIDE = 4;
constexpr int16_t CASTLE_DARK_QUEENSIDE = 8;

// The bit number of the right of `colour` on the a-file side (`queenside`)
// or the h-file side.
constexpr int castle_index(int colour, bool queenside) {
    return 2 * colour + (queenside ? 1 : 0);
}
// Where the king and the rook of right r end, whatever their home squares:
// on g1 and f1, c1 and d1, g8 and f8, c8 and d8.
constexpr int castle_king_to(int r) {
    return (r < 2 ? A1 : A8) + (r & 1 ? 2 : 6);
}
constexpr int castle_rook_to(int r) {
    return (r < 2 ? A1 : A8) + (r & 1 ? 3 : 5);
}

// Move flags (`move_bytes::bits`).
constexpr int8_t BITS_NONE = 0;
constexpr int8_t BITS_CAPTURE = 1;
constexpr int8_t BITS_CASTLE = 2;
constexpr int8_t BITS_EP = 4;
constexpr int8_t BITS_DOUBLE_PUSH = 8;
constexpr int8_t BITS_PAWN = 16;
constexpr int8_t BITS_PROMOTE = 32;

// One move as four signed bytes, in this order.
struct move_bytes {
    int8_t from;
    int8_t to;
    int8_t promote;
    int8_t bits;

    friend constexpr bool operator==(const move_bytes&, const move_bytes&) = default;
};
static_assert(sizeof(move_bytes) == 4);

// A move with its 16-bit view over the first two bytes: u = from + 256 * to,
// read as the two bytes of a little-endian 16-bit word. The view ignores
// `promote` and `bits`, so the four promotions of one pawn share one u.
struct move {
    move_bytes b;

    constexpr int16_t u() const {
        return static_cast<int16_t>(
            static_cast<uint16_t>(static_cast<uint8_t>(b.from) |
                                  (static_cast<uint16_t>(static_cast<uint8_t>(b.to)) << 8)));
    }
};
static_assert(sizeof(move) == 4);

// A generated move with its ordering score.
struct gen_t {
    move m;
    int16_t score;
};
static_assert(sizeof(gen_t) == 6);

// Undo record: the move made and what it changed.
struct hist_t {
    move m;
    int16_t capture;
    int16_t castle;
    int16_t ep;
    int16_t fifty;
    uint16_t hash;
};
static_assert(sizeof(hist_t) == 14);

constexpr int row_of(int sq) {
    return sq >> 3;
}
constexpr int col_of(int sq) {
    return sq & 7;
}

} // namespace board

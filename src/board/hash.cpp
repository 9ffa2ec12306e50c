#include "board/hash.h"

namespace board {

namespace {

// hash_piece indexed by colour * 7 + piece, with zero keys wherever colour or
// piece is EMPTY, so that set_hash reads one key per square without a test.
constexpr auto square_key = [] {
    std::array<std::array<uint16_t, 64>, EMPTY * 7 + EMPTY + 1> t{};
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 6; ++p)
            for (int sq = 0; sq < 64; ++sq) t[c * 7 + p][sq] = hash_piece[c][p][sq];
    return t;
}();

} // namespace

void set_hash(Position& p) {
    // Four independent XOR chains; XOR is order-free, so the sum is the same.
    uint16_t h0 = 0, h1 = 0, h2 = 0, h3 = 0;
    const int16_t* color = p.color;
    const int16_t* piece = p.piece;
    for (unsigned sq = 0; sq < 64; sq += 4) {
        h0 ^= square_key[static_cast<unsigned>(color[sq] * 7 + piece[sq])][sq];
        h1 ^= square_key[static_cast<unsigned>(color[sq + 1] * 7 + piece[sq + 1])][sq + 1];
        h2 ^= square_key[static_cast<unsigned>(color[sq + 2] * 7 + piece[sq + 2])][sq + 2];
        h3 ^= square_key[static_cast<unsigned>(color[sq + 3] * 7 + piece[sq + 3])][sq + 3];
    }
    uint16_t h = static_cast<uint16_t>(h0 ^ h1 ^ h2 ^ h3);
    if (p.side == DARK) h ^= hash_side;
    if (p.ep != -1) h ^= hash_ep[p.ep];
    p.hash = h;

    uint64_t z = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (p.color[sq] != EMPTY) z ^= zobrist_keys.piece[p.color[sq]][p.piece[sq]][sq];
    if (p.side == DARK) z ^= zobrist_keys.side;
    z ^= zobrist_keys.castle[p.castle & 15];
    if (p.ep != -1) z ^= zobrist_keys.ep[p.ep];
    p.zobrist = z;
}

} // namespace board

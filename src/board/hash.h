// Position keys made by XOR of fixed keys: the 16-bit hash, which detects
// repetitions, and the 64-bit Zobrist key, which also covers the castling
// rights and tells positions apart well enough to index a transposition
// table.
#pragma once

#include <array>

#include "board/position.h"
#include "board/random.h"

namespace board {

// One key: 32 draws of the generator, each shifted left by its index within
// 16 bits (draws 16 to 31 are shifted out entirely but still consumed).
constexpr uint16_t hash_rand(Random& r) {
    uint16_t key = 0;
    for (int i = 0; i < 32; ++i) {
        const auto draw = static_cast<uint32_t>(r.next());
        key ^= static_cast<uint16_t>(i < 16 ? (draw << i) : 0);
    }
    return key;
}

// The keys, drawn at compile time from the generator seeded with 0: the
// pieces by colour, kind and square, then the side to move, then the
// en-passant squares.
struct HashKeys {
    uint16_t piece[2][6][64];
    uint16_t side;
    uint16_t ep[64];
};

inline constexpr HashKeys hash_keys = [] {
    HashKeys k{};
    Random r(0);
    for (auto& by_colour : k.piece)
        for (auto& by_piece : by_colour)
            for (auto& key : by_piece) key = hash_rand(r);
    k.side = hash_rand(r);
    for (auto& key : k.ep) key = hash_rand(r);
    return k;
}();

inline constexpr const auto& hash_piece = hash_keys.piece;
inline constexpr uint16_t hash_side = hash_keys.side;
inline constexpr const auto& hash_ep = hash_keys.ep;

// The 64-bit keys, fixed at compile time from a generator of their own, so
// that the 16-bit keys above stay as they are.
struct ZobristKeys {
    uint64_t piece[2][6][64];
    uint64_t side;
    uint64_t castle[16];
    uint64_t ep[64];
};

inline constexpr ZobristKeys zobrist_keys = [] {
    uint64_t state = 0x2545F4914F6CDD1Du;
    const auto draw = [&state] { return splitmix64(state); };
    ZobristKeys k{};
    for (auto& by_colour : k.piece)
        for (auto& by_piece : by_colour)
            for (auto& key : by_piece) key = draw();
    k.side = draw();
    // The rights' keys combine one key per right, so that losing one right
    // changes the key by that right's key alone.
    uint64_t right[4];
    for (auto& key : right) key = draw();
    for (int c = 0; c < 16; ++c) {
        k.castle[c] = 0;
        for (int b = 0; b < 4; ++b)
            if (c & (1 << b)) k.castle[c] ^= right[b];
    }
    for (auto& key : k.ep) key = draw();
    return k;
}();

// Recomputes `hash` from the board, the side to move and the en-passant
// square, and `zobrist` from the same and the castling rights.
void set_hash(Position& p);

} // namespace board

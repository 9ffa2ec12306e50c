// Position keys made by XOR of fixed keys: the 16-bit hash, which detects
// repetitions, and the 64-bit Zobrist key, which also covers the castling
// rights and tells positions apart well enough to index a transposition
// table.
#pragma once

#include "board/types.h"

namespace board {

extern uint16_t hash_piece[2][6][64];
extern uint16_t hash_side;
extern uint16_t hash_ep[64];

// Draws every key from the random generator seeded with 0, so that the keys
// are the same in every run.
void init_hash();

// One key: 32 draws, each shifted left by its index within 16 bits.
uint16_t hash_rand();

// The 64-bit keys, fixed at compile time from their own generator, so that
// drawing them leaves the board's random numbers alone.
struct ZobristKeys {
    uint64_t piece[2][6][64];
    uint64_t side;
    uint64_t castle[16];
    uint64_t ep[64];
};
extern const ZobristKeys zobrist_keys;

// Recomputes `hash` from the board, the side to move and the en-passant
// square, and `zobrist` from the same and the castling rights.
void set_hash();

} // namespace board

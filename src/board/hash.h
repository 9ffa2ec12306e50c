// 16-bit position hash, made by XOR of fixed keys; used only to detect
// repetitions.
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

// Recomputes `hash` from the board, the side to move and the en-passant square.
void set_hash();

} // namespace board

// The plain algorithms of attack and check detection and of hashing: a scan
// of every square, kept here as the reference that the fast versions in the
// engine must match in every position.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace oracle {

// 1 when a piece of colour s attacks sq, looking from every piece of s.
int16_t attack(const board::Position& pos, int sq, int s);

// The first square in board order holding the king of colour s, or -1.
int king_square(const board::Position& pos, int s);

// 1 when the king of colour s is attacked, or when s has no king.
int16_t in_check(const board::Position& pos, int s);

// The hash and the 64-bit key of the position computed from scratch.
uint16_t hash(const board::Position& pos);
uint64_t zobrist(const board::Position& pos);

} // namespace oracle

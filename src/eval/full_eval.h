// The evaluation of the full search: the static evaluation's terms, with what
// a deeper judgement of a position needs besides them. Material and terms
// weigh by the game's phase; pieces count their mobility, their attacks on
// the enemy king and their threats to enemy pieces; a bishop pair, a passed
// pawn in the ending and the side to move earn a bonus; and endings that
// material alone would call won but that are mostly drawn are scaled
// towards a draw.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/eval.h"

namespace eval {

// The score of the position for the side to move.
int16_t full_eval(const board::Position& pos, Scratch& s);

} // namespace eval

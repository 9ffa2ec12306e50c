// The evaluation of the full search: the static evaluation's terms, with what
// a deeper judgement of a position needs besides them. Material and terms
// weigh by the game's phase; pieces count their mobility, their attacks on
// the enemy king and their threats to enemy pieces; a bishop pair, a passed
// pawn and the side to move earn a bonus; rooks count the pawns on their
// files, pawns their structure and the king the pawns on its files; each
// kind has a table by square; and endings that material alone would call
// won but that are mostly drawn are scaled towards a draw.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/eval.h"
#include "eval/full_weights.h"

namespace eval {

// The score of the position for the side to move.
int16_t full_eval(const board::Board& pos, Scratch& s, const FullWeights& w = FULL_WEIGHTS);

} // namespace eval

// Static evaluation: material, piece-square tables, pawn structure, rook files
// and king safety, scored for the side to move in units of a pawn's value (100).
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/squares.h"

namespace eval {

inline constexpr int16_t piece_value[6] = {100, 300, 300, 500, 900, 0};

// Piece-square tables from LIGHT's point of view, a8 first; a DARK piece on sq
// reads entry flip[sq]. Rooks and queens have none.
inline constexpr int16_t pawn_pcsq[64] = {
    0, 0,  0,  0,   0,   0,  0,  0, //
    5, 10, 15, 20,  20,  15, 10, 5, //
    4, 8,  12, 16,  16,  12, 8,  4, //
    3, 6,  9,  12,  12,  9,  6,  3, //
    2, 4,  6,  8,   8,   6,  4,  2, //
    1, 2,  3,  -10, -10, 3,  2,  1, //
    0, 0,  0,  -40, -40, 0,  0,  0, //
    0, 0,  0,  0,   0,   0,  0,  0, //
};

inline constexpr int16_t knight_pcsq[64] = {
    -10, -10, -10, -10, -10, -10, -10, -10, //
    -10, 0,   0,   0,   0,   0,   0,   -10, //
    -10, 0,   5,   5,   5,   5,   0,   -10, //
    -10, 0,   5,   10,  10,  5,   0,   -10, //
    -10, 0,   5,   10,  10,  5,   0,   -10, //
    -10, 0,   5,   5,   5,   5,   0,   -10, //
    -10, 0,   0,   0,   0,   0,   0,   -10, //
    -10, -30, -10, -10, -10, -10, -30, -10, //
};

inline constexpr int16_t bishop_pcsq[64] = {
    -10, -10, -10, -10, -10, -10, -10, -10, //
    -10, 0,   0,   0,   0,   0,   0,   -10, //
    -10, 0,   5,   5,   5,   5,   0,   -10, //
    -10, 0,   5,   10,  10,  5,   0,   -10, //
    -10, 0,   5,   10,  10,  5,   0,   -10, //
    -10, 0,   5,   5,   5,   5,   0,   -10, //
    -10, 0,   0,   0,   0,   0,   0,   -10, //
    -10, -10, -20, -10, -10, -20, -10, -10, //
};

// Middle-game king.
inline constexpr int16_t king_pcsq[64] = {
    -40, -40, -40, -40, -40, -40, -40, -40, //
    -40, -40, -40, -40, -40, -40, -40, -40, //
    -40, -40, -40, -40, -40, -40, -40, -40, //
    -40, -40, -40, -40, -40, -40, -40, -40, //
    -40, -40, -40, -40, -40, -40, -40, -40, //
    -40, -40, -40, -40, -40, -40, -40, -40, //
    -20, -20, -20, -20, -20, -20, -20, -20, //
    0,   20,  40,  -20, 0,   -20, 40,  20,  //
};

inline constexpr int16_t king_endgame_pcsq[64] = {
    0,  10, 20, 30, 30, 20, 10, 0,  //
    10, 20, 30, 40, 40, 30, 20, 10, //
    20, 30, 40, 50, 50, 40, 30, 20, //
    30, 40, 50, 60, 60, 50, 40, 30, //
    30, 40, 50, 60, 60, 50, 40, 30, //
    20, 30, 40, 50, 50, 40, 30, 20, //
    10, 20, 30, 40, 40, 30, 20, 10, //
    0,  10, 20, 30, 30, 20, 10, 0,  //
};

// The vertical mirror of each square: a8 <-> a1.
inline constexpr int16_t flip[64] = {
    56, 57, 58, 59, 60, 61, 62, 63, //
    48, 49, 50, 51, 52, 53, 54, 55, //
    40, 41, 42, 43, 44, 45, 46, 47, //
    32, 33, 34, 35, 36, 37, 38, 39, //
    24, 25, 26, 27, 28, 29, 30, 31, //
    16, 17, 18, 19, 20, 21, 22, 23, //
    8,  9,  10, 11, 12, 13, 14, 15, //
    0,  1,  2,  3,  4,  5,  6,  7,  //
};

// The pawn-structure results of one exact placement of the pawns: the
// rearmost-pawn summary and each side's pawn terms. They depend on nothing
// else, so a placement met again reuses them.
struct pawn_entry {
    bool valid;
    uint64_t pawns[2];
    uint64_t passed[2];
    int8_t doubled[2];
    int8_t isolated[2];
    int16_t rank[2][10];
    int16_t score[2];
};

inline constexpr int PAWN_TABLE_BITS = 11;

// What eval works with besides the position, kept by its caller (a search,
// or an engine for its static score): the scratch results of the last eval,
// read by the pawn and king terms, and the cache of pawn structures.
struct Scratch {
    // pawn_rank[c][f]: the row of colour c's rearmost pawn on file index f
    // (1 = file a ... 8 = file h); 0 for LIGHT and 7 for DARK when there is
    // none. Files 0 and 9 are guards that always hold the no-pawn value.
    int16_t pawn_rank[2][10]{};
    int16_t piece_mat[2]{}; // knights, bishops, rooks and queens
    int16_t pawn_mat[2]{};
    uint64_t passed[2]{}; // each colour's passed pawns, as the pawn terms judge them
    // Each colour's doubled pawns (all but one on each file) and isolated
    // ones (none of its own on a file beside).
    int8_t doubled[2]{};
    int8_t isolated[2]{};
    pawn_entry pawn_table[1 << PAWN_TABLE_BITS]{};
};

// The squares of each colour and of each kind of piece.
struct Squares {
    uint64_t mine[2];
    uint64_t kind[6];
};
inline Squares squares(const board::Board& pos) {
    Squares sq;
    sq.mine[board::LIGHT] = board::squares_of(pos, board::LIGHT);
    sq.mine[board::DARK] = board::squares_of(pos, board::DARK);
    for (int p = board::PAWN; p <= board::KING; ++p)
        sq.kind[p] = board::squares_where(pos.piece, static_cast<int16_t>(p));
    return sq;
}

// The score of the position for the side to move; `sq` its squares, for a
// caller that has them already. The squares are found inline, at the
// caller, so that the score is one call.
int16_t eval(const board::Board& pos, Scratch& s, const Squares& sq);
inline int16_t eval(const board::Board& pos, Scratch& s) {
    return eval(pos, s, squares(pos));
}

// A pawn's square-table and structure terms, material not included, from
// the pawn summary of the last eval.
int16_t eval_light_pawn(const Scratch& s, int sq);
int16_t eval_dark_pawn(const Scratch& s, int sq);

// A king's middle-game table and pawn shelter, scaled by the opponent's
// pieces.
int16_t eval_light_king(const Scratch& s, int sq);
int16_t eval_dark_king(const Scratch& s, int sq);

// The pawn shelter of file index f for LIGHT's and DARK's king.
int16_t eval_lkp(const Scratch& s, int f);
int16_t eval_dkp(const Scratch& s, int f);

} // namespace eval

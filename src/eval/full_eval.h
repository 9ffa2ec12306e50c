// The evaluation of the full search: the static evaluation's terms, with what
// a deeper judgement of a position needs besides them. Material and terms
// weigh by the game's phase; pieces count their mobility, their attacks on
// the enemy king and their threats to enemy pieces; a bishop pair, a passed
// pawn in the ending and the side to move earn a bonus; each kind has a
// table by square; and endings that material alone would call won but that
// are mostly drawn are scaled towards a draw.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/eval.h"

namespace eval {

// A weight with a middle-game and an endgame part, blended by the phase.
struct Tapered {
    int mg = 0;
    int eg = 0;
};

// The weights of the terms beyond the static evaluation's, in centipawns.
// They are fitted (bench/tune) and kept as one record, so that a fit can
// read and change every one of them.
struct FullWeights {
    // Extra material over the static evaluation's values, by kind.
    Tapered extra_value[6];
    // Per square a piece reaches beyond its typical number (`mobility_base`),
    // not counting squares its own men hold or enemy pawns attack.
    Tapered mobility[6];
    int mobility_base[6];
    // Attack units per square next to the enemy king a piece reaches; the
    // units' square, divided by `king_attack_queen` with a queen and by
    // `king_attack` without, is the middle-game bonus, at most
    // `king_attack_cap`.
    int attack_units[6];
    int king_attack_queen;
    int king_attack;
    int king_attack_cap;
    Tapered bishop_pair;
    // Threats to enemy pieces (not pawns or the king): per piece a pawn
    // attacks, per rook or queen a knight or bishop attacks, per queen a
    // rook attacks, and per piece attacked and not defended.
    Tapered pawn_threat;
    Tapered minor_on_major;
    Tapered rook_on_queen;
    Tapered hanging;
    // An ending passed pawn's bonus by its rank from its own side (1: its
    // starting rank), on top of the static evaluation's, and per step its
    // own king stands nearer the square ahead of it than the enemy king.
    int passed_ending[8];
    int passed_king_distance;
    // The side to move's bonus.
    int tempo;
    // By kind, per square from the side's own point of view: its far rank
    // first, and each rank's files a to d, standing for h to e as well.
    Tapered square[6][32];
};

// The weights the full search plays with, as bench/tune prints them.
// clang-format off
inline constexpr FullWeights FULL_WEIGHTS = {
    .extra_value = {{-80, 1}, {36, 36}, {118, 70}, {-51, 122}, {179, 284}, {0, 0}},
    .mobility = {{0, 0}, {9, 4}, {10, 6}, {7, 4}, {6, 2}, {0, 0}},
    .mobility_base = {0, 4, 6, 6, 12, 0},
    .attack_units = {0, 2, 5, 4, 5, 0},
    .king_attack_queen = 2,
    .king_attack = 9,
    .king_attack_cap = 678,
    .bishop_pair = {22, 96},
    .pawn_threat = {71, 41},
    .minor_on_major = {53, 30},
    .rook_on_queen = {90, 10},
    .hanging = {13, 33},
    .passed_ending = {0, -13, -50, -39, -19, 32, 208, 0},
    .passed_king_distance = 14,
    .tempo = 28,
    .square =
        {
            {{0, 0}, {0, 0}, {0, 0}, {0, 0},
             {76, -134}, {-102, -45}, {-39, -83}, {32, -116},
             {16, 35}, {24, 37}, {51, 20}, {15, 11},
             {0, 32}, {17, 36}, {36, 8}, {33, 7},
             {-2, 22}, {12, 26}, {18, 9}, {29, 10},
             {6, 14}, {12, 16}, {17, 17}, {41, 45},
             {-2, 14}, {4, 24}, {24, 32}, {51, 137},
             {0, 0}, {0, 0}, {0, 0}, {0, 0}},
            {{-82, -65}, {94, -28}, {-19, 44}, {35, 33},
             {57, 30}, {14, 33}, {66, 34}, {23, 48},
             {65, 72}, {72, 40}, {64, 46}, {104, 40},
             {72, 31}, {42, 71}, {77, 50}, {65, 59},
             {38, 45}, {51, 51}, {52, 52}, {54, 57},
             {8, 59}, {25, 36}, {25, 28}, {64, 44},
             {-21, 23}, {16, 40}, {15, 33}, {41, 27},
             {-36, -28}, {46, 15}, {27, 28}, {43, 34}},
            {{-133, 71}, {94, 12}, {-162, 72}, {-25, 45},
             {-60, 73}, {-46, 39}, {-74, 53}, {-75, 53},
             {22, 48}, {24, 19}, {26, 8}, {-3, 25},
             {-25, 37}, {-4, 40}, {3, 17}, {12, 28},
             {24, 0}, {-23, 32}, {-20, 32}, {28, 5},
             {13, 48}, {12, 12}, {-18, 22}, {-9, 29},
             {31, 28}, {8, 4}, {15, 6}, {0, 4},
             {5, 15}, {40, 16}, {11, 20}, {14, 3}},
            {{74, 62}, {113, 39}, {122, 34}, {27, 57},
             {16, 48}, {22, 36}, {30, 38}, {49, 25},
             {35, 52}, {56, 56}, {68, 44}, {83, 28},
             {-29, 72}, {0, 68}, {-20, 84}, {47, 39},
             {-48, 65}, {-12, 56}, {-23, 64}, {15, 39},
             {-37, 39}, {4, 16}, {-21, 32}, {0, 24},
             {-49, 24}, {-8, 9}, {-9, 16}, {4, 0},
             {-12, 4}, {-4, 16}, {8, 8}, {16, -4}},
            {{11, 47}, {147, -56}, {32, 48}, {-16, 103},
             {23, 36}, {-44, 140}, {-34, 132}, {-47, 124},
             {8, 68}, {3, 84}, {7, 100}, {32, 68},
             {-4, 20}, {-24, 88}, {-23, 92}, {16, 84},
             {-17, 17}, {-13, 37}, {-6, 33}, {-6, 60},
             {-32, 12}, {-6, 11}, {-3, 12}, {-8, 28},
             {-33, 6}, {-20, -12}, {15, -44}, {8, -28},
             {-33, -5}, {-4, -48}, {6, -52}, {10, -51}},
            {{-69, -16}, {-60, 72}, {-201, 63}, {305, -84},
             {-333, 64}, {-27, 115}, {70, 53}, {137, 25},
             {-62, 72}, {-114, 137}, {-113, 81}, {-105, 30},
             {-86, 39}, {-142, 61}, {-96, 28}, {-240, 20},
             {-125, 45}, {-46, 20}, {-44, -4}, {-115, -3},
             {30, 20}, {31, 0}, {44, -17}, {-37, -9},
             {108, 24}, {95, 20}, {28, 0}, {-36, -4},
             {12, 32}, {20, 12}, {-16, 8}, {4, -36}},
        },
};
// clang-format on

// The score of the position for the side to move.
int16_t full_eval(const board::Position& pos, Scratch& s, const FullWeights& w = FULL_WEIGHTS);

} // namespace eval

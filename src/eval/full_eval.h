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
    // A passed pawn's middle-game bonus by its rank, on top of the static
    // evaluation's.
    int passed_middle[8];
    // Per rook on a file without pawns, and on one without its own pawns
    // but with an enemy pawn.
    Tapered rook_open;
    Tapered rook_semi_open;
    // Per pawn with another of its own ahead on its file, per pawn without
    // its own pawns on the files beside it, and per pawn an own pawn
    // defends.
    Tapered doubled;
    Tapered isolated;
    Tapered supported;
    // Per file at or beside the king without a pawn of its own.
    Tapered king_open_file;
};

// The weights the full search plays with, as bench/tune prints them.
// clang-format off
inline constexpr FullWeights FULL_WEIGHTS = {
    .extra_value = {{-67, 2}, {42, 42}, {114, 71}, {-58, 138}, {178, 300}, {0, 0}},
    .mobility = {{0, 0}, {8, 3}, {9, 6}, {7, 4}, {6, 2}, {0, 0}},
    .mobility_base = {0, 4, 6, 6, 12, 0},
    .attack_units = {0, 2, 4, 4, 5, 0},
    .king_attack_queen = 2,
    .king_attack = 18,
    .king_attack_cap = 689,
    .bishop_pair = {23, 90},
    .pawn_threat = {71, 37},
    .minor_on_major = {55, 29},
    .rook_on_queen = {98, -2},
    .hanging = {14, 37},
    .passed_ending = {0, -10, -31, -18, 9, 56, 229, 0},
    .passed_king_distance = 13,
    .tempo = 28,
    .square =
        {
            {{0, 0}, {0, 0}, {0, 0}, {0, 0},
             {52, -158}, {-116, -72}, {-70, -115}, {-14, -129},
             {25, 22}, {36, 25}, {73, -1}, {56, -20},
             {5, 28}, {19, 26}, {36, 1}, {34, -4},
             {-2, 17}, {4, 24}, {17, -2}, {26, 1},
             {-7, 11}, {-4, 15}, {8, 11}, {28, 38},
             {-2, 11}, {2, 22}, {25, 22}, {47, 100},
             {0, 0}, {0, 0}, {0, 0}, {0, 0}},
            {{-113, -44}, {117, -50}, {-76, 51}, {-33, 54},
             {29, 29}, {10, 38}, {23, 54}, {-5, 65},
             {57, 67}, {61, 37}, {68, 48}, {94, 50},
             {65, 28}, {41, 65}, {80, 47}, {60, 65},
             {37, 46}, {42, 54}, {52, 49}, {54, 53},
             {5, 56}, {26, 35}, {25, 34}, {57, 46},
             {-23, 24}, {18, 32}, {17, 31}, {41, 24},
             {-16, -43}, {44, 14}, {21, 29}, {41, 30}},
            {{-106, 60}, {7, 47}, {-129, 82}, {-59, 68},
             {-61, 62}, {-36, 40}, {-63, 49}, {-56, 64},
             {10, 57}, {23, 25}, {29, 12}, {2, 26},
             {-32, 57}, {-3, 49}, {1, 27}, {6, 41},
             {24, 7}, {-19, 34}, {-18, 36}, {24, 11},
             {11, 36}, {8, 24}, {-14, 26}, {-7, 37},
             {23, 32}, {9, 11}, {17, 6}, {0, 12},
             {-7, 34}, {33, 16}, {11, 26}, {16, 11}},
            {{63, 61}, {64, 60}, {18, 70}, {-3, 76},
             {1, 48}, {3, 52}, {13, 47}, {14, 41},
             {14, 60}, {25, 59}, {41, 55}, {63, 41},
             {-32, 72}, {0, 64}, {-16, 75}, {33, 43},
             {-54, 70}, {-24, 59}, {-22, 64}, {7, 47},
             {-33, 39}, {-4, 22}, {-18, 31}, {-9, 28},
             {-48, 24}, {-13, 14}, {3, 8}, {-2, 8},
             {-8, 4}, {-4, 12}, {9, 6}, {16, -4}},
            {{-9, 63}, {114, -32}, {1, 61}, {-27, 95},
             {23, 28}, {-24, 112}, {-33, 124}, {-33, 104},
             {4, 52}, {3, 72}, {7, 100}, {32, 72},
             {-10, 35}, {-28, 94}, {-28, 94}, {-11, 101},
             {-18, 14}, {-20, 54}, {-6, 39}, {-5, 60},
             {-28, -4}, {-9, 20}, {-6, 24}, {-8, 23},
             {-26, 0}, {-19, -7}, {13, -32}, {8, -24},
             {-31, -29}, {-3, -45}, {13, -60}, {10, -39}},
            {{-307, -44}, {16, 89}, {-180, 70}, {165, -26},
             {-337, 45}, {-38, 102}, {35, 63}, {59, 37},
             {-65, 82}, {-111, 114}, {-116, 77}, {-25, 26},
             {-108, 23}, {-156, 58}, {-91, 28}, {-180, 12},
             {-189, 45}, {-1, 8}, {-24, -4}, {-66, -2},
             {-2, 16}, {47, -8}, {52, -16}, {-17, -9},
             {64, 20}, {83, 19}, {40, 0}, {-20, 0},
             {-8, 28}, {8, 12}, {-12, 12}, {8, -24}},
        },
    .passed_middle = {0, -21, -60, -80, -85, -67, 16, 0},
    .rook_open = {28, -20},
    .rook_semi_open = {4, 8},
    .doubled = {20, -29},
    .isolated = {5, 7},
    .supported = {15, 8},
    .king_open_file = {-42, 0},
};
// clang-format on

// The score of the position for the side to move.
int16_t full_eval(const board::Board& pos, Scratch& s, const FullWeights& w = FULL_WEIGHTS);

} // namespace eval

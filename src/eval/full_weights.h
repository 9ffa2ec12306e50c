// The weights of the full evaluation's terms beyond the static evaluation's,
// in centipawns, declared once: each field below with its range and the step
// a fit moves it by (0: the fit leaves it). Their values are fitted
// (bench/tune), which writes them into eval/full_weights.inc, the include
// that FULL_WEIGHTS is built from; no value is written by hand.
#pragma once

namespace eval {

// A weight with a middle-game and an endgame part, blended by the phase.
struct Tapered {
    int mg = 0;
    int eg = 0;
};

// X(name, type, dimensions, least, most, step): the field `type name
// dimensions`, every number in it from least to most.
// clang-format off
#define CHESS_FULL_WEIGHTS(X)                                                                      \
    /* Extra material over the static evaluation's values, by kind. */                             \
    X(extra_value, Tapered, [6], -1000, 1000, 1)                                                   \
    /* Per square a piece reaches beyond its typical number (mobility_base, which stays as */      \
    /* it is: moving it would trade with the extra material), not counting squares its own */     \
    /* men hold or enemy pawns attack. */                                                          \
    X(mobility, Tapered, [6], -1000, 1000, 1)                                                      \
    X(mobility_base, int, [6], 0, 30, 0)                                                           \
    /* Attack units per square next to the enemy king a piece reaches; the units' square, */      \
    /* divided by king_attack_queen with a queen and by king_attack without, is the */             \
    /* middle-game bonus, at most king_attack_cap. */                                              \
    X(attack_units, int, [6], 0, 50, 1)                                                            \
    X(king_attack_queen, int, , 1, 100, 1)                                                         \
    X(king_attack, int, , 1, 100, 1)                                                               \
    X(king_attack_cap, int, , 0, 2000, 1)                                                          \
    X(bishop_pair, Tapered, , -1000, 1000, 1)                                                      \
    /* Threats to enemy pieces (not pawns or the king): per piece a pawn attacks, per rook */      \
    /* or queen a knight or bishop attacks, per queen a rook attacks, and per piece */             \
    /* attacked and not defended. */                                                               \
    X(pawn_threat, Tapered, , -1000, 1000, 1)                                                      \
    X(minor_on_major, Tapered, , -1000, 1000, 1)                                                   \
    X(rook_on_queen, Tapered, , -1000, 1000, 1)                                                    \
    X(hanging, Tapered, , -1000, 1000, 1)                                                          \
    /* An ending passed pawn's bonus by its rank from its own side (1: its starting rank), */      \
    /* on top of the static evaluation's, and per step its own king stands nearer the */           \
    /* square ahead of it than the enemy king. */                                                  \
    X(passed_ending, int, [8], -1000, 1000, 1)                                                     \
    X(passed_king_distance, int, , -1000, 1000, 1)                                                 \
    /* The side to move's bonus. */                                                                \
    X(tempo, int, , -1000, 1000, 1)                                                                \
    /* By kind, per square from the side's own point of view: its far rank first, and each */     \
    /* rank's files a to d, standing for h to e as well. */                                        \
    X(square, Tapered, [6][32], -1000, 1000, 1)                                                    \
    /* A passed pawn's middle-game bonus by its rank, on top of the static evaluation's. */        \
    X(passed_middle, int, [8], -1000, 1000, 1)                                                     \
    /* Per rook on a file without pawns, and on one without its own pawns but with an */           \
    /* enemy pawn. */                                                                              \
    X(rook_open, Tapered, , -1000, 1000, 1)                                                        \
    X(rook_semi_open, Tapered, , -1000, 1000, 1)                                                   \
    /* Per pawn with another of its own ahead on its file, per pawn without its own pawns */       \
    /* on the files beside it, and per pawn an own pawn defends. */                                \
    X(doubled, Tapered, , -1000, 1000, 1)                                                          \
    X(isolated, Tapered, , -1000, 1000, 1)                                                         \
    X(supported, Tapered, , -1000, 1000, 1)                                                        \
    /* Per file at or beside the king without a pawn of its own. */                                \
    X(king_open_file, Tapered, , -1000, 1000, 1)
// clang-format on

// The weights, as one record, so that a fit can read and change every one.
struct FullWeights {
#define CHESS_WEIGHT_FIELD(name, type, dimensions, least, most, step) type name dimensions;
    CHESS_FULL_WEIGHTS(CHESS_WEIGHT_FIELD)
#undef CHESS_WEIGHT_FIELD
};

// The weights the full search plays with, as bench/tune wrote them.
inline constexpr FullWeights FULL_WEIGHTS = {
#include "eval/full_weights.inc"
};

} // namespace eval

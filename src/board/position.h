// The one position the whole program plays on, the stacks that the search and
// the game share, and the constant tables of board geometry.
#pragma once

#include <array>

#include "board/types.h"

namespace board {

// The position.
extern int16_t color[64]; // LIGHT, DARK or EMPTY
extern int16_t piece[64]; // PAWN ... KING or EMPTY
extern int16_t side;      // side to move
extern int16_t xside;     // side ^ 1
extern int16_t castle;    // castling-right bits
extern int16_t ep;        // en-passant target square, -1 for none
extern int16_t fifty;     // half-moves since the last capture or pawn move
extern uint16_t hash;     // position hash
extern uint64_t zobrist;  // 64-bit position key, castling rights included
extern int16_t ply;       // depth below the start of the current search or game step
extern int16_t hply;      // records on hist_dat

// True while hist_dat holds every move since the initial position; false for a
// position read from FEN or a game whose oldest records were dropped.
extern bool game_from_start;

// Half-moves played before the position in which hist_dat[0] was made,
// counted from the game's first move (for the full-move number of FEN).
extern int32_t start_halfmove;

// Stacks and the history table.
extern gen_t gen_dat[GEN_STACK_SIZE];
extern int16_t first_move[MAX_PLY];
extern hist_t hist_dat[HIST_STACK_SIZE];
// zobrist_dat[i]: the 64-bit key of the position in which hist_dat[i] was
// made, beside it.
extern uint64_t zobrist_dat[HIST_STACK_SIZE];
extern int16_t history[64][64];

// True when the undo stack has no room for another move and the test that
// follows it: the game, or a line of the search, can go no further.
inline bool hist_full() {
    return hply >= HIST_STACK_SIZE - 1;
}

// 12 rows of 10 cells: two border rows above and below, one border column on
// each side; a board cell holds its square, a border cell -1.
inline constexpr std::array<int16_t, 120> mailbox = [] {
    std::array<int16_t, 120> t{};
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 10; ++c)
            t[10 * r + c] = (r >= 2 && r <= 9 && c >= 1 && c <= 8)
                                ? static_cast<int16_t>(8 * (r - 2) + (c - 1))
                                : int16_t{-1};
    return t;
}();

// The mailbox cell of each square.
inline constexpr std::array<int16_t, 64> mailbox64 = [] {
    std::array<int16_t, 64> t{};
    for (int sq = 0; sq < 64; ++sq) t[sq] = static_cast<int16_t>(21 + 10 * (sq / 8) + sq % 8);
    return t;
}();

inline constexpr int16_t slide[6] = {0, 0, 1, 1, 1, 0};
inline constexpr int16_t offsets[6] = {0, 8, 4, 4, 8, 8};
inline constexpr int16_t offset[6][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},           // pawn: handled apart
    {-21, -19, -12, -8, 8, 12, 19, 21}, // knight
    {-11, -9, 9, 11, 0, 0, 0, 0},       // bishop
    {-10, -1, 1, 10, 0, 0, 0, 0},       // rook
    {-11, -10, -9, -1, 1, 9, 10, 11},   // queen
    {-11, -10, -9, -1, 1, 9, 10, 11},   // king
};

// ANDed into `castle` for the from- and to-square of every move.
inline constexpr int16_t castle_mask[64] = {
    7,  15, 15, 15, 3,  15, 15, 11, //
    15, 15, 15, 15, 15, 15, 15, 15, //
    15, 15, 15, 15, 15, 15, 15, 15, //
    15, 15, 15, 15, 15, 15, 15, 15, //
    15, 15, 15, 15, 15, 15, 15, 15, //
    15, 15, 15, 15, 15, 15, 15, 15, //
    15, 15, 15, 15, 15, 15, 15, 15, //
    13, 15, 15, 15, 12, 15, 15, 14, //
};

// Piece letters, indexed by piece (no terminator).
inline constexpr char piece_char[6] = {'P', 'N', 'B', 'R', 'Q', 'K'};

inline constexpr int16_t init_color[64] = {
    1, 1, 1, 1, 1, 1, 1, 1, //
    1, 1, 1, 1, 1, 1, 1, 1, //
    6, 6, 6, 6, 6, 6, 6, 6, //
    6, 6, 6, 6, 6, 6, 6, 6, //
    6, 6, 6, 6, 6, 6, 6, 6, //
    6, 6, 6, 6, 6, 6, 6, 6, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
};

inline constexpr int16_t init_piece[64] = {
    3, 1, 2, 4, 5, 2, 1, 3, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    6, 6, 6, 6, 6, 6, 6, 6, //
    6, 6, 6, 6, 6, 6, 6, 6, //
    6, 6, 6, 6, 6, 6, 6, 6, //
    6, 6, 6, 6, 6, 6, 6, 6, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    3, 1, 2, 4, 5, 2, 1, 3, //
};

// Sets up a new game. init_hash must have run once before.
void init_board();

// The whole game on the one position: board, side, rights, counters and the
// undo records, for work that sets up positions of its own and must give the
// game back as it found it.
struct saved_game {
    int16_t color[64], piece[64];
    int16_t side, xside, castle, ep, fifty, ply, hply;
    uint16_t hash;
    uint64_t zobrist;
    bool game_from_start;
    int32_t start_halfmove;
    hist_t hist[HIST_STACK_SIZE];
    uint64_t keys[HIST_STACK_SIZE];
};

void save_game(saved_game& g);
// Puts the saved game back, with an empty move list at ply 0.
void restore_game(const saved_game& g);

// Drops the oldest undo records so that at most `keep` remain. Repetition
// counting reaches back only to the last capture or pawn move, so with `keep`
// above 100 it loses nothing until the fifty-move rule has long applied.
// Only valid at ply 0.
void drop_history(int keep);

} // namespace board

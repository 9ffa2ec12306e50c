// The position with its move and undo stacks, and the constant tables of
// board geometry.
#pragma once

#include <array>

#include "board/types.h"

namespace board {

// The ordering counts of quiet moves by from- and to-square, which the search
// keeps and the generator scores quiet moves by.
using History = int16_t[64][64];

// Where the king and the rook of each castling right stand and go, fixed when
// a position is set up: the ordinary squares (king on e1 or e8, rooks in the
// corners) unless a Chess960 position names others. Rights are indexed by
// their bit number in `castle` (castle_index). Whatever a right's pieces
// pass over or reach must be empty but for the two of them, and the king
// may not stand in check nor cross or reach an attacked square.
struct CastleSquares {
    int8_t king[2];    // the king's home square of each colour
    int8_t rook[4];    // the rook's home square of each right
    uint64_t empty[4]; // the squares each right needs empty
    uint64_t path[4];  // the squares the king crosses and reaches (its home
                       // square, when it stays there)
};

// A position's board with the stacks that a game and a search on it use:
// everything of a Position but its 64-bit key. Perft and the classic search
// play their lines on a Board (Line, makemove.h), and so cannot read a key
// that they do not keep. A Board exists only as the board of a Position.
struct Board {
    int16_t color[64]; // LIGHT, DARK or EMPTY
    int16_t piece[64]; // PAWN ... KING or EMPTY
    int16_t side;      // side to move
    int16_t xside;     // side ^ 1
    int16_t castle;    // castling-right bits
    int16_t ep;        // en-passant target square, -1 for none
    int16_t fifty;     // half-moves since the last capture or pawn move
    uint16_t hash;     // position hash
    int16_t ply;       // depth below the start of the current search or game step
    int16_t hply;      // records on hist_dat

    // Where the king of each colour was last seen. king_square trusts it only
    // after finding that king on it, and looks again otherwise, so a writer
    // that forgets to note a king move costs time, never a wrong answer.
    // makemove, takeback, init_board and set_fen keep it exact.
    int16_t king_seen[2];

    // True while hist_dat holds every move since the initial position; false
    // for a position read from FEN or a game whose oldest records were
    // dropped.
    bool game_from_start;

    // Half-moves played before the position in which hist_dat[0] was made,
    // counted from the game's first move (for the full-move number of FEN).
    int32_t start_halfmove;

    // The castling squares, and what each square's entry ANDs into `castle`
    // when a move leaves or reaches it: 15 but on the kings' and the rooks'
    // home squares, where it clears their rights (set_castling, castling.h).
    CastleSquares castling;
    uint8_t castle_mask[64];

    // The move lists of each ply (first_move[p] to first_move[p + 1] on
    // gen_dat) and the undo records.
    int16_t first_move[MAX_PLY]{};
    gen_t gen_dat[GEN_STACK_SIZE]{};
    hist_t hist_dat[HIST_STACK_SIZE]{};

  protected:
    Board() = default;
    Board(const Board&) = default;
    Board& operator=(const Board&) = default;
};

// A position with its 64-bit key and the keys of the positions its undo
// records were made in, which every function that takes a Position keeps
// exact: a value, copied whole for a search of its own. A new Position is the
// initial position.
struct Position : Board {
    Position();

    uint64_t zobrist; // 64-bit position key, castling rights included
    // zobrist_dat[i]: the 64-bit key of the position in which hist_dat[i] was
    // made, beside it.
    uint64_t zobrist_dat[HIST_STACK_SIZE];
};

// True when the undo stack has no room for another move and the test that
// follows it: the game, or a line of the search, can go no further.
inline bool hist_full(const Board& p) {
    return p.hply >= HIST_STACK_SIZE - 1;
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

// Sets up a new game from the initial position.
void init_board(Position& p);

// Drops the oldest undo records so that at most `keep` remain. Repetition
// counting reaches back only to the last capture or pawn move, so with `keep`
// above 100 it loses nothing until the fifty-move rule has long applied.
// Only valid at ply 0.
void drop_history(Position& p, int keep);

} // namespace board

#include "eval/eval.h"

#include <algorithm>
#include <cstring>

#include "board/geometry.h"
#include "board/position.h"
#include "board/squares.h"

namespace eval {

using board::DARK;
using board::LIGHT;

namespace {

// One side's full set of pieces: the king term keeps its whole weight while the
// opponent still has all of them.
constexpr int FULL_PIECES = 3100;
// Up to this much opposing piece material the king heads for the centre.
constexpr int ENDGAME_PIECES = 1200;

// The file summary's entry for a file without pawns of colour c: LIGHT's
// rearmost pawn has the largest row, DARK's the smallest.
template <int c> constexpr int16_t no_pawn = c == LIGHT ? 0 : 7;

// A rook of colour c on sq: on a file without its own pawns, more when the
// opponent has none there either; more on the seventh row.
template <int c> int rook_term(const Scratch& s, int sq) {
    const int f = board::col_of(sq) + 1;
    int r = 0;
    if (s.pawn_rank[c][f] == no_pawn<c>) r += s.pawn_rank[c ^ 1][f] == no_pawn<c ^ 1> ? 15 : 10;
    if (board::row_of(sq) == (c == LIGHT ? 1 : 6)) r += 20;
    return r;
}

// The pawn shelter of a king on column `col`, with `file_shelter` the side's
// term of one file: on the wing, its corner file, the next and half of the
// third; in the centre, -10 for each of the king's file and its two
// neighbours without any pawn.
int shelter(const Scratch& s, int col, int16_t (*file_shelter)(const Scratch&, int)) {
    int r = 0;
    if (col < 3) {
        r += file_shelter(s, 1);
        r += file_shelter(s, 2);
        r += file_shelter(s, 3) / 2;
    } else if (col > 4) {
        r += file_shelter(s, 8);
        r += file_shelter(s, 7);
        r += file_shelter(s, 6) / 2;
    } else {
        for (int i = col; i <= col + 2; ++i)
            if (s.pawn_rank[LIGHT][i] == 0 && s.pawn_rank[DARK][i] == 7) r -= 10;
    }
    return r;
}

// The king term scaled by the opponent's pieces; the product needs 32 bits.
int16_t scale(int r, int16_t opponent_pieces) {
    return static_cast<int16_t>(static_cast<int32_t>(r) * opponent_pieces / FULL_PIECES);
}

// The row `row` as seen from colour c's side of the board: LIGHT's rows as
// they are, DARK's mirrored, so that one rule serves both colours. Seen so
// from c, pawn_rank reads 0 on a file without c's pawns and 7 on one without
// the opponent's, and c's rearmost pawn on a file has the largest row.
template <int c> constexpr int own_row(int row) {
    return c == LIGHT ? row : 7 - row;
}

// The square of sq as seen from colour c's side of the board: the tables are
// written for LIGHT, DARK reads them mirrored.
template <int c> int own_square(int sq) {
    return c == LIGHT ? sq : flip[sq];
}

// True when no enemy pawn stands before colour c's pawn on sq, on its file
// or the files beside it.
template <int c> bool passed(const Scratch& s, int sq) {
    const int f = board::col_of(sq) + 1;
    const int row = own_row<c>(board::row_of(sq));
    const auto enemy = [&s](int file) { return own_row<c>(s.pawn_rank[c ^ 1][file]); };
    return enemy(f - 1) >= row && enemy(f) >= row && enemy(f + 1) >= row;
}

// A pawn of colour c on sq: its square-table term, less for a doubled,
// isolated or backward pawn, more for a passed one the further it has come.
template <int c> int16_t pawn_term(const Scratch& s, int sq) {
    const int f = board::col_of(sq) + 1;
    const int row = own_row<c>(board::row_of(sq));
    const auto own = [&s](int file) { return own_row<c>(s.pawn_rank[c][file]); };
    int r = pawn_pcsq[own_square<c>(sq)];
    if (own(f) > row) r -= 10; // doubled: an own pawn behind it
    if (own(f - 1) == 0 && own(f + 1) == 0)
        r -= 20; // isolated
    else if (own(f - 1) < row && own(f + 1) < row)
        r -= 8; // backward
    if (passed<c>(s, sq)) r += (7 - row) * 20;
    return static_cast<int16_t>(r);
}

// The squares of `m` and those beside them on the same row.
constexpr uint64_t with_neighbours(uint64_t m) {
    return m | (m & ~board::FILE_H) << 1 | (m & ~board::FILE_A) >> 1;
}

// Colour c's passed pawns among `own`, as passed<c> judges them: those with
// no pawn of `enemy` before them on their file or a file beside. The tests
// are masks without branches, so that a new pawn structure costs the search
// no mispredicted jumps.
template <int c> uint64_t passed_pawns(uint64_t own, uint64_t enemy) {
    // The squares behind each enemy pawn, as colour c sees it, from the next
    // row on: LIGHT's pawns move towards lower squares, DARK's towards higher.
    uint64_t behind = c == LIGHT ? enemy << 8 : enemy >> 8;
    for (const int shift : {8, 16, 32}) behind |= c == LIGHT ? behind << shift : behind >> shift;
    return own & ~with_neighbours(behind);
}

// How many of `pawns` are doubled (all but one on each file) and how many
// isolated (none of them on a file beside), without branches.
void count_weak(uint64_t pawns, int8_t& doubled, int8_t& isolated) {
    uint64_t files = pawns; // bit f: a pawn on file index f
    for (const int shift : {32, 16, 8}) files |= files >> shift;
    files &= 0xFF;
    const uint64_t alone = files & ~((files << 1) | (files >> 1));
    const int n = board::count_squares(pawns);
    doubled = static_cast<int8_t>(n - board::count_squares(files));
    isolated = static_cast<int8_t>(board::count_squares(pawns & alone * board::FILE_A));
}

// The shelter term of file index f for colour c's king.
template <int c> int16_t king_pawn_term(const Scratch& s, int f) {
    int r = 0;
    const int own = own_row<c>(s.pawn_rank[c][f]);
    if (own == 0)
        r -= 25; // no own pawn on the file
    else if (own == 5)
        r -= 10; // one row forward
    else if (own != 6)
        r -= 20; // further forward; none for a pawn still on its starting row
    const int enemy = own_row<c>(s.pawn_rank[c ^ 1][f]);
    if (enemy == 7)
        r -= 15; // no enemy pawn on the file
    else if (enemy == 5)
        r -= 10; // an enemy pawn on the king's third rank
    else if (enemy == 4)
        r -= 5; // on its fourth rank
    return static_cast<int16_t>(r);
}

// Colour c's king on sq in the middle game: its table and pawn shelter,
// scaled by the opponent's pieces.
template <int c> int16_t king_middle_game(const Scratch& s, int sq) {
    return scale(king_pcsq[own_square<c>(sq)] +
                     shelter(s, board::col_of(sq), c == LIGHT ? eval_lkp : eval_dkp),
                 s.piece_mat[c ^ 1]);
}

// Notes in pawn_rank[c] the rearmost of colour c's pawns on each file.
template <int c> void note_rearmost(Scratch& s, uint64_t pawns) {
    for (uint64_t m = pawns; m;) {
        const int sq = board::pop_square(m);
        int16_t& r = s.pawn_rank[c][board::col_of(sq) + 1];
        if (own_row<c>(r) < own_row<c>(board::row_of(sq)))
            r = static_cast<int16_t>(board::row_of(sq));
    }
}

} // namespace

namespace {

const pawn_entry& pawn_structure(Scratch& s, uint64_t light, uint64_t dark) {
    const uint64_t mix =
        light * 0x9E3779B97F4A7C15u ^ (dark + 0x632BE59BD9B4E019u) * 0xC2B2AE3D27D4EB4Fu;
    pawn_entry& e = s.pawn_table[mix >> (64 - PAWN_TABLE_BITS)];
    if (e.valid && e.pawns[LIGHT] == light && e.pawns[DARK] == dark) {
        // memcpy, which says that the two do not overlap, is copied inline.
        std::memcpy(s.pawn_rank, e.rank, sizeof s.pawn_rank);
        std::copy_n(e.passed, 2, s.passed);
        std::copy_n(e.doubled, 2, s.doubled);
        std::copy_n(e.isolated, 2, s.isolated);
        return e;
    }
    for (int i = 0; i < 10; ++i) {
        s.pawn_rank[LIGHT][i] = 0;
        s.pawn_rank[DARK][i] = 7;
    }
    note_rearmost<LIGHT>(s, light);
    note_rearmost<DARK>(s, dark);
    int score[2] = {0, 0};
    for (uint64_t m = light; m;) score[LIGHT] += eval_light_pawn(s, board::pop_square(m));
    for (uint64_t m = dark; m;) score[DARK] += eval_dark_pawn(s, board::pop_square(m));
    // The terms of the full evaluation, written to the entry and the scratch
    // alike rather than copied from one to the other: a copy reads in one
    // wide load what was just stored in narrow ones, which waits.
    const uint64_t passed[2] = {passed_pawns<LIGHT>(light, dark), passed_pawns<DARK>(dark, light)};
    int8_t doubled[2], isolated[2];
    count_weak(light, doubled[LIGHT], isolated[LIGHT]);
    count_weak(dark, doubled[DARK], isolated[DARK]);
    for (const int c : {LIGHT, DARK}) {
        e.passed[c] = s.passed[c] = passed[c];
        e.doubled[c] = s.doubled[c] = doubled[c];
        e.isolated[c] = s.isolated[c] = isolated[c];
    }
    e.valid = true;
    e.pawns[LIGHT] = light;
    e.pawns[DARK] = dark;
    std::copy_n(&s.pawn_rank[0][0], 20, &e.rank[0][0]);
    e.score[LIGHT] = static_cast<int16_t>(score[LIGHT]);
    e.score[DARK] = static_cast<int16_t>(score[DARK]);
    return e;
}

} // namespace

namespace {

// Colour c's knight, bishop and rook terms over its pieces `mine`, with
// `kind` the squares of each kind of piece; sets its piece material.
template <int c> int piece_terms(Scratch& s, uint64_t mine, const uint64_t (&kind)[6]) {
    const uint64_t knights = kind[board::KNIGHT] & mine, bishops = kind[board::BISHOP] & mine;
    const uint64_t rooks = kind[board::ROOK] & mine, queens = kind[board::QUEEN] & mine;
    s.piece_mat[c] =
        static_cast<int16_t>(piece_value[board::KNIGHT] * board::count_squares(knights) +
                             piece_value[board::BISHOP] * board::count_squares(bishops) +
                             piece_value[board::ROOK] * board::count_squares(rooks) +
                             piece_value[board::QUEEN] * board::count_squares(queens));
    int r = 0;
    for (uint64_t m = knights; m;) r += knight_pcsq[own_square<c>(board::pop_square(m))];
    for (uint64_t m = bishops; m;) r += bishop_pcsq[own_square<c>(board::pop_square(m))];
    for (uint64_t m = rooks; m;) r += rook_term<c>(s, board::pop_square(m));
    return r;
}

// The king term of colour c's king on sq, once both sides' piece material is
// known.
template <int c> int king_term(const Scratch& s, int sq) {
    if (s.piece_mat[c ^ 1] <= ENDGAME_PIECES) return king_endgame_pcsq[own_square<c>(sq)];
    return c == LIGHT ? eval_light_king(s, sq) : eval_dark_king(s, sq);
}

} // namespace

// Sums the same terms as two passes over the board would, visiting only the
// occupied squares, kind by kind: pawns through their structure entry, then
// the pieces, then the kings, whose term needs the opponent's piece material.
int16_t eval(const board::Board& pos, Scratch& s, const Squares& sq) {
    const uint64_t(&mine)[2] = sq.mine;
    const uint64_t(&kind)[6] = sq.kind;
    const uint64_t pawns[2] = {kind[board::PAWN] & mine[LIGHT], kind[board::PAWN] & mine[DARK]};
    const pawn_entry& structure = pawn_structure(s, pawns[LIGHT], pawns[DARK]);
    int score[2] = {structure.score[LIGHT] + piece_terms<LIGHT>(s, mine[LIGHT], kind),
                    structure.score[DARK] + piece_terms<DARK>(s, mine[DARK], kind)};
    for (int c : {LIGHT, DARK}) {
        s.pawn_mat[c] = static_cast<int16_t>(100 * board::count_squares(pawns[c]));
        score[c] += s.piece_mat[c] + s.pawn_mat[c];
    }
    for (uint64_t m = kind[board::KING] & mine[LIGHT]; m;)
        score[LIGHT] += king_term<LIGHT>(s, board::pop_square(m));
    for (uint64_t m = kind[board::KING] & mine[DARK]; m;)
        score[DARK] += king_term<DARK>(s, board::pop_square(m));

    // For the side to move.
    return static_cast<int16_t>(pos.side == LIGHT ? score[LIGHT] - score[DARK]
                                                  : score[DARK] - score[LIGHT]);
}

int16_t eval_light_pawn(const Scratch& s, int sq) {
    return pawn_term<LIGHT>(s, sq);
}

int16_t eval_dark_pawn(const Scratch& s, int sq) {
    return pawn_term<DARK>(s, sq);
}

int16_t eval_light_king(const Scratch& s, int sq) {
    return king_middle_game<LIGHT>(s, sq);
}

int16_t eval_dark_king(const Scratch& s, int sq) {
    return king_middle_game<DARK>(s, sq);
}

int16_t eval_lkp(const Scratch& s, int f) {
    return king_pawn_term<LIGHT>(s, f);
}

int16_t eval_dkp(const Scratch& s, int f) {
    return king_pawn_term<DARK>(s, f);
}

} // namespace eval

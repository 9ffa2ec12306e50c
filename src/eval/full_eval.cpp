#include "eval/full_eval.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "board/geometry.h"
#include "board/squares.h"

namespace eval {

using board::DARK;
using board::LIGHT;

namespace {

// Sums of tapered terms.
using Pair = Tapered;

Pair& operator+=(Pair& a, Pair b) {
    a.mg += b.mg;
    a.eg += b.eg;
    return a;
}

constexpr Pair operator*(Pair p, int k) {
    return {p.mg * k, p.eg * k};
}

// The full set of pieces of both sides (knights, bishops, rooks, queens):
// phase 256 is the opening, 0 a pawn ending.
constexpr int ALL_PIECES = 6200;

// The squares a knight, bishop, rook or queen on sq reaches.
uint64_t reach(int kind, int sq, uint64_t occ) {
    switch (kind) {
    case board::KNIGHT:
        return board::knight_masks[sq];
    case board::BISHOP:
        return board::slider_reach<board::BISHOP>(sq, occ);
    case board::ROOK:
        return board::slider_reach<board::ROOK>(sq, occ);
    default:
        return board::slider_reach<board::QUEEN>(sq, occ);
    }
}

// The index of sq from colour c's side in a table of FullWeights::square.
template <int c> int half_square(int sq) {
    const int row = c == LIGHT ? board::row_of(sq) : 7 - board::row_of(sq);
    const int col = board::col_of(sq);
    return row * 4 + std::min(col, 7 - col);
}

int distance(int a, int b) {
    return std::max(std::abs(board::row_of(a) - board::row_of(b)),
                    std::abs(board::col_of(a) - board::col_of(b)));
}

// The squares of the position, and each side's king square (-1: none).
struct Sides : Squares {
    int king[2];
};

// The squares one side's pawns, its knights and bishops, its rooks, and all
// its men attack.
struct Attacks {
    uint64_t pawns = 0;
    uint64_t minors = 0;
    uint64_t rooks = 0;
    uint64_t all = 0;
};

// Colour c's terms beyond the static evaluation's but for its threats;
// notes the squares it attacks in `out`.
template <int c>
Pair side_terms(const Sides& b, const Scratch& s, const FullWeights& w, Attacks& out) {
    constexpr int them = c ^ 1;
    const uint64_t occ = b.mine[LIGHT] | b.mine[DARK];
    const uint64_t enemy_pawn_reach = board::pawn_reach(b.kind[board::PAWN] & b.mine[them], them);
    const uint64_t king_zone =
        b.king[them] >= 0 ? board::king_masks[b.king[them]] | uint64_t{1} << b.king[them] : 0;
    const uint64_t pawns = b.kind[board::PAWN] & b.mine[c];
    const uint64_t enemy_pawns = b.kind[board::PAWN] & b.mine[them];
    Pair r;
    int units = 0, attackers = 0;
    for (int kind = board::KNIGHT; kind <= board::QUEEN; ++kind) {
        const uint64_t pieces = b.kind[kind] & b.mine[c];
        r += w.extra_value[kind] * board::count_squares(pieces);
        for (uint64_t m = pieces; m;) {
            const int sq = board::pop_square(m);
            r += w.square[kind][half_square<c>(sq)];
            const uint64_t to = reach(kind, sq, occ);
            if (kind == board::KNIGHT || kind == board::BISHOP) out.minors |= to;
            if (kind == board::ROOK) {
                out.rooks |= to;
                const uint64_t file = board::FILE_A << board::col_of(sq);
                if (!(file & pawns)) r += file & enemy_pawns ? w.rook_semi_open : w.rook_open;
            }
            out.all |= to;
            const int n = board::count_squares(to & ~b.mine[c] & ~enemy_pawn_reach);
            r += w.mobility[kind] * (n - w.mobility_base[kind]);
            if (const uint64_t near = to & king_zone) {
                ++attackers;
                units += w.attack_units[kind] * board::count_squares(near);
            }
        }
    }
    // Several attackers are needed for an attack on the king to count, and
    // it grows faster than their number; without a queen it is much less.
    if (attackers >= 2) {
        const bool queen = (b.kind[board::QUEEN] & b.mine[c]) != 0;
        r.mg += std::min(units * units / (queen ? w.king_attack_queen : w.king_attack),
                         w.king_attack_cap);
    }
    if (board::count_squares(b.kind[board::BISHOP] & b.mine[c]) >= 2) r += w.bishop_pair;
    out.pawns = board::pawn_reach(pawns, c);
    out.all |= out.pawns;
    if (b.king[c] >= 0) {
        out.all |= board::king_masks[b.king[c]];
        r += w.square[board::KING][half_square<c>(b.king[c])];
        const int col = board::col_of(b.king[c]);
        for (int f = std::max(0, col - 1); f <= std::min(7, col + 1); ++f)
            if (!(pawns & board::FILE_A << f)) r += w.king_open_file;
    }
    r += w.extra_value[board::PAWN] * board::count_squares(pawns);
    r += w.supported * board::count_squares(pawns & out.pawns);
    r += w.doubled * s.doubled[c];
    r += w.isolated * s.isolated[c];
    for (uint64_t m = pawns; m;) r += w.square[board::PAWN][half_square<c>(board::pop_square(m))];

    // Passed pawns, as the pawn terms found them: by rank, and in the ending
    // by their path and the kings' distances.
    for (uint64_t m = s.passed[c]; m;) {
        const int sq = board::pop_square(m);
        const int rank = c == LIGHT ? 7 - board::row_of(sq) : board::row_of(sq); // 1: the start
        r.mg += w.passed_middle[rank];
        int bonus = w.passed_ending[rank];
        const int ahead = c == LIGHT ? sq - 8 : sq + 8;
        if (b.king[LIGHT] >= 0 && b.king[DARK] >= 0)
            bonus += w.passed_king_distance * rank *
                     (distance(b.king[them], ahead) - distance(b.king[c], ahead)) / 2;
        if (!(occ >> ahead & 1)) bonus += w.passed_ending[rank] / 4;
        r.eg += bonus;
    }
    return r;
}

// Colour c's threats, from both sides' attacks.
template <int c>
Pair threats(const Sides& b, const FullWeights& w, const Attacks& mine, const Attacks& theirs) {
    constexpr int them = c ^ 1;
    const uint64_t pieces = b.mine[them] & ~b.kind[board::PAWN] & ~b.kind[board::KING];
    const uint64_t queens = pieces & b.kind[board::QUEEN];
    Pair r = w.pawn_threat * board::count_squares(pieces & mine.pawns);
    const uint64_t majors = queens | (pieces & b.kind[board::ROOK]);
    r += w.minor_on_major * board::count_squares(majors & mine.minors);
    r += w.rook_on_queen * board::count_squares(queens & mine.rooks);
    r += w.hanging * board::count_squares(pieces & mine.all & ~theirs.all);
    return r;
}

// How much of a side's lead stands (out of 16) in an ending where it is
// often not enough to win: no pawns and at most a minor piece more, bishops
// of opposite colours with nothing else but pawns, or a rook each and at
// most one pawn more.
int lead_scale(const Sides& b, const Scratch& s, int leader) {
    const int other = leader ^ 1;
    const int pawns = board::count_squares(b.kind[board::PAWN] & b.mine[leader]);
    if (pawns == 0 && s.piece_mat[leader] - s.piece_mat[other] <= piece_value[board::BISHOP])
        return s.piece_mat[leader] <= piece_value[board::BISHOP] ? 0 : 4;
    const uint64_t bishops = b.kind[board::BISHOP];
    if (s.piece_mat[LIGHT] == piece_value[board::BISHOP] &&
        s.piece_mat[DARK] == piece_value[board::BISHOP] &&
        board::count_squares(bishops & b.mine[LIGHT]) == 1 &&
        board::count_squares(bishops & b.mine[DARK]) == 1) {
        constexpr uint64_t DARK_SQUARES = 0x55AA55AA55AA55AAu; // b8, d8, ..., a1
        const bool a = (bishops & b.mine[LIGHT] & DARK_SQUARES) != 0;
        const bool d = (bishops & b.mine[DARK] & DARK_SQUARES) != 0;
        if (a != d) return 8;
    }
    const int rook = piece_value[board::ROOK];
    if (s.piece_mat[LIGHT] == rook && s.piece_mat[DARK] == rook &&
        pawns - board::count_squares(b.kind[board::PAWN] & b.mine[other]) <= 1)
        return 12;
    return 16;
}

} // namespace

int16_t full_eval(const board::Board& pos, Scratch& s, const FullWeights& w) {
    Sides b{squares(pos), {}};
    const int base = eval(pos, s, b); // also fills the pawn summary and material
    for (int c : {LIGHT, DARK}) {
        const uint64_t k = b.kind[board::KING] & b.mine[c];
        b.king[c] = k ? std::countr_zero(k) : -1;
    }
    Attacks attacks[2];
    Pair white = side_terms<LIGHT>(b, s, w, attacks[LIGHT]);
    Pair black = side_terms<DARK>(b, s, w, attacks[DARK]);
    white += threats<LIGHT>(b, w, attacks[LIGHT], attacks[DARK]);
    black += threats<DARK>(b, w, attacks[DARK], attacks[LIGHT]);
    white.mg -= black.mg;
    white.eg -= black.eg;
    const int phase = std::min(256, (s.piece_mat[LIGHT] + s.piece_mat[DARK]) * 256 / ALL_PIECES);
    const int extra = (white.mg * phase + white.eg * (256 - phase)) / 256;
    const int side = pos.side == LIGHT ? 1 : -1;
    int score = base + side * extra;
    const int leader = score * side >= 0 ? LIGHT : DARK;
    score = score * lead_scale(b, s, leader) / 16 + w.tempo;
    return static_cast<int16_t>(std::clamp(score, -9000, 9000));
}

} // namespace eval

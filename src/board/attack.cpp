#include "board/attack.h"

#include "board/geometry.h"
#include "board/position.h"
#include "board/squares.h"

namespace board {

int16_t king_seen[2] = {-1, -1};

namespace {

bool holds(int sq, int s, int p) {
    return color[sq] == s && piece[sq] == p;
}

// True when the first piece met from sq in one of the directions `dirs` (ended
// by -1) over the occupied squares `occ` is one of the pieces `by` of kind a
// or b.
bool ray_hits(int sq, const int8_t* dirs, uint64_t occ, uint64_t by, int a, int b) {
    for (; *dirs != -1; ++dirs) {
        const int d = *dirs;
        const uint64_t blockers = ray_masks[sq][d] & occ;
        if (!blockers) continue;
        const int n = nearest(blockers, d);
        if ((by >> n & 1) && (piece[n] == a || piece[n] == b)) return true;
    }
    return false;
}

// True when one of the squares of `m` holds piece p.
bool any_holds(uint64_t m, int p) {
    while (m)
        if (piece[pop_square(m)] == p) return true;
    return false;
}

} // namespace

// Looks outwards from sq for each kind of attacker: a piece attacks sq exactly
// when it is the first piece met from sq in a direction it moves along.
int16_t attack(int sq, int s) {
    const int col = col_of(sq);
    if (s == LIGHT) {
        if (col != 7 && sq + 9 < 64 && holds(sq + 9, LIGHT, PAWN)) return 1;
        if (col != 0 && sq + 7 < 64 && holds(sq + 7, LIGHT, PAWN)) return 1;
    } else {
        if (col != 7 && sq - 7 >= 0 && holds(sq - 7, DARK, PAWN)) return 1;
        if (col != 0 && sq - 9 >= 0 && holds(sq - 9, DARK, PAWN)) return 1;
    }
    const uint64_t occ = occupied_squares(), by = squares_of(s);
    if (any_holds(knight_masks[sq] & by, KNIGHT)) return 1;
    if (any_holds(king_masks[sq] & by, KING)) return 1;
    if (ray_hits(sq, straight_dirs, occ, by, ROOK, QUEEN)) return 1;
    if (ray_hits(sq, diagonal_dirs, occ, by, BISHOP, QUEEN)) return 1;
    return 0;
}

int king_square(int s) {
    const int seen = king_seen[s];
    if (seen >= 0 && holds(seen, s, KING)) return seen;
    const uint64_t kings = squares_of(s, KING);
    if (!kings) return -1;
    const int sq = std::countr_zero(kings);
    king_seen[s] = static_cast<int16_t>(sq);
    return sq;
}

int16_t in_check(int s) {
    const int k = king_square(s);
    return k < 0 ? int16_t{1} : attack(k, s ^ 1);
}

} // namespace board

#include "board/attack.h"

#include "board/geometry.h"
#include "board/position.h"
#include "board/squares.h"

namespace board {

namespace {

bool holds(const Board& p, int sq, int s, int kind) {
    return p.color[sq] == s && p.piece[sq] == kind;
}

// True when the first piece met from sq in one of the directions `dirs` (ended
// by -1) over the occupied squares `occ` is one of the pieces `by` of kind a
// or b.
bool ray_hits(const Board& p, int sq, const int8_t* dirs, uint64_t occ, uint64_t by, int a, int b) {
    for (; *dirs != -1; ++dirs) {
        const int d = *dirs;
        const uint64_t blockers = ray_masks[sq][d] & occ;
        if (!blockers) continue;
        const int n = nearest(blockers, d);
        if ((by >> n & 1) && (p.piece[n] == a || p.piece[n] == b)) return true;
    }
    return false;
}

// True when one of the squares of `m` holds piece `kind`.
bool any_holds(const Board& p, uint64_t m, int kind) {
    while (m)
        if (p.piece[pop_square(m)] == kind) return true;
    return false;
}

} // namespace

// Looks outwards from sq for each kind of attacker: a piece attacks sq exactly
// when it is the first piece met from sq in a direction it moves along.
int16_t attack(const Board& p, int sq, int s) {
    const int col = col_of(sq);
    if (s == LIGHT) {
        if (col != 7 && sq + 9 < 64 && holds(p, sq + 9, LIGHT, PAWN)) return 1;
        if (col != 0 && sq + 7 < 64 && holds(p, sq + 7, LIGHT, PAWN)) return 1;
    } else {
        if (col != 7 && sq - 7 >= 0 && holds(p, sq - 7, DARK, PAWN)) return 1;
        if (col != 0 && sq - 9 >= 0 && holds(p, sq - 9, DARK, PAWN)) return 1;
    }
    const uint64_t occ = occupied_squares(p), by = squares_of(p, s);
    if (any_holds(p, knight_masks[sq] & by, KNIGHT)) return 1;
    if (any_holds(p, king_masks[sq] & by, KING)) return 1;
    if (ray_hits(p, sq, straight_dirs, occ, by, ROOK, QUEEN)) return 1;
    if (ray_hits(p, sq, diagonal_dirs, occ, by, BISHOP, QUEEN)) return 1;
    return 0;
}

int king_square(const Board& p, int s) {
    const int seen = p.king_seen[s];
    if (seen >= 0 && holds(p, seen, s, KING)) return seen;
    const uint64_t kings = squares_of(p, s, KING);
    return kings ? std::countr_zero(kings) : -1;
}

void note_kings(Board& p) {
    p.king_seen[LIGHT] = p.king_seen[DARK] = -1;
    for (const int s : {LIGHT, DARK}) p.king_seen[s] = static_cast<int16_t>(king_square(p, s));
}

int16_t in_check(const Board& p, int s) {
    const int k = king_square(p, s);
    return k < 0 ? int16_t{1} : attack(p, k, s ^ 1);
}

} // namespace board

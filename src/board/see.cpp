#include "board/see.h"

#include <algorithm>

#include "board/geometry.h"
#include "board/position.h"
#include "board/squares.h"

namespace board {

namespace {

// The square of the least valuable piece of colour s, among the squares of
// `occ`, that attacks sq over the pieces of `occ`; -1 when there is none.
// Pieces already traded off are left out of `occ`, which also uncovers the
// sliders behind them.
int least_attacker(const Board& pos, int sq, int s, uint64_t occ) {
    const uint64_t own = squares_of(pos, s) & occ;
    // Pawns of s attack sq from the row behind it, seen from s.
    const int col = col_of(sq);
    const int back = s == LIGHT ? 8 : -8;
    for (const int dc : {-1, 1}) {
        if ((dc < 0 && col == 0) || (dc > 0 && col == 7)) continue;
        const int from = sq + back + dc;
        if (from >= 0 && from < 64 && (own >> from & 1) && pos.piece[from] == PAWN) return from;
    }
    for (uint64_t m = knight_masks[sq] & own; m;) {
        const int from = pop_square(m);
        if (pos.piece[from] == KNIGHT) return from;
    }
    // The first piece along each ray; a slider there attacks.
    int best = -1;
    for (int d = 0; d < 8; ++d) {
        const uint64_t blockers = ray_masks[sq][d] & occ;
        if (!blockers) continue;
        const int n = nearest(blockers, d);
        if (!(own >> n & 1)) continue;
        const int p = pos.piece[n];
        const bool reaches = p == QUEEN || p == (is_diagonal(d) ? BISHOP : ROOK);
        if (reaches && (best == -1 || see_value[p] < see_value[pos.piece[best]])) best = n;
    }
    if (best != -1) return best;
    for (uint64_t m = king_masks[sq] & own; m;) {
        const int from = pop_square(m);
        if (pos.piece[from] == KING) return from;
    }
    return -1;
}

} // namespace

int see(const Board& pos, move_bytes m) {
    const int to = m.to;
    int gain[40];
    int d = 0;
    gain[0] = (m.bits & BITS_EP)       ? see_value[PAWN]
              : pos.color[to] == EMPTY ? 0
                                       : see_value[pos.piece[to]];
    int on_square = pos.piece[m.from];
    if (m.bits & BITS_PROMOTE) {
        on_square = m.promote;
        gain[0] += see_value[m.promote] - see_value[PAWN];
    }
    uint64_t occ = occupied_squares(pos) & ~(uint64_t{1} << m.from);
    if (m.bits & BITS_EP) occ &= ~(uint64_t{1} << (pos.side == LIGHT ? to + 8 : to - 8));
    int s = pos.xside;
    while (d < 39) {
        const int from = least_attacker(pos, to, s, occ);
        if (from == -1) break;
        ++d;
        // What the side to capture here stands at if it takes and is then
        // taken back at once.
        gain[d] = see_value[on_square] - gain[d - 1];
        if (std::max(-gain[d - 1], gain[d]) < 0) break;
        occ &= ~(uint64_t{1} << from);
        on_square = pos.piece[from];
        s ^= 1;
    }
    while (d > 0) {
        gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
        --d;
    }
    return gain[0];
}

} // namespace board

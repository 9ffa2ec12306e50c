#include "board/perft.h"

#include <bit>
#include <stdexcept>

#include "board/attack.h"
#include "board/geometry.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/squares.h"

namespace board {

namespace {

// Takes back what was made if the count is abandoned.
struct Unwind {
    int16_t base = ply;
    ~Unwind() {
        while (ply > base) takeback();
    }
};

// Generates the moves of the current ply, or throws when their list or a move
// made from them might not fit on the stacks.
void check_room() {
    if (!gen_room() || hply >= HIST_STACK_SIZE)
        throw std::length_error("perft: the line does not fit on the move stacks");
}

void gen_with_room() {
    check_room();
    gen();
}

constexpr uint64_t bit(int sq) {
    return uint64_t{1} << sq;
}

// The squares a slider on sq reaches along direction d over the occupied
// squares `occ`: up to and including the first occupied one.
uint64_t ray_reach(int sq, int d, uint64_t occ) {
    uint64_t r = ray_masks[sq][d];
    if (const uint64_t blockers = r & occ) {
        // Directions 0 to 3 run towards lower squares, 4 to 7 towards higher.
        const int first = d < 4 ? 63 - std::countl_zero(blockers) : std::countr_zero(blockers);
        r ^= ray_masks[first][d];
    }
    return r;
}

// The number of squares in a mask, in a few instructions on any x86-64 (the
// library's std::popcount is a call when the build may not use the popcnt
// instruction).
constexpr uint64_t count_squares(uint64_t m) {
    m -= (m >> 1) & 0x5555555555555555u;
    m = (m & 0x3333333333333333u) + ((m >> 2) & 0x3333333333333333u);
    m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return (m * 0x0101010101010101u) >> 56;
}

constexpr bool diagonal_dir(int d) {
    return d == 0 || d == 2 || d == 5 || d == 7;
}

// The legal moves of the side to move, not in check, with its king on k,
// counted without listing or making them. A piece between its king and an
// enemy slider on the same line keeps only the targets on that line; a king
// target counts when it is not attacked with the king lifted off the board
// (so that it does not shield the squares behind it); castling and en
// passant are made and taken back, which tests them exactly. Promotions count
// once for each of the four pieces.
uint64_t count_quiet_position(int k) {
    const uint64_t own = squares_of(side), enemy = squares_of(xside);
    const uint64_t occ = own | enemy;
    uint64_t allowed[64];
    uint64_t pinned = 0;
    for (int d = 0; d < 8; ++d) {
        const uint64_t reach = ray_reach(k, d, occ);
        const uint64_t first = reach & own;
        if (!first) continue;
        const int sq = std::countr_zero(first);
        const uint64_t beyond = ray_reach(sq, d, occ) & enemy;
        if (!beyond) continue;
        const int p = piece[std::countr_zero(beyond)];
        if (p == QUEEN || p == (diagonal_dir(d) ? BISHOP : ROOK)) {
            pinned |= bit(sq);
            allowed[sq] = ray_masks[k][d];
        }
    }
    const int ahead = side == LIGHT ? -8 : 8;
    const uint64_t last_row = side == LIGHT ? 0xFFull : 0xFFull << 56;
    uint64_t n = 0;
    for (uint64_t m = own & ~bit(k); m;) {
        const int sq = pop_square(m);
        uint64_t targets = 0;
        switch (piece[sq]) {
        case PAWN: {
            const int to = sq + ahead;
            if (col_of(sq) != 0 && (enemy & bit(to - 1))) targets |= bit(to - 1);
            if (col_of(sq) != 7 && (enemy & bit(to + 1))) targets |= bit(to + 1);
            if (!(occ & bit(to))) {
                targets |= bit(to);
                const bool at_start = side == LIGHT ? sq >= 48 : sq <= 15;
                if (at_start && !(occ & bit(to + ahead))) targets |= bit(to + ahead);
            }
            break;
        }
        case KNIGHT:
            targets = knight_masks[sq];
            break;
        case BISHOP:
            for (const int d : {0, 2, 5, 7}) targets |= ray_reach(sq, d, occ);
            break;
        case ROOK:
            for (const int d : {1, 3, 4, 6}) targets |= ray_reach(sq, d, occ);
            break;
        default:
            for (int d = 0; d < 8; ++d) targets |= ray_reach(sq, d, occ);
            break;
        }
        targets &= ~own;
        if (pinned & bit(sq)) targets &= allowed[sq];
        n += count_squares(targets);
        if (piece[sq] == PAWN) n += 3 * count_squares(targets & last_row);
    }
    color[k] = EMPTY;
    for (uint64_t m = king_masks[k] & ~own; m;) n += !attack(pop_square(m), xside);
    color[k] = side;
    // Castling and en passant, as the generator lists them.
    auto try_move = [&n](int from, int to, int bits) {
        const move_bytes mv{static_cast<int8_t>(from), static_cast<int8_t>(to), 0,
                            static_cast<int8_t>(bits)};
        if (makemove(mv)) ++n, takeback();
    };
    const int corner_rights = side == LIGHT ? castle & 3 : castle >> 2 & 3;
    const int home = side == LIGHT ? 60 : 4;
    if (corner_rights & 1) try_move(home, home + 2, BITS_CASTLE);
    if (corner_rights & 2) try_move(home, home - 2, BITS_CASTLE);
    if (ep != -1) {
        const int behind = ep - ahead;
        if (col_of(ep) != 0 && color[behind - 1] == side && piece[behind - 1] == PAWN)
            try_move(behind - 1, ep, 21);
        if (col_of(ep) != 7 && color[behind + 1] == side && piece[behind + 1] == PAWN)
            try_move(behind + 1, ep, 21);
    }
    return n;
}

// The number of legal moves of the current position.
uint64_t count_legal() {
    const int k = king_square(side);
    if (k >= 0 && !in_check(side)) return count_quiet_position(k);
    gen();
    uint64_t n = 0;
    for (int i = first_move[ply]; i < first_move[ply + 1]; ++i)
        if (makemove(gen_dat[i].m.b)) ++n, takeback();
    return n;
}

uint64_t count(int depth) {
    if (depth == 0) return 1;
    if (depth == 1) {
        check_room();
        return count_legal();
    }
    gen_with_room();
    uint64_t n = 0;
    for (int i = first_move[ply]; i < first_move[ply + 1]; ++i) {
        if (!makemove(gen_dat[i].m.b)) continue;
        n += count(depth - 1);
        takeback();
    }
    return n;
}

} // namespace

uint64_t perft(int depth) {
    Unwind unwind;
    return count(depth);
}

uint64_t perft_divide(int depth, const std::function<void(move_bytes, uint64_t)>& each) {
    if (depth <= 0) return 1;
    Unwind unwind;
    gen_with_room();
    uint64_t total = 0;
    for (int i = first_move[ply]; i < first_move[ply + 1]; ++i) {
        const move_bytes m = gen_dat[i].m.b;
        if (!makemove(m)) continue;
        const uint64_t n = count(depth - 1);
        takeback();
        total += n;
        each(m, n);
    }
    return total;
}

} // namespace board

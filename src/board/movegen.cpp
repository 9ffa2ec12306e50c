#include "board/movegen.h"

#include "board/geometry.h"
#include "board/position.h"
#include "board/squares.h"

namespace board {

namespace {

// The list being built. Its end is kept here rather than in first_move, so
// that the records written do not make the compiler read it back each time.
struct List {
    gen_t* top;

    void add(int from, int to, int promote, int bits, int score) {
        top->m.b = {static_cast<int8_t>(from), static_cast<int8_t>(to),
                    static_cast<int8_t>(promote), static_cast<int8_t>(bits)};
        top->score = static_cast<int16_t>(score);
        ++top;
    }
    void quiet(int from, int to, int bits) { add(from, to, 0, bits, history[from][to]); }
    void capture(int from, int to, int bits) {
        add(from, to, 0, bits, ORDER_BASE + 10 * piece[to] - piece[from]);
    }
    void promotions(int from, int to, int bits) {
        for (int p = KNIGHT; p <= QUEEN; ++p)
            add(from, to, p, bits | BITS_PROMOTE, ORDER_BASE + 10 * p);
    }
    // Any move, scored by what stands on `to`, as gen_push does.
    void push(int from, int to, int bits) {
        if (color[to] != EMPTY)
            capture(from, to, bits);
        else
            quiet(from, to, bits);
    }
};

// Pawn moves of the side to move from square i: the capture towards file a,
// the one towards file h, then the advances. With `caps_only` the single
// advance is listed only when it promotes.
void gen_pawn(List& list, int i, bool caps_only) {
    const int ahead = side == LIGHT ? -8 : 8;
    const bool promoting = side == LIGHT ? i <= 15 : i >= 48;
    const bool at_start = side == LIGHT ? i >= 48 : i <= 15;
    for (const int to : {i + ahead - 1, i + ahead + 1}) {
        if (col_of(i) == (to < i + ahead ? 0 : 7) || color[to] != xside) continue;
        if (promoting)
            list.promotions(i, to, BITS_PAWN | BITS_CAPTURE);
        else
            list.capture(i, to, BITS_PAWN | BITS_CAPTURE);
    }
    const int to = i + ahead;
    if (color[to] != EMPTY) return;
    if (promoting) {
        list.promotions(i, to, BITS_PAWN);
    } else if (!caps_only) {
        list.quiet(i, to, BITS_PAWN);
        if (at_start && color[to + ahead] == EMPTY)
            list.quiet(i, to + ahead, BITS_PAWN | BITS_DOUBLE_PUSH);
    }
}

// True when each square's step targets run in increasing square order.
constexpr bool increasing(const std::array<std::array<int8_t, 9>, 64>& t) {
    for (const auto& list : t)
        for (int k = 0; list[k] != -1 && list[k + 1] != -1; ++k)
            if (list[k] >= list[k + 1]) return false;
    return true;
}
static_assert(increasing(knight_targets) && increasing(king_targets));

// Moves of a knight, bishop, rook, queen or king on square i, with `occ` the
// occupied squares.
void gen_piece(List& list, int i, uint64_t occ, bool caps_only) {
    const int p = piece[i];
    if (p == KNIGHT || p == KING) {
        if (caps_only) {
            // The steps reach their targets in increasing square order, the
            // order in which a mask gives them up.
            const uint64_t reach = (p == KNIGHT ? knight_masks : king_masks)[i];
            for (uint64_t m = reach & occ; m;) {
                const int to = pop_square(m);
                if (color[to] == xside) list.capture(i, to, BITS_CAPTURE);
            }
            return;
        }
        for (const int8_t* n = (p == KNIGHT ? knight_targets : king_targets)[i].data(); *n != -1;
             ++n) {
            if (color[*n] == EMPTY) {
                list.quiet(i, *n, BITS_NONE);
            } else if (color[*n] == xside) {
                list.capture(i, *n, BITS_CAPTURE);
            }
        }
        return;
    }
    // Along each ray: the empty squares up to the first piece, nearest first,
    // then that piece when it is the opponent's.
    const int8_t* dirs = p == BISHOP ? diagonal_dirs : p == ROOK ? straight_dirs : queen_dirs;
    for (; *dirs != -1; ++dirs) {
        const uint64_t blockers = ray_masks[i][*dirs] & occ;
        const int stop = blockers ? nearest(blockers, *dirs) : -1;
        if (!caps_only)
            for (const int8_t* n = rays[i][*dirs].data(); *n != stop; ++n)
                list.quiet(i, *n, BITS_NONE);
        if (stop != -1 && color[stop] == xside) list.capture(i, stop, BITS_CAPTURE);
    }
}

// The en-passant captures, the pawn on the lower file first.
void gen_ep(List& list) {
    if (ep == -1) return;
    const int behind = side == LIGHT ? 8 : -8;
    for (const int from : {ep + behind - 1, ep + behind + 1}) {
        if (col_of(ep) == (from < ep + behind ? 0 : 7)) continue;
        if (color[from] == side && piece[from] == PAWN)
            list.push(from, ep, BITS_PAWN | BITS_EP | BITS_CAPTURE);
    }
}

gen_t* gen_all(gen_t* out, bool caps_only) {
    List list{out};
    const uint64_t occ = occupied_squares();
    for (uint64_t own = squares_of(side); own;) {
        const int i = pop_square(own);
        if (piece[i] == PAWN)
            gen_pawn(list, i, caps_only);
        else
            gen_piece(list, i, occ, caps_only);
    }
    if (!caps_only) {
        if (side == LIGHT) {
            if (castle & CASTLE_LIGHT_KINGSIDE) list.push(E1, G1, BITS_CASTLE);
            if (castle & CASTLE_LIGHT_QUEENSIDE) list.push(E1, C1, BITS_CASTLE);
        } else {
            if (castle & CASTLE_DARK_KINGSIDE) list.push(E8, G8, BITS_CASTLE);
            if (castle & CASTLE_DARK_QUEENSIDE) list.push(E8, C8, BITS_CASTLE);
        }
    }
    gen_ep(list);
    return list.top;
}

} // namespace

void gen() {
    first_move[ply + 1] = static_cast<int16_t>(gen_all(gen_dat + first_move[ply], false) - gen_dat);
}

void gen_caps() {
    first_move[ply + 1] = static_cast<int16_t>(gen_all(gen_dat + first_move[ply], true) - gen_dat);
}

int gen_into(gen_t* out, bool caps_only) {
    return static_cast<int>(gen_all(out, caps_only) - out);
}

void gen_push(int from, int to, int bits) {
    List list{gen_dat + first_move[ply + 1]};
    if ((bits & BITS_PAWN) && (side == LIGHT ? to <= 7 : to >= 56))
        list.promotions(from, to, bits);
    else
        list.push(from, to, bits);
    first_move[ply + 1] = static_cast<int16_t>(list.top - gen_dat);
}

void gen_promote(int from, int to, int bits) {
    List list{gen_dat + first_move[ply + 1]};
    list.promotions(from, to, bits);
    first_move[ply + 1] = static_cast<int16_t>(list.top - gen_dat);
}

} // namespace board

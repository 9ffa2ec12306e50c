#include "board/movegen.h"

#include "board/geometry.h"
#include "board/position.h"
#include "board/squares.h"

namespace board {

namespace {

// The list being built on the position's move stack, its quiet moves scored
// by `history`. Its end is kept here rather than in first_move, so that the
// records written do not make the compiler read it back each time.
struct List {
    const Board& pos;
    const History& history;
    gen_t* top;

    void add(int from, int to, int promote, int bits, int score) {
        top->m.b = {static_cast<int8_t>(from), static_cast<int8_t>(to),
                    static_cast<int8_t>(promote), static_cast<int8_t>(bits)};
        top->score = static_cast<int16_t>(score);
        ++top;
    }
    void quiet(int from, int to, int bits) { add(from, to, 0, bits, history[from][to]); }
    void capture(int from, int to, int bits) {
        add(from, to, 0, bits, ORDER_BASE + 10 * pos.piece[to] - pos.piece[from]);
    }
    void promotions(int from, int to, int bits) {
        for (int p = KNIGHT; p <= QUEEN; ++p)
            add(from, to, p, bits | BITS_PROMOTE, ORDER_BASE + 10 * p);
    }
    // Any move, scored by what stands on `to`, as gen_push does.
    void push(int from, int to, int bits) {
        if (pos.color[to] != EMPTY)
            capture(from, to, bits);
        else
            quiet(from, to, bits);
    }
};

// Pawn moves of the side to move from square i: the capture towards file a,
// the one towards file h, then the advances. With `caps_only` the single
// advance is listed only when it promotes.
void gen_pawn(List& list, int i, bool caps_only) {
    const Board& pos = list.pos;
    const int ahead = pos.side == LIGHT ? -8 : 8;
    const bool promoting = pos.side == LIGHT ? i <= 15 : i >= 48;
    const bool at_start = pos.side == LIGHT ? i >= 48 : i <= 15;
    for (const int to : {i + ahead - 1, i + ahead + 1}) {
        if (col_of(i) == (to < i + ahead ? 0 : 7) || pos.color[to] != pos.xside) continue;
        if (promoting)
            list.promotions(i, to, BITS_PAWN | BITS_CAPTURE);
        else
            list.capture(i, to, BITS_PAWN | BITS_CAPTURE);
    }
    const int to = i + ahead;
    if (pos.color[to] != EMPTY) return;
    if (promoting) {
        list.promotions(i, to, BITS_PAWN);
    } else if (!caps_only) {
        list.quiet(i, to, BITS_PAWN);
        if (at_start && pos.color[to + ahead] == EMPTY)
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
    const Board& pos = list.pos;
    const int p = pos.piece[i];
    if (p == KNIGHT || p == KING) {
        if (caps_only) {
            // The steps reach their targets in increasing square order, the
            // order in which a mask gives them up.
            const uint64_t reach = (p == KNIGHT ? knight_masks : king_masks)[i];
            for (uint64_t m = reach & occ; m;) {
                const int to = pop_square(m);
                if (pos.color[to] == pos.xside) list.capture(i, to, BITS_CAPTURE);
            }
            return;
        }
        for (const int8_t* n = (p == KNIGHT ? knight_targets : king_targets)[i].data(); *n != -1;
             ++n) {
            if (pos.color[*n] == EMPTY) {
                list.quiet(i, *n, BITS_NONE);
            } else if (pos.color[*n] == pos.xside) {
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
        if (stop != -1 && pos.color[stop] == pos.xside) list.capture(i, stop, BITS_CAPTURE);
    }
}

// The en-passant captures, the pawn on the lower file first.
void gen_ep(List& list) {
    const Board& pos = list.pos;
    if (pos.ep == -1) return;
    const int behind = pos.side == LIGHT ? 8 : -8;
    for (const int from : {pos.ep + behind - 1, pos.ep + behind + 1}) {
        if (col_of(pos.ep) == (from < pos.ep + behind ? 0 : 7)) continue;
        if (pos.color[from] == pos.side && pos.piece[from] == PAWN)
            list.push(from, pos.ep, BITS_PAWN | BITS_EP | BITS_CAPTURE);
    }
}

// Writes the list from `out` on; returns one past its last record.
gen_t* gen_all(const Board& pos, const History& history, gen_t* out, bool caps_only) {
    List list{pos, history, out};
    const uint64_t occ = occupied_squares(pos);
    for (uint64_t own = squares_of(pos, pos.side); own;) {
        const int i = pop_square(own);
        if (pos.piece[i] == PAWN)
            gen_pawn(list, i, caps_only);
        else
            gen_piece(list, i, occ, caps_only);
    }
    if (!caps_only) {
        // The king from its home square to its destination, the h-file side
        // first; from e1 to g1 and c1 (e8 to g8 and c8) on the ordinary
        // squares.
        const int king = pos.castling.king[pos.side];
        for (const bool queenside : {false, true}) {
            const int r = castle_index(pos.side, queenside);
            if (pos.castle & (1 << r)) list.push(king, castle_king_to(r), BITS_CASTLE);
        }
    }
    gen_ep(list);
    return list.top;
}

// The list at the current ply of the position's move stack.
void gen_ply(Board& pos, const History& history, bool caps_only) {
    gen_t* top = gen_all(pos, history, pos.gen_dat + pos.first_move[pos.ply], caps_only);
    pos.first_move[pos.ply + 1] = static_cast<int16_t>(top - pos.gen_dat);
}

// The scores of quiet moves where no search has counted any.
constexpr History no_history{};

} // namespace

void gen(Board& pos, const History& history) {
    gen_ply(pos, history, false);
}

void gen_caps(Board& pos, const History& history) {
    gen_ply(pos, history, true);
}

void gen(Board& pos) {
    gen_ply(pos, no_history, false);
}

int gen_into(const Board& pos, gen_t* out, bool caps_only) {
    return static_cast<int>(gen_all(pos, no_history, out, caps_only) - out);
}

} // namespace board

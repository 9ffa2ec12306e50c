#include "board/movegen.h"

#include "board/geometry.h"
#include "board/position.h"
#include "board/squares.h"

namespace board {

namespace {

// Pawn moves of the side to move from square i. With `caps_only` the single
// advance is listed only when it promotes.
void gen_pawn(int i, bool caps_only) {
    if (side == LIGHT) {
        if (col_of(i) != 0 && color[i - 9] == DARK) gen_push(i, i - 9, 17);
        if (col_of(i) != 7 && color[i - 7] == DARK) gen_push(i, i - 7, 17);
        if (caps_only) {
            if (i <= 15 && color[i - 8] == EMPTY) gen_push(i, i - 8, 16);
        } else if (color[i - 8] == EMPTY) {
            gen_push(i, i - 8, 16);
            if (i >= 48 && color[i - 16] == EMPTY) gen_push(i, i - 16, 24);
        }
    } else {
        if (col_of(i) != 0 && color[i + 7] == LIGHT) gen_push(i, i + 7, 17);
        if (col_of(i) != 7 && color[i + 9] == LIGHT) gen_push(i, i + 9, 17);
        if (caps_only) {
            if (i >= 48 && color[i + 8] == EMPTY) gen_push(i, i + 8, 16);
        } else if (color[i + 8] == EMPTY) {
            gen_push(i, i + 8, 16);
            if (i <= 15 && color[i + 16] == EMPTY) gen_push(i, i + 16, 24);
        }
    }
}

// The ray directions of each sliding piece, in the order of its steps.
constexpr int8_t bishop_dirs[] = {0, 2, 5, 7, -1};
constexpr int8_t rook_dirs[] = {1, 3, 4, 6, -1};
constexpr int8_t queen_dirs[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};

// Moves of a knight, bishop, rook, queen or king on square i.
void gen_piece(int i, bool caps_only) {
    const int p = piece[i];
    if (p == KNIGHT || p == KING) {
        for (const int8_t* n = (p == KNIGHT ? knight_targets : king_targets)[i].data(); *n != -1;
             ++n) {
            if (color[*n] == EMPTY) {
                if (!caps_only) gen_push(i, *n, 0);
            } else if (color[*n] == xside) {
                gen_push(i, *n, 1);
            }
        }
        return;
    }
    const int8_t* dirs = p == BISHOP ? bishop_dirs : p == ROOK ? rook_dirs : queen_dirs;
    for (; *dirs != -1; ++dirs) {
        for (const int8_t* n = rays[i][*dirs].data(); *n != -1; ++n) {
            if (color[*n] != EMPTY) {
                if (color[*n] == xside) gen_push(i, *n, 1);
                break;
            }
            if (!caps_only) gen_push(i, *n, 0);
        }
    }
}

void gen_ep() {
    if (ep == -1) return;
    if (side == LIGHT) {
        if (col_of(ep) != 0 && color[ep + 7] == LIGHT && piece[ep + 7] == PAWN)
            gen_push(ep + 7, ep, 21);
        if (col_of(ep) != 7 && color[ep + 9] == LIGHT && piece[ep + 9] == PAWN)
            gen_push(ep + 9, ep, 21);
    } else {
        if (col_of(ep) != 0 && color[ep - 9] == DARK && piece[ep - 9] == PAWN)
            gen_push(ep - 9, ep, 21);
        if (col_of(ep) != 7 && color[ep - 7] == DARK && piece[ep - 7] == PAWN)
            gen_push(ep - 7, ep, 21);
    }
}

void gen_all(bool caps_only) {
    first_move[ply + 1] = first_move[ply];
    for (uint64_t own = squares_of(side); own;) {
        const int i = pop_square(own);
        if (piece[i] == PAWN)
            gen_pawn(i, caps_only);
        else
            gen_piece(i, caps_only);
    }
    if (!caps_only) {
        if (side == LIGHT) {
            if (castle & CASTLE_LIGHT_KINGSIDE) gen_push(60, 62, 2);
            if (castle & CASTLE_LIGHT_QUEENSIDE) gen_push(60, 58, 2);
        } else {
            if (castle & CASTLE_DARK_KINGSIDE) gen_push(4, 6, 2);
            if (castle & CASTLE_DARK_QUEENSIDE) gen_push(4, 2, 2);
        }
    }
    gen_ep();
}

} // namespace

void gen() {
    gen_all(false);
}

void gen_caps() {
    gen_all(true);
}

void gen_push(int from, int to, int bits) {
    if (bits & BITS_PAWN) {
        if (side == LIGHT ? to <= 7 : to >= 56) {
            gen_promote(from, to, bits);
            return;
        }
    }
    gen_t& g = gen_dat[first_move[ply + 1]++];
    g.m.b = {static_cast<int8_t>(from), static_cast<int8_t>(to), 0, static_cast<int8_t>(bits)};
    if (color[to] != EMPTY)
        g.score = static_cast<int16_t>(ORDER_BASE + 10 * piece[to] - piece[from]);
    else
        g.score = history[from][to];
}

void gen_promote(int from, int to, int bits) {
    for (int p = KNIGHT; p <= QUEEN; ++p) {
        gen_t& g = gen_dat[first_move[ply + 1]++];
        g.m.b = {static_cast<int8_t>(from), static_cast<int8_t>(to), static_cast<int8_t>(p),
                 static_cast<int8_t>(bits | BITS_PROMOTE)};
        g.score = static_cast<int16_t>(ORDER_BASE + 10 * p);
    }
}

} // namespace board

#include "board/makemove.h"

#include "board/attack.h"
#include "board/hash.h"
#include "board/position.h"

namespace board {

namespace {

void move_rook(int from, int to) {
    color[to] = color[from];
    piece[to] = piece[from];
    color[from] = EMPTY;
    piece[from] = EMPTY;
}

// The rook's home and destination squares of the castling move to `to`, or
// {-1, -1} for a square no castling move reaches.
struct rook_move {
    int home, dest;
};
rook_move castling_rook(int to) {
    switch (to) {
    case G1:
        return {H1, F1};
    case C1:
        return {A1, D1};
    case G8:
        return {H8, F8};
    case C8:
        return {A8, D8};
    default:
        return {-1, -1};
    }
}

// The hash after the legal move just made, from the hash before it: only the
// squares it changed, the en-passant squares and the side key differ.
uint16_t hash_after(const hist_t& h) {
    const move_bytes m = h.m.b;
    const int mover = xside;
    const int moved = (m.bits & BITS_PROMOTE) ? PAWN : piece[m.to];
    auto k = static_cast<uint16_t>(h.hash ^ hash_side ^ hash_piece[mover][moved][m.from] ^
                                   hash_piece[mover][piece[m.to]][m.to]);
    if (h.capture != EMPTY) k ^= hash_piece[side][h.capture][m.to];
    if (m.bits & BITS_EP) k ^= hash_piece[side][PAWN][mover == LIGHT ? m.to + 8 : m.to - 8];
    if (m.bits & BITS_CASTLE) {
        const rook_move r = castling_rook(m.to);
        k ^= hash_piece[mover][ROOK][r.home] ^ hash_piece[mover][ROOK][r.dest];
    }
    if (h.ep != -1) k ^= hash_ep[h.ep];
    if (ep != -1) k ^= hash_ep[ep];
    return k;
}

// The 64-bit key after the same move, from the key before it, which also
// follows the castling rights.
uint64_t zobrist_after(const hist_t& h, uint64_t before) {
    const ZobristKeys& z = zobrist_keys;
    const move_bytes m = h.m.b;
    const int mover = xside;
    const int moved = (m.bits & BITS_PROMOTE) ? PAWN : piece[m.to];
    uint64_t k = before ^ z.side ^ z.piece[mover][moved][m.from] ^ z.piece[mover][piece[m.to]][m.to];
    if (h.capture != EMPTY) k ^= z.piece[side][h.capture][m.to];
    if (m.bits & BITS_EP) k ^= z.piece[side][PAWN][mover == LIGHT ? m.to + 8 : m.to - 8];
    if (m.bits & BITS_CASTLE) {
        const rook_move r = castling_rook(m.to);
        k ^= z.piece[mover][ROOK][r.home] ^ z.piece[mover][ROOK][r.dest];
    }
    if (h.castle != castle) k ^= z.castle[h.castle & 15] ^ z.castle[castle & 15];
    if (h.ep != -1) k ^= z.ep[h.ep];
    if (ep != -1) k ^= z.ep[ep];
    return k;
}

// Tests the castling conditions of a castling move to `to` and moves its rook.
// The conditions have no effects, so the cheap emptiness tests go first.
bool castle_rook(int to) {
    int from, dest;
    switch (to) {
    case G1:
        if (color[F1] != EMPTY || color[G1] != EMPTY || in_check(side) || attack(F1, xside) ||
            attack(G1, xside))
            return false;
        from = H1, dest = F1;
        break;
    case C1:
        if (color[B1] != EMPTY || color[C1] != EMPTY || color[D1] != EMPTY || in_check(side) ||
            attack(C1, xside) || attack(D1, xside))
            return false;
        from = A1, dest = D1;
        break;
    case G8:
        if (color[F8] != EMPTY || color[G8] != EMPTY || in_check(side) || attack(F8, xside) ||
            attack(G8, xside))
            return false;
        from = H8, dest = F8;
        break;
    case C8:
        if (color[B8] != EMPTY || color[C8] != EMPTY || color[D8] != EMPTY || in_check(side) ||
            attack(C8, xside) || attack(D8, xside))
            return false;
        from = A8, dest = D8;
        break;
    default:
        // The generator never flags any other move as castling.
        return false;
    }
    move_rook(from, dest);
    return true;
}

// Writes the undo record of move m (and the key beside it) and steps ply and
// hply on.
inline hist_t& push_record(move_bytes m, int16_t capture) {
    hist_t& h = hist_dat[hply];
    h.m.b = m;
    h.capture = capture;
    h.castle = castle;
    h.ep = ep;
    h.fifty = fifty;
    h.hash = hash;
    zobrist_dat[hply] = zobrist;
    ++ply;
    ++hply;
    return h;
}

// Steps back to the last undo record and restores the side, the rights, the
// counters and the keys from it.
inline const hist_t& pop_record() {
    side ^= 1;
    xside ^= 1;
    --ply;
    --hply;
    const hist_t& h = hist_dat[hply];
    castle = h.castle;
    ep = h.ep;
    fifty = h.fifty;
    hash = h.hash;
    zobrist = zobrist_dat[hply];
    return h;
}

// makemove, with the test of the mover's king left out when the caller
// knows the move to be legal.
inline int16_t make(move_bytes m, bool known_legal) {
    if ((m.bits & BITS_CASTLE) && !castle_rook(m.to)) return 0;

    hist_t& h = push_record(m, piece[m.to]);

    castle = static_cast<int16_t>(castle & castle_mask[m.from] & castle_mask[m.to]);
    if (m.bits & BITS_DOUBLE_PUSH)
        ep = static_cast<int16_t>(side == LIGHT ? m.to + 8 : m.to - 8);
    else
        ep = -1;
    if (m.bits & (BITS_CAPTURE | BITS_PAWN))
        fifty = 0;
    else
        fifty = static_cast<int16_t>(fifty < INT16_MAX ? fifty + 1 : fifty); // never wraps

    if (piece[m.from] == KING) king_seen[side] = m.to;
    color[m.to] = side;
    piece[m.to] = (m.bits & BITS_PROMOTE) ? m.promote : piece[m.from];
    color[m.from] = EMPTY;
    piece[m.from] = EMPTY;

    if (m.bits & BITS_EP) {
        const int sq = side == LIGHT ? m.to + 8 : m.to - 8;
        color[sq] = EMPTY;
        piece[sq] = EMPTY;
    }

    side ^= 1;
    xside ^= 1;
    if (!known_legal && in_check(xside)) {
        takeback();
        return 0;
    }
    hash = hash_after(h);
    zobrist = zobrist_after(h, zobrist);
    return 1;
}

} // namespace

int16_t makemove(move_bytes m) {
    return make(m, false);
}

void make_legal(move_bytes m) {
    make(m, true);
}

void takeback() {
    const hist_t& h = pop_record();
    const move_bytes m = h.m.b;

    color[m.from] = side;
    piece[m.from] = (m.bits & BITS_PROMOTE) ? PAWN : piece[m.to];
    if (piece[m.from] == KING) king_seen[side] = m.from;
    if (h.capture == EMPTY) {
        color[m.to] = EMPTY;
        piece[m.to] = EMPTY;
    } else {
        color[m.to] = xside;
        piece[m.to] = h.capture;
    }

    // The piece castling moved goes back: the rook, or on a board written by
    // hand whatever stood in the corner.
    if (m.bits & BITS_CASTLE) {
        const rook_move r = castling_rook(m.to);
        if (r.home != -1) move_rook(r.dest, r.home);
    }

    if (m.bits & BITS_EP) {
        const int sq = side == LIGHT ? m.to + 8 : m.to - 8;
        color[sq] = xside;
        piece[sq] = PAWN;
    }
}

void make_null() {
    push_record(move_bytes{}, EMPTY);
    hash ^= hash_side;
    zobrist ^= zobrist_keys.side;
    if (ep != -1) {
        hash ^= hash_ep[ep];
        zobrist ^= zobrist_keys.ep[ep];
        ep = -1;
    }
    fifty = 0;
    side ^= 1;
    xside ^= 1;
}

void take_null() {
    pop_record();
}

bool has_legal_move(int p) {
    for (int i = first_move[p]; i < first_move[p + 1]; ++i) {
        if (makemove(gen_dat[i].m.b)) {
            takeback();
            return true;
        }
    }
    return false;
}

int16_t reps() {
    // A position read from FEN can carry a larger fifty-move count than the
    // game has records; counting never reaches before the first record.
    int16_t r = 0;
    const int first = hply - fifty < 0 ? 0 : hply - fifty;
    for (int i = first; i < hply; ++i)
        if (hist_dat[i].hash == hash) ++r;
    return r;
}

} // namespace board

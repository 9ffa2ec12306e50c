#include "board/makemove.h"

#include <algorithm>
#include <type_traits>

#include "board/attack.h"
#include "board/hash.h"
#include "board/position.h"

namespace board {

namespace {

void move_rook(Board& pos, int from, int to) {
    pos.color[to] = pos.color[from];
    pos.piece[to] = pos.piece[from];
    pos.color[from] = EMPTY;
    pos.piece[from] = EMPTY;
}

} // namespace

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

namespace {

// The hash after the legal move just made, from the hash before it: only the
// squares it changed, the en-passant squares and the side key differ. (Inline
// in make, as zobrist_after: a call fewer on every move.)
inline uint16_t hash_after(const Board& pos, const hist_t& h) {
    const move_bytes m = h.m.b;
    const int mover = pos.xside;
    const int moved = (m.bits & BITS_PROMOTE) ? PAWN : pos.piece[m.to];
    auto k = static_cast<uint16_t>(h.hash ^ hash_side ^ hash_piece[mover][moved][m.from] ^
                                   hash_piece[mover][pos.piece[m.to]][m.to]);
    if (h.capture != EMPTY) k ^= hash_piece[pos.side][h.capture][m.to];
    if (m.bits & BITS_EP) k ^= hash_piece[pos.side][PAWN][mover == LIGHT ? m.to + 8 : m.to - 8];
    if (m.bits & BITS_CASTLE) {
        const rook_move r = castling_rook(m.to);
        k ^= hash_piece[mover][ROOK][r.home] ^ hash_piece[mover][ROOK][r.dest];
    }
    if (h.ep != -1) k ^= hash_ep[h.ep];
    if (pos.ep != -1) k ^= hash_ep[pos.ep];
    return k;
}

// The 64-bit key after the same move, from the key before it, which also
// follows the castling rights.
inline uint64_t zobrist_after(const Board& pos, const hist_t& h, uint64_t before) {
    const ZobristKeys& z = zobrist_keys;
    const move_bytes m = h.m.b;
    const int mover = pos.xside;
    const int moved = (m.bits & BITS_PROMOTE) ? PAWN : pos.piece[m.to];
    uint64_t k =
        before ^ z.side ^ z.piece[mover][moved][m.from] ^ z.piece[mover][pos.piece[m.to]][m.to];
    if (h.capture != EMPTY) k ^= z.piece[pos.side][h.capture][m.to];
    if (m.bits & BITS_EP) k ^= z.piece[pos.side][PAWN][mover == LIGHT ? m.to + 8 : m.to - 8];
    if (m.bits & BITS_CASTLE) {
        const rook_move r = castling_rook(m.to);
        k ^= z.piece[mover][ROOK][r.home] ^ z.piece[mover][ROOK][r.dest];
    }
    if (h.castle != pos.castle) k ^= z.castle[h.castle & 15] ^ z.castle[pos.castle & 15];
    if (h.ep != -1) k ^= z.ep[h.ep];
    if (pos.ep != -1) k ^= z.ep[pos.ep];
    return k;
}

// Tests the castling conditions of a castling move to `to` and moves its rook.
// The conditions have no effects, so the cheap emptiness tests go first.
bool castle_rook(Board& pos, int to) {
    int from, dest;
    switch (to) {
    case G1:
        if (pos.color[F1] != EMPTY || pos.color[G1] != EMPTY || in_check(pos, pos.side) ||
            attack(pos, F1, pos.xside) || attack(pos, G1, pos.xside))
            return false;
        from = H1, dest = F1;
        break;
    case C1:
        if (pos.color[B1] != EMPTY || pos.color[C1] != EMPTY || pos.color[D1] != EMPTY ||
            in_check(pos, pos.side) || attack(pos, C1, pos.xside) || attack(pos, D1, pos.xside))
            return false;
        from = A1, dest = D1;
        break;
    case G8:
        if (pos.color[F8] != EMPTY || pos.color[G8] != EMPTY || in_check(pos, pos.side) ||
            attack(pos, F8, pos.xside) || attack(pos, G8, pos.xside))
            return false;
        from = H8, dest = F8;
        break;
    case C8:
        if (pos.color[B8] != EMPTY || pos.color[C8] != EMPTY || pos.color[D8] != EMPTY ||
            in_check(pos, pos.side) || attack(pos, C8, pos.xside) || attack(pos, D8, pos.xside))
            return false;
        from = A8, dest = D8;
        break;
    default:
        // The generator never flags any other move as castling.
        return false;
    }
    move_rook(pos, from, dest);
    return true;
}

// The position a move is played on: with its 64-bit key kept, or its board
// alone.
template <bool Keyed> using Played = std::conditional_t<Keyed, Position, Board>;

// Writes the undo record of move m (and the key beside it) and steps ply and
// hply on.
template <bool Keyed>
inline hist_t& push_record(Played<Keyed>& pos, move_bytes m, int16_t capture) {
    hist_t& h = pos.hist_dat[pos.hply];
    h.m.b = m;
    h.capture = capture;
    h.castle = pos.castle;
    h.ep = pos.ep;
    h.fifty = pos.fifty;
    h.hash = pos.hash;
    if constexpr (Keyed) pos.zobrist_dat[pos.hply] = pos.zobrist;
    ++pos.ply;
    ++pos.hply;
    return h;
}

// Steps back to the last undo record and restores the side, the rights, the
// counters and the keys from it.
template <bool Keyed> inline const hist_t& pop_record(Played<Keyed>& pos) {
    pos.side ^= 1;
    pos.xside ^= 1;
    --pos.ply;
    --pos.hply;
    const hist_t& h = pos.hist_dat[pos.hply];
    pos.castle = h.castle;
    pos.ep = h.ep;
    pos.fifty = h.fifty;
    pos.hash = h.hash;
    if constexpr (Keyed) pos.zobrist = pos.zobrist_dat[pos.hply];
    return h;
}

template <bool Keyed> void undo(Played<Keyed>& pos);

// makemove, with the test of the mover's king left out when the caller
// knows the move to be legal.
template <bool Keyed> inline int16_t make(Played<Keyed>& pos, move_bytes m, bool known_legal) {
    if ((m.bits & BITS_CASTLE) && !castle_rook(pos, m.to)) return 0;

    hist_t& h = push_record<Keyed>(pos, m, pos.piece[m.to]);

    pos.castle = static_cast<int16_t>(pos.castle & castle_mask[m.from] & castle_mask[m.to]);
    if (m.bits & BITS_DOUBLE_PUSH)
        pos.ep = static_cast<int16_t>(pos.side == LIGHT ? m.to + 8 : m.to - 8);
    else
        pos.ep = -1;
    if (m.bits & (BITS_CAPTURE | BITS_PAWN))
        pos.fifty = 0;
    else
        pos.fifty =
            static_cast<int16_t>(pos.fifty < INT16_MAX ? pos.fifty + 1 : pos.fifty); // never wraps

    if (pos.piece[m.from] == KING) pos.king_seen[pos.side] = m.to;
    pos.color[m.to] = pos.side;
    pos.piece[m.to] = (m.bits & BITS_PROMOTE) ? m.promote : pos.piece[m.from];
    pos.color[m.from] = EMPTY;
    pos.piece[m.from] = EMPTY;

    if (m.bits & BITS_EP) {
        const int sq = pos.side == LIGHT ? m.to + 8 : m.to - 8;
        pos.color[sq] = EMPTY;
        pos.piece[sq] = EMPTY;
    }

    pos.side ^= 1;
    pos.xside ^= 1;
    if (!known_legal && in_check(pos, pos.xside)) {
        undo<Keyed>(pos);
        return 0;
    }
    pos.hash = hash_after(pos, h);
    if constexpr (Keyed) pos.zobrist = zobrist_after(pos, h, pos.zobrist);
    return 1;
}

// takeback, of a move made with the key or on the board alone.
template <bool Keyed> void undo(Played<Keyed>& pos) {
    const hist_t& h = pop_record<Keyed>(pos);
    const move_bytes m = h.m.b;

    pos.color[m.from] = pos.side;
    pos.piece[m.from] = (m.bits & BITS_PROMOTE) ? PAWN : pos.piece[m.to];
    if (pos.piece[m.from] == KING) pos.king_seen[pos.side] = m.from;
    if (h.capture == EMPTY) {
        pos.color[m.to] = EMPTY;
        pos.piece[m.to] = EMPTY;
    } else {
        pos.color[m.to] = pos.xside;
        pos.piece[m.to] = h.capture;
    }

    // The piece castling moved goes back: the rook, or on a board written by
    // hand whatever stood in the corner.
    if (m.bits & BITS_CASTLE) {
        const rook_move r = castling_rook(m.to);
        if (r.home != -1) move_rook(pos, r.dest, r.home);
    }

    if (m.bits & BITS_EP) {
        const int sq = pos.side == LIGHT ? m.to + 8 : m.to - 8;
        pos.color[sq] = pos.xside;
        pos.piece[sq] = PAWN;
    }
}

} // namespace

int16_t makemove(Position& pos, move_bytes m) {
    return make<true>(pos, m, false);
}

void make_legal(Position& pos, move_bytes m) {
    make<true>(pos, m, true);
}

void takeback(Position& pos) {
    undo<true>(pos);
}

void make_null(Position& pos) {
    push_record<true>(pos, move_bytes{}, EMPTY);
    pos.hash ^= hash_side;
    pos.zobrist ^= zobrist_keys.side;
    if (pos.ep != -1) {
        pos.hash ^= hash_ep[pos.ep];
        pos.zobrist ^= zobrist_keys.ep[pos.ep];
        pos.ep = -1;
    }
    pos.fifty = 0;
    pos.side ^= 1;
    pos.xside ^= 1;
}

void take_null(Position& pos) {
    pop_record<true>(pos);
}

Line::~Line() {
    while (board_.hply > start_) undo<false>(board_);
}

int16_t Line::make(move_bytes m) {
    return board::make<false>(board_, m, false);
}

void Line::make_legal(move_bytes m) {
    board::make<false>(board_, m, true);
}

void Line::takeback() {
    if (board_.hply > start_) undo<false>(board_);
}

bool is_legal(Position& pos, move_bytes m) {
    if (!makemove(pos, m)) return false;
    takeback(pos);
    return true;
}

bool has_legal_move(Position& pos, const gen_t* moves, int count) {
    for (int i = 0; i < count; ++i)
        if (is_legal(pos, moves[i].m.b)) return true;
    return false;
}

bool has_legal_move(Position& pos, int p) {
    return has_legal_move(pos, pos.gen_dat + pos.first_move[p],
                          pos.first_move[p + 1] - pos.first_move[p]);
}

int16_t reps(const Board& pos) {
    // A position read from FEN can carry a larger fifty-move count than the
    // game has records; counting never reaches before the first record.
    int16_t r = 0;
    const int first = pos.hply - pos.fifty < 0 ? 0 : pos.hply - pos.fifty;
    for (int i = first; i < pos.hply; ++i)
        if (pos.hist_dat[i].hash == pos.hash) ++r;
    return r;
}

namespace {

// The en-passant target when the side to move has a legal capture onto it,
// else -1. Trying the capture writes the undo record at hply, which may be one
// that repetitions() is about to make again, so that record is kept.
int legal_ep(Position& pos) {
    if (pos.ep == -1) return -1;
    const hist_t kept = pos.hist_dat[pos.hply];
    const int ep = pos.ep;
    const int behind = pos.side == LIGHT ? 8 : -8;
    int found = -1;
    for (const int from : {ep + behind - 1, ep + behind + 1}) {
        if (col_of(ep) == (from < ep + behind ? 0 : 7)) continue;
        if (pos.color[from] != pos.side || pos.piece[from] != PAWN) continue;
        if (makemove(pos, {static_cast<int8_t>(from), static_cast<int8_t>(ep), 0,
                           BITS_PAWN | BITS_EP | BITS_CAPTURE})) {
            takeback(pos);
            found = ep;
            break;
        }
    }
    pos.hist_dat[pos.hply] = kept;
    return found;
}

// What tells one position from another by the rules of chess.
struct rule_position {
    int16_t color[64], piece[64];
    int16_t side, castle;
    int ep;

    static rule_position of(Position& pos) {
        rule_position p;
        std::copy_n(pos.color, 64, p.color);
        std::copy_n(pos.piece, 64, p.piece);
        p.side = pos.side;
        p.castle = pos.castle;
        p.ep = legal_ep(pos);
        return p;
    }
    bool operator==(const rule_position&) const = default;
};

} // namespace

int16_t repetitions(Position& pos) {
    const rule_position current = rule_position::of(pos);
    const int first = pos.hply - pos.fifty < 0 ? 0 : pos.hply - pos.fifty;
    int16_t r = 0;
    int undone = 0;
    while (pos.hply > first) {
        takeback(pos);
        ++undone;
        if (pos.side == current.side && rule_position::of(pos) == current) ++r;
    }
    // The records taken back are still on the stack: each is made again as it
    // was, and its undo record written anew with the same values.
    for (; undone > 0; --undone) make_legal(pos, pos.hist_dat[pos.hply].m.b);
    return r;
}

} // namespace board

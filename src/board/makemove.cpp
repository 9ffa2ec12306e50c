#include "board/makemove.h"

#include <algorithm>
#include <type_traits>

#include "board/attack.h"
#include "board/castling.h"
#include "board/hash.h"
#include "board/position.h"
#include "board/squares.h"

namespace board {

namespace {

// The hash after the legal move just made, not castling, from the hash
// before it: only the squares it changed, the en-passant squares and the
// side key differ. (Inline in make, as zobrist_after: a call fewer on every
// move.)
inline uint16_t hash_after(const Board& pos, const hist_t& h) {
    const move_bytes m = h.m.b;
    const int mover = pos.xside;
    const int moved = (m.bits & BITS_PROMOTE) ? PAWN : pos.piece[m.to];
    auto k = static_cast<uint16_t>(h.hash ^ hash_side ^ hash_piece[mover][moved][m.from] ^
                                   hash_piece[mover][pos.piece[m.to]][m.to]);
    if (h.capture != EMPTY) k ^= hash_piece[pos.side][h.capture][m.to];
    if (m.bits & BITS_EP) k ^= hash_piece[pos.side][PAWN][mover == LIGHT ? m.to + 8 : m.to - 8];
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
    if (h.castle != pos.castle) k ^= z.castle[h.castle & 15] ^ z.castle[pos.castle & 15];
    if (h.ep != -1) k ^= z.ep[h.ep];
    if (pos.ep != -1) k ^= z.ep[pos.ep];
    return k;
}

// True when castling right r may be used now: the squares its king and rook
// pass over or reach empty but for the two of them, the king not in check,
// and no square it crosses or reaches attacked. The tests have no effects, so
// the cheap emptiness tests go first. Making the move tests the king's
// destination again, with both pieces moved: a rook that shielded it from
// along the rank has then gone.
bool castling_allowed(const Board& pos, int r) {
    for (uint64_t m = pos.castling.empty[r]; m;)
        if (pos.color[pop_square(m)] != EMPTY) return false;
    if (in_check(pos, pos.side)) return false;
    for (uint64_t m = pos.castling.path[r]; m;)
        if (attack(pos, pop_square(m), pos.xside)) return false;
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

// The fifty-move count after a move that is neither a capture nor a pawn
// move: one more, never wrapping.
inline int16_t fifty_after(int16_t fifty) {
    return static_cast<int16_t>(fifty < INT16_MAX ? fifty + 1 : fifty);
}

// Lifts the pieces on `a` and `b` and puts the one from `a` on `a_to` and the
// one from `b` on `b_to`, the first with colour `a_colour`: so that the
// squares may coincide, as castling's do in Chess960 (a king that stays, or
// that lands where its rook stood).
void lift_and_place(Board& pos, int a, int b, int a_to, int b_to, int16_t a_colour) {
    const int16_t a_piece = pos.piece[a], b_colour = pos.color[b], b_piece = pos.piece[b];
    pos.color[a] = pos.piece[a] = EMPTY;
    pos.color[b] = pos.piece[b] = EMPTY;
    pos.color[a_to] = a_colour;
    pos.piece[a_to] = a_piece;
    pos.color[b_to] = b_colour;
    pos.piece[b_to] = b_piece;
}

// makemove of a castling move: the king from m.from to m.to, its right's
// rook from its home square to the square beside the king. A right whose
// king is not at home (a board written by hand) castles nothing.
template <bool Keyed> int16_t make_castle(Played<Keyed>& pos, move_bytes m, bool known_legal) {
    const int r = castle_right_to(m.to);
    if (r < 0 || r >> 1 != pos.side || pos.piece[m.from] != KING || pos.color[m.from] != pos.side ||
        !castling_allowed(pos, r))
        return 0;
    hist_t& h = push_record<Keyed>(pos, m, EMPTY);
    pos.castle = static_cast<int16_t>(pos.castle & pos.castle_mask[m.from] & pos.castle_mask[m.to]);
    pos.ep = -1;
    pos.fifty = fifty_after(pos.fifty);
    const int home = pos.castling.rook[r], dest = castle_rook_to(r);
    lift_and_place(pos, m.from, home, m.to, dest, pos.side);
    pos.king_seen[pos.side] = m.to;
    pos.side ^= 1;
    pos.xside ^= 1;
    if (!known_legal && in_check(pos, pos.xside)) {
        undo<Keyed>(pos);
        return 0;
    }
    const int mover = pos.xside;
    uint16_t k = h.hash ^ hash_side ^ hash_piece[mover][KING][m.from] ^
                 hash_piece[mover][KING][m.to] ^ hash_piece[mover][ROOK][home] ^
                 hash_piece[mover][ROOK][dest];
    if (h.ep != -1) k ^= hash_ep[h.ep];
    pos.hash = k;
    if constexpr (Keyed) {
        const ZobristKeys& z = zobrist_keys;
        uint64_t key = pos.zobrist ^ z.side ^ z.piece[mover][KING][m.from] ^
                       z.piece[mover][KING][m.to] ^ z.piece[mover][ROOK][home] ^
                       z.piece[mover][ROOK][dest] ^ z.castle[h.castle & 15] ^
                       z.castle[pos.castle & 15];
        if (h.ep != -1) key ^= z.ep[h.ep];
        pos.zobrist = key;
    }
    return 1;
}

// makemove, with the test of the mover's king left out when the caller
// knows the move to be legal.
template <bool Keyed> inline int16_t make(Played<Keyed>& pos, move_bytes m, bool known_legal) {
    if (m.bits & BITS_CASTLE) return make_castle<Keyed>(pos, m, known_legal);

    hist_t& h = push_record<Keyed>(pos, m, pos.piece[m.to]);

    pos.castle = static_cast<int16_t>(pos.castle & pos.castle_mask[m.from] & pos.castle_mask[m.to]);
    if (m.bits & BITS_DOUBLE_PUSH)
        pos.ep = static_cast<int16_t>(pos.side == LIGHT ? m.to + 8 : m.to - 8);
    else
        pos.ep = -1;
    if (m.bits & (BITS_CAPTURE | BITS_PAWN))
        pos.fifty = 0;
    else
        pos.fifty = fifty_after(pos.fifty);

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
    if (m.bits & BITS_CASTLE) {
        // Made, so m.to is the king's destination of a right of the mover.
        const int r = castle_index(pos.side, col_of(m.to) == 2);
        lift_and_place(pos, m.to, castle_rook_to(r), m.from, pos.castling.rook[r], pos.side);
        pos.king_seen[pos.side] = m.from;
        return;
    }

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

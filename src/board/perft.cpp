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

// Throws when the move list of the current ply, or a move made from it, might
// not fit on the stacks.
void check_room(const Board& pos) {
    if (!gen_room(pos) || pos.hply >= HIST_STACK_SIZE)
        throw std::length_error("perft: the line does not fit on the move stacks");
}

constexpr uint64_t bit(int sq) {
    return uint64_t{1} << sq;
}

// What one node of the count knows about its position, found once: the
// squares of each side and of the opponent's pieces by kind, whether the side
// to move is in check, and the pieces pinned to its king with the squares
// each may still move to.
struct Node {
    uint64_t own, enemy, occ;
    uint64_t pawns, knights, diagonal, straight, king; // the opponent's
    int k;                                             // our king, -1 for none
    int them;                                          // the opponent's colour
    bool check;
    uint64_t pinned;
    uint64_t allowed[64]; // set for the pinned squares only
};

// The squares from which a pawn of colour s attacks sq: those a pawn of the
// other colour on sq would attack.
uint64_t pawn_attackers(int sq, int s) {
    return pawn_reach(bit(sq), s ^ 1);
}

// True when the opponent attacks sq with the board occupied as in `occ`.
bool attacked(const Node& n, int sq, uint64_t occ) {
    if ((pawn_attackers(sq, n.them) & n.pawns) || (knight_masks[sq] & n.knights) ||
        (king_masks[sq] & n.king))
        return true;
    for (int d = 0; d < 8; ++d) {
        const uint64_t sliders = is_diagonal(d) ? n.diagonal : n.straight;
        const uint64_t ray = ray_masks[sq][d];
        if (ray & sliders && bit(nearest(ray & occ, d)) & sliders) return true;
    }
    return false;
}

void analyse(const Board& pos, Node& n) {
    n.own = squares_of(pos, pos.side);
    n.enemy = squares_of(pos, pos.xside);
    n.occ = n.own | n.enemy;
    n.pawns = squares_where(pos.piece, PAWN) & n.enemy;
    n.knights = squares_where(pos.piece, KNIGHT) & n.enemy;
    const uint64_t queens = squares_where(pos.piece, QUEEN);
    n.diagonal = (squares_where(pos.piece, BISHOP) | queens) & n.enemy;
    n.straight = (squares_where(pos.piece, ROOK) | queens) & n.enemy;
    n.king = squares_where(pos.piece, KING) & n.enemy;
    n.k = king_square(pos, pos.side);
    n.them = pos.xside;
    n.pinned = 0;
    if (n.k < 0) {
        // Without a king every move is refused: leave it to makemove.
        n.check = true;
        return;
    }
    n.check = attacked(n, n.k, n.occ);
    // A piece of ours between the king and an opponent's slider moving along
    // that line keeps only the squares of the line.
    for (int d = 0; d < 8; ++d) {
        const uint64_t sliders = is_diagonal(d) ? n.diagonal : n.straight;
        const uint64_t ray = ray_masks[n.k][d];
        if (!(ray & sliders)) continue;
        const int first = nearest(ray & n.occ, d);
        if (!(n.own & bit(first))) continue;
        const uint64_t beyond = ray_masks[first][d] & n.occ;
        if (beyond && bit(nearest(beyond, d)) & sliders) {
            n.pinned |= bit(first);
            n.allowed[first] = ray;
        }
    }
}

// True when the generated move m is legal by what the node knows: not in
// check, neither a king move, castling nor en passant, and not taking a
// pinned piece off its line. False says nothing.
bool plainly_legal(const Node& n, move_bytes m) {
    if (n.check || m.from == n.k || (m.bits & (BITS_CASTLE | BITS_EP))) return false;
    return !(n.pinned & bit(m.from)) || (n.allowed[m.from] & bit(m.to));
}

// The number of legal moves of a pawn move set: each promotion counts once
// for each of the four pieces.
uint64_t pawn_moves(uint64_t to, uint64_t last_row) {
    return count_squares(to) + 3 * count_squares(to & last_row);
}

// The legal moves of the side to move, not in check, counted without listing
// or making them. Unpinned pawns move as one set; a pinned piece keeps only
// the targets on its line; a king target counts when it is not attacked with
// the king lifted off the board (so that it does not shield the squares
// behind it); castling and en passant are made and taken back, which tests
// them exactly.
uint64_t count_quiet_position(Line& line, const Node& n) {
    const Board& pos = line.board();
    const uint64_t own = n.own, enemy = n.enemy, occ = n.occ;
    const uint64_t free = ~occ;
    const bool light = pos.side == LIGHT;
    const uint64_t last_row = light ? 0xFFull : 0xFFull << 56;
    const uint64_t pawns = squares_where(pos.piece, PAWN) & own;
    const uint64_t p = pawns & ~n.pinned;
    uint64_t total;
    if (light) {
        const uint64_t one = (p >> 8) & free;
        total = pawn_moves(one, last_row) + count_squares((one & 0xFFull << 40) >> 8 & free) +
                pawn_moves((p & ~FILE_A) >> 9 & enemy, last_row) +
                pawn_moves((p & ~FILE_H) >> 7 & enemy, last_row);
    } else {
        const uint64_t one = (p << 8) & free;
        total = pawn_moves(one, last_row) + count_squares((one & 0xFFull << 16) << 8 & free) +
                pawn_moves((p & ~FILE_A) << 7 & enemy, last_row) +
                pawn_moves((p & ~FILE_H) << 9 & enemy, last_row);
    }
    const int ahead = light ? -8 : 8;
    for (uint64_t m = (own & ~pawns & ~bit(n.k)) | (pawns & n.pinned); m;) {
        const int sq = pop_square(m);
        uint64_t targets = 0;
        switch (pos.piece[sq]) {
        case PAWN: {
            const int to = sq + ahead;
            if (col_of(sq) != 0 && (enemy & bit(to - 1))) targets |= bit(to - 1);
            if (col_of(sq) != 7 && (enemy & bit(to + 1))) targets |= bit(to + 1);
            if (!(occ & bit(to))) {
                targets |= bit(to);
                const bool at_start = light ? sq >= 48 : sq <= 15;
                if (at_start && !(occ & bit(to + ahead))) targets |= bit(to + ahead);
            }
            break;
        }
        case KNIGHT:
            targets = knight_masks[sq];
            break;
        case BISHOP:
            targets = slider_reach<BISHOP>(sq, occ);
            break;
        case ROOK:
            targets = slider_reach<ROOK>(sq, occ);
            break;
        default:
            targets = slider_reach<QUEEN>(sq, occ);
            break;
        }
        targets &= ~own;
        if (n.pinned & bit(sq)) targets &= n.allowed[sq];
        total += pos.piece[sq] == PAWN ? pawn_moves(targets, last_row) : count_squares(targets);
    }
    const uint64_t lifted = occ & ~bit(n.k);
    for (uint64_t m = king_masks[n.k] & ~own; m;) total += !attacked(n, pop_square(m), lifted);
    // Castling, not in check: with a square its pieces pass over taken by
    // another piece, none; with the king and the rook at home, when the
    // squares the king crosses and reaches are unattacked with both lifted
    // off the board, which is what makemove's tests come to (a rook that
    // shields one of them from along the rank does not shield the king once
    // it has moved). En passant and any other castling are made and taken
    // back.
    auto try_move = [&line, &total](int from, int to, int bits) {
        const move_bytes mv{static_cast<int8_t>(from), static_cast<int8_t>(to), 0,
                            static_cast<int8_t>(bits)};
        if (line.make(mv)) ++total, line.takeback();
    };
    const CastleSquares& castling = pos.castling;
    auto castle = [&](int r) {
        if (occ & castling.empty[r]) return;
        const int home = castling.king[pos.side], rook = castling.rook[r];
        if (n.k != home || !(own & bit(rook)) || pos.piece[rook] != ROOK) {
            try_move(home, castle_king_to(r), BITS_CASTLE);
            return;
        }
        const uint64_t both_lifted = occ & ~bit(home) & ~bit(rook);
        for (uint64_t m = castling.path[r]; m;)
            if (attacked(n, pop_square(m), both_lifted)) return;
        ++total;
    };
    const int first_right = castle_index(pos.side, false);
    const int rights = light ? pos.castle & 3 : pos.castle >> 2 & 3;
    if (rights & 1) castle(first_right);
    if (rights & 2) castle(first_right + 1);
    if (pos.ep != -1) {
        const int behind = pos.ep - ahead;
        if (col_of(pos.ep) != 0 && pos.color[behind - 1] == pos.side &&
            pos.piece[behind - 1] == PAWN)
            try_move(behind - 1, pos.ep, BITS_PAWN | BITS_EP | BITS_CAPTURE);
        if (col_of(pos.ep) != 7 && pos.color[behind + 1] == pos.side &&
            pos.piece[behind + 1] == PAWN)
            try_move(behind + 1, pos.ep, BITS_PAWN | BITS_EP | BITS_CAPTURE);
    }
    return total;
}

// The number of legal moves of the current position.
uint64_t count_legal(Line& line, const Node& n) {
    if (!n.check) return count_quiet_position(line, n);
    Board& pos = line.board();
    gen(pos);
    uint64_t total = 0;
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
        if (line.make(pos.gen_dat[i].m.b)) ++total, line.takeback();
    return total;
}

// Inner plies make every generated move; those the node proves legal are made
// without makemove's test of the king.
uint64_t count(Line& line, int depth) {
    if (depth == 0) return 1;
    Board& pos = line.board();
    check_room(pos);
    Node n;
    analyse(pos, n);
    if (depth == 1) return count_legal(line, n);
    gen(pos);
    uint64_t total = 0;
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        const move_bytes m = pos.gen_dat[i].m.b;
        if (plainly_legal(n, m))
            line.make_legal(m);
        else if (!line.make(m))
            continue;
        total += count(line, depth - 1);
        line.takeback();
    }
    return total;
}

} // namespace

// The counts play their lines without the 64-bit key, which they never read;
// the line takes back what a count abandoned by an exception left made.
uint64_t perft(Board& pos, int depth) {
    Line line(pos);
    return count(line, depth);
}

uint64_t perft_divide(Board& pos, int depth,
                      const std::function<void(move_bytes, uint64_t)>& each) {
    if (depth <= 0) return 1;
    Line line(pos);
    check_room(pos);
    gen(pos);
    uint64_t total = 0;
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        const move_bytes m = pos.gen_dat[i].m.b;
        if (!line.make(m)) continue;
        const uint64_t n = count(line, depth - 1);
        line.takeback();
        total += n;
        each(m, n);
    }
    return total;
}

} // namespace board

#include "board/perft.h"

#include <stdexcept>

#include "board/attack.h"
#include "board/geometry.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"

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
void gen_with_room() {
    if (!gen_room() || hply >= HIST_STACK_SIZE)
        throw std::length_error("perft: the line does not fit on the move stacks");
    gen();
}

// The pieces of the side to move that stand between their king on k and an
// enemy piece sliding towards it, as a mask of squares: moving one of them
// off that line may expose the king.
uint64_t pinned_pieces(int k) {
    uint64_t pinned = 0;
    for (int d = 0; d < 8; ++d) {
        const bool diagonal = d == 0 || d == 2 || d == 5 || d == 7;
        const int8_t* n = rays[k][d].data();
        while (*n != -1 && color[*n] == EMPTY) ++n;
        if (*n == -1 || color[*n] != side) continue;
        const int own = *n;
        ++n;
        while (*n != -1 && color[*n] == EMPTY) ++n;
        if (*n == -1 || color[*n] != xside) continue;
        const int p = piece[*n];
        if (p == QUEEN || p == (diagonal ? BISHOP : ROOK)) pinned |= uint64_t{1} << own;
    }
    return pinned;
}

// The number of legal moves in the list just generated. Out of check, a move
// of a piece that is not pinned, other than a king move, castling or en
// passant, cannot expose its king, so it counts without being made; a king
// move is legal when its square is not attacked with the king lifted off the
// board (so that it does not shield the squares behind it). Every other move
// is made and taken back, which tests it exactly.
uint64_t count_legal() {
    const int k = king_square(side);
    const bool plain = k >= 0 && !in_check(side);
    const uint64_t pinned = plain ? pinned_pieces(k) : 0;
    uint64_t n = 0;
    for (int i = first_move[ply]; i < first_move[ply + 1]; ++i) {
        const move_bytes m = gen_dat[i].m.b;
        if (plain && !(m.bits & (BITS_CASTLE | BITS_EP))) {
            if (m.from != k) {
                if (!(pinned >> m.from & 1)) {
                    ++n;
                    continue;
                }
            } else {
                color[k] = EMPTY;
                n += !attack(m.to, xside);
                color[k] = side;
                continue;
            }
        }
        if (makemove(m)) {
            ++n;
            takeback();
        }
    }
    return n;
}

uint64_t count(int depth) {
    if (depth == 0) return 1;
    gen_with_room();
    if (depth == 1) return count_legal();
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

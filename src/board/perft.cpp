#include "board/perft.h"

#include <stdexcept>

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

uint64_t count(int depth) {
    if (depth == 0) return 1;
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

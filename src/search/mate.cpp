#include "search/mate.h"

#include <cstdlib>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"

namespace search {

namespace {

// True when `m` is among the `count` moves of `moves`.
bool listed(const board::move& m, const board::gen_t* moves, int count) {
    for (int i = 0; i < count; ++i)
        if (moves[i].m.b == m.b) return true;
    return false;
}

} // namespace

bool line_mates(board::Position& pos, std::span<const board::move> line, int score) {
    const int distance = MATE - std::abs(score);
    if (distance < 0 || static_cast<int>(line.size()) != distance) return false;
    board::gen_t moves[board::MAX_GEN_MOVES];
    int made = 0;
    bool mate = true;
    for (const board::move& m : line) {
        // Only a move the generator lists is made: a line is not trusted.
        if (board::hist_full(pos) || !listed(m, moves, board::gen_into(pos, moves, false)) ||
            !board::makemove(pos, m.b)) {
            mate = false;
            break;
        }
        ++made;
    }
    mate = mate && board::in_check(pos, pos.side) &&
           !board::has_legal_move(pos, moves, board::gen_into(pos, moves, false));
    while (made-- > 0) board::takeback(pos);
    return mate;
}

} // namespace search

#include "nnue/features.h"

#include "board/castling.h"

namespace nnue {

Delta delta_of(const board::Position& pos) {
    const board::hist_t& h = pos.hist_dat[pos.hply - 1];
    const board::move_bytes m = h.m.b;
    const auto mover = static_cast<int8_t>(pos.xside);
    const auto other = static_cast<int8_t>(pos.side);
    const auto now = static_cast<int8_t>(pos.piece[m.to]);
    const auto before = (m.bits & board::BITS_PROMOTE) ? int8_t{board::PAWN} : now;
    Delta d;
    d.remove[d.removed++] = {mover, before, m.from};
    d.add[d.added++] = {mover, now, m.to};
    if (h.capture != board::EMPTY) {
        d.remove[d.removed++] = {other, static_cast<int8_t>(h.capture), m.to};
    } else if (m.bits & board::BITS_EP) {
        const auto sq = static_cast<int8_t>(mover == board::LIGHT ? m.to + 8 : m.to - 8);
        d.remove[d.removed++] = {other, board::PAWN, sq};
    } else if (m.bits & board::BITS_CASTLE) {
        // The rook goes from its home (a corner, or any square of the first
        // rank in Chess960) to the square beside the king's destination.
        const int home = board::castling_rook(pos, m);
        const int dest = board::col_of(m.to) == 6 ? m.to - 1 : m.to + 1;
        d.remove[d.removed++] = {mover, board::ROOK, static_cast<int8_t>(home)};
        d.add[d.added++] = {mover, board::ROOK, static_cast<int8_t>(dest)};
    }
    return d;
}

} // namespace nnue

#include "nnue/features.h"

#include "board/makemove.h"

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
        // Whatever castling took from the corner now stands beside the king.
        const board::rook_move r = board::castling_rook(m.to);
        const auto rook = static_cast<int8_t>(pos.piece[r.dest]);
        d.remove[d.removed++] = {mover, rook, static_cast<int8_t>(r.home)};
        d.add[d.added++] = {mover, rook, static_cast<int8_t>(r.dest)};
    }
    return d;
}

} // namespace nnue

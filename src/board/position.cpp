/*
 * Resets a Position to the initial position, and trims its undo history from the oldest end while
 * keeping records and keys aligned.
 */
#include "board/position.h"

#include <algorithm>

#include "board/attack.h"
#include "board/castling.h"
#include "board/hash.h"

namespace board {

Position::Position() : zobrist_dat{} {
    init_board(*this);
}

void init_board(Position& p) {
    for (int i = 0; i < 64; ++i) {
        p.color[i] = init_color[i];
        p.piece[i] = init_piece[i];
    }
    p.side = LIGHT;
    p.xside = DARK;
    p.castle = 15;
    p.ep = -1;
    p.fifty = 0;
    p.ply = 0;
    p.hply = 0;
    p.game_from_start = true;
    p.start_halfmove = 0;
    set_ordinary_castling(p);
    set_hash(p);
    note_kings(p);
    p.first_move[0] = 0;
}

void drop_history(Position& p, int keep) {
    if (p.hply <= keep) return;
    const int drop = p.hply - keep;
    // With hply 300 and keep 200, records 100 to 299 move to 0 to 199; copying forwards is valid
    // because the destination starts before the source.
    std::copy(p.hist_dat + drop, p.hist_dat + p.hply, p.hist_dat);
    std::copy(p.zobrist_dat + drop, p.zobrist_dat + p.hply, p.zobrist_dat);
    p.hply = static_cast<int16_t>(keep);
    // Keeps start_halfmove + hply unchanged by the drop.
    p.start_halfmove += drop;
    p.game_from_start = false;
}

} // namespace board

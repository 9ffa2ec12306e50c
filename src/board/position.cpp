#include "board/position.h"

#include <algorithm>

#include "board/hash.h"

namespace board {

int16_t color[64];
int16_t piece[64];
int16_t side;
int16_t xside;
int16_t castle;
int16_t ep;
int16_t fifty;
uint16_t hash;
uint64_t zobrist;
int16_t ply;
int16_t hply;
bool game_from_start;
int32_t start_halfmove;

gen_t gen_dat[GEN_STACK_SIZE];
int16_t first_move[MAX_PLY];
hist_t hist_dat[HIST_STACK_SIZE];
uint64_t zobrist_dat[HIST_STACK_SIZE];
int16_t history[64][64];

void init_board() {
    for (int i = 0; i < 64; ++i) {
        color[i] = init_color[i];
        piece[i] = init_piece[i];
    }
    side = LIGHT;
    xside = DARK;
    castle = 15;
    ep = -1;
    fifty = 0;
    ply = 0;
    hply = 0;
    game_from_start = true;
    start_halfmove = 0;
    set_hash();
    first_move[0] = 0;
}

void save_game(saved_game& g) {
    std::copy_n(color, 64, g.color);
    std::copy_n(piece, 64, g.piece);
    g.side = side, g.xside = xside, g.castle = castle, g.ep = ep;
    g.fifty = fifty, g.ply = ply, g.hply = hply, g.hash = hash, g.zobrist = zobrist;
    g.game_from_start = game_from_start, g.start_halfmove = start_halfmove;
    std::copy_n(hist_dat, hply, g.hist);
    std::copy_n(zobrist_dat, hply, g.keys);
}

void restore_game(const saved_game& g) {
    std::copy_n(g.color, 64, color);
    std::copy_n(g.piece, 64, piece);
    side = g.side, xside = g.xside, castle = g.castle, ep = g.ep;
    fifty = g.fifty, ply = g.ply, hply = g.hply, hash = g.hash, zobrist = g.zobrist;
    game_from_start = g.game_from_start, start_halfmove = g.start_halfmove;
    std::copy_n(g.hist, g.hply, hist_dat);
    std::copy_n(g.keys, g.hply, zobrist_dat);
    first_move[0] = 0;
}

void drop_history(int keep) {
    if (hply <= keep) return;
    const int drop = hply - keep;
    std::copy(hist_dat + drop, hist_dat + hply, hist_dat);
    std::copy(zobrist_dat + drop, zobrist_dat + hply, zobrist_dat);
    hply = static_cast<int16_t>(keep);
    start_halfmove += drop;
    game_from_start = false;
}

} // namespace board

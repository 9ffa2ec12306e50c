/*
 * Scores a position from material, pawn structure, piece placement and king position. The first
 * pass must finish before the second starts, because the pawn, rook and king terms read the pawn
 * rows and material totals of both sides from the scratch.
 */
#include "plain_eval.h"

#include "board/position.h"
#include "eval/eval.h"

using namespace board;
using namespace eval;

namespace oracle {

int16_t eval(const Position& pos, Scratch& s) {
    // Files sit at 1 to 8, so 0 and 9 stay pawnless borders. Row 0 for LIGHT and 7 for DARK mean
    // no pawn.
    for (int i = 0; i < 10; ++i) {
        s.pawn_rank[LIGHT][i] = 0;
        s.pawn_rank[DARK][i] = 7;
    }
    s.piece_mat[LIGHT] = s.piece_mat[DARK] = s.pawn_mat[LIGHT] = s.pawn_mat[DARK] = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const int c = pos.color[sq];
        if (c == EMPTY) continue;
        if (pos.piece[sq] == PAWN) {
            s.pawn_mat[c] = static_cast<int16_t>(s.pawn_mat[c] + piece_value[PAWN]);
            const int f = sq % 8 + 1;
            const int16_t row = static_cast<int16_t>(sq / 8);
            // Keeps the rearmost pawn: LIGHT pawns on rows 6 and 4 of a file leave 6, DARK ones on
            // 1 and 3 leave 1.
            if (c == LIGHT ? s.pawn_rank[LIGHT][f] < row : s.pawn_rank[DARK][f] > row)
                s.pawn_rank[c][f] = row;
        } else {
            s.piece_mat[c] = static_cast<int16_t>(s.piece_mat[c] + piece_value[pos.piece[sq]]);
        }
    }
    int score[2] = {s.piece_mat[LIGHT] + s.pawn_mat[LIGHT], s.piece_mat[DARK] + s.pawn_mat[DARK]};
    for (int sq = 0; sq < 64; ++sq) {
        const int c = pos.color[sq];
        if (c == EMPTY) continue;
        const int own = c == LIGHT ? sq : flip[sq];
        const int f = sq % 8 + 1;
        switch (pos.piece[sq]) {
        case PAWN:
            score[c] += c == LIGHT ? eval_light_pawn(s, sq) : eval_dark_pawn(s, sq);
            break;
        case KNIGHT:
            score[c] += knight_pcsq[own];
            break;
        case BISHOP:
            score[c] += bishop_pcsq[own];
            break;
        case ROOK:
            if (c == LIGHT) {
                // No own pawn on the file earns 10, or 15 when the enemy has none there either.
                if (s.pawn_rank[LIGHT][f] == 0) score[c] += s.pawn_rank[DARK][f] == 7 ? 15 : 10;
                if (sq / 8 == 1) score[c] += 20;
            } else {
                if (s.pawn_rank[DARK][f] == 7) score[c] += s.pawn_rank[LIGHT][f] == 0 ? 15 : 10;
                if (sq / 8 == 6) score[c] += 20;
            }
            break;
        case KING:
            // The enemy's pieces decide, pawns left out; exactly 1200 already counts as an
            // endgame.
            if (s.piece_mat[c ^ 1] <= 1200)
                score[c] += king_endgame_pcsq[own];
            else
                score[c] += c == LIGHT ? eval_light_king(s, sq) : eval_dark_king(s, sq);
            break;
        // Queens add only their material, counted in the first pass.
        default:
            break;
        }
    }
    return static_cast<int16_t>(pos.side == LIGHT ? score[LIGHT] - score[DARK]
                                                  : score[DARK] - score[LIGHT]);
}

} // namespace oracle

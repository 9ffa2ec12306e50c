#include "plain_eval.h"

#include "board/position.h"
#include "eval/eval.h"

using namespace board;
using namespace eval;

namespace oracle {

int16_t eval() {
    for (int i = 0; i < 10; ++i) {
        pawn_rank[LIGHT][i] = 0;
        pawn_rank[DARK][i] = 7;
    }
    piece_mat[LIGHT] = piece_mat[DARK] = pawn_mat[LIGHT] = pawn_mat[DARK] = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const int c = color[sq];
        if (c == EMPTY) continue;
        if (piece[sq] == PAWN) {
            pawn_mat[c] = static_cast<int16_t>(pawn_mat[c] + piece_value[PAWN]);
            const int f = sq % 8 + 1;
            const int16_t row = static_cast<int16_t>(sq / 8);
            if (c == LIGHT ? pawn_rank[LIGHT][f] < row : pawn_rank[DARK][f] > row)
                pawn_rank[c][f] = row;
        } else {
            piece_mat[c] = static_cast<int16_t>(piece_mat[c] + piece_value[piece[sq]]);
        }
    }
    int score[2] = {piece_mat[LIGHT] + pawn_mat[LIGHT], piece_mat[DARK] + pawn_mat[DARK]};
    for (int sq = 0; sq < 64; ++sq) {
        const int c = color[sq];
        if (c == EMPTY) continue;
        const int own = c == LIGHT ? sq : flip[sq];
        const int f = sq % 8 + 1;
        switch (piece[sq]) {
        case PAWN:
            score[c] += c == LIGHT ? eval_light_pawn(sq) : eval_dark_pawn(sq);
            break;
        case KNIGHT:
            score[c] += knight_pcsq[own];
            break;
        case BISHOP:
            score[c] += bishop_pcsq[own];
            break;
        case ROOK:
            if (c == LIGHT) {
                if (pawn_rank[LIGHT][f] == 0) score[c] += pawn_rank[DARK][f] == 7 ? 15 : 10;
                if (sq / 8 == 1) score[c] += 20;
            } else {
                if (pawn_rank[DARK][f] == 7) score[c] += pawn_rank[LIGHT][f] == 0 ? 15 : 10;
                if (sq / 8 == 6) score[c] += 20;
            }
            break;
        case KING:
            if (piece_mat[c ^ 1] <= 1200)
                score[c] += king_endgame_pcsq[own];
            else
                score[c] += c == LIGHT ? eval_light_king(sq) : eval_dark_king(sq);
            break;
        default:
            break;
        }
    }
    return static_cast<int16_t>(side == LIGHT ? score[LIGHT] - score[DARK]
                                              : score[DARK] - score[LIGHT]);
}

} // namespace oracle

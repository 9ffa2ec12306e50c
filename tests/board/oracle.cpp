#include "oracle.h"

#include "board/hash.h"
#include "board/position.h"

using namespace board;

namespace oracle {

int16_t attack(int sq, int s) {
    for (int i = 0; i < 64; ++i) {
        if (color[i] != s) continue;
        const int p = piece[i];
        if (p == PAWN) {
            if (s == LIGHT) {
                if (i % 8 != 0 && i - 9 == sq) return 1;
                if (i % 8 != 7 && i - 7 == sq) return 1;
            } else {
                if (i % 8 != 0 && i + 7 == sq) return 1;
                if (i % 8 != 7 && i + 9 == sq) return 1;
            }
            continue;
        }
        for (int j = 0; j < offsets[p]; ++j) {
            int n = i;
            for (;;) {
                n = mailbox[mailbox64[n] + offset[p][j]];
                if (n == -1) break;
                if (n == sq) return 1;
                if (color[n] != EMPTY) break;
                if (!slide[p]) break;
            }
        }
    }
    return 0;
}

int king_square(int s) {
    for (int i = 0; i < 64; ++i)
        if (piece[i] == KING && color[i] == s) return i;
    return -1;
}

int16_t in_check(int s) {
    const int k = king_square(s);
    return k < 0 ? int16_t{1} : attack(k, s ^ 1);
}

uint16_t hash() {
    uint16_t h = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (color[sq] != EMPTY) h ^= hash_piece[color[sq]][piece[sq]][sq];
    if (side == DARK) h ^= hash_side;
    if (ep != -1) h ^= hash_ep[ep];
    return h;
}

} // namespace oracle

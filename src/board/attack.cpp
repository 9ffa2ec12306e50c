#include "board/attack.h"

#include "board/position.h"

namespace board {

int16_t attack(int sq, int s) {
    for (int i = 0; i < 64; ++i) {
        if (color[i] != s) continue;
        const int p = piece[i];
        if (p == PAWN) {
            if (s == LIGHT) {
                if (col_of(i) != 0 && i - 9 == sq) return 1;
                if (col_of(i) != 7 && i - 7 == sq) return 1;
            } else {
                if (col_of(i) != 0 && i + 7 == sq) return 1;
                if (col_of(i) != 7 && i + 9 == sq) return 1;
            }
            continue;
        }
        // Walks each ray on the mailbox board, where a step off the board
        // lands on a border cell.
        for (int j = 0; j < offsets[p]; ++j) {
            const int step = offset[p][j];
            int cell = mailbox64[i];
            for (;;) {
                cell += step;
                const int n = mailbox[cell];
                if (n == -1) break;
                if (n == sq) return 1;
                if (color[n] != EMPTY) break;
                if (!slide[p]) break;
            }
        }
    }
    return 0;
}

int16_t in_check(int s) {
    for (int i = 0; i < 64; ++i)
        if (piece[i] == KING && color[i] == s) return attack(i, s ^ 1);
    return 1;
}

} // namespace board

/*
 * Answers attack, check and key queries by scanning the board square by square, with no state kept
 * between calls and the position left unchanged. A check is found by locating the king and asking
 * whether the other colour attacks its square. Both keys are XORs of table entries, so they depend
 * on the current position alone, not on the moves that led to it.
 */
#include "oracle.h"

#include "board/hash.h"
#include "board/position.h"

using namespace board;

namespace oracle {

int16_t attack(const Position& pos, int sq, int s) {
    for (int i = 0; i < 64; ++i) {
        if (pos.color[i] != s) continue;
        const int p = pos.piece[i];
        if (p == PAWN) {
            if (s == LIGHT) {
                // Square 0 is a8 and 63 is h1, so a light pawn on e5 (28) attacks d6 (19) and f6
                // (21). The file tests keep an edge pawn from wrapping round to the other side.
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
                // Tested before occupancy, so a piece of either colour standing on sq counts as
                // attacked.
                if (n == sq) return 1;
                if (pos.color[n] != EMPTY) break;
                if (!slide[p]) break;
            }
        }
    }
    return 0;
}

int king_square(const Position& pos, int s) {
    for (int i = 0; i < 64; ++i)
        if (pos.piece[i] == KING && pos.color[i] == s) return i;
    return -1;
}

int16_t in_check(const Position& pos, int s) {
    const int k = king_square(pos, s);
    return k < 0 ? int16_t{1} : attack(pos, k, s ^ 1);
}

uint16_t hash(const Position& pos) {
    uint16_t h = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (pos.color[sq] != EMPTY) h ^= hash_piece[pos.color[sq]][pos.piece[sq]][sq];
    if (pos.side == DARK) h ^= hash_side;
    if (pos.ep != -1) h ^= hash_ep[pos.ep];
    return h;
}

uint64_t zobrist(const Position& pos) {
    uint64_t z = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (pos.color[sq] != EMPTY) z ^= zobrist_keys.piece[pos.color[sq]][pos.piece[sq]][sq];
    if (pos.side == DARK) z ^= zobrist_keys.side;
    z ^= zobrist_keys.castle[pos.castle & 15];
    if (pos.ep != -1) z ^= zobrist_keys.ep[pos.ep];
    return z;
}

} // namespace oracle

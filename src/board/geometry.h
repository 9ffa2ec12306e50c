// Square lists of board geometry, derived from the mailbox tables at compile
// time: the squares a knight or king reaches from each square, and the
// squares along each of the eight rays, nearest first; and what sliders and
// pawns reach over a board's occupied squares.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "board/position.h"

namespace board {

// Ray directions are numbered in the order of the queen's steps: -11, -10,
// -9, -1, 1, 9, 10, 11; the diagonal ones are 0, 2, 5 and 7.
// rays[sq][d]: the squares from sq along direction d, nearest first, ended by
// -1.
inline constexpr auto rays = [] {
    std::array<std::array<std::array<int8_t, 8>, 8>, 64> t{};
    for (int sq = 0; sq < 64; ++sq)
        for (int d = 0; d < 8; ++d) {
            int k = 0;
            for (int n = mailbox[mailbox64[sq] + offset[QUEEN][d]]; n != -1;
                 n = mailbox[mailbox64[n] + offset[QUEEN][d]])
                t[sq][d][k++] = static_cast<int8_t>(n);
            t[sq][d][k] = -1;
        }
    return t;
}();

// The squares of rays[sq][d] as a mask.
inline constexpr auto ray_masks = [] {
    std::array<std::array<uint64_t, 8>, 64> t{};
    for (int sq = 0; sq < 64; ++sq)
        for (int d = 0; d < 8; ++d)
            for (int k = 0; rays[sq][d][k] != -1; ++k) t[sq][d] |= uint64_t{1} << rays[sq][d][k];
    return t;
}();

// The ray directions of the bishop, of the rook and of the queen, each list
// ended by -1.
inline constexpr int8_t diagonal_dirs[] = {0, 2, 5, 7, -1};
inline constexpr int8_t straight_dirs[] = {1, 3, 4, 6, -1};
inline constexpr int8_t queen_dirs[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};

constexpr bool is_diagonal(int d) {
    return d == 0 || d == 2 || d == 5 || d == 7;
}

// The square of a non-empty mask of squares of one ray nearest to the ray's
// origin: directions 0 to 3 run towards lower squares, 4 to 7 towards higher.
inline int nearest(uint64_t m, int d) {
    return d < 4 ? 63 - std::countl_zero(m) : std::countr_zero(m);
}

// The squares a slider on sq reaches along direction d over the occupied
// squares `occ`: up to and including the first occupied one.
inline uint64_t ray_reach(int sq, int d, uint64_t occ) {
    uint64_t r = ray_masks[sq][d];
    if (const uint64_t blockers = r & occ) r ^= ray_masks[nearest(blockers, d)][d];
    return r;
}

// The same along each direction of a slider of kind p (BISHOP, ROOK or
// QUEEN). The directions are constants of the unrolled loop, so that no ray's
// nearest blocker waits on a test of its direction.
template <int p> inline uint64_t slider_reach(int sq, uint64_t occ) {
    static_assert(p == BISHOP || p == ROOK || p == QUEEN);
    uint64_t r = 0;
    for (int d = 0; d < 8; ++d)
        if (p == QUEEN || (p == BISHOP) == is_diagonal(d)) r |= ray_reach(sq, d, occ);
    return r;
}

inline constexpr uint64_t FILE_A = 0x0101010101010101u;
inline constexpr uint64_t FILE_H = 0x8080808080808080u;

// The squares the pawns `pawns` of colour s attack: LIGHT's move towards a8
// (lower squares), DARK's towards h1.
constexpr uint64_t pawn_reach(uint64_t pawns, int s) {
    return s == LIGHT ? ((pawns & ~FILE_A) >> 9) | ((pawns & ~FILE_H) >> 7)
                      : ((pawns & ~FILE_A) << 7) | ((pawns & ~FILE_H) << 9);
}

// One-step targets of piece p (KNIGHT or KING) from each square, in the order
// of its steps, ended by -1.
constexpr std::array<std::array<int8_t, 9>, 64> step_targets(int p) {
    std::array<std::array<int8_t, 9>, 64> t{};
    for (int sq = 0; sq < 64; ++sq) {
        int k = 0;
        for (int j = 0; j < 8; ++j) {
            const int n = mailbox[mailbox64[sq] + offset[p][j]];
            if (n != -1) t[sq][k++] = static_cast<int8_t>(n);
        }
        t[sq][k] = -1;
    }
    return t;
}

inline constexpr auto knight_targets = step_targets(KNIGHT);
inline constexpr auto king_targets = step_targets(KING);

// The same targets as masks.
constexpr std::array<uint64_t, 64> target_masks(const std::array<std::array<int8_t, 9>, 64>& t) {
    std::array<uint64_t, 64> m{};
    for (int sq = 0; sq < 64; ++sq)
        for (int k = 0; t[sq][k] != -1; ++k) m[sq] |= uint64_t{1} << t[sq][k];
    return m;
}

inline constexpr auto knight_masks = target_masks(knight_targets);
inline constexpr auto king_masks = target_masks(king_targets);

} // namespace board

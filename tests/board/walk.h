// Walks many positions for differential tests: every node of the perft trees
// of the published test positions, and random games.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>

#include "fixture.h"

namespace board_test {

// The published perft positions with the depth of the tree walked for each,
// kept small enough for the sanitizer builds.
struct WalkCase {
    const char* name;
    const char* fen;
    int depth;
    bool chess960 = false; // the FEN read for Chess960
};

inline constexpr WalkCase walk_cases[] = {
    {"initial", board::START_FEN, 3},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
    {"rook_endgame_ep", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3},
    {"promotions_castling", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2},
    {"discovered_check", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 2},
};

// Chess960 positions: start positions, and castling where the king stays,
// lands on its rook's square, swaps with it, passes the other rook, or is
// shielded by its own rook along the rank.
inline constexpr WalkCase chess960_walk_cases[] = {
    {"start_0", "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 3, true},
    {"start_959", "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1", 3, true},
    {"king_stays", "6kr/8/8/8/8/8/8/R5KR w HAh - 0 1", 3, true},
    {"king_onto_rook", "2r1k2r/8/8/8/8/8/8/2R1K2R w HChc - 0 1", 2, true},
    {"king_and_rooks_side_by_side", "4rkr1/8/8/8/8/8/8/4RKR1 w GEge - 0 1", 2, true},
    {"king_on_c1", "1rk4r/8/8/8/8/8/8/1RK4R w HBhb - 0 1", 3, true},
    {"rook_shields_the_king", "4k3/8/8/8/8/8/8/rRK5 w B - 0 1", 4, true},
    {"published_1", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 2, true},
};

inline void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

// The position as FEN, for naming a mismatch.
inline std::string where() {
    return " in " + board::get_fen(pos);
}

// Calls `visit` at every node of the legal move tree `depth` half-moves deep
// below the current position, leaves included, and `made` after each move
// made (before the deeper nodes) with the move; takes every move back.
inline void walk_tree(int depth, const std::function<void()>& visit,
                      const std::function<void(board::move_bytes)>& made = {}) {
    visit();
    if (depth == 0 || ::testing::Test::HasFailure()) return;
    board::gen(pos);
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        const board::move_bytes m = pos.gen_dat[i].m.b;
        if (!board::makemove(pos, m)) continue;
        if (made) made(m);
        walk_tree(depth - 1, visit, made);
        board::takeback(pos);
    }
}

// Plays `games` random games of up to `plies` half-moves from each position
// of `cases` in turn, calling `visit` at every position reached and `made`
// after every move. The generator is seeded, so the games are the same on
// every run.
inline void walk_games(int games, int plies, const std::function<void()>& visit,
                       const std::function<void(board::move_bytes)>& made = {},
                       std::span<const WalkCase> cases = walk_cases) {
    std::mt19937 rng(12345);
    for (int g = 0; g < games && !::testing::Test::HasFailure(); ++g) {
        const WalkCase& c = cases[static_cast<std::size_t>(g) % cases.size()];
        set_up(c.fen, c.chess960);
        visit();
        for (int p = 0; p < plies && !::testing::Test::HasFailure(); ++p) {
            pos.ply = 0;
            board::gen(pos);
            const int n = pos.first_move[1];
            int legal = 0;
            for (int i = 0; i < n; ++i)
                if (board::makemove(pos, pos.gen_dat[i].m.b)) ++legal, board::takeback(pos);
            if (legal == 0) break;
            int pick = static_cast<int>(rng() % static_cast<unsigned>(legal));
            for (int i = 0; i < n; ++i) {
                const board::move_bytes m = pos.gen_dat[i].m.b;
                if (!board::makemove(pos, m)) continue;
                if (pick-- == 0) {
                    if (made) made(m);
                    break;
                }
                board::takeback(pos);
            }
            if (board::hist_full(pos)) break;
            visit();
        }
    }
    pos.ply = 0;
}

} // namespace board_test

// Shared set-up for the board tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"

namespace board_test {

// Fresh keys and the initial position, or the position of `fen`.
inline void set_up(const char* fen = nullptr) {
    board::init_hash();
    board::init_board();
    for (auto& row : board::history)
        for (auto& h : row) h = 0;
    if (fen) {
        const auto error = board::set_fen(fen);
        ASSERT_FALSE(error) << *error << " in " << fen;
    }
}

// The ply-0 list as move texts, in order.
inline std::vector<std::string> list_texts() {
    std::vector<std::string> out;
    for (int i = board::first_move[board::ply]; i < board::first_move[board::ply + 1]; ++i)
        out.push_back(board::move_str(board::gen_dat[i].m.b));
    return out;
}

// Every global of the position, for exact before-and-after comparisons.
struct Snapshot {
    std::array<int16_t, 64> color, piece;
    int16_t side, xside, castle, ep, fifty, ply, hply;
    uint16_t hash;
    uint64_t zobrist;

    static Snapshot take() {
        Snapshot s;
        for (int i = 0; i < 64; ++i) s.color[i] = board::color[i], s.piece[i] = board::piece[i];
        s.side = board::side, s.xside = board::xside, s.castle = board::castle;
        s.ep = board::ep, s.fifty = board::fifty, s.ply = board::ply, s.hply = board::hply;
        s.hash = board::hash;
        s.zobrist = board::zobrist;
        return s;
    }
    bool operator==(const Snapshot&) const = default;
};

// Plays moves given as text from the current position; fails the test on a
// move that is not legal.
inline void play(const std::vector<std::string>& moves) {
    for (const auto& text : moves) {
        board::ply = 0;
        board::gen();
        const int i = board::parse_move(text.c_str());
        ASSERT_GE(i, 0) << text;
        ASSERT_EQ(board::makemove(board::gen_dat[i].m.b), 1) << text;
    }
    board::ply = 0;
    board::gen();
}

} // namespace board_test

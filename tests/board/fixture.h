// Shared set-up for the board tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"

namespace board_test {

// The position the tests of a process work on, and the ordering counts
// their move lists are scored by.
inline board::Position pos;
inline board::History history{};

// The initial position, or the position of `fen` (read for Chess960 when
// `chess960`), with no ordering counts.
inline void set_up(const char* fen = nullptr, bool chess960 = false) {
    pos = board::Position{};
    for (auto& row : history)
        for (auto& h : row) h = 0;
    if (fen) {
        const auto error = board::set_fen(pos, fen, chess960);
        ASSERT_FALSE(error) << *error << " in " << fen;
    }
}

// The current ply's list as move texts, in order.
inline std::vector<std::string> list_texts() {
    std::vector<std::string> out;
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
        out.push_back(board::move_str(pos.gen_dat[i].m.b));
    return out;
}

// The position's board, side, rights and counters, for exact before-and-after
// comparisons.
struct Snapshot {
    std::array<int16_t, 64> color, piece;
    int16_t side, xside, castle, ep, fifty, ply, hply;
    uint16_t hash;
    uint64_t zobrist;

    static Snapshot take(const board::Position& p = pos) {
        Snapshot s;
        for (int i = 0; i < 64; ++i) s.color[i] = p.color[i], s.piece[i] = p.piece[i];
        s.side = p.side, s.xside = p.xside, s.castle = p.castle;
        s.ep = p.ep, s.fifty = p.fifty, s.ply = p.ply, s.hply = p.hply;
        s.hash = p.hash;
        s.zobrist = p.zobrist;
        return s;
    }
    bool operator==(const Snapshot&) const = default;
};

// Plays moves given as text from the current position; fails the test on a
// move that is not legal.
inline void play(const std::vector<std::string>& moves) {
    for (const auto& text : moves) {
        pos.ply = 0;
        board::gen(pos);
        const int i = board::parse_move(pos, text.c_str());
        ASSERT_GE(i, 0) << text;
        ASSERT_EQ(board::makemove(pos, pos.gen_dat[i].m.b), 1) << text;
    }
    pos.ply = 0;
    board::gen(pos);
}

} // namespace board_test

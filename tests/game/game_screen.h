// Reading the playing screen (the test console's model, or a copy of it
// taken at some moment): the board's cells, the
// cursor cell, the edge labels and the squares that the large glyphs spell;
// what a test sees at a key wait or pause; and scripting the cursor keys
// that walk from one board cell to another.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "console/keys.h"
#include "game/draw.h"
#include "game/game.h"
#include "game/layout.h"
#include "test_console.h"

namespace console_test {

// A one-ply search with no deadline: its answer tells whether the game's
// engine answers from the book.
inline engine::Limits book_limits() {
    engine::Limits l;
    l.depth = 1;
    l.budget_ms.reset();
    return l;
}

using console::Screen;
using console::TestConsole;

// What the screen and the game were at one key wait or pause.
struct Moment {
    Screen screen;
    int64_t now;
    int side, hply;
    int32_t pause_ms; // 0 at a key wait
};

// The moment that `tc` stands at, in the game of `e`.
inline Moment moment(TestConsole& tc, const engine::Engine& e, int32_t pause_ms) {
    return {tc.model(), tc.now(), e.side(), e.moves_played(), pause_ms};
}

// Characters [column, column + length) of a row.
inline std::string text_at(const Screen& screen, int column, int row, int length) {
    return screen.row_text(row).substr(static_cast<std::size_t>(column - 1),
                                       static_cast<std::size_t>(length));
}

using game::cell_column;
using game::cell_row;

// The three characters of board cell k.
inline std::string cell_text(const Screen& screen, int k) {
    return text_at(screen, cell_column(k), cell_row(k), 3);
}

// Board cell k shows `text` on background `bg`, its piece letter (if any) in
// foreground `fg`.
inline void expect_cell(const Screen& screen, int k, const char* text, uint8_t fg, uint8_t bg) {
    EXPECT_EQ(cell_text(screen, k), text) << "cell " << k;
    for (int i = 0; i < 3; ++i) {
        const console::Cell& c = screen.at(cell_column(k) + i, cell_row(k));
        EXPECT_EQ(c.bg, bg) << "cell " << k;
        if (c.ch != ' ') {
            EXPECT_EQ(c.fg, fg) << "cell " << k;
        }
    }
}

// The board cell drawn on light gray, -1 when none is, -2 when more are.
inline int cursor_cell(const Screen& screen) {
    int found = -1;
    for (int k = 0; k < 64; ++k)
        if (screen.at(cell_column(k), cell_row(k)).bg == console::LIGHTGRAY)
            found = found == -1 ? k : -2;
    return found;
}

// The 11 x 5 characters of the glyph whose left column is `left`, the
// columns in between included, rows separated by "|".
inline std::string glyph_at(const Screen& screen, int left) {
    std::string g;
    for (int r = game::GLYPH_TOP; r < game::GLYPH_TOP + game::GLYPH_ROWS; ++r)
        g += text_at(screen, left, r, 11) + "|";
    return g;
}

// The same for the string of a glyph table.
inline std::string drawn(const char* table) {
    std::string g;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 6; ++c) {
            g += table[6 * r + c];
            if (c < 5) g += ' ';
        }
        g += "|";
    }
    return g;
}

// The character whose glyph stands at `left`: a file letter or rank digit,
// ' ' for blanks, '?' for anything else.
inline char glyph_char(const Screen& screen, int left) {
    const std::string g = glyph_at(screen, left);
    static constexpr const char* tables[16] = {
        game::ba, game::bb, game::bc, game::bd, game::be, game::bf, game::bg, game::bh,
        game::b1, game::b2, game::b3, game::b4, game::b5, game::b6, game::b7, game::b8};
    for (int i = 0; i < 16; ++i)
        if (g == drawn(tables[i])) return static_cast<char>(i < 8 ? 'a' + i : '1' + i - 8);
    return g == drawn(std::string(30, ' ').c_str()) ? ' ' : '?';
}

// The square spelled out in large glyphs for step 0 (from-square) or 1.
inline std::string large_square(const Screen& screen, int step) {
    return {glyph_char(screen, game::glyph_column(step, 0)),
            glyph_char(screen, game::glyph_column(step, 1))};
}

// The file letter and rank digit of the edge labels shown in light gray
// (the cursor's screen column and row); '?' unless exactly one of each is.
inline std::string lit_labels(const Screen& screen) {
    char file = 0, rank = 0;
    const auto mark = [](char& found, char c) { found = found == 0 ? c : '?'; };
    for (int i = 0; i < 8; ++i) {
        const console::Cell& f = screen.at(game::file_label_column(i), game::FILE_LABEL_ROW);
        const console::Cell& r = screen.at(game::RANK_LABEL_COLUMN, game::rank_label_row(i));
        if (f.fg == console::LIGHTGRAY) mark(file, f.ch);
        if (r.fg == console::LIGHTGRAY) mark(rank, r.ch);
    }
    return {file ? file : '?', rank ? rank : '?'};
}

// Scripts the arrow keys that take the cursor from cell `from` to cell `to`
// without wrapping round.
inline void walk(TestConsole& tc, int from, int to) {
    for (int r = from / 8; r != to / 8; r += r < to / 8 ? 1 : -1)
        tc.press_extended(r < to / 8 ? console::SCAN_DOWN : console::SCAN_UP);
    for (int c = from % 8; c != to % 8; c += c < to % 8 ? 1 : -1)
        tc.press_extended(c < to % 8 ? console::SCAN_RIGHT : console::SCAN_LEFT);
}

// Scripts the selection of move `text` ("e2e4") from `cursor`, the cell of
// the cursor of the side to move, and leaves `cursor` on the to-square, where
// the game leaves it.
inline void script_selection(TestConsole& tc, int16_t& cursor, const char* text) {
    const int from = board::text_square(text), to = board::text_square(text + 2);
    walk(tc, cursor, from);
    tc.press(console::KEY_ENTER);
    walk(tc, from, to);
    tc.press(console::KEY_ENTER);
    cursor = static_cast<int16_t>(to);
}

// Plays moves on the game's engine `e`, as the player would.
inline void make_moves(engine::Engine& e, std::initializer_list<const char*> moves) {
    for (const char* m : moves) {
        const std::optional<engine::Move> i = e.parse_move(m);
        ASSERT_TRUE(i) << m;
        ASSERT_TRUE(e.play(*i)) << m;
    }
}

// A test of the game played on the test console in a folder of the test's
// own, made before each test and removed after it, with an empty book there
// (the game looks for its book in the current folder first) and the test
// console's calendar at EPOCH.
struct GameInAFolder : ::testing::Test {
    // Noon on 2026-12-24 (UTC), the same date in every time zone.
    static constexpr int64_t EPOCH = 1798113600;

    void SetUp() override {
        ASSERT_NE(getcwd(home_, sizeof home_), nullptr);
        dir_ = std::filesystem::path(::testing::TempDir()) /
               (std::string(::testing::UnitTest::GetInstance()->current_test_suite()->name()) +
                "_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        std::ofstream("book.txt") << "";
        tc.set_epoch_seconds(EPOCH);
    }
    void TearDown() override {
        session.engine().close_book();
        EXPECT_EQ(chdir(home_), 0);
        std::filesystem::remove_all(dir_);
    }
    // The options, then the whole program until input ends.
    void run(const game::Options& options) {
        const auto error = session.set_options(options);
        ASSERT_FALSE(error) << *error;
        EXPECT_EQ(session.play(), 0);
    }

    char home_[4096];
    std::filesystem::path dir_;
    TestConsole tc;
    game::Session session;
};

} // namespace console_test

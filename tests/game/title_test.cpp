// The two title screens on the test console: texts, colours, the random
// reveal orders, the timings and the keys they drop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/random.h"
#include "console/conio.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game/title.h"
#include "test_console.h"

using namespace console;
using namespace game;
using Wait = TestConsole::Wait;

namespace {

// Every pause length in order, and the virtual time of each key wait.
struct Timeline {
    std::vector<int32_t> pauses;
    std::vector<int64_t> key_waits;
};

struct Title : ::testing::Test {
    void SetUp() override {
        tc.observe([this](Wait wait, int32_t ms) {
            if (wait == Wait::pause)
                timeline.pauses.push_back(ms);
            else
                timeline.key_waits.push_back(tc.now());
            if (on_pause && wait == Wait::pause) on_pause(ms);
        });
    }
    // The cell the last character went to (the output position has moved on
    // by one; from column 1 it went to column 80 of the row above).
    std::pair<int, int> last_written() const {
        const int column = tc.model().column(), row = tc.model().row();
        return column == 1 ? std::pair{80, row - 1} : std::pair{column - 1, row};
    }
    // `count` pauses of `ms`.
    static std::vector<int32_t> repeat(int32_t ms, int count) {
        return std::vector<int32_t>(static_cast<std::size_t>(count), ms);
    }
    static void append(std::vector<int32_t>& to, const std::vector<int32_t>& more) {
        to.insert(to.end(), more.begin(), more.end());
    }

    TestConsole tc;
    Session session;
    Timeline timeline;
    std::function<void(int32_t)> on_pause;
};

constexpr const char* logo[7] = {
    R"(      _______     __    __       _______       _______      _______ )",
    R"(    /\   _____\  /\  \ /\  \   /\   _____\   /\   _____\   /\   _____\)",
    R"(    \ \  \____/  \ \  \__\  \  \ \  \____/_  \ \  \_____   \ \  \_____ )",
    R"(     \ \  \       \ \   ___  \  \ \   _____\  \ \_____   \  \ \_____   \ )",
    R"(      \ \  \_____  \ \  \_/\  \  \ \  \____/_  \/  ____\  \  \/  ____\  \ )",
    R"(       \ \________\ \ \__\\ \  \  \ \        \   /\        \   /\        \ )",
    R"(        \/________/  \/__/ \/__/   \/________/   \/________/   \/________/ )",
};
constexpr uint8_t logo_colour[7] = {8, 3, 11, 11, 11, 3, 8};

TEST_F(Title, WelcomeScreen) {
    std::vector<std::pair<int, int>> places; // the output position at each pause
    on_pause = [&](int32_t) { places.emplace_back(tc.model().column(), tc.model().row()); };
    tc.press('x', 20000);
    intro1(session);

    // Typed lines, logo and prompt, then one key wait.
    std::vector<int32_t> pauses = {500};
    append(pauses, repeat(40, 26));
    pauses.push_back(500);
    append(pauses, repeat(8, 553));
    pauses.push_back(500);
    append(pauses, repeat(35, 26));
    pauses.push_back(500);
    append(pauses, repeat(35, 26));
    pauses.push_back(800);
    append(pauses, repeat(35, 26));
    EXPECT_EQ(timeline.pauses, pauses);
    EXPECT_EQ(timeline.key_waits, std::vector<int64_t>{10994});
    EXPECT_EQ(tc.now(), 20000);

    const struct {
        int column, row;
        const char* text;
        uint8_t fg;
    } lines[] = {
        {28, 4, "W e l c o m e   t o       ", 8},
        {27, 18, "   by Vep Dalsavor..      ", 8},
        {27, 20, "with graphics by Orbal    ", 8},
        {27, 22, "Press any Key to begin..  ", 3},
    };
    for (const auto& l : lines) {
        EXPECT_EQ(tc.text_at(l.column, l.row, 26), l.text);
        for (int c = l.column; c < l.column + 26; ++c) EXPECT_EQ(tc.cell(c, l.row).fg, l.fg) << c;
    }
    // Each line leaves the output position after its 26th character.
    ASSERT_EQ(places.size(), pauses.size());
    EXPECT_EQ(places[26], (std::pair{54, 4}));
    EXPECT_EQ(places[607], (std::pair{53, 18}));
    EXPECT_EQ(places[634], (std::pair{53, 20}));
    EXPECT_EQ(places[661], (std::pair{53, 22}));
    for (int r = 0; r < 7; ++r) {
        const std::string text = std::string(logo[r]) + std::string(79 - std::strlen(logo[r]), ' ');
        EXPECT_EQ(tc.text_at(2, 8 + r, 79), text) << r;
        for (int c = 2; c <= 80; ++c) EXPECT_EQ(tc.cell(c, 8 + r).fg, logo_colour[r]) << r << c;
    }
    // Only the parts above were written; the rest stays cleared in dark gray.
    for (const int r : {1, 2, 3, 5, 6, 7, 15, 16, 17, 19, 21, 23, 24, 25})
        EXPECT_EQ(tc.row_text(r), std::string(80, ' ')) << r;
    EXPECT_EQ(tc.cell(1, 8), (Cell{' ', 8, 0}));
    EXPECT_EQ(tc.cell(1, 1), (Cell{' ', 8, 0}));

    EXPECT_EQ(tc.model().foreground(), 3);
    EXPECT_EQ(tc.model().cursor_shape(), NORMALCURSOR);
    EXPECT_EQ(tc.model().column(), 53);
    EXPECT_EQ(tc.model().row(), 22);
}

TEST_F(Title, CursorHiddenWhileTheScreensRun) {
    bool shown = false;
    on_pause = [&](int32_t) { shown = shown || tc.model().cursor_visible(); };
    tc.press('x', 20000);
    intro1(session);
    tc.press('x', 40000);
    frm1(session);
    EXPECT_FALSE(shown);
    EXPECT_EQ(tc.model().cursor_shape(), NORMALCURSOR);
}

// The logo's cells in the order a generator seeded with `seed` picks them:
// row, then offset, again while the cell has been shown.
std::vector<std::pair<int, int>> logo_order(uint16_t seed) {
    board::Random random(seed);
    bool shown[7][79] = {};
    std::vector<std::pair<int, int>> order;
    for (int n = 0; n < 553; ++n) {
        int y, z;
        do {
            y = random.next() % 7;
            z = random.next() % 79;
        } while (shown[y][z]);
        shown[y][z] = true;
        order.emplace_back(z + 2, y + 8);
    }
    return order;
}

TEST_F(Title, LogoRevealedOnceEachInTheOrderOfTheSeed) {
    // The seed is the low 16 bits of the seconds since the epoch.
    tc.set_epoch_seconds(3 * 65536 + 4242);
    std::vector<std::pair<int, int>> order;
    on_pause = [&](int32_t ms) {
        if (ms == 8) order.push_back(last_written());
    };
    tc.press('x', 20000);
    intro1(session);
    EXPECT_EQ(order, logo_order(4242));
    EXPECT_EQ(std::set(order.begin(), order.end()).size(), 553u);
    EXPECT_NE(logo_order(4242), logo_order(4243));
}

TEST_F(Title, KeysPressedDuringTheAnimationAreDropped) {
    tc.press('a', 0);
    tc.press_extended(SCAN_UP, 3000);
    tc.press('b', 10994); // waiting when the flush comes
    tc.press('c', 12000);
    tc.press('d', 12000);
    intro1(session);
    EXPECT_EQ(tc.now(), 12000);
    EXPECT_EQ(tc.keys_left(), 1u);
    EXPECT_EQ(getch(), 'd');
}

TEST_F(Title, ExtendedKeyEndingAScreenIsHalfConsumed) {
    tc.press_extended(SCAN_LEFT, 12000);
    intro1(session);
    EXPECT_EQ(tc.keys_left(), 1u); // the scan code waits
    tc.press_extended(SCAN_RIGHT, 40000);
    frm1(session); // its flush drops the scan code left by the welcome screen
    EXPECT_EQ(tc.now(), 40000);
    EXPECT_EQ(tc.keys_left(), 1u);
    EXPECT_EQ(getch(), SCAN_RIGHT);
}

TEST_F(Title, EndOfInputAtTheKeyWaitLeaves) {
    for (const bool welcome : {true, false}) {
        tc.press('x', 0); // dropped by the flush
        int status = -1;
        try {
            welcome ? intro1(session) : frm1(session);
        } catch (const Leave& leave) {
            status = leave.status;
        }
        EXPECT_EQ(status, 0) << welcome;
    }
    EXPECT_EQ(timeline.key_waits, (std::vector<int64_t>{10994, 10994 + 15520}));
}

TEST_F(Title, FrameScreen) {
    tc.press('x', 20000);
    frm1(session);

    // Two passes, the notice (800, then 10 a character drawn: 1 + 2 + ... + 5
    // in its first steps and 6 in each of the other 146), 125 more passes,
    // two seconds, the key wait.
    std::vector<int32_t> pauses = repeat(30, 2);
    pauses.push_back(800);
    append(pauses, repeat(10, 15 + 6 * 146));
    append(pauses, repeat(30, 125));
    append(pauses, {1000, 1000});
    EXPECT_EQ(timeline.pauses, pauses);
    EXPECT_EQ(timeline.key_waits, std::vector<int64_t>{15520});

    // The frame, all dark gray at the end.
    const auto expect_frame = [&](int column, int row, uint8_t ch) {
        EXPECT_EQ(tc.cell(column, row), (Cell{ch, 8, 0})) << column << "," << row;
    };
    expect_frame(8, 6, 201);
    expect_frame(71, 6, 187);
    expect_frame(8, 17, 200);
    expect_frame(71, 17, 188);
    for (int c = 9; c <= 70; ++c) expect_frame(c, 6, 205), expect_frame(c, 17, 205);
    for (int r = 7; r <= 16; ++r) expect_frame(8, r, 186), expect_frame(71, r, 186);

    // The notice: 151 characters, all dark gray, on rows 9, 11, 13 and 15
    // between columns 17 and 66; nothing else inside the frame.
    int characters = 0;
    for (int r = 7; r <= 16; ++r)
        for (int c = 9; c <= 70; ++c) {
            const Cell& cell = tc.cell(c, r);
            if (cell.ch == ' ') continue;
            ++characters;
            EXPECT_TRUE(r % 2 == 1 && r >= 9 && r <= 15 && c >= 17 && c <= 66) << c << "," << r;
            EXPECT_EQ(cell.fg, 8) << c << "," << r;
        }
    EXPECT_EQ(characters, 151);

    EXPECT_EQ(tc.text_at(28, 20, 24), "PRESS ANY KEY TO BEGIN..");
    for (int c = 28; c < 52; ++c) EXPECT_EQ(tc.cell(c, 20).fg, 9) << c;
    // The screen was cleared in light blue.
    EXPECT_EQ(tc.cell(1, 1), (Cell{' ', 9, 0}));
    EXPECT_EQ(tc.cell(80, 25), (Cell{' ', 9, 0}));
    EXPECT_EQ(tc.model().foreground(), 9);
    EXPECT_EQ(tc.model().cursor_shape(), NORMALCURSOR);
    EXPECT_EQ(tc.model().column(), 52);
    EXPECT_EQ(tc.model().row(), 20);
}

TEST_F(Title, LightRunsRoundTheFrame) {
    // The screen at the pause that ends each pass.
    std::vector<Screen> passes;
    on_pause = [&](int32_t ms) {
        if (ms == 30) passes.push_back(tc.model());
    };
    tc.press('x', 20000);
    frm1(session);
    ASSERT_EQ(passes.size(), 127u);
    const auto at = [&](int pass, int column, int row) {
        return passes[static_cast<std::size_t>(pass + 40)].at(column, row).fg;
    };

    // A track position's colour, seen in a cell that no other position
    // shares: (8, 6) for 0, the top edge for 1 to 63, the lower edge for 64
    // to 82, the lower-right corner for 83.
    const auto cell_of = [](int a0) {
        if (a0 == 0) return std::pair{8, 6};
        if (a0 <= 63) return std::pair{a0 + 8, 6};
        if (a0 <= 82) return std::pair{a0 - 12, 17};
        return std::pair{71, 17};
    };
    const struct {
        int pass, position;
        uint8_t fg;
    } track[] = {
        {-40, 0, 8}, {-4, 0, 8},   {-3, 0, 7},   {-2, 0, 7},   {-1, 0, 15},  {0, 0, 15},
        {0, 1, 15},  {0, 2, 7},    {0, 3, 7},    {0, 4, 8},    {1, 0, 8},    {2, 0, 8},
        {2, 1, 7},   {3, 0, 8},    {3, 1, 7},    {3, 2, 7},    {10, 7, 8},   {10, 8, 7},
        {10, 9, 7},  {10, 10, 15}, {10, 11, 15}, {10, 12, 7},  {10, 13, 7},  {10, 14, 8},
        {59, 63, 8}, {61, 63, 7},  {62, 63, 15}, {70, 70, 15}, {83, 83, 15}, {84, 83, 7},
        {85, 83, 7}, {86, 83, 8},  {86, 82, 8},
    };
    for (const auto& t : track) {
        const auto [c, r] = cell_of(t.position);
        EXPECT_EQ(at(t.pass, c, r), t.fg) << "pass " << t.pass << ", position " << t.position;
    }

    // The cells that a position draws along with its own: down the sides at
    // half speed, then along the lower edge, in step with the top edge.
    const struct {
        int pass, column, row;
        uint8_t fg;
    } edges[] = {
        {2, 8, 7, 7},     {2, 8, 8, 15},    {2, 8, 9, 7},     {2, 8, 10, 8},
        {20, 8, 17, 15},  {20, 28, 6, 15},  {21, 9, 17, 15},  {63, 71, 6, 15},
        {63, 51, 17, 15}, {64, 71, 7, 15},  {64, 52, 17, 15}, {66, 71, 8, 15},
        {66, 71, 7, 7},   {82, 71, 16, 15}, {82, 70, 17, 15}, {83, 71, 16, 15},
    };
    for (const auto& e : edges)
        EXPECT_EQ(at(e.pass, e.column, e.row), e.fg)
            << "pass " << e.pass << " at " << e.column << "," << e.row;
}

// The notice's picks in the order of the generator as it stands: row, then
// column, again while the cell is shown (a blank is marked shown when met).
std::vector<std::pair<int, int>> notice_order(board::Random& random,
                                              const std::vector<std::string>& notice) {
    bool shown[4][50] = {};
    std::vector<std::pair<int, int>> order;
    for (int n = 0; n < 151; ++n) {
        int ya, xa;
        do {
            ya = random.next() % 4;
            xa = random.next() % 50;
            if (notice[ya][xa] == ' ') shown[ya][xa] = true;
        } while (shown[ya][xa]);
        shown[ya][xa] = true;
        order.emplace_back(xa + 17, 9 + 2 * ya);
    }
    return order;
}

TEST_F(Title, NoticeComesUpOneCharacterAtATime) {
    // Each draw: the cell and its colour.
    std::vector<std::pair<std::pair<int, int>, uint8_t>> draws;
    on_pause = [&](int32_t ms) {
        if (ms != 10) return;
        const auto cell = last_written();
        draws.push_back({cell, tc.cell(cell.first, cell.second).fg});
    };
    session.title_random().seed(777);
    frm2(session.title_random());
    EXPECT_EQ(timeline.pauses.front(), 800);
    ASSERT_EQ(draws.size(), 891u);

    std::vector<std::string> notice;
    for (int r = 0; r < 4; ++r) notice.push_back(tc.text_at(17, 9 + 2 * r, 50));
    board::Random same(777);
    const auto order = notice_order(same, notice);

    // The picks are the newest draw of each step: step p draws
    // min(p, 5) + 1 cells, newest first.
    std::vector<std::pair<int, int>> picks;
    for (std::size_t i = 0, p = 0; p < 151; i += std::min<std::size_t>(p, 5) + 1, ++p)
        picks.push_back(draws[i].first);
    EXPECT_EQ(picks, order);
    EXPECT_EQ(std::set(picks.begin(), picks.end()).size(), 151u);

    // Dark, light, white, white, light, dark; all dark in the last step.
    std::map<std::pair<int, int>, std::vector<uint8_t>> colours;
    for (const auto& [cell, fg] : draws) colours[cell].push_back(fg);
    for (int p = 0; p < 151; ++p) {
        std::vector<uint8_t> expected = {8, 7, 15, 15, 7, 8};
        if (p > 145) {
            expected.resize(static_cast<std::size_t>(150 - p));
            expected.push_back(8);
        }
        EXPECT_EQ(colours[order[static_cast<std::size_t>(p)]], expected) << "step " << p;
    }
    EXPECT_EQ(tc.model().cursor_shape(), NOCURSOR);
}

} // namespace

// The player's selection on the test console: cursor keys and their
// wrap-arounds, turning the board, the edge labels, the menu commands, the
// depth entry, the keys that do nothing, and leaving.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "board/hash.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"
#include "console/conio.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game_screen.h"
#include "search/think.h"
#include "test_console.h"

using namespace console;
using namespace game;
using namespace console_test;
using Wait = TestConsole::Wait;

namespace {

struct Keyboard : ::testing::Test {
    void SetUp() override {
        session.engine().new_game();
        session.limits().depth = 2;
        au = new_game_view(au1{});
        std::memset(au.s, ' ', sizeof au.s);
        au.uu = 0;
        textcolor(8);
        clrscr();
        tc.observe([this](Wait wait, int32_t ms) {
            if (wait == Wait::key) {
                ++key_waits;
                if (at_key) at_key();
            } else {
                pauses.push_back(ms);
                if (at_pause) at_pause();
            }
        });
    }
    std::string text() const { return std::string(au.s, 4); }
    void enter(int times = 1) {
        for (int i = 0; i < times; ++i) tc.press(KEY_ENTER);
    }

    TestConsole tc;
    Session session;
    au1 au{};
    int key_waits = 0;
    std::vector<int32_t> pauses;
    std::function<void()> at_key, at_pause;
};

TEST_F(Keyboard, ArrowsWrapRoundAtTheEdges) {
    const struct {
        int16_t cell, code, after;
    } cases[] = {
        {52, SCAN_UP, 44},    {8, SCAN_UP, 0},      {4, SCAN_UP, 60},     {0, SCAN_UP, 56},
        {7, SCAN_UP, 63},     {52, SCAN_DOWN, 60},  {55, SCAN_DOWN, 63},  {60, SCAN_DOWN, 4},
        {63, SCAN_DOWN, 7},   {52, SCAN_LEFT, 51},  {49, SCAN_LEFT, 48},  {48, SCAN_LEFT, 55},
        {0, SCAN_LEFT, 7},    {52, SCAN_RIGHT, 53}, {54, SCAN_RIGHT, 55}, {55, SCAN_RIGHT, 48},
        {63, SCAN_RIGHT, 56}, {52, 73, 52},         {52, 74, 52},         {52, 76, 52},
        {52, 78, 52},         {52, 79, 52},         {52, 71, 52},         {52, 81, 52},
        {52, KEY_ENTER, 52},  {52, 'r', 52},        {52, 0, 52},
    };
    for (const auto& c : cases) {
        au.crs[board::LIGHT] = c.cell;
        arrox(session.engine(), &au, c.code);
        EXPECT_EQ(au.crs[board::LIGHT], c.after) << c.cell << " " << c.code;
        EXPECT_EQ(au.crs[board::DARK], 11);
    }
    // The same directions on the screen when the board is turned.
    au.rx = 1;
    au.crs[board::LIGHT] = 11;
    arrox(session.engine(), &au, SCAN_UP);
    EXPECT_EQ(au.crs[board::LIGHT], 3);
    // Only the cursor of the side to move.
    make_moves(session.engine(), {"e2e4"});
    arrox(session.engine(), &au, SCAN_DOWN);
    EXPECT_EQ(au.crs[board::DARK], 19);
    EXPECT_EQ(au.crs[board::LIGHT], 3);
}

TEST_F(Keyboard, SelectionNamesTheSquaresUnderTheCursor) {
    tc.press_extended(SCAN_UP);
    enter();
    tc.press_extended(SCAN_LEFT);
    tc.press_extended(SCAN_LEFT);
    enter();
    au = arros1(session, au);
    EXPECT_EQ(au.uu, 0);
    EXPECT_EQ(text(), "e3c3");
    EXPECT_EQ(au.s[4], ' '); // left as it was
    EXPECT_EQ(au.s[5], 0);
    EXPECT_EQ(au.crs[board::LIGHT], 42);
    EXPECT_EQ(tc.keys_left(), 0u);
    EXPECT_EQ(key_waits, 5); // every key redraws and waits again
}

TEST_F(Keyboard, CapitalHKMPMoveLikeTheArrows) {
    const struct {
        char key;
        int16_t cell;
        const char* text;
    } cases[] = {{'H', 44, "e3e3"}, {'K', 51, "d2d2"}, {'M', 53, "f2f2"}, {'P', 60, "e1e1"}};
    for (const auto& c : cases) {
        au = new_game_view(au);
        std::memset(au.s, ' ', sizeof au.s);
        tc.press(c.key);
        enter(2);
        au = arros1(session, au);
        EXPECT_EQ(au.crs[board::LIGHT], c.cell) << c.key;
        EXPECT_EQ(text(), c.text) << c.key;
        EXPECT_EQ(au.uu, 0) << c.key;
    }
}

TEST_F(Keyboard, KeysThatDoNothing) {
    // One move played, so that a take back or a new game would show; the
    // computer playing the side to move, so that switching it would show.
    make_moves(session.engine(), {"e2e4"});
    struct Key {
        int16_t code;
        bool extended;
    };
    const Key keys[] = {
        {'c', false}, {'A', false}, {'B', false}, {'C', false}, {'D', false}, {'E', false},
        {'F', false}, {'R', false}, {'x', false}, {'q', false}, {'0', false}, {' ', false},
        {9, false},   {8, false},   {71, true},   {73, true},   {74, true},   {76, true},
        {78, true},   {79, true},   {81, true},   {59, true},   {133, true},  {255, true},
    };
    for (const Key& k : keys) {
        au.cmpsd = board::DARK;
        key_waits = 0;
        if (k.extended)
            tc.press_extended(k.code);
        else
            tc.press(k.code);
        enter(2);
        au = arros1(session, au);
        EXPECT_EQ(au.uu, 0) << k.code;
        EXPECT_EQ(text(), "d7d7") << k.code;
        EXPECT_EQ(au.crs[board::DARK], 11) << k.code;
        EXPECT_EQ(au.crs[board::LIGHT], 52) << k.code;
        EXPECT_EQ(au.rx, 0) << k.code;
        EXPECT_EQ(au.cmpsd, board::DARK) << k.code;
        EXPECT_EQ(key_waits, 3) << k.code;
    }
    EXPECT_EQ(session.engine().moves_played(), 1);
    EXPECT_EQ(session.limits().depth, 2);
}

TEST_F(Keyboard, MenuLettersDoNothingWhileTheToSquareIsChosen) {
    make_moves(session.engine(), {"e2e4"});
    for (const char key : {'a', 'b', 'c', 'd', 'e', 'f', 'l', 'm'}) {
        au.cmpsd = board::DARK;
        enter();
        tc.press(key);
        enter();
        au = arros1(session, au);
        EXPECT_EQ(au.uu, 0) << key;
        EXPECT_EQ(text(), "d7d7") << key;
        EXPECT_EQ(au.cmpsd, board::DARK) << key;
        EXPECT_EQ(tc.keys_left(), 0u) << key;
    }
    EXPECT_EQ(session.engine().moves_played(), 1);
}

TEST_F(Keyboard, LabelsAndGlyphsFollowTheCursor) {
    // The to-square's band is blanked while the from-square is chosen.
    textcolor(5);
    for (int r = 18; r <= 22; ++r) {
        gotoxy(41, static_cast<int16_t>(r));
        cprintf("%s", std::string(27, 'X').c_str());
    }
    std::vector<std::string> seen; // labels, large squares, cursor cell
    at_key = [&] {
        seen.push_back(lit_labels(tc.model()) + " " + large_square(tc.model(), 0) +
                       large_square(tc.model(), 1) + " " + std::to_string(cursor_cell(tc.model())));
    };
    tc.press_extended(SCAN_RIGHT);
    enter();
    tc.press_extended(SCAN_UP);
    tc.press_extended(SCAN_UP);
    enter();
    au = arros1(session, au);
    EXPECT_EQ(text(), "f2f4");
    const std::vector<std::string> expected = {
        "e2 e2   52", "f2 f2   53", "f2 f2f2 53", "f3 f2f3 45", "f4 f2f4 37",
    };
    EXPECT_EQ(seen, expected);
    // The labels: a to h and 8 to 1, dark gray but for the cursor's.
    EXPECT_EQ(tc.text_at(29, 15, 22), "a  b  c  d  e  f  g  h");
    std::string digits;
    for (int r = 6; r <= 13; ++r) digits += static_cast<char>(tc.cell(25, r).ch);
    EXPECT_EQ(digits, "87654321");
    EXPECT_EQ(tc.cell(44, 15), (Cell{'f', 7, 0}));
    EXPECT_EQ(tc.cell(41, 15), (Cell{'e', 8, 0}));
    EXPECT_EQ(tc.cell(25, 10), (Cell{'4', 7, 0}));
    EXPECT_EQ(tc.cell(25, 12), (Cell{'2', 8, 0}));
    // Outside the band nothing was blanked; inside, the blanks keep colours.
    EXPECT_EQ(tc.cell(41, 20).ch, 'X');
    EXPECT_EQ(tc.cell(67, 20).ch, 'X');
    EXPECT_EQ(tc.cell(43, 18), (Cell{' ', 5, 0}));
}

TEST_F(Keyboard, ClearOnlyInTheFromSquareStep) {
    textcolor(5);
    textbackground(2);
    for (int r = 18; r <= 22; ++r) {
        gotoxy(41, static_cast<int16_t>(r));
        cprintf("%s", std::string(27, 'X').c_str());
    }
    clear1(1);
    EXPECT_EQ(tc.text_at(41, 18, 27), std::string(27, 'X'));
    clear1(0);
    for (int r = 18; r <= 22; ++r) {
        EXPECT_EQ(tc.text_at(41, r, 27), "X" + std::string(25, ' ') + "X") << r;
        EXPECT_EQ(tc.cell(50, r), (Cell{' ', 5, 2})) << r;
    }
    EXPECT_EQ(tc.model().column(), 67);
    EXPECT_EQ(tc.model().row(), 22);
}

TEST_F(Keyboard, TurningKeepsTheCursorOnItsSquare) {
    std::vector<std::string> seen;
    at_key = [&] {
        seen.push_back(lit_labels(tc.model()) + " " + large_square(tc.model(), 0) +
                       large_square(tc.model(), 1) + " " + std::to_string(cursor_cell(tc.model())));
    };
    tc.press('r');
    enter();
    tc.press_extended(SCAN_DOWN);
    tc.press('r');
    enter();
    au = arros1(session, au);
    // The text names the real squares: e2, then e3 chosen on the turned
    // board and then the board turned back.
    EXPECT_EQ(text(), "e2e3");
    EXPECT_EQ(au.rx, 0);
    EXPECT_EQ(au.crs[board::LIGHT], 44);
    EXPECT_EQ(au.crs[board::DARK], 11);
    // The labels and glyphs name the real squares in either orientation: e2
    // in cell 11 of the turned board, e3 in its cell 19.
    const std::vector<std::string> expected = {
        "e2 e2   52", "e2 e2   11", "e2 e2e2 11", "e3 e2e3 19", "e3 e2e3 44",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(Keyboard, TurnedBoardNamesTheSquaresUnderTheCursor) {
    // The cursor's cell, then the lit labels and the large from-square.
    std::vector<std::pair<int, std::string>> seen;
    at_key = [&] {
        seen.emplace_back(cursor_cell(tc.model()),
                          lit_labels(tc.model()) + " " + large_square(tc.model(), 0));
    };
    tc.press('r');
    walk(tc, 11, 35); // e5
    walk(tc, 35, 7);  // the a1 rook
    enter(2);
    au = arros1(session, au);
    EXPECT_EQ(text(), "a1a1");
    const auto at = [&](int cell) {
        for (const auto& [c, shown] : seen)
            if (c == cell) return shown;
        return std::string("no key wait");
    };
    EXPECT_EQ(at(35), "e5 e5");
    EXPECT_EQ(at(7), "a1 a1");
    expect_cell(tc.model(), 7, " R ", 8, 7); // under the cursor
    EXPECT_EQ(tc.text_at(29, 15, 22), "h  g  f  e  d  c  b  a");
    std::string digits;
    for (int r = 6; r <= 13; ++r) digits += static_cast<char>(tc.cell(25, r).ch);
    EXPECT_EQ(digits, "12345678");
}

TEST_F(Keyboard, TurnedBoardShowsTheOtherCursorMirrored) {
    tc.press('r');
    enter(2);
    au = arros1(session, au);
    EXPECT_EQ(text(), "e2e2");
    EXPECT_EQ(au.rx, 1);
    EXPECT_EQ(au.crs[board::LIGHT], 11);
    EXPECT_EQ(au.crs[board::DARK], 11);
    expect_cell(tc.model(), 0, " R ", 12, 4); // h1
    expect_cell(tc.model(), 11, " P ", 8, 7); // e2 under the cursor
    expect_cell(tc.model(), 52, " P ", 9, 4); // d7
    // DARK's cursor keeps its cell, which now stands on e2.
    make_moves(session.engine(), {"e2e4"});
    enter(2);
    au = arros1(session, au);
    EXPECT_EQ(text(), "e2e2");
}

TEST_F(Keyboard, ComputerOnAndOff) {
    tc.press('a');
    tc.press('x');
    au = arros1(session, au);
    EXPECT_EQ(au.uu, 1);
    EXPECT_EQ(au.cmpsd, board::LIGHT);
    EXPECT_EQ(tc.keys_left(), 1u); // the command ended the selection at once

    make_moves(session.engine(), {"e2e4"});
    au.uu = 0;
    tc.press_extended(SCAN_DOWN); // the command works after cursor moves too
    tc.press('a');
    au = arros1(session, au);
    EXPECT_EQ(au.uu, 1);
    EXPECT_EQ(au.cmpsd, board::DARK);

    au.uu = 0;
    tc.press('b');
    au = arros1(session, au);
    EXPECT_EQ(au.uu, 1);
    EXPECT_EQ(au.cmpsd, board::EMPTY);
    EXPECT_EQ(session.engine().moves_played(), 1);
}

TEST_F(Keyboard, TakeBack) {
    // Nothing to take back: the step goes on.
    tc.press('e');
    enter(2);
    au = arros1(session, au);
    EXPECT_EQ(au.uu, 0);
    EXPECT_EQ(text(), "e2e2");

    make_moves(session.engine(), {"e2e4", "e7e5"});
    au.cmpsd = board::LIGHT;
    tc.press('e');
    au = arros1(session, au);
    EXPECT_EQ(au.uu, 1);
    EXPECT_EQ(au.cmpsd, board::EMPTY);
    EXPECT_EQ(session.engine().moves_played(), 1);
    EXPECT_EQ(session.engine().side(), board::DARK);
    EXPECT_EQ(session.engine().piece(12), board::PAWN); // e7
    // The list is the new position's.
    EXPECT_TRUE(session.engine().parse_move("e7e5"));
    EXPECT_FALSE(session.engine().parse_move("d2d4"));
}

TEST_F(Keyboard, NewGame) {
    make_moves(session.engine(), {"e2e4", "e7e5"});
    session.limits().depth = 7;
    gotoxy(4, 6);
    cprintf("MARK");
    au.rx = 1;
    au.crs[board::LIGHT] = 5;
    au.crs[board::DARK] = 30;
    au.cmpsd = board::DARK;
    tc.press('f');
    au = arros1(session, au);
    EXPECT_EQ(au.uu, 1);
    EXPECT_EQ(au.cmpsd, board::EMPTY);
    EXPECT_EQ(au.rx, 0);
    EXPECT_EQ(au.crs[board::LIGHT], 52);
    EXPECT_EQ(au.crs[board::DARK], 11);
    EXPECT_EQ(session.engine().moves_played(), 0);
    EXPECT_EQ(session.engine().side(), board::LIGHT);
    EXPECT_EQ(session.engine().piece(52), board::PAWN);
    EXPECT_TRUE(session.engine().parse_move("e2e4"));
    EXPECT_EQ(session.limits().depth, 7);
    EXPECT_EQ(tc.text_at(4, 6, 4), "MARK"); // the screen is not cleared
}

TEST_F(Keyboard, Depth) {
    const struct {
        const char* typed;
        int16_t depth; // the depth afterwards; it was 2
        bool refused;  // "- ILLEGAL -" shown
    } cases[] = {
        {"5", 5, false},
        {"1", 1, false},
        {"  7", 7, false},
        {"12abc", 12, false},
        {"+4", 4, false},
        {"32767", 32767, false},
        {"", 2, false},
        {"abc", 2, false},
        {"-", 2, false},
        {"0", 2, true},
        {"-0", 2, true},
        {"-3", 2, true},
        {"-32768", 2, true},
        {"32768", 2, true},
        {"-32769", 2, true},
        {"99999999999", 2, true},
        // The row takes 14 characters: the 5 after 14 blanks is not read.
        {"              5", 2, false},
        {"1234567890123456789012345678901234567890", 2, true},
    };
    for (const auto& c : cases) {
        session.limits().depth = 2;
        au.uu = 0;
        pauses.clear();
        std::string flashed, echoed, below;
        at_pause = [&] { flashed = tc.text_at(20, 4, 11); };
        // The last key wait reads the Enter.
        at_key = [&] {
            echoed = tc.text_at(67, 22, 14);
            below = tc.row_text(23);
        };
        tc.press('d');
        tc.type(c.typed);
        enter();
        au = arros1(session, au);
        EXPECT_EQ(au.uu, 1) << c.typed;
        EXPECT_EQ(session.limits().depth, c.depth) << c.typed;
        // Echoed right of the to-square's glyphs, at most to the row's end,
        // then erased.
        std::string echo = std::string(c.typed).substr(0, 14);
        echo.resize(14, ' ');
        EXPECT_EQ(echoed, echo) << c.typed;
        EXPECT_EQ(below, std::string(80, ' ')) << c.typed;
        EXPECT_EQ(tc.text_at(67, 22, 14), std::string(14, ' ')) << c.typed;
        EXPECT_EQ(tc.row_text(23), std::string(80, ' ')) << c.typed;
        if (c.refused) {
            EXPECT_EQ(pauses, std::vector<int32_t>{500}) << c.typed;
            EXPECT_EQ(flashed, "- ILLEGAL -") << c.typed;
        } else {
            EXPECT_TRUE(pauses.empty()) << c.typed;
        }
        EXPECT_EQ(tc.text_at(20, 4, 11), std::string(11, ' ')) << c.typed;
        at_pause = nullptr;
        at_key = nullptr;
    }
}

TEST_F(Keyboard, LevelEntryAndBackToDepths) {
    const struct {
        const char* typed;
        std::optional<int> level; // the level afterwards; it was 1400
        bool refused;             // "- ILLEGAL -" shown
    } cases[] = {
        {"600", 600, false},   {"1900", 1900, false},       {"2050", 2050, false},
        {"2200", 2200, false}, {" 1000 ", 1000, false},     {"", 1400, false},
        {"   ", 1400, false},  {"abc", 1400, true},         {"1200x", 1400, true},
        {"12 00", 1400, true}, {"+1600", 1400, true},       {"599", 1400, true},
        {"2201", 1400, true},  {"0", 1400, true},           {"-1000", 1400, true},
        {"99999", 1400, true}, {"99999999999", 1400, true},
    };
    for (const auto& c : cases) {
        session.engine().set_level(1400);
        session.limits().depth = 3;
        au.uu = 0;
        pauses.clear();
        std::string flashed, echoed;
        at_pause = [&] { flashed = tc.text_at(20, 4, 11); };
        at_key = [&] { echoed = tc.text_at(67, 22, 14); };
        tc.press('l');
        tc.type(c.typed);
        enter();
        au = arros1(session, au);
        EXPECT_EQ(au.uu, 1) << c.typed;
        EXPECT_EQ(session.engine().level(), c.level) << c.typed;
        EXPECT_EQ(session.limits().depth, 3) << c.typed;
        // Typed where the depth is, then erased.
        std::string echo = std::string(c.typed).substr(0, 14);
        echo.resize(14, ' ');
        EXPECT_EQ(echoed, echo) << c.typed;
        EXPECT_EQ(tc.text_at(67, 22, 14), std::string(14, ' ')) << c.typed;
        EXPECT_EQ(pauses, c.refused ? std::vector<int32_t>{500} : std::vector<int32_t>{})
            << c.typed;
        if (c.refused) {
            EXPECT_EQ(flashed, "- ILLEGAL -") << c.typed;
        }
        at_pause = nullptr;
        at_key = nullptr;
    }
    // Esc leaves the entry, as m's does, its text erased, the level as it was;
    // l again opens a new entry: "l", Esc, "l1600" and Enter set 1600.
    session.engine().set_level(1400);
    au.uu = 0;
    pauses.clear();
    tc.press('l');
    tc.type("16");
    tc.press(KEY_ESC);
    au = arros1(session, au);
    EXPECT_EQ(au.uu, 1);
    EXPECT_EQ(session.engine().level(), 1400);
    EXPECT_EQ(tc.text_at(67, 22, 14), std::string(14, ' '));
    au.uu = 0;
    tc.press('l');
    tc.type("1600");
    enter();
    au = arros1(session, au);
    EXPECT_EQ(session.engine().level(), 1600);
    EXPECT_TRUE(pauses.empty());

    // d: a depth taken goes back to the classic search; one refused keeps the
    // level.
    for (const auto& [typed, level, depth] :
         {std::tuple{"0", std::optional<int>(1400), 3}, {"4", std::nullopt, 4}}) {
        session.engine().set_level(1400);
        session.limits().depth = 3;
        au.uu = 0;
        tc.press('d');
        tc.type(typed);
        enter();
        au = arros1(session, au);
        EXPECT_EQ(session.engine().level(), level) << typed;
        EXPECT_EQ(session.limits().depth, depth) << typed;
    }
}

// m: a move typed where the depth is typed, in SAN or coordinates, played
// when it names one legal move, refused with "- ILLEGAL -" when it names none
// or more than one, abandoned silently when empty or left with Esc.
TEST_F(Keyboard, TypedMoves) {
    // Knights on b1 and f3 both reach d2, e4 takes on d5, White may castle
    // short (not long: b1 is taken), and the pawn on e7 promotes.
    const char* fen = "2k5/4P3/8/3p4/4P3/5N2/8/RN2K2R w KQ - 0 1";
    const struct {
        std::vector<int16_t> keys; // after m; Enter ends each but Esc's
        const char* played;        // the move in the record, nullptr: none
        const char* square;        // where its piece stands then
        int piece;
        bool refused; // "- ILLEGAL -" shown
    } cases[] = {
        {{'N', 'b', 'd', '2'}, "Nbd2", "d2", board::KNIGHT, false},
        {{'b', '1', 'd', '2'}, "Nbd2", "d2", board::KNIGHT, false},
        {{' ', 'N', 'f', 'd', '2', ' '}, "Nfd2", "d2", board::KNIGHT, false},
        {{'e', 'x', 'd', '5'}, "exd5", "d5", board::PAWN, false},
        {{'e', '4', 'd', '5'}, "exd5", "d5", board::PAWN, false},
        {{'O', '-', 'O'}, "O-O", "g1", board::KING, false},
        {{'0', '-', '0'}, "O-O", "f1", board::ROOK, false},
        {{'e', '1', 'g', '1'}, "O-O", "g1", board::KING, false},
        {{'e', '8', '=', 'N'}, "e8=N", "e8", board::KNIGHT, false},
        {{'e', '7', 'e', '8', 'n'}, "e8=N", "e8", board::KNIGHT, false},
        {{'e', '7', 'e', '8', 'r'}, "e8=R+", "e8", board::ROOK, false},
        {{'e', '8', '=', 'Q', '+'}, "e8=Q+", "e8", board::QUEEN, false},
        {{'e', '8', '=', 'B'}, "e8=B", "e8", board::BISHOP, false},
        // Without the piece, as the cursor promotes: the queen.
        {{'e', '8'}, "e8=Q+", "e8", board::QUEEN, false},
        {{'e', '8', '+'}, "e8=Q+", "e8", board::QUEEN, false},
        {{'e', '7', 'e', '8'}, "e8=Q+", "e8", board::QUEEN, false},
        {{'N', 'x', 'd', '2', '\b', '\b', '\b', 'g', '5'}, "Ng5", "g5", board::KNIGHT, false},
        // Two knights reach d2; none a square that is not its move; no piece
        // on e2; long castling through b1; text that names nothing.
        {{'N', 'd', '2'}, nullptr, nullptr, 0, true},
        {{'N', 'e', '3'}, nullptr, nullptr, 0, true},
        {{'e', '2', 'e', '4'}, nullptr, nullptr, 0, true},
        {{'O', '-', 'O', '-', 'O'}, nullptr, nullptr, 0, true},
        {{'e', '1', 'c', '1'}, nullptr, nullptr, 0, true},
        {{'e', '7', 'e', '8', 'k'}, nullptr, nullptr, 0, true},
        {{'N'}, nullptr, nullptr, 0, true},
        {{'h', 'e', 'l', 'l', 'o'}, nullptr, nullptr, 0, true},
        {{'e', '9'}, nullptr, nullptr, 0, true},
        {{'N', 'f', '3', '=', 'Q'}, nullptr, nullptr, 0, true},
        {{'e', '4', 'd', '5', '=', 'Q'}, nullptr, nullptr, 0, true},
        {{'e', '6'}, nullptr, nullptr, 0, true},
        // Nothing typed, and Esc: no move, no message, the game goes on.
        {{}, nullptr, nullptr, 0, false},
        {{' ', ' '}, nullptr, nullptr, 0, false},
        {{'N', 'b', 'd', '2', KEY_ESC}, nullptr, nullptr, 0, false},
        {{KEY_ESC}, nullptr, nullptr, 0, false},
    };
    for (const auto& c : cases) {
        engine::Engine& e = session.engine();
        const auto refused = e.set_fen(fen);
        ASSERT_FALSE(refused) << *refused;
        session.sheet().begin(e, true, 0);
        const std::string typed(c.keys.begin(), c.keys.end());
        au.uu = 0;
        pauses.clear();
        std::string flashed, echoed;
        at_pause = [&] { flashed = tc.text_at(20, 4, 11); };
        at_key = [&] { echoed = tc.text_at(67, 22, 14); };
        tc.press('m');
        for (const int16_t key : c.keys) tc.press(key);
        const bool esc = !c.keys.empty() && c.keys.back() == KEY_ESC;
        if (!esc) enter();
        au = arros1(session, au);
        EXPECT_EQ(au.uu, 1) << typed;
        EXPECT_EQ(tc.keys_left(), 0u) << typed;
        const std::vector<std::string>& record = *session.sheet().move_list().moves;
        if (c.played) {
            EXPECT_EQ(e.moves_played(), 1) << typed;
            EXPECT_EQ(record, std::vector<std::string>{c.played}) << typed;
            EXPECT_EQ(e.piece(board::text_square(c.square)), c.piece) << typed;
            EXPECT_EQ(e.color(board::text_square(c.square)), board::LIGHT) << typed;
        } else {
            EXPECT_EQ(e.moves_played(), 0) << typed;
            EXPECT_TRUE(record.empty()) << typed;
        }
        EXPECT_EQ(pauses, c.refused ? std::vector<int32_t>{500} : std::vector<int32_t>{}) << typed;
        if (c.refused) {
            EXPECT_EQ(flashed, "- ILLEGAL -") << typed;
        }
        // Echoed where the depth is (the last key wait read the Enter or
        // Esc), then erased with the message.
        if (!esc) {
            std::string echo = typed.substr(0, 14);
            for (std::size_t b; (b = echo.find('\b')) != std::string::npos;) echo.erase(b - 1, 2);
            echo.resize(14, ' ');
            EXPECT_EQ(echoed, echo) << typed;
        }
        EXPECT_EQ(tc.text_at(67, 22, 14), std::string(14, ' ')) << typed;
        EXPECT_EQ(tc.text_at(20, 4, 11), std::string(11, ' ')) << typed;
        at_pause = nullptr;
        at_key = nullptr;
    }
}

// The move the cursor's two squares name: in Chess960 castling by the king
// and then its own rook's square, or its destination where no other king
// move goes; never by the king's square twice. An ordinary game as ever.
TEST_F(Keyboard, CursorCastlingInChess960) {
    struct Case {
        const char* fen;
        bool chess960;
        const char* chosen;
        const char* named; // the move's internal text (king to its destination), or nullptr
        bool castles;
    };
    const char* beside = "4k3/8/8/8/8/8/8/R4K1R w HA - 0 1"; // king f1, rooks a1 h1
    const char* stays = "6kr/8/8/8/8/8/8/R5KR w HAh - 0 1";  // king g1, rooks a1 h1
    const char* ordinary = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const Case cases[] = {
        {beside, true, "f1h1", "f1g1", true},   // the king, then its rook
        {beside, true, "f1g1", "f1g1", false},  // a king's step goes there
        {beside, true, "f1a1", "f1c1", true},   // the rook on the other side
        {beside, true, "f1c1", "f1c1", true},   // the destination, no step there
        {beside, true, "f1f1", nullptr, false}, // the from-square abandoned
        {beside, true, "f1e1", "f1e1", false},
        {stays, true, "g1h1", "g1g1", true},   // the king stays on g1
        {stays, true, "g1g1", nullptr, false}, // even where it castles so
        {stays, true, "g1a1", "g1c1", true},
        {stays, true, "g1c1", "g1c1", true},
        {stays, true, "g1f1", "g1f1", false},
        {ordinary, true, "e1h1", "e1g1", true},
        {ordinary, true, "e1g1", "e1g1", true},
        {ordinary, true, "e1a1", "e1c1", true},
        {ordinary, false, "e1g1", "e1g1", true}, // as ever
        {ordinary, false, "e1c1", "e1c1", true},
        {ordinary, false, "e1h1", nullptr, false},
        {ordinary, false, "e1e1", nullptr, false},
    };
    engine::Engine& e = session.engine();
    for (const Case& c : cases) {
        e.set_chess960(c.chess960);
        ASSERT_FALSE(e.set_fen(c.fen)) << c.fen;
        const std::optional<engine::Move> m = chosen_move(e, c.chosen);
        if (c.named == nullptr) {
            EXPECT_FALSE(m) << c.fen << " " << c.chosen;
            continue;
        }
        ASSERT_TRUE(m) << c.fen << " " << c.chosen;
        EXPECT_EQ(engine::Engine::move_text(*m), c.named) << c.fen << " " << c.chosen;
        EXPECT_EQ(engine::castles(*m), c.castles) << c.fen << " " << c.chosen;
    }
    e.set_chess960(false);
}

// Typed in Chess960: O-O and O-O-O, the king taking its own rook, and the
// king's square with its destination where no other king move goes there.
TEST_F(Keyboard, TypedCastlingInChess960) {
    const struct {
        const char* typed;
        const char* played;
        const char* king; // where the king stands then
    } cases[] = {
        {"O-O", "O-O", "g1"},     {"0-0", "O-O", "g1"},    {"f1h1", "O-O", "g1"},
        {"O-O-O", "O-O-O", "c1"}, {"f1a1", "O-O-O", "c1"}, {"f1c1", "O-O-O", "c1"},
        {"f1g1", "Kg1", "g1"},    {"Kg1", "Kg1", "g1"},
    };
    engine::Engine& e = session.engine();
    for (const auto& c : cases) {
        e.set_chess960(true);
        ASSERT_FALSE(e.set_fen("4k3/8/8/8/8/8/8/R4K1R w HA - 0 1"));
        session.sheet().begin(e, true, 0);
        au.uu = 0;
        tc.press('m');
        tc.type(c.typed);
        enter();
        au = arros1(session, au);
        EXPECT_EQ(*session.sheet().move_list().moves, std::vector<std::string>{c.played})
            << c.typed;
        EXPECT_EQ(e.piece(board::text_square(c.king)), board::KING) << c.typed;
    }
    e.set_chess960(false);
}

// A typed move in a full game: "- GAME FULL -", and nothing played.
TEST_F(Keyboard, TypedMoveInAFullGame) {
    for (int i = 0; i < 99; ++i) make_moves(session.engine(), {"g1f3", "g8f6", "f3g1", "f6g8"});
    make_moves(session.engine(), {"g1f3", "g8f6", "f3g1"});
    std::string flashed;
    at_pause = [&] { flashed = tc.text_at(20, 4, 13); };
    tc.press('m');
    tc.type("Nc6\r");
    au = arros1(session, au);
    EXPECT_EQ(au.uu, 1);
    EXPECT_EQ(pauses, std::vector<int32_t>{500});
    EXPECT_EQ(flashed, "- GAME FULL -");
    EXPECT_EQ(session.engine().moves_played(), 399);
}

TEST_F(Keyboard, KeyReader) {
    tc.press('a');
    tc.press_extended(SCAN_LEFT);
    tc.press(KEY_ENTER);
    tc.press('H');
    EXPECT_EQ(getch1(session.engine()), 'a');
    EXPECT_EQ(getch1(session.engine()), SCAN_LEFT);
    EXPECT_EQ(getch1(session.engine()), KEY_ENTER);
    EXPECT_EQ(getch1(session.engine()), 'H');
}

TEST_F(Keyboard, EscAndTheEndOfInputLeave) {
    const struct {
        std::vector<int16_t> script;
        bool esc; // else input ends
    } cases[] = {
        {{KEY_ESC}, true},
        {{KEY_ENTER, KEY_ESC}, true}, // while the to-square is chosen
        {{SCAN_UP, 'r', KEY_ESC}, true},
        {{}, false},
        {{0}, false}, // inside an extended key
        {{KEY_ENTER}, false},
    };
    for (const auto& c : cases) {
        for (const int16_t code : c.script) tc.press(code);
        if (c.esc) tc.press('x'); // never read
        int status = -1;
        try {
            arros1(session, au);
        } catch (const Leave& leave) {
            status = leave.status;
        }
        EXPECT_EQ(status, 0) << c.script.size();
        EXPECT_EQ(tc.keys_left(), c.esc ? 1u : 0u) << c.script.size();
        EXPECT_FALSE(session.engine().search(book_limits()).from_book);
        while (tc.keys_left()) getch();
    }
}

} // namespace

// The console operations on the screen model, through the test console.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/conio.h"
#include "test_console.h"

using namespace console;

namespace {

// Queues keys in a test console, calls the console operations and then inspects the screen model,
// whose columns and rows count from 1. Keys have to be queued before the call that reads them,
// since an empty queue means the end of input rather than a wait. Time is virtual: delay advances
// it, and so does getch when the next key is due later. The tests go from output, colours and
// scrolling to keys and the clock, and then to the line readers scan_int and scan_text, which
// build on both.
struct Conio : ::testing::Test {
    TestConsole tc;
};

TEST_F(Conio, StartsAsAPcConsole) {
    EXPECT_EQ(tc.model().foreground(), LIGHTGRAY);
    EXPECT_EQ(tc.model().background(), BLACK);
    EXPECT_EQ(tc.model().column(), 1);
    EXPECT_EQ(tc.model().row(), 1);
    EXPECT_EQ(tc.model().cursor_shape(), NORMALCURSOR);
    EXPECT_EQ(tc.cell(80, 25), (Cell{' ', 7, 0}));
}

TEST_F(Conio, CprintfWritesInTheCurrentColoursAndMovesOn) {
    textcolor(12);
    // A background keeps three bits, so 9 becomes 1, while the foreground 12 fits in its four
    // bits.
    textbackground(9);
    gotoxy(28, 6);
    EXPECT_EQ(cprintf(" %c ", 'R'), 3);
    EXPECT_EQ(tc.text_at(28, 6, 3), " R ");
    for (int c = 28; c <= 30; ++c) EXPECT_EQ(tc.cell(c, 6).fg, 12) << c;
    for (int c = 28; c <= 30; ++c) EXPECT_EQ(tc.cell(c, 6).bg, 1) << c;
    // The cell after the text keeps its initial colours: only written cells are coloured.
    EXPECT_EQ(tc.cell(31, 6), (Cell{' ', 7, 0}));
    EXPECT_EQ(tc.model().column(), 31);
    EXPECT_EQ(tc.model().row(), 6);
}

TEST_F(Conio, ColoursTakeTheirLowBits) {
    // The foreground is the value modulo 16 and the background modulo 8: 12 gives 12 and 4, 16
    // gives 0 and 0, 31 gives 15 and 7.
    const struct {
        int16_t given;
        uint8_t fg, bg;
    } cases[] = {{12, 12, 4}, {9, 9, 1},  {7, 7, 7},  {0, 0, 0},
                 {15, 15, 7}, {16, 0, 0}, {31, 15, 7}};
    for (const auto& c : cases) {
        textcolor(c.given);
        textbackground(c.given);
        EXPECT_EQ(tc.model().foreground(), c.fg) << c.given;
        EXPECT_EQ(tc.model().background(), c.bg) << c.given;
    }
}

TEST_F(Conio, ClearFillsInTheCurrentColoursAndGoesHome) {
    gotoxy(40, 12);
    cprintf("text");
    textcolor(8);
    textbackground(4);
    clrscr();
    for (int r = 1; r <= ROWS; ++r)
        for (int c = 1; c <= COLUMNS; ++c) ASSERT_EQ(tc.cell(c, r), (Cell{' ', 8, 4}));
    EXPECT_EQ(tc.model().column(), 1);
    EXPECT_EQ(tc.model().row(), 1);
}

TEST_F(Conio, GotoxyOffTheScreenIsIgnored) {
    gotoxy(10, 5);
    // One step beyond each edge, then both coordinates negative. The position stays at 10, 5 and
    // is not clamped to the nearest cell.
    for (const auto& [c, r] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}}) {
        gotoxy(static_cast<int16_t>(c), static_cast<int16_t>(r));
        EXPECT_EQ(tc.model().column(), 10);
        EXPECT_EQ(tc.model().row(), 5);
    }
    gotoxy(80, 25);
    EXPECT_EQ(tc.model().column(), 80);
    EXPECT_EQ(tc.model().row(), 25);
}

TEST_F(Conio, CursorShapes) {
    _setcursortype(NOCURSOR);
    EXPECT_FALSE(tc.model().cursor_visible());
    // An unknown shape is ignored, so the cursor stays hidden from the call before.
    _setcursortype(9);
    EXPECT_EQ(tc.model().cursor_shape(), NOCURSOR);
    _setcursortype(NORMALCURSOR);
    EXPECT_TRUE(tc.model().cursor_visible());
    _setcursortype(SOLIDCURSOR);
    EXPECT_TRUE(tc.model().cursor_visible());
}

TEST_F(Conio, PlainOutputKeepsTheCellColours) {
    textbackground(4);
    textcolor(14);
    gotoxy(20, 4);
    cprintf("           ");
    // The current colours now differ from those of the prepared cells, which shows that print
    // changes characters only, whereas cprintf also sets colours.
    textcolor(7);
    textbackground(0);
    gotoxy(20, 4);
    EXPECT_EQ(print("- ILLEGAL -"), 11);
    EXPECT_EQ(tc.text_at(20, 4, 11), "- ILLEGAL -");
    // The character is compared with itself, so this checks the colours alone.
    for (int c = 20; c < 31; ++c) EXPECT_EQ(tc.cell(c, 4), (Cell{tc.cell(c, 4).ch, 14, 4})) << c;
    EXPECT_EQ(tc.model().column(), 31);
}

TEST_F(Conio, NewLinesAndTabsOfTheIntro) {
    // Three new lines lead from row 1 to row 4, the tabs to columns 9, 17 and 25, and three spaces
    // to column 28.
    print("\n\n\n\t\t\t   ");
    EXPECT_EQ(tc.model().column(), 28);
    EXPECT_EQ(tc.model().row(), 4);
    const struct {
        int from;
        int to;
    } tabs[] = {{1, 9}, {8, 9}, {9, 17}, {16, 17}, {72, 73}, {73, 1}, {80, 1}};
    // Tab stops are eight columns apart, and the last one is 73. From there on the next stop would
    // be 81, so the position goes to column 1 of the next row.
    for (const auto& t : tabs) {
        gotoxy(static_cast<int16_t>(t.from), 10);
        print("\t");
        EXPECT_EQ(tc.model().column(), t.to) << t.from;
        EXPECT_EQ(tc.model().row(), t.to == 1 ? 11 : 10) << t.from;
    }
    gotoxy(50, 7);
    // '\r' goes back to column 1 of the same row, so c lands there and leaves ab at columns 50 and
    // 51. '\n' also returns to column 1, one row down.
    print("ab\rc\nd");
    EXPECT_EQ(tc.text_at(1, 7, 1), "c");
    EXPECT_EQ(tc.text_at(51, 7, 1), "b");
    EXPECT_EQ(tc.text_at(1, 8, 1), "d");
    // The first backspace goes from column 2 to 1 and the other two stay there, not moving up a
    // row, so z replaces d.
    print("\b\b\bz");
    EXPECT_EQ(tc.text_at(1, 8, 1), "z");
}

TEST_F(Conio, WritingPastTheLastColumnWraps) {
    gotoxy(79, 3);
    cprintf("abc");
    EXPECT_EQ(tc.text_at(79, 3, 2), "ab");
    EXPECT_EQ(tc.text_at(1, 4, 1), "c");
    EXPECT_EQ(tc.model().column(), 2);
    EXPECT_EQ(tc.model().row(), 4);
    // The logo's last column: the position goes on to the next row.
    gotoxy(80, 14);
    // The position moves on as soon as column 80 is written, without waiting for another
    // character.
    cprintf("%c", '\\');
    EXPECT_EQ(tc.model().column(), 1);
    EXPECT_EQ(tc.model().row(), 15);
}

TEST_F(Conio, WritingPastTheLastRowScrollsUp) {
    gotoxy(1, 1);
    cprintf("top");
    gotoxy(1, 2);
    cprintf("second");
    textbackground(1);
    gotoxy(80, 25);
    // x fills the last cell and is scrolled up to row 24, y starts the new row 25, and the old top
    // row is lost. The new row is blank in the current colours, hence background 1.
    cprintf("xy");
    EXPECT_EQ(tc.text_at(1, 1, 6), "second");
    EXPECT_EQ(tc.text_at(80, 24, 1), "x");
    EXPECT_EQ(tc.text_at(1, 25, 1), "y");
    EXPECT_EQ(tc.cell(2, 25), (Cell{' ', 7, 1}));
    EXPECT_EQ(tc.model().column(), 2);
    EXPECT_EQ(tc.model().row(), 25);
    gotoxy(5, 25);
    print("\n");
    EXPECT_EQ(tc.text_at(1, 24, 1), "y");
    EXPECT_EQ(tc.model().row(), 25);
}

TEST_F(Conio, ZeroIsACharacterShownAsABlank) {
    gotoxy(2, 8);
    // The zero counts as one of the two characters written, so the output can't be measured as a
    // zero-terminated string.
    EXPECT_EQ(cprintf("%c%c", 0, 'A'), 2);
    EXPECT_EQ(tc.cell(2, 8).ch, 0);
    EXPECT_EQ(tc.cell(3, 8).ch, 'A');
    EXPECT_EQ(tc.text_at(1, 8, 4), "  A ");
}

TEST_F(Conio, LongFormattedOutput) {
    const std::string text(300, 'q');
    gotoxy(1, 1);
    // 300 characters are three full rows of 80 and 60 more on row 4, which leaves the position at
    // column 61.
    EXPECT_EQ(cprintf("%s", text.c_str()), 300);
    EXPECT_EQ(tc.text_at(1, 4, 60), std::string(60, 'q'));
    EXPECT_EQ(tc.model().column(), 61);
    EXPECT_EQ(tc.model().row(), 4);
}

TEST_F(Conio, KeysExtendedKeysAndTheEndOfInput) {
    tc.press('a');
    tc.press_extended(SCAN_UP);
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 'a');
    // An extended key takes two reads: a 0 first, then its scan code.
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(kbhit(), 1); // the scan code of a half-read extended key waits
    EXPECT_EQ(getch(), SCAN_UP);
    EXPECT_EQ(kbhit(), 0);
    // The end of input is lasting and repeats on each read. kbhit answers 0 there, so a loop that
    // only polls kbhit would never notice the end.
    EXPECT_EQ(getch(), KEY_EOF);
    EXPECT_EQ(getch(), KEY_EOF);
    EXPECT_EQ(kbhit(), 0);
}

TEST_F(Conio, KeysPressedDuringAnAnimationWait) {
    // The key is due at 1000 ms. Nine delays reach 900 and it is still hidden; the tenth reaches
    // 1000 and it is there at exactly its time.
    tc.press('k', 1000);
    for (int i = 0; i < 9; ++i) {
        delay(100);
        EXPECT_EQ(kbhit(), 0) << i;
    }
    delay(100);
    EXPECT_EQ(tc.now(), 1000);
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 'k');
    tc.press('l', 5000);
    // Waiting for a key that is due later moves the clock straight to its time, here from 1000 to
    // 5000.
    EXPECT_EQ(getch(), 'l');
    EXPECT_EQ(tc.now(), 5000);
    EXPECT_EQ(clock_ms(), 5000);
}

TEST_F(Conio, EveryKeyWaitAndPauseShowsTheModel) {
    const int64_t before = tc.frames();
    delay(30);
    tc.press('a');
    getch();
    kbhit();
    // The pause and the key wait show one frame each; the poll by kbhit adds none.
    EXPECT_EQ(tc.frames(), before + 2);
}

TEST_F(Conio, EpochSecondsFollowTheVirtualClock) {
    tc.set_epoch_seconds(1700000000);
    EXPECT_EQ(epoch_seconds(), 1700000000);
    delay(2500);
    // Part seconds are dropped: 2500 ms add 2.
    EXPECT_EQ(epoch_seconds(), 1700000002);
}

TEST(ConsoleWithoutDevice, OutputGoesToTheModelAndInputHasEnded) {
    // This test has no fixture and so no queued keys. getch has to report the end of input rather
    // than wait, while output still reaches the model that screen() returns.
    ASSERT_EQ(set_device(nullptr), nullptr);
    gotoxy(1, 1);
    cprintf("x");
    EXPECT_EQ(screen().at(1, 1).ch, 'x');
    EXPECT_EQ(getch(), KEY_EOF);
    EXPECT_EQ(kbhit(), 0);
    delay(10);
}

struct ScanInt : Conio {
    // Column 67 leaves 14 cells on the row. Longer input, such as the number of twenty digits,
    // wraps its echo onto the next row.
    ScannedInt scan(const std::string& typed) {
        tc.type(typed);
        gotoxy(67, 22);
        return scan_int();
    }
};

TEST_F(ScanInt, Numbers) {
    using S = ScannedInt::Status;
    // A number may be followed by other text, and both ends of the 16-bit range are accepted; one
    // step beyond gives out_of_range with value 0, as does a number too long for 64 bits.
    // Backspace on an empty line does nothing, and Esc discards what was typed, so 12, Esc, 4
    // reads as 4. That string is written in two pieces because the 4 would otherwise be taken as
    // part of the hexadecimal escape.
    const struct {
        const char* typed;
        S status;
        int16_t value;
    } cases[] = {
        {"5\r", S::number, 5},
        {"0\r", S::number, 0},
        {"-3\r", S::number, -3},
        {"+12\r", S::number, 12},
        {"  7\r", S::number, 7},
        {"12abc\r", S::number, 12},
        {"32767\r", S::number, 32767},
        {"-32768\r", S::number, -32768},
        {"32768\r", S::out_of_range, 0},
        {"-32769\r", S::out_of_range, 0},
        {"99999999999999999999\r", S::out_of_range, 0},
        {"abc\r", S::none, 0},
        {"-\r", S::none, 0},
        {"\r", S::none, 0},
        {"1\b2\r", S::number, 2},
        {"12\x1b"
         "4\r",
         S::number, 4},
        {"\b\b3\r", S::number, 3},
        {"4", S::number, 4}, // input ends before Enter
        {"", S::none, 0},
    };
    for (const auto& c : cases) {
        const ScannedInt got = scan(c.typed);
        EXPECT_EQ(got.status, c.status) << c.typed;
        EXPECT_EQ(got.value, c.value) << c.typed;
        // The line is consumed through its Enter, so nothing is left over for the next case.
        EXPECT_EQ(tc.keys_left(), 0u) << c.typed;
    }
}

TEST_F(ScanInt, EchoesAtTheOutputPositionAndReadsTheWholeLine) {
    textcolor(3);
    textbackground(2);
    gotoxy(67, 22);
    cprintf("      ");
    // The number ends at x, but the rest of the line must be read too, or the second scan would
    // start with x9 instead of 7.
    tc.type("15x9\r7\r");
    gotoxy(67, 22);
    const ScannedInt first = scan_int();
    EXPECT_EQ(first.value, 15);
    EXPECT_EQ(tc.text_at(67, 22, 5), "15x9 ");
    EXPECT_EQ(tc.cell(67, 22).fg, 3);
    EXPECT_EQ(tc.cell(67, 22).bg, 2);
    // Enter moves the output position to the start of the next row.
    EXPECT_EQ(tc.model().column(), 1);
    EXPECT_EQ(tc.model().row(), 23);
    EXPECT_EQ(scan_int().value, 7);
}

TEST_F(ScanInt, BackspaceErasesTheEcho) {
    gotoxy(79, 10);
    // The echo wraps, with 1 and 2 on row 10 and 3 on row 11. The two backspaces erase 3 and then
    // 2, going back across the row end, which '\b' in print does not do.
    tc.type("123\b\b\r");
    scan_int();
    EXPECT_EQ(tc.text_at(79, 10, 2), "1 ");
    EXPECT_EQ(tc.text_at(1, 11, 1), " ");
}

TEST_F(ScanInt, ExtendedKeysAndControlsAreIgnored) {
    // Both halves of an extended key must be dropped together, or its scan code could be taken for
    // a typed character.
    tc.press_extended(SCAN_UP);
    tc.type("\t8");
    tc.press_extended(SCAN_OTHER);
    tc.type("\r");
    gotoxy(10, 10);
    EXPECT_EQ(scan_int().value, 8);
    EXPECT_EQ(tc.text_at(10, 10, 2), "8 ");
}

TEST_F(ScanInt, TheLineIsLimitedAndTheEchoNeverScrolls) {
    tc.type(std::string(SCAN_LINE + 10, '1') + "\r");
    gotoxy(1, 5);
    EXPECT_EQ(scan_int().status, ScannedInt::Status::out_of_range);
    // The ten characters beyond the limit are neither stored nor echoed, which the blank after the
    // echo shows.
    EXPECT_EQ(tc.text_at(1, 5, SCAN_LINE + 1), std::string(SCAN_LINE, '1') + " ");

    gotoxy(1, 1);
    cprintf("top");
    tc.type("45\r");
    // 4 goes into column 79. Echoing 5 in the last cell would scroll the screen, so it is refused
    // and is missing from the value as well.
    gotoxy(79, 25);
    EXPECT_EQ(scan_int().value, 4); // the last cell takes no character
    EXPECT_EQ(tc.text_at(79, 24, 2), "4 ");
    EXPECT_EQ(tc.text_at(1, 1, 3), "   "); // Enter on the last row scrolled once
}

TEST_F(ScanInt, TakesAtMostTheGivenNumberOfCharacters) {
    // The limit applies to the characters held, not to the keys pressed: with 3, the keys 1, 2,
    // Backspace, 3, 4, 5 give 134. A space uses up a place, so a limit of 1 leaves no room for the
    // 5. Eleven characters from column 70 end exactly at column 80. Even with a limit of 0 the
    // line is read through Enter.
    const struct {
        int16_t most;
        std::string typed;
        std::string echoed; // from column 70 of row 5, 11 characters
        ScannedInt::Status status;
        int16_t value;
    } cases[] = {
        {3, "12345\r", "123        ", ScannedInt::Status::number, 123},
        {3, "12\b345\r", "134        ", ScannedInt::Status::number, 134},
        {11, "987654321098\r", "98765432109", ScannedInt::Status::out_of_range, 0},
        {1, " 5\r", "           ", ScannedInt::Status::none, 0},
        {0, "7\r", "           ", ScannedInt::Status::none, 0},
    };
    for (const auto& c : cases) {
        clrscr();
        tc.type(c.typed);
        gotoxy(70, 5);
        const ScannedInt got = scan_int(c.most);
        EXPECT_EQ(got.status, c.status) << c.typed;
        EXPECT_EQ(got.value, c.value) << c.typed;
        EXPECT_EQ(tc.text_at(70, 5, 11), c.echoed) << c.typed;
        EXPECT_EQ(tc.row_text(6), std::string(80, ' ')) << c.typed; // never wrapped
        EXPECT_EQ(tc.keys_left(), 0u) << c.typed;
    }
    // A limit past SCAN_LINE still takes SCAN_LINE.
    tc.type(std::string(SCAN_LINE + 10, '1') + "\r");
    gotoxy(1, 5);
    scan_int(SCAN_LINE + 5);
    EXPECT_EQ(tc.text_at(1, 5, SCAN_LINE + 1), std::string(SCAN_LINE, '1') + " ");
}

// A text line: the characters as typed, Backspace and the limit as for a
// number; Esc abandons it at once and erases its echo, and so does the end
// of input, so that only Enter gives a text.
TEST_F(Conio, ScanTextTakesTheLineOnlyWithEnter) {
    // A bare Enter gives an empty text, which is distinct from no text, and spaces at either end
    // are kept. Esc stops the reading at once, unlike in scan_int, so O-O and Enter remain as 4
    // keys. When input ends first, there is no text, but the echo stays on the screen.
    const struct {
        std::string typed;
        int16_t most;
        std::optional<std::string> text;
        std::string echoed; // from column 70 of row 5, 11 characters
        std::size_t left;   // keys not read
    } cases[] = {
        {"Nf3\r", SCAN_LINE, "Nf3", "Nf3        ", 0},
        {"  e8=N+ \r", SCAN_LINE, "  e8=N+ ", "  e8=N+    ", 0},
        {"\r", SCAN_LINE, "", "           ", 0},
        {"ex\bd5\r", SCAN_LINE, "ed5", "ed5        ", 0},
        {"g1f3g1f3\r", 5, "g1f3g", "g1f3g      ", 0},
        {"Nf3\x1bO-O\r", SCAN_LINE, std::nullopt, "           ", 4},
        {"\x1b\r", SCAN_LINE, std::nullopt, "           ", 1},
        {"Nf3", SCAN_LINE, std::nullopt, "Nf3        ", 0}, // input ends before Enter
    };
    // Keys left behind by Esc are read away at the end of each round, so that they don't run into
    // the next case.
    for (const auto& c : cases) {
        clrscr();
        tc.type(c.typed);
        gotoxy(70, 5);
        EXPECT_EQ(scan_text(c.most), c.text) << c.typed;
        EXPECT_EQ(tc.text_at(70, 5, 11), c.echoed) << c.typed;
        EXPECT_EQ(tc.keys_left(), c.left) << c.typed;
        while (tc.keys_left()) getch();
    }
    // Extended keys and controls are passed over.
    tc.press_extended(SCAN_UP);
    tc.type("\ta");
    tc.press_extended(SCAN_OTHER);
    tc.type("4\r");
    gotoxy(10, 10);
    // The tab and the extended keys leave no trace in the text, not even a blank.
    EXPECT_EQ(scan_text(), "a4");
}

} // namespace

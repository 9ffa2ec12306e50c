// The bytes sent to the terminal: colours, moves, characters, and frames that
// send only what changed.
#include <gtest/gtest.h>

#include <random>

#include "console/cp437.h"
#include "console/frame.h"
#include "vt.h"

using namespace console;
using console_test::Vt;

namespace {

// A screen with one coloured character at (column, row) on a cleared screen.
Screen one_cell(int column, int row, uint8_t ch, int fg, int bg) {
    Screen s;
    s.set_foreground(fg);
    s.set_background(bg);
    s.move_to(column, row);
    s.put(ch, Ink::current);
    s.set_foreground(LIGHTGRAY);
    s.set_background(BLACK);
    // The put has moved the output position, and a visible cursor would be sent there at the end
    // of the frame. Hiding it keeps the expected strings down to one move, one colour sequence and
    // one character.
    s.set_cursor_shape(NOCURSOR);
    return s;
}

// The frame after the terminal already shows `before`.
std::string change(const Screen& before, const Screen& after, bool utf8 = true) {
    // The writer is new in each call. The bytes of the first frame are dropped: drawing it makes
    // the writer take `before` as what the terminal shows, so the second call returns just the
    // difference.
    FrameWriter w(utf8);
    w.frame(before);
    return w.frame(after);
}

// The two numberings swap the bits for red and blue: colour 1 becomes 34 and 4 becomes 31, while
// 0, 2, 5 and 7 keep their digit. The bright colours repeat this from 90, so 9, which is 8 + 1,
// gives 94.
TEST(Frame, PaletteInTheAnsiOrder) {
    const struct {
        int colour;
        const char* sgr;
    } cases[] = {
        {0, "30"},  {1, "34"},  {2, "32"},  {3, "36"},  {4, "31"},  {5, "35"},
        {6, "33"},  {7, "37"},  {8, "90"},  {9, "94"},  {10, "92"}, {11, "96"},
        {12, "91"}, {13, "95"}, {14, "93"}, {15, "97"},
    };
    Screen blank;
    blank.set_cursor_shape(NOCURSOR);
    for (const auto& c : cases) {
        const std::string got = change(blank, one_cell(5, 3, 'X', c.colour, 0));
        // The terminal move names the row before the column, the reverse of one_cell. No
        // background is sent, because painting the blank screen has already left it black.
        EXPECT_EQ(got, std::string("\x1b[3;5H\x1b[") + c.sgr + "mX") << c.colour;
    }
    const int backgrounds[8] = {40, 44, 42, 46, 41, 45, 43, 47};
    // Black is left out, as it would add no background code. Foreground 37 is expected even for
    // light gray, since the blanks of the first frame never set a foreground.
    for (int bg = 1; bg < 8; ++bg) {
        const std::string got = change(blank, one_cell(5, 3, 'X', 7, bg));
        EXPECT_EQ(got, "\x1b[3;5H\x1b[37;" + std::to_string(backgrounds[bg]) + "mX") << bg;
    }
}

TEST(Frame, FirstFrameRepaintsEverything) {
    Screen s;
    s.set_cursor_shape(NOCURSOR);
    FrameWriter w(true);
    const std::string first = w.frame(s);
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    // The order matters: attributes are reset and the cursor hidden before the screen is cleared,
    // and the first blank comes after its background is set.
    EXPECT_EQ(first.rfind("\x1b[0m\x1b[?25l\x1b[2J\x1b[1H\x1b[40m ", 0), 0u);
    EXPECT_EQ(w.frame(s), "");
    // Forgetting what the terminal shows makes the same screen come out in full again, byte for
    // byte like the first frame.
    w.invalidate();
    EXPECT_EQ(w.frame(s), first);
}

TEST(Frame, OneChangedCellSendsOnlyThatCell) {
    Screen before;
    before.set_cursor_shape(NOCURSOR);
    Screen after = before;
    after.move_to(40, 12);
    after.set_foreground(8);
    after.set_background(7);
    after.put('P', Ink::current);
    EXPECT_EQ(change(before, after), "\x1b[12;40H\x1b[90;47mP");
}

// After "a" in column 10 the terminal's cursor stands in 11, so one step reaches "b" in 12. That
// leaves it in 13, and three steps reach "c" in 16. The colour is sent once because the three
// cells share it.
TEST(Frame, NearbyCellsAreReachedByMovingForward) {
    Screen before;
    before.set_cursor_shape(NOCURSOR);
    Screen after = before;
    after.move_to(10, 2);
    after.write("a", 1, Ink::current);
    after.move_to(12, 2);
    after.write("b", 1, Ink::current);
    after.move_to(16, 2);
    after.write("c", 1, Ink::current);
    EXPECT_EQ(change(before, after), "\x1b[2;10H\x1b[37ma\x1b[Cb\x1b[3Cc");
}

TEST(Frame, BlanksNeedNoForeground) {
    Screen before;
    before.set_cursor_shape(NOCURSOR);
    Screen after = before;
    after.set_foreground(12);
    after.move_to(1, 1);
    after.write("   ", 3, Ink::current);
    // The three cells now hold another foreground, but a blank shows none of it, so nothing is
    // sent. A new background does show, and below it goes out without a foreground code.
    EXPECT_EQ(change(before, after), "");
    after.set_background(4);
    after.move_to(1, 1);
    after.write("  ", 2, Ink::current);
    EXPECT_EQ(change(before, after), "\x1b[1H\x1b[41m  ");
}

TEST(Frame, CursorShownAtTheOutputPosition) {
    Screen s;
    s.set_cursor_shape(NOCURSOR);
    FrameWriter w(true);
    // This call takes the full repaint out of the way, so that the strings below hold cursor
    // changes alone.
    w.frame(s);
    s.set_cursor_shape(NORMALCURSOR);
    s.move_to(52, 20);
    // The cursor is moved before it is shown, so it does not appear at its old place first. Once
    // visible, a step from column 52 to 53 needs just the short move forward, and hiding it needs
    // no move.
    EXPECT_EQ(w.frame(s), "\x1b[20;52H\x1b[?25h");
    s.move_to(53, 20);
    EXPECT_EQ(w.frame(s), "\x1b[C");
    s.set_cursor_shape(NOCURSOR);
    EXPECT_EQ(w.frame(s), "\x1b[?25l");
}

TEST(Frame, FrameCharactersInUtf8AndAscii) {
    const struct {
        uint8_t ch;
        const char* utf8;
        char ascii;
    } cases[] = {
        {201, "\u2554", '+'}, {205, "\u2550", '='}, {187, "\u2557", '+'}, {186, "\u2551", '|'},
        {200, "\u255A", '+'}, {188, "\u255D", '+'}, {196, "\u2500", '-'}, {179, "\u2502", '|'},
        {218, "\u250C", '+'}, {219, "\u2588", '#'}, {130, "\u00E9", 'e'}, {0, " ", ' '},
        {1, "\u263A", 'o'},   {'A', "A", 'A'},      {255, " ", ' '},      {127, "\u2302", '^'},
    };
    Screen blank;
    blank.set_cursor_shape(NOCURSOR);
    for (const auto& c : cases) {
        const Screen s = one_cell(8, 6, c.ch, 9, 0);
        // Codes 0 and 255 are drawn as blanks, so on a blank screen their frame has nothing to
        // send. The empty prefix marks them, and they are checked through append_glyph alone.
        const std::string prefix = c.ch == 0 || c.ch == 255 ? "" : "\x1b[6;8H\x1b[94m";
        if (!prefix.empty()) {
            EXPECT_EQ(change(blank, s, true), prefix + c.utf8) << int(c.ch);
            EXPECT_EQ(change(blank, s, false), prefix + c.ascii) << int(c.ch);
        }
        std::string out;
        append_glyph(out, c.ch, true);
        EXPECT_EQ(out, c.utf8) << int(c.ch);
    }
}

TEST(Frame, NoCharacterIsSentAsAControlByte) {
    for (int ch = 0; ch < 256; ++ch) {
        for (const bool utf8 : {true, false}) {
            std::string out;
            append_glyph(out, static_cast<uint8_t>(ch), utf8);
            ASSERT_FALSE(out.empty());
            for (const char b : out) {
                // Plain char may be signed, which would make UTF-8 bytes from 0x80 up negative and
                // fail the test against 0x20.
                const auto u = static_cast<unsigned char>(b);
                EXPECT_TRUE(u >= 0x20 && u != 0x7f) << ch << " utf8 " << utf8;
                if (!utf8) {
                    EXPECT_LT(u, 0x7f) << ch;
                }
            }
        }
    }
}

// Random drawing, frame after frame: what a terminal shows is the model.
TEST(Frame, TheTerminalAlwaysShowsTheModel) {
    // The fixed seed gives the same numbers on every run, so a failure can be repeated. The second
    // pass goes on with the same generator and thus draws other screens.
    std::mt19937 rng(7);
    for (const bool utf8 : {true, false}) {
        Screen s;
        FrameWriter w(utf8);
        // The emulated terminal lives as long as the writer and gets nothing but its output. A
        // change the writer wrongly skips stays visible as a difference in the comparison.
        Vt vt;
        for (int step = 0; step < 300; ++step) {
            const int n = static_cast<int>(rng() % 40);
            for (int i = 0; i < n; ++i) {
                s.move_to(static_cast<int>(rng() % 80) + 1, static_cast<int>(rng() % 25) + 1);
                s.set_foreground(static_cast<int>(rng() % 16));
                s.set_background(static_cast<int>(rng() % 8));
                s.put(static_cast<uint8_t>(rng() % 256), Ink::current);
            }
            s.set_cursor_shape(static_cast<int>(rng() % 3));
            // Steps 0, 97, 194 and 291 force a full repaint in the midst of the small updates.
            if (step % 97 == 0) w.invalidate();
            vt.feed(w.frame(s));
            ASSERT_TRUE(vt.unknown().empty()) << vt.unknown().front();
            for (int r = 1; r <= ROWS; ++r) {
                for (int c = 1; c <= COLUMNS; ++c) {
                    const Cell& cell = s.at(c, r);
                    // The expected glyph comes from append_glyph, because the terminal receives
                    // the drawn form and not the raw code: code 0 arrives as a space.
                    std::string glyph;
                    append_glyph(glyph, cell.ch, utf8);
                    ASSERT_EQ(vt.at(c, r).glyph, glyph) << c << "," << r;
                    ASSERT_EQ(vt.at(c, r).bg, cell.bg) << c << "," << r;
                    // The writer may leave out the foreground of a blank, so the two sides can
                    // differ there without a visible difference.
                    if (glyph != " ") {
                        ASSERT_EQ(vt.at(c, r).fg, cell.fg) << c << "," << r;
                    }
                }
            }
            ASSERT_EQ(vt.cursor_visible(), s.cursor_visible());
            // A hidden cursor may stand wherever the last output left it, so its position is
            // compared only while it shows.
            if (s.cursor_visible()) {
                ASSERT_EQ(vt.column(), s.column());
                ASSERT_EQ(vt.row(), s.row());
            }
        }
    }
}

} // namespace

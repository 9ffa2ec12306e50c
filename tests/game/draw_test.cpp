// The console state record, the board and the large glyphs.
#include <gtest/gtest.h>

#include <cstring>

#include "board/hash.h"
#include "board/position.h"
#include "console/conio.h"
#include "game/draw.h"
#include "game/game.h"
#include "game_screen.h"
#include "test_console.h"

using namespace console;
using namespace game;
using console_test::drawn;

namespace {

// Checks the playing screen's drawing by calling its routines on a hand-filled record and reading
// the characters and colours back from a simulated console. The setup before each test starts a
// new game, blanks the record's move text and clears the screen. A test then changes the record's
// cursor, orientation or text and draws. Board cells are numbered by where they stand on the
// screen, while the move text names real squares, so the turned-board tests compare the two
// numberings.
struct Draw : ::testing::Test {
    void SetUp() override {
        session.engine().new_game();
        au = new_game_view(au1{});
        std::memset(au.s, ' ', sizeof au.s);
        // The colours must be set before clrscr, which fills the screen with them: later checks
        // recognise a cell that was never written by its 7 on 0.
        textcolor(7);
        textbackground(0);
        clrscr();
    }
    static int column_of(int k) { return console_test::cell_column(k); }
    static int row_of(int k) { return console_test::cell_row(k); }
    std::string cell_text(int k) const { return console_test::cell_text(tc.model(), k); }
    void expect_cell(int k, const char* text, uint8_t fg, uint8_t bg) const {
        console_test::expect_cell(tc.model(), k, text, fg, bg);
    }
    // Copies the terminator too but leaves the rest of au.s as it was. The text and its terminator
    // must fit in au.s, as no length is checked here.
    void set_text(const char* text) { std::memcpy(au.s, text, std::strlen(text) + 1); }
    std::string glyph_at(int left) const { return console_test::glyph_at(tc.model(), left); }

    TestConsole tc;
    Session session;
    au1 au{};
};

TEST_F(Draw, StartRecord) {
    au1 before{};
    // A value other than zero, so that finding 3 again shows that preps1 carries this field over
    // from its argument.
    before.uu = 3;
    const au1 r = session.preps1(before);
    EXPECT_EQ(r.uu, 3);
    // Cells count from the top left, eight to a row: 52 is 6 * 8 + 4, e2, and 11 is 1 * 8 + 3, d7.
    EXPECT_EQ(r.crs[board::LIGHT], 52);
    EXPECT_EQ(r.crs[board::DARK], 11);
    EXPECT_EQ(r.rx, 0);
    EXPECT_EQ(r.cmpsd, board::EMPTY);
    for (const char c : r.s) EXPECT_EQ(c, ' ');
}

TEST_F(Draw, CellAndSquare) {
    EXPECT_EQ(oriented(au.rx, 0), 0);
    EXPECT_EQ(oriented(au.rx, 52), 52);
    au.rx = 1;
    // Turning maps cell k to 63 - k, so 11 gives 52, and applying it twice gives k back.
    EXPECT_EQ(oriented(au.rx, 0), 63);
    EXPECT_EQ(oriented(au.rx, 11), 52);
}

TEST_F(Draw, InitialPosition) {
    prnx1(session.engine(), au);
    expect_cell(0, " R ", 9, 4);
    expect_cell(52, " P ", 8, 7);
    expect_cell(63, " R ", 12, 4);
    expect_cell(1, " N ", 9, 1);
    expect_cell(4, " K ", 9, 4);
    expect_cell(59, " Q ", 12, 4);
    expect_cell(60, " K ", 12, 1);
    // For an empty cell the foreground argument has no effect: expect_cell compares it only where
    // a character is not blank.
    expect_cell(16, "   ", 0, 4);
    expect_cell(17, "   ", 0, 1);
    expect_cell(51, " P ", 12, 1);
    EXPECT_EQ(tc.text_at(28, 6, 24), " R  N  B  Q  K  B  N  R ");
    EXPECT_EQ(tc.text_at(28, 13, 24), " R  N  B  Q  K  B  N  R ");
    // The board fills columns 28 to 51, eight cells of three, so columns 27 and 52 just outside it
    // must keep the cleared colours.
    EXPECT_EQ(tc.cell(27, 6), (Cell{' ', 7, 0}));
    EXPECT_EQ(tc.cell(52, 13), (Cell{' ', 7, 0}));
    // The colours of cell 63 are still in force.
    EXPECT_EQ(tc.model().foreground(), 12);
    EXPECT_EQ(tc.model().background(), 4);
}

TEST_F(Draw, EveryCellHasItsSquareColour) {
    au.crs[board::LIGHT] = 99; // no cursor on the board
    prnx1(session.engine(), au);
    for (int k = 0; k < 64; ++k) {
        // Row plus column is even on a light square: cell 0 gives 0, cell 1 gives 1, cell 63 gives
        // 14.
        const bool light = (k / 8 + k % 8) % 2 == 0;
        EXPECT_EQ(tc.cell(column_of(k), row_of(k)).bg, light ? 4 : 1) << k;
    }
}

TEST_F(Draw, TurnedBoard) {
    au.rx = 1;
    au.crs[board::LIGHT] = 99;
    prnx1(session.engine(), au);
    expect_cell(0, " R ", 12, 4);
    expect_cell(63, " R ", 9, 4);
    // Cell 3 shows square 63 - 3 = 60, e1, hence LIGHT's king. The turn leaves each cell's
    // background alone, since row plus column becomes 14 minus itself and stays even or odd.
    expect_cell(3, " K ", 12, 1);
    expect_cell(59, " K ", 9, 4);
    EXPECT_EQ(tc.text_at(28, 7, 24), " P  P  P  P  P  P  P  P ");
}

TEST_F(Draw, TurnedCursorStandsOnTheSameSquare) {
    au.rx = 1;
    au.crs[board::LIGHT] = 11;
    prnx1(session.engine(), au);
    expect_cell(11, " P ", 8, 7); // e2, in the board's second row
    EXPECT_EQ(row_of(11), 7);
    expect_cell(52, " P ", 9, 4); // d7 of DARK
}

TEST_F(Draw, CursorOnEmptyCell) {
    au.crs[board::LIGHT] = 36;
    textcolor(5);
    prnx1(session.engine(), au);
    expect_cell(36, "   ", 0, 7);
    expect_cell(52, " P ", 12, 4);
}

TEST_F(Draw, DarkSideCursor) {
    // The initial placement with DARK to move.
    ASSERT_FALSE(
        session.engine().set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"));
    prnx1(session.engine(), au);
    expect_cell(11, " P ", 0, 7);
    // LIGHT's cursor is still on cell 52, yet the cell has its ordinary colours: only the cursor
    // of the side to move is drawn.
    expect_cell(52, " P ", 12, 4);
    session.engine().new_game();
}

TEST_F(Draw, GlyphsOfE2E4) {
    set_text("e2e4");
    cary1(au, 0);
    EXPECT_EQ(glyph_at(13), drawn(be));
    EXPECT_EQ(glyph_at(27), drawn(b2));
    // Step 1 covers 25 columns from 42: two glyphs of 11 with a gap of 3.
    EXPECT_EQ(tc.text_at(42, 18, 25), std::string(25, ' '));
    cary1(au, 1);
    EXPECT_EQ(glyph_at(42), drawn(be));
    EXPECT_EQ(glyph_at(56), drawn(b4));
    EXPECT_EQ(glyph_at(13), drawn(be)); // step 0 untouched
    // Table characters are drawn two columns apart, so the top row "()()()" puts its opening
    // brackets at 13, 17 and 21 and its closing ones at 15, 19 and 23.
    for (const int c : {13, 17, 21}) {
        EXPECT_EQ(tc.cell(c, 18), (Cell{'(', 9, 0})) << c;
    }
    for (const int c : {15, 19, 23}) {
        EXPECT_EQ(tc.cell(c, 18), (Cell{')', 8, 0})) << c;
    }
    // Blanks keep the last colour set; columns in between are never written.
    EXPECT_EQ(tc.cell(13, 19), (Cell{'(', 9, 0}));
    EXPECT_EQ(tc.cell(17, 19), (Cell{' ', 8, 0}));
    EXPECT_EQ(tc.cell(14, 18), (Cell{' ', 7, 0}));
    // The last glyph starts at column 56 and its sixth character lands on 66, which leaves the
    // cursor one further on, in the bottom row.
    EXPECT_EQ(tc.model().column(), 67);
    EXPECT_EQ(tc.model().row(), 22);
}

TEST_F(Draw, ShiftedPairGlyphs) {
    set_text("c7");
    cary1(au, 0);
    EXPECT_EQ(glyph_at(13), drawn(bc));
    EXPECT_EQ(glyph_at(27), drawn(b7));
    EXPECT_EQ(tc.text_at(13, 18, 11), "  ( ) ( )  ");
}

TEST_F(Draw, TurnedGlyphsNameTheRealSquare) {
    set_text("e2e4");
    au.rx = 1;
    cary1(au, 0);
    cary1(au, 1);
    EXPECT_EQ(glyph_at(13), drawn(be));
    EXPECT_EQ(glyph_at(27), drawn(b2));
    EXPECT_EQ(glyph_at(42), drawn(be));
    EXPECT_EQ(glyph_at(56), drawn(b4));
}

TEST_F(Draw, LabelsNameTheSquaresBesideThemInEitherOrientation) {
    const struct {
        int16_t rx;
        const char* files; // left to right
        const char* ranks; // top to bottom
        const char* lit;   // the labels of cursor cell 11
    } cases[] = {
        {0, "abcdefgh", "87654321", "d7"},
        {1, "hgfedcba", "12345678", "e2"},
    };
    for (const auto& c : cases) {
        clrscr();
        au.rx = c.rx;
        // The cursor is kept as a screen cell, so the same 11 lights d7 on the unturned board and
        // 63 - 11 = 52, e2, on the turned one.
        au.crs[board::LIGHT] = 11;
        draw_labels(session.engine(), au);
        std::string files, ranks;
        for (int i = 0; i < 8; ++i) {
            files += static_cast<char>(tc.cell(file_label_column(i), FILE_LABEL_ROW).ch);
            ranks += static_cast<char>(tc.cell(RANK_LABEL_COLUMN, BOARD_TOP + i).ch);
        }
        EXPECT_EQ(files, c.files) << c.rx;
        EXPECT_EQ(ranks, c.ranks) << c.rx;
        // The labels of the cursor's screen column and row are lit, and name
        // its square.
        EXPECT_EQ(console_test::lit_labels(tc.model()), c.lit) << c.rx;
    }
}

TEST_F(Draw, FifthCharacterIsIgnored) {
    set_text("e7e8q");
    cary1(au, 1);
    const std::string with = glyph_at(42) + glyph_at(56);
    set_text("e7e8");
    // Without this clearing, glyphs left from the first drawing could satisfy the comparison.
    clrscr();
    cary1(au, 1);
    EXPECT_EQ(glyph_at(42) + glyph_at(56), with);
    EXPECT_EQ(glyph_at(56), drawn(b8));
}

TEST_F(Draw, CharacterWithoutGlyphShowsBlanks) {
    // Real glyphs are drawn first so that the blanks for "z9" have something to overwrite.
    set_text("e2");
    cary1(au, 0);
    set_text("z9");
    cary1(au, 0);
    EXPECT_EQ(tc.text_at(13, 18, 25), std::string(25, ' '));
    EXPECT_EQ(tc.text_at(13, 22, 25), std::string(25, ' '));
    set_text("a ");
    cary1(au, 0);
    EXPECT_EQ(glyph_at(13), drawn(ba));
    EXPECT_EQ(glyph_at(27), drawn(std::string(30, ' ').c_str()));
}

TEST_F(Draw, GlyphTables) {
    const char* tables[16] = {ba, bb, bc, bd, be, bf, bg, bh, b1, b2, b3, b4, b5, b6, b7, b8};
    for (const char* t : tables) {
        // A glyph is 5 rows of 6 characters. The arrays hold 32 bytes, so both index 30 and index
        // 31 are zero.
        EXPECT_EQ(std::strlen(t), 30u) << t;
        EXPECT_EQ(t[31], '\0');
    }
    static_assert(sizeof ba == 32 && sizeof b8 == 32);
    EXPECT_STREQ(be, "()()()()    ()()  ()    ()()()");
    EXPECT_STREQ(b7, "()()()    ()   ()   ()    ()  ");
}

TEST_F(Draw, Toint) {
    set_text("e2e4");
    EXPECT_EQ(toint(au, 0), 52);
    EXPECT_EQ(toint(au, 1), 36);
    // Turning the board must not change the result: toint gives the real square of the text, not
    // the cell where it is shown.
    au.rx = 1;
    EXPECT_EQ(toint(au, 0), 52);
    EXPECT_EQ(toint(au, 1), 36);
    set_text("a8h1");
    EXPECT_EQ(toint(au, 0), 0);
    EXPECT_EQ(toint(au, 1), 63);
}

} // namespace

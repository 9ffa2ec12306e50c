/*
 * Paints the board, its edge labels and the large move text straight onto the console, through the
 * console's current position and colours. The board and labels take the side to move from the
 * engine, and with it which of the record's two cursors to mark. The record comes by value, so
 * drawing never changes the caller's cursor, orientation or move text.
 */
#include "game/draw.h"

#include "console/colors.h"
#include "console/conio.h"
#include "game/layout.h"

namespace game {

using namespace console;

namespace {

// Gives null for a character outside a to h and 1 to 8, which the caller must test before copying.
const char* glyph(char c) {
    static constexpr const char* letters[8] = {ba, bb, bc, bd, be, bf, bg, bh};
    static constexpr const char* digits[8] = {b1, b2, b3, b4, b5, b6, b7, b8};
    if (c >= 'a' && c <= 'h') return letters[c - 'a'];
    if (c >= '1' && c <= '8') return digits[c - '1'];
    return nullptr;
}

} // namespace

void prnx1(const engine::Engine& e, au1 au) {
    for (int16_t cell = 0; cell < 64; ++cell) {
        const int16_t sq = oriented(au.rx, cell);
        // The colour follows the screen cell, not the square: cell 0 is red, cells 1 and 8 blue.
        textbackground((cell % 2) != ((cell & 8) == 0) ? RED : BLUE);
        if (cell == au.crs[e.side()]) {
            textbackground(LIGHTGRAY);
            if (e.color(sq) == engine::LIGHT) textcolor(DARKGRAY);
            if (e.color(sq) == engine::DARK) textcolor(BLACK);
        } else {
            if (e.color(sq) == engine::LIGHT) textcolor(LIGHTRED);
            if (e.color(sq) == engine::DARK) textcolor(LIGHTBLUE);
        }
        gotoxy(cell_column(cell), cell_row(cell));
        if (e.color(sq) == engine::EMPTY)
            cprintf("   ");
        else
            cprintf(" %c ", engine::Engine::piece_letter(e.piece(sq)));
    }
}

void draw_labels(const engine::Engine& e, au1 au) {
    const int16_t cursor = au.crs[e.side()];
    textcolor(LIGHTGRAY);
    textbackground(BLACK);
    for (int16_t i = 0; i < 8; ++i) {
        textcolor(cursor % 8 == i ? LIGHTGRAY : DARKGRAY);
        gotoxy(file_label_column(i), FILE_LABEL_ROW);
        cprintf("%c", au.rx ? 'h' - i : 'a' + i);
        // Screen rows count from the top, labels from the bottom: cursor 52 is column 4, row 6, so
        // i = 4 and i = 1 light up.
        textcolor(cursor / 8 == 7 - i ? LIGHTGRAY : DARKGRAY);
        gotoxy(RANK_LABEL_COLUMN, rank_label_row(i));
        cprintf("%d", au.rx ? 8 - i : i + 1);
    }
}

void cary1(au1 au, int16_t hx) {
    char z[32]; // the glyph being drawn
    textbackground(BLACK);
    for (int16_t br = 0; br < 2; ++br) {   // br: 0 the file, 1 the rank
        const char os = au.s[2 * hx + br]; // os: the character spelled out
        // Blanks first, so an unknown character wipes the glyph drawn there before.
        for (char& c : z) c = ' ';
        if (const char* g = glyph(os))
            for (int i = 0; i < 32; ++i) z[i] = g[i];
        // a1: the glyph's character, drawn at column x1, row y1.
        for (int16_t a1 = 0; a1 < GLYPH_ROWS * GLYPH_WIDTH; ++a1) {
            // Character 8 lands 4 columns right and 1 row down.
            const auto x1 = static_cast<int16_t>(glyph_column(hx, br) + 2 * (a1 % GLYPH_WIDTH));
            const auto y1 = static_cast<int16_t>(GLYPH_TOP + a1 / GLYPH_WIDTH);
            if (z[a1] == '(') textcolor(LIGHTBLUE);
            if (z[a1] == ')') textcolor(DARKGRAY);
            gotoxy(x1, y1);
            cprintf("%c", z[a1]);
        }
    }
}

int16_t toint(au1 au, int16_t str1) {
    return static_cast<int16_t>(engine::text_square(au.s + 2 * str1));
}

} // namespace game

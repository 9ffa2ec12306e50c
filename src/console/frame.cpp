/*
 * Compares each cell of the model with a record of what was last put out and builds one string for
 * those that look different: a cursor move and a colour change, both left out when the tracked
 * terminal state makes them needless, then the glyph. The record changes while the string is
 * built, not when it is sent, so a caller must send each frame whole and in order, or call
 * invalidate before the next.
 */
#include "console/frame.h"

#include "console/cp437.h"

namespace console {

namespace {

// Swaps the red and blue bits: palette 1 (blue) gives 4 and 3 gives 6, while 0, 2, 5 and 7 stay.
constexpr int ansi_order[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Characters whose foreground colour cannot be seen.
bool blank(uint8_t ch) {
    return ch == 0 || ch == ' ' || ch == 255;
}

bool looks_same(const Cell& a, const Cell& b) {
    if (a.bg != b.bg) return false;
    if (blank(a.ch) && blank(b.ch)) return true;
    return a.ch == b.ch && a.fg == b.fg;
}

void append_number(std::string& out, int n) {
    out += std::to_string(n);
}

} // namespace

int ansi_colour(int colour) {
    return ansi_order[colour & 7];
}

void FrameWriter::move(std::string& out, int column, int row) {
    if (row == row_ && column == column_) return;
    // A short step right on the same row goes as a relative move: column 5 to 8 gives ESC [ 3 C.
    // Column 0 (not known) forces the absolute form.
    if (row == row_ && column_ != 0 && column > column_ && column - column_ < 10) {
        out += "\x1b[";
        if (column - column_ > 1) append_number(out, column - column_);
        out += 'C';
    } else {
        out += "\x1b[";
        append_number(out, row);
        if (column > 1) {
            out += ';';
            append_number(out, column);
        }
        out += 'H';
    }
    column_ = column;
    row_ = row;
}

void FrameWriter::colours(std::string& out, const Cell& cell, bool blank_cell) {
    // A blank cell leaves fg_ as it is, so that it still names the colour the terminal really has.
    const bool fg_needed = !blank_cell && cell.fg != fg_;
    const bool bg_needed = cell.bg != bg_;
    if (!fg_needed && !bg_needed) return;
    out += "\x1b[";
    if (fg_needed) {
        // Colour 12 has low bits 4, so it gives 90 + 1 = 91.
        append_number(out, (cell.fg < 8 ? 30 : 90) + ansi_colour(cell.fg));
        fg_ = cell.fg;
    }
    if (bg_needed) {
        if (fg_needed) out += ';';
        append_number(out, 40 + ansi_colour(cell.bg));
        bg_ = cell.bg;
    }
    out += 'm';
}

std::string FrameWriter::frame(const Screen& screen) {
    std::string out;
    const bool repaint = !valid_;
    if (repaint) {
        out += "\x1b[0m\x1b[?25l\x1b[2J";
        cursor_shown_ = false;
        column_ = row_ = 0;
        fg_ = bg_ = -1;
        valid_ = true;
    }
    const bool cursor = screen.cursor_visible();
    if (!cursor && cursor_shown_) {
        out += "\x1b[?25l";
        cursor_shown_ = false;
    }
    for (int r = 1; r <= ROWS; ++r) {
        for (int c = 1; c <= COLUMNS; ++c) {
            const Cell& cell = screen.at(c, r);
            Cell& old = shown_[(r - 1) * COLUMNS + (c - 1)];
            if (!repaint && looks_same(cell, old)) continue;
            move(out, c, r);
            colours(out, cell, blank(cell.ch));
            append_glyph(out, cell.ch, utf8_);
            old = cell;
            // At the last column the terminal's cursor stays put (automatic
            // wrap is off) and some terminals keep a pending wrap: move
            // explicitly next time.
            column_ = c < COLUMNS ? c + 1 : 0;
        }
    }
    if (cursor) {
        move(out, screen.column(), screen.row());
        if (!cursor_shown_) out += "\x1b[?25h";
        cursor_shown_ = true;
    }
    return out;
}

} // namespace console

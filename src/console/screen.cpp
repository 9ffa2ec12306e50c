/*
 * Keeps the cells and the output position in step as text comes in: write acts on the control
 * characters itself and hands the other bytes to put, and both use new_line, the one place that
 * scrolls. The output position stays within the screen between calls, and put relies on this when
 * it indexes the cell without a check.
 */
#include "console/screen.h"

#include <algorithm>

namespace console {

Screen::Screen() {
    clear();
}

std::string Screen::row_text(int row) const {
    std::string text;
    for (int c = 1; c <= COLUMNS; ++c) {
        const uint8_t ch = at(c, row).ch;
        text += ch == 0 ? ' ' : static_cast<char>(ch);
    }
    return text;
}

void Screen::clear() {
    cells_.fill(Cell{' ', fg_, bg_});
    column_ = 1;
    row_ = 1;
}

void Screen::move_to(int column, int row) {
    if (column < 1 || column > COLUMNS || row < 1 || row > ROWS) return;
    column_ = static_cast<int16_t>(column);
    row_ = static_cast<int16_t>(row);
}

void Screen::set_cursor_shape(int shape) {
    if (shape == NOCURSOR || shape == SOLIDCURSOR || shape == NORMALCURSOR)
        cursor_ = static_cast<int16_t>(shape);
}

void Screen::new_line() {
    column_ = 1;
    if (row_ < ROWS) {
        ++row_;
        return;
    }
    // The ranges overlap, which std::copy allows here because the destination starts before the
    // source.
    std::copy(cells_.begin() + COLUMNS, cells_.end(), cells_.begin());
    std::fill(cells_.end() - COLUMNS, cells_.end(), Cell{' ', fg_, bg_});
}

void Screen::put(uint8_t ch, Ink ink) {
    Cell& cell = cells_[index(column_, row_)];
    cell.ch = ch;
    if (ink == Ink::current) {
        cell.fg = fg_;
        cell.bg = bg_;
    }
    // The wrap is not delayed: a character put at column 80 of row 25 scrolls the screen at once.
    if (column_ < COLUMNS)
        ++column_;
    else
        new_line();
}

void Screen::write(const char* text, std::size_t length, Ink ink) {
    for (std::size_t i = 0; i < length; ++i) {
        const auto ch = static_cast<uint8_t>(text[i]);
        switch (ch) {
        case '\n':
            new_line();
            break;
        case '\r':
            column_ = 1;
            break;
        case '\b':
            if (column_ > 1) --column_;
            break;
        case '\t': {
            // Columns 1 to 8 give 9 and column 9 gives 17; from column 73 on the result is 81,
            // past the edge.
            const int next = (column_ - 1) / 8 * 8 + 9;
            if (next > COLUMNS)
                new_line();
            else
                column_ = static_cast<int16_t>(next);
            break;
        }
        default:
            put(ch, ink);
        }
    }
}

} // namespace console

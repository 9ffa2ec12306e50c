// The 80 x 25 text screen that the front end draws on: each cell a
// code-page-437 character with a foreground (0-15) and a background (0-7)
// colour, the output position, the current colours and the cursor shape.
//
// Text goes in like a PC teletype: each character is written at the output
// position, which then moves one column on. Past column 80 it wraps to column
// 1 of the next row; past row 25 the screen scrolls up one row and the new
// lowest row is blank in the current colours. New line goes to column 1 of
// the next row (scrolling the same way), carriage return to column 1 of the
// row, backspace one column back (not past column 1), tab to the next column
// that is a multiple of 8 plus 1 without writing the cells it passes. Every
// other byte, 0 included, is a character. Nothing is ever written outside the
// 80 x 25 cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/colors.h"

namespace console {

constexpr int16_t COLUMNS = 80;
constexpr int16_t ROWS = 25;

// Cursor shapes.
constexpr int16_t NOCURSOR = 0;
constexpr int16_t SOLIDCURSOR = 1;
constexpr int16_t NORMALCURSOR = 2;

struct Cell {
    uint8_t ch;
    uint8_t fg;
    uint8_t bg;

    friend constexpr bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 3);

// Whether written text takes the current colours or keeps the cell's own.
enum class Ink : uint8_t { current, keep };

class Screen {
  public:
    // Blank in light gray on black, output position (1, 1), normal cursor:
    // a PC console as the program finds it.
    Screen();

    // The cell at 1-based (column, row); both must be in range.
    const Cell& at(int column, int row) const { return cells_[index(column, row)]; }
    // The characters of one row as text, 0 shown as a blank.
    std::string row_text(int row) const;

    int16_t column() const { return column_; }
    int16_t row() const { return row_; }
    uint8_t foreground() const { return fg_; }
    uint8_t background() const { return bg_; }
    int16_t cursor_shape() const { return cursor_; }
    bool cursor_visible() const { return cursor_ != NOCURSOR; }

    // Blanks in the current colours everywhere; output position (1, 1).
    void clear();
    // Sets the output position; a position off the screen is ignored.
    void move_to(int column, int row);
    // Low four bits.
    void set_foreground(int colour) { fg_ = static_cast<uint8_t>(colour & 15); }
    // Low three bits.
    void set_background(int colour) { bg_ = static_cast<uint8_t>(colour & 7); }
    // NOCURSOR, SOLIDCURSOR or NORMALCURSOR; other values are ignored.
    void set_cursor_shape(int shape);

    // Writes text as described above.
    void write(const char* text, std::size_t length, Ink ink);
    void put(uint8_t ch, Ink ink);

    friend bool operator==(const Screen&, const Screen&) = default;

  private:
    static int index(int column, int row) { return (row - 1) * COLUMNS + (column - 1); }
    void new_line();

    std::array<Cell, COLUMNS * ROWS> cells_;
    int16_t column_ = 1;
    int16_t row_ = 1;
    uint8_t fg_ = LIGHTGRAY;
    uint8_t bg_ = BLACK;
    int16_t cursor_ = NORMALCURSOR;
};

} // namespace console

// A small terminal emulator for the tests: it understands exactly the escape
// sequences the console sends (cursor position and forward, colours, erase,
// cursor shown or hidden, alternate screen, automatic wrap, scrolling on a new
// line at the lowest row) and records any
// other, so that tests can read back what a terminal would show.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/frame.h"

namespace console_test {

// Replays the bytes a program wrote to its terminal and keeps the screen they would leave, so that
// tests can compare cells, cursor and mode flags. Bytes given to feed() go through step(), which
// handles control bytes itself, hands escape sequences to escape() and sends the rest to put().
// Escape sequences change the cursor, the current colours or the flags; put(), erase() and
// scroll_up() then write cells in those colours. Input that is not understood changes no cell and
// goes into the unknown() list.
struct VtCell {
    std::string glyph = " ";
    int fg = -1; // palette colour, -1 for the terminal's default
    int bg = -1;
};

class Vt {
  public:
    static constexpr int columns = 80;
    static constexpr int rows = 25;

    Vt() { erase(); }

    // A sequence cut off at the end of `bytes` is recorded as unfinished and not continued by the
    // next call, so pass the output whole.
    void feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) i = step(bytes, i);
    }

    // Both coordinates count from 1 and are not checked: (40, 12) is index 11 * 80 + 39 = 919.
    const VtCell& at(int column, int row) const { return cells_[(row - 1) * columns + column - 1]; }
    // Offsets into the result are bytes, not columns: six frame characters of three bytes each
    // fill 18 bytes.
    std::string row_text(int row) const {
        std::string s;
        for (int c = 1; c <= columns; ++c) s += at(c, row).glyph;
        return s;
    }
    int column() const { return column_; }
    int row() const { return row_; }
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return alternate_; }
    bool autowrap() const { return autowrap_; }
    bool default_colours() const { return fg_ == -1 && bg_ == -1; }
    // Sequences this emulator does not know.
    const std::vector<std::string>& unknown() const { return unknown_; }

  private:
    // Inverts console::ansi_colour by trying the eight base colours; -1 if none matches.
    static int palette_of_ansi(int ansi) {
        for (int c = 0; c < 8; ++c)
            if (console::ansi_colour(c) == ansi) return c;
        return -1;
    }

    // Blanks take the current colours, and the cursor stays where it is.
    void erase() {
        for (auto& cell : cells_) cell = VtCell{" ", fg_, bg_};
    }

    // A new line on the last row: every row moves up one, the lowest is blank.
    void scroll_up() {
        // Ascending order matters: each source cell is read before it is overwritten.
        for (int i = 0; i < (rows - 1) * columns; ++i) cells_[i] = cells_[i + columns];
        for (int i = (rows - 1) * columns; i < rows * columns; ++i)
            cells_[i] = VtCell{" ", fg_, bg_};
    }

    void put(const std::string& glyph) {
        // A glyph in column 80 leaves the cursor there; only the next glyph wraps, so a "\r" in
        // between stays on the same row.
        if (pending_wrap_) {
            column_ = 1;
            if (row_ < rows) ++row_;
            pending_wrap_ = false;
        }
        cells_[(row_ - 1) * columns + column_ - 1] = VtCell{glyph, fg_, bg_};
        if (column_ < columns)
            ++column_;
        else if (autowrap_)
            pending_wrap_ = true;
    }

    std::size_t step(const std::string& s, std::size_t i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0x1b) return escape(s, i);
        if (b == '\r') {
            column_ = 1, pending_wrap_ = false;
            return i + 1;
        }
        if (b == '\n') {
            if (row_ < rows)
                ++row_;
            else
                scroll_up();
            pending_wrap_ = false;
            return i + 1;
        }
        if (b < 0x20 || b == 0x7f) {
            unknown_.push_back("control " + std::to_string(b));
            return i + 1;
        }
        // The lead byte gives the length of a UTF-8 character, which fills one cell: 0xE2 means
        // three bytes.
        std::size_t n = 1;
        if (b >= 0xF0)
            n = 4;
        else if (b >= 0xE0)
            n = 3;
        else if (b >= 0xC0)
            n = 2;
        put(s.substr(i, n));
        return i + n;
    }

    std::size_t escape(const std::string& s, std::size_t i) {
        if (i + 1 >= s.size() || s[i + 1] != '[') {
            unknown_.push_back(s.substr(i, 2));
            return i + 2;
        }
        std::size_t k = i + 2;
        const bool priv = k < s.size() && s[k] == '?';
        if (priv) ++k;
        std::vector<int> params;
        int n = 0;
        bool any = false;
        // An omitted number counts as 0: "12;40" gives 12 and 40, ";5" gives 0 and 5.
        for (; k < s.size() && ((s[k] >= '0' && s[k] <= '9') || s[k] == ';'); ++k) {
            if (s[k] == ';') {
                params.push_back(any ? n : 0);
                n = 0, any = false;
            } else {
                n = 10 * n + (s[k] - '0'), any = true;
            }
        }
        if (any || !params.empty()) params.push_back(any ? n : 0);
        if (k >= s.size()) {
            unknown_.push_back("unfinished " + s.substr(i));
            return s.size();
        }
        const char f = s[k];
        const std::string whole = s.substr(i, k - i + 1);
        // Parameter j, or the default d when it is absent or 0, so "\x1b[H" goes to row 1, column
        // 1.
        const auto p = [&](std::size_t j, int d) {
            return j < params.size() && params[j] != 0 ? params[j] : d;
        };
        if (priv && (f == 'h' || f == 'l') && params.size() == 1) {
            const bool on = f == 'h';
            if (params[0] == 25)
                cursor_visible_ = on;
            else if (params[0] == 1049)
                alternate_ = on;
            else if (params[0] == 7)
                autowrap_ = on;
            else
                unknown_.push_back(whole);
        } else if (priv) {
            unknown_.push_back(whole);
        } else if (f == 'H') {
            // Clamped to the grid, because put() indexes cells_ without a check.
            row_ = std::min(rows, p(0, 1)), column_ = std::min(columns, p(1, 1));
            pending_wrap_ = false;
        } else if (f == 'C') {
            column_ = std::min(columns, column_ + p(0, 1)), pending_wrap_ = false;
        } else if (f == 'J' && p(0, 0) == 2) {
            erase();
        } else if (f == 'm') {
            // "\x1b[m" means the same as "\x1b[0m", a reset.
            if (params.empty()) params.push_back(0);
            for (const int a : params) {
                if (a == 0)
                    fg_ = bg_ = -1;
                else if (a >= 30 && a <= 37)
                    fg_ = palette_of_ansi(a - 30);
                else if (a >= 90 && a <= 97)
                    fg_ = palette_of_ansi(a - 90) + 8;
                else if (a >= 40 && a <= 47)
                    bg_ = palette_of_ansi(a - 40);
                else
                    unknown_.push_back(whole);
            }
        } else {
            unknown_.push_back(whole);
        }
        return k + 1;
    }

    std::array<VtCell, columns * rows> cells_;
    int column_ = 1;
    int row_ = 1;
    // Set only while column_ is 80; cursor movements clear it.
    bool pending_wrap_ = false;
    int fg_ = -1;
    int bg_ = -1;
    bool cursor_visible_ = true;
    bool alternate_ = false;
    bool autowrap_ = true;
    std::vector<std::string> unknown_;
};

} // namespace console_test

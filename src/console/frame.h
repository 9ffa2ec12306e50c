// Turns the screen model into the bytes that bring a terminal up to date: ANSI
// escape sequences for cursor moves and colours, and the characters in UTF-8
// or ASCII. It remembers what the terminal last showed and sends only the
// cells that look different, so that a small change costs a few bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/screen.h"

namespace console {

// The ANSI colour number of palette colour 0-7 (the PC order is blue-first,
// the ANSI order red-first).
int ansi_colour(int colour);

class FrameWriter {
  public:
    explicit FrameWriter(bool utf8) : utf8_(utf8) {}

    // Forgets what the terminal shows, so that the next frame repaints all.
    void invalidate() { valid_ = false; }
    bool utf8() const { return utf8_; }

    // The bytes that make the terminal show `screen`, with the terminal
    // cursor at the output position when the cursor is visible. Empty when
    // nothing changed.
    std::string frame(const Screen& screen);

  private:
    void move(std::string& out, int column, int row);
    void colours(std::string& out, const Cell& cell, bool blank);

    bool utf8_;
    bool valid_ = false;
    std::array<Cell, COLUMNS * ROWS> shown_{};
    bool cursor_shown_ = false;
    // Where the terminal's cursor stands (0: not known) and its colours
    // (-1: not known).
    int column_ = 0;
    int row_ = 0;
    int fg_ = -1;
    int bg_ = -1;
};

} // namespace console

// The console operations the front end draws and reads keys with. They act on
// the one screen model and the current device (set_device): the terminal in
// the game, a test console in the tests. Before any device is set, output goes
// only to the model and input has ended.
//
// Every key wait (getch, scan_int, scan_text) and every pause (delay) first shows the
// model on the device, so that what was drawn appears at once and animations
// appear step by step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <functional>

#include "console/device.h"
#include "console/keys.h"
#include "console/screen.h"

namespace console {

// Makes `device` the current device (nullptr: none) and returns the previous
// one. The model is kept.
Device* set_device(Device* device);
// The screen model.
Screen& screen();

// Blanks in the current colours; output position (1, 1).
void clrscr();
// Sets the output position (1-based); a position off the screen is ignored.
void gotoxy(int16_t column, int16_t row);
// The foreground of later coloured output, 0-15 (low four bits).
void textcolor(int16_t colour);
// The background of later coloured output: the low three bits of `colour`.
void textbackground(int16_t colour);
// Formatted output at the output position in the current colours; returns
// the number of characters written.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// NOCURSOR (0) hides the cursor, SOLIDCURSOR (1) and NORMALCURSOR (2) show it.
void _setcursortype(int16_t shape);

// Formatted plain output at the output position, as standard output on the
// console: each character keeps the colours its cell has. Returns the number
// of characters written.
int print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Waits for a key code and returns it, without echo: a character code, or 0
// and then (on the next call) a scan code. KEY_EOF once input has ended.
int16_t getch();

// A function that every key wait (getch, and so scan_int) calls before it
// waits, and again each time the time it returned has passed without a key:
// it may draw (a running clock, say), the output position and the current
// colours being put back after it, so that an entry in progress goes on where
// it was; it returns the milliseconds to wait before the next call (negative:
// none, the wait lasts until a key comes). Empty: every wait lasts until a
// key comes. Replaces the one set before.
using WaitTick = std::function<int32_t()>;
void set_wait_tick(WaitTick tick);

// Runs `draw`, then puts the output position and the current colours back as
// they were: for drawing in between other output.
void keeping_place(const std::function<void()>& draw);
// 1 when a key code is waiting, else 0. Never waits; 0 once input has ended.
int16_t kbhit();
// Pauses `ms` milliseconds (nothing for 0 or less).
void delay(int32_t ms);

// A decimal number typed as a line: echoed by plain output at the output
// position, Backspace takes back a character, Esc the whole line, Enter ends
// it (and moves the output position to the start of the next row). At most
// `most` characters are taken (SCAN_LINE at the most), so that a caller can
// keep the echo on one row, and none once the output position is on the last
// cell of the screen, so that the echo never scrolls. The number is read from
// the start of the line as scanf's %d reads it: blanks, an optional sign,
// digits; what follows is dropped with the line.
constexpr int16_t SCAN_LINE = 40;
struct ScannedInt {
    enum class Status : uint8_t {
        number,       // `value` holds it
        none,         // the line does not begin with a number, or input ended
        out_of_range, // a number that does not fit 16 bits
    };
    Status status;
    int16_t value;
};
ScannedInt scan_int(int16_t most = SCAN_LINE);

// A line of text typed and echoed as scan_int's, Enter ending it; Esc
// abandons it, its echo erased. The line as typed, or nothing when Esc
// abandoned it or input ended before Enter.
std::optional<std::string> scan_text(int16_t most = SCAN_LINE);

// Lets the device act on what came meanwhile that is not a key (a suspend,
// an end request), without showing the model anew; true when it held the
// program up. For long work without console calls, such as the search.
bool attend();

// The current device's clocks.
int64_t clock_ms();
int64_t epoch_seconds();

} // namespace console

// A small program on the real terminal path, for the tests that run it on a
// pseudo-terminal. It draws a test picture of coloured cells and a line of
// frame characters, then shows each key code it reads until Esc or the end of
// input. 'x' throws an exception that nothing catches; 'b' works without
// console calls until an end signal asks it to stop, as a long computation
// would.
#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "console/conio.h"
#include "console/terminal.h"

using namespace console;

namespace {

// `text` at (column, row) in the colours `fg` on `bg`.
void put(int column, int row, const char* text, int fg, int bg) {
    gotoxy(column, row);
    textcolor(fg);
    textbackground(bg);
    cprintf("%s", text);
}

// The picture: on rows 6 and 8, eight cells of three columns from column 28,
// on red and blue in turns, lettered A to H in light blue on row 6 and blank
// on row 8; on row 12 a dark gray X on light gray at column 40; on row 13 a
// light red Y on blue there and a light red Z on red at column 49; on row 18
// "( ) ( ) ( )" from column 13, the brackets light blue and dark gray on
// black; on row 2 the frame characters.
void draw_picture() {
    textcolor(7);
    textbackground(0);
    clrscr();
    _setcursortype(NOCURSOR);
    for (int i = 0; i < 8; ++i) {
        const char letter[] = {' ', static_cast<char>('A' + i), ' ', '\0'};
        put(28 + 3 * i, 6, letter, 9, i % 2 ? 1 : 4);
        put(28 + 3 * i, 8, "   ", 7, i % 2 ? 1 : 4);
    }
    put(40, 12, " X ", 8, 7);
    put(40, 13, " Y ", 12, 1);
    put(49, 13, " Z ", 12, 4);
    for (int i = 0; i < 3; ++i) {
        put(13 + 4 * i, 18, "(", 9, 0);
        put(15 + 4 * i, 18, ")", 8, 0);
    }
    textcolor(7);
    textbackground(0);
    gotoxy(1, 2);
    cprintf("%c%c%c%c%c%c", 201, 205, 187, 186, 200, 188);
    gotoxy(1, 25);
    cprintf("ready");
}

int run(Terminal& terminal) {
    if (const std::string error = terminal.open(); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    set_device(&terminal);
    static std::atomic<bool> stop{false};
    set_end_flag(&stop);
    draw_picture();
    for (int presses = 1;; ++presses) {
        const int16_t code = getch();
        if (code == KEY_EOF || code == KEY_ESC) break;
        if (code == 'x') throw std::runtime_error("a test of the way out by an exception");
        gotoxy(1, 24);
        if (code == 'b') {
            cprintf("busy");
            delay(0);
            while (!stop.load()) {}
        }
        cprintf("key %d #%d   ", code, presses);
    }
    return 0;
}

} // namespace

int main() {
    Terminal terminal;
    // The terminal reports an end request, or leaving a window too small, by
    // throwing; the program ends here with its status, as the game does.
    try {
        return run(terminal);
    } catch (const Ended& end) {
        return end.status;
    }
}

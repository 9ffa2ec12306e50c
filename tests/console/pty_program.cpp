// A small program on the real terminal path, for the tests that run it on a
// pseudo-terminal. It draws the initial board, the large e2 and a line of
// frame characters, then shows each key code it reads until Esc or the end of
// input. 'x' throws an exception that nothing catches; 'b' works without
// console calls until an end signal asks it to stop, as the search does.
#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "console/conio.h"
#include "console/terminal.h"
#include "game/draw.h"
#include "game/game.h"

using namespace console;
using namespace game;

static int run(Terminal& terminal) {
    if (const std::string error = terminal.open(); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    set_device(&terminal);
    static std::atomic<bool> stop{false};
    set_end_flag(&stop);

    const engine::Engine initial;
    au1 au = new_game_view(au1{});
    textcolor(7);
    textbackground(0);
    clrscr();
    _setcursortype(NOCURSOR);
    prnx1(initial, au);
    au.s[0] = 'e';
    au.s[1] = '2';
    cary1(au, 0);
    textcolor(7);
    textbackground(0);
    gotoxy(1, 2);
    cprintf("%c%c%c%c%c%c", 201, 205, 187, 186, 200, 188);
    gotoxy(1, 25);
    cprintf("ready");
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

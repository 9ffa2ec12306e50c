// Bytes sent to the terminal for the playing screen: one cursor move on the
// board (board, edge labels and large glyphs drawn again, as after every key),
// and a whole-screen repaint.
#include <benchmark/benchmark.h>

#include "board/notation.h"
#include "console/conio.h"
#include "console/frame.h"
#include "game/draw.h"
#include "game/keyboard.h"
#include "test_console.h"

using namespace console;
using namespace game;

namespace {

// What the keyboard loop draws before each key wait: the board, the edge
// labels with the cursor's highlighted, the large from-square glyphs and the
// blanked to-square band.
void draw_selection(const engine::Engine& e, au1& au) {
    prnx1(e, au);
    draw_labels(e, au);
    board::square_text(oriented(au.rx, au.crs[e.side()]), au.s);
    cary1(au, 0);
    clear1(0);
}

struct Playing {
    TestConsole tc;
    engine::Engine initial;
    au1 au = new_game_view(au1{});
    FrameWriter writer{true};

    Playing() {
        _setcursortype(NOCURSOR);
        textcolor(8);
        clrscr();
        const char* menu[] = {"  -- MENU --  ", "A --   COMP ON", "B --  COMP OFF",
                              "D -- CHNG DPTH", "E -- UNDO MOVE", "F --  NEW GAME",
                              "R - ROTATE BRD", "ESC --    EXIT"};
        const int16_t rows[] = {6, 8, 9, 10, 11, 12, 13, 15};
        for (int i = 0; i < 8; ++i) {
            gotoxy(4, rows[i]);
            cprintf("%s", menu[i]);
        }
        draw_selection(initial, au);
        writer.frame(screen());
    }
};

void BM_cursor_move_frame(benchmark::State& state) {
    Playing p;
    int64_t bytes = 0, frames = 0;
    const int16_t cells[2] = {44, 52}; // e3 and e2, one row apart
    for (auto _ : state) {
        p.au.crs[board::LIGHT] = cells[frames % 2];
        draw_selection(p.initial, p.au);
        bytes += static_cast<int64_t>(p.writer.frame(screen()).size());
        ++frames;
    }
    state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}

void BM_full_repaint(benchmark::State& state) {
    Playing p;
    int64_t bytes = 0, frames = 0;
    for (auto _ : state) {
        p.writer.invalidate();
        bytes += static_cast<int64_t>(p.writer.frame(screen()).size());
        ++frames;
    }
    state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}

} // namespace

BENCHMARK(BM_cursor_move_frame);
BENCHMARK(BM_full_repaint);

BENCHMARK_MAIN();

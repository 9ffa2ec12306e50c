#include "game/game.h"

#include <cstring>

#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"
#include "console/colors.h"
#include "console/conio.h"
#include "game/draw.h"
#include "game/keyboard.h"
#include "game/layout.h"
#include "game/title.h"
#include "search/clock.h"
#include "search/search.h"
#include "search/think.h"

namespace game {

using namespace console;

namespace {

struct MenuLine {
    int16_t row;
    const char* text;
};
constexpr MenuLine menu[] = {
    {6, "  -- MENU --  "},  {8, "A --   COMP ON"},  {9, "B --  COMP OFF"},  {10, "D -- CHNG DPTH"},
    {11, "E -- UNDO MOVE"}, {12, "F --  NEW GAME"}, {13, "R - ROTATE BRD"}, {15, "ESC --    EXIT"},
};

// After the game's last undo record there must be room for one more move,
// which the result test tries.
bool game_full() {
    return board::hply >= board::HIST_STACK_SIZE - 1;
}

// The computer's turn: think, then show the move's from-square and, after
// making it, its to-square, with a pause after each.
void computer_move(au1& au0) {
    search::think();
    const board::move best = search::pv[0][0];
    if (best.u() == 0) {
        gotoxy(NO_MOVE_COLUMN, NO_MOVE_ROW);
        print("NO LEGAL MVS");
        au0.cmpsd = board::EMPTY;
        return;
    }
    std::strcpy(au0.s, board::move_str(best.b));
    au0.s[5] = 0;
    for (int16_t i = 0; i < 2; ++i) {
        if (i == 1) board::makemove(best.b);
        au0.crs[board::side] = oriented(au0.rx, toint(au0, i));
        prnx1(au0);
        cary1(au0, i);
        delay(500);
    }
    board::ply = 0;
    board::gen();
    print_result();
}

// The player's turn: a selection, then the move made if it is legal.
void player_move(au1& au0) {
    au0 = arros1(au0);
    if (au0.uu == 1) return;
    const int m = board::parse_move(au0.s);
    if (m != -1 && game_full()) {
        flash_message("- GAME FULL -");
        return;
    }
    if (m == -1 || !board::makemove(board::gen_dat[m].m.b)) {
        flash_message("- ILLEGAL -");
        return;
    }
    board::ply = 0;
    board::gen();
    print_result();
}

} // namespace

au1 preps1(au1 au) {
    au = new_game_view(au);
    board::init_hash();
    board::init_board();
    if (const char* message = book::open_book()) print("%s", message);
    board::gen();
    search::max_depth = 2;
    _setcursortype(NOCURSOR);
    textcolor(DARKGRAY);
    clrscr();
    for (const MenuLine& line : menu) {
        gotoxy(MENU_COLUMN, line.row);
        cprintf("%s", line.text);
    }
    std::memset(au.s, ' ', sizeof au.s);
    return au;
}

void print_result() {
    if (const char* line = board::result_line()) print("%s", line);
}

int play() {
    // Ctrl-Z or an end signal during the search acts at its next clock check.
    search::check_hook = attend;
    try {
        intro1();
        frm1();
        textcolor(LIGHTGRAY);
        textbackground(BLACK);
        clrscr();
        au1 au0{}; // au0: the game loop's record
        au0 = preps1(au0);
        for (;;) {
            au0.uu = 0;
            if (board::side == au0.cmpsd)
                computer_move(au0);
            else
                player_move(au0);
        }
    } catch (const Leave& leave) {
        search::check_hook = nullptr;
        return leave.status;
    }
}

} // namespace game

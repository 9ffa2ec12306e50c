#include "game/game.h"

#include <cstring>

#include "console/colors.h"
#include "console/conio.h"
#include "engine/engine.h"
#include "game/draw.h"
#include "game/keyboard.h"
#include "game/layout.h"
#include "game/panel.h"
#include "game/title.h"

namespace game {

using namespace console;

namespace {

engine::Engine the_engine;
engine::Limits the_limits;
Options the_options;
ScoreSheet the_sheet;

struct MenuLine {
    int16_t row;
    const char* text;
};
constexpr MenuLine menu[] = {
    {6, "  -- MENU --  "},  {8, "A --   COMP ON"},  {9, "B --  COMP OFF"},  {10, "D -- CHNG DPTH"},
    {11, "E -- UNDO MOVE"}, {12, "F --  NEW GAME"}, {13, "R - ROTATE BRD"}, {15, "ESC --    EXIT"},
};

// The computer's turn: think, then show the move's from-square and, after
// making it, its to-square, with a pause after each.
void computer_move(au1& au0) {
    std::optional<engine::Iteration> last;
    const engine::Answer answer =
        the_engine.search(the_limits, [&](const engine::Iteration& it) { last = it; });
    const engine::Move best = answer.best;
    if (best.u() == 0) {
        gotoxy(NO_MOVE_COLUMN, NO_MOVE_ROW);
        print("NO LEGAL MVS");
        au0.cmpsd = engine::EMPTY;
        return;
    }
    if (answer.from_book)
        the_sheet.last_search.kind = SearchSummary::Kind::book;
    else if (last)
        the_sheet.last_search = summarize(*last, the_engine.side());
    std::string san = the_engine.san(best);
    std::strcpy(au0.s, engine::Engine::move_text(best).c_str());
    au0.s[5] = 0;
    for (int16_t i = 0; i < 2; ++i) {
        if (i == 1) {
            the_engine.play(best);
            the_sheet.played(the_engine, std::move(san), true);
        }
        au0.crs[the_engine.side()] = oriented(au0.rx, toint(au0, i));
        prnx1(au0);
        show_panel();
        cary1(au0, i);
        delay(500);
    }
    position_changed(au0.cmpsd);
}

// The player's turn: a selection, then the move made if it is legal.
void player_move(au1& au0) {
    au0 = arros1(au0);
    if (au0.uu == 1) return;
    const std::optional<engine::Move> m = the_engine.parse_move(au0.s);
    if (m && the_engine.full()) {
        flash_message("- GAME FULL -");
        return;
    }
    std::string san = m ? the_engine.san(*m) : std::string();
    if (!m || !the_engine.play(*m)) {
        flash_message("- ILLEGAL -");
        return;
    }
    the_sheet.played(the_engine, std::move(san), false);
    position_changed(au0.cmpsd);
}

} // namespace

engine::Engine& engine() {
    return the_engine;
}

engine::Limits& limits() {
    return the_limits;
}

ScoreSheet& sheet() {
    return the_sheet;
}

au1 preps1(au1 au) {
    au = new_game_view(au);
    the_engine.new_game();
    if (const auto message = the_engine.open_book()) print("%s", message->c_str());
    the_limits = engine::Limits{};
    the_limits.depth = 2;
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
    const char* line = the_engine.result();
    if (!line) line = "";
    gotoxy(RESULT_COLUMN, RESULT_ROW);
    print("%-*.*s", RESULT_WIDTH, static_cast<int>(std::strcspn(line, "\n")), line);
}

void position_changed(int computer_side) {
    gotoxy(NO_MOVE_COLUMN, NO_MOVE_ROW);
    print("%*s", NO_MOVE_WIDTH, "");
    print_result();
    if (the_sheet.save(computer_side)) flash_message("- NOT SAVED -");
}

void show_panel() {
    if (the_options.panel) draw_panel(the_engine, the_sheet.move_list(), the_sheet.last_search);
}

std::optional<std::string> set_options(const Options& options) {
    the_engine.new_game();
    if (!options.fen.empty()) {
        if (auto error = the_engine.set_fen(options.fen)) return "refused FEN: " + *error;
    }
    if (auto error = the_sheet.open(options.pgn, the_engine)) return error;
    the_options = options;
    return std::nullopt;
}

int play() {
    // Ctrl-Z or an end signal during the search acts at its next clock check.
    the_engine.set_check_hook(attend);
    try {
        if (!the_options.no_intro) {
            intro1();
            frm1();
        }
        textcolor(LIGHTGRAY);
        textbackground(BLACK);
        clrscr();
        au1 au0{}; // au0: the game loop's record
        au0 = preps1(au0);
        the_sheet.begin(the_engine, the_options.fen, epoch_seconds());
        // A FEN or a resumed game may start where the game has ended.
        print_result();
        for (;;) {
            au0.uu = 0;
            if (the_engine.side() == au0.cmpsd)
                computer_move(au0);
            else
                player_move(au0);
        }
    } catch (const Leave& leave) {
        the_engine.set_check_hook(nullptr);
        return leave.status;
    }
}

} // namespace game

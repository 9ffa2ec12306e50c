#include "game/game.h"

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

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

struct MenuLine {
    int16_t row;
    const char* text;
};
constexpr MenuLine menu[] = {
    {6, "  -- MENU --  "},  {8, "A --   COMP ON"},  {9, "B --  COMP OFF"},  {10, "D -- CHNG DPTH"},
    {11, "E -- UNDO MOVE"}, {12, "F --  NEW GAME"}, {13, "R - ROTATE BRD"}, {15, "ESC --    EXIT"},
};

} // namespace

// The computer's turn: think, then show the move's from-square and, after
// making it, its to-square, with a pause after each.
void Session::computer_move(au1& au0) {
    std::optional<engine::Iteration> last;
    engine::Answer answer;
    if (external_) {
        const std::optional<engine::Answer> external = external_move();
        if (!external) {
            au0.cmpsd = engine::EMPTY;
            return;
        }
        answer = *external;
    } else {
        engine::Limits limits = limits_;
        if (engine_.level()) limits.depth = INT_MAX; // the level's nodes end it
        // A level searches several lines: the panel tells of the best.
        answer = engine_.search(limits, [&](const engine::Iteration& it) {
            if (it.multipv <= 1) last = it;
        });
    }
    const engine::Move best = answer.best;
    if (best.u() == 0) {
        gotoxy(NO_MOVE_COLUMN, NO_MOVE_ROW);
        print("NO LEGAL MVS");
        au0.cmpsd = engine::EMPTY;
        return;
    }
    if (answer.from_book)
        sheet_.last_search.kind = SearchSummary::Kind::book;
    else if (last)
        sheet_.last_search = summarize(*last, engine_.side());
    std::strcpy(au0.s, engine::Engine::move_text(best).c_str());
    au0.s[5] = 0;
    for (int16_t i = 0; i < 2; ++i) {
        if (i == 1) {
            engine_.play(best);
            sheet_.follow(engine_, true);
        }
        au0.crs[engine_.side()] = oriented(au0.rx, toint(au0, i));
        prnx1(engine_, au0);
        show_panel();
        cary1(au0, i);
        delay(500);
    }
    position_changed(au0.cmpsd);
}

std::optional<engine::Answer> Session::external_move() {
    if (engine_.full() || engine_.legal_moves().empty()) return engine::Answer{};
    GoLimits go;
    go.movetime_ms = limits_.budget_ms.value_or(engine::DEFAULT_BUDGET_MS);
    const UciClient::Reply reply = external_->best_move(engine_, sheet_.game(), go);
    if (reply.move) {
        sheet_.last_search = reply.search;
        return engine::Answer{*reply.move};
    }
    // The game goes on without it: the player moves both sides.
    external_.reset();
    sheet_.name_computer("Computer");
    clear_hint();
    show_panel();
    flash_message("- ENGINE FAILED -", ENGINE_FAILED_MS);
    return std::nullopt;
}

// The player's turn: a selection, then the move made if it is legal.
void Session::player_move(au1& au0) {
    au0 = arros1(*this, au0);
    if (au0.uu == 1) return;
    // A refusal takes the message place; a move changes the position.
    clear_hint();
    const std::optional<engine::Move> m = engine_.parse_move(au0.s);
    if (m && engine_.full()) {
        flash_message("- GAME FULL -");
        return;
    }
    if (!m || !engine_.play(*m)) {
        flash_message("- ILLEGAL -");
        return;
    }
    position_changed(au0.cmpsd);
}

au1 Session::preps1(au1 au) {
    au = new_game_view(au);
    if (const auto message = engine_.open_book()) print("%s", message->c_str());
    limits_ = engine::Limits{};
    limits_.depth = 2;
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

void Session::print_result() {
    const char* line = engine_.result();
    if (!line) line = "";
    gotoxy(RESULT_COLUMN, RESULT_ROW);
    print("%-*.*s", RESULT_WIDTH, static_cast<int>(std::strcspn(line, "\n")), line);
}

void Session::position_changed(int computer_side) {
    sheet_.follow(engine_);
    gotoxy(NO_MOVE_COLUMN, NO_MOVE_ROW);
    print("%*s", NO_MOVE_WIDTH, "");
    clear_hint();
    review_.reset();
    print_result();
    if (sheet_.save(computer_side)) flash_message("- NOT SAVED -");
}

void Session::show_panel() {
    if (!options_.panel) return;
    std::optional<ReviewLines> reviewed;
    if (review_) reviewed = review_lines(*review_, pgn::numbering(sheet_.game().fen));
    draw_panel(engine_, sheet_.move_list(), sheet_.last_search, hint_ ? &*hint_ : nullptr,
               external_ ? external_->name() : strength_text(engine_.level(), limits_.depth),
               reviewed ? &*reviewed : nullptr);
}

void Session::review() {
    if (options_.pgn.empty() || !options_.panel || engine_.outcome() == engine::Outcome::none ||
        review_)
        return;
    if (!review_engine_) {
        review_engine_ = std::make_unique<engine::Engine>();
        // Ctrl-Z and end signals act during its searches as during the game's.
        review_engine_->set_check_hook(attend);
    }
    const engine::Limits limits = analysis::analysis_limits(REVIEW_BUDGET_MS, 0);
    review_ = std::make_unique<analysis::Review>(
        *review_engine_, sheet_.game(),
        [limits](engine::Engine& e) { return analysis::search_position(e, limits); });
    show_panel();
}

int16_t Session::next_key() {
    if (!review_) return getch1(engine_);
    while (!review_->done() && !review_->stopped() && kbhit() == 0) {
        review_->step();
        show_panel();
        delay(0); // the panel shown as it goes
    }
    const int16_t aa = read_key();
    if (aa == KEY_ESC) {
        review_.reset();
        show_panel();
        return 0;
    }
    if (aa == KEY_EOF) leave(engine_);
    return aa;
}

void Session::hint(au1& au) {
    clear_hint();
    if (engine_.full()) {
        flash_message("- GAME FULL -");
        return;
    }
    if (engine_.legal_moves().empty()) {
        flash_message("- NO MOVE -");
        return;
    }
    engine::Limits limits;
    limits.depth = INT_MAX; // the time ends it, or a mate found
    limits.budget_ms = HINT_BUDGET_MS;
    std::optional<engine::Iteration> last;
    std::vector<engine::Move> line;
    const engine::Answer answer = engine_.search_full(limits, [&](const engine::Iteration& it) {
        last = it;
        line.assign(it.pv, it.pv + it.pv_length);
    });
    HintSummary h;
    h.san = engine_.san(answer.best);
    if (last) h.search = summarize(*last, engine_.side());
    // The line in notation, on an engine of its own so that the game's
    // record is not touched.
    const auto notation = std::make_unique<engine::Engine>();
    notation->set_fen(engine_.fen());
    for (const engine::Move& m : line) {
        std::string san = notation->san(m);
        if (san.empty() || !notation->play(m)) break;
        h.line.push_back(std::move(san));
    }
    gotoxy(MESSAGE_COLUMN, MESSAGE_ROW);
    print("%-*s", HINT_WIDTH, ("HINT " + h.san).c_str());
    hint_ = std::move(h);
    au.crs[engine_.side()] = oriented(au.rx, answer.best.b.from);
}

void Session::clear_hint() {
    if (!hint_) return;
    hint_.reset();
    gotoxy(MESSAGE_COLUMN, MESSAGE_ROW);
    print("%*s", HINT_WIDTH, "");
}

std::optional<std::string> Session::set_options(const Options& options) {
    // The position is set up once, from what the options ask for: the FEN
    // (checked before the file is read), else the file's unfinished game,
    // else the initial position. The file's games are checked on a position
    // of the reader's own.
    if (!options.fen.empty()) {
        if (auto error = engine_.set_fen(options.fen)) return "refused FEN: " + *error;
    }
    if (auto error = sheet_.open(options.pgn)) return error;
    if (!options.engine.empty()) {
        // Ctrl-Z and end signals act while it thinks as during our searches.
        auto client = std::make_unique<UciClient>(attend);
        if (auto error = client->start(options.engine, options.engine_options))
            return "--engine: " + *error;
        sheet_.name_computer(client->name());
        external_ = std::move(client);
    }
    engine_.set_level(options.elo);
    if (options.fen.empty()) {
        if (const pgn::PgnGame* unfinished = sheet_.unfinished())
            pgn::play_out(*unfinished, engine_);
        else
            engine_.new_game();
    }
    options_ = options;
    return std::nullopt;
}

void Session::new_game_begun() {
    if (external_) external_->new_game();
}

int Session::play() {
    // Ctrl-Z or an end signal during the search acts at its next clock check.
    engine_.set_check_hook(attend);
    try {
        if (!options_.no_intro) {
            intro1(*this);
            frm1(*this);
        }
        textcolor(LIGHTGRAY);
        textbackground(BLACK);
        clrscr();
        au1 au0{}; // au0: the game loop's record
        au0 = preps1(au0);
        sheet_.begin(engine_, !options_.fen.empty(), epoch_seconds());
        // A FEN or a resumed game may start where the game has ended.
        print_result();
        for (;;) {
            au0.uu = 0;
            if (engine_.side() == au0.cmpsd)
                computer_move(au0);
            else
                player_move(au0);
        }
    } catch (const Leave& leave) {
        engine_.set_check_hook(nullptr);
        return leave.status;
    }
}

} // namespace game

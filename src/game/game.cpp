#include "game/game.h"

#include <algorithm>
#include <chrono>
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
#include "pgn/clocks.h"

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
    if (!game_shown_) show_game(au0);
    // A side whose flag has fallen moves no more.
    if (clock_ && clock_->fallen()) {
        au0.cmpsd = engine::EMPTY;
        flash_message("- TIME UP -");
        return;
    }
    run_clock();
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
        if (clock_) limits = clock_move_limits(limits);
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
    // The computer's clock stops with its answer; showing the move is no
    // side's time.
    if (out_of_time()) {
        au0.cmpsd = engine::EMPTY;
        return;
    }
    if (clock_) clock_->stop(clock_ms());
    if (answer.from_book)
        sheet_.last_search.kind = SearchSummary::Kind::book;
    else if (last)
        sheet_.last_search = summarize(*last, engine_.side());
    std::strcpy(au0.s, engine::Engine::move_text(best).c_str());
    au0.s[5] = 0;
    for (int16_t i = 0; i < 2; ++i) {
        if (i == 1) {
            const int side = engine_.side();
            engine_.play(best);
            clock_moved(side);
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
    go.movetime_ms = static_cast<int>(limits_.budget_ms.value_or(engine::DEFAULT_BUDGET_MS));
    go.clock = clock_times();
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

void Session::show_game(const au1& au0) {
    prnx1(engine_, au0);
    draw_labels(engine_, au0);
    show_panel();
    delay(0);
    game_shown_ = true;
}

// The player's turn: a selection, then the move made if it is legal.
void Session::player_move(au1& au0) {
    // The selection draws the game before its first key wait.
    game_shown_ = true;
    run_clock();
    au0 = arros1(*this, au0);
    if (au0.uu == 1) return;
    player_plays(chosen_move(engine_, au0.s), au0.cmpsd);
}

void Session::player_plays(std::optional<engine::Move> m, int computer_side) {
    // A refusal takes the message place; a move changes the position.
    clear_hint();
    if (out_of_time()) {
        flash_message("- TIME UP -");
        return;
    }
    const int side = engine_.side();
    if (m && engine_.full()) {
        flash_message("- GAME FULL -");
        return;
    }
    if (!m || !engine_.play(*m)) {
        flash_message("- ILLEGAL -");
        return;
    }
    clock_moved(side);
    // On a clock, or with another engine, the computer may think long: the
    // player's move is on the screen before it does.
    if (clock_ || external_) game_shown_ = false;
    position_changed(computer_side);
}

au1 Session::start_view(au1 au) const {
    au = new_game_view(au);
    if (!options_.player_side) return au;
    const int player = *options_.player_side;
    au.cmpsd = static_cast<int16_t>(player ^ 1);
    if (player == engine::DARK) {
        au.rx = 1;
        for (int16_t& cell : au.crs) cell = oriented(au.rx, cell);
    }
    return au;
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

std::string Session::result_line() const {
    if (clock_ && clock_->fallen()) return flag_result(engine_, *clock_->fallen());
    const char* line = engine_.result();
    return line ? std::string(line, std::strcspn(line, "\n")) : std::string();
}

void Session::print_result() {
    gotoxy(RESULT_COLUMN, RESULT_ROW);
    print("%-*s", RESULT_WIDTH, result_line().c_str());
}

void Session::position_changed(int computer_side) {
    sheet_.follow(engine_);
    computer_side_ = computer_side;
    if (clock_) {
        // A take back puts the clocks back; a move's time goes on record.
        clock_->follow(static_cast<std::size_t>(engine_.moves_played()));
        const std::vector<std::optional<int64_t>>& after = clock_->history();
        if (!after.empty() && after.back()) sheet_.note_clock(after.size() - 1, *after.back());
    }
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
    const bool full_on_clock =
        clock_ && engine_.search_kind() == engine::SearchKind::full && !engine_.level();
    const std::string strength = external_       ? external_->name()
                                 : full_on_clock ? "Full search on the clock"
                                                 : strength_text(engine_.level(), limits_.depth);
    draw_panel(engine_, sheet_.move_list(), sheet_.last_search, hint_ ? &*hint_ : nullptr,
               chess960_ ? with_start_position(strength, sheet_.game().fen) : strength,
               reviewed ? &*reviewed : nullptr);
    draw_clock();
    if (options_.player_side) draw_computer_side(computer_side_);
}

void Session::review() {
    const bool ended = engine_.outcome() != engine::Outcome::none || (clock_ && clock_->fallen());
    if (options_.pgn.empty() || !options_.panel || !ended || review_) return;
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
    notation->set_chess960(engine_.chess960());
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
    if (const std::optional<int> n = options.chess960_position;
        n && (*n < 0 || *n >= engine::CHESS960_POSITIONS))
        return "no Chess960 start position " + std::to_string(*n);
    if (auto error = sheet_.open(options.pgn)) return error;
    const pgn::PgnGame* unfinished = sheet_.unfinished();
    options_ = options;
    chess960_ =
        options.chess960 || (options.fen.empty() && unfinished && pgn::is_chess960(*unfinished));
    if (!options.engine.empty()) {
        // Ctrl-Z and end signals act while it thinks as during our searches.
        auto client = std::make_unique<UciClient>(attend);
        if (auto error = client->start(options.engine, options.engine_options, chess960_))
            return "--engine: " + *error;
        sheet_.name_computer(client->name());
        external_ = std::move(client);
    }
    engine_.set_level(options.elo);
    if (options.clock) {
        // On a clock the full search plans its time, until d sets a depth.
        clock_.emplace(*options.clock);
        engine_.set_search(engine::SearchKind::full);
    }
    if (options.chess960) {
        chess960_draws_ =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        set_up_new_game();
    } else if (options.fen.empty()) {
        if (unfinished)
            pgn::play_out(*unfinished, engine_);
        else
            engine_.new_game();
    }
    return std::nullopt;
}

void Session::set_up_new_game() {
    if (!chess960_) {
        engine_.new_game();
        return;
    }
    const int n =
        options_.chess960_position
            ? *options_.chess960_position
            : static_cast<int>(engine::splitmix64(chess960_draws_) % engine::CHESS960_POSITIONS);
    engine_.set_chess960(true);
    engine_.set_fen(engine::chess960_fen(n));
}

void Session::new_game_begun() {
    if (external_) external_->new_game();
    game_shown_ = false;
}

int Session::play() {
    // Ctrl-Z or an end signal during the search acts at its next clock check.
    if (clock_)
        engine_.set_check_hook([this] { return search_check(); });
    else
        engine_.set_check_hook(attend);
    // With a clock every key wait keeps it: drawn, and its flag seen.
    struct TickGuard {
        ~TickGuard() { set_wait_tick(nullptr); }
    } tick_guard;
    try {
        if (!options_.no_intro) {
            intro1(*this);
            frm1(*this);
        }
        textcolor(LIGHTGRAY);
        textbackground(BLACK);
        clrscr();
        au1 au0{}; // au0: the game loop's record
        au0 = start_view(preps1(au0));
        if (options_.panel) draw_more_keys(!options_.pgn.empty());
        sheet_.begin(engine_, !options_.fen.empty() || options_.chess960, epoch_seconds());
        if (clock_) {
            start_clock();
            set_wait_tick([this] { return clock_tick(); });
        }
        // A FEN or a resumed game may start where the game has ended.
        print_result();
        for (;;) {
            au0.uu = 0;
            computer_side_ = au0.cmpsd;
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

void Session::reset_clock() {
    if (!clock_) return;
    clock_->reset(engine_.side());
    sheet_.set_time_control(time_control_tag(clock_->time_control()));
}

std::optional<ClockTimes> Session::clock_times() const {
    if (!clock_) return std::nullopt;
    const int64_t now = clock_ms();
    const int64_t increment = clock_->time_control().increment_ms;
    return ClockTimes{clock_->left(engine::LIGHT, now), clock_->left(engine::DARK, now), increment,
                      increment};
}

engine::Limits Session::clock_move_limits(engine::Limits limits) {
    // The full search plans its time on the clock, unless d chose a depth of
    // the classic search; a level keeps its own search and nodes.
    if (engine_.search_kind() == engine::SearchKind::full || engine_.level())
        limits.depth = INT_MAX;
    return clock_limits(limits, clock_->left(engine_.side(), clock_ms()),
                        clock_->time_control().increment_ms);
}

void Session::run_clock() {
    if (clock_ && !clock_->fallen() && engine_.outcome() == engine::Outcome::none)
        clock_->run(engine_.side(), clock_ms());
}

void Session::clock_moved(int side) {
    if (clock_) clock_->moved(side, clock_ms());
}

void Session::start_clock() {
    const pgn::PgnGame& game = sheet_.game();
    const int first = pgn::numbering(game.fen).black ? engine::DARK : engine::LIGHT;
    const std::string tag = time_control_tag(clock_->time_control());
    const std::string* resumed = game.tag("TimeControl");
    std::vector<std::optional<int64_t>> after(game.moves.size());
    if (resumed && *resumed == tag)
        for (std::size_t i = 0; i < after.size(); ++i) after[i] = pgn::clock_after(game, i);
    clock_->resume(first, std::move(after));
    sheet_.set_time_control(tag);
}

bool Session::out_of_time() {
    if (!clock_) return false;
    if (clock_->fallen()) return true;
    if (!clock_->flag_falls(clock_ms())) return false;
    sheet_.end_on_time(result_line());
    print_result();
    show_panel();
    if (sheet_.save(computer_side_)) flash_message("- NOT SAVED -");
    return true;
}

void Session::draw_clock() {
    if (!clock_ || !options_.panel) return;
    const int64_t now = clock_ms();
    const std::optional<int> fallen = clock_->fallen();
    const std::string ended = fallen ? flag_turn_text(engine_, *fallen) : std::string();
    draw_clock_rows(clock_line(clock_->left(engine::LIGHT, now), clock_->left(engine::DARK, now)),
                    fallen ? &ended : nullptr);
}

namespace {

// The milliseconds until the time `left` shows another second, rounded down:
// at the latest when it runs out.
int32_t next_second(int64_t left) {
    return static_cast<int32_t>(std::clamp<int64_t>(std::min(left % 1000 + 1, left), 1, 1000));
}

} // namespace

int32_t Session::clock_tick() {
    out_of_time();
    draw_clock();
    const std::optional<int> side = clock_->running();
    if (!side) return -1;
    return next_second(clock_->left(*side, clock_ms()));
}

bool Session::search_check() {
    const int64_t before = clock_ms();
    const bool held = attend();
    const int64_t now = clock_ms();
    if (held) clock_->hold(now - before);
    const std::optional<int> side = clock_->running();
    if (!options_.panel || !side || now < next_draw_ms_) return held;
    // Drawn in between the search's other output.
    keeping_place([this] { draw_clock(); });
    delay(0);
    next_draw_ms_ = now + next_second(clock_->left(*side, now));
    return held;
}

} // namespace game

// The game session: start-up and the game loop.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "analysis/review.h"
#include "engine/engine.h"
#include "game/game_clock.h"
#include "game/panel.h"
#include "game/record.h"
#include "game/score_sheet.h"
#include "game/uci_client.h"

namespace game {

// What the command line asks for beyond the game itself.
struct Options {
    // The PGN file the game is kept in; empty: none.
    std::string pgn;
    // The position to start from; empty: the initial position.
    std::string fen;
    // Chess960, from the start position of that number (0 to
    // engine::CHESS960_POSITIONS - 1) or, without one, from a random one,
    // at the start and at every new game.
    bool chess960 = false;
    std::optional<int> chess960_position;
    // Start at the board, without the title screens.
    bool no_intro = false;
    // Show the panel of moves right of the board.
    bool panel = false;
    // The computer's strength level, a rating from engine::MIN_ELO to
    // engine::MAX_ELO (full strength) on the full search; none: the classic
    // search at the depth the menu sets.
    std::optional<int> elo;
    // The side the player takes (engine::LIGHT or engine::DARK), the computer
    // playing the other from the first move of every game; none: the computer
    // plays neither side until `a`.
    std::optional<int> player_side;
    // The chess clock both sides play on; none: no clock.
    std::optional<TimeControl> clock;
    // The words of the command of a UCI engine that plays the computer's
    // moves; empty: the game's own engine.
    std::vector<std::string> engine;
    // The options set on that engine, in order.
    std::vector<EngineOption> engine_options;
};

// One game session: the engine the game plays on, the limits of the
// computer's searches, the record of the game, the options it runs with and
// the title screens' random order. main makes one; the front end's routines
// get it from the game loop.
class Session {
  public:
    // Takes the options for play() and sets up the position they ask for:
    // the FEN, else a Chess960 start position, else the PGN file's
    // unfinished game played on (a Chess960 game then goes on as one), else
    // the initial position. It checks what they name (the FEN, the PGN file and
    // its games) and starts the engine they name, without drawing anything;
    // the message when one is refused.
    std::optional<std::string> set_options(const Options& options);

    // The whole program on the current console: the title screens, then the
    // game until the player leaves. Returns the exit status; an end that the
    // console reports (console::Ended) passes through to the caller.
    int play();

    // The engine the game plays on.
    engine::Engine& engine() { return engine_; }
    // The limits of the computer's searches: the depth that the menu sets and
    // the game's time budget. At a strength level (the engine's) the level
    // decides the depth.
    engine::Limits& limits() { return limits_; }
    // The record of the game being played.
    ScoreSheet& sheet() { return sheet_; }
    // The generator of the title screens' random order: intro1 seeds it from
    // the clock, frm2 draws on from where it stands.
    engine::Random& title_random() { return title_random_; }

    // preps1: opens the book, sets the depth and draws the menu panel;
    // returns the record with its start-up values, `s` all blanks.
    au1 preps1(au1 au);

    // Writes the result line of the position as it stands at RESULT_COLUMN,
    // RESULT_ROW (game/layout.h), or blanks over the last one while the game
    // goes on.
    void print_result();

    // After every move, take back and new game: brings the score sheet to
    // the engine's record, erases "NO LEGAL MVS" and the hint, which told of
    // the position before, rewrites the result line and writes the game's PGN file, if one
    // is kept ("- NOT SAVED -" when that fails). `computer_side` is the side
    // the computer plays now.
    void position_changed(int computer_side);

    // Draws the panel of moves when the options ask for it.
    void show_panel();

    // `au` set for a game that begins, at the start and after f: as
    // new_game_view sets it, and with --play the computer on the side other
    // than the player's, with --play black the board turned (each cursor
    // still on its square) for the player of Black.
    au1 start_view(au1 au) const;

    // The player's move, chosen with the cursor or typed, as the text named
    // it (none: no move of the position): played when it is legal, the
    // position then changed as position_changed tells, else refused with
    // "- ILLEGAL -" ("- GAME FULL -" for a move of a full game). The hint
    // goes in either case.
    void player_plays(std::optional<engine::Move> m, int computer_side);

    // h: the move the computer would play for the side to move, by the full
    // search on one thread for at most HINT_BUDGET_MS without the book,
    // written as "HINT <SAN>" where the messages stand, with the cursor of
    // the side to move put on its from-square; the panel shows its search.
    // Nothing is played and the search in force stays. With no legal move
    // "- NO MOVE -" flashes, with the game full "- GAME FULL -".
    void hint(au1& au);
    // Blanks the hint, if one stands: when the position changes, and before
    // another message takes its place.
    void clear_hint();

    static constexpr int HINT_BUDGET_MS = 1000;

    // v, with --pgn and --panel once the game has ended: the analysis of the
    // game, by the full search for at most REVIEW_BUDGET_MS a position on an
    // engine of its own, in the panel while it runs a position at a time
    // between the player's keys; the panel lists the marked moves with their
    // better moves until Esc or the position changes. Otherwise nothing.
    void review();
    // The next key for the selection: while a review runs its positions are
    // searched until one comes; Esc then leaves the list and gives 0 (no
    // command). Otherwise as getch1.
    int16_t next_key();

    static constexpr int REVIEW_BUDGET_MS = 300;

    // f: both clocks at the base again, for the new game.
    void reset_clock();
    // The clocks at this moment, for whoever plays on them: each side's time
    // left and increment; none without --clock.
    std::optional<ClockTimes> clock_times() const;

    // f: the position of a new game, on the engine: the initial position,
    // or in Chess960 the start position the options name, else a random one.
    void set_up_new_game();
    // True while the games are of Chess960: with --chess960, or a resumed
    // Chess960 game.
    bool chess960() const { return chess960_; }

    // f: a new game has begun; the other engine, if one plays, is told
    // before its next search, and the game is drawn before the computer
    // thinks, should it make the first move.
    void new_game_begun();

    // How long "- ENGINE FAILED -" stands.
    static constexpr int ENGINE_FAILED_MS = 2000;

  private:
    void computer_move(au1& au0);
    void player_move(au1& au0);
    // The board with its labels and the panel as the game stands, shown at
    // once: a game the selection has not drawn yet, before the computer
    // thinks on it.
    void show_game(const au1& au0);
    // The other engine's move, all zero when the side to move has none (or
    // the game is full); none when the engine failed: "- ENGINE FAILED -"
    // stands for a while and the engine is ended.
    std::optional<engine::Answer> external_move();

    // The result line that stands: the flag fall's, else the position's
    // (empty while the game goes on).
    std::string result_line() const;
    // The clock of the side to move runs, while the game goes on.
    void run_clock();
    // `side` has made its move.
    void clock_moved(int side);
    // The game starts on the clock: from the resumed game's clock comments
    // when its TimeControl tag is that of --clock, else from the base.
    void start_clock();
    // True when the flag of the side whose clock runs has fallen, now or
    // before: the game then ends on time (the result line, the panel and the
    // file tell it).
    bool out_of_time();
    // Draws the clock row of the panel, when the options ask for the panel.
    void draw_clock();
    // The wait tick of every key wait: the flag fall at its moment, the
    // clock drawn as its seconds change; the wait before the next tick.
    int32_t clock_tick();
    // The check hook of the game's searches on a clock: attend, the time
    // it held the program up taken off the clock, and the running clock
    // drawn as its seconds change.
    bool search_check();
    // The computer's limits on its clock, and the search it plays with.
    engine::Limits clock_move_limits(engine::Limits limits);

    engine::Engine engine_;
    engine::Limits limits_;
    ScoreSheet sheet_;
    Options options_;
    engine::Random title_random_;
    // The hint that stands, if any.
    std::optional<HintSummary> hint_;
    // The review that stands, if any, and the engine it searches on, made
    // at the first review.
    std::unique_ptr<engine::Engine> review_engine_;
    std::unique_ptr<analysis::Review> review_;
    // The clock of --clock, if any; the side the computer plays in this turn
    // of the game loop or played at the last change, for the panel and for
    // the file written at a flag fall; the clock reading at which the running
    // clock is next drawn during a search.
    std::optional<GameClock> clock_;
    int computer_side_ = engine::EMPTY;
    int64_t next_draw_ms_ = 0;
    // Whether the screen shows the game that is played: not at the start,
    // nor after f, nor (on a clock or with another engine) after the
    // player's move, until the selection or show_game has drawn it.
    bool game_shown_ = false;
    // The other engine that plays the computer's moves, while it does.
    std::unique_ptr<UciClient> external_;
    // The games are of Chess960; the state of the draws of their random
    // start positions.
    bool chess960_ = false;
    uint64_t chess960_draws_ = 0;
};

} // namespace game

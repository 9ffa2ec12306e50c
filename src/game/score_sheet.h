// The record of the game being played: its tags, its moves in standard
// algebraic notation (the panel shows them), derived from the engine's game
// record, and, with --pgn, the PGN file it is kept in, written after every
// move, take back and new game.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "game/panel.h"
#include "pgn/pgn.h"

namespace game {

class ScoreSheet {
  public:
    // Reads the PGN file at `path`, before the screen changes, checking its
    // games on a position of the reader's own; the message when it is
    // refused. An empty path keeps no file.
    std::optional<std::string> open(const std::string& path);
    // The file's unfinished last game, to be played on, or nullptr.
    const pgn::PgnGame* unfinished() const;

    // Sets up the record of the first game for the position of `e`: a new
    // game from that position when `from_fen` (the file's unfinished game
    // then stays in the file as it was read), else the file's unfinished
    // game (its tags and notes kept; `e` stands at its end), else a new game
    // from the initial position. `epoch_seconds` dates a new game; a new
    // Chess960 game (`e` set for Chess960) has its Variant tag and the start
    // position's number in its Event tag. The file is written at the first
    // change.
    void begin(const engine::Engine& e, bool from_fen, int64_t epoch_seconds);

    // Brings the moves to those of the game record of `e`, the one history of
    // the game: the moves they share stay with their notes, those taken back
    // go, those played are added in the notation of `e`. `by_computer`: the
    // last move is the computer's.
    void follow(const engine::Engine& e, bool by_computer = false);
    // The game ends and a new one starts from the position of `e`: the
    // initial position, or a Chess960 start position, recorded as begin
    // records it.
    void new_game(const engine::Engine& e, int64_t epoch_seconds);

    // The game is played on a clock: its TimeControl tag ("300+3").
    void set_time_control(const std::string& tag);
    // The mover's time after move `index` (from 0), as a clock comment after it.
    void note_clock(std::size_t index, int64_t ms);
    // A flag fell: the result and the comment of `line` ("0-1 {White lost on
    // time}") end the game, until a move is taken back.
    void end_on_time(const std::string& line);

    // Writes the file, if one is kept; `computer_side` is the side the
    // computer plays now (LIGHT, DARK or EMPTY). The player tags name the
    // computer for the side it played (by the name it had at its first move
    // of that side) or plays, else say "Player": in a resumed game only those
    // the file left missing or "?". The message when the write failed.
    std::optional<std::string> save(int computer_side);
    // The computer's name in the player tags from now on ("Computer" at
    // first; another engine's name while that plays).
    void name_computer(std::string name) { computer_name_ = std::move(name); }

    // The moves for the panel.
    MoveList move_list() const;
    const pgn::PgnGame& game() const { return game_; }

    // What the computer's last move in this game came from, for the panel.
    SearchSummary last_search;

  private:
    // A new game from `fen` (empty: the initial position), of Chess960 when
    // `chess960`.
    void begin_new(std::string fen, int64_t epoch_seconds, bool chess960);

    std::optional<pgn::PgnFile> file_;
    pgn::PgnGame game_;
    // The computer's name when it first played a move of this side in the
    // game; none while it has not.
    std::array<std::optional<std::string>, 2> computer_played_{};
    std::string computer_name_ = "Computer";
    // The sheet writes this side's player tag: "Computer" or "Player".
    std::array<bool, 2> names_player_{};
};

} // namespace game

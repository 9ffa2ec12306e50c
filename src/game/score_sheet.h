// The record of the game being played: its moves in standard algebraic
// notation (the panel shows them) and, with --pgn, the PGN file it is kept
// in, written after every move, take back and new game.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "game/panel.h"
#include "game/pgn.h"

namespace game {

class ScoreSheet {
  public:
    // Reads the PGN file at `path`, before the screen changes; the message
    // when it is refused. An empty path keeps no file.
    std::optional<std::string> open(const std::string& path, engine::Engine& e);

    // Sets up the first game on `e`: from `fen` when it is given (the file's
    // unfinished game then stays in the file as it was read), else the file's
    // unfinished game played on (its tags and notes kept), else the initial
    // position. `epoch_seconds` dates a new game. The file is written at the
    // first change.
    void begin(engine::Engine& e, const std::string& fen, int64_t epoch_seconds);

    // `san` was played by the computer or the player.
    void played(const engine::Engine& e, std::string san, bool by_computer);
    // The last move was taken back.
    void taken_back(const engine::Engine& e);
    // The game ends and a new one starts from the initial position.
    void new_game(int64_t epoch_seconds);

    // Writes the file, if one is kept; `computer_side` is the side the
    // computer plays now (LIGHT, DARK or EMPTY). The player tags say
    // "Computer" for the side the computer played or plays, else "Player":
    // in a resumed game only those the file left missing or "?". The message
    // when the write failed.
    std::optional<std::string> save(int computer_side);

    // The moves for the panel.
    MoveList move_list() const;
    const PgnGame& game() const { return game_; }

    // What the computer's last move in this game came from, for the panel.
    SearchSummary last_search;

  private:
    void begin_new(std::string fen, int64_t epoch_seconds);

    std::optional<PgnFile> file_;
    PgnGame game_;
    // The computer has played a move of this side in the game.
    std::array<bool, 2> computer_played_{};
    // The sheet writes this side's player tag: "Computer" or "Player".
    std::array<bool, 2> names_player_{};
};

} // namespace game

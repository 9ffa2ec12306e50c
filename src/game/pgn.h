// The game record in PGN: a game as its tags, start position, moves and
// result; its text in the export format; every game of a text read and
// replayed on the engine; and the file that keeps the games of a player,
// written whole and atomically after every change.
//
// Errors come back as a message: an empty optional means success.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "engine/engine.h"

namespace game {

struct PgnTag {
    std::string name, value;
};

struct PgnGame {
    // The tag pairs in the order they were given.
    std::vector<PgnTag> tags;
    // The start position as FEN; empty: the initial position.
    std::string fen;
    // The moves in standard algebraic notation, as Engine::san writes them.
    std::vector<std::string> moves;
    // The result token: "1-0", "0-1", "1/2-1/2", or "*" while the game goes on.
    std::string result = "*";

    // The value of the first tag of that name, or nullptr.
    const std::string* tag(std::string_view name) const;
    // Replaces the value of the first tag of that name, or adds the tag at the end.
    void set_tag(std::string_view name, std::string value);
    // Sets the result and its Result tag together.
    void set_result(std::string token);
};

// Where a game's movetext numbering starts: the full-move number and the side
// to move of its FEN (1 and White for the initial position, or for a FEN
// without them).
struct Numbering {
    long number = 1;
    bool black = false;
};
Numbering numbering(std::string_view fen);

// A new game's record: the seven standard tags (Event "Casual game", Site "?",
// the date "YYYY.MM.DD", Round "-", the two players, Result "*"), and SetUp
// and FEN when `fen` is not empty.
PgnGame new_pgn_game(std::string date, std::string white, std::string black, std::string fen = {});

// The game in the export format: the seven standard tags in their order
// (missing ones as "?"), SetUp and FEN for a game from a set-up position, the
// other tags in their order, an empty line, the numbered movetext with the
// result at its end in lines of at most 80 characters, and an empty line.
std::string pgn_text(const PgnGame& game);

// Every game of `text`, each replayed on `engine` from its start (its FEN tag,
// else the initial position) with every move checked; `name` (the file's)
// begins each message, which names the line and the token or move. When
// `starts` is given it gets, for each game, the offset in `text` where the
// game begins (with the blanks before it on its line). The engine must have
// been started; it is left at the end of the last game read.
std::optional<std::string> read_pgn(std::string_view text, std::string_view name,
                                    engine::Engine& engine, std::vector<PgnGame>& games,
                                    std::vector<std::size_t>* starts = nullptr);

// A file of games in PGN, the current game last. Opening reads and checks
// every game; an unfinished last game ("*") is offered to be played on, and
// otherwise a new game goes after the games there. Every save writes the
// games before the current one as they were read, byte for byte, and then the
// current game, replacing the file atomically.
class PgnFile {
  public:
    // The largest file that is read.
    static constexpr std::size_t MAX_BYTES = std::size_t{64} << 20;

    // Reads the file at `path`: a missing file is an empty record; anything
    // but a readable regular file of at most MAX_BYTES is refused, as is a
    // text that read_pgn refuses. Never blocks on a FIFO. On success the
    // engine stands at the end of the unfinished game, else at a new game;
    // on a refusal, at a new game, and nothing is kept (save refuses).
    std::optional<std::string> open(std::string path, engine::Engine& engine);
    // The file's unfinished last game, to be played on, or nullptr.
    const PgnGame* unfinished() const;
    // Writes the earlier games and then `current` to the file: a temporary
    // file in the same folder, written, synced and renamed over the file, so
    // that the file is either as it was or complete, with the permission
    // bits it had (a new file: 0666 less the umask). On an error the
    // temporary is removed and the file is as it was.
    std::optional<std::string> save(const PgnGame& current);
    // `current` has ended: it joins the earlier games, and the next game
    // saved goes after it. A game without moves leaves no trace.
    void close_game(const PgnGame& current);
    // The unfinished game is not played on: it stays in the file as it was
    // read, and the next game saved goes after it.
    void keep_unfinished();

  private:
    std::string path_;
    // The text of the games before the current one.
    std::string kept_;
    std::optional<PgnGame> unfinished_;
    // The unfinished game's text as read.
    std::string unfinished_text_;
    // The permission bits the file is written with.
    mode_t mode_ = 0;
};

} // namespace game

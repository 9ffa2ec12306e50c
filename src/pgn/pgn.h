// The game record in PGN: a game as its tags, start position, moves and
// result; its text in the export format; every game of a text read and
// replayed on the engine; and the file that keeps the games of a player,
// written whole and atomically after every change, and any file written whole
// that way.
//
// Errors come back as a message: an empty optional means success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "engine/engine.h"

namespace pgn {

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
    // What the movetext held besides its moves, to be written again: notes[i]
    // are the tokens that stood before move i, the last note those after the
    // last move. A token is a comment ("{...}" with LF line ends, or ";..." when
    // its text holds a "}"), a NAG ("$14"), annotation marks ("!?"), a line
    // escaped with "%", or a word of a variation ("(1...", "c5", "d6)").
    // Empty, or one note more than there are moves.
    std::vector<std::vector<std::string>> notes;

    // The value of the first tag of that name, or nullptr.
    const std::string* tag(std::string_view name) const;
    // Replaces the value of the first tag of that name, or adds the tag at the end.
    void set_tag(std::string_view name, std::string value);
    // Sets the result and its Result tag together.
    void set_result(std::string token);
    // A move played at the end, after the notes there; the last move taken
    // back with the notes after it.
    void add_move(std::string san);
    void drop_move();
    // A note token at the end of the notes after the last move (before the
    // result).
    void add_note(std::string token);
};

// True when the game's Variant tag names Chess960, as programs write it:
// "Chess960", "chess 960", "Fischerandom", "Fischer Random", in any case.
bool is_chess960(const PgnGame& game);

// Where a game stands in a text: from its first byte (with the blanks before
// it on its line) to just after its result token, or, without one, to where
// the next game or the text begins.
struct PgnSpan {
    std::size_t begin = 0, end = 0;
};

// Where a game's movetext numbering starts: the full-move number and the side
// to move of its FEN (1 and White for the initial position, or for a FEN
// without them).
struct Numbering {
    long number = 1;
    bool black = false;
};
Numbering numbering(std::string_view fen);

// The move number of the half-move `index` (from 0) of a game that starts at
// `start`: "7." for White's, "7..." for Black's.
std::string move_label(const Numbering& start, std::size_t index);

// A new game's record: the seven standard tags (Event "Casual game", Site "?",
// the date "YYYY.MM.DD", Round "-", the two players, Result "*"), and SetUp
// and FEN when `fen` is not empty.
PgnGame new_pgn_game(std::string date, std::string white, std::string black, std::string fen = {});

// The game in the export format: the seven standard tags in their order
// (missing ones as "?"), a Chess960 game's Variant tag, SetUp and FEN for a
// game from a set-up position, the other tags in their order, an empty line, the numbered movetext
// with its notes and the result at its end in lines of at most 80 characters (a comment's own line
// breaks kept), and an empty line. Black's move is numbered where the movetext begins and after a
// note.
std::string pgn_text(const PgnGame& game);

// What a text's unfinished last game is read for: like any other game, or
// to be played on, when it must leave room for the next move.
enum class LastGame : uint8_t { read, played_on };

// Every game of `text`, each replayed on `engine` from its start (its FEN tag,
// else the initial position; a Chess960 game's with the engine set for
// Chess960, any other's not) with every move checked; `name` (the file's)
// begins each message, which names the line and the token or move. A game
// begins at a tag after movetext, or after an empty line that follows tags.
// With LastGame::played_on an unfinished last game must fit the engine's
// undo stack; any other game is checked on a position that drops its oldest
// undo records as the game goes on. The DOS end-of-file mark reads as a
// blank. When `spans` is given it gets each game's place in `text`. The
// engine must have been started; it is left at the end of the last game
// read.
std::optional<std::string> read_pgn(std::string_view text, std::string_view name,
                                    engine::Engine& engine, std::vector<PgnGame>& games,
                                    std::vector<PgnSpan>* spans = nullptr,
                                    LastGame last = LastGame::read);

// Sets `engine` to the end of `game`, a game that read_pgn checked to be
// played on: set for Chess960 or not as the game is, its start position,
// then every move played.
void play_out(const PgnGame& game, engine::Engine& engine);

// The whole text of the file at `path`, or of standard input for "-", for
// read_pgn: a folder, a FIFO, a device, a file larger than
// PgnFile::MAX_BYTES, or one that cannot be read is refused with the
// message. Never blocks on a FIFO given by name.
std::optional<std::string> read_text(const std::string& path, std::string& text);

// A file written whole: the path as given (for messages), the file written
// (its links followed once, when it is opened) and the permission bits it is
// written with.
struct OutputFile {
    std::string path, target;
    mode_t mode = 0;
};

// Sets `file` up for `path`: the file there keeps its permission bits, a new
// one gets 0666 less the umask. Refused, with the message, when `path` names
// anything but a regular file or a file that could be made, or its folder
// cannot be written in. Nothing is written.
std::optional<std::string> open_output(const std::string& path, OutputFile& file);

// Replaces the file with `text`: a temporary file in the same folder,
// written, synced and renamed over the file, so that the file is either as
// it was or complete. On an error the temporary is removed and the file is
// as it was; the message begins "PATH: not saved: ".
std::optional<std::string> replace_file(const OutputFile& file, std::string_view text);

// A file of games in PGN, the current game last. Opening reads and checks
// every game; an unfinished last game ("*") is offered to be played on, and
// otherwise a new game goes after the games there. Every save writes the
// games before the current one as they were read, byte for byte, then the
// current game (with the line ends of the text it replaces or follows), and
// then what stood after the unfinished game's result, and last the DOS
// end-of-file mark the file ended with, replacing the file atomically. A
// link given as the file is followed once, at the opening: its target is the
// file written.
class PgnFile {
  public:
    // The largest file that is read.
    static constexpr std::size_t MAX_BYTES = std::size_t{64} << 20;

    // Reads the file at `path`: a missing file is an empty record; anything
    // but a readable regular file of at most MAX_BYTES is refused, as is a
    // text that read_pgn refuses, which checks the games on an engine of the
    // file's own, the unfinished last game to be played on. Never blocks on
    // a FIFO. On a refusal nothing is kept (save refuses).
    std::optional<std::string> open(std::string path);
    // The file's unfinished last game, to be played on, or nullptr.
    const PgnGame* unfinished() const;
    // Writes the earlier games and then `current` to the file: a temporary
    // file in the same folder, written, synced and renamed over the file, so
    // that the file is either as it was or complete, with the permission
    // bits it had (a new file: 0666 less the umask). On an error the
    // temporary is removed and the file is as it was. A new game without
    // moves leaves no trace while it goes on (result "*"); one that ended
    // without moves is written. The unfinished game is written even without,
    // and as it was read while its moves, notes and result are as read.
    std::optional<std::string> save(const PgnGame& current);
    // `current` has ended: it joins the earlier games, as save would write
    // it, and the next game saved goes after it.
    void close_game(const PgnGame& current);
    // The unfinished game is not played on: it stays in the file as it was
    // read, and the next game saved goes after it.
    void keep_unfinished();

  private:
    // What save appends to the earlier games for `current`: the separator
    // and the game's text, or nothing.
    std::string game_text(const PgnGame& current) const;

    // The file as it was given, for messages, and the file written: its
    // links followed.
    std::string path_, target_;
    // The text of the games before the current one.
    std::string kept_;
    std::optional<PgnGame> unfinished_;
    // The unfinished game's text as read, to the end of the file; what stood
    // after its result, from its first character that is not blank; and its
    // line end ("\n" or "\r\n").
    std::string unfinished_text_, after_unfinished_, line_end_;
    // The DOS end-of-file mark that ended the file, from it to the end, or
    // nothing.
    std::string end_mark_;
    // The permission bits the file is written with.
    mode_t mode_ = 0;
};

} // namespace pgn

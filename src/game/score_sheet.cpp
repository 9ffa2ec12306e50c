/*
 * Keeps the PGN record of the current game in step with the engine, which holds the real history.
 * Opening a file comes first, if one is wanted; begin then either copies the file's unfinished
 * game or builds a new one. After that, follow matches the move list to the engine's after each
 * change, and the clock and result calls add to the same game. Only save and new_game pass that
 * game back to the file, and both skip this when no file is kept.
 */
#include "game/score_sheet.h"

#include <ctime>

#include "pgn/clocks.h"

namespace game {

namespace {

// "YYYY.MM.DD" of the local date.
std::string pgn_date(int64_t epoch_seconds) {
    const std::time_t t = static_cast<std::time_t>(epoch_seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "????.??.??";
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y.%m.%d", &local);
    return buf;
}

// The result token of the position: the start of its result line, or "*".
std::string result_token(const engine::Engine& e) {
    // A line such as "1-0 {White mates}" gives "1-0"; a line without a blank is taken whole, since
    // find then returns npos.
    const char* line = e.result();
    if (!line) return "*";
    std::string token(line);
    return token.substr(0, token.find(' '));
}

const char* player_tag(int side) {
    return side == engine::LIGHT ? "White" : "Black";
}

} // namespace

std::optional<std::string> ScoreSheet::open(const std::string& path) {
    // The old file goes first and the new one is stored only after it opens, so a refusal leaves
    // the sheet with no file.
    file_.reset();
    if (path.empty()) return std::nullopt;
    pgn::PgnFile file;
    if (auto error = file.open(path)) return error;
    file_ = std::move(file);
    return std::nullopt;
}

const pgn::PgnGame* ScoreSheet::unfinished() const {
    return file_ ? file_->unfinished() : nullptr;
}

void ScoreSheet::begin(const engine::Engine& e, bool from_fen, int64_t epoch_seconds) {
    last_search = {};
    const pgn::PgnGame* resumed = unfinished();
    if (resumed && !from_fen) {
        game_ = *resumed;
        computer_played_ = {};
        // The file's names stay; a side it leaves unnamed is named as in a new
        // game.
        for (int side : {engine::LIGHT, engine::DARK}) {
            const std::string* player = game_.tag(player_tag(side));
            names_player_[side] = !player || *player == "?";
        }
    } else {
        if (resumed) file_->keep_unfinished();
        begin_new(from_fen ? e.fen() : std::string(), epoch_seconds, e.chess960());
    }
    follow(e);
}

void ScoreSheet::begin_new(std::string fen, int64_t epoch_seconds, bool chess960) {
    game_ = pgn::new_pgn_game(pgn_date(epoch_seconds), "Player", "Player", fen);
    if (chess960) {
        std::string event = "Casual Chess960 game";
        if (const std::optional<int> n = engine::chess960_number(fen))
            event += " #" + std::to_string(*n);
        game_.set_tag("Event", event);
        game_.set_tag("Variant", "Chess960");
    }
    computer_played_ = {};
    names_player_ = {true, true};
    last_search = {};
}

// With e4 e5 Nf3 in the engine and e4 e5 Nc3 d6 here, `same` stops at 2, two moves are dropped and
// Nf3 is added.
void ScoreSheet::follow(const engine::Engine& e, bool by_computer) {
    const std::vector<std::string> moves = e.record_san();
    std::size_t same = 0;
    while (same < moves.size() && same < game_.moves.size() && moves[same] == game_.moves[same])
        ++same;
    while (game_.moves.size() > same) game_.drop_move();
    for (std::size_t i = same; i < moves.size(); ++i) game_.add_move(moves[i]);
    // The side that moved is the one not to move now.
    if (by_computer && !computer_played_[e.side() ^ 1])
        computer_played_[e.side() ^ 1] = computer_name_;
    // Worked out afresh on each call, so it replaces a result set by end_on_time.
    game_.set_result(result_token(e));
}

void ScoreSheet::new_game(const engine::Engine& e, int64_t epoch_seconds) {
    // The finished game must reach the file before begin_new overwrites game_.
    if (file_) file_->close_game(game_);
    // A Chess960 game always records its start, the ordinary one included.
    begin_new(e.chess960() ? e.fen() : std::string(), epoch_seconds, e.chess960());
}

void ScoreSheet::set_time_control(const std::string& tag) {
    game_.set_tag("TimeControl", tag);
}

void ScoreSheet::note_clock(std::size_t index, int64_t ms) {
    pgn::set_clock_after(game_, index, ms);
}

void ScoreSheet::end_on_time(const std::string& line) {
    // Only the first blank splits the line, so the comment keeps its own blanks and its braces.
    const std::size_t space = line.find(' ');
    game_.set_result(line.substr(0, space));
    if (space != std::string::npos) game_.add_note(line.substr(space + 1));
}

std::optional<std::string> ScoreSheet::save(int computer_side) {
    if (!file_) return std::nullopt;
    // A name stored at the computer's first move wins over the present one, so handing the side
    // back to the player does not rename it.
    for (int side : {engine::LIGHT, engine::DARK})
        if (names_player_[side])
            game_.set_tag(player_tag(side), computer_played_[side]  ? *computer_played_[side]
                                            : computer_side == side ? computer_name_
                                                                    : "Player");
    return file_->save(game_);
}

MoveList ScoreSheet::move_list() const {
    // A game set up from a position may start at a later move number or with Black to move. The
    // list points at the sheet's own moves, so it must not outlive the sheet.
    const pgn::Numbering start = pgn::numbering(game_.fen);
    return {&game_.moves, start.number, start.black};
}

} // namespace game

#include "game/score_sheet.h"

#include <ctime>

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
    const char* line = e.result();
    if (!line) return "*";
    std::string token(line);
    return token.substr(0, token.find(' '));
}

const char* player_tag(int side) {
    return side == engine::LIGHT ? "White" : "Black";
}

} // namespace

std::optional<std::string> ScoreSheet::open(const std::string& path, engine::Engine& e) {
    file_.reset();
    if (path.empty()) return std::nullopt;
    PgnFile file;
    if (auto error = file.open(path, e)) return error;
    file_ = std::move(file);
    return std::nullopt;
}

void ScoreSheet::begin(engine::Engine& e, const std::string& fen, int64_t epoch_seconds) {
    last_search = {};
    const PgnGame* unfinished = file_ ? file_->unfinished() : nullptr;
    if (unfinished && fen.empty()) {
        game_ = *unfinished;
        computer_played_ = {};
        // The file's names stay; a side it leaves unnamed is named as in a new
        // game.
        for (int side : {engine::LIGHT, engine::DARK}) {
            const std::string* player = game_.tag(player_tag(side));
            names_player_[side] = !player || *player == "?";
        }
        // The file's games were checked when it was read: every move plays.
        if (game_.fen.empty())
            e.new_game();
        else
            e.set_fen(game_.fen);
        for (const std::string& san : game_.moves)
            if (const auto m = e.find_san(san)) e.play(*m);
        game_.set_result(result_token(e));
        return;
    }
    if (unfinished) file_->keep_unfinished();
    if (fen.empty())
        e.new_game();
    else
        e.set_fen(fen);
    begin_new(fen.empty() ? std::string() : e.fen(), epoch_seconds);
}

void ScoreSheet::begin_new(std::string fen, int64_t epoch_seconds) {
    game_ = new_pgn_game(pgn_date(epoch_seconds), "Player", "Player", std::move(fen));
    computer_played_ = {};
    names_player_ = {true, true};
    last_search = {};
}

void ScoreSheet::played(const engine::Engine& e, std::string san, bool by_computer) {
    // The side that moved is the one not to move now.
    if (by_computer) computer_played_[e.side() ^ 1] = true;
    game_.add_move(std::move(san));
    game_.set_result(result_token(e));
}

void ScoreSheet::taken_back(const engine::Engine& e) {
    game_.drop_move();
    game_.set_result(result_token(e));
}

void ScoreSheet::new_game(int64_t epoch_seconds) {
    if (file_) file_->close_game(game_);
    begin_new({}, epoch_seconds);
}

std::optional<std::string> ScoreSheet::save(int computer_side) {
    if (!file_) return std::nullopt;
    for (int side : {engine::LIGHT, engine::DARK})
        if (names_player_[side])
            game_.set_tag(player_tag(side),
                          computer_played_[side] || computer_side == side ? "Computer" : "Player");
    return file_->save(game_);
}

MoveList ScoreSheet::move_list() const {
    const Numbering start = numbering(game_.fen);
    return {&game_.moves, start.number, start.black};
}

} // namespace game

/*
 * Reads an opening book and plays the random start of a self-play game. read_book tries each line
 * on an engine, so play_opening can later play book moves without checking them. All choices come
 * from the one generator state in a fixed order (line, length, number of random plies, moves), and
 * changing that order would change the games a seed gives.
 */
#include "datagen/openings.h"

#include <memory>
#include <sstream>

#include "pgn/pgn.h"

namespace datagen {

std::optional<std::string> read_book(const std::string& path, BookLines& lines) {
    std::string text;
    if (auto error = pgn::read_text(path, text)) return error;
    const auto e = std::make_unique<engine::Engine>();
    BookLines read;
    std::istringstream in(text);
    std::string row;
    // Blank lines are counted too, so the number matches the file.
    for (int number = 1; std::getline(in, row); ++number) {
        std::istringstream words(row);
        std::vector<std::string> line;
        e->new_game();
        for (std::string move; words >> move;) {
            if (e->play(move))
                return path + ":" + std::to_string(number) + ": move " +
                       std::to_string(line.size() + 1) + ", '" + move +
                       "', is not a legal move there";
            line.push_back(move);
        }
        if (!line.empty()) read.push_back(std::move(line));
    }
    if (read.empty()) return path + ": the book has no lines";
    // Assigned only on success; on an error the caller's lines stay as they were.
    lines = std::move(read);
    return std::nullopt;
}

int draw(uint64_t& state, int n) {
    return static_cast<int>(engine::splitmix64(state) % static_cast<uint64_t>(n));
}

std::optional<int> play_opening(engine::Engine& e, const BookLines& book, int random_plies,
                                uint64_t& state) {
    e.new_game();
    int plies = 0;
    if (!book.empty()) {
        const std::vector<std::string>& line =
            book[static_cast<std::size_t>(draw(state, static_cast<int>(book.size())))];
        // The + 1 lets the whole line be drawn: for 10 moves, k is 0 to 10.
        const int k = draw(state, static_cast<int>(line.size()) + 1);
        for (; plies < k; ++plies) {
            e.play(line[static_cast<std::size_t>(plies)]);
            e.keep_last_records();
        }
    }
    // With random_plies 8 this is 8 or 9, so either side may be the one to move afterwards.
    const int random = random_plies + draw(state, 2);
    for (int i = 0; i < random; ++i) {
        const std::vector<engine::Move> moves = e.legal_moves();
        if (moves.empty()) return std::nullopt;
        e.play(moves[static_cast<std::size_t>(draw(state, static_cast<int>(moves.size())))]);
        e.keep_last_records();
        ++plies;
    }
    // The loop looks for legal moves only before a ply, so the position after the last one is
    // tested here.
    if (e.outcome() != engine::Outcome::none) return std::nullopt;
    return plies;
}

} // namespace datagen

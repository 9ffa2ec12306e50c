// Reviews on evaluations that a test gives per position, without a search,
// and a game read from a text.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/review.h"
#include "engine/engine.h"
#include "pgn/pgn.h"

namespace analysis_test {

// What the search of a position is to find.
struct Given {
    analysis::Score score;
    std::vector<std::string> line;
};

// A searcher that answers from `table`, by the position's half-move in a
// game that starts at move 1 with White; a position not in the table stops
// the review, as a stopped search does. `calls` counts the searches and
// `order` gets their positions in the order they are searched.
inline analysis::Searcher given(const std::map<int, Given>& table, int* calls,
                                std::vector<int>* order = nullptr) {
    return [table, calls, order](engine::Engine& e) -> std::optional<analysis::Searched> {
        ++*calls;
        const std::string fen = e.fen();
        const std::size_t move_number = fen.rfind(' ') + 1;
        const int ply =
            2 * (std::stoi(fen.substr(move_number)) - 1) + (e.side() == engine::LIGHT ? 0 : 1);
        if (order) order->push_back(ply);
        const auto at = table.find(ply);
        if (at == table.end()) return std::nullopt;
        return analysis::Searched{at->second.score, at->second.line};
    };
}

// The one game of `text`, checked by the reader.
inline pgn::PgnGame read_one(const std::string& text) {
    engine::Engine reader;
    std::vector<pgn::PgnGame> games;
    const auto error = pgn::read_pgn(text, "fixture.pgn", reader, games);
    EXPECT_FALSE(error) << *error;
    EXPECT_EQ(games.size(), 1u);
    return games.empty() ? pgn::PgnGame{} : games.front();
}

} // namespace analysis_test

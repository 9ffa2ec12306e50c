// The search driver: the book's move when it has one, else iterative
// deepening within the limits of one search.
#pragma once

#include <optional>

#include "board/position.h"
#include "book/book.h"
#include "search/limits.h"
#include "search/search.h"

namespace search {

// The move of `book` for the position at ply 0, with its ply-0 list
// generated, that the root moves of `limits` allow, looked up within the
// budget; none when the book has none.
std::optional<board::move> book_answer(book::Book& book, board::Position& pos,
                                       const Limits& limits);

// Chooses a move for the side to move of `pos` at ply 0 with the ply-0 list
// generated and leaves it in s.pv[0][0], all zero only when there is no legal
// move: the move of `book` (nullptr: none) when it has one that the root moves
// allow, else the move that deepen finds.
void think(Search& s, board::Position& pos, const Limits& limits, book::Book* book,
           const Reporter& report = nullptr, const RootMoveObserver* root_move = nullptr);

// Iterative deepening from depth 1: calls `report` after each completed
// iteration (and `root_move` before each root move is searched), and ends at
// the depth limit, at a mate, or when checkup abandons the search (time up,
// node limit or stop request). Returns with the position as it was and ply 0;
// s.pv[0][0] ... s.pv[0][s.pv_length[0] - 1] is the best line found.
// Whenever the side to move has a legal move that the root moves allow,
// s.pv[0][0] is one: the best found, else the first of the generated list;
// all zero otherwise.
void deepen(Search& s, board::Position& pos, const Limits& limits, const Reporter& report = nullptr,
            const RootMoveObserver* root_move = nullptr);

} // namespace search

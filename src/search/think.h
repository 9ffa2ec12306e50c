// The search driver: the book's move when it has one, else iterative
// deepening within the limits of one search.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "board/position.h"
#include "book/book.h"
#include "search/search.h"

namespace search {

// What one search may use; nothing of it lasts beyond that search.
struct Limits {
    // The deepest iteration, from 1.
    int depth = 2;
    // The time budget in milliseconds, from 0; none: no deadline (an
    // infinite search, or one that only depth or nodes end). The full search
    // measures it whole; the classic search's 16-bit clock takes MAX_BUDGET
    // of it at most.
    std::optional<int64_t> budget_ms = DEFAULT_MAX_TIME;
    // The most the full search may take when it plans its own time from
    // budget_ms (a move on the clock); none: budget_ms is also the limit. The
    // classic search keeps to budget_ms.
    std::optional<int64_t> hard_ms;
    // Stop at the first check at or past this many nodes; 0: no limit.
    uint64_t nodes = 0;
    // The root moves the search may play; empty: every legal move.
    std::vector<board::move> root_moves;
    // The first iteration is never abandoned, so that every search ends with
    // a move and a score however short its budget. The full search always
    // completes it.
    bool complete_first_iteration = false;
    // The full search goes on to the end of budget_ms rather than stopping
    // before an iteration it would likely not finish: a time given for this
    // move alone (go movetime, an analysis) wants the deepest look the time
    // allows, not time saved for later moves.
    bool whole_budget = false;
    // go mate N: the full search ends at the first iteration whose best line
    // mates within this many moves; 0: no such end. (The classic search ends
    // at the first mate it finds in any case.)
    int mate = 0;
    // The full search scores positions by the static evaluation alone rather
    // than its own fuller one: the strength levels were measured so.
    bool plain_evaluation = false;
};

// One completed iteration.
struct Iteration {
    int depth;
    int seldepth; // the deepest ply reached, quiescence included
    int16_t score;
    bool mate;        // the score is a mate that the line plays out
    uint64_t nodes;   // nodes of the whole search so far
    uint64_t time_ms; // since the search started
    const board::move* pv;
    int pv_length;
    int multipv = 0;   // the line's rank among the best lines from 1; 0: one line only
    int hashfull = -1; // per mille of the transposition table in use; -1: none
};

using Reporter = std::function<void(const Iteration&)>;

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

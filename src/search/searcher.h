// What the two searches share: the engine asks the search in force for a
// move, a benchmark and a static score, whichever search it is.
#pragma once

#include "board/position.h"
#include "book/book.h"
#include "search/bench.h"
#include "search/limits.h"

namespace search {

// The answer of a search.
struct Answer {
    // All zero when the side to move has no legal move (or the game is full).
    board::move best{};
    // The expected reply, all zero when the line has none.
    board::move ponder{};
    // The book gave the move; no iteration ran.
    bool from_book = false;
};

class Searcher {
  public:
    virtual ~Searcher() = default;

    // The search's name, as the engine's Search option calls it.
    virtual const char* name() const = 0;

    // Chooses a move for the side to move of `pos`, at ply 0 with its ply-0
    // list generated: the move of `book` (nullptr: none) when it has one
    // that the root moves allow, else the move the search finds within
    // `limits`, calling `report` after each completed iteration and
    // `root_move` (nullptr: none) before each root move is searched. The
    // position is given back as it was, its ply-0 list perhaps reordered.
    virtual Answer search(board::Position& pos, const Limits& limits, book::Book* book,
                          const Reporter& report, const RootMoveObserver* root_move) = 0;

    // The benchmark: every benchmark position searched, on a position of
    // the benchmark's own, without book or deadline, to the search's own
    // benchmark depth.
    virtual BenchResult bench() = 0;

    // The static score of `pos` for the side to move, as the search scores
    // its leaves.
    virtual int evaluate(const board::Position& pos) = 0;

  protected:
    Searcher() = default;
    Searcher(const Searcher&) = default;
    Searcher& operator=(const Searcher&) = default;
};

} // namespace search

// The classic search as the engine plays it: its state, the driver with the
// book, its benchmark and its evaluation, behind the interface both searches
// share.
#pragma once

#include "search/control.h"
#include "search/search.h"
#include "search/searcher.h"

namespace search {

class Classic final : public Searcher {
  public:
    // A search that heeds the requests of `control`.
    explicit Classic(Control& control) : search_(control) {}

    const char* name() const override { return "classic"; }
    // think: the book's move, else iterative deepening (see think.h).
    Answer search(board::Position& pos, const Limits& limits, book::Book* book,
                  const Reporter& report, const RootMoveObserver* root_move) override;
    // To BENCH_DEPTH.
    BenchResult bench() override;
    // The static evaluation.
    int evaluate(const board::Position& pos) override;

  private:
    Search search_;
};

} // namespace search

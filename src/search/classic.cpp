/*
 * Adapts the classic search to the shared interface: think leaves its result in the one Search
 * member, and the answer is read back from there.
 */
#include "search/classic.h"

#include "eval/eval.h"
#include "search/think.h"

namespace search {

Answer Classic::search(board::Position& pos, const Limits& limits, book::Book* book,
                       const Reporter& report, const RootMoveObserver* root_move) {
    // No iteration reported: the move came from the book, or there is none.
    bool searched = false;
    think(
        search_, pos, limits, book,
        [&](const Iteration& it) {
            // Set even when no reporter is given, because this flag later tells a searched move
            // from a book move.
            searched = true;
            if (report) report(it);
        },
        root_move);
    Answer a;
    a.best = search_.pv[0][0];
    a.from_book = !searched && a.best.u() != 0;
    if (searched && search_.pv_length[0] >= 2) a.ponder = search_.pv[0][1];
    return a;
}

BenchResult Classic::bench() {
    return search::bench(search_);
}

int Classic::evaluate(const board::Position& pos) {
    return eval::eval(pos, search_.eval_scratch);
}

} // namespace search

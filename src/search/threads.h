// The threads of the full search (Lazy SMP): the caller's thread searches as
// the main thread, plans the time, reports and decides the move; the helper
// threads search the same position at once, each on a copy of its own,
// meeting only in the shared transposition table (and reading the one
// network they score with, which none of them writes). The helpers are started
// once and wait between searches; the end of the main thread's search, or a
// stop request, ends theirs at their next check.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "board/position.h"
#include "nnue/network.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/manager.h"
#include "search/params.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "search/worker.h"

namespace search {

class Threads final : public Searcher {
  public:
    static constexpr int MAX_THREADS = 256;
    // The depth of the full search's benchmark.
    static constexpr int BENCH_DEPTH = 11;

    // One thread, the caller's, on `tt`, heeding the requests of `control`,
    // with the search's parameters `params` (which must outlive it).
    Threads(TranspositionTable& tt, Control& control, const Params& params = DEFAULT_PARAMS);
    // Ends and joins the helpers.
    ~Threads();
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

    // The number of threads a search uses, from 1 to MAX_THREADS: helpers
    // are started or ended to match; false when the memory or the threads
    // were not to be had, with the helpers that could be started kept. Not
    // while a search runs.
    bool resize(int threads);
    int size() const { return static_cast<int>(helpers_.size()) + 1; }

    void set_multipv(int lines);
    // The network every thread scores positions with, read only by all of
    // them at once (nullptr: the hand-written fuller evaluation); it must
    // outlive its use. Not while a search runs.
    void set_network(const nnue::Network* net);
    const nnue::Network* network() const { return network_; }
    // Leaves are scored by the static evaluation alone rather than the full
    // one or the network (the strength levels were measured so).
    void set_plain_evaluation(bool plain);
    // Forgets every earlier search: the table and each thread's history,
    // killers and counter moves (a new game).
    void clear();

    const char* name() const override { return "full"; }
    // The book's move, else run.
    Answer search(board::Position& pos, const Limits& limits, book::Book* book,
                  const Reporter& report, const RootMoveObserver* root_move) override;
    // Searches `pos` with every thread (see Manager::run); the position
    // is given back as it was. Returns once every helper has stopped.
    Answer run(board::Position& pos, const Limits& limits, const Reporter& report = nullptr,
               const RootMoveObserver* root_move = nullptr);

    // The benchmark positions, each searched on the main thread alone to
    // BENCH_DEPTH from a cleared table with one line, on a position of the
    // benchmark's own. A stop request ends each search as it ends any other.
    BenchResult bench() override;
    // The main thread's evaluation.
    int evaluate(const board::Position& pos) override;

    // The nodes of every thread in the current or last search.
    uint64_t nodes() const;

  private:
    struct Helper;
    void work(Helper& h);
    // The search of a helper: it fills the shared table and decides
    // nothing, and it ends at the depth limit, at a stop request or when the
    // main thread's search has ended.
    void help(Helper& h);

    TranspositionTable& tt_;
    Control& control_;
    const Params& params_;
    Worker main_;
    Manager manager_;
    int multipv_ = 1;
    const nnue::Network* network_ = nullptr;
    bool plain_eval_ = false;
    std::vector<std::unique_ptr<Helper>> helpers_;
    // The helpers' nodes, for the main thread's reports and node limit.
    const std::function<uint64_t()> helper_nodes_;

    // The search the helpers are woken for: its number, what it may use,
    // and the helpers that have not yet finished it.
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    uint64_t search_number_ = 0;
    const Limits* limits_ = nullptr;
    int running_ = 0;
    // Set when the main thread's search has ended: the helpers stop.
    std::atomic<bool> done_{false};
};

} // namespace search

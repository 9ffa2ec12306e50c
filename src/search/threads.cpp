/*
 * Runs one search on the caller's thread through the manager while parked helper threads search
 * copies of the position. Under mutex_, run publishes the limits, the copies and the count of
 * running helpers, then raises search_number_; work notices the new number, calls help without the
 * lock and counts itself out. run then sets done_ and waits for the count to reach zero, so no
 * helper still uses the caller's limits when it returns. Changes to the helpers or their settings
 * take no part in this handshake and must come between searches.
 */
#include "search/threads.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "search/mate.h"
#include "search/think.h"

namespace search {

// One helper thread's state: its own worker and board, and the stop check that it hands to that
// worker. Once the thread runs, seen and quit are accessed under mutex_.
struct Threads::Helper final : StopCheck {
    Helper(TranspositionTable& tt, Control& control, const Params& params,
           const std::atomic<bool>& done, int number)
        : worker(tt, params), id(number), control_(control), done_(done) {}

    // Only the end of the search stops a helper.
    bool stop_now() override {
        // Relaxed loads are enough, since the flags only say stop; the data of a search is handed
        // over under mutex_.
        return done_.load(std::memory_order_relaxed) ||
               control_.stop_request.load(std::memory_order_relaxed);
    }

    Worker worker;
    board::Position pos;
    // Counts from 1; its parity chooses the first depth in help.
    const int id;
    // The last search it was woken for; a new helper waits for the next one.
    uint64_t seen = 0;
    bool quit = false;
    std::thread thread;

  private:
    Control& control_;
    const std::atomic<bool>& done_;
};

Threads::Threads(TranspositionTable& tt, Control& control, const Params& params)
    : tt_(tt), control_(control), params_(params), main_(tt, params),
      manager_(main_, tt, control, params), helper_nodes_([this] {
          // Summed afresh at each call, so it follows resize; helpers_ must not change while a
          // search may call it.
          uint64_t n = 0;
          for (const auto& h : helpers_) n += h->worker.nodes();
          return n;
      }) {}

Threads::~Threads() {
    // Leaves no helper, since destroying a std::thread that is still joinable would end the
    // program.
    resize(1);
}

bool Threads::resize(int threads) {
    // The caller is one of the threads: 4 gives 3 helpers, 0 gives none and 1000 gives 255.
    const auto wanted = static_cast<size_t>(std::clamp(threads, 1, MAX_THREADS) - 1);
    if (wanted < helpers_.size()) {
        {
            // Under the lock, so that a helper cannot test quit, miss the change and then go to
            // sleep.
            const std::lock_guard<std::mutex> lock(mutex_);
            for (size_t i = wanted; i < helpers_.size(); ++i) helpers_[i]->quit = true;
        }
        wake_.notify_all();
        // Joined without the lock, which a waking helper needs before it can return; the Helper
        // objects are destroyed only afterwards, as their threads refer to them.
        for (size_t i = wanted; i < helpers_.size(); ++i) helpers_[i]->thread.join();
        helpers_.resize(wanted);
    }
    try {
        while (helpers_.size() < wanted) {
            auto h = std::make_unique<Helper>(tt_, control_, params_, done_,
                                              static_cast<int>(helpers_.size()) + 1);
            // Marks past searches as seen, or the new helper would at once start on a finished
            // one.
            h->seen = search_number_;
            h->worker.set_network(network_);
            h->worker.set_plain_evaluation(plain_eval_);
            // The thread keeps this reference; it stays valid when helpers_ grows, because the
            // vector moves only the pointers.
            Helper& helper = *h;
            helper.thread = std::thread([this, &helper] { work(helper); });
            helpers_.push_back(std::move(h));
        }
    } catch (const std::exception&) {
        // No memory or no thread to be had: the helpers started so far stay.
        return false;
    }
    return true;
}

void Threads::set_multipv(int lines) {
    multipv_ = lines;
    manager_.set_multipv(lines);
}

void Threads::set_network(const nnue::Network* net) {
    // Remembered for helpers that resize starts later.
    network_ = net;
    main_.set_network(net);
    for (const auto& h : helpers_) h->worker.set_network(net);
}

void Threads::set_plain_evaluation(bool plain) {
    plain_eval_ = plain;
    main_.set_plain_evaluation(plain);
    for (const auto& h : helpers_) h->worker.set_plain_evaluation(plain);
}

void Threads::clear() {
    tt_.clear();
    main_.clear();
    for (const auto& h : helpers_) h->worker.clear();
}

void Threads::work(Helper& h) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Comparing numbers catches a search announced before this wait began, and sends a
        // spurious wake-up back to sleep.
        wake_.wait(lock, [&] { return h.quit || search_number_ != h.seen; });
        if (h.quit) return;
        h.seen = search_number_;
        // Released during the search, so that the helpers run side by side and run can take the
        // lock to wait.
        lock.unlock();
        help(h);
        lock.lock();
        if (--running_ == 0) finished_.notify_all();
    }
}

void Threads::help(Helper& h) {
    // Read without the lock: run keeps the limits alive until this helper has counted itself out.
    const Limits& limits = *limits_;
    if (!h.worker.begin(h.pos, limits.root_moves, h)) return;
    // Every other helper runs one iteration ahead of the main thread, so that
    // the threads spread over two depths and fill the table for each other.
    const int max_depth = std::clamp(limits.depth, 1, Worker::MAX_PLY - 1);
    // Helper 1 starts at depth 2 and helper 2 at depth 1; with max_depth 1, odd helpers run no
    // iteration.
    for (int depth = 1 + h.id % 2; depth <= max_depth; ++depth) {
        if (done_.load(std::memory_order_relaxed)) break;
        if (!h.worker.iterate(depth, 1, nullptr)) break;
        // Ends this helper alone; the main thread reaches its own verdict.
        if (mate_confirmed(h.worker.root(0).score, depth)) break;
    }
}

Answer Threads::search(board::Position& pos, const Limits& limits, book::Book* book,
                       const Reporter& report, const RootMoveObserver* root_move) {
    // A book move returns before the table is told of a new search or any helper wakes.
    if (book)
        if (const auto book_move = book_answer(*book, pos, limits)) return {*book_move, {}, true};
    return run(pos, limits, report, root_move);
}

Answer Threads::run(board::Position& pos, const Limits& limits, const Reporter& report,
                    const RootMoveObserver* root_move) {
    tt_.new_search();
    if (helpers_.empty()) return manager_.run(pos, limits, report, root_move);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_.store(false, std::memory_order_relaxed);
        limits_ = &limits;
        // Copied before the manager starts playing moves on pos, and before the new number lets a
        // helper read its copy.
        for (const auto& h : helpers_) h->pos = pos;
        running_ = static_cast<int>(helpers_.size());
        ++search_number_;
    }
    wake_.notify_all();
    const Answer answer = manager_.run(pos, limits, report, root_move, &helper_nodes_);
    done_.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits even for helpers that have not yet woken, since running_ was set to their full number
    // beforehand.
    finished_.wait(lock, [this] { return running_ == 0; });
    return answer;
}

BenchResult Threads::bench() {
    // Set on the manager alone, so multipv_ keeps the user's value to restore below.
    manager_.set_multipv(1);
    const BenchResult r =
        bench_with(BENCH_DEPTH, [this](board::Position& pos, const Limits& limits) {
            // Each position starts from empty tables, so its node count does not depend on the
            // positions before it.
            clear();
            tt_.new_search();
            manager_.run(pos, limits);
            return main_.nodes();
        });
    manager_.set_multipv(multipv_);
    return r;
}

int Threads::evaluate(const board::Position& pos) {
    return main_.static_score(pos);
}

uint64_t Threads::nodes() const {
    return main_.nodes() + helper_nodes_();
}

} // namespace search

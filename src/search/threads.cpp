#include "search/threads.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace search {

struct Threads::Helper {
    Helper(TranspositionTable& tt, Control& control, int number)
        : search(tt, control), id(number) {}

    FullSearch search;
    board::Position pos;
    const int id;
    // The last search it was woken for; a new helper waits for the next one.
    uint64_t seen = 0;
    bool quit = false;
    std::thread thread;
};

Threads::Threads(TranspositionTable& tt, Control& control)
    : tt_(tt), control_(control), main_(tt, control), helper_nodes_([this] {
          uint64_t n = 0;
          for (const auto& h : helpers_) n += h->search.nodes();
          return n;
      }) {}

Threads::~Threads() {
    resize(1);
}

bool Threads::resize(int threads) {
    const auto wanted = static_cast<size_t>(std::clamp(threads, 1, MAX_THREADS) - 1);
    if (wanted < helpers_.size()) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (size_t i = wanted; i < helpers_.size(); ++i) helpers_[i]->quit = true;
        }
        wake_.notify_all();
        for (size_t i = wanted; i < helpers_.size(); ++i) helpers_[i]->thread.join();
        helpers_.resize(wanted);
    }
    try {
        while (helpers_.size() < wanted) {
            auto h = std::make_unique<Helper>(tt_, control_, static_cast<int>(helpers_.size()) + 1);
            h->seen = search_number_;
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
    main_.set_multipv(lines);
}

void Threads::clear() {
    tt_.clear();
    main_.clear();
    for (const auto& h : helpers_) h->search.clear();
}

void Threads::work(Helper& h) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return h.quit || search_number_ != h.seen; });
        if (h.quit) return;
        h.seen = search_number_;
        lock.unlock();
        h.search.help(h.pos, *limits_, done_, h.id);
        lock.lock();
        if (--running_ == 0) finished_.notify_all();
    }
}

FullAnswer Threads::run(board::Position& pos, const Limits& limits, const Reporter& report,
                        const RootMoveObserver* root_move) {
    tt_.new_search();
    if (helpers_.empty()) return main_.run(pos, limits, report, root_move);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_.store(false, std::memory_order_relaxed);
        limits_ = &limits;
        for (const auto& h : helpers_) h->pos = pos;
        running_ = static_cast<int>(helpers_.size());
        ++search_number_;
    }
    wake_.notify_all();
    const FullAnswer answer = main_.run(pos, limits, report, root_move, &helper_nodes_);
    done_.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return running_ == 0; });
    return answer;
}

BenchResult Threads::bench(int depth) {
    main_.set_multipv(1);
    const BenchResult r = bench_with(depth, [this](board::Position& pos, const Limits& limits) {
        clear();
        tt_.new_search();
        main_.run(pos, limits);
        return main_.nodes();
    });
    main_.set_multipv(multipv_);
    return r;
}

uint64_t Threads::nodes() const {
    return main_.nodes() + helper_nodes_();
}

} // namespace search

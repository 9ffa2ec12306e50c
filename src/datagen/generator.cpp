/*
 * Plays the games of a run on several threads and writes them in order of their index. Each worker
 * takes the next index, plays that game on its own engine and delivers it; a game finished early
 * waits in waiting_ until those before it are written. The calling thread starts the workers,
 * reports progress while they run, and joins them before it reads the results. A worker leaves
 * when done_ or the caller's stop flag is set, or when no game is left to hand out.
 */
#include "datagen/generator.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace datagen {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PROGRESS_EVERY = std::chrono::milliseconds(100);

// The run's shared state: the next game to hand out, the games finished
// out of order, waiting for those before them, and the counts written.
class Run {
  public:
    // Keeps references to all three arguments and a pointer to the book, so they must outlive the
    // run.
    Run(const Settings& s, DataWriter& out, const std::atomic<bool>& stop)
        : s_(s), out_(out), stop_(stop), game_{s.nodes, s.random_plies, &s.book} {}

    Report run(const std::function<void(const Counts&, double)>& progress) {
        const auto start = Clock::now();
        const auto seconds = [&] {
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < s_.threads; ++t) {
            {
                // Counted here and not in the worker, or the loop below could see 0 before a
                // thread had begun.
                std::lock_guard<std::mutex> lock(mutex_);
                ++running_;
            }
            try {
                threads.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // fail locks mutex_ itself, so it must be called before the lock is taken here. It
                // sets done_, which makes the threads already started leave.
                fail("could not start thread " + std::to_string(t + 1));
                std::lock_guard<std::mutex> lock(mutex_);
                --running_;
                break;
            }
        }
        std::unique_lock<std::mutex> lock(mutex_);
        while (running_ > 0) {
            if (changed_.wait_for(lock, PROGRESS_EVERY, [&] { return running_ == 0; })) break;
            // The counts are copied under the lock and reported without it, so a slow callback
            // does not hold up the workers.
            const Counts now = counts_;
            lock.unlock();
            if (progress) progress(now, seconds());
            lock.lock();
        }
        lock.unlock();
        // Once the threads are joined, the counts and the error can be read without the lock.
        for (std::thread& t : threads) t.join();

        Report r;
        r.counts = counts_;
        r.seconds = seconds();
        r.error = error_;
        // A stop that comes after a target was reached does not count as one.
        r.stopped = stop_.load() && !reached();
        return r;
    }

  private:
    bool reached() const {
        return (s_.games != 0 && counts_.games >= s_.games) ||
               (s_.positions != 0 && counts_.positions >= s_.positions);
    }

    void fail(const std::string& error) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first error is kept; later ones are dropped.
        if (!error_) error_ = error;
        done_ = true;
    }

    void work() {
        std::unique_ptr<engine::Engine> e;
        try {
            e = std::make_unique<engine::Engine>();
        } catch (const std::bad_alloc&) {
            fail("not enough memory for an engine");
        }
        if (e)
            if (auto error = e->set_hash_mb(HASH_MB)) fail(*error);
        const auto abandon = [this] { return stop_.load() || done_.load(); };
        // A search under way stops at its next clock check too, so that a
        // stop is quick whatever the nodes a move.
        if (e)
            e->set_check_hook([&] {
                if (abandon()) e->stop();
                return false;
            });
        while (e && !abandon()) {
            // Indexes are handed out without gaps, which the ordered writing needs: a missing one
            // would hold back all games after it. So a game without samples is delivered too.
            const uint64_t i = next_game_.fetch_add(1);
            if (s_.games != 0 && i >= s_.games) break;
            Game g = play_game(*e, game_, s_.seed, i, abandon);
            // A game that ended as the run did may have been cut short.
            if (abandon()) break;
            deliver(i, std::move(g));
        }
        // Reached also when no engine could be made, as run waits until running_ is 0.
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        changed_.notify_all();
    }

    // Writes the finished games that are next in order, each whole.
    void deliver(uint64_t index, Game&& g) {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.emplace(index, std::move(g));
        // If game 2 finishes first it waits; game 0 is then written at once, and game 1 brings
        // game 2 with it. Once done_ is set, games still waiting are dropped.
        for (auto it = waiting_.find(next_write_); it != waiting_.end() && !done_;
             it = waiting_.find(next_write_)) {
            const Game& next = it->second;
            records_.clear();
            for (const Sample& sample : next.samples) records_.push_back(encode(sample));
            if (auto error = out_.write(records_)) {
                // Set directly, as fail would lock mutex_ again.
                if (!error_) error_ = *error;
                done_ = true;
                break;
            }
            counts_.positions += next.samples.size();
            counts_.games += 1;
            counts_.plies += static_cast<uint64_t>(next.plies);
            counts_.searches += static_cast<uint64_t>(next.searches);
            counts_.endings[static_cast<std::size_t>(next.ending)] += 1;
            waiting_.erase(it);
            ++next_write_;
            // Tested after each whole game, so positions may pass the target: 990 written and a
            // game of 60 give 1050 for a target of 1000.
            if (reached()) done_ = true;
        }
    }

    const Settings& s_;
    DataWriter& out_;
    const std::atomic<bool>& stop_;
    const GameSettings game_;

    std::atomic<uint64_t> next_game_{0};
    // Set once the targets are reached or the run has failed: the games
    // under way are abandoned.
    std::atomic<bool> done_{false};

    // Guards the members below and the writes to out_; next_game_ and done_ are atomic because
    // workers use them without it.
    std::mutex mutex_;
    std::condition_variable changed_;
    int running_ = 0;
    std::map<uint64_t, Game> waiting_;
    uint64_t next_write_ = 0;
    std::vector<RecordBytes> records_;
    Counts counts_;
    std::optional<std::string> error_;
};

} // namespace

Report generate(const Settings& s, DataWriter& out, const std::atomic<bool>& stop,
                const std::function<void(const Counts&, double seconds)>& progress) {
    return Run(s, out, stop).run(progress);
}

} // namespace datagen

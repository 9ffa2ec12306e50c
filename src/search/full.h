// The full search: iterative deepening with MultiPV at the root,
// principal-variation alpha-beta with a transposition table,
// null-move pruning, late-move reductions, futility pruning, and a
// quiescence search that leaves out losing captures. One object is the
// search of one thread: everything it keeps between nodes and between
// searches is its own (killers, history, counter moves, move lists, lines),
// but for the transposition table, which every thread of a search shares.
// It plays on the position it is given and scores leaves with
// eval::full_eval, or eval::eval when its limits ask for the plain one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "board/position.h"
#include "eval/eval.h"
#include "search/bench.h"
#include "search/control.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/think.h"
#include "search/time_plan.h"
#include "search/tt.h"

namespace search {

struct FullAnswer {
    board::move best{}; // all zero when there is no legal move
    board::move ponder{};
};

class FullSearch {
  public:
    // The deepest ply any line reaches, quiescence included.
    static constexpr int MAX_PLY = 128;
    static constexpr int MAX_MULTIPV = 256;
    static constexpr int BENCH_DEPTH = 11;

    FullSearch(TranspositionTable& tt, Control& control);
    ~FullSearch();
    FullSearch(const FullSearch&) = delete;
    FullSearch& operator=(const FullSearch&) = delete;

    // MultiPV: the number of best lines searched and reported.
    void set_multipv(int n);
    // Forgets every earlier search: history, killers, counter moves (a new
    // game). The table is its owner's to clear.
    void clear();

    // The search of the main thread, which decides the move: `limits.depth`
    // deep at most, its time planned from `limits.budget_ms` and
    // `limits.hard_ms`, the first iteration always completed. Each completed
    // iteration reports its lines, the best first, with Iteration::multipv
    // from 1 and the nodes of every thread; `root_move` is called before each
    // root move of the first line is searched. Stop requests, pondering and
    // the check hook come from the control; `others` tells the nodes the other
    // threads have searched so far (nullptr: none). The position is given
    // back as it was.
    FullAnswer run(board::Position& pos, const Limits& limits, const Reporter& report = nullptr,
                   const RootMoveObserver* root_move = nullptr,
                   const std::function<uint64_t()>* others = nullptr);

    // The search of helper thread `id` (from 1) on the same position: it
    // fills the shared table and decides nothing, and it ends at the depth
    // limit, at a stop request or when `done` is set.
    void help(board::Position& pos, const Limits& limits, const std::atomic<bool>& done, int id);

    // The nodes of this thread's current or last search; any thread may ask.
    uint64_t nodes() const { return nodes_.load(std::memory_order_relaxed); }

  private:
    struct Frame;
    struct RootMove {
        board::move m;
        int score;
        int seldepth;
        int pv_length;
        board::move pv[MAX_PLY + 1];
    };

    // Sets up a search: counters, killers, the legal root moves that the
    // limits allow, captures first. False when there is none.
    bool begin(board::Position& pos, const Limits& limits);
    // `in_check`: the side to move is in check, as the caller found.
    int search(int alpha, int beta, int depth, int ply, bool in_check);
    int quiesce(int alpha, int beta, int ply, bool in_check);
    // True when neither side can mate in the position at `ply`, from 1.
    bool cannot_mate_here(int ply) const;
    // The score of the current position for the side to move.
    int evaluate();
    int search_root(int alpha, int beta, int depth, int line);
    // Orders root moves from..to best first, those of equal score as they were.
    void sort_root(int from, int to);
    void score_moves(Frame& f, int ply, board::move_bytes tt_move, bool captures_only);
    // The move that led to the position at `ply`: all zero at the root and
    // after a null move.
    board::move previous(int ply) const;
    void update_pv(int ply, const board::move& m);
    void count_node(int ply);
    void check_limits();
    uint64_t all_nodes() const;
    bool line_mates(const RootMove& rm);
    int64_t elapsed_ms() const;
    void report_lines(const Reporter& report, int depth, int lines);

    TranspositionTable& tt_;
    Control& control_;
    std::unique_ptr<Frame[]> frames_;
    std::unique_ptr<RootMove[]> root_;
    int root_count_ = 0;
    History history_;
    // Late-move reductions by depth and move number.
    int8_t lmr_[64][64];
    eval::Scratch eval_scratch_;
    // Leaves are scored by the static evaluation alone (Limits::plain_evaluation).
    bool plain_eval_ = false;

    int multipv_ = 1;
    std::atomic<uint64_t> nodes_{0};
    int seldepth_ = 0;
    bool stop_ = false;
    bool can_stop_ = true;

    // The running search: its position; for a helper, the flag that ends
    // it (nullptr: the main thread's), else the limits and the time.
    board::Position* pos_ = nullptr;
    const std::atomic<bool>* done_ = nullptr;
    const std::function<uint64_t()>* others_ = nullptr;
    uint64_t node_limit_ = 0;
    TimePlan plan_{Limits{}};
    bool pondering_ = false;
    const RootMoveObserver* root_observer_ = nullptr;
    std::chrono::steady_clock::time_point start_;
};

} // namespace search

// The full search: iterative deepening with MultiPV at the root,
// principal-variation alpha-beta with a transposition table,
// null-move pruning, late-move reductions, futility pruning, and a
// quiescence search that leaves out losing captures. Everything it keeps
// between nodes and between searches is its own (table, killers, history,
// counter moves, move lists, lines), so that one object is one search. It
// plays on the board's position and scores leaves with eval::eval.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "board/types.h"
#include "search/bench.h"
#include "search/search.h"
#include "search/think.h"
#include "search/tt.h"

namespace search {

// What one full search may use.
struct FullLimits {
    // The deepest iteration.
    int depth = 64;
    // The time the search aims at, in milliseconds: no iteration starts that
    // would likely end beyond it (more when the best move changes or the
    // score drops). None: no deadline.
    std::optional<int> soft_ms;
    // The time at which a running iteration is given up; none: soft_ms.
    std::optional<int> hard_ms;
    // Stop at the first check at or past this many nodes; 0: no limit.
    uint64_t nodes = 0;
    // The root moves the search may play; empty: every legal move.
    std::vector<board::move> root_moves;
};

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

    FullSearch();
    ~FullSearch();
    FullSearch(const FullSearch&) = delete;
    FullSearch& operator=(const FullSearch&) = delete;

    // Hash in megabytes; false (the table as it was) when the memory is not
    // to be had.
    bool set_hash_mb(int mb);
    // MultiPV: the number of best lines searched and reported.
    void set_multipv(int n);
    // Forgets every earlier search: the table, history, killers, counter
    // moves (a new game).
    void clear();

    // Searches the position: each completed iteration reports its lines, the
    // best first, with Iteration::multipv from 1; `root_move` is called
    // before each root move of the first line is searched. Stop requests,
    // pondering and the check hook come from the search clock's flags.
    FullAnswer run(const FullLimits& limits, const Reporter& report = nullptr,
                   const RootMoveObserver* root_move = nullptr);

    // The benchmark positions, each searched to `depth` from a cleared
    // table; the game is given back as it was.
    BenchResult bench(int depth = BENCH_DEPTH);

    uint64_t nodes() const { return nodes_; }
    const TranspositionTable& tt() const { return tt_; }

  private:
    struct Frame;
    struct RootMove {
        board::move m;
        int score;
        int seldepth;
        std::vector<board::move> pv;
    };

    // `in_check`: the side to move is in check, as the caller found.
    int search(int alpha, int beta, int depth, int ply, bool in_check);
    int quiesce(int alpha, int beta, int ply, bool in_check);
    int search_root(int alpha, int beta, int depth, int line);
    void score_moves(Frame& f, int ply, board::move_bytes tt_move, bool captures_only);
    int pick(Frame& f, int from);
    void reward(int ply, const board::move& m, int depth, const board::move* tried, int n_tried);
    void update_pv(int ply, const board::move& m);
    void count_node(int ply);
    void check_limits();
    bool repeated() const;
    bool line_mates(const RootMove& rm) const;
    int64_t elapsed_ms() const;
    void report_lines(const Reporter& report, int depth, int lines);

    TranspositionTable tt_;
    std::unique_ptr<Frame[]> frames_;
    // History of quiet moves by side, from and to, kept within +-HISTORY_MAX.
    int16_t history_[2][64][64];
    // The answer to the last move by its moved piece (colour * 6 + kind) and
    // to-square.
    board::move counter_[12][64];

    int multipv_ = 1;
    std::vector<RootMove> root_;
    uint64_t nodes_ = 0;
    int seldepth_ = 0;
    int root_hply_ = 0;
    bool stop_ = false;
    bool can_stop_ = true;
    // The limits of the running search.
    uint64_t node_limit_ = 0;
    bool timed_ = false;
    int64_t hard_ms_ = 0;
    bool pondering_ = false;
    const RootMoveObserver* root_observer_ = nullptr;
    std::chrono::steady_clock::time_point start_;
};

} // namespace search

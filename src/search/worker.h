// One thread of the full search: principal-variation alpha-beta with a
// transposition table, null-move pruning, late-move reductions, futility
// pruning, and a quiescence search that leaves out losing captures. A worker
// keeps everything a thread needs between nodes and between searches (its
// frames, root moves, ordering tables, evaluation scratch, the network's
// sums along its line and node count), but for the transposition table and
// the network, which every thread shares, read only. It searches
// iterations that it is told to; who tells it (the main thread's manager, a
// helper thread) decides when to stop and which move to play.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "board/position.h"
#include "eval/eval.h"
#include "nnue/accumulator.h"
#include "nnue/network.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/params.h"
#include "search/tt.h"

namespace search {

// What a worker asks at its checks, every 1024 nodes: whether its search is
// to stop.
class StopCheck {
  public:
    virtual bool stop_now() = 0;

  protected:
    ~StopCheck() = default;
};

class Worker {
  public:
    // The deepest ply any line reaches, quiescence included.
    static constexpr int MAX_PLY = 128;

    // A root move, with its score and line from the last iteration that
    // searched it (score -INF when that iteration did not).
    struct RootMove {
        board::move m;
        int score;
        int seldepth;
        int pv_length;
        board::move pv[MAX_PLY + 1];

        std::span<const board::move> line() const { return {pv, static_cast<size_t>(pv_length)}; }
    };

    // A worker on `tt`, with the search's parameters `params`.
    Worker(TranspositionTable& tt, const Params& params);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Forgets every earlier search: history, killers, counter moves (a new
    // game). The table is its owner's to clear.
    void clear();
    // The network that scores the positions (nullptr: the hand-written
    // fuller evaluation), which must outlive its use. Not while the worker
    // searches.
    void set_network(const nnue::Network* net) { sums_.set_network(net); }
    // Leaves are scored by the static evaluation alone rather than the
    // network or the fuller one.
    void set_plain_evaluation(bool plain) { plain_eval_ = plain; }
    // The score of `pos` for the side to move, as the search scores its
    // leaves. Not while the worker searches.
    int static_score(const board::Position& pos);

    // Sets up a search of `pos`, which the worker plays on until the next:
    // the node count, killers, and the legal root moves that `roots` allow
    // (empty: all), captures first. `check` is asked every 1024 nodes.
    // False when there is no such move.
    bool begin(board::Position& pos, std::span<const board::move> roots, StopCheck& check);

    // One iteration to `depth` with a full window: line k, for k from 0 to
    // lines - 1, the best of the root moves not yet ranked, ranked k; `root_move`
    // (nullptr: none) is called before each root move of the first line is
    // searched. Root moves an interrupted line did not search keep no score,
    // so that the best of those it did search leads, else the last best.
    // False when the check stopped the search.
    bool iterate(int depth, int lines, const RootMoveObserver* root_move);

    int root_count() const { return root_count_; }
    // The root moves, the best first.
    const RootMove& root(int i) const { return root_[i]; }

    // The nodes of the current or last search; any thread may ask.
    uint64_t nodes() const { return nodes_.load(std::memory_order_relaxed); }

  private:
    struct Frame;

    // The late-move reductions from the parameters.
    void set_reductions();

    // `in_check`: the side to move is in check, as the caller found.
    int search(int alpha, int beta, int depth, int ply, bool in_check);
    int quiesce(int alpha, int beta, int ply, bool in_check);
    int search_root(int alpha, int beta, int depth, int line, const RootMoveObserver* root_move);
    // Orders root moves from..to best first, those of equal score as they were.
    void sort_root(int from, int to);
    // True when neither side can mate in the position at `ply`, from 1.
    bool cannot_mate_here(int ply) const;
    void score_moves(Frame& f, int ply, board::move_bytes tt_move, bool captures_only);
    // The move that led to the position at `ply`: all zero at the root and
    // after a null move.
    board::move previous(int ply) const;
    void update_pv(int ply, const board::move& m);
    void count_node(int ply);

    // The search's moves are made and taken back here, and its positions
    // scored here, alone: the network's sums follow the position here.
    bool make(const board::move& m);
    void unmake();
    void make_null();
    void take_null();
    // The score of the current position for the side to move.
    int evaluate();

    TranspositionTable& tt_;
    const ParamsRef params_;
    std::unique_ptr<Frame[]> frames_;
    std::unique_ptr<RootMove[]> root_;
    int root_count_ = 0;
    History history_;
    // Late-move reductions by depth and move number.
    int8_t lmr_[64][64];
    eval::Scratch eval_scratch_;
    bool plain_eval_ = false;
    // The network's sums, one entry per ply of the line (2 * H int16 each),
    // allocated when a network is set; `on_network_`: the running search
    // scores with them.
    nnue::Accumulators sums_{MAX_PLY};
    bool on_network_ = false;

    std::atomic<uint64_t> nodes_{0};
    int seldepth_ = 0;
    bool stop_ = false;
    board::Position* pos_ = nullptr;
    StopCheck* check_ = nullptr;
};

} // namespace search

// The first layer's sums of the positions along a search's line, one per
// side's point of view, kept on a stack with one entry per ply: a move made
// pushes an entry that notes only what the move changed, and the entry's
// sums are computed when the position is evaluated, from the nearest entry
// below that has them (adding and removing the changed pieces' weights), or
// whole from the board where that is cheaper. Taking the move back pops the
// entry. Memory: 2 * H int16 per entry, allocated when a network is set,
// nothing per node.
#pragma once

#include <cstdint>
#include <memory>

#include "board/position.h"
#include "nnue/aligned.h"
#include "nnue/features.h"
#include "nnue/kernels.h"
#include "nnue/network.h"

namespace nnue {

class Accumulators {
  public:
    // A stack of `depth` entries (the root and depth - 1 moves above it),
    // on the best kernels of the processor.
    explicit Accumulators(int depth);
    ~Accumulators();
    Accumulators(const Accumulators&) = delete;
    Accumulators& operator=(const Accumulators&) = delete;

    // The network the sums are for (nullptr: none); the stack is reset.
    void set_network(const Network* net);
    const Network* network() const { return net_; }
    // The loops the sums and the score use (available_kernels()).
    void set_kernels(const Kernels& k) { kernels_ = &k; }

    // pos becomes the root, its sums computed whole; the stack is empty
    // above it.
    void reset(const board::Position& pos);
    // After a move made on pos (its last undo record), and after a null
    // move (nothing but the side to move changes); pop after either is
    // taken back. The caller keeps at most depth - 1 entries above the root.
    void push(const board::Position& pos);
    void push_null();
    void pop() { --top_; }

    // The sums of pos, the position of the top entry, from `perspective`'s
    // point of view (LIGHT or DARK).
    const int16_t* sums(const board::Position& pos, int perspective);
    // The network's score of pos for the side to move.
    int evaluate(const board::Position& pos);

    // The sums of pos computed whole from the board, into out (H int16).
    static void refresh(const Network& net, const board::Position& pos, int perspective,
                        int16_t* out, const Kernels& k);

  private:
    struct Entry {
        Delta delta;
        bool computed;
    };
    int16_t* at(int entry, int perspective) const {
        return sums_.get() + (2 * static_cast<std::size_t>(entry) + perspective) * hidden_;
    }
    // Computes the top entry's sums.
    void compute(const board::Position& pos);

    const int depth_;
    const Network* net_ = nullptr;
    const Kernels* kernels_;
    int hidden_ = 0;
    int capacity_ = 0; // the hidden size sums_ has room for
    std::unique_ptr<Entry[]> entries_;
    AlignedInt16 sums_;
    int top_ = 0;
};

} // namespace nnue

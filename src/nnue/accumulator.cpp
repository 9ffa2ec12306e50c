/*
 * Keeps both sides' first-layer sums in step with a search, doing the arithmetic when a score is
 * asked for. push and push_null record a delta; sums and evaluate go through compute, which
 * replays deltas from the nearest computed entry or rebuilds from the board. After set_network,
 * reset must run before any evaluation, because it computes the root entry where the walk down
 * stops.
 */
#include "nnue/accumulator.h"

#include "board/squares.h"

namespace nnue {

namespace {

// A whole refresh adds one row per piece; bringing an entry up to date from
// the one below adds and removes about this many rows per move.
constexpr int ROWS_PER_MOVE = 3;

const int16_t* row(const Network& net, int perspective, const PieceSquare& ps) {
    return net.feature(feature(perspective, ps.color, ps.kind, ps.square));
}

} // namespace

Accumulators::Accumulators(int depth)
    : depth_(depth), kernels_(&best_kernels()), entries_(new Entry[depth]) {}

Accumulators::~Accumulators() = default;

void Accumulators::set_network(const Network* net) {
    net_ = net;
    const int h = net ? net->hidden() : 0;
    // The buffer grows but never shrinks: a smaller network packs its entries closer, since at()
    // strides by hidden_.
    if (h > capacity_) {
        sums_ = allocate_int16(2 * static_cast<std::size_t>(depth_) * h);
        capacity_ = h;
    }
    hidden_ = h;
    top_ = 0;
    entries_[0].computed = false;
}

void Accumulators::refresh(const Network& net, const board::Position& pos, int perspective,
                           int16_t* out, const Kernels& k) {
    const int16_t* rows[MAX_PIECES];
    int n = 0;
    for (uint64_t occ = board::occupied_squares(pos); occ;) {
        const int sq = board::pop_square(occ);
        rows[n++] = net.feature(feature(perspective, pos.color[sq], pos.piece[sq], sq));
    }
    k.update(out, net.bias(), rows, n, nullptr, 0, net.hidden());
}

void Accumulators::reset(const board::Position& pos) {
    top_ = 0;
    for (int p = 0; p < 2; ++p) refresh(*net_, pos, p, at(0, p), *kernels_);
    entries_[0].computed = true;
}

void Accumulators::push(const board::Position& pos) {
    Entry& e = entries_[++top_];
    // Taken now because delta_of reads the board just after the move; a later move may change the
    // destination square.
    e.delta = delta_of(pos);
    e.computed = false;
}

void Accumulators::push_null() {
    Entry& e = entries_[++top_];
    // An empty delta makes compute copy the sums below: they depend on colour, not on the side to
    // move.
    e.delta = Delta{};
    e.computed = false;
}

void Accumulators::compute(const board::Position& pos) {
    if (entries_[top_].computed) return;
    int base = top_ - 1;
    while (!entries_[base].computed) --base;
    // With 32 pieces, 10 entries behind cost 30 rows and are replayed; 11 cost 33 and trigger a
    // refresh. Skipped entries stay uncomputed but keep their deltas.
    if ((top_ - base) * ROWS_PER_MOVE > board::count_squares(board::occupied_squares(pos))) {
        for (int p = 0; p < 2; ++p) refresh(*net_, pos, p, at(top_, p), *kernels_);
        entries_[top_].computed = true;
        return;
    }
    // Each entry on the way up is brought up to date too: the moves beside
    // this one start from them.
    for (int e = base + 1; e <= top_; ++e) {
        const Delta& d = entries_[e].delta;
        for (int p = 0; p < 2; ++p) {
            const int16_t* add[2];
            const int16_t* sub[2];
            for (int i = 0; i < d.added; ++i) add[i] = row(*net_, p, d.add[i]);
            for (int i = 0; i < d.removed; ++i) sub[i] = row(*net_, p, d.remove[i]);
            kernels_->update(at(e, p), at(e - 1, p), add, d.added, sub, d.removed, hidden_);
        }
        entries_[e].computed = true;
    }
}

const int16_t* Accumulators::sums(const board::Position& pos, int perspective) {
    compute(pos);
    return at(top_, perspective);
}

int Accumulators::evaluate(const board::Position& pos) {
    // The second sums call finds the entry already computed, as compute fills both views.
    return net_->score(sums(pos, pos.side), sums(pos, pos.side ^ 1), *kernels_);
}

} // namespace nnue

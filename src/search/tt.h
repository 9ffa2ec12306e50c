// The transposition table of the full search: what earlier searches found
// about positions, by their 64-bit key, in buckets of four entries that fill
// one cache line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "board/types.h"

namespace search {

// What a stored score says about the position's true score.
enum Bound : uint8_t { BOUND_NONE = 0, BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

struct TTEntry {
    uint32_t check;      // the key's upper half, telling the positions of a bucket apart
    board::move_bytes move; // the best move found, all zero when none
    int16_t score;       // mate scores relative to this position, not the root
    int16_t eval;        // the static score
    uint8_t depth;       // the depth searched, +1 so that 0 marks an empty entry
    uint8_t age_bound;   // the search's age in the upper 6 bits, the Bound below
};
static_assert(sizeof(TTEntry) == 16);

// Mate scores are stored as distances from the position itself and read back
// as distances from the root, so that a mate found along one path is told
// right along another of a different length. `ply` is the position's
// distance from the root; `mate_bound` the least mate score.
int16_t score_to_tt(int score, int ply, int mate_bound);
int score_from_tt(int16_t score, int ply, int mate_bound);

class TranspositionTable {
  public:
    static constexpr int BUCKET = 4;
    static constexpr int DEFAULT_MB = 16;
    static constexpr int MAX_MB = 4096;

    TranspositionTable();
    // Empties the table at `mb` megabytes (at least one bucket); false, with
    // the table as it was, when the memory cannot be had.
    bool resize(size_t mb);
    void clear();
    // A new search: entries of earlier searches become the first to go.
    void new_search() { age_ = static_cast<uint8_t>((age_ + 1) & 63); }

    // The entry of `key`, or nullptr.
    const TTEntry* probe(uint64_t key) const;
    // Stores what a search found. Within the key's bucket the entry of the
    // same key is written over, else an empty one, else the one of least
    // worth: shallow entries of earlier searches go first. A shallower result
    // for the same key keeps the stored move when it has none of its own,
    // and an entry of this search that is deeper and exact is not replaced
    // by a bound of the same position.
    void store(uint64_t key, board::move_bytes move, int16_t score, int16_t eval, int depth,
               Bound bound);

    // Starts loading the bucket of `key`, for a probe soon after.
    void prefetch(uint64_t key) const { __builtin_prefetch(bucket_of(key)); }

    // Per mille of the first thousand entries that this search has written.
    int hashfull() const;
    size_t buckets() const { return count_; }

  private:
    struct alignas(64) Bucket {
        TTEntry e[BUCKET];
    };
    Bucket* bucket_of(uint64_t key) const {
        return &table_[static_cast<size_t>((static_cast<unsigned __int128>(key) * count_) >> 64)];
    }

    std::unique_ptr<Bucket[]> table_;
    size_t count_ = 0;
    uint8_t age_ = 0;
};

} // namespace search

// The transposition table of the full search: what earlier searches found
// about positions, by their 64-bit key, in buckets of four entries that fill
// one cache line. Every thread of a search reads and writes the one table at
// once: an entry is two words written and read apart, the first of which
// tells its key over the second, so that an entry whose words come from two
// writers is seen as holding another position.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "board/types.h"

namespace search {

// What a stored score says about the position's true score.
enum Bound : uint8_t { BOUND_NONE = 0, BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

// An entry as a probe reads it.
struct TTEntry {
    board::move_bytes move; // the best move found, all zero when none
    int16_t score;          // mate scores relative to this position, not the root
    int16_t eval;           // the static score
    uint8_t depth;          // the depth searched, +1 so that 0 marks an empty entry
    uint8_t age_bound;      // the search's age in the upper 6 bits, the Bound below
};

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
    // the table as it was, when the memory cannot be had. Not while a search
    // runs, as clear.
    bool resize(size_t mb);
    void clear();
    // A new search: entries of earlier searches become the first to go.
    void new_search() { age_ = static_cast<uint8_t>((age_ + 1) & 63); }

    // The entry of `key` into `out`; false when the table has none.
    bool probe(uint64_t key, TTEntry& out) const;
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
    // The first word: the key's upper half XOR a fold of the second word in
    // its upper 32 bits, the depth in bits 8 to 15 and age_bound in the low
    // 8; the second: the move, the score and the static score. Both zero:
    // an empty entry.
    struct Slot {
        std::atomic<uint64_t> meta{0};
        std::atomic<uint64_t> data{0};
    };
    struct alignas(64) Bucket {
        Slot e[BUCKET];
    };
    static_assert(sizeof(Bucket) == 64);

    // An entry's words as read once, with the key half they tell.
    struct Read {
        uint64_t meta, data;
        uint32_t check() const { return static_cast<uint32_t>(meta >> 32) ^ fold(data); }
        uint8_t depth() const { return static_cast<uint8_t>(meta >> 8); }
        uint8_t age_bound() const { return static_cast<uint8_t>(meta); }
    };
    static uint32_t fold(uint64_t data) {
        return static_cast<uint32_t>(data) ^ static_cast<uint32_t>(data >> 32);
    }
    static Read read(const Slot& s) {
        return {s.meta.load(std::memory_order_relaxed), s.data.load(std::memory_order_relaxed)};
    }

    Bucket* bucket_of(uint64_t key) const {
        return &table_[static_cast<size_t>((static_cast<unsigned __int128>(key) * count_) >> 64)];
    }

    std::unique_ptr<Bucket[]> table_;
    size_t count_ = 0;
    uint8_t age_ = 0;
};

} // namespace search

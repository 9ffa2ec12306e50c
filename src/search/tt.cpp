/*
 * Keeps search results in fixed buckets picked by the key and checked by its upper half. store
 * packs a result into a data word and a meta word that carries the key half XORed with a fold of
 * the data; probe undoes the XOR, so a pair mixed from two writes normally fails the comparison
 * and reads as a miss. That check stands in for ordering between the words, which is why the loads
 * and stores are relaxed.
 */
#include "search/tt.h"

#include <algorithm>
#include <bit>
#include <new>

namespace search {

// With a bound of 9000, a score of 9990 at ply 4 is stored as 9994; score_from_tt at ply 7 turns
// it into 9987.
int16_t score_to_tt(int score, int ply, int mate_bound) {
    if (score > mate_bound) return static_cast<int16_t>(score + ply);
    if (score < -mate_bound) return static_cast<int16_t>(score - ply);
    return static_cast<int16_t>(score);
}

int score_from_tt(int16_t score, int ply, int mate_bound) {
    if (score > mate_bound) return score - ply;
    if (score < -mate_bound) return score + ply;
    return score;
}

TranspositionTable::TranspositionTable() {
    resize(DEFAULT_MB);
}

bool TranspositionTable::resize(size_t mb) {
    // 16 megabytes give 262144 buckets of 64 bytes; 0 still gives one, so bucket_of has a bucket
    // to return.
    const size_t count = std::max<size_t>(1, (mb << 20) / sizeof(Bucket));
    Bucket* table = new (std::nothrow) Bucket[count];
    if (!table) return false;
    table_.reset(table);
    count_ = count;
    clear();
    return true;
}

void TranspositionTable::clear() {
    for (size_t i = 0; i < count_; ++i)
        for (Slot& s : table_[i].e) {
            s.meta.store(0, std::memory_order_relaxed);
            s.data.store(0, std::memory_order_relaxed);
        }
    age_ = 0;
}

bool TranspositionTable::probe(uint64_t key, TTEntry& out) const {
    const auto check = static_cast<uint32_t>(key >> 32);
    for (const Slot& s : bucket_of(key)->e) {
        const Read r = read(s);
        if (r.depth() == 0 || r.check() != check) continue;
        out.move = std::bit_cast<board::move_bytes>(static_cast<uint32_t>(r.data));
        out.score = static_cast<int16_t>(r.data >> 32);
        out.eval = static_cast<int16_t>(r.data >> 48);
        out.depth = r.depth();
        out.age_bound = r.age_bound();
        return true;
    }
    return false;
}

void TranspositionTable::store(uint64_t key, board::move_bytes move, int16_t score, int16_t eval,
                               int depth, Bound bound) {
    const auto check = static_cast<uint32_t>(key >> 32);
    Bucket* b = bucket_of(key);
    Read reads[BUCKET];
    for (int i = 0; i < BUCKET; ++i) reads[i] = read(b->e[i]);
    int slot = -1;
    for (int i = 0; i < BUCKET; ++i)
        if (reads[i].depth() != 0 && reads[i].check() == check) slot = i;
    const bool same = slot != -1;
    if (!same) {
        // Else an empty entry, else the one of least worth: its depth, with a
        // lead of 8 plies for entries of this search.
        int least = 0;
        // An old entry with depth byte 12 is worth 12 and one of this search with byte 5 is worth
        // 13, so the old one goes. An empty entry counts -1 and wins over both.
        for (int i = 0; i < BUCKET; ++i) {
            const Read& r = reads[i];
            const int worth =
                r.depth() == 0 ? -1 : r.depth() + ((r.age_bound() >> 2) == age_ ? 8 : 0);
            if (slot == -1 || worth < least) {
                slot = i;
                least = worth;
            }
        }
    }
    // Depths of 0 and below become 1, since a 0 here would make the entry read as empty.
    const auto stored_depth = static_cast<uint8_t>(std::clamp(depth + 1, 1, 255));
    if (same) {
        const Read& r = reads[slot];
        if (move == board::move_bytes{})
            move = std::bit_cast<board::move_bytes>(static_cast<uint32_t>(r.data));
        // Against a stored exact depth byte of 12, a bound with byte 9 is dropped, but one with
        // byte 10 is written.
        if (bound != BOUND_EXACT && (r.age_bound() & 3) == BOUND_EXACT &&
            (r.age_bound() >> 2) == age_ && r.depth() > stored_depth + 2)
            return;
    }
    // The casts to uint16_t stop a negative score from spreading its sign bits over the fields
    // above it.
    const uint64_t data = uint64_t{std::bit_cast<uint32_t>(move)} |
                          uint64_t{static_cast<uint16_t>(score)} << 32 |
                          uint64_t{static_cast<uint16_t>(eval)} << 48;
    const uint64_t meta = uint64_t{check ^ fold(data)} << 32 | uint64_t{stored_depth} << 8 |
                          static_cast<uint8_t>((age_ << 2) | bound);
    Slot& s = b->e[slot];
    s.meta.store(meta, std::memory_order_relaxed);
    s.data.store(data, std::memory_order_relaxed);
}

int TranspositionTable::hashfull() const {
    int used = 0;
    // The sample is 250 buckets, or the whole table when it is smaller; dividing by n keeps the
    // result per mille either way.
    const size_t n = std::min<size_t>(1000 / BUCKET, count_);
    for (size_t i = 0; i < n; ++i)
        for (const Slot& s : table_[i].e) {
            const Read r = read(s);
            if (r.depth() != 0 && (r.age_bound() >> 2) == age_) ++used;
        }
    return static_cast<int>(used * 1000 / (n * BUCKET));
}

} // namespace search

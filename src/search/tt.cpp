#include "search/tt.h"

#include <algorithm>
#include <new>

namespace search {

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
    const size_t count = std::max<size_t>(1, (mb << 20) / sizeof(Bucket));
    Bucket* table = new (std::nothrow) Bucket[count];
    if (!table) return false;
    table_.reset(table);
    count_ = count;
    clear();
    return true;
}

void TranspositionTable::clear() {
    std::fill_n(table_.get(), count_, Bucket{});
    age_ = 0;
}

const TTEntry* TranspositionTable::probe(uint64_t key) const {
    const auto check = static_cast<uint32_t>(key >> 32);
    const Bucket* b = bucket_of(key);
    for (const TTEntry& e : b->e)
        if (e.depth != 0 && e.check == check) return &e;
    return nullptr;
}

void TranspositionTable::store(uint64_t key, board::move_bytes move, int16_t score, int16_t eval,
                               int depth, Bound bound) {
    const auto check = static_cast<uint32_t>(key >> 32);
    Bucket* b = bucket_of(key);
    TTEntry* slot = nullptr;
    for (TTEntry& e : b->e)
        if (e.depth != 0 && e.check == check) slot = &e;
    if (!slot) {
        // Else an empty entry, else the one of least worth: its depth, with a
        // lead of 8 plies for entries of this search.
        int least = 0;
        for (TTEntry& e : b->e) {
            const int worth = e.depth == 0 ? -1 : e.depth + ((e.age_bound >> 2) == age_ ? 8 : 0);
            if (!slot || worth < least) {
                slot = &e;
                least = worth;
            }
        }
    }
    const auto stored_depth = static_cast<uint8_t>(std::clamp(depth + 1, 1, 255));
    if (slot->depth != 0 && slot->check == check) {
        if (move == board::move_bytes{}) move = slot->move;
        if (bound != BOUND_EXACT && (slot->age_bound & 3) == BOUND_EXACT &&
            (slot->age_bound >> 2) == age_ && slot->depth > stored_depth + 2)
            return;
    }
    *slot = {check, move, score, eval, stored_depth, static_cast<uint8_t>((age_ << 2) | bound)};
}

int TranspositionTable::hashfull() const {
    int used = 0;
    const size_t n = std::min<size_t>(1000 / BUCKET, count_);
    for (size_t i = 0; i < n; ++i)
        for (const TTEntry& e : table_[i].e)
            if (e.depth != 0 && (e.age_bound >> 2) == age_) ++used;
    return static_cast<int>(used * 1000 / (n * BUCKET));
}

} // namespace search

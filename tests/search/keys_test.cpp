// The 64-bit keys of a position that perft and the classic search have played
// on: they play without the keys, on a board::Line, and must leave them exact
// for the full search, which reads them next on the same position.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "board/hash.h"
#include "board/perft.h"
#include "fixture.h"
#include "search/threads.h"
#include "search/tt.h"

using board_test::play;
using board_test::Snapshot;
using search_test::L;
using search_test::pos;
using search_test::S;
using search_test::set_up;

namespace {

// The key of the position in which each undo record was made, then the
// current one's, as the position keeps them.
std::vector<uint64_t> kept_keys(const board::Position& p) {
    std::vector<uint64_t> keys(p.zobrist_dat, p.zobrist_dat + p.hply);
    keys.push_back(p.zobrist);
    return keys;
}

// The same keys computed from scratch, from the boards of a copy taken back
// one move at a time.
std::vector<uint64_t> keys_from_scratch(const board::Position& p) {
    board::Position copy = p;
    std::vector<uint64_t> keys(copy.hply + 1);
    for (int i = copy.hply;; --i) {
        board::set_hash(copy);
        keys[i] = copy.zobrist;
        if (i == 0) break;
        board::takeback(copy);
    }
    return keys;
}

// A game whose records hold castling, a lost castling right, a double pawn
// push and an en-passant square still open, and a repetition within reach.
void set_up_game() {
    set_up("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    play({"e1g1", "h8h7", "f3g3", "h7h8", "g3f3", "c7c5"});
}

// The answer and the nodes of a full search to depth 7 of `p`, on a table of
// its own.
std::pair<uint16_t, uint64_t> full_search(board::Position& p) {
    search::TranspositionTable tt;
    search::Control control;
    search::Threads threads(tt, control);
    search::Limits limits;
    limits.depth = 7;
    limits.budget_ms.reset();
    const search::Answer a = threads.run(p, limits);
    return {static_cast<uint16_t>(a.best.u()), threads.nodes()};
}

} // namespace

TEST(Keys, ExactAfterPerftAndTheClassicSearchForTheFullSearch) {
    set_up_game();
    ASSERT_EQ(pos.ep, 18) << "c6 is open to d5xc6";
    const Snapshot before = Snapshot::take();
    const std::vector<uint64_t> keys = kept_keys(pos);
    ASSERT_EQ(keys, keys_from_scratch(pos));
    board::Position fresh = pos;
    const auto answer = full_search(fresh);

    // Each way of playing without the keys: counts, counts abandoned by an
    // exception, searches to the end and searches abandoned at a check.
    const std::vector<std::pair<const char*, std::function<void()>>> plays = {
        {"perft", [] { EXPECT_EQ(board::perft(pos, 3), 92067u); }}, // as stockfish counts
        {"perft too deep", [] { EXPECT_THROW(board::perft(pos, 40), std::length_error); }},
        {"perft_divide", [] { board::perft_divide(pos, 2, [](board::move_bytes, uint64_t) {}); }},
        {"classic search",
         [] {
             L.depth = 4;
             search::deepen(*S, pos, L);
             EXPECT_EQ(S->clock.stop_search, 0);
         }},
        {"classic search abandoned",
         [] {
             L.depth = 10;
             L.nodes = 3000;
             search::deepen(*S, pos, L);
             EXPECT_EQ(S->clock.stop_search, 1);
             L.nodes = 0;
         }},
    };
    for (const auto& [what, run] : plays) {
        run();
        EXPECT_EQ(Snapshot::take(), before) << what;
        EXPECT_EQ(kept_keys(pos), keys) << what;
    }
    EXPECT_EQ(kept_keys(pos), keys_from_scratch(pos));
    // The full search on the position played on answers as on its copy.
    EXPECT_EQ(full_search(pos), answer);
}

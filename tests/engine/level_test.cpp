// The engine at a strength level: every move legal and among searchmoves,
// the same seed giving the same moves, the level's node limit, and the
// search in force and its benchmark left as they were, and the evaluation
// it searches with: the static one up to PLAIN_MAX_ELO, the full search's
// own above, the full search itself at the top.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/fen.h"
#include "engine/engine.h"
#include "nnue/network.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

using engine::Engine;

// Middlegames, an endgame, a position with one legal move and one in check.
const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "8/5k2/8/3K4/8/8/1R6/8 b - - 0 1",
    "7k/8/8/8/8/8/1r6/K7 w - - 0 1",
    "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1",
};

// A search on the level's nodes alone, without a deadline, so that it is
// the same on any machine.
engine::Limits no_deadline() {
    engine::Limits l;
    l.depth = 64;
    l.budget_ms.reset();
    return l;
}

bool same_move(const engine::Move& a, const engine::Move& b) {
    return Engine::move_text(a) == Engine::move_text(b);
}

} // namespace

TEST(EngineLevel, EveryMoveLegalAndAmongSearchmoves) {
    for (const int elo : {engine::MIN_ELO, 1000, 1400, engine::PLAIN_MAX_ELO, 2000}) {
        Engine e;
        e.set_level(elo);
        e.seed_level(static_cast<uint64_t>(elo));
        for (const char* fen : positions) {
            ASSERT_FALSE(e.set_fen(fen));
            const std::vector<engine::Move> legal = e.legal_moves();
            for (int round = 0; round < 3; ++round) {
                const engine::Move m = e.search(no_deadline()).best;
                EXPECT_TRUE(std::any_of(legal.begin(), legal.end(),
                                        [&](const engine::Move& l) { return same_move(l, m); }))
                    << elo << " " << fen << " " << Engine::move_text(m);
            }
            // Only the last two legal moves may be played.
            if (legal.size() < 3) continue;
            engine::Limits l = no_deadline();
            l.root_moves.assign(legal.end() - 2, legal.end());
            for (int round = 0; round < 3; ++round) {
                const engine::Move m = e.search(l).best;
                EXPECT_TRUE(same_move(m, l.root_moves[0]) || same_move(m, l.root_moves[1]))
                    << elo << " " << fen << " " << Engine::move_text(m);
            }
        }
    }
}

TEST(EngineLevel, TheSameSeedGivesTheSameMoves) {
    // A game of 16 half-moves each way from a fresh engine: the same seed
    // plays it again move for move.
    const auto game = [](uint64_t seed) {
        Engine e;
        e.set_level(engine::MIN_ELO);
        e.seed_level(seed);
        std::string moves;
        for (int i = 0; i < 16; ++i) {
            const engine::Move m = e.search(no_deadline()).best;
            moves += Engine::move_text(m) + " ";
            EXPECT_TRUE(e.play(m));
        }
        return moves;
    };
    EXPECT_EQ(game(42), game(42));
    EXPECT_NE(game(42), game(43));
}

TEST(EngineLevel, SearchesNoMoreThanItsNodesAndLeavesTheSearchInForce) {
    Engine e;
    e.set_level(engine::MIN_ELO);
    EXPECT_EQ(e.level(), engine::MIN_ELO);
    uint64_t nodes = 0;
    int most_lines = 0;
    const engine::Answer a = e.search(no_deadline(), [&](const engine::Iteration& it) {
        nodes = it.nodes;
        most_lines = std::max(most_lines, it.multipv);
    });
    EXPECT_NE(a.best.u(), 0u);
    // The limit is checked every 1024 nodes.
    EXPECT_LT(nodes, search::level_settings(engine::MIN_ELO).nodes + 1024);
    EXPECT_EQ(most_lines, search::level_settings(engine::MIN_ELO).lines);
    // Back to full strength: the classic search in force, its benchmark
    // unchanged.
    e.set_level(std::nullopt);
    EXPECT_FALSE(e.level());
    EXPECT_EQ(e.search_kind(), engine::SearchKind::classic);
    EXPECT_EQ(e.bench().nodes, 3'233'704u);
    // Out of range, the nearest end.
    e.set_level(99);
    EXPECT_EQ(e.level(), engine::MIN_ELO);
}

// The levels were measured on the static evaluation, and search with it
// still: at the highest of them (one line, no chance) the iterations are
// those of the full search on the static evaluation, not those of its own.
// Above it a level is the full search on its own evaluation within the
// level's nodes, and the top is the full search as it plays without a
// level.
TEST(EngineLevel, SearchesWithTheEvaluationOfItsRating) {
    // The iterations of a fresh engine at level `elo` (none: the full search
    // without a level) within `l`.
    const auto at_level = [](std::optional<int> elo, const engine::Limits& l, int multipv = 1) {
        std::vector<int> out;
        Engine e;
        EXPECT_FALSE(e.set_fen(positions[2]));
        e.set_multipv(multipv);
        const auto record = [&](const engine::Iteration& it) { out.push_back(it.score); };
        if (elo) {
            e.set_level(*elo);
            e.search(l, record);
        } else {
            e.search_full(l, record);
        }
        return out;
    };
    // The full search as a fresh engine makes it, on the built-in network, or
    // on the static evaluation when asked.
    const auto full = [](bool plain, const engine::Limits& l) {
        search::TranspositionTable tt;
        search::Control control;
        search::Threads threads(tt, control);
        std::string error;
        const auto net = nnue::Network::embedded(error);
        EXPECT_TRUE(net) << error;
        threads.set_network(net.get());
        threads.set_plain_evaluation(plain);
        const auto pos = std::make_unique<board::Position>();
        EXPECT_FALSE(board::set_fen(*pos, positions[2]));
        std::vector<int> out;
        threads.run(*pos, l, [&](const engine::Iteration& it) { out.push_back(it.score); });
        return out;
    };
    engine::Limits l = no_deadline();
    l.depth = 7;
    const std::vector<int> plain = at_level(engine::PLAIN_MAX_ELO, l);
    EXPECT_EQ(plain, full(true, l));
    EXPECT_NE(plain, full(false, l));

    // Above: the network within the level's nodes, which end the search.
    engine::Limits held = no_deadline();
    held.nodes = search::level_settings(2000).nodes;
    const std::vector<int> at_2000 = at_level(2000, no_deadline());
    EXPECT_EQ(at_2000, full(false, held));
    EXPECT_NE(at_2000, full(true, held));
    // The top: as without a level, its lines and all.
    EXPECT_EQ(at_level(engine::MAX_ELO, l), full(false, l));
    EXPECT_EQ(at_level(engine::MAX_ELO, l, 3), at_level(std::nullopt, l, 3));
    EXPECT_GT(at_level(engine::MAX_ELO, l, 3).size(), 7u);

    // After a level's search the full search is on its own evaluation again.
    Engine e;
    ASSERT_FALSE(e.set_fen(positions[2]));
    e.set_level(engine::PLAIN_MAX_ELO);
    e.search(l);
    e.clear_hash();
    std::vector<int> after;
    e.search_full(l, [&](const engine::Iteration& it) { after.push_back(it.score); });
    EXPECT_EQ(after, full(false, l));
}

// What the evaluation command tells at each level: the static evaluation up
// to PLAIN_MAX_ELO, the full search's above.
TEST(EngineLevel, EvaluatesAsItsRatingSearches) {
    Engine e;
    ASSERT_FALSE(e.set_fen(positions[2]));
    e.set_level(engine::PLAIN_MAX_ELO);
    const Engine::Evaluation plain = e.eval();
    EXPECT_STREQ(plain.search, "level");
    for (const int elo : {engine::PLAIN_MAX_ELO + 1, engine::MAX_ELO}) {
        e.set_level(elo);
        const Engine::Evaluation held = e.eval();
        EXPECT_STREQ(held.search, "full") << elo;
        EXPECT_STREQ(held.by, "network") << elo;
        EXPECT_NE(held.score, plain.score) << elo;
    }
}

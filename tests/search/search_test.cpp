// Alpha-beta and quiescence: exact results on small positions.
#include "search/search.h"

#include "board/attack.h"
#include "eval/eval.h"
#include "fixture.h"

using board_test::play;
using search_test::L;
using search_test::pos;
using search_test::pv_texts;
using search_test::S;
using search_test::set_up;

namespace {

// A LIGHT rook up: eval 515 for LIGHT to move.
constexpr const char* ROOK_UP = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";

board::move make_move(int from, int to, int promote = 0, int bits = 0) {
    return board::move{{static_cast<int8_t>(from), static_cast<int8_t>(to),
                        static_cast<int8_t>(promote), static_cast<int8_t>(bits)}};
}

} // namespace

TEST(Search, DepthZeroIsQuiesceAndCountsOneNode) {
    struct Case {
        const char* fen;
        int16_t alpha, beta;
    };
    const Case cases[] = {
        {board::START_FEN, -search::MATE, search::MATE},
        {board::START_FEN, -search::MATE, -100}, // stand-pat cut-off
        {"4k3/8/8/2p5/3q4/4P3/8/4K3 w - - 0 1", -search::MATE, search::MATE},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", -50, 50},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        const int16_t by_search = S->search(pos, c.alpha, c.beta, 0);
        const int16_t search_nodes = S->nodes;
        set_up(c.fen);
        EXPECT_EQ(S->quiesce(pos, c.alpha, c.beta), by_search) << c.fen;
        EXPECT_EQ(S->nodes, search_nodes) << c.fen;
        EXPECT_EQ(S->nodes_total, static_cast<uint64_t>(search_nodes));
    }
    set_up();
    EXPECT_EQ(S->search(pos, -search::MATE, -100, 0), -100);
    EXPECT_EQ(S->nodes, 1);
}

TEST(Search, RepetitionScoresZeroBelowTheRootOnly) {
    // DARK, a rook down, can repeat the position with d8e8; a search below
    // the root sees that as a draw, so at depth 2 the draw is its best line.
    set_up(ROOK_UP);
    play({"a1a2", "e8d8", "a2a1"});
    EXPECT_LT(S->search(pos, -search::MATE, search::MATE, 1), -400);
    set_up(ROOK_UP);
    play({"a1a2", "e8d8", "a2a1"});
    EXPECT_EQ(S->search(pos, -search::MATE, search::MATE, 2), 0);
    EXPECT_EQ(pv_texts(), std::vector<std::string>{"d8e8"});

    // At the root the repeated position is searched normally.
    set_up(ROOK_UP);
    play({"a1a2", "e8d8", "a2a1", "d8e8"});
    ASSERT_EQ(board::reps(pos), 1);
    EXPECT_GT(S->search(pos, -search::MATE, search::MATE, 1), 400);
    // One ply deeper the same position is a draw at once.
    pos.ply = 1;
    pos.first_move[1] = pos.first_move[0];
    S->nodes = 0;
    EXPECT_EQ(S->search(pos, -search::MATE, search::MATE, 3), 0);
    EXPECT_EQ(S->nodes, 1);
    EXPECT_EQ(S->pv_length[1], 1);
}

TEST(Search, MateAndStalemateComeBeforeTheFiftyMoveRule) {
    struct Case {
        const char* fen;
        int16_t ply;
        int16_t score;
    };
    const Case cases[] = {
        {"7k/8/8/8/8/8/1r6/Kr6 w - - 100 80", 0, -search::MATE},
        {"7k/8/8/8/8/8/1r6/Kr6 w - - 100 80", 4, -search::MATE + 4},
        {"7k/8/8/8/8/8/1r6/Kr6 w - - 0 80", 7, -search::MATE + 7},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 100 90", 0, 0},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 90", 3, 0},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        pos.ply = c.ply;
        pos.first_move[c.ply] = 0;
        EXPECT_EQ(S->search(pos, -search::MATE, search::MATE, 2), c.score)
            << c.fen << " at ply " << c.ply;
        EXPECT_EQ(S->pv_length[c.ply], c.ply);
    }
}

TEST(Search, FiftyMoveDrawOnlyAfterALoopWithoutCutOff) {
    set_up("4k3/8/8/8/8/8/8/R3K3 w - - 99 80");
    EXPECT_GT(S->search(pos, -search::MATE, search::MATE, 1), 400);
    set_up("4k3/8/8/8/8/8/8/R3K3 w - - 100 80");
    EXPECT_EQ(S->search(pos, -search::MATE, search::MATE, 1), 0);
    set_up("4k3/8/8/8/8/8/8/R3K3 w - - 100 80");
    EXPECT_EQ(S->search(pos, -search::MATE, 100, 1), 100) << "a cut-off still returns beta";
}

TEST(Search, CheckExtensionAddsItsDepthToHistory) {
    // In check from h1: a1a2 (first in the list) and a1b2 are the replies.
    // Extended to depth 2, a reply that raises alpha adds 2: a1a2 raises it
    // first and a1b2 raises it again. The replies are searched to depth 1,
    // where DARK's moves train history too.
    set_up("k7/8/8/8/8/8/8/K6r w - - 0 1");
    S->search(pos, -search::MATE, search::MATE, 1);
    EXPECT_EQ(S->history[56][48], 2);
    EXPECT_EQ(S->history[56][49], 2);
    int dark_trained = 0;
    for (int from : {0, 1, 8, 9, 63})
        for (int to = 0; to < 64; ++to) dark_trained += S->history[from][to];
    EXPECT_GT(dark_trained, 0);

    // Not in check: the one legal move a1b1 adds 1 and the replies are left
    // to quiesce, which trains nothing.
    set_up("k7/8/8/8/8/8/7r/K7 w - - 0 1");
    S->search(pos, -search::MATE, search::MATE, 1);
    EXPECT_EQ(S->history[56][57], 1);
    int total = 0;
    for (auto& row : S->history)
        for (int16_t h : row) total += h;
    EXPECT_EQ(total, 1);
}

TEST(Search, QuiesceStandPat) {
    set_up();
    pos.first_move[1] = 77;
    EXPECT_EQ(S->quiesce(pos, -search::MATE, -100), -100);
    EXPECT_EQ(S->nodes, 1);
    EXPECT_EQ(pos.first_move[1], 77) << "no moves generated";

    // No captures: the larger of alpha and the stand-pat score (0).
    set_up();
    EXPECT_EQ(S->quiesce(pos, -search::MATE, search::MATE), 0);
    set_up();
    EXPECT_EQ(S->quiesce(pos, 50, search::MATE), 50);
    set_up();
    EXPECT_EQ(S->quiesce(pos, -50, search::MATE), 0);
}

TEST(Search, HorizonsReturnTheStaticScore) {
    struct Case {
        int16_t ply, hply, first;
        const char* what;
    };
    const Case cases[] = {
        {31, 0, 0, "ply 31"},
        {0, 399, 0, "hply 399"},
        {5, 0, board::GEN_STACK_SIZE - board::MAX_GEN_MOVES + 1, "move stack nearly full"},
    };
    for (const Case& c : cases) {
        for (bool quiescence : {false, true}) {
            set_up(ROOK_UP);
            const int16_t static_score = eval::eval(pos, S->eval_scratch);
            pos.ply = c.ply;
            pos.hply = c.hply;
            pos.first_move[c.ply] = c.first;
            if (c.ply + 1 < board::MAX_PLY) pos.first_move[c.ply + 1] = -1;
            const int16_t x = quiescence ? S->quiesce(pos, -search::MATE, search::MATE)
                                         : S->search(pos, -search::MATE, search::MATE, 3);
            EXPECT_EQ(x, static_score) << c.what;
            EXPECT_EQ(S->nodes, 1) << c.what;
            EXPECT_EQ(S->pv_length[c.ply], c.ply) << c.what;
            if (c.ply + 1 < board::MAX_PLY) {
                EXPECT_EQ(pos.first_move[c.ply + 1], -1) << c.what;
            }
        }
    }
    // One record less on the move stack and the longest list still fits.
    set_up(ROOK_UP);
    pos.ply = 5;
    pos.first_move[5] = board::GEN_STACK_SIZE - board::MAX_GEN_MOVES;
    S->search(pos, -search::MATE, search::MATE, 1);
    EXPECT_GT(S->nodes, 1);
}

TEST(Search, PrincipalVariation) {
    // Pawn takes queen, pawn takes back: the line is copied up from ply 1.
    set_up("4k3/8/8/2p5/3q4/4P3/8/4K3 w - - 0 1");
    S->quiesce(pos, -search::MATE, search::MATE);
    EXPECT_EQ(pv_texts(), (std::vector<std::string>{"e3d4", "c5d4"}));
    EXPECT_EQ(S->pv_length[1], 2);

    // Mate in one, found at depth 2 (the replies are searched at depth 1).
    set_up("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    EXPECT_EQ(S->search(pos, -search::MATE, search::MATE, 2), search::MATE - 1);
    EXPECT_EQ(pv_texts(), std::vector<std::string>{"d1d8"});

    // A cut-off leaves the row as it was.
    set_up();
    S->pv[0][0] = make_move(1, 2);
    EXPECT_EQ(S->search(pos, -search::MATE, -9000, 1), -9000);
    EXPECT_EQ(S->pv[0][0].b, (board::move_bytes{1, 2, 0, 0}));
    EXPECT_EQ(S->pv_length[0], 0);
}

TEST(Search, SortSelectsTheFirstBestScore) {
    struct Case {
        std::vector<int16_t> scores;
        int from;
        int picked; // index in `scores` that comes to `from`
    };
    const Case cases[] = {
        {{5, 9, 9, 1}, 0, 1}, {{7, 5, 9, 9, 1}, 1, 2},
        {{-5, -3, -1}, 0, 0}, // below 0 never beats the record at `from`
        {{-5, 0, 3}, 0, 2},   {{4}, 0, 0},
    };
    for (const Case& c : cases) {
        set_up();
        const int n = static_cast<int>(c.scores.size());
        pos.first_move[0] = 0;
        pos.first_move[1] = static_cast<int16_t>(n);
        for (int i = 0; i < n; ++i) pos.gen_dat[i] = {make_move(i, 40 + i), c.scores[i]};
        S->sort(pos, c.from);
        EXPECT_EQ(pos.gen_dat[c.from].m.b.from, c.picked);
        EXPECT_EQ(pos.gen_dat[c.from].score, c.scores[c.picked]);
        EXPECT_EQ(pos.gen_dat[c.picked].m.b.from, c.from) << "the records swap";
        for (int i = 0; i < n; ++i)
            if (i != c.from && i != c.picked) {
                EXPECT_EQ(pos.gen_dat[i].m.b.from, i);
            }
    }
}

TEST(Search, SortPvMatchesOnSquaresOnly) {
    set_up("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    board::gen(pos);
    S->pv[0][0] = make_move(12, 4, board::QUEEN, 48);
    S->sort_pv(pos);
    EXPECT_EQ(S->follow_pv, 1);
    ASSERT_EQ(pos.gen_dat[0].m.b, (board::move_bytes{12, 4, board::KNIGHT, 48}));
    EXPECT_EQ(pos.gen_dat[0].score, 32767) << "the knight promotion, first in the list";
    for (int i = 1; i < pos.first_move[1]; ++i) EXPECT_LT(pos.gen_dat[i].score, 32767);

    S->pv[0][0] = make_move(12, 5);
    S->follow_pv = 1;
    board::gen(pos);
    S->sort_pv(pos);
    EXPECT_EQ(S->follow_pv, 0);
    for (int i = 0; i < pos.first_move[1]; ++i) EXPECT_LT(pos.gen_dat[i].score, 32767);
}

TEST(Search, PrincipalVariationCaptureFirstInQuiesce) {
    // c4 takes the rook on b5 (ordered first) or the knight on d5.
    const char* fen = "4k3/8/8/1r1n4/2P5/8/8/4K3 w - - 0 1";
    set_up(fen);
    S->quiesce(pos, -search::MATE, search::MATE);
    EXPECT_EQ(pos.gen_dat[0].m.b, (board::move_bytes{34, 25, 0, 17}));

    set_up(fen);
    S->pv[0][0] = make_move(34, 27, 0, 17);
    S->follow_pv = 1;
    S->quiesce(pos, -search::MATE, search::MATE);
    EXPECT_EQ(pos.gen_dat[0].m.b, (board::move_bytes{34, 27, 0, 17}));
    EXPECT_EQ(S->follow_pv, 0) << "ply 1 holds no move of the variation";
}

TEST(Search, NodeCheckEvery1024NodesAndAfterTheWrap) {
    struct Case {
        int16_t before;
        bool fires;
    };
    const Case cases[] = {{0, false},   {1022, false}, {1023, true},  {1024, false}, {2047, true},
                          {3071, true}, {-1, true},    {32767, true}, {-1025, true}, {-2, false}};
    for (const Case& c : cases) {
        for (bool quiescence : {false, true}) {
            set_up(ROOK_UP);
            if (!quiescence) pos.ply = 31; // one node, then the horizon
            S->nodes = c.before;
            const uint32_t calls = S->clock.checkup_calls;
            quiescence ? S->quiesce(pos, -search::MATE, -search::MATE)
                       : S->search(pos, -search::MATE, search::MATE, 1);
            EXPECT_EQ(S->nodes, static_cast<int16_t>(c.before + 1));
            EXPECT_EQ(S->nodes_total, 1u);
            EXPECT_EQ(S->clock.checkup_calls - calls, c.fires ? 1u : 0u) << c.before;
        }
    }
    // A check that finds a stop request abandons the search.
    set_up();
    S->nodes = 1023;
    S->control.stop_request = true;
    EXPECT_THROW(S->quiesce(pos, -search::MATE, search::MATE), search::Abandoned);
    EXPECT_EQ(S->clock.stop_search, 1);
    S->control.stop_request = false;
}

TEST(Search, MoveStackNeverOverflowsWithManyQueens) {
    // Nine queens a side and a deep search: long capture lines through long
    // lists would run past the move stack without the guard.
    set_up("qqqqkqqq/1q6/8/8/8/8/6Q1/QQQQKQQQ w - - 0 1");
    L.depth = 4;
    search_test::deepen();
    EXPECT_EQ(pos.ply, 0);
    EXPECT_NE(S->pv[0][0].u(), 0);
}

// Making and taking back moves, castling rules and repetition counting.
#include "fixture.h"

#include "board/attack.h"

using namespace board;
using board_test::play;
using board_test::set_up;
using board_test::Snapshot;

namespace {

// Makes the move that `text` names in the ply-0 list and returns makemove's result.
int16_t make_text(const char* text) {
    ply = 0;
    gen();
    const int i = parse_move(text);
    EXPECT_GE(i, 0) << text;
    return i < 0 ? int16_t{0} : makemove(gen_dat[i].m.b);
}

} // namespace

TEST(MakeMove, E2E4RecordAndTakeback) {
    set_up();
    const Snapshot before = Snapshot::take();
    ASSERT_EQ(make_text("e2e4"), 1);
    const hist_t& h = hist_dat[0];
    EXPECT_EQ(h.m.b, (move_bytes{52, 36, 0, 24}));
    EXPECT_EQ(h.capture, EMPTY);
    EXPECT_EQ(h.castle, 15);
    EXPECT_EQ(h.ep, -1);
    EXPECT_EQ(h.fifty, 0);
    EXPECT_EQ(h.hash, 0xCCB4);
    EXPECT_EQ(ep, 44);
    EXPECT_EQ(fifty, 0);
    EXPECT_EQ(side, DARK);
    EXPECT_EQ(xside, LIGHT);
    EXPECT_EQ(ply, 1);
    EXPECT_EQ(hply, 1);
    takeback();
    EXPECT_EQ(Snapshot::take(), before);
}

TEST(MakeMove, EveryMoveTakesBackExactly) {
    // Castling both ways, en passant, promotions with and without capture,
    // checks and pins, for both sides to move.
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        set_up(fen);
        gen();
        const Snapshot before = Snapshot::take();
        for (int i = first_move[0]; i < first_move[1]; ++i) {
            const move_bytes m = gen_dat[i].m.b;
            if (makemove(m)) {
                // The keys kept up to date equal the ones computed afresh.
                const uint16_t made = hash;
                const uint64_t made64 = zobrist;
                set_hash();
                EXPECT_EQ(hash, made) << fen << ' ' << move_str(m);
                EXPECT_EQ(zobrist, made64) << fen << ' ' << move_str(m);
                EXPECT_EQ(in_check(xside), 0);
                takeback();
            }
            EXPECT_EQ(Snapshot::take(), before) << fen << ' ' << move_str(m);
        }
    }
}

TEST(MakeMove, NullMovePassesAndTakesBackExactly) {
    set_up("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    const Snapshot before = Snapshot::take();
    make_null();
    EXPECT_EQ(side, DARK);
    EXPECT_EQ(ep, -1);
    EXPECT_EQ(fifty, 0);
    EXPECT_EQ(hply, before.hply + 1);
    const uint16_t made = hash;
    const uint64_t made64 = zobrist;
    set_hash();
    EXPECT_EQ(hash, made);
    EXPECT_EQ(zobrist, made64);
    take_null();
    EXPECT_EQ(Snapshot::take(), before);
}

TEST(Zobrist, CastlingRightsAndSideTellPositionsApart) {
    // The 16-bit hash leaves the castling rights out; the 64-bit key does not.
    set_up("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const uint16_t hash_all = hash;
    const uint64_t key_all = zobrist;
    set_up("r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1");
    EXPECT_EQ(hash, hash_all);
    EXPECT_NE(zobrist, key_all);
    set_up("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    EXPECT_NE(zobrist, key_all);
    // The same position reached by different move orders has one key.
    set_up();
    play({"g1f3", "g8f6", "b1c3"});
    const uint64_t one = zobrist;
    set_up();
    play({"b1c3", "g8f6", "g1f3"});
    EXPECT_EQ(zobrist, one);
}

TEST(MakeMove, CastlingRefusals) {
    struct Case {
        const char* fen;
        const char* move;
        int16_t expected;
    };
    const Case cases[] = {
        {nullptr, "e1g1", 0},                            // f1 occupied
        {"4k3/8/8/8/8/8/6b1/4K2R w K - 0 1", "e1g1", 0}, // f1 attacked by the bishop
        {"4k3/8/8/8/8/8/8/4K1NR w K - 0 1", "e1g1", 0},  // g1 occupied
        {"4k3/8/8/8/8/8/6r1/4K2R w K - 0 1", "e1g1", 0}, // g1 attacked
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1},
        {"4k3/8/8/8/8/8/1r6/R3K3 w Q - 0 1", "e1c1", 1},   // b1 attacked only
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "e1c1", 0},    // b1 occupied
        {"4k3/8/8/8/8/8/3r4/R3K3 w Q - 0 1", "e1c1", 0},   // d1 attacked
        {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", "e1g1", 0}, // in check
        {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", "e1c1", 0},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8", 1},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8c8", 1},
        {"r3k2r/8/8/8/8/8/8/3QK3 b kq - 0 1", "e8c8", 0}, // d8 attacked
        {"r3k2r/8/8/8/8/8/8/5RK1 b kq - 0 1", "e8g8", 0}, // f8 attacked
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        const Snapshot before = Snapshot::take();
        EXPECT_EQ(make_text(c.move), c.expected) << (c.fen ? c.fen : "start") << ' ' << c.move;
        if (c.expected == 0) {
            EXPECT_EQ(Snapshot::take(), before) << c.move;
        }
    }
}

TEST(MakeMove, CastlingMovesTheRookAndTakesBack) {
    set_up("4k3/8/8/8/8/8/8/R3K2R w KQ - 7 1");
    const Snapshot before = Snapshot::take();
    ASSERT_EQ(make_text("e1g1"), 1);
    EXPECT_EQ(piece[62], KING);
    EXPECT_EQ(piece[61], ROOK);
    EXPECT_EQ(color[61], LIGHT);
    EXPECT_EQ(color[63], EMPTY);
    EXPECT_EQ(castle, 0);
    EXPECT_EQ(fifty, 8);
    EXPECT_EQ(hist_dat[0].capture, EMPTY);
    takeback();
    EXPECT_EQ(Snapshot::take(), before);
    EXPECT_EQ(piece[60], KING);
    EXPECT_EQ(piece[63], ROOK);
}

TEST(MakeMove, CastlingRightsCleared) {
    struct Case {
        const char* fen;
        const char* move;
        int16_t castle_after;
    };
    const Case cases[] = {
        // A capture on h8 clears the right even by a bishop.
        {"r3k2r/6P1/8/8/8/8/B7/R3K2R w KQkq - 0 1", "g7h8", 11},
        {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "b2h8", 11},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 5},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", 10},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        ASSERT_EQ(make_text(c.move), 1) << c.fen << ' ' << c.move;
        EXPECT_EQ(castle, c.castle_after) << c.fen << ' ' << c.move;
    }
}

TEST(MakeMove, PromotionToKnightAndBack) {
    set_up("8/4P3/8/8/8/8/k7/4K3 w - - 3 1");
    const Snapshot before = Snapshot::take();
    ASSERT_EQ(make_text("e7e8N"), 1);
    EXPECT_EQ(piece[4], KNIGHT);
    EXPECT_EQ(color[4], LIGHT);
    EXPECT_EQ(color[12], EMPTY);
    EXPECT_EQ(fifty, 0);
    takeback();
    EXPECT_EQ(Snapshot::take(), before);
    EXPECT_EQ(piece[12], PAWN);
    EXPECT_EQ(color[4], EMPTY);
}

TEST(MakeMove, EnPassantRemovesThePassedPawn) {
    set_up("4k3/4p3/8/3P4/8/8/8/4K3 b - - 0 1");
    play({"e7e5"});
    const Snapshot before = Snapshot::take();
    ASSERT_EQ(make_text("d5e6"), 1);
    EXPECT_EQ(hist_dat[hply - 1].capture, EMPTY);
    EXPECT_EQ(color[28], EMPTY); // e5
    EXPECT_EQ(piece[20], PAWN);  // e6
    EXPECT_EQ(color[20], LIGHT);
    takeback();
    EXPECT_EQ(Snapshot::take(), before);
    EXPECT_EQ(color[28], DARK);
    EXPECT_EQ(piece[28], PAWN);
    EXPECT_EQ(color[20], EMPTY);
}

TEST(MakeMove, MoveIntoCheckIsRefused) {
    // The e-file pin: the knight may not leave it.
    set_up("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
    const Snapshot before = Snapshot::take();
    EXPECT_EQ(make_text("e2c3"), 0);
    EXPECT_EQ(Snapshot::take(), before);
    EXPECT_EQ(make_text("e1f1"), 1);
}

TEST(Reps, KnightCycleCounts) {
    set_up();
    const std::vector<std::string> cycle = {"g1f3", "g8f6", "f3g1", "f6g8"};
    play(cycle);
    EXPECT_EQ(fifty, 4);
    EXPECT_EQ(reps(), 1);
    play(cycle);
    EXPECT_EQ(reps(), 2);
    play(cycle);
    EXPECT_EQ(reps(), 3);
}

TEST(Reps, CountsOnlyWithinTheFiftyMoveWindow) {
    set_up();
    const std::vector<std::string> cycle = {"g1f3", "g8f6", "f3g1", "f6g8"};
    play(cycle);
    play(cycle);
    EXPECT_EQ(reps(), 2);
    fifty = 4; // as if the first cycle had come before a pawn move
    EXPECT_EQ(reps(), 1);
    fifty = 3;
    EXPECT_EQ(reps(), 0);
}

TEST(Reps, EnPassantSquareMakesAPositionDifferent) {
    set_up();
    play({"e2e4", "e7e5"}); // ep = e6
    play({"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(reps(), 0);
    play({"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(reps(), 1);
}

TEST(Reps, NeverReadsBeforeTheFirstRecord) {
    // fifty far above hply: only the game's own records are read.
    set_up("4k3/8/8/8/8/8/8/4K2R w - - 90 1");
    for (auto& h : hist_dat) h.hash = hash; // anything read beyond the game would count
    EXPECT_EQ(reps(), 0);
    play({"h1h2", "e8d8", "h2h1", "d8e8"});
    EXPECT_EQ(reps(), 1);
}

// The fifty-move counter stops at the largest 16-bit count instead of
// wrapping to a negative one, so the fifty-move rule keeps applying; taking
// back restores each count.
TEST(MakeMove, FiftyMoveCounterNeverWraps) {
    set_up("8/8/8/8/8/8/8/K6k w - - 32766 1");
    play({"a1a2"});
    EXPECT_EQ(fifty, INT16_MAX);
    play({"h1h2", "a2a3"});
    EXPECT_EQ(fifty, INT16_MAX);
    EXPECT_NE(std::string(result_line() ? result_line() : "").find("fifty move rule"),
              std::string::npos);
    takeback();
    takeback();
    EXPECT_EQ(fifty, INT16_MAX);
    takeback();
    EXPECT_EQ(fifty, INT16_MAX - 1);
}

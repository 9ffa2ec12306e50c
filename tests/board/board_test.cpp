// The position after set-up, the geometry tables, hashing and attacks.
#include "fixture.h"

#include "board/attack.h"
#include "board/hash.h"
#include "board/perft.h"
#include "board/random.h"

using namespace board;
using board_test::pos;
using board_test::set_up;
using board_test::Snapshot;

TEST(Position, InitBoard) {
    set_up();
    EXPECT_EQ(pos.side, LIGHT);
    EXPECT_EQ(pos.xside, DARK);
    EXPECT_EQ(pos.castle, 15);
    EXPECT_EQ(pos.ep, -1);
    EXPECT_EQ(pos.fifty, 0);
    EXPECT_EQ(pos.ply, 0);
    EXPECT_EQ(pos.hply, 0);
    EXPECT_EQ(pos.first_move[0], 0);
    EXPECT_EQ(pos.color[60], LIGHT);
    EXPECT_EQ(pos.piece[60], KING);
    EXPECT_EQ(pos.color[4], DARK);
    EXPECT_EQ(pos.piece[4], KING);
    EXPECT_EQ(pos.piece[3], QUEEN);
    EXPECT_EQ(pos.piece[59], QUEEN);
    for (int sq = 16; sq < 48; ++sq) {
        EXPECT_EQ(pos.color[sq], EMPTY) << sq;
        EXPECT_EQ(pos.piece[sq], EMPTY) << sq;
    }
}

TEST(Position, CopiesAreIndependent) {
    // A copy carries the game and its stacks: played on, it leaves the
    // original as it was, and both count the same tree.
    set_up("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    board_test::play({"e1g1", "e8c8"});
    const Snapshot before = Snapshot::take();
    Position copy = pos;
    EXPECT_TRUE(Snapshot::take(copy) == before);
    gen(copy);
    ASSERT_EQ(makemove(copy, copy.gen_dat[copy.first_move[0]].m.b), 1);
    EXPECT_FALSE(Snapshot::take(copy) == before);
    EXPECT_TRUE(Snapshot::take() == before);
    takeback(copy);
    EXPECT_TRUE(Snapshot::take(copy) == before);
    EXPECT_EQ(perft(copy, 3), perft(pos, 3));
    EXPECT_EQ(get_fen(copy), get_fen(pos));
}

TEST(Geometry, MailboxSteps) {
    EXPECT_EQ(mailbox[mailbox64[0] - 10], -1);  // up from a8
    EXPECT_EQ(mailbox[mailbox64[7] + 1], -1);   // right from h8
    EXPECT_EQ(mailbox[mailbox64[52] - 20], 36); // e2 two rows up is e4
    for (int sq = 0; sq < 64; ++sq) EXPECT_EQ(mailbox[mailbox64[sq]], sq);
}

TEST(Geometry, KnightOnA1ReachesTwoSquares) {
    std::vector<int> reached;
    for (int j = 0; j < offsets[KNIGHT]; ++j) {
        const int n = mailbox[mailbox64[56] + offset[KNIGHT][j]];
        if (n != -1) reached.push_back(n);
    }
    EXPECT_EQ(reached, (std::vector<int>{41, 50}));
}

TEST(Random, GeneratorSequence) {
    // state = state * 22695477 + 1, bits 16 to 30 of each new state.
    board::Random r(0);
    EXPECT_EQ(r.next(), 0);   // state 1
    EXPECT_EQ(r.next(), 346); // state 22695478
    r.seed(0xFFFF);
    const uint32_t next = 0xFFFFu * 22695477u + 1u;
    EXPECT_EQ(r.next(), static_cast<int16_t>((next >> 16) & 0x7FFF));
}

TEST(Hash, KnownKeysAndValues) {
    set_up();
    EXPECT_EQ(hash_piece[LIGHT][PAWN][0], 0x336C);
    EXPECT_EQ(hash_side, 0x5515);
    EXPECT_EQ(hash_ep[0], 0x75C1);
    EXPECT_EQ(pos.hash, 0xCCB4);
    board_test::play({"e2e4"});
    EXPECT_EQ(pos.ep, 44);
    EXPECT_EQ(pos.hash, 0x60DB);
}

TEST(Hash, SideToMoveDiffersByTheSideKey) {
    set_up("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    const uint16_t light = pos.hash;
    set_up("4k3/8/8/8/8/8/8/4K2R b K - 0 1");
    EXPECT_EQ(static_cast<uint16_t>(light ^ pos.hash), hash_side);
}

TEST(Hash, CastlingRightsAreNotHashed) {
    set_up("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    const uint16_t before = pos.hash;
    board_test::play({"h1h2", "e8d8", "h2h1", "d8e8"});
    EXPECT_EQ(pos.castle, 0);
    EXPECT_EQ(pos.hash, before);
}

TEST(Attack, PawnsAttackOnlyTheirDiagonals) {
    struct Case {
        const char* fen;
        int target;
        int by;
        int expected;
    };
    const Case cases[] = {
        // LIGHT pawn on a2 attacks b3 only; on h2 g3 only (never a wrapped a2).
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 41, LIGHT, 1},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 39, LIGHT, 0},
        {"4k3/8/8/8/8/8/7P/4K3 w - - 0 1", 46, LIGHT, 1},
        {"4k3/8/8/8/8/8/7P/4K3 w - - 0 1", 48, LIGHT, 0},
        // DARK pawn on a7 attacks b6 only; on h7 g6 only.
        {"4k3/p7/8/8/8/8/8/4K3 w - - 0 1", 17, DARK, 1},
        {"4k3/p7/8/8/8/8/8/4K3 w - - 0 1", 23, DARK, 0},
        {"4k3/7p/8/8/8/8/8/4K3 w - - 0 1", 22, DARK, 1},
        {"4k3/7p/8/8/8/8/8/4K3 w - - 0 1", 16, DARK, 0},
        // Never the square ahead, empty or not.
        {"4k3/8/8/8/8/8/4P3/K7 w - - 0 1", 44, LIGHT, 0},
        // A rook on a1 with a piece on a4: a2 to a4, not a5.
        {"4k3/8/8/8/n7/8/8/R3K3 w - - 0 1", 48, LIGHT, 1},
        {"4k3/8/8/8/n7/8/8/R3K3 w - - 0 1", 40, LIGHT, 1},
        {"4k3/8/8/8/n7/8/8/R3K3 w - - 0 1", 32, LIGHT, 1},
        {"4k3/8/8/8/n7/8/8/R3K3 w - - 0 1", 24, LIGHT, 0},
        // The attacked square counts whatever stands on it, own pieces too.
        {"4k3/8/8/8/N7/8/8/R3K3 w - - 0 1", 32, LIGHT, 1},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        EXPECT_EQ(attack(pos, c.target, c.by), c.expected) << c.fen << " square " << c.target;
    }
}

TEST(Attack, KingsSideBySideAttackEachOther) {
    // No legal position has this, so the board is set by hand.
    set_up("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    pos.color[4] = pos.piece[4] = EMPTY;
    pos.color[59] = DARK, pos.piece[59] = KING;
    EXPECT_EQ(attack(pos, 59, LIGHT), 1);
    EXPECT_EQ(attack(pos, 60, DARK), 1);
    EXPECT_EQ(in_check(pos, DARK), 1);
}

TEST(Attack, InCheckWithoutKingIsTrue) {
    set_up("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(in_check(pos, LIGHT), 0);
    pos.color[60] = pos.piece[60] = EMPTY;
    EXPECT_EQ(in_check(pos, LIGHT), 1);
}

TEST(Attack, KingBlocksRaysThroughItsOwnSquare) {
    // The rook's ray stops at the king, so e1's far side counts as safe.
    set_up("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    EXPECT_EQ(attack(pos, 60, DARK), 1);
    EXPECT_EQ(attack(pos, 61, DARK), 0);
}

// Reading and writing FEN, and refusing bad text.
#include "fixture.h"

#include "board/hash.h"

using namespace board;
using board_test::pos;
using board_test::set_up;
using board_test::Snapshot;

// Each text is already in the exact form get_fen writes, so plain string equality proves that
// nothing is lost, reordered or normalised on the way through set_fen.
TEST(Fen, RoundTrips) {
    // The fourth entry keeps its target e3 although no black pawn can capture there: the
    // en-passant field is stored and written as given, not dropped when useless. The fifth holds
    // no castling rights and the sixth only two of the four.
    const char* fens[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 37 120",
        "4k3/8/8/8/8/8/8/4K3 b - - 32766 1000000", // the largest counters
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
    };
    for (const char* fen : fens) {
        set_up(fen);
        EXPECT_EQ(get_fen(pos), fen);
        // A position read from text starts with an empty game record, so there is nothing to take
        // back.
        EXPECT_EQ(pos.hply, 0);
        EXPECT_EQ(pos.ply, 0);
        // The flag stays false even for START_FEN, since the position came from text; the refusal
        // test below sees it true after a plain set_up and a move.
        EXPECT_FALSE(pos.game_from_start);
    }
}

TEST(Fen, SetsEveryField) {
    set_up("r3k2r/8/8/8/4Pp2/8/8/R3K2R b Qk e3 12 30");
    EXPECT_EQ(pos.side, DARK);
    EXPECT_EQ(pos.xside, LIGHT);
    EXPECT_EQ(pos.castle, CASTLE_LIGHT_QUEENSIDE | CASTLE_DARK_KINGSIDE);
    // Squares count from a8 = 0 along each rank down to h1 = 63, so e3 is 5 * 8 + 4 = 44.
    EXPECT_EQ(pos.ep, 44);
    EXPECT_EQ(pos.fifty, 12);
    // set_hash overwrites pos.hash, so the value set_fen left must be copied first to be compared
    // with the full recomputation.
    const uint16_t read = pos.hash;
    set_hash(pos);
    EXPECT_EQ(pos.hash, read);
}

// Without a text, set_up leaves a default-constructed Position and never calls set_fen, so this
// ties two independent sources of the initial position together. Snapshot leaves out
// game_from_start, which differs between them.
TEST(Fen, StartPositionMatchesInitBoard) {
    set_up();
    const Snapshot initial = Snapshot::take();
    EXPECT_EQ(get_fen(pos), START_FEN);
    set_up(START_FEN);
    EXPECT_EQ(Snapshot::take(), initial);
}

// With four fields the clock falls back to 0 and the move number to 1; with five, the clock is
// read and only the move number is missing.
TEST(Fen, CountersMayBeMissing) {
    set_up("4k3/8/8/8/8/8/8/4K3 b - -");
    EXPECT_EQ(get_fen(pos), "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    set_up("4k3/8/8/8/8/8/8/4K3 w - - 5");
    EXPECT_EQ(pos.fifty, 5);
}

// The number rises after Black's move: e7e5 makes it 2 and g1f3 leaves it there. The knight move
// also raises the clock from 0 to 1 and clears the en-passant target.
TEST(Fen, FullMoveNumberFollowsTheGame) {
    set_up();
    board_test::play({"e2e4", "e7e5", "g1f3"});
    EXPECT_EQ(get_fen(pos), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
}

TEST(Fen, BadTextIsRefusedAndChangesNothing) {
    struct Case {
        const char* fen;
        // Text the error must contain, so that a case refused for some other reason still fails.
        const char* message_part;
    };
    // Most entries break one rule of an otherwise valid FEN. The numeric ones probe the edges:
    // 32767 is one past the largest clock, and 4294967296 is 2^32, which would wrap to 0 in 32
    // bits.
    const Case cases[] = {
        {"", "4 to 6 fields"},
        {"8/8/8/8/8/8/8/8 w", "4 to 6 fields"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra", "4 to 6 fields"},
        {"4k3/8/8/8/8/8/4K3 w - - 0 1", "8 ranks"},
        {"4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", "8 ranks"},
        {"4k4/8/8/8/8/8/8/4K3 w - - 0 1", "rank 8 holds more than 8"},
        {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", "rank 1 holds fewer than 8"},
        {"4k3/8/8/8/8/8/8/4K3p w - - 0 1", "rank 1 holds more than 8"},
        {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", "8 ranks"},
        {"4k3/8/8/8/8/8/8/4X3 w - - 0 1", "unknown piece letter 'X'"},
        {"4k3/8/8/8/8/8/8/4K0 w - - 0 1", "unknown piece letter '0'"},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "white needs exactly one king"},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "white needs exactly one king"},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", "black needs exactly one king"},
        {"3kk3/8/8/8/8/8/8/4K3 w - - 0 1", "black needs exactly one king"},
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "pawn stands on a8"},
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", "pawn stands on a1"},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "side to move"},
        {"4k3/8/8/8/8/8/8/4K3 white - - 0 1", "side to move"},
        {"4k3/8/8/8/8/8/8/4K2R w KX - 0 1", "unknown letter 'X'"},
        {"4k3/8/8/8/8/8/8/4K2R w KK - 0 1", "'K' given twice"},
        {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "needs the king on e1 and a rook on h1"},
        {"4k3/8/8/8/8/8/8/R4K2 w Q - 0 1", "needs the king on e1 and a rook on a1"},
        {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", "is not a square"},
        {"4k3/8/8/8/8/8/8/4K3 w - e 0 1", "is not a square"},
        {"4k3/8/8/8/8/8/8/4K3 w - e3 0 1", "not on rank 6"},
        {"4k3/8/8/8/8/8/8/4K3 b - e6 0 1", "not on rank 3"},
        {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", "does not follow a two-square pawn advance"},
        {"4k3/8/8/8/4P3/8/8/4K3 b - d3 0 1", "does not follow a two-square pawn advance"},
        {"4k3/8/8/8/8/8/8/4K3 w - - x 1", "half-move clock"},
        {"4k3/8/8/8/8/8/8/4K3 w - - -1 1", "half-move clock"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 40000 1", "half-move clock"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 32767 1", "from 0 to 32766"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", "full-move number '0' is not a number from 1 to 1000000"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1x",
         "full-move number '1x' is not a number from 1 to 1000000"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1000001",
         "full-move number '1000001' is not a number from 1 to 1000000"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 2147483647",
         "full-move number '2147483647' is not a number from 1 to 1000000"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 4294967296",
         "full-move number '4294967296' is not a number from 1 to 1000000"},
        {"4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1", "side not to move is in check"},
    };
    // One move is played first so that side, en-passant target and game record differ from a fresh
    // position; a refusal that reset or half-filled pos would then show.
    set_up();
    board_test::play({"e2e4"});
    const Snapshot before = Snapshot::take();
    const std::string fen_before = get_fen(pos);
    for (const Case& c : cases) {
        // Called directly because set_up would replace pos before parsing and hide any change.
        const auto error = set_fen(pos, c.fen);
        // Must be an ASSERT: the next line dereferences error, which is empty when the text was
        // accepted.
        ASSERT_TRUE(error) << "accepted: " << c.fen;
        EXPECT_NE(error->find(c.message_part), std::string::npos) << c.fen << " gave: " << *error;
        EXPECT_EQ(Snapshot::take(), before) << c.fen;
        // The text adds the full-move number, which Snapshot does not hold.
        EXPECT_EQ(get_fen(pos), fen_before) << c.fen;
        EXPECT_TRUE(pos.game_from_start) << c.fen;
    }
}

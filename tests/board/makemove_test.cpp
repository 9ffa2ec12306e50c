// Making and taking back moves, with and without the 64-bit key, castling
// rules and repetition counting.
#include "fixture.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "board/attack.h"
#include "board/hash.h"

using namespace board;
using board_test::play;
using board_test::pos;
using board_test::set_up;
using board_test::Snapshot;

namespace {

// Castling both ways, en passant, promotions with and without capture, checks
// and pins, for both sides to move.
constexpr const char* EVERY_KIND_OF_MOVE[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

// Makes the move that `text` names in the ply-0 list and returns makemove's result.
int16_t make_text(const char* text) {
    pos.ply = 0;
    gen(pos);
    const int i = parse_move(pos, text);
    EXPECT_GE(i, 0) << text;
    return i < 0 ? int16_t{0} : makemove(pos, pos.gen_dat[i].m.b);
}

} // namespace

TEST(MakeMove, E2E4RecordAndTakeback) {
    set_up();
    const Snapshot before = Snapshot::take();
    ASSERT_EQ(make_text("e2e4"), 1);
    const hist_t& h = pos.hist_dat[0];
    EXPECT_EQ(h.m.b, (move_bytes{52, 36, 0, 24}));
    EXPECT_EQ(h.capture, EMPTY);
    EXPECT_EQ(h.castle, 15);
    EXPECT_EQ(h.ep, -1);
    EXPECT_EQ(h.fifty, 0);
    EXPECT_EQ(h.hash, 0xCCB4);
    EXPECT_EQ(pos.ep, 44);
    EXPECT_EQ(pos.fifty, 0);
    EXPECT_EQ(pos.side, DARK);
    EXPECT_EQ(pos.xside, LIGHT);
    EXPECT_EQ(pos.ply, 1);
    EXPECT_EQ(pos.hply, 1);
    takeback(pos);
    EXPECT_EQ(Snapshot::take(), before);
}

TEST(MakeMove, EveryMoveTakesBackExactly) {
    for (const char* fen : EVERY_KIND_OF_MOVE) {
        set_up(fen);
        gen(pos);
        const Snapshot before = Snapshot::take();
        for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
            const move_bytes m = pos.gen_dat[i].m.b;
            if (makemove(pos, m)) {
                // The keys kept up to date equal the ones computed afresh.
                const uint16_t made = pos.hash;
                const uint64_t made64 = pos.zobrist;
                set_hash(pos);
                EXPECT_EQ(pos.hash, made) << fen << ' ' << move_str(m);
                EXPECT_EQ(pos.zobrist, made64) << fen << ' ' << move_str(m);
                EXPECT_EQ(in_check(pos, pos.xside), 0);
                takeback(pos);
            }
            EXPECT_EQ(Snapshot::take(), before) << fen << ' ' << move_str(m);
        }
    }
}

TEST(MakeMove, NullMovePassesAndTakesBackExactly) {
    set_up("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    const Snapshot before = Snapshot::take();
    make_null(pos);
    EXPECT_EQ(pos.side, DARK);
    EXPECT_EQ(pos.ep, -1);
    EXPECT_EQ(pos.fifty, 0);
    EXPECT_EQ(pos.hply, before.hply + 1);
    const uint16_t made = pos.hash;
    const uint64_t made64 = pos.zobrist;
    set_hash(pos);
    EXPECT_EQ(pos.hash, made);
    EXPECT_EQ(pos.zobrist, made64);
    take_null(pos);
    EXPECT_EQ(Snapshot::take(), before);
}

TEST(Zobrist, CastlingRightsAndSideTellPositionsApart) {
    // The 16-bit hash leaves the castling rights out; the 64-bit key does not.
    set_up("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const uint16_t hash_all = pos.hash;
    const uint64_t key_all = pos.zobrist;
    set_up("r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1");
    EXPECT_EQ(pos.hash, hash_all);
    EXPECT_NE(pos.zobrist, key_all);
    set_up("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    EXPECT_NE(pos.zobrist, key_all);
    // The same position reached by different move orders has one key.
    set_up();
    play({"g1f3", "g8f6", "b1c3"});
    const uint64_t one = pos.zobrist;
    set_up();
    play({"b1c3", "g8f6", "g1f3"});
    EXPECT_EQ(pos.zobrist, one);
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
    EXPECT_EQ(pos.piece[62], KING);
    EXPECT_EQ(pos.piece[61], ROOK);
    EXPECT_EQ(pos.color[61], LIGHT);
    EXPECT_EQ(pos.color[63], EMPTY);
    EXPECT_EQ(pos.castle, 0);
    EXPECT_EQ(pos.fifty, 8);
    EXPECT_EQ(pos.hist_dat[0].capture, EMPTY);
    takeback(pos);
    EXPECT_EQ(Snapshot::take(), before);
    EXPECT_EQ(pos.piece[60], KING);
    EXPECT_EQ(pos.piece[63], ROOK);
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
        EXPECT_EQ(pos.castle, c.castle_after) << c.fen << ' ' << c.move;
    }
}

TEST(MakeMove, PromotionToKnightAndBack) {
    set_up("8/4P3/8/8/8/8/k7/4K3 w - - 3 1");
    const Snapshot before = Snapshot::take();
    ASSERT_EQ(make_text("e7e8N"), 1);
    EXPECT_EQ(pos.piece[4], KNIGHT);
    EXPECT_EQ(pos.color[4], LIGHT);
    EXPECT_EQ(pos.color[12], EMPTY);
    EXPECT_EQ(pos.fifty, 0);
    takeback(pos);
    EXPECT_EQ(Snapshot::take(), before);
    EXPECT_EQ(pos.piece[12], PAWN);
    EXPECT_EQ(pos.color[4], EMPTY);
}

TEST(MakeMove, EnPassantRemovesThePassedPawn) {
    set_up("4k3/4p3/8/3P4/8/8/8/4K3 b - - 0 1");
    play({"e7e5"});
    const Snapshot before = Snapshot::take();
    ASSERT_EQ(make_text("d5e6"), 1);
    EXPECT_EQ(pos.hist_dat[pos.hply - 1].capture, EMPTY);
    EXPECT_EQ(pos.color[28], EMPTY); // e5
    EXPECT_EQ(pos.piece[20], PAWN);  // e6
    EXPECT_EQ(pos.color[20], LIGHT);
    takeback(pos);
    EXPECT_EQ(Snapshot::take(), before);
    EXPECT_EQ(pos.color[28], DARK);
    EXPECT_EQ(pos.piece[28], PAWN);
    EXPECT_EQ(pos.color[20], EMPTY);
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
    EXPECT_EQ(pos.fifty, 4);
    EXPECT_EQ(reps(pos), 1);
    play(cycle);
    EXPECT_EQ(reps(pos), 2);
    play(cycle);
    EXPECT_EQ(reps(pos), 3);
}

TEST(Reps, CountsOnlyWithinTheFiftyMoveWindow) {
    set_up();
    const std::vector<std::string> cycle = {"g1f3", "g8f6", "f3g1", "f6g8"};
    play(cycle);
    play(cycle);
    EXPECT_EQ(reps(pos), 2);
    pos.fifty = 4; // as if the first cycle had come before a pawn move
    EXPECT_EQ(reps(pos), 1);
    pos.fifty = 3;
    EXPECT_EQ(reps(pos), 0);
}

TEST(Reps, EnPassantSquareMakesAPositionDifferent) {
    set_up();
    play({"e2e4", "e7e5"}); // ep = e6
    play({"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(reps(pos), 0);
    play({"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(reps(pos), 1);
}

TEST(Reps, NeverReadsBeforeTheFirstRecord) {
    // fifty far above hply: only the game's own records are read.
    set_up("4k3/8/8/8/8/8/8/4K2R w - - 90 1");
    for (auto& h : pos.hist_dat) h.hash = pos.hash; // anything read beyond the game would count
    EXPECT_EQ(reps(pos), 0);
    play({"h1h2", "e8d8", "h2h1", "d8e8"});
    EXPECT_EQ(reps(pos), 1);
}

// Positions the same by the rules of chess: pieces, side to move, castling
// rights and the en-passant capture, whatever the hash keys say. `reps` is
// the count of equal keys, for contrast.
TEST(Repetitions, CountPositionsTheRulesCallTheSame) {
    const std::vector<std::string> cycle = {"g1f3", "g8f6", "f3g1", "f6g8"};
    const auto times = [](std::vector<std::string> moves, const std::vector<std::string>& more,
                          int n) {
        for (int i = 0; i < n; ++i) moves.insert(moves.end(), more.begin(), more.end());
        return moves;
    };
    // Two knight positions whose keys are equal, and the way from each to the
    // other: there, back and there again, the last position has the key of
    // three earlier ones but occurred once before.
    const std::vector<std::string> there = {"c8e7", "e5d7", "e7f5", "d7e5", "f5g7", "e5d7"};
    const std::vector<std::string> back = {"g7f5", "d7e5", "f5e7", "e5d7", "e7c8", "d7e5"};
    const struct {
        const char* what;
        const char* fen; // nullptr: the initial position
        std::vector<std::string> moves;
        int repetitions, reps;
    } cases[] = {
        {"new", nullptr, {"g1f3"}, 0, 0},
        {"second occurrence", nullptr, cycle, 1, 1},
        {"third occurrence", nullptr, times({}, cycle, 2), 2, 2},
        {"fifth occurrence", nullptr, times({}, cycle, 4), 4, 4},
        // e6 after e5, with no white pawn to take: the same position.
        {"en-passant target, no capture", nullptr, times({"e2e4", "e7e5"}, cycle, 1), 1, 0},
        // d6 after d5, taken by the pawn on e5: a position of its own.
        {"en-passant capture", nullptr, times({"e2e4", "a7a6", "e4e5", "d7d5"}, cycle, 2), 1, 1},
        // c6 after c5, but bxc6 would leave the king open to the rook.
        {"en-passant capture that is not legal", "4k1n1/2p5/8/KP5r/8/8/8/6N1 b - - 0 1",
         times({"c7c5"}, cycle, 1), 1, 0},
        {"castling right lost",
         "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
         {"h1h2", "e8d8", "h2h1", "d8e8"},
         0,
         1},
        {"castling right lost, then repeated", "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
         times({}, {"h1h2", "e8d8", "h2h1", "d8e8"}, 2), 1, 2},
        {"equal keys", "k1N5/8/8/4n3/8/8/8/7K w - - 0 1", there, 0, 1},
        {"equal keys, three times", "k1N5/8/8/4n3/8/8/8/7K w - - 0 1",
         times(times(times({}, there, 1), back, 1), there, 1), 1, 3},
        // A count beyond the game's records: only the records are read.
        {"fifty above the records",
         "4k3/8/8/8/8/8/8/4K2R w - - 90 1",
         {"h1h2", "e8d8", "h2h1", "d8e8"},
         1,
         1},
    };
    for (const auto& c : cases) {
        set_up(c.fen);
        play(c.moves);
        const Snapshot before = Snapshot::take();
        std::vector<hist_t> records(pos.hist_dat, pos.hist_dat + pos.hply);
        EXPECT_EQ(repetitions(pos), c.repetitions) << c.what;
        EXPECT_EQ(reps(pos), c.reps) << c.what;
        // Taken back and made again, exactly.
        EXPECT_EQ(Snapshot::take(), before) << c.what;
        EXPECT_EQ(std::memcmp(records.data(), pos.hist_dat, records.size() * sizeof(hist_t)), 0)
            << c.what;
    }
}

// The fifty-move counter stops at the largest 16-bit count instead of
// wrapping to a negative one, so the fifty-move rule keeps applying; taking
// back restores each count.
TEST(MakeMove, FiftyMoveCounterNeverWraps) {
    set_up("8/8/8/8/8/8/8/K6k w - - 32766 1");
    play({"a1a2"});
    EXPECT_EQ(pos.fifty, INT16_MAX);
    play({"h1h2", "a2a3"});
    EXPECT_EQ(pos.fifty, INT16_MAX);
    EXPECT_NE(std::string(result_line(pos) ? result_line(pos) : "").find("fifty move rule"),
              std::string::npos);
    takeback(pos);
    takeback(pos);
    EXPECT_EQ(pos.fifty, INT16_MAX);
    takeback(pos);
    EXPECT_EQ(pos.fifty, INT16_MAX - 1);
}

namespace {

// What the code that plays a Line reaches has no 64-bit key, and the
// functions that keep the key take no Board: a key the line leaves stale
// cannot be read or played on while the line has moves on.
template <class T>
concept HasKey = requires(T& t) {
    t.zobrist;
    t.zobrist_dat;
};
static_assert(HasKey<Position>);
static_assert(!HasKey<Board>);
static_assert(std::is_same_v<decltype(std::declval<const Line&>().board()), Board&>);
static_assert(!std::is_invocable_v<decltype(&makemove), Board&, move_bytes>);
static_assert(!std::is_invocable_v<decltype(&make_legal), Board&, move_bytes>);
static_assert(!std::is_invocable_v<decltype(&takeback), Board&>);
static_assert(!std::is_invocable_v<decltype(&make_null), Board&>);
static_assert(!std::is_invocable_v<decltype(&set_hash), Board&>);
// A Board is only ever the board of a Position, and a line is not copied.
static_assert(!std::is_default_constructible_v<Board> && !std::is_copy_constructible_v<Board>);
static_assert(!std::is_copy_constructible_v<Line> && !std::is_copy_assignable_v<Line>);

// The board and the 16-bit hash of a snapshot, the 64-bit key left out.
Snapshot board_of(Snapshot s) {
    s.zobrist = 0;
    return s;
}

} // namespace

TEST(Line, PlaysAsMakemoveLeavingTheKeyAndTakesBackWhatItMade) {
    for (const char* fen : EVERY_KIND_OF_MOVE) {
        set_up(fen);
        gen(pos);
        const Snapshot before = Snapshot::take();
        const std::vector<uint64_t> keys(pos.zobrist_dat, pos.zobrist_dat + pos.hply);
        for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
            const move_bytes m = pos.gen_dat[i].m.b;
            Position keyed = pos;
            const int16_t made = makemove(keyed, m);
            {
                Line line(pos);
                ASSERT_EQ(line.make(m), made) << fen << ' ' << move_str(m);
                // The board and the hash as makemove leaves them, the key
                // as it was.
                EXPECT_EQ(board_of(Snapshot::take()), board_of(Snapshot::take(keyed)))
                    << fen << ' ' << move_str(m);
                EXPECT_EQ(pos.zobrist, before.zobrist);
                if (made) {
                    // One move deeper, left on the line when it ends.
                    gen(pos);
                    for (int j = pos.first_move[1]; j < pos.first_move[2]; ++j)
                        if (line.make(pos.gen_dat[j].m.b)) break;
                }
            }
            EXPECT_EQ(Snapshot::take(), before) << fen << ' ' << move_str(m);
            EXPECT_TRUE(std::equal(keys.begin(), keys.end(), pos.zobrist_dat));
        }
    }
    // A line takes back none of the moves made before it began.
    set_up();
    play({"e2e4"});
    const Snapshot after_e4 = Snapshot::take();
    {
        Line line(pos);
        line.takeback();
        EXPECT_EQ(Snapshot::take(), after_e4);
        line.make_legal(pos.gen_dat[pos.first_move[0]].m.b);
        line.takeback();
        line.takeback();
    }
    EXPECT_EQ(Snapshot::take(), after_e4);
}

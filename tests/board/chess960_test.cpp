// Chess960: the start positions by number, FEN castling rights by rook, and
// castling where the king stays, lands on its rook's square or passes the
// other rook (perft of such positions is with the other perft counts).
#include "fixture.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "board/castling.h"
#include "board/chess960.h"
#include "board/hash.h"

using namespace board;
using board_test::pos;
using board_test::set_up;
using board_test::Snapshot;

namespace {

// The generated castling move of the side to move to `to`, or nullptr.
const move_bytes* castling_to(int to) {
    pos.ply = 0;
    gen(pos);
    for (int i = 0; i < pos.first_move[1]; ++i) {
        const move_bytes& m = pos.gen_dat[i].m.b;
        if ((m.bits & BITS_CASTLE) && m.to == to) return &m;
    }
    return nullptr;
}

int square(const char* name) {
    return text_square(name);
}

bool same_squares(const CastleSquares& a, const CastleSquares& b) {
    return std::equal(a.king, a.king + 2, b.king) && std::equal(a.rook, a.rook + 4, b.rook) &&
           std::equal(a.empty, a.empty + 4, b.empty) && std::equal(a.path, a.path + 4, b.path);
}

} // namespace

TEST(Chess960, StartPositionsByTheirPublishedNumbers) {
    const std::pair<int, const char*> known[] = {
        {0, "BBQNNRKR"}, {1, "BQNBNRKR"},   {2, "BQNNRBKR"},   {3, "BQNNRKRB"},
        {4, "QBBNNRKR"}, {518, "RNBQKBNR"}, {959, "RKRNNQBB"},
    };
    for (const auto& [n, rank] : known) EXPECT_EQ(chess960_rank(n), rank) << n;
    EXPECT_EQ(chess960_fen(CHESS960_ORDINARY), START_FEN);
    EXPECT_EQ(chess960_fen(0), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1");
}

TEST(Chess960, EveryStartPositionIsDistinctAndFollowsTheRules) {
    std::set<std::string> seen;
    for (int n = 0; n < CHESS960_POSITIONS; ++n) {
        const std::string rank = chess960_rank(n);
        ASSERT_TRUE(seen.insert(rank).second) << n << " repeats " << rank;
        std::string sorted = rank;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, "BBKNNQRR") << n;
        const std::size_t b1 = rank.find('B'), b2 = rank.rfind('B');
        EXPECT_NE(b1 % 2, b2 % 2) << "bishops on one colour in " << n;
        const std::size_t k = rank.find('K');
        EXPECT_TRUE(rank.find('R') < k && rank.rfind('R') > k)
            << "king not between the rooks in " << n;
        EXPECT_EQ(chess960_number(chess960_fen(n)), n);
        // Each sets up, both sides with both rights.
        set_up(chess960_fen(n).c_str(), true);
        EXPECT_EQ(pos.castle, 15) << n;
        EXPECT_EQ(get_fen(pos), chess960_fen(n));
    }
    EXPECT_EQ(chess960_number(chess960_fen(7) + "  "), 7); // counters and blanks aside
    EXPECT_EQ(chess960_number("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 12 40"), 0);
    EXPECT_FALSE(chess960_number("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR b KQkq - 0 1"));
    EXPECT_FALSE(chess960_number("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w Kkq - 0 1"));
    EXPECT_FALSE(chess960_number("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
    EXPECT_FALSE(chess960_number(""));
}

TEST(Chess960, OrdinarySquaresGiveTheOrdinaryMasks) {
    // 15 on every square but a8 7, e8 3, h8 11, a1 13, e1 12 and h1 14.
    const Position initial;
    for (int sq = 0; sq < 64; ++sq) {
        const int want = sq == A8   ? 7
                         : sq == E8 ? 3
                         : sq == H8 ? 11
                         : sq == A1 ? 13
                         : sq == E1 ? 12
                         : sq == H1 ? 14
                                    : 15;
        EXPECT_EQ(initial.castle_mask[sq], want) << sq;
    }
    const CastleSquares& ordinary = initial.castling;
    EXPECT_EQ(ordinary.king[LIGHT], E1);
    EXPECT_EQ(ordinary.king[DARK], E8);
    EXPECT_EQ(std::vector<int>(ordinary.rook, ordinary.rook + 4),
              (std::vector<int>{H1, A1, H8, A8}));
    // The ordinary start read for Chess960 is the ordinary position.
    set_up(START_FEN, true);
    EXPECT_TRUE(same_squares(pos.castling, ordinary));
    for (int sq = 0; sq < 64; ++sq) EXPECT_EQ(pos.castle_mask[sq], initial.castle_mask[sq]);
    set_up(chess960_fen(0).c_str(), true);
    EXPECT_EQ(pos.castling.king[LIGHT], G1);
    EXPECT_EQ(std::vector<int>(pos.castling.rook, pos.castling.rook + 4),
              (std::vector<int>{H1, F1, H8, F8}));
    EXPECT_EQ(pos.castle_mask[G1], 12);
    EXPECT_EQ(pos.castle_mask[H1], 14);
    EXPECT_EQ(pos.castle_mask[F1], 13);
    EXPECT_EQ(pos.castle_mask[E1], 15);
}

// Rights by rook file (Shredder-FEN) and by K, Q, k, q for the outermost rook
// (X-FEN) read the same; written, a right is K, Q, k or q when its rook is
// the outermost, else its file letter.
TEST(Chess960, FenRightsByRookReadAndWritten) {
    struct Case {
        const char* fen;
        const char* written;
        int king[2];      // squares
        const char* rook; // the rights' rooks, "-" for a right not given
    };
    const Case cases[] = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
         "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9",
         {G1, G8},
         "h1 f1 h8 f8"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9",
         "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9",
         {G1, G8},
         "h1 f1 h8 f8"},
        // An inner rook's right has its file letter; the outer one's is K.
        {"4k3/8/8/8/8/8/8/4KRR1 w F - 0 1",
         "4k3/8/8/8/8/8/8/4KRR1 w F - 0 1",
         {E1, E8},
         "f1 - - -"},
        {"4k3/8/8/8/8/8/8/4KRR1 w G - 0 1",
         "4k3/8/8/8/8/8/8/4KRR1 w K - 0 1",
         {E1, E8},
         "g1 - - -"},
        {"4k3/8/8/8/8/8/8/4KRR1 w K - 0 1",
         "4k3/8/8/8/8/8/8/4KRR1 w K - 0 1",
         {E1, E8},
         "g1 - - -"},
        {"rr2k3/8/8/8/8/8/8/4K3 b b - 0 1",
         "rr2k3/8/8/8/8/8/8/4K3 b b - 0 1",
         {E1, E8},
         "- - - b8"},
        {"rr2k3/8/8/8/8/8/8/4K3 b q - 0 1",
         "rr2k3/8/8/8/8/8/8/4K3 b q - 0 1",
         {E1, E8},
         "- - - a8"},
        // The letters in any order; kings on the b-file.
        {"1k4r1/8/8/8/8/8/8/RK6 w gA - 0 1",
         "1k4r1/8/8/8/8/8/8/RK6 w Qk - 0 1",
         {B1, B8},
         "- a1 g8 -"},
        // The ordinary squares, either way.
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1",
         "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
         {E1, E8},
         "h1 a1 h8 a8"},
    };
    for (const Case& c : cases) {
        set_up(c.fen, true);
        EXPECT_EQ(get_fen(pos), c.written) << c.fen;
        char given[4][3];
        for (int r = 0; r < 4; ++r) {
            if (pos.castle & (1 << r)) {
                square_text(pos.castling.rook[r], given[r]);
                given[r][2] = 0;
            } else {
                std::strcpy(given[r], "-");
            }
        }
        EXPECT_EQ(std::string(given[0]) + " " + given[1] + " " + given[2] + " " + given[3], c.rook)
            << c.fen;
        for (int colour : {LIGHT, DARK}) {
            if (pos.castle & (colour == LIGHT ? 3 : 12)) {
                EXPECT_EQ(pos.castling.king[colour], c.king[colour]) << c.fen;
            }
        }
        // What is written reads back as the same position.
        const Snapshot read = Snapshot::take();
        set_up(get_fen(pos).c_str(), true);
        EXPECT_EQ(Snapshot::take(), read) << c.fen;
    }
}

TEST(Chess960, BadRightsAreRefusedAndChangeNothing) {
    struct Case {
        const char* fen;
        const char* message_part;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w X - 0 1", "unknown letter 'X'"},
        {"4k3/8/8/8/8/8/8/4K2R w I - 0 1", "unknown letter 'I'"},
        {"4k3/8/8/8/8/8/8/4K2R w 1 - 0 1", "unknown letter '1'"},
        {"4k3/8/8/8/8/8/8/4K2R w HH - 0 1", "'H' given twice"},
        {"4k3/8/8/8/8/8/8/4K2R w KK - 0 1", "'K' given twice"},
        {"4k3/8/8/8/8/8/8/4K2R w KH - 0 1", "names a second right on the h-file side"},
        {"4k3/8/8/8/8/8/8/4KRR1 w FG - 0 1", "names a second right on the h-file side"},
        {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "needs a white rook on the h-file side"},
        {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", "needs a white rook on the h-file side"},
        {"4k3/8/8/8/8/8/8/4K2R w Q - 0 1", "needs a white rook on the a-file side"},
        {"4k3/8/8/8/8/8/8/4K2R w G - 0 1", "needs a white rook on g1"},
        {"4k3/8/8/8/8/8/8/4K2R w E - 0 1", "needs a white rook on e1"},
        {"4k3/8/8/8/8/8/8/4K2r w H - 0 1", "needs a white rook on h1"},
        {"4k3/8/8/8/8/8/4K3/7R w H - 0 1", "needs the white king on the first rank"},
        {"8/4k3/8/8/8/8/8/4K2R w Hh - 0 1", "needs the black king on the eighth rank"},
        {"1k4r1/8/8/8/8/8/8/rK6 w aG - 0 1", "needs a black rook on a8"},
    };
    set_up(chess960_fen(0).c_str(), true);
    const Snapshot before = Snapshot::take();
    const CastleSquares squares = pos.castling;
    for (const Case& c : cases) {
        const auto error = set_fen(pos, c.fen, true);
        ASSERT_TRUE(error) << "accepted: " << c.fen;
        EXPECT_NE(error->find(c.message_part), std::string::npos) << c.fen << " gave: " << *error;
        EXPECT_EQ(Snapshot::take(), before) << c.fen;
        EXPECT_TRUE(same_squares(pos.castling, squares)) << c.fen;
    }
    // Without Chess960 a file letter, and a king off the e-file, are refused
    // as ever.
    EXPECT_NE(set_fen(pos, "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1")->find("unknown letter 'H'"),
              std::string::npos);
    EXPECT_NE(set_fen(pos, chess960_fen(0))->find("needs the king on e1 and a rook on h1"),
              std::string::npos);
}

// Castling where the squares meet: the king staying, landing on its rook's
// square, swapping with it; the position after it and after taking it back.
TEST(Chess960, CastlingWhereKingAndRookSquaresMeet) {
    struct Case {
        const char* fen;
        const char* king_to; // the destination the move names
        const char* after;   // the position after it
    };
    const Case cases[] = {
        // The king stays on g1, the rook goes from h1 to f1.
        {"6kr/8/8/8/8/8/8/R5KR w HAh - 0 1", "g1", "6kr/8/8/8/8/8/8/R4RK1 b k - 1 1"},
        // The king goes to c1, where its rook stood; the rook to d1.
        {"r3k2r/8/8/8/8/8/8/2R1K2R w HCha - 0 1", "c1", "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1"},
        // King and rook change places.
        {"rk5r/8/8/8/8/8/8/4RKR1 w GEha - 0 1", "g1", "rk5r/8/8/8/8/8/8/4RRK1 b kq - 1 1"},
        // The king passes over its own rook's square to c1 from f1.
        {"rk5r/8/8/8/8/8/8/4RKR1 w GEha - 0 1", "c1", "rk5r/8/8/8/8/8/8/2KR2R1 b kq - 1 1"},
        // Black: the king stays on c8, the rook from b8 to d8, with check.
        {"1rk1r3/8/8/8/8/8/8/R2KR3 b EAeb - 0 1", "c8", "2krr3/8/8/8/8/8/8/R2KR3 w KQ - 1 2"},
        // The king from b1 past its rook on c1 to g1; that rook to f1.
        {"rk5r/8/8/8/8/8/8/RKR5 w CAha - 0 1", "g1", "rk5r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
    };
    for (const Case& c : cases) {
        set_up(c.fen, true);
        const Snapshot before = Snapshot::take();
        const move_bytes* m = castling_to(square(c.king_to));
        ASSERT_NE(m, nullptr) << c.fen;
        const move_bytes made = *m;
        ASSERT_EQ(makemove(pos, made), 1) << c.fen;
        EXPECT_EQ(get_fen(pos), c.after) << c.fen;
        EXPECT_EQ(pos.hist_dat[0].capture, EMPTY);
        const uint16_t hash = pos.hash;
        const uint64_t zobrist = pos.zobrist;
        set_hash(pos);
        EXPECT_EQ(pos.hash, hash) << c.fen;
        EXPECT_EQ(pos.zobrist, zobrist) << c.fen;
        takeback(pos);
        EXPECT_EQ(Snapshot::take(), before) << c.fen;
        // In notation: O-O on the g-file, O-O-O on the c-file, read back.
        pos.ply = 0;
        gen(pos);
        int i = 0;
        while (!(pos.gen_dat[i].m.b == made)) ++i;
        const std::string text = san(pos, i);
        EXPECT_EQ(text.substr(0, text.find('+')), col_of(made.to) == 6 ? "O-O" : "O-O-O") << c.fen;
        EXPECT_EQ(find_san(pos, text), i) << c.fen;
    }
}

// Castling refused: the king in check, crossing or reaching an attacked
// square, a piece in the way (the other rook among them), a rook that
// shields the king's destination (or the square it stays on) from along the
// rank. Refused, it changes nothing.
TEST(Chess960, CastlingRefusedWhereTheRulesSay) {
    struct Case {
        const char* fen;
        const char* king_to;
    };
    const Case cases[] = {
        {"1k6/8/8/8/8/8/8/RK2r2R w HA - 0 1", "g1"},  // in check along the rank
        {"1k6/8/8/8/8/8/8/RK2r2R w HA - 0 1", "c1"},  //
        {"1k6/8/8/8/8/8/6b1/RK5R w HA - 0 1", "g1"},  // f1 attacked on the way
        {"6k1/8/8/8/8/8/6r1/1K5R w H - 0 1", "g1"},   // g1 attacked
        {"rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1", "c1"}, // the other rook on c1
        {"4k3/8/8/8/8/8/8/rR2K3 w B - 0 1", "c1"},    // b1's rook shields c1
        {"4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "c1"},     // ... the king staying there
        {"5k2/8/8/8/8/8/8/1K4Rr w G - 0 1", "g1"},    // the rook beside an enemy's
        {"6kr/8/8/8/8/8/8/R4NKR w HAh - 0 1", "g1"},  // f1 taken
        {"6kr/8/8/8/8/8/8/RN4KR w HAh - 0 1", "c1"},  // b1 taken: the rook passes it
    };
    for (const Case& c : cases) {
        set_up(c.fen, true);
        const Snapshot before = Snapshot::take();
        const move_bytes* m = castling_to(square(c.king_to));
        ASSERT_NE(m, nullptr) << c.fen;
        EXPECT_EQ(makemove(pos, *m), 0) << c.fen << " " << c.king_to;
        EXPECT_EQ(Snapshot::take(), before) << c.fen;
    }
    // A rook's home attacked does not matter; the king's path does.
    set_up("1k6/8/8/8/8/2b5/8/RK5R w HA - 0 1", true);
    EXPECT_EQ(makemove(pos, *castling_to(C1)), 1);
    set_up("1k6/8/8/8/8/2b5/8/RK5R w HA - 0 1", true);
    EXPECT_EQ(makemove(pos, *castling_to(G1)), 0); // e1 attacked on the way
}

// The castling moves written as coordinates: the king's square and its
// destination, g1g1 when it stays.
TEST(Chess960, CastlingMovesAsCoordinates) {
    set_up("6kr/8/8/8/8/8/8/R5KR w HAh - 0 1", true);
    EXPECT_EQ(move_str(*castling_to(G1)), "g1g1");
    EXPECT_EQ(move_str(*castling_to(C1)), "g1c1");
    EXPECT_EQ(castling_rook(pos, *castling_to(G1)), H1);
    EXPECT_EQ(castling_rook(pos, *castling_to(C1)), A1);
    EXPECT_EQ(castling_rook(pos, {static_cast<int8_t>(G1), static_cast<int8_t>(F1), 0, BITS_NONE}),
              -1);
}

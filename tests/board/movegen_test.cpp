// Generation order, flags and ordering scores.
#include "fixture.h"

using namespace board;
using board_test::history;
using board_test::list_texts;
using board_test::pos;
using board_test::set_up;

namespace {

// One generated move flattened to the three values the tests compare: its coordinate text, its
// flag bits and its ordering score.
struct Listed {
    std::string text;
    int bits;
    int score;
};

// Reads the list that the last gen or gen_caps left for the current ply. The list is the half-open
// range from first_move[ply] to first_move[ply + 1], so this must run after generating and before
// a move changes the ply.
std::vector<Listed> listed() {
    std::vector<Listed> out;
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
        out.push_back(
            {move_str(pos.gen_dat[i].m.b), pos.gen_dat[i].m.b.bits, pos.gen_dat[i].score});
    return out;
}

} // namespace

TEST(Gen, InitialPositionListInOrder) {
    set_up();
    // Squares count from a8 = 0 along the ranks to h1 = 63, so e2 is 6 * 8 + 4 = 52 and e4 is 36.
    // The table is indexed by from square, then to square.
    history[52][36] = 7; // e2e4's history count becomes its score
    gen(pos, history);
    // The bits add up: 16 for a pawn move, 8 more for a double step, 2 for castling. The castling
    // scores follow the capture formula with whatever stands on the target square, here White's
    // own pieces: with ORDER_BASE at 16960, the g1 knight gives 16960 + 10 - 5 = 16965 and the c1
    // bishop 16960 + 20 - 5 = 16975.
    const std::vector<Listed> want = {
        {"a2a3", 16, 0},    {"a2a4", 24, 0},    {"b2b3", 16, 0}, {"b2b4", 24, 0}, {"c2c3", 16, 0},
        {"c2c4", 24, 0},    {"d2d3", 16, 0},    {"d2d4", 24, 0}, {"e2e3", 16, 0}, {"e2e4", 24, 7},
        {"f2f3", 16, 0},    {"f2f4", 24, 0},    {"g2g3", 16, 0}, {"g2g4", 24, 0}, {"h2h3", 16, 0},
        {"h2h4", 24, 0},    {"b1a3", 0, 0},     {"b1c3", 0, 0},  {"g1f3", 0, 0},  {"g1h3", 0, 0},
        {"e1g1", 2, 16965}, {"e1c1", 2, 16975},
    };
    const auto got = listed();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << i;
        EXPECT_EQ(got[i].bits, want[i].bits) << want[i].text;
        EXPECT_EQ(got[i].score, want[i].score) << want[i].text;
    }
    // gen lists 22 records without testing legality; makemove refuses the two castlings and leaves
    // 20. Only a move that was made is taken back.
    int legal = 0;
    for (int i = 0; i < pos.first_move[1]; ++i)
        if (makemove(pos, pos.gen_dat[i].m.b)) ++legal, takeback(pos);
    EXPECT_EQ(legal, 20);

    // Castling is missing from the capture list even though gen lists it here, so the range is
    // empty.
    gen_caps(pos, history);
    EXPECT_EQ(pos.first_move[1], 0);
}

TEST(Gen, PromotionsInOrder) {
    // LIGHT pawn on e7, DARK pieces on d8 and f8, e8 empty.
    set_up("3r1n2/4P3/8/8/8/8/8/k3K3 w - - 0 1");
    const std::vector<std::string> want = {"e7d8n", "e7d8b", "e7d8r", "e7d8q", "e7f8n", "e7f8b",
                                           "e7f8r", "e7f8q", "e7e8n", "e7e8b", "e7e8r", "e7e8q"};
    // Both generators must start with the same twelve records: the quiet promotions on e8 belong
    // to the capture list too.
    for (bool caps : {false, true}) {
        caps ? gen_caps(pos, history) : gen(pos, history);
        auto got = listed();
        ASSERT_GE(got.size(), 12u);
        got.resize(12); // the pawn stands before the king on e1
        for (size_t i = 0; i < 12; ++i) {
            EXPECT_EQ(got[i].text, want[i]) << caps;
            // 48 is a pawn move (16) with the promotion flag (32); the eight captures on d8 and f8
            // add 1.
            EXPECT_EQ(got[i].bits, i < 8 ? 49 : 48) << want[i];
            // The score depends on the promotion piece alone, from 10 for a knight to 40 for a
            // queen. Taking the rook on d8 earns no more than stepping to e8.
            EXPECT_EQ(got[i].score, ORDER_BASE + 10 * (static_cast<int>(i % 4) + 1)) << want[i];
        }
    }
}

TEST(Gen, EnPassantCapturesComeLastLowerFileFirst) {
    set_up("4k3/3p4/8/2P1P3/8/8/8/4K3 b - - 0 1");
    board_test::play({"d7d5"});
    // After the double step the ep field holds the square passed over, d6 = 2 * 8 + 3 = 19, not
    // the pawn's own square.
    EXPECT_EQ(pos.ep, 19);
    history[26][19] = 3;
    gen(pos, history);
    const auto got = listed();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2].text, "c5d6");
    // 21 is a pawn move (16), en passant (4) and a capture (1).
    EXPECT_EQ(got[got.size() - 2].bits, 21);
    // The target square of an en passant capture is empty, so the move gets its history count and
    // no capture score. The pawn on e5 has no count and scores 0.
    EXPECT_EQ(got[got.size() - 2].score, 3);
    EXPECT_EQ(got.back().text, "e5d6");
    EXPECT_EQ(got.back().bits, 21);
    EXPECT_EQ(got.back().score, 0);
}

TEST(Gen, EdgeFilesDoNotWrap) {
    // a2 captures b3 only; 48 - 9 = 39 (h4) would wrap.
    set_up("4k3/8/8/8/7n/1n6/P7/4K3 w - - 0 1");
    gen_caps(pos, history);
    EXPECT_EQ(list_texts(), (std::vector<std::string>{"a2b3"}));
}

TEST(Gen, BlockedPawnHasNoAdvance) {
    set_up("4k3/8/8/8/8/4n3/4P3/K7 w - - 0 1");
    gen(pos, history);
    for (const auto& t : list_texts()) EXPECT_NE(t.substr(0, 2), "e2") << t;
    // Blocked on the square two ahead only: the single step still goes.
    set_up("4k3/8/8/8/4n3/8/4P3/K7 w - - 0 1");
    gen(pos, history);
    const auto texts = list_texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "e2e3"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "e2e4"), texts.end());
}

TEST(Gen, SlidingDirectionEndsAtFirstPiece) {
    // Rook a1: up to a3 then the own pawn on a4 ends it; right to d1 with
    // the capture of the knight last.
    set_up("4k3/8/8/8/P7/8/8/R2nK3 w - - 0 1");
    gen(pos, history);
    std::vector<std::string> rook;
    for (const auto& t : list_texts())
        if (t.substr(0, 2) == "a1") rook.push_back(t);
    // The direction up the file comes before the one along the rank, and a4 is absent because an
    // own piece ends the ray without a record.
    EXPECT_EQ(rook, (std::vector<std::string>{"a1a2", "a1a3", "a1b1", "a1c1", "a1d1"}));
    const auto got = listed();
    for (const auto& l : got)
        if (l.text == "a1d1") {
            EXPECT_EQ(l.bits, 1);
            EXPECT_EQ(l.score, ORDER_BASE + 10 * KNIGHT - ROOK);
        }
}

TEST(Gen, CastlingListedFromRightsAlone) {
    // Pieces between king and rook, and the king in check: still listed.
    set_up("4k3/8/8/8/8/8/4r3/RN2K1NR w KQ - 0 1");
    gen(pos, history);
    const auto texts = list_texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "e1g1");
    EXPECT_EQ(texts.back(), "e1c1");
}

TEST(Gen, CaptureScoresMostValuableVictimFirst) {
    // Pawn takes queen 17000; king takes pawn 16955.
    set_up("4k3/8/8/8/8/3q4/4Pp2/4K3 w - - 0 1");
    gen(pos, history);
    // Counting the matches makes the test fail when either capture is missing from the list; the
    // loop alone would pass in silence.
    int found = 0;
    for (const auto& l : listed()) {
        if (l.text == "e2d3") {
            // Ten times the victim minus the attacker: 16960 + 40 - 0 for pawn takes queen, 16960
            // + 0 - 5 for king takes pawn. The attacker's part is below 10, so it only decides
            // between equal victims.
            EXPECT_EQ(l.score, 17000);
            ++found;
        }
        if (l.text == "e1f2") {
            EXPECT_EQ(l.score, 16955);
            ++found;
        }
    }
    EXPECT_EQ(found, 2);
}

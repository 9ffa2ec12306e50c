// Move text both ways and the game-result lines.
#include "fixture.h"

using namespace board;
using board_test::play;
using board_test::pos;
using board_test::set_up;

TEST(MoveStr, Texts) {
    struct Case {
        move_bytes m;
        const char* text;
    };
    // Each record is from, to, promote, bits. Square n lies on file n % 8 and rank 8 - n / 8, so
    // 12 is e7 and 4 is e8.
    const Case cases[] = {
        {{52, 36, 0, 24}, "e2e4"},
        {{12, 4, KNIGHT, 48}, "e7e8n"},
        {{12, 4, BISHOP, 48}, "e7e8b"},
        {{12, 4, ROOK, 49}, "e7e8r"},
        {{12, 4, QUEEN, 48}, "e7e8q"},
        {{60, 62, 0, 2}, "e1g1"},
        {{56, 7, 0, 0}, "a1h8"},
        {{27, 20, 0, 21}, "d5e6"},
        // A promote field without the promotion flag writes no letter.
        {{52, 44, QUEEN, 16}, "e2e3"},
    };
    for (const Case& c : cases) EXPECT_EQ(move_str(c.m), c.text);
}

TEST(ParseMove, InitialPosition) {
    set_up();
    gen(pos);
    struct Case {
        const char* text;
        int index;
    };
    // The indices are places in the generation order of the initial position, so they change if
    // gen orders its moves differently. Text after the first move is ignored, as in "e2e4 e7e5",
    // while a text that is too short, off the board or in capital file letters gives -1.
    const Case cases[] = {
        {"e2e4", 9},  {"g1f3", 18}, {"e1g1", 20}, {"a2a3", 0},  {"e2e4 e7e5", 9},
        {"e2e5", -1}, {"i2i4", -1}, {"E2E4", -1}, {"e0e4", -1}, {"e9e4", -1},
        {"e2e", -1},  {"", -1},     {"e2", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_move(pos, c.text), c.index) << '"' << c.text << '"';
    // The castling record is found, and makemove refuses it.
    EXPECT_EQ(makemove(pos, pos.gen_dat[20].m.b), 0);
}

TEST(ParseMove, PromotionLetters) {
    set_up("8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
    gen(pos);
    const int knight = parse_move(pos, "e7e8N");
    ASSERT_GE(knight, 0);
    EXPECT_EQ(pos.gen_dat[knight].m.b.promote, KNIGHT);
    struct Case {
        const char* text;
        int16_t promote;
    };
    // Only the capitals N, B and R pick a lesser piece. No letter, a lower-case one or an unknown
    // one gives the queen, so the "e7e8n" that move_str writes for a knight reads back as a queen.
    const Case cases[] = {{"e7e8", QUEEN}, {"e7e8Q", QUEEN}, {"e7e8N", KNIGHT}, {"e7e8B", BISHOP},
                          {"e7e8R", ROOK}, {"e7e8n", QUEEN}, {"e7e8q", QUEEN},  {"e7e8x", QUEEN}};
    for (const Case& c : cases) {
        const int i = parse_move(pos, c.text);
        ASSERT_GE(i, 0) << c.text;
        EXPECT_EQ(pos.gen_dat[i].m.b.promote, c.promote) << c.text;
        // The four promotions share their squares and so their u() value; only the promote field
        // tells them apart.
        EXPECT_EQ(pos.gen_dat[i].m.u(), pos.gen_dat[knight].m.u()) << c.text;
    }
}

TEST(Move, OverlayCoversSquaresOnly) {
    const move a{{12, 4, KNIGHT, 48}};
    const move b{{12, 4, QUEEN, 48}};
    EXPECT_EQ(a.u(), b.u());
    // The from square is the low byte and the to square the high byte: 12 + 256 * 4 = 1036.
    // Promote and bits take no part, which is why a and b compare equal.
    EXPECT_EQ(a.u(), 12 + 256 * 4);
    // Two bytes of -1 set all sixteen bits, and the value read is signed, so the result is -1 and
    // not 65535.
    EXPECT_EQ((move{{-1, -1, 0, 0}}.u()), -1);
    EXPECT_EQ((move{{0, 0, 0, 0}}.u()), 0);
    EXPECT_EQ((move{{63, 127, 0, 0}}.u()), 63 + 256 * 127);
}

TEST(Result, Lines) {
    struct Case {
        const char* fen; // nullptr: the initial position
        std::vector<std::string> moves;
        const char* line; // nullptr: no result
    };
    // The fifty-move count is in half-moves: 99 is no draw yet, and the quiet rook move h1h2
    // brings it to 100. In the last game the final position has truly occurred only twice, after
    // moves 6 and 18, although its key has turned up four times. Repetition therefore has to be
    // judged by more than the key.
    const Case cases[] = {
        {nullptr, {}, nullptr},
        {nullptr, {"f2f3", "e7e5", "g2g4", "d8h4"}, "0-1 {Black mates}\n"},
        {nullptr, {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7"}, "1-0 {White mates}\n"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {}, "1/2-1/2 {Stalemate}\n"},
        // Stalemate comes first, also with the fifty-move count reached.
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 120 1", {}, "1/2-1/2 {Stalemate}\n"},
        {"4k3/8/8/8/8/8/8/4K2R w - - 99 1", {}, nullptr},
        {"4k3/8/8/8/8/8/8/4K2R w - - 100 1", {}, "1/2-1/2 {Draw by fifty move rule}\n"},
        {"4k3/8/8/8/8/8/8/4K2R w - - 99 1", {"h1h2"}, "1/2-1/2 {Draw by fifty move rule}\n"},
        // The last position has the hash key of three earlier ones, two of
        // them another position: no draw.
        {"k1N5/8/8/4n3/8/8/8/7K w - - 0 1",
         {"c8e7", "e5d7", "e7f5", "d7e5", "f5g7", "e5d7", "g7f5", "d7e5", "f5e7",
          "e5d7", "e7c8", "d7e5", "c8e7", "e5d7", "e7f5", "d7e5", "f5g7", "e5d7"},
         nullptr},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        play(c.moves);
        const char* got = result_line(pos);
        // result_line gives a null pointer when the game goes on, so that case compares the
        // pointer and the others compare the characters.
        if (c.line == nullptr)
            EXPECT_EQ(got, nullptr) << (c.fen ? c.fen : "start");
        else
            EXPECT_STREQ(got, c.line) << (c.fen ? c.fen : "start");
    }
}

TEST(Result, RepetitionFromTheThirdOccurrenceOn) {
    set_up();
    const std::vector<std::string> cycle = {"g1f3", "g8f6", "f3g1", "f6g8"};
    // Each position of the cycle reaches its third occurrence from the eighth
    // move on, and stays drawn at its fourth and fifth.
    std::vector<int> announced;
    // The initial position counts as its own first occurrence and returns after moves 4 and 8, so
    // move 8 is the first draw. Move 9 then brings the position after g1f3 for the third time,
    // after moves 1 and 5.
    for (int n = 1; n <= 16; ++n) {
        play({cycle[(n - 1) % 4]});
        if (const char* line = result_line(pos)) {
            EXPECT_STREQ(line, "1/2-1/2 {Draw by repetition}\n");
            announced.push_back(n);
        }
    }
    EXPECT_EQ(announced, (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST(Result, LeavesThePositionAsItWas) {
    set_up();
    play({"e2e4"});
    const auto before = board_test::Snapshot::take();
    EXPECT_EQ(result_line(pos), nullptr);
    // Finding the result must leave no trace in the position, since callers go on playing from it.
    EXPECT_EQ(board_test::Snapshot::take(), before);
}

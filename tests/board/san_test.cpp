// Standard algebraic notation both ways: a table of moves written, a table of
// texts read (the standard form and what other programs write), and a round
// trip over every legal move of the perft trees.
#include "fixture.h"
#include "walk.h"

#include <cstdio>
#include <random>
#include <string_view>

#include "board/attack.h"
#include "support/process.h"

using namespace board;
using board_test::play;
using board_test::pos;
using board_test::set_up;

namespace {

// The index of the move with coordinate text `text` in the current list, or -1.
int listed(const std::string& text) {
    // Castling and moves that expose the king are found too, because the generated list is not
    // filtered for legality.
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
        if (text == move_str(pos.gen_dat[i].m.b)) return i;
    return -1;
}

// Both knights reach d2, and they stand on different files, so the file is enough to name one.
// Only the f3 knight reaches e5.
constexpr const char* KNIGHTS = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
// The rooks share the a-file, so for a3 only the rank can tell them apart.
constexpr const char* ROOKS = "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1";
// All three queens reach b2. The one on a1 shares its file with a3 and its rank with c1, so it
// needs its whole square.
constexpr const char* QUEENS = "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1";
// The c3 knight is pinned to its king by the a5 bishop.
constexpr const char* PINNED = "4k3/8/8/b7/8/2N5/8/4K1N1 w - - 0 1";
constexpr const char* PROMOTIONS = "5r1k/4P3/8/8/8/8/8/K7 w - - 0 1";
constexpr const char* CASTLING = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr const char* CASTLING_BLACK = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
constexpr const char* EN_PASSANT = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";

// True when `t` has the shape of SAN: castling, a piece move with what
// names its piece, or a pawn move, then at most a check or mate mark.
bool san_shaped(std::string_view t) {
    // This checks the form alone, not the rules of chess: "e8" without a promotion piece passes.
    const auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    const auto rank = [](char c) { return c >= '1' && c <= '8'; };
    if (!t.empty() && (t.back() == '+' || t.back() == '#')) t.remove_suffix(1);
    if (t == "O-O" || t == "O-O-O") return true;
    if (!t.empty() && std::string_view("NBRQK").find(t[0]) != std::string_view::npos) {
        t.remove_prefix(1);
        // The target square is read from the end, because what stands before it varies in length.
        // "Qa1xb2+" loses in turn the "+", the "Q", "b2", "x", "a" and "1", and the empty rest
        // means a match.
        if (t.size() < 2 || !file(t[t.size() - 2]) || !rank(t.back())) return false;
        t.remove_suffix(2);
        if (!t.empty() && t.back() == 'x') t.remove_suffix(1);
        if (!t.empty() && file(t[0])) t.remove_prefix(1);
        if (!t.empty() && rank(t[0])) t.remove_prefix(1);
        return t.empty();
    }
    // The promotion goes first, so that "exf8=Q" becomes "exf8" and the pawn capture test on four
    // characters below fits.
    if (t.size() >= 4 && t[t.size() - 2] == '=') {
        if (std::string_view("NBRQ").find(t.back()) == std::string_view::npos) return false;
        t.remove_suffix(2);
    }
    if (t.size() == 4 && file(t[0]) && t[1] == 'x') t.remove_prefix(2);
    return t.size() == 2 && file(t[0]) && rank(t[1]);
}

struct SanCase {
    const char* fen; // nullptr: the initial position
    std::vector<std::string> before;
    const char* move;
    const char* san;
};

} // namespace

TEST(San, Written) {
    // A rival that can legally reach the same square calls for a name: the file if that is unique,
    // else the rank, else both. Among the three queens, c1 is alone on its file and gives "Qcb2",
    // a3 shares its file but not its rank and gives "Q3b2", and a1 gives "Qa1b2". The bishop on f8
    // gives no check to the king on h8, so "exf8=B" has no mark, while a rook or queen there does
    // check.
    const SanCase cases[] = {
        {nullptr, {}, "e2e4", "e4"},
        {nullptr, {}, "g1f3", "Nf3"},
        {nullptr, {"e2e4", "d7d5"}, "e4d5", "exd5"},
        {nullptr, {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6"}, "h5f7", "Qxf7#"},
        {nullptr, {"f2f3", "e7e5", "g2g4"}, "d8h4", "Qh4#"},
        {nullptr, {"e2e4", "d7d5"}, "f1b5", "Bb5+"},
        {nullptr, {"e2e4", "e7e5", "e1e2"}, "e8e7", "Ke7"},
        {EN_PASSANT, {}, "e5d6", "exd6"},
        {KNIGHTS, {}, "b1d2", "Nbd2"},
        {KNIGHTS, {}, "f3d2", "Nfd2"},
        {KNIGHTS, {}, "f3e5", "Ne5"},
        {ROOKS, {}, "a1a3", "R1a3"},
        {ROOKS, {}, "a5a3", "R5a3"},
        {ROOKS, {}, "a1b1", "Rb1"},
        {QUEENS, {}, "a1b2", "Qa1b2"},
        {QUEENS, {}, "a3b2", "Q3b2"},
        {QUEENS, {}, "c1b2", "Qcb2"},
        // A pinned rival does not call for a name.
        {PINNED, {}, "g1e2", "Ne2"},
        {PROMOTIONS, {}, "e7e8q", "e8=Q"},
        {PROMOTIONS, {}, "e7e8n", "e8=N"},
        {PROMOTIONS, {}, "e7f8q", "exf8=Q+"},
        {PROMOTIONS, {}, "e7f8r", "exf8=R+"},
        {PROMOTIONS, {}, "e7f8b", "exf8=B"},
        {CASTLING, {}, "e1g1", "O-O"},
        {CASTLING, {}, "e1c1", "O-O-O"},
        {CASTLING, {}, "h1h8", "Rxh8+"},
        {CASTLING_BLACK, {}, "e8c8", "O-O-O"},
        {CASTLING_BLACK, {}, "a8a1", "Rxa1+"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {}, "a1a8", "Ra8#"},
    };
    for (const SanCase& c : cases) {
        set_up(c.fen);
        play(c.before);
        const int i = listed(c.move);
        // A negative index would read outside the move list, so the test stops here.
        ASSERT_GE(i, 0) << c.move;
        const auto before = board_test::Snapshot::take();
        EXPECT_EQ(san(pos, i), c.san) << c.move << " in " << get_fen(pos);
        // Whatever san tries out to find rivals, check and mate has to be undone when it returns.
        EXPECT_EQ(board_test::Snapshot::take(), before) << c.move;
    }
}

TEST(San, MoveThatIsNotLegalHasNone) {
    set_up(PINNED);
    gen(pos);
    // The pinned knight's move is in the generated list, so listed finds it; the empty text is how
    // san reports that it is not legal.
    EXPECT_EQ(san(pos, listed("c3e2")), "");
}

TEST(San, Read) {
    struct Case {
        const char* fen;
        const char* text;
        const char* move; // nullptr: refused
    };
    // Refusal covers texts that fit no legal move and texts that fit several: "Q1b2" fits a1 and
    // c1, "Qab2" fits a1 and a3. The "x" and the check mark are not held against the board, as
    // "Nbxd2" onto an empty square and "Nf3+" are read. A promotion must name its piece, unlike in
    // parse_move, and castling is read only in its own notation, never as a king move.
    const Case cases[] = {
        {nullptr, "e4", "e2e4"},           {nullptr, "e3", "e2e3"},
        {nullptr, "Nf3", "g1f3"},          {nullptr, "Ng1f3", "g1f3"},
        {nullptr, "Ngf3", "g1f3"},         {nullptr, "N1f3", "g1f3"},
        {nullptr, "Pe4", "e2e4"},          {nullptr, "e4!?", "e2e4"},
        {nullptr, "Nf3+", "g1f3"},         {nullptr, "Nf3??", "g1f3"},
        {nullptr, "e5", nullptr},          {nullptr, "Nd2", nullptr},
        {nullptr, "Ke2", nullptr},         {nullptr, "nf3", nullptr},
        {nullptr, "N", nullptr},           {nullptr, "", nullptr},
        {nullptr, "+", nullptr},           {nullptr, "e4e5", nullptr},
        {nullptr, "Nf3 ", nullptr},        {nullptr, "i4", nullptr},
        {nullptr, "e9", nullptr},          {nullptr, "O-O", nullptr},
        {KNIGHTS, "Nd2", nullptr},         {KNIGHTS, "Nbd2", "b1d2"},
        {KNIGHTS, "Nfd2", "f3d2"},         {KNIGHTS, "N1d2", "b1d2"},
        {KNIGHTS, "Nb1d2", "b1d2"},        {KNIGHTS, "Nxd2", nullptr},
        {KNIGHTS, "Nbxd2", "b1d2"},        {QUEENS, "Qb2", nullptr},
        {QUEENS, "Qab2", nullptr},         {QUEENS, "Q1b2", nullptr},
        {QUEENS, "Qa1b2", "a1b2"},         {QUEENS, "Q3b2", "a3b2"},
        {QUEENS, "Qcb2", "c1b2"},          {PINNED, "Ne2", "g1e2"},
        {PINNED, "Nce2", nullptr},         {PROMOTIONS, "e8=Q", "e7e8q"},
        {PROMOTIONS, "e8Q", "e7e8q"},      {PROMOTIONS, "e8=q", "e7e8q"},
        {PROMOTIONS, "e8=N", "e7e8n"},     {PROMOTIONS, "e8n", "e7e8n"},
        {PROMOTIONS, "exf8=R+", "e7f8r"},  {PROMOTIONS, "exf8B", "e7f8b"},
        {PROMOTIONS, "ef8=Q", "e7f8q"},    {PROMOTIONS, "e8", nullptr},
        {PROMOTIONS, "e8=K", nullptr},     {PROMOTIONS, "e8=P", nullptr},
        {EN_PASSANT, "exd6", "e5d6"},      {EN_PASSANT, "exd6e.p.", "e5d6"},
        {EN_PASSANT, "exd6+e.p.", "e5d6"}, {EN_PASSANT, "exd6e.p.+", "e5d6"},
        {EN_PASSANT, "e6", "e5e6"},        {CASTLING, "O-O", "e1g1"},
        {CASTLING, "0-0", "e1g1"},         {CASTLING, "O-O-O", "e1c1"},
        {CASTLING, "0-0-0+", "e1c1"},      {CASTLING, "Kg1", nullptr},
        {CASTLING, "Ke1g1", nullptr},      {CASTLING, "O-O-O-O", nullptr},
        {CASTLING_BLACK, "O-O", "e8g8"},   {CASTLING_BLACK, "Rxa1+", "a8a1"},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        gen(pos);
        const auto before = board_test::Snapshot::take();
        const int got = find_san(pos, c.text);
        EXPECT_EQ(board_test::Snapshot::take(), before) << c.text;
        // A wrong refusal is reported before the index is used, since -1 must not reach gen_dat,
        // and the remaining rows still run.
        if (c.move == nullptr)
            EXPECT_EQ(got, -1) << '"' << c.text << "\" in " << get_fen(pos);
        else if (got < 0)
            ADD_FAILURE() << '"' << c.text << "\" refused in " << get_fen(pos);
        else
            EXPECT_EQ(move_str(pos.gen_dat[got].m.b), c.move) << c.text;
    }
}

// Every legal move at every node of the perft trees: its text has the SAN
// shape, reads back as the same move, carries "#" exactly when it mates and
// "+" exactly when it checks otherwise, and is the only move with that text.
TEST(San, RoundTripOverThePerftTrees) {
    for (const board_test::WalkCase& c : board_test::walk_cases) {
        set_up(c.fen);
        board_test::walk_tree(c.depth, [&] {
            // walk_tree calls this before generating its own list, and at the leaves it generates
            // none, so the list has to be made here.
            gen(pos);
            std::vector<std::string> texts;
            for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
                const move_bytes m = pos.gen_dat[i].m.b;
                if (!makemove(pos, m)) continue;
                // After makemove the side to move is the opponent, so this asks whether the move
                // just made gives check.
                const bool check = in_check(pos, pos.side) != 0;
                // The replies go into the next ply's list, which starts where this one ends, so
                // the loop's bounds and index i stay valid.
                gen(pos);
                const bool mate = check && !has_legal_move(pos, pos.ply);
                // san and find_san work on the position before the move, so it must be taken back
                // first.
                takeback(pos);
                const std::string text = san(pos, i);
                // A failed ASSERT returns from this lambda only; walk_tree then sees the failure
                // and goes no deeper.
                ASSERT_TRUE(san_shaped(text)) << text << board_test::where();
                EXPECT_EQ(text.back() == '#', mate) << text << board_test::where();
                EXPECT_EQ(text.back() == '+', check && !mate) << text << board_test::where();
                // Comparing indices is stricter than comparing texts: the four promotions of a
                // pawn on one square are different records.
                EXPECT_EQ(find_san(pos, text), i) << text << board_test::where();
                for (const std::string& t : texts) ASSERT_NE(t, text) << board_test::where();
                texts.push_back(text);
            }
        });
    }
}

// pgn-extract, a program of its own, turns the coordinate moves of seeded
// random games from every perft position into SAN: it must write what we write.
TEST(San, AgreesWithPgnExtract) {
    if (std::FILE* f = std::fopen(PGN_EXTRACT, "r"))
        std::fclose(f);
    else
        GTEST_SKIP() << PGN_EXTRACT << " is not installed (apt-get install pgn-extract)";
    // The seed is fixed and the standard defines the sequence of mt19937, so every run plays the
    // same games.
    std::mt19937 rng(2026);
    std::string pgn;
    std::vector<std::string> expected; // our SAN, game by game
    // Sixty games over the six walk positions give ten from each.
    for (int g = 0; g < 60; ++g) {
        const board_test::WalkCase& c =
            board_test::walk_cases[g % std::size(board_test::walk_cases)];
        set_up(c.fen);
        gen(pos);
        // The SetUp and FEN tags make the reader start from this position and not from the initial
        // one.
        pgn += std::string("[Event \"") + std::to_string(g) + "\"]\n[SetUp \"1\"]\n[FEN \"" +
               c.fen + "\"]\n\n";
        std::string ours;
        // A game ends after 120 half-moves at the latest, or earlier so that two entries of the
        // history stack stay free.
        for (int p = 0; p < 120 && pos.hply < HIST_STACK_SIZE - 2; ++p) {
            std::vector<int> legal;
            // Indices are collected and not moves, because san takes an index into the list of the
            // current position.
            for (int i = 0; i < pos.first_move[1]; ++i)
                if (makemove(pos, pos.gen_dat[i].m.b)) legal.push_back(i), takeback(pos);
            if (legal.empty()) break;
            const int i = legal[rng() % legal.size()];
            // The text must be written before the move is made, while the list still belongs to
            // this position.
            ours += san(pos, i) + " ";
            pgn += std::string(move_str(pos.gen_dat[i].m.b)) + " ";
            makemove(pos, pos.gen_dat[i].m.b);
            // Setting the ply back to 0 makes gen write the next list from the start again, so
            // that first_move[1] is its end. hply keeps counting the length of the game.
            pos.ply = 0;
            gen(pos);
        }
        // The asterisk is the PGN mark for a game without a result and ends the movetext.
        pgn += "*\n\n";
        expected.push_back(ours);
    }
    // One game per line, without tags, move numbers or results.
    const test_support::Outcome r = test_support::run(
        PGN_EXTRACT, {"-s", "--notags", "--nomovenumbers", "--noresults", "-Wsan", "-w100000"},
        pgn);
    // With a failed run the output would mean nothing, so the test stops and shows the program's
    // own messages.
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> theirs;
    // The line width of 100000 given above keeps each game on one line, which is what lets a line
    // stand for a game here.
    for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string s = r.out.substr(at, end - at);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        // Blank lines between games are dropped. Trailing spaces are cut and exactly one is put
        // back, because our own text has a space after every move, the last included.
        if (!s.empty()) theirs.push_back(s + " ");
    }
    // Equal sizes are needed before the loop indexes both lists, and they show that no game was
    // lost or split.
    ASSERT_EQ(theirs.size(), expected.size());
    for (std::size_t g = 0; g < expected.size(); ++g)
        EXPECT_EQ(theirs[g], expected[g]) << "game " << g;
}

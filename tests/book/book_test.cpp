// Reading the book: matching the game text, the candidate table, the weighted
// choice, and opening, closing and re-reading the file.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "board/random.h"
#include "book_fixture.h"
#include "support/guarded.h"

using namespace book_test;

namespace {

using test_support::guarded;

// The book of four lines used by the choice tests.
const char* const EXAMPLE_BOOK = "e2e4 e7e5 g1f3\n"
                                 "e2e4 e7e5 f1c4\n"
                                 "e2e4 c7c5\n"
                                 "d2d4 d7d5\n";

// 24 half-moves after which White has 55 legal moves.
const char* const WIDE_GAME = "e2e4 b8c6 d2d4 c6b8 g1f3 b8c6 b1c3 c6b8 f1c4 b8c6 c1f4 c6b8 "
                              "d1d3 b8c6 e1c1 c6b8 h2h4 b8c6 h1h3 c6b8 e4e5 b8c6 d3e4 c6b8";

// A knight dance of 26 half-moves.
std::string dance(int plies) {
    const char* steps[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string game;
    for (int i = 0; i < plies; ++i) game += std::string(steps[i % 4]) + ' ';
    return game;
}

// The promotion game: White's a-pawn takes its way to b7 and promotes on a8.
const std::string PROMOTION_GAME = "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 ";

} // namespace

TEST(BookMatch, Prefixes) {
    struct Case {
        const char* s1;
        const char* s2;
        int match;
    };
    const Case cases[] = {
        {"", "e2e4 e7e5\n", 1},           {"", "", 1},
        {"e2e4 ", "e2e4 e7e5\n", 1},      {"e2e4 e7e5 ", "e2e4 e7e5 ", 1},
        {"e2e4 e7e5 ", "e2e4 e7e5\n", 0}, {"e2e4 e7e5 ", "e2e4 e7e5", 0},
        {"e2e4 ", "E2E4 e7e5", 0},        {"e2e4 ", "d2d4 ", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(book::book_match(c.s1, c.s2), c.match)
            << '"' << c.s1 << "\" in \"" << c.s2 << '"';
}

// Over every value the generator can return, each reply takes its share of
// the values: 3/4 and 1/4, 2/3 and 1/3 (32768 values over three votes leave
// two extra values to the lowest remainders, which are e7e5's), 1/2 and 1/2.
TEST_F(BookTest, ExampleBookSplitsEveryRandomValue) {
    TempBook file(EXAMPLE_BOOK);
    struct Case {
        const char* game;
        Table shares; // reply and how many of the values 0 to 32767 pick it
    };
    const Case cases[] = {
        {"", {{"e2e4", 24576}, {"d2d4", 8192}}},
        {"e2e4", {{"e7e5", 21846}, {"c7c5", 10922}}},
        {"e2e4 e7e5", {{"g1f3", 16384}, {"f1c4", 16384}}},
        {"e2e4 e7e5 g1f3", {}},
    };
    for (const Case& c : cases) {
        start(c.game);
        ASSERT_FALSE(the_book().open_file(file.path()));
        find_candidates();
        Table shares;
        for (int r = 0; r <= 32767; ++r) {
            const board::move m = last_table.choose(static_cast<int16_t>(r));
            if (m.u() == -1) continue;
            const std::string text = board::move_str(m.b);
            auto it = shares.begin();
            while (it != shares.end() && it->first != text) ++it;
            if (it == shares.end())
                shares.emplace_back(text, 1);
            else
                ++it->second;
        }
        EXPECT_EQ(shares, c.shares) << "after \"" << c.game << '"';
    }
}

// book_move draws one number from the book's generator when it has
// candidates, and none when it has no answer.
TEST_F(BookTest, DrawsFromItsGenerator) {
    TempBook file(EXAMPLE_BOOK);
    for (uint16_t seed : {0, 1, 4321, 65535}) {
        start("e2e4");
        ASSERT_FALSE(the_book().open_file(file.path()));
        the_book().random().seed(seed);
        const board::move m = the_book().book_move(pos);
        const int16_t next = the_book().random().next();
        board::Random same(seed);
        const int16_t r = same.next();
        EXPECT_EQ(next, same.next()) << seed;
        EXPECT_EQ(m.b, the_book().find_candidates(pos).choose(r).b) << seed;

        start("e2e4 e7e5 g1f3");
        the_book().random().seed(seed);
        EXPECT_EQ(the_book().book_move(pos).u(), -1);
        const int16_t after = the_book().random().next();
        same.seed(seed);
        EXPECT_EQ(after, same.next()) << seed;
    }
}

// Which lines vote, and for what, in one position.
TEST_F(BookTest, CandidateTable) {
    struct Case {
        const char* what;
        std::string book;
        std::string game;
        Table expected;
    };
    const Case cases[] = {
        {"before any move every line votes",
         "e2e4 e7e5\nd2d4 d7d5\ne2e4 c7c5\ng1f3\n",
         "",
         {{"e2e4", 2}, {"d2d4", 1}, {"g1f3", 1}}},
        {"a line ends where the game text has its space", "e2e4 e7e5\n", "e2e4 e7e5", {}},
        {"a line ends at the end of the file", "e2e4 e7e5", "e2e4 e7e5", {}},
        {"two spaces hide the next move", "e2e4  e7e5\n", "e2e4", {}},
        {"text after a move is not read",
         "e2e4 e7e5xyz\ng1f3xyz\n",
         "",
         {{"e2e4", 1}, {"g1f3", 1}}},
        {"text after the next move is not read", "e2e4 e7e5xyz\n", "e2e4", {{"e7e5", 1}}},
        {"upper case is no move", "E2E4 E7E5\ne2e4 E7E5\n", "", {{"e2e4", 1}}},
        {"upper case never matches", "E2E4 E7E5\ne2e4 E7E5\n", "e2e4", {}},
        {"duplicates count in order of first appearance",
         "d2d4 d7d5\ne2e4 e7e5\nd2d4 g8f6\ne2e4 c7c5\ne2e4 e7e5\n",
         "",
         {{"d2d4", 2}, {"e2e4", 3}}},
        {"duplicate lines give count 2",
         "d2d4 d7d5\ne2e4 e7e5\nd2d4 g8f6\ne2e4 c7c5\ne2e4 e7e5\n",
         "e2e4",
         {{"e7e5", 2}, {"c7c5", 1}}},
        {"text that is no move of the position",
         "e2e5\ne1e2\nzzzz\n\ni2i4\nd2d4\n",
         "",
         {{"d2d4", 1}}},
        {"a castling that makemove refuses", "e1g1\nd2d4\n", "", {{"d2d4", 1}}},
        {"castling through an attacked square",
         "e2e3 b7b6 g2g3 c8a6 g1f3 e7e6 f1g2 d7d6 e1g1\n"
         "e2e3 b7b6 g2g3 c8a6 g1f3 e7e6 f1g2 d7d6 b1c3\n",
         "e2e3 b7b6 g2g3 c8a6 g1f3 e7e6 f1g2 d7d6",
         {{"b1c3", 1}}},
        {"a move that leaves the king in check",
         "d2d4 e7e6 e2e3 f8b4 a2a3\nd2d4 e7e6 e2e3 f8b4 c2c3\n",
         "d2d4 e7e6 e2e3 f8b4",
         {{"c2c3", 1}}},
        {"a promotion is one candidate with the first line's piece",
         PROMOTION_GAME + "b7a8N\n" + PROMOTION_GAME + "b7a8\n",
         PROMOTION_GAME,
         {{"b7a8n", 2}}},
        {"a promotion in the game text is lower case",
         PROMOTION_GAME + "b7a8Q g8f6\n" + PROMOTION_GAME + "b7a8q d8a8\n",
         PROMOTION_GAME + "b7a8q",
         {{"d8a8", 1}}},
        {"a line longer than 255 characters matches nothing",
         std::string(255, 'x') + "d2d4\n" + std::string(255, ' ') + "g1f3\nc2c4\n",
         "",
         {{"c2c4", 1}}},
        {"the tail of a long line is no line of its own",
         std::string(254, 'x') + " a2a3\n",
         "",
         {}},
        {"a long line matches nothing later in the game either",
         "d2d4 " + std::string(255, 'x') + " d7d5\n" + std::string(255, 'x') + "d2d4 d7d5\n",
         "d2d4",
         {}},
        {"a long line at the end of the file", "g1f3\n" + std::string(300, 'x'), "", {{"g1f3", 1}}},
        {"a line of 255 characters fits",
         "d2d4 " + std::string(250, 'x') + "\ne2e4 " + std::string(251, 'x') + "\n",
         "",
         {{"d2d4", 1}}},
    };
    for (const Case& c : cases) {
        TempBook file(c.book);
        start(c.game);
        ASSERT_FALSE(the_book().open_file(file.path()));
        EXPECT_EQ(find_candidates(), static_cast<int16_t>(c.expected.size())) << c.what;
        EXPECT_EQ(table(), c.expected) << c.what;
        EXPECT_EQ(last_table.total_count, count_sum()) << c.what;
        EXPECT_EQ(the_book().book_move(pos).u() == -1, c.expected.empty()) << c.what;
        the_book().close();
    }
}

// A filter of the answers (the root moves a search may play): only the moves
// it accepts get votes, and with none of them the book has no answer. With
// no filter, or one that accepts every move, the table is the whole book's.
TEST_F(BookTest, FilterLeavesOnlyTheMovesItAccepts) {
    TempBook file(EXAMPLE_BOOK);
    ASSERT_FALSE(the_book().open_file(file.path()));
    const book::MoveFilter every = [](const board::move&) { return true; };
    const book::MoveFilter d_pawn = [](const board::move& m) {
        return board::move_str(m.b) == "d2d4";
    };
    const book::MoveFilter none = [](const board::move&) { return false; };
    const struct {
        book::MoveFilter allowed;
        Table expected;
    } cases[] = {
        {{}, {{"e2e4", 3}, {"d2d4", 1}}},
        {every, {{"e2e4", 3}, {"d2d4", 1}}},
        {d_pawn, {{"d2d4", 1}}},
        {none, {}},
    };
    for (const auto& c : cases) {
        start("");
        last_table = the_book().find_candidates(pos, book::NO_DEADLINE, c.allowed);
        EXPECT_EQ(last_table.moves, static_cast<int16_t>(c.expected.size()));
        EXPECT_EQ(table(), c.expected);
        EXPECT_EQ(last_table.total_count, count_sum());
        for (uint16_t seed : {0, 4321}) {
            the_book().random().seed(seed);
            const board::move m = the_book().book_move(pos, book::NO_DEADLINE, c.allowed);
            the_book().random().seed(seed);
            const board::move unfiltered = the_book().book_move(pos);
            if (c.expected.empty())
                EXPECT_EQ(m.u(), -1);
            else if (c.expected.size() == 2)
                EXPECT_EQ(m.b, unfiltered.b) << seed;
            else
                EXPECT_EQ(board::move_str(m.b), "d2d4");
        }
    }
}

// As think asks: ply 0, the list generated; the answer is the generated
// record with its flags, so that making it castles or sets the en-passant
// square.
TEST_F(BookTest, AnswerCarriesItsFlags) {
    TempBook file("e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1\nd2d4\n");
    ASSERT_FALSE(the_book().open_file(file.path()));

    start("e2e4 e7e5 g1f3 b8c6 f1c4 f8c5");
    board::move m = the_book().book_move(pos);
    EXPECT_EQ(m.b, pos.gen_dat[board::parse_move(pos, "e1g1")].m.b);
    EXPECT_TRUE(m.b.bits & board::BITS_CASTLE);
    ASSERT_EQ(board::makemove(pos, m.b), 1);
    EXPECT_EQ(pos.piece[61], board::ROOK);
    EXPECT_EQ(pos.color[61], board::LIGHT);
    EXPECT_EQ(pos.color[63], board::EMPTY);

    start("");
    for (int16_t r = 0; r < 2; ++r) {
        find_candidates();
        m = last_table.choose(r);
        EXPECT_TRUE(m.b.bits & board::BITS_DOUBLE_PUSH) << board::move_str(m.b);
        EXPECT_EQ(m.b, pos.gen_dat[board::parse_move(pos, board::move_str(m.b).c_str())].m.b);
        ASSERT_EQ(board::makemove(pos, m.b), 1);
        EXPECT_EQ(pos.ep, m.b.from - 8);
        board::takeback(pos);
    }
    EXPECT_EQ(pos.ply, 0);
}

// The book answers while at most 25 half-moves have been played, and only in
// a game that began at the initial position and keeps its whole history;
// otherwise the file is not read at all.
TEST_F(BookTest, OnlyEarlyInAGameFromTheStart) {
    TempBook file(dance(26) + "f3g1\ng1f3 g8f6 f3g1 f6g8 e2e4\nf3g1 f6g8 d2d4\ne2e4\n");
    ASSERT_FALSE(the_book().open_file(file.path()));
    struct Case {
        const char* what;
        std::string game;
        const char* fen; // set up instead of the initial position
        int keep;        // records kept of the game, or 0 for all
        bool answers;
    };
    const Case cases[] = {
        {"25 half-moves played", dance(25), nullptr, 0, true},
        {"26 half-moves played", dance(26), nullptr, 0, false},
        {"four half-moves played", dance(4), nullptr, 0, true},
        {"oldest records dropped", dance(4), nullptr, 2, false},
        {"the initial position from FEN", "", board::START_FEN, 0, false},
    };
    for (const Case& c : cases) {
        board_test::set_up(c.fen);
        board_test::play(split(c.game));
        if (c.keep) board::drop_history(pos, c.keep);
        std::fseek(the_book().file(), 3, SEEK_SET);
        const board::move m = the_book().book_move(pos);
        if (c.answers) {
            EXPECT_NE(m.u(), -1) << c.what;
        } else {
            EXPECT_EQ(m.u(), -1) << c.what;
            EXPECT_EQ(std::ftell(the_book().file()), 3) << c.what << ": the file was read";
        }
    }
    start(dance(25));
    EXPECT_EQ(board::move_str(the_book().book_move(pos).b), "g8f6");
}

// The 51st distinct candidate is ignored; a later vote for a stored one
// still counts.
TEST_F(BookTest, TableHoldsFiftyCandidates) {
    start(WIDE_GAME);
    std::vector<board::move> legal;
    for (int i = 0; i < pos.first_move[1]; ++i) {
        if (!board::makemove(pos, pos.gen_dat[i].m.b)) continue;
        board::takeback(pos);
        legal.push_back(pos.gen_dat[i].m);
    }
    ASSERT_GT(legal.size(), 51u);
    std::string text;
    for (const board::move& m : legal)
        text += std::string(WIDE_GAME) + ' ' + board::move_str(m.b) + '\n';
    text += std::string(WIDE_GAME) + ' ' + board::move_str(legal[0].b) + '\n';
    TempBook file(text);
    ASSERT_FALSE(the_book().open_file(file.path()));

    EXPECT_EQ(find_candidates(), book::MAX_CANDIDATES);
    EXPECT_EQ(last_table.total_count, 51);
    EXPECT_EQ(last_table.total_count, count_sum());
    EXPECT_EQ(last_table.candidates[0].count, 2);
    for (int k = 0; k < book::MAX_CANDIDATES; ++k)
        EXPECT_EQ(last_table.candidates[k].m.b, legal[k].b) << k;
    for (int r = 0; r <= 32767; ++r) {
        const board::move m = last_table.choose(static_cast<int16_t>(r));
        ASSERT_NE(m.u(), -1) << r;
        ASSERT_NE(m.u(), legal[50].u()) << r;
    }
}

// Votes beyond the largest 16-bit total are ignored, so that the total
// stays the sum of the counts.
TEST_F(BookTest, TotalStaysSixteenBits) {
    std::string text;
    for (int i = 0; i < 32767; ++i) text += "e2e4\n";
    text += "d2d4\ne2e4\n";
    TempBook file(text);
    start("");
    ASSERT_FALSE(the_book().open_file(file.path()));
    EXPECT_EQ(find_candidates(), 1);
    EXPECT_EQ(table(), (Table{{"e2e4", 32767}}));
    EXPECT_EQ(last_table.total_count, 32767);
    EXPECT_EQ(board::move_str(last_table.choose(32767).b), "e2e4");
}

// A missing file gives the message once, from open_book_file; the book then
// answers nothing and writes nothing.
TEST_F(BookTest, MissingFile) {
    start("");
    ::testing::internal::CaptureStdout();
    const std::string missing = ::testing::TempDir() + "no_such_dir/book.txt";
    const auto message = the_book().open_file(missing.c_str());
    int answers = 0;
    for (int i = 0; i < 3; ++i) answers += the_book().book_move(pos).u() != -1;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(message, "Opening book missing.\n");
    EXPECT_EQ(the_book().file(), nullptr);
    EXPECT_EQ(answers, 0);
}

TEST_F(BookTest, ClosedBookAnswersNothing) {
    TempBook file(EXAMPLE_BOOK);
    start("");
    ASSERT_FALSE(the_book().open_file(file.path()));
    EXPECT_NE(the_book().book_move(pos).u(), -1);
    the_book().close();
    EXPECT_EQ(the_book().file(), nullptr);
    EXPECT_EQ(the_book().book_move(pos).u(), -1);
    the_book().close();
    EXPECT_EQ(the_book().file(), nullptr);
}

// Nothing of the file is kept: a change between requests is seen.
TEST_F(BookTest, ReadAfreshOnEveryRequest) {
    TempBook file("e2e4\n");
    start("");
    ASSERT_FALSE(the_book().open_file(file.path()));
    EXPECT_EQ(board::move_str(the_book().book_move(pos).b), "e2e4");
    file.write("d2d4\n");
    EXPECT_EQ(board::move_str(the_book().book_move(pos).b), "d2d4");
    file.write("c2c4\nc2c4\ng1f3\n");
    find_candidates();
    EXPECT_EQ(table(), (Table{{"c2c4", 2}, {"g1f3", 1}}));
}

// book.txt is looked for in the current directory first, then beside the
// running executable, where the build puts the shipped book.
TEST_F(BookTest, FoundInTheCurrentDirectoryThenBesideTheProgram) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string dir = ::testing::TempDir() + "book_cwd_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    {
        TempBook local("g1f3\n", "book_cwd_" + std::to_string(getpid()) + "/book.txt");
        start("");
        EXPECT_FALSE(the_book().open());
        find_candidates();
        EXPECT_EQ(table(), (Table{{"g1f3", 1}}));
    }
    EXPECT_FALSE(the_book().open());
    find_candidates();
    const Table beside = table();
    ASSERT_FALSE(the_book().open_file(CHESS_SHIPPED_BOOK));
    find_candidates();
    EXPECT_EQ(beside, table());
    EXPECT_EQ(chdir(here), 0);
    EXPECT_EQ(rmdir(dir.c_str()), 0);
}

// Only a regular file is a book: a FIFO would block the open, a device such
// as /dev/zero would never end. Both are refused at once, as missing.
TEST_F(BookTest, OnlyARegularFileIsABook) {
    const std::string dir = ::testing::TempDir() + "book_special_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string fifo = dir + "/fifo.txt", zero = dir + "/zero.txt", folder = dir + "/dir";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& path : {fifo, zero, folder}) {
        const int status = guarded([&] {
            start("");
            const auto message = the_book().open_file(path.c_str());
            const bool answered = the_book().book_move(pos).u() != -1;
            return message == book::BOOK_MISSING && !the_book().file() && !answered ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << path << (status == -1 ? ": hangs" : ": opened");
    }
    std::remove(fifo.c_str());
    std::remove(zero.c_str());
    rmdir(folder.c_str());
    rmdir(dir.c_str());
}

// A look-up reads at most MAX_BOOK_BYTES: lines beyond are not seen, and a
// single line that long is one line that matches nothing.
TEST_F(BookTest, ReadsABoundedNumberOfBytes) {
    const std::string filler_line = std::string(99, 'x') + '\n';
    std::string filler;
    // After it, room for a line of five bytes, not for another filler line too.
    while (static_cast<long>(filler.size() + filler_line.size()) <= book::MAX_BOOK_BYTES - 5)
        filler += filler_line;
    const struct {
        const char* what;
        std::string book;
        Table expected;
    } cases[] = {
        {"a line within the bound", filler + "d2d4\n", {{"d2d4", 1}}},
        {"a line beyond the bound", filler + filler_line + "d2d4\n", {}},
        {"one line as long as the bound",
         "e2e4 " + std::string(book::MAX_BOOK_BYTES, 'x') + "\nd2d4\n",
         {}},
    };
    for (const auto& c : cases) {
        TempBook file(c.book);
        start("");
        ASSERT_FALSE(the_book().open_file(file.path()));
        find_candidates();
        EXPECT_EQ(table(), c.expected) << c.what;
        the_book().close();
    }
}

// A look-up that runs past its deadline answers that the book has no move.
TEST_F(BookTest, LookUpEndsAtItsDeadline) {
    TempBook file(EXAMPLE_BOOK);
    start("");
    ASSERT_FALSE(the_book().open_file(file.path()));
    const auto now = std::chrono::steady_clock::now();
    EXPECT_EQ(the_book().book_move(pos, now - std::chrono::milliseconds(1)).u(), -1);
    EXPECT_EQ(find_candidates(now - std::chrono::milliseconds(1)), 0);
    EXPECT_EQ(last_table.total_count, 0);
    EXPECT_NE(the_book().book_move(pos, now + std::chrono::seconds(60)).u(), -1);
    EXPECT_NE(the_book().book_move(pos).u(), -1);
}

// Beside the program, the book is also looked for in ../share/chess/ from the
// program's directory, where an installation puts it, wherever it was moved.
TEST(BookPaths, InTheCurrentDirectoryBesideTheProgramAndInItsDataDirectory) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) GTEST_SKIP() << "no /proc/self/exe: the program's directory is unknown";
    exe[n] = '\0';
    const std::string dir(exe, std::strrchr(exe, '/') + 1);
    std::string paths[4];
    const int count = book::book_paths(paths);
    ASSERT_GE(count, 3);
    EXPECT_EQ(paths[0], "book.txt");
    EXPECT_EQ(paths[1], dir + "book.txt");
    EXPECT_EQ(paths[2], dir + "../share/chess/book.txt");
}

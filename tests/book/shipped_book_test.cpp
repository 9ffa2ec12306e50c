// The book shipped with the program: every line is a legal game from the
// initial position in the book's own format, the named openings are there,
// and the computer plays from it.
#include <set>

#include "board/random.h"
#include "book_fixture.h"

using namespace book_test;

namespace {

// Checks the shipped file from two sides: shipped_lines and fault look at its raw text, and later
// tests put the same positions to the book reader and compare its candidates with those lines. The
// games are played on the shared position pos, so each one begins by setting the board up again.
// Code that walks a game move by move resets pos.ply to 0 and generates moves before each look-up,
// because the index from parse_move refers to the generated list.
struct BookLine {
    int number; // 1-based line number in the file
    // The line without its '\n'. The file is read in binary, so a '\r' would stay in the text and
    // be reported by fault.
    std::string text;
};

// A file that can't be opened gives an empty vector, not an error. The minimum of 300 lines in
// EveryLinePlaysLegally keeps that from passing unnoticed.
std::vector<BookLine> shipped_lines() {
    std::ifstream in(CHESS_SHIPPED_BOOK, std::ios::binary);
    std::vector<BookLine> lines;
    int number = 0;
    for (std::string text; std::getline(in, text);) lines.push_back({++number, text});
    return lines;
}

// What is wrong with one line of the book, or "" when nothing is. Plays the
// line from the initial position.
std::string fault(const std::string& text) {
    // The reader matches nothing against a line of more than 255 characters, so such a line would
    // be dead weight.
    if (text.size() > 255) return "longer than 255 characters";
    // This has to precede the next check, since front() and back() need a non-empty string.
    if (text.empty()) return "empty";
    if (text.front() == ' ' || text.back() == ' ') return "space at an end";
    // split skips any run of spaces and would hide this, while the reader finds no move behind a
    // second space.
    if (text.find("  ") != std::string::npos) return "two spaces";
    for (char c : text)
        if (c != ' ' && !(c >= 'a' && c <= 'h') && !(c >= '1' && c <= '8') && c != 'q')
            return std::string("character '") + c + "'";
    const std::vector<std::string> words = split(text);
    // Twenty moves of at most five characters with 19 spaces make 119 characters, and the book
    // still answers at 25 half-moves, so a line of this length can be used to its end.
    if (words.size() < 8 || words.size() > 20)
        return std::to_string(words.size()) + " half-moves, not 8 to 20";
    board_test::set_up();
    for (size_t n = 0; n < words.size(); ++n) {
        // makemove leaves the position one ply deeper. Back at ply 0, gen fills the list from the
        // start of gen_dat.
        pos.ply = 0;
        board::gen(pos);
        const std::string where = "move " + std::to_string(n + 1) + " " + words[n] + ": ";
        const int i = board::parse_move(pos, words[n].c_str());
        if (i < 0) return where + "not a move of the position";
        const board::move_bytes m = pos.gen_dat[i].m.b;
        // The game text is compared character by character, so a move spelled otherwise than
        // move_str writes it would stop the line from matching any later position.
        if (board::move_str(m) != words[n]) return where + "not written as the game text has it";
        // The generated list can hold moves that leave the king in check; only makemove finds them
        // out.
        if (!board::makemove(pos, m)) return where + "illegal";
    }
    return "";
}

} // namespace

TEST(ShippedBook, EveryLinePlaysLegally) {
    const std::vector<BookLine> lines = shipped_lines();
    EXPECT_GE(lines.size(), 300u);
    for (const BookLine& line : lines) {
        const std::string f = fault(line.text);
        EXPECT_EQ(f, "") << "data/book.txt line " << line.number << ": " << line.text;
    }
    // getline returns the last line alike with or without its '\n', so the end of the file is
    // checked on the raw bytes.
    std::ifstream in(CHESS_SHIPPED_BOOK, std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(!all.empty() && all.back() == '\n') << "the last line needs its end of line";
}

TEST(ShippedBook, CoversTheNamedOpenings) {
    struct Opening {
        const char* name;
        const char* start;
    };
    const Opening openings[] = {
        {"Ruy Lopez", "e2e4 e7e5 g1f3 b8c6 f1b5"},
        {"Italian", "e2e4 e7e5 g1f3 b8c6 f1c4"},
        {"Scotch", "e2e4 e7e5 g1f3 b8c6 d2d4"},
        {"Petrov", "e2e4 e7e5 g1f3 g8f6"},
        {"King's Gambit", "e2e4 e7e5 f2f4"},
        {"Sicilian Najdorf", "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6"},
        {"Sicilian Dragon", "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 g7g6"},
        {"Sicilian Sveshnikov", "e2e4 c7c5 g1f3 b8c6 d2d4 c5d4 f3d4 g8f6 b1c3 e7e5"},
        {"Sicilian Taimanov", "e2e4 c7c5 g1f3 e7e6 d2d4 c5d4 f3d4 b8c6"},
        {"Sicilian Alapin", "e2e4 c7c5 c2c3"},
        {"French", "e2e4 e7e6 d2d4 d7d5"},
        {"Caro-Kann", "e2e4 c7c6 d2d4 d7d5"},
        {"Pirc", "e2e4 d7d6 d2d4 g8f6 b1c3 g7g6"},
        {"Modern", "e2e4 g7g6"},
        {"Scandinavian", "e2e4 d7d5 e4d5"},
        {"Alekhine", "e2e4 g8f6 e4e5"},
        {"Queen's Gambit Declined", "d2d4 d7d5 c2c4 e7e6"},
        {"Queen's Gambit Accepted", "d2d4 d7d5 c2c4 d5c4"},
        {"Slav", "d2d4 d7d5 c2c4 c7c6"},
        {"King's Indian", "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6"},
        {"Grünfeld", "d2d4 g8f6 c2c4 g7g6 b1c3 d7d5"},
        {"Nimzo-Indian", "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4"},
        {"Queen's Indian", "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6"},
        {"Dutch", "d2d4 f7f5"},
        {"English", "c2c4"},
        {"Réti", "g1f3 d7d5 c2c4"},
    };
    const std::vector<BookLine> lines = shipped_lines();
    for (const Opening& o : openings) {
        int n = 0;
        // rfind from position 0 can match only at the start, which makes it a prefix test. Move
        // order counts: a line that reaches the same position by transposition is not included.
        for (const BookLine& line : lines) n += line.text.rfind(o.start, 0) == 0;
        EXPECT_GE(n, 2) << o.name << " (" << o.start << ")";
    }
}

// Read through the book's own reader, every line is answered along its whole
// length with moves that include the line's own next move.
TEST_F(BookTest, ShippedBookAnswersAlongEveryLine) {
    ASSERT_FALSE(the_book().open_file(CHESS_SHIPPED_BOOK));
    for (const BookLine& line : shipped_lines()) {
        const std::vector<std::string> words = split(line.text);
        board_test::set_up();
        for (const std::string& word : words) {
            pos.ply = 0;
            board::gen(pos);
            // The look-up depends on the moves played so far, so it comes before the line's own
            // move is made.
            find_candidates();
            bool found = false;
            for (int k = 0; k < last_table.moves; ++k)
                found = found || board::move_str(last_table.candidates[k].m.b) == word;
            ASSERT_TRUE(found) << "line " << line.number << " at " << word;
            ASSERT_EQ(board::makemove(pos, pos.gen_dat[board::parse_move(pos, word.c_str())].m.b),
                      1);
        }
    }
}

// The popular first moves are given by more lines.
TEST_F(BookTest, ShippedBookWeighsThePopularFirstMoves) {
    ASSERT_FALSE(the_book().open_file(CHESS_SHIPPED_BOOK));
    start("");
    find_candidates();
    // Gives 0 for a move that no line begins with, so the strict comparisons below also require
    // their larger side to be present.
    auto count = [](const char* text) {
        for (int k = 0; k < last_table.moves; ++k)
            if (board::move_str(last_table.candidates[k].m.b) == std::string(text))
                return static_cast<int>(last_table.candidates[k].count);
        return 0;
    };
    EXPECT_GT(count("e2e4"), count("d2d4"));
    EXPECT_GT(count("d2d4"), count("c2c4"));
    EXPECT_GT(count("c2c4"), count("b1c3"));
    EXPECT_GT(count("g1f3"), count("b1c3"));
    // Before any move every line votes, so a smaller total would mean that the reader had passed
    // over some line.
    EXPECT_EQ(last_table.total_count, static_cast<int16_t>(shipped_lines().size()));
}

// The computer playing both sides from the initial position answers from the
// book until the game leaves it, and the games differ with the seed.
TEST_F(BookTest, ComputerPlaysVariedBookGames) {
    ASSERT_FALSE(the_book().open_file(CHESS_SHIPPED_BOOK));
    const std::vector<BookLine> lines = shipped_lines();
    std::set<std::string> games, first_moves;
    // The seed is set anew for each game, so a game depends on its own seed and not on the draws
    // of earlier games.
    for (uint16_t seed = 0; seed < 64; ++seed) {
        start("");
        the_book().random().seed(seed);
        std::string game;
        for (board::move m = the_book().book_move(pos); m.u() != -1;
             m = the_book().book_move(pos)) {
            game += std::string(board::move_str(m.b)) + ' ';
            ASSERT_EQ(board::makemove(pos, m.b), 1) << game;
            pos.ply = 0;
            board::gen(pos);
        }
        // No line is shorter than 8 half-moves, so a game that follows the book can't end sooner.
        ASSERT_GE(pos.hply, 8) << game;
        bool in_book = false;
        // The game must equal a whole line, not just a prefix, because a longer line would still
        // have offered a move. The space is added since game ends with one.
        for (const BookLine& line : lines) in_book = in_book || line.text + ' ' == game;
        EXPECT_TRUE(in_book) << "the game ends where no line does: " << game;
        games.insert(game);
        first_moves.insert(game.substr(0, 4));
    }
    // Repeated games are allowed, but more than half of the 64 seeds must give a game of their
    // own.
    EXPECT_GT(games.size(), 32u);
    EXPECT_TRUE(first_moves.count("e2e4") && first_moves.count("d2d4"));
}

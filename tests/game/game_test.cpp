// The whole program on the test console: start-up, the menu panel, moves
// made, refused and promoted, the computer's two-step display, results, the
// menu commands in play, a game that fills the undo stack, and leaving.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/hash.h"
#include "board/position.h"
#include "book/book.h"
#include "console/conio.h"
#include "game/game.h"
#include "game_screen.h"
#include "search/search.h"
#include "search/think.h"
#include "test_console.h"

using namespace console;
using namespace game;
using namespace console_test;
using Wait = TestConsole::Wait;

namespace {

// The keys that end the two title screens come at these times; every key
// scripted after them is there at once.
constexpr int64_t WELCOME_KEY_MS = 20000;
constexpr int64_t FRAME_KEY_MS = 40000;

struct Game : ::testing::Test {
    void SetUp() override {
        // The game looks for its book in the current directory first: each
        // test runs in a directory of its own with a book that it controls,
        // empty (no answers) unless the test writes lines into it.
        ASSERT_NE(getcwd(home_, sizeof home_), nullptr);
        dir_ = ::testing::TempDir() + "game_test_" + std::to_string(getpid());
        ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        write_book("");
        tc.observe([this](Wait wait, int32_t ms) {
            if (tc.now() < FRAME_KEY_MS) return; // the title screens
            const Moment m = moment(tc, session.engine(), ms);
            (wait == Wait::key ? key_waits : pauses).push_back(m);
            if (wait == Wait::key && at_key) at_key(key_waits.size());
        });
    }
    void TearDown() override {
        session.engine().close_book();
        std::remove((dir_ + "/book.txt").c_str());
        EXPECT_EQ(chdir(home_), 0);
        EXPECT_EQ(rmdir(dir_.c_str()), 0);
    }
    void write_book(const std::string& lines) { std::ofstream(dir_ + "/book.txt") << lines; }
    void titles() {
        tc.press('x', WELCOME_KEY_MS);
        tc.press('x', FRAME_KEY_MS);
    }
    // Scripts a selection from the cursor of the side to move, as the game
    // keeps it; `made` tells whether the move is played, so that the turn
    // passes.
    void select(const char* text, bool made = true) {
        script_selection(tc, crs[side], text);
        if (made) side ^= 1;
    }
    void moves(std::initializer_list<const char*> texts) {
        for (const char* t : texts) select(t);
    }
    const Moment& last_wait() const { return key_waits.back(); }
    static std::string text(const Moment& m, int column, int row, int length) {
        return text_at(m.screen, column, row, length);
    }
    // The index of the first key wait at which the game has `hply`
    // half-moves, or of the last one when there is none.
    std::size_t first_wait_at(int hply) const {
        for (std::size_t i = 0; i < key_waits.size(); ++i)
            if (key_waits[i].hply == hply) return i;
        ADD_FAILURE() << "no key wait at " << hply;
        return key_waits.size() - 1;
    }

    // The half-moves at the first key wait that shows the repetition line,
    // checking that every later one shows it too and every earlier one
    // shows none; -1 when none does.
    int first_drawn() const {
        const std::string line = "1/2-1/2 {Draw by repetition}";
        int first = -1;
        for (const Moment& m : key_waits) {
            const std::string shown = text(m, RESULT_COLUMN, RESULT_ROW, RESULT_WIDTH);
            if (first == -1 && shown != std::string(RESULT_WIDTH, ' ')) first = m.hply;
            if (first != -1) {
                EXPECT_EQ(shown, line + std::string(RESULT_WIDTH - line.size(), ' ')) << m.hply;
            }
        }
        return first;
    }

    char home_[4096];
    std::string dir_;
    TestConsole tc;
    Session session;
    std::vector<Moment> key_waits, pauses;
    std::function<void(std::size_t)> at_key;
    int16_t crs[2] = {52, 11};
    int side = board::LIGHT;
};

TEST_F(Game, StartUp) {
    titles();
    EXPECT_EQ(session.play(), 0);
    ASSERT_EQ(key_waits.size(), 1u); // then input ended
    const Moment& m = key_waits[0];
    EXPECT_EQ(m.now, FRAME_KEY_MS);
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(m.side, board::LIGHT);
    EXPECT_EQ(m.hply, 0);
    EXPECT_EQ(session.limits().depth, 2);
    EXPECT_FALSE(m.screen.cursor_visible());

    // The menu panel, dark gray on black.
    const struct {
        int row;
        const char* text;
    } menu[] = {
        {6, "  -- MENU --  "},  {7, "              "},  {8, "A --   COMP ON"},
        {9, "B --  COMP OFF"},  {10, "D -- CHNG DPTH"}, {11, "E -- UNDO MOVE"},
        {12, "F --  NEW GAME"}, {13, "R - ROTATE BRD"}, {14, "              "},
        {15, "ESC --    EXIT"},
    };
    for (const auto& line : menu) {
        EXPECT_EQ(text(m, 1, line.row, 24), "   " + std::string(line.text) + "       ");
        for (int c = 4; c <= 17; ++c) {
            EXPECT_EQ(m.screen.at(c, line.row).fg, 8) << c << "," << line.row;
            EXPECT_EQ(m.screen.at(c, line.row).bg, 0) << c << "," << line.row;
        }
    }

    // The board with the cursor on e2, the labels, the from-square's glyphs.
    EXPECT_EQ(text(m, 28, 6, 24), " R  N  B  Q  K  B  N  R ");
    EXPECT_EQ(text(m, 28, 12, 24), " P  P  P  P  P  P  P  P ");
    expect_cell(m.screen, 0, " R ", 9, 4);
    expect_cell(m.screen, 52, " P ", 8, 7);
    expect_cell(m.screen, 63, " R ", 12, 4);
    EXPECT_EQ(cursor_cell(m.screen), 52);
    EXPECT_EQ(lit_labels(m.screen), "e2");
    EXPECT_EQ(large_square(m.screen, 0), "e2");
    EXPECT_EQ(large_square(m.screen, 1), "  ");
    // Nothing else: the screen was cleared in dark gray.
    for (const int r : {1, 2, 3, 4, 5, 16, 17, 23, 24, 25})
        EXPECT_EQ(m.screen.row_text(r), std::string(80, ' ')) << r;
    EXPECT_EQ(m.screen.at(80, 25), (Cell{' ', 8, 0}));
}

TEST_F(Game, EndOfInputAtTheWelcomeScreenLeaves) {
    EXPECT_EQ(session.play(), 0);
    EXPECT_EQ(tc.now(), 10994);
    EXPECT_EQ(tc.text_at(27, 22, 24), "Press any Key to begin..");
}

TEST_F(Game, ExtendedKeysEndingTheTitleScreens) {
    // The welcome screen's scan code is dropped by the frame screen; the
    // frame screen's is the game's first key.
    tc.press_extended(SCAN_UP, WELCOME_KEY_MS);
    tc.press_extended(SCAN_RIGHT, FRAME_KEY_MS);
    EXPECT_EQ(session.play(), 0);
    ASSERT_EQ(key_waits.size(), 2u);
    EXPECT_EQ(key_waits[0].now, FRAME_KEY_MS);
    EXPECT_EQ(cursor_cell(key_waits[0].screen), 52);
    EXPECT_EQ(cursor_cell(key_waits[1].screen), 53);
}

TEST_F(Game, RefusedMoves) {
    titles();
    select("e2e2", false); // the same square twice
    select("e2e5", false); // no such move
    select("e2e4");
    EXPECT_EQ(session.play(), 0);
    ASSERT_EQ(pauses.size(), 2u);
    for (const Moment& p : pauses) {
        EXPECT_EQ(p.pause_ms, 500);
        EXPECT_EQ(text(p, 20, 4, 11), "- ILLEGAL -");
        EXPECT_EQ(p.screen.at(20, 4), (Cell{'-', 8, 0})); // plain output
        EXPECT_EQ(p.side, board::LIGHT);
        EXPECT_EQ(p.hply, 0);
    }
    EXPECT_EQ(text(last_wait(), 20, 4, 11), std::string(11, ' '));
    EXPECT_EQ(last_wait().hply, 1);
    EXPECT_EQ(last_wait().side, board::DARK);
}

TEST_F(Game, MateByThePlayerThenTheComputerHasNoMove) {
    titles();
    moves({"f2f3", "e7e5", "g2g4", "d8h4"});
    tc.press('a');         // the computer takes the mated side
    select("g1h3", false); // every move is refused now
    tc.press('e');         // take back the mate
    side = board::DARK;
    select("d8h4"); // and mate again
    tc.press('f');  // new game
    EXPECT_EQ(session.play(), 0);

    // After the mate: the result line whole at its place, nothing right of
    // the glyphs or on the row below them; the board in its colours.
    const std::string mates = "0-1 {Black mates}";
    const std::string no_result(33, ' ');
    const std::size_t mated = first_wait_at(4);
    ASSERT_LT(mated + 1, key_waits.size());
    const Moment& mate = key_waits[mated];
    EXPECT_EQ(text(mate, 28, 24, 33), mates + std::string(33 - mates.size(), ' '));
    // Plain output: the cleared screen's colours.
    EXPECT_EQ(mate.screen.at(28, 24), (Cell{'0', 8, 0}));
    EXPECT_EQ(text(mate, 67, 22, 14), std::string(14, ' '));
    EXPECT_EQ(mate.screen.row_text(23), std::string(80, ' '));
    expect_cell(mate.screen, board::text_square("h4"), " Q ", 9, 1);
    expect_cell(mate.screen, board::text_square("g4"), " P ", 8, 7); // LIGHT's cursor
    expect_cell(mate.screen, board::text_square("f3"), " P ", 12, 4);
    expect_cell(mate.screen, board::text_square("e5"), " P ", 9, 1);
    expect_cell(mate.screen, board::text_square("d8"), "   ", 9, 1);

    // 'a': the computer finds no move and is off again, so the player is
    // asked; the message stands whole above the glyphs, which the selection
    // has redrawn since, and stays through the refused move.
    const Moment& after = key_waits[mated + 1];
    EXPECT_EQ(after.side, board::LIGHT);
    EXPECT_EQ(after.hply, 4);
    EXPECT_EQ(text(after, 28, 17, 12), "NO LEGAL MVS");
    EXPECT_EQ(text(after, 28, 24, 33), text(mate, 28, 24, 33));

    // g1h3 refused, nothing else paused.
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(text(pauses[0], 20, 4, 11), "- ILLEGAL -");
    EXPECT_EQ(pauses[0].hply, 4);
    EXPECT_EQ(text(pauses[0], 28, 17, 12), "NO LEGAL MVS");
    // The take back gives the move to DARK and erases the message and the
    // result line; DARK mates again, and 'f' erases the line once more.
    const Moment& taken = key_waits[first_wait_at(3)];
    EXPECT_EQ(taken.side, board::DARK);
    EXPECT_EQ(text(taken, 28, 17, 12), std::string(12, ' '));
    EXPECT_EQ(text(taken, 28, 24, 33), no_result);
    ASSERT_GE(key_waits.size(), 2u);
    const Moment& again = key_waits[key_waits.size() - 2];
    EXPECT_EQ(again.hply, 4);
    EXPECT_EQ(text(again, 28, 24, 33), text(mate, 28, 24, 33));
    EXPECT_EQ(last_wait().hply, 0);
    EXPECT_EQ(text(last_wait(), 28, 24, 33), no_result);
    EXPECT_EQ(session.engine().side(), board::LIGHT);
}

// Every move, the player's and the computer's, rewrites the places of
// "NO LEGAL MVS" and of the result line for the position as it stands: marks
// written there at every key wait are gone after each move.
TEST_F(Game, MovesRewriteTheMessageAndResultPlaces) {
    at_key = [](std::size_t) {
        gotoxy(28, 17);
        print("%s", std::string(12, 'X').c_str());
        gotoxy(28, 24);
        print("%s", std::string(33, 'X').c_str());
    };
    titles();
    select("e2e4");
    tc.press('a'); // the computer answers for DARK
    tc.press('b');
    EXPECT_EQ(session.play(), 0);
    for (const int hply : {1, 2}) { // after e2e4, after the computer's move
        const Moment& m = key_waits[first_wait_at(hply)];
        EXPECT_EQ(text(m, 28, 17, 12), std::string(12, ' ')) << hply;
        EXPECT_EQ(text(m, 28, 24, 33), std::string(33, ' ')) << hply;
    }
    EXPECT_EQ(text(last_wait(), 28, 17, 12), std::string(12, 'X')); // 'b' moves nothing
}

// A position's third occurrence is a draw, and so is every later one: the
// result line from the eighth half-move of the knights' cycle on, at the
// fourth and fifth occurrences too.
TEST_F(Game, RepetitionIsADrawFromTheThirdOccurrenceOn) {
    titles();
    for (int i = 0; i < 4; ++i) moves({"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(session.play(), 0);
    EXPECT_EQ(first_drawn(), 8);
    EXPECT_EQ(last_wait().hply, 16);
}

// After e4 the target e3 stands, but no black pawn can take on it: by the
// rules the position is the one the knights come back to, a third time at the
// ninth half-move.
TEST_F(Game, EnPassantTargetWithoutACaptureIsTheSamePosition) {
    titles();
    select("e2e4");
    for (int i = 0; i < 2; ++i) moves({"g8f6", "g1f3", "f6g8", "f3g1"});
    EXPECT_EQ(session.play(), 0);
    EXPECT_EQ(first_drawn(), 9);
}

// After d5 the pawn on e5 may take on d6: that position is one of its own,
// and the one the knights come back to is only at its second occurrence at
// the twelfth half-move. The first third occurrence is the thirteenth's.
TEST_F(Game, LegalEnPassantCaptureMakesThePositionDifferent) {
    titles();
    moves({"e2e4", "a7a6", "e4e5", "d7d5"});
    for (int i = 0; i < 3; ++i) moves({"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(session.play(), 0);
    EXPECT_EQ(first_drawn(), 13);
}

TEST_F(Game, ThePlayersPromotionIsAQueen) {
    titles();
    moves({"h2h4", "g7g5", "h4g5", "g8h6", "g5h6", "f8g7", "h6g7", "a7a6", "g7g8"});
    EXPECT_EQ(session.play(), 0);
    EXPECT_EQ(session.engine().moves_played(), 9);
    EXPECT_EQ(session.engine().color(board::text_square("g8")), board::LIGHT);
    EXPECT_EQ(session.engine().piece(board::text_square("g8")), board::QUEEN);
    expect_cell(last_wait().screen, board::text_square("g8"), " Q ", 12, 4);
}

// The move the computer will choose in the initial position, searched here
// the same way on the game's engine.
std::string computers_first_move(engine::Engine& e) {
    e.new_game();
    engine::Limits limits;
    limits.depth = 2;
    return engine::Engine::move_text(e.search(limits).best);
}

TEST_F(Game, ComputersMoveInTwoSteps) {
    const std::string best = computers_first_move(session.engine());
    const int from = board::text_square(best.c_str()), to = board::text_square(best.c_str() + 2);
    titles();
    tc.press('a');
    tc.press('b'); // the computer off again, after its move
    crs[board::DARK] = static_cast<int16_t>(to);
    side = board::DARK;
    select("a7a6");
    EXPECT_EQ(session.play(), 0);

    // From-square first, on the board before the move with the computer's
    // cursor on it; then the to-square, after the move, with the player's.
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0].pause_ms, 500);
    EXPECT_EQ(pauses[1].pause_ms, 500);
    EXPECT_EQ(pauses[1].now - pauses[0].now, 500);
    const Screen& first = pauses[0].screen;
    EXPECT_EQ(pauses[0].side, board::LIGHT);
    EXPECT_EQ(pauses[0].hply, 0);
    EXPECT_EQ(cursor_cell(first), from);
    EXPECT_NE(cell_text(first, from), "   ");
    EXPECT_EQ(large_square(first, 0), best.substr(0, 2));
    EXPECT_EQ(large_square(first, 1), "  ");
    const Screen& second = pauses[1].screen;
    EXPECT_EQ(pauses[1].side, board::DARK);
    EXPECT_EQ(pauses[1].hply, 1);
    EXPECT_EQ(cursor_cell(second), to);
    EXPECT_EQ(cell_text(second, from), "   ");
    EXPECT_EQ(large_square(second, 0), best.substr(0, 2));
    EXPECT_EQ(large_square(second, 1), best.substr(2, 2));
    EXPECT_EQ(second.column(), 67); // where the to-square's glyphs end
    EXPECT_EQ(second.row(), 22);

    // The player's turn begins on the to-square; after the player's move
    // LIGHT's cursor stands where the computer's piece came from.
    ASSERT_GE(key_waits.size(), 2u);
    EXPECT_EQ(key_waits[1].side, board::DARK);
    EXPECT_EQ(cursor_cell(key_waits[1].screen), to);
    EXPECT_EQ(large_square(key_waits[1].screen, 0), best.substr(2, 2));
    EXPECT_EQ(last_wait().hply, 2);
    EXPECT_EQ(cursor_cell(last_wait().screen), from);
}

TEST_F(Game, ComputersMoveOnTheTurnedBoard) {
    const std::string best = computers_first_move(session.engine());
    const int from = board::text_square(best.c_str()), to = board::text_square(best.c_str() + 2);
    titles();
    tc.press('r');
    tc.press('a');
    EXPECT_EQ(session.play(), 0);
    ASSERT_EQ(pauses.size(), 2u);
    // The glyphs name the real squares, as the labels beside the cells do.
    EXPECT_EQ(cursor_cell(pauses[0].screen), 63 - from);
    EXPECT_EQ(large_square(pauses[0].screen, 0), best.substr(0, 2));
    EXPECT_EQ(cursor_cell(pauses[1].screen), 63 - to);
    EXPECT_EQ(cell_text(pauses[1].screen, 63 - from), "   ");
    EXPECT_EQ(large_square(pauses[1].screen, 1), best.substr(2, 2));
    EXPECT_EQ(cursor_cell(last_wait().screen), 63 - to);
}

TEST_F(Game, ComputersPromotionThenThePlayersIsAQueen) {
    // Both sides a step from promoting, LIGHT to move.
    const char* fen = "8/4P3/8/8/8/8/3p4/K6k w - - 0 1";
    session.engine().new_game();
    ASSERT_FALSE(session.engine().set_fen(fen));
    engine::Limits limits;
    limits.depth = 2;
    ASSERT_EQ(engine::Engine::move_text(session.engine().search(limits).best), "e7e8q");

    at_key = [&](std::size_t n) {
        if (n != 1) return;
        session.engine().set_fen(fen);
    };
    titles();
    tc.press('a');
    tc.press('b');
    crs[board::DARK] = static_cast<int16_t>(board::text_square("e8"));
    side = board::DARK;
    select("d2d1"); // with the computer's "q" still after the squares
    EXPECT_EQ(session.play(), 0);

    // Only the squares are spelled out.
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(large_square(pauses[0].screen, 0), "e7");
    EXPECT_EQ(large_square(pauses[1].screen, 1), "e8");
    expect_cell(pauses[1].screen, board::text_square("e8"), " Q ", 8, 7); // under the cursor
    EXPECT_EQ(session.engine().piece(board::text_square("e8")), board::QUEEN);
    EXPECT_EQ(session.engine().color(board::text_square("d1")), board::DARK);
    EXPECT_EQ(session.engine().piece(board::text_square("d1")), board::QUEEN);
}

// A depth below 1 would leave the computer without a move; it is refused
// and the computer plays at the old depth.
TEST_F(Game, DepthBelowOneIsRefused) {
    titles();
    const char* refused[] = {"0", "-1", "-32768"};
    for (const char* typed : refused) {
        tc.press('d');
        tc.type(typed);
        tc.press(KEY_ENTER);
    }
    tc.press('a');
    EXPECT_EQ(session.play(), 0);
    EXPECT_EQ(session.limits().depth, 2);
    ASSERT_GE(pauses.size(), std::size(refused));
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        EXPECT_EQ(text(pauses[i], 20, 4, 11), "- ILLEGAL -") << refused[i];
        EXPECT_EQ(pauses[i].pause_ms, 500) << refused[i];
    }
    // The computer played LIGHT's move and waits for DARK's.
    EXPECT_EQ(last_wait().hply, 1);
    EXPECT_EQ(last_wait().side, board::DARK);
    EXPECT_NE(text(last_wait(), 28, 17, 12), "NO LEGAL MVS");
}

TEST_F(Game, ComputerMovesWhenTheStaticScoreIsBeyondTheWindow) {
    // 218 legal moves and a static score of 10,281: the computer still moves.
    at_key = [this](std::size_t n) {
        if (n != 1) return;
        ASSERT_FALSE(
            session.engine().set_fen("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1"));
    };
    titles();
    tc.press('a');
    EXPECT_EQ(session.play(), 0);
    EXPECT_EQ(pauses.size(), 2u);
    EXPECT_EQ(last_wait().hply, 1);
    EXPECT_EQ(last_wait().side, board::DARK);
    for (const Moment& m : key_waits) EXPECT_NE(text(m, 28, 17, 12), "NO LEGAL MVS");
}

TEST_F(Game, ComputerAnswersFromTheBook) {
    // One line: the computer playing DARK answers e2e4 with e7e5 and then
    // g1f3 with b8c6 without searching; past the line's end it searches.
    write_book("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6\n");
    titles();
    select("e2e4");
    tc.press('a');
    // After each computer move the player's cursor stands on its to-square.
    side = board::LIGHT;
    crs[board::LIGHT] = static_cast<int16_t>(board::text_square("e5"));
    select("g1f3");
    side = board::LIGHT;
    crs[board::LIGHT] = static_cast<int16_t>(board::text_square("c6"));
    select("f1c4"); // leaves the line: the computer searches
    EXPECT_EQ(session.play(), 0);
    ASSERT_EQ(pauses.size(), 6u); // three computer moves, two steps each
    EXPECT_EQ(large_square(pauses[0].screen, 0), "e7");
    EXPECT_EQ(large_square(pauses[1].screen, 1), "e5");
    EXPECT_EQ(large_square(pauses[2].screen, 0), "b8");
    EXPECT_EQ(large_square(pauses[3].screen, 1), "c6");
    EXPECT_EQ(last_wait().hply, 6);
    EXPECT_EQ(last_wait().side, board::LIGHT);
}

TEST_F(Game, TakeBackAndNewGame) {
    titles();
    select("e2e4");
    tc.press('a'); // the computer answers for DARK
    tc.press('e'); // takes back its move and stops it
    tc.press('e'); // takes back e2e4
    tc.press('e'); // nothing left: the selection goes on
    tc.press_extended(SCAN_UP);
    tc.press('f');
    EXPECT_EQ(session.play(), 0);
    EXPECT_EQ(pauses.size(), 2u);          // one computer move
    std::vector<std::pair<int, int>> seen; // side and hply at each key wait
    for (std::size_t i = 4; i < key_waits.size(); ++i)
        seen.emplace_back(key_waits[i].side, key_waits[i].hply);
    const std::vector<std::pair<int, int>> expected = {
        {1, 1}, // 'a'
        {0, 2}, // 'e' after the computer's move
        {1, 1}, // 'e': the player moves for DARK now
        {0, 0}, // 'e' with nothing to take back
        {0, 0}, // Up
        {0, 0}, // 'f'
        {0, 0}, // the new game
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(cursor_cell(key_waits[9].screen), cursor_cell(key_waits[8].screen) - 8);
    EXPECT_EQ(cursor_cell(last_wait().screen), 52);
}

TEST_F(Game, FullGameRefusesMovesAndStaysUsable) {
    // At the first key wait the game is brought to 399 half-moves by knight
    // moves, DARK to move; 'b' then starts a fresh turn for DARK.
    at_key = [this](std::size_t n) {
        if (n != 1) return;
        for (int i = 0; i < 99; ++i) make_moves(session.engine(), {"g1f3", "g8f6", "f3g1", "f6g8"});
        make_moves(session.engine(), {"g1f3", "g8f6", "f3g1"});
    };
    titles();
    tc.press('b');
    side = board::DARK;
    select("f6g8", false); // does not fit
    tc.press('e');         // take back f3g1
    side = board::LIGHT;
    select("f3g1"); // fits: the 399th half-move again
    tc.press('a');  // the computer for DARK: no move at this length
    tc.press('f');
    tc.press(KEY_ESC);
    tc.press('x'); // never read
    EXPECT_EQ(session.play(), 0);
    EXPECT_EQ(tc.keys_left(), 1u);

    // The refusal, shown for 500 ms and erased; nothing else paused.
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].hply, 399);
    EXPECT_EQ(pauses[0].side, board::DARK);
    EXPECT_EQ(text(pauses[0], 20, 4, 13), "- GAME FULL -");
    const std::size_t taken = first_wait_at(398);
    EXPECT_EQ(key_waits[taken - 1].hply, 399);
    EXPECT_EQ(text(key_waits[taken - 1], 20, 4, 13), std::string(13, ' '));
    EXPECT_EQ(key_waits[taken].side, board::LIGHT);

    // f3g1 made: the knights' positions have long repeated, and repetition
    // comes before the fifty-move rule; then 'a' finds no move and the player
    // is asked again, then the new game.
    ASSERT_GE(key_waits.size(), 3u);
    const Moment& made = key_waits[key_waits.size() - 3]; // at 'a'
    EXPECT_EQ(made.hply, 399);
    EXPECT_EQ(made.side, board::DARK);
    EXPECT_EQ(text(made, 28, 24, 34), "1/2-1/2 {Draw by repetition}      ");
    EXPECT_EQ(made.screen.row_text(23), std::string(80, ' '));
    const Moment& off = key_waits[key_waits.size() - 2]; // at 'f'
    EXPECT_EQ(off.hply, 399);
    EXPECT_EQ(off.side, board::DARK);
    EXPECT_EQ(text(off, 28, 17, 12), "NO LEGAL MVS");
    EXPECT_EQ(text(off, 28, 24, 33), text(made, 28, 24, 33));
    // The new game erases both.
    EXPECT_EQ(last_wait().hply, 0);
    EXPECT_EQ(text(last_wait(), 28, 17, 12), std::string(12, ' '));
    EXPECT_EQ(text(last_wait(), 28, 24, 33), std::string(33, ' '));
}

TEST_F(Game, EscLeavesAtTheNextKeyWait) {
    titles();
    select("e2e4");
    tc.press('a');     // the computer answers for DARK
    tc.press(KEY_ESC); // there before the computer moves, read after it
    tc.press('x');     // never read
    EXPECT_EQ(session.play(), 0);
    EXPECT_EQ(tc.keys_left(), 1u);
    EXPECT_EQ(pauses.size(), 2u);
    EXPECT_EQ(session.engine().moves_played(), 2);
    EXPECT_FALSE(session.engine().search(book_limits()).from_book); // the book is closed
    // The last screen stays as it was.
    EXPECT_EQ(tc.model(), last_wait().screen);
}

} // namespace

// The game with its command-line options on the test console: starting at
// the board, from a FEN, with the panel of moves, and with its game kept in
// a PGN file, written after every change and resumed; another engine playing
// the computer's moves; and the hint key.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "console/conio.h"
#include "fake_engine.h"
#include "game/game.h"
#include "game_screen.h"
#include "support/files.h"
#include "test_console.h"

using namespace console;
using namespace game;
using namespace console_test;
namespace fs = std::filesystem;

namespace {

constexpr int64_t EPOCH = GameInAFolder::EPOCH;

using test_support::read_file;

// The tags a new game gets, with its players and result.
std::string tags(const char* white, const char* black, const char* result) {
    return std::string("[Event \"Casual game\"]\n[Site \"?\"]\n[Date \"2026.12.24\"]\n[Round "
                       "\"-\"]\n[White \"") +
           white + "\"]\n[Black \"" + black + "\"]\n[Result \"" + result + "\"]\n";
}

// Options that start at the board.
Options at_board(std::string pgn = {}, std::string fen = {}, bool panel = false) {
    Options o;
    o.pgn = std::move(pgn);
    o.fen = std::move(fen);
    o.no_intro = true;
    o.panel = panel;
    return o;
}

struct GameOptions : GameInAFolder {
    void SetUp() override {
        GameInAFolder::SetUp();
        tc.observe([this](TestConsole::Wait wait, int32_t ms) {
            if (wait != TestConsole::Wait::key) {
                pauses.push_back(moment(tc, session.engine(), ms));
                return;
            }
            waits.push_back(moment(tc, session.engine(), ms));
            if (at_key) at_key(waits.size());
        });
    }
    // Scripts a selection from the cursor of the side to move.
    void select(const char* text) {
        script_selection(tc, crs[side], text);
        side ^= 1;
    }
    // The computer moved to `square`: the player's cursor starts there.
    void after_computer(const char* square) {
        side ^= 1;
        crs[side] = static_cast<int16_t>(board::text_square(square));
    }
    // The index of the first key wait with `hply` half-moves played.
    std::size_t first_wait(int hply) const {
        for (std::size_t i = 0; i < waits.size(); ++i)
            if (waits[i].hply == hply) return i;
        ADD_FAILURE() << "no key wait at " << hply;
        return waits.size() - 1;
    }
    // The panel's rows, right of the board.
    static std::string panel_row(const Moment& m, int row) {
        return text_at(m.screen, PANEL_LEFT, row, PANEL_WIDTH);
    }
    // A panel line as it stands: `text` and blanks to the panel's width.
    static std::string line(const std::string& text) {
        return text + std::string(PANEL_WIDTH - text.size(), ' ');
    }
    // Runs a session of its own with `options` on the keys scripted; the
    // moments of its key waits.
    std::vector<Moment> key_waits(const Options& options) {
        std::vector<Moment> seen;
        Session fresh;
        const auto error = fresh.set_options(options);
        EXPECT_FALSE(error) << *error;
        if (error) return seen;
        tc.observe([&](TestConsole::Wait wait, int32_t ms) {
            if (wait == TestConsole::Wait::key) seen.push_back(moment(tc, fresh.engine(), ms));
        });
        EXPECT_EQ(fresh.play(), 0);
        fresh.engine().close_book();
        tc.observe(nullptr);
        return seen;
    }

    std::vector<Moment> waits, pauses;
    std::function<void(std::size_t)> at_key;
    int16_t crs[2] = {START_CURSOR_LIGHT, START_CURSOR_DARK};
    int side = board::LIGHT;
};

} // namespace

TEST_F(GameOptions, NoIntroStartsAtTheBoard) {
    run(at_board());
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].now, 0);
    EXPECT_EQ(text_at(waits[0].screen, 4, 6, 14), "  -- MENU --  ");
    EXPECT_EQ(cursor_cell(waits[0].screen), 52);
    // Without --panel the right of the board stays empty.
    for (int row = 1; row <= 17; ++row)
        EXPECT_EQ(panel_row(waits[0], row), std::string(PANEL_WIDTH, ' ')) << row;
}

// With --panel the keys that the menu does not list stand below it (the
// review only with --pgn); without it those rows stay blank.
TEST_F(GameOptions, ThePanelListsTheKeysTheMenuDoesNot) {
    const struct {
        bool pgn, panel;
        const char *first, *second;
    } cases[] = {
        {false, false, "", ""},
        {true, false, "", ""},
        {false, true, "H - HINT  L - LEVEL", "M - MOVE"},
        {true, true, "H - HINT  L - LEVEL", "M - MOVE  V - REVIEW"},
    };
    const auto row = [](const char* text) {
        return std::string(text) + std::string(21 - std::strlen(text), ' ');
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pgn ? "--pgn " : "") + (c.panel ? "--panel" : ""));
        const std::vector<Moment> waits =
            key_waits(at_board(c.pgn ? (dir_ / "games.pgn").string() : "", {}, c.panel));
        ASSERT_EQ(waits.size(), 1u);
        const Screen& screen = waits[0].screen;
        EXPECT_EQ(text_at(screen, MENU_COLUMN, MORE_KEYS_ROW, 21), row(c.first));
        EXPECT_EQ(text_at(screen, MENU_COLUMN, MORE_KEYS_ROW + 1, 21), row(c.second));
        EXPECT_EQ(screen.at(MENU_COLUMN, MORE_KEYS_ROW).fg, console::DARKGRAY);
        // The menu above them as it always is.
        EXPECT_EQ(text_at(screen, MENU_COLUMN, 15, 14), "ESC --    EXIT");
    }
}

TEST_F(GameOptions, FenIsWhereTheGameStartsAndTheBookIsSilent) {
    // The book would answer 1. e4 with e5; after a FEN it never answers.
    std::ofstream("book.txt") << "e2e4 e7e5\n";
    tc.press('a');
    run(at_board({}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", true));
    ASSERT_GE(waits.size(), 2u);
    EXPECT_EQ(waits[0].side, board::DARK);
    EXPECT_EQ(cell_text(waits[0].screen, board::text_square("e4")), " P ");
    EXPECT_EQ(panel_row(waits[0], PANEL_TURN_ROW), line("Black to move"));
    // The computer searched for Black's move: the panel tells of its search.
    const Moment& m = waits.back();
    EXPECT_EQ(m.hply, 1);
    EXPECT_EQ(panel_row(m, PANEL_SEARCH_ROW).substr(0, 8), "Depth 2 ");
    EXPECT_EQ(panel_row(m, PANEL_SEARCH_ROW + 1).substr(0, 6), "Nodes ");
    EXPECT_EQ(panel_row(m, PANEL_SEARCH_ROW + 2).substr(0, 5), "Time ");
    EXPECT_EQ(panel_row(m, PANEL_MOVES_TOP).substr(0, 14), "   1. ...     ");
}

TEST_F(GameOptions, EloPlaysAtALevelAndThePanelNamesIt) {
    // The computer plays Black at 1000, then l sets 1500 and d goes back to
    // the classic search at depth 3.
    tc.press('a');
    tc.press('l');
    tc.type("1500");
    tc.press(KEY_ENTER);
    tc.press('d');
    tc.type("3");
    tc.press(KEY_ENTER);
    Options o = at_board({}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", true);
    o.elo = 1000;
    run(o);
    ASSERT_GE(waits.size(), 4u);
    EXPECT_EQ(panel_row(waits[0], PANEL_STRENGTH_ROW), line("Level 1000"));
    const Moment& moved = waits[first_wait(1)];
    EXPECT_EQ(moved.side, board::LIGHT);
    EXPECT_EQ(panel_row(moved, PANEL_SEARCH_ROW).substr(0, 6), "Depth ");
    EXPECT_EQ(panel_row(waits[waits.size() - 2], PANEL_STRENGTH_ROW), line("Level 1500"));
    EXPECT_EQ(panel_row(waits.back(), PANEL_STRENGTH_ROW), line("Depth 3"));
    EXPECT_FALSE(session.engine().level());
    EXPECT_EQ(session.limits().depth, 3);
}

TEST_F(GameOptions, PanelShowsTheTurnTheMovesAndTheSearch) {
    // Fool's mate, with the computer answering from the book at first.
    std::ofstream("book.txt") << "f2f3 e7e5\n";
    select("f2f3");
    tc.press('a'); // the computer plays e5 from the book, then every Black move
    after_computer("e5");
    select("g2g4");
    run(at_board({}, {}, true));
    ASSERT_GE(waits.size(), 3u);
    EXPECT_EQ(panel_row(waits[0], PANEL_STRENGTH_ROW), line("Depth 2"));
    EXPECT_EQ(panel_row(waits[0], PANEL_TURN_ROW), line("White to move"));
    // Without --play the row of the computer's side stays blank.
    EXPECT_EQ(panel_row(waits[0], PANEL_COMPUTER_ROW), line(""));
    for (int r = PANEL_MOVES_TOP; r < PANEL_MOVES_TOP + PANEL_MOVE_ROWS; ++r)
        EXPECT_EQ(panel_row(waits[0], r), std::string(PANEL_WIDTH, ' ')) << r;

    // After the book's e5: the move list and "Book move".
    const Moment& book = waits[first_wait(2)];
    EXPECT_EQ(panel_row(book, PANEL_MOVES_TOP), line("   1. f3      e5"));
    EXPECT_EQ(panel_row(book, PANEL_SEARCH_ROW), line("Book move"));

    // The computer mates: the panel says so, and the score is a mate.
    const Moment& mate = waits.back();
    EXPECT_EQ(mate.hply, 4);
    EXPECT_EQ(panel_row(mate, PANEL_TURN_ROW), line("White is checkmated"));
    EXPECT_EQ(panel_row(mate, PANEL_MOVES_TOP + 1), line("   2. g4      Qh4#"));
    EXPECT_NE(panel_row(mate, PANEL_SEARCH_ROW).find("Score -#1"), std::string::npos)
        << panel_row(mate, PANEL_SEARCH_ROW);
}

// The end of a game in the panel's first line; the longest of them fits whole.
TEST_F(GameOptions, PanelTellsHowTheGameEnded) {
    run(at_board({}, "4k3/8/8/8/8/8/8/4K2R w - - 100 1", true));
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(panel_row(waits[0], PANEL_TURN_ROW), "Draw by the fifty-move rule");
    EXPECT_EQ(text_at(waits[0].screen, 1, PANEL_TURN_ROW, PANEL_LEFT - 1),
              std::string(PANEL_LEFT - 1, ' '));
}

// A repetition draw is the game's result from the third occurrence on, and
// stays it at the fourth and fifth.
TEST_F(GameOptions, RepetitionIsTheRecordedResult) {
    const fs::path pgn = dir_ / "games.pgn";
    std::map<int, std::string> results; // the Result tag at each half-move
    at_key = [&](std::size_t) {
        if (!fs::exists(pgn)) return;
        const std::string text = read_file(pgn);
        const std::size_t value = text.find("[Result \"") + 9;
        results[session.engine().moves_played()] =
            text.substr(value, text.find('"', value) - value);
    };
    for (int i = 0; i < 4; ++i)
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) select(m);
    run(at_board(pgn.string()));
    for (int hply = 1; hply <= 16; ++hply)
        EXPECT_EQ(results[hply], hply < 8 ? "*" : "1/2-1/2") << hply;
    EXPECT_TRUE(read_file(pgn).ends_with("Ng1 Ng8 1/2-1/2\n\n")) << read_file(pgn);
}

TEST_F(GameOptions, PgnFileFollowsEveryMoveTakeBackAndNewGame) {
    const fs::path pgn = dir_ / "games.pgn";
    // The file each time a key wait finds it changed.
    std::vector<std::string> files;
    at_key = [&](std::size_t) {
        const std::string now = fs::exists(pgn) ? read_file(pgn) : "none";
        if (files.empty() || files.back() != now) files.push_back(now);
    };
    select("e2e4");
    select("e7e5");
    tc.press('e');
    side = board::DARK;
    select("c7c5");
    tc.press('f');
    side = board::LIGHT;
    crs[board::LIGHT] = START_CURSOR_LIGHT;
    select("d2d4");
    tc.press('e');
    run(at_board(pgn.string()));
    const std::string first = tags("Player", "Player", "*") + "\n";
    const std::vector<std::string> expected = {
        "none", // nothing is written before the first change
        first + "1. e4 *\n\n",
        first + "1. e4 e5 *\n\n",
        first + "1. e4 *\n\n",
        first + "1. e4 c5 *\n\n",
        // The new game goes after the one that ended; while it has no
        // moves, it leaves nothing.
        first + "1. e4 c5 *\n\n" + first + "1. d4 *\n\n",
        first + "1. e4 c5 *\n\n",
    };
    EXPECT_EQ(files, expected);
    EXPECT_EQ(read_file(pgn), expected.back());
}

TEST_F(GameOptions, ComputerAndResultAreRecorded) {
    const fs::path pgn = dir_ / "games.pgn";
    // Fool's mate, the computer playing Black from its second move on.
    std::ofstream("book.txt") << "f2f3 e7e5\n";
    select("f2f3");
    tc.press('a');
    after_computer("e5");
    select("g2g4");
    run(at_board(pgn.string()));
    EXPECT_EQ(read_file(pgn), tags("Player", "Computer", "0-1") + "\n1. f3 e5 2. g4 Qh4# 0-1\n\n");
}

TEST_F(GameOptions, UnfinishedLastGameIsResumed) {
    const fs::path pgn = dir_ / "games.pgn";
    // A finished game as another program wrote it, then an unfinished one.
    const std::string earlier =
        "[Event \"Club\"]\r\n[Result \"1-0\"]\r\n\r\n"
        "1.e4 {best by test} e5 2.Qh5?! Nc6 3.Bc4 Nf6?? 4.Qxf7# 1-0\r\n\r\n";
    std::ofstream(pgn, std::ios::binary)
        << earlier << tags("Computer", "Player", "*") << "\n1. e4 e5 2. Nf3 (2. f4) *\n";
    side = board::DARK;
    select("b8c6");
    run(at_board(pgn.string(), {}, true));
    ASSERT_GE(waits.size(), 2u);
    EXPECT_EQ(waits[0].hply, 3);
    EXPECT_EQ(waits[0].side, board::DARK);
    EXPECT_EQ(cell_text(waits[0].screen, board::text_square("f3")), " N ");
    EXPECT_EQ(panel_row(waits[0], PANEL_MOVES_TOP), line("   1. e4      e5"));
    EXPECT_EQ(panel_row(waits[0], PANEL_MOVES_TOP + 1), line("   2. Nf3"));
    // The earlier game is kept byte for byte; the resumed one goes on, its
    // variation kept.
    EXPECT_EQ(read_file(pgn), earlier + tags("Computer", "Player", "*") +
                                  "\n1. e4 e5 2. Nf3 (2. f4) 2... Nc6 *\n\n");
}

TEST_F(GameOptions, FenStartsANewGameAfterAnUnfinishedOne) {
    const fs::path pgn = dir_ / "games.pgn";
    // Kept as it was read, comment and all.
    const std::string unfinished = "[White \"A\"]\n\n1. d4 {queen's pawn} *\n";
    std::ofstream(pgn) << unfinished;
    const char* fen = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
    select("e1g1");
    run(at_board(pgn.string(), fen));
    EXPECT_EQ(waits[0].hply, 0);
    EXPECT_EQ(read_file(pgn), unfinished + "\n" + tags("Player", "Player", "*") +
                                  "[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n1. O-O *\n\n");
}

// --chess960 3 (BQNNRKRB): castling on both sides with the cursor, by the
// king and then its destination or its rook's square; the panel names the
// start position, the file records it with Variant, SetUp and FEN; f starts
// from it again, and the file's unfinished game resumes as a Chess960 game.
TEST_F(GameOptions, Chess960GameCastlesWithTheCursorAndIsRecorded) {
    const fs::path pgn = dir_ / "games.pgn";
    // White: the king f1 onto g1, its rook's square and its destination.
    select("f1g1");
    select("c8b6");
    select("c1d3");
    select("d8e6");
    select("d1c3");
    // Black: the king f8 to its destination c8, the rook e8 going to d8.
    select("f8c8");
    tc.press('f');
    side = board::LIGHT;
    crs[board::LIGHT] = START_CURSOR_LIGHT;
    crs[board::DARK] = START_CURSOR_DARK;
    select("c1b3");
    select("c8b6");
    select("d1e3");
    select("d8e6");
    // White: the king f1 onto its rook on e1, going on to c1.
    select("f1e1");
    Options o = at_board(pgn.string(), {}, true);
    o.chess960 = true;
    o.chess960_position = 3;
    run(o);
    ASSERT_GE(waits.size(), 2u);
    EXPECT_EQ(panel_row(waits[0], PANEL_STRENGTH_ROW), "Depth 2         Chess960 #3");
    EXPECT_EQ(text_at(waits[0].screen, cell_column(56), cell_row(56), 24),
              " B  Q  N  N  R  K  R  B ");
    const std::string start = "bqnnrkrb/pppppppp/8/8/8/8/PPPPPPPP/BQNNRKRB w KQkq - 0 1";
    const std::string head =
        "[Event \"Casual Chess960 game #3\"]\n[Site \"?\"]\n[Date \"2026.12.24\"]\n[Round "
        "\"-\"]\n[White \"Player\"]\n[Black \"Player\"]\n[Result \"*\"]\n[Variant "
        "\"Chess960\"]\n[SetUp \"1\"]\n[FEN \"" +
        start + "\"]\n\n";
    EXPECT_EQ(read_file(pgn), head + "1. O-O Nb6 2. Nd3 Ne6 3. Nc3 O-O-O *\n\n" + head +
                                  "1. Nb3 Nb6 2. Ne3 Ne6 3. O-O-O *\n\n");
    const Moment& last = waits.back();
    EXPECT_EQ(text_at(last.screen, cell_column(56), cell_row(56), 24), " B  Q  K  R        R  B ");

    // The unfinished game resumes as a Chess960 game, castling and all.
    waits.clear();
    Session resumed;
    const auto error = resumed.set_options(at_board(pgn.string(), {}, true));
    ASSERT_FALSE(error) << *error;
    EXPECT_TRUE(resumed.chess960());
    EXPECT_TRUE(resumed.engine().chess960());
    EXPECT_EQ(resumed.engine().moves_played(), 5);
    EXPECT_EQ(resumed.engine().fen(),
              "bq2rkrb/pppppppp/1n2n3/8/8/1N2N3/PPPPPPPP/BQKR2RB b kq - 5 3");
    resumed.engine().close_book();

    // A number that names no start position is refused.
    Session wrong;
    Options bad = at_board();
    bad.chess960 = true;
    bad.chess960_position = engine::CHESS960_POSITIONS;
    EXPECT_EQ(wrong.set_options(bad), "no Chess960 start position 960");
}

TEST_F(GameOptions, RefusedFileIsLeftAsItWas) {
    const fs::path pgn = dir_ / "games.pgn";
    const std::string text = "[Event \"x\"]\n\n1. e4 e5\n2. Ke3 *\n";
    std::ofstream(pgn) << text;
    const auto error = session.set_options(at_board(pgn.string()));
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("games.pgn:4:"), std::string::npos) << *error;
    EXPECT_NE(error->find("Ke3"), std::string::npos) << *error;
    EXPECT_EQ(read_file(pgn), text);
}

TEST_F(GameOptions, FailedWriteIsReported) {
    const fs::path folder = dir_ / "gone";
    fs::create_directories(folder);
    // The folder goes once the game is on the screen: no file can be written.
    at_key = [&](std::size_t n) {
        if (n == 1) fs::remove_all(folder);
    };
    select("e2e4");
    run(at_board((folder / "games.pgn").string()));
    ASSERT_FALSE(pauses.empty());
    EXPECT_EQ(text_at(pauses[0].screen, MESSAGE_COLUMN, MESSAGE_ROW, 13), "- NOT SAVED -");
    EXPECT_EQ(waits.back().hply, 1); // the game goes on
}

namespace {

// The message place as a key wait or pause found it.
std::string message(const Moment& m) {
    return text_at(m.screen, MESSAGE_COLUMN, MESSAGE_ROW, HINT_WIDTH);
}
std::string hint_text(const std::string& san) {
    const std::string text = "HINT " + san;
    return text + std::string(HINT_WIDTH - text.size(), ' ');
}

// Black mates in one with Ra1# only, once White has played; the knight on c4
// (after Na3-c4) cannot block the first rank.
constexpr const char* BACK_RANK = "r5k1/8/8/8/8/N7/5PPP/6K1 w - - 0 1";

} // namespace

// The hint in a Chess960 game: its move and line written in the game's
// position (start position 0, BBQNNRKR), not the ordinary one's.
TEST_F(GameOptions, HintInAChess960Game) {
    tc.press('h');
    Options o = at_board({}, {}, true);
    o.chess960 = true;
    o.chess960_position = 0;
    run(o);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(message(waits[1]).substr(0, 5), "HINT ");
    const std::string line = panel_row(waits[1], PANEL_SEARCH_ROW + 1);
    EXPECT_EQ(line.substr(0, 5), "Line ") << line;
    EXPECT_NE(line.substr(5, 2), "  ") << line;
    EXPECT_EQ(
        panel_row(waits[1], PANEL_SEARCH_ROW).substr(0, 5 + message(waits[1]).find(' ', 5) - 5),
        "Hint " + message(waits[1]).substr(5, message(waits[1]).find(' ', 5) - 5));
}

// The hint: its message, the cursor on its from-square, the panel's score
// and line, Enter on its to-square playing it, and its message blanked by a
// take back, a move and a new game; with no legal move, a message and nothing
// else.
TEST_F(GameOptions, HintShowsTheMoveAndPutsTheCursorOnIt) {
    const fs::path pgn = dir_ / "games.pgn";
    // At each key wait: the file, and the keys not yet read.
    std::vector<std::string> files;
    std::vector<std::size_t> left;
    at_key = [&](std::size_t) {
        files.push_back(fs::exists(pgn) ? read_file(pgn) : "");
        left.push_back(tc.keys_left());
    };
    // The keys scripted so far: the key wait after them reads the next one.
    std::vector<std::size_t> marks;
    const auto mark = [&] { marks.push_back(tc.keys_left()); };
    const int a8 = board::text_square("a8"), a1 = board::text_square("a1");
    select("a3c4");
    tc.press('h');
    mark(); // 0: HINT Ra1#
    tc.press('e');
    mark(); // 1: Nc4 taken back
    side = board::LIGHT;
    select("a3c4");
    tc.press('h');
    mark(); // 2
    // Enter on the hint's from-square, then on its to-square.
    tc.press(KEY_ENTER);
    walk(tc, a8, a1);
    tc.press(KEY_ENTER);
    mark(); // 3: Ra1# played
    tc.press('h');
    mark(); // 4: White is mated: no hint
    tc.press('e');
    tc.press('h');
    mark(); // 5: the hint again
    tc.press('f');
    mark(); // 6: a new game
    const std::size_t total = tc.keys_left();
    run(at_board(pgn.string(), BACK_RANK, true));
    const auto after = [&](int i) -> std::size_t {
        for (std::size_t w = 0; w < left.size(); ++w)
            if (left[w] == total - marks[static_cast<std::size_t>(i)]) return w;
        ADD_FAILURE() << "no key wait after mark " << i;
        return 0;
    };

    const std::size_t h = after(0);
    const Moment& hinted = waits[h];
    EXPECT_EQ(hinted.hply, 1);
    EXPECT_EQ(hinted.side, board::DARK);
    EXPECT_EQ(message(hinted), hint_text("Ra1#"));
    EXPECT_EQ(cursor_cell(hinted.screen), a8);
    EXPECT_EQ(large_square(hinted.screen, 0), "a8");
    EXPECT_EQ(panel_row(hinted, PANEL_SEARCH_ROW), line("Hint Ra1#  Score -#1"));
    EXPECT_EQ(panel_row(hinted, PANEL_SEARCH_ROW + 1), line("Line Ra1#"));
    EXPECT_EQ(panel_row(hinted, PANEL_SEARCH_ROW + 2).substr(0, 6), "Depth ");
    // Nothing played, nothing written.
    EXPECT_EQ(files[h], files[h - 1]);
    // The take back blanks it, and the panel is back to the computer's
    // search: none so far.
    const Moment& taken = waits[after(1)];
    EXPECT_EQ(taken.hply, 0);
    EXPECT_EQ(message(taken), std::string(HINT_WIDTH, ' '));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(panel_row(taken, PANEL_SEARCH_ROW + r), std::string(PANEL_WIDTH, ' ')) << r;

    // Enter on a8, then on a1, plays the hint's move, which blanks it.
    EXPECT_EQ(cursor_cell(waits[after(2)].screen), a8);
    const std::size_t mated = after(3);
    EXPECT_EQ(message(waits[mated - 1]), hint_text("Ra1#")); // choosing a1
    EXPECT_EQ(waits[mated].hply, 2);
    EXPECT_EQ(message(waits[mated]), std::string(HINT_WIDTH, ' '));
    EXPECT_EQ(cell_text(waits[mated].screen, a1), " R ");
    EXPECT_EQ(files[mated], tags("Player", "Player", "0-1") + "[SetUp \"1\"]\n[FEN \"" + BACK_RANK +
                                "\"]\n\n1. Nc4 Ra1# 0-1\n\n");

    // No legal move: "- NO MOVE -" for 500 ms, then the screen as it was.
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].hply, 2);
    EXPECT_EQ(pauses[0].pause_ms, 500);
    EXPECT_EQ(text_at(pauses[0].screen, MESSAGE_COLUMN, MESSAGE_ROW, 11), "- NO MOVE -");
    EXPECT_EQ(waits[after(4)].screen, waits[mated].screen);

    // The new game blanks the hint too.
    EXPECT_EQ(message(waits[after(5)]), hint_text("Ra1#"));
    const Moment& fresh = waits[after(6)];
    EXPECT_EQ(fresh.hply, 0);
    EXPECT_EQ(message(fresh), std::string(HINT_WIDTH, ' '));
    EXPECT_EQ(session.engine().search_kind(), engine::SearchKind::classic);
}

// A hint never plays nor changes the record, and the computer's own search
// stays the classic one: after a hint the computer answers with the move and
// the nodes that a fresh engine's search finds.
TEST_F(GameOptions, HintLeavesTheRecordAndTheComputersSearchAsTheyWere) {
    // Philidor's legacy: Qg8+ Rxg8 (forced) Nf7#.
    const char* fen = "3r3k/6pp/7N/8/2Q5/8/6PP/6K1 w - - 0 1";
    const fs::path pgn = dir_ / "games.pgn";
    std::vector<std::string> files;
    at_key = [&](std::size_t) { files.push_back(fs::exists(pgn) ? read_file(pgn) : ""); };
    tc.press('h');
    crs[board::LIGHT] = static_cast<int16_t>(board::text_square("c4"));
    select("g1f1"); // the player plays something else
    tc.press('a');  // the computer plays Black
    run(at_board(pgn.string(), fen, true));

    const Moment& hinted = waits[1];
    EXPECT_EQ(hinted.hply, 0);
    EXPECT_EQ(message(hinted), hint_text("Qg8+"));
    EXPECT_EQ(cursor_cell(hinted.screen), board::text_square("c4"));
    EXPECT_EQ(panel_row(hinted, PANEL_SEARCH_ROW), line("Hint Qg8+  Score +#2"));
    EXPECT_EQ(panel_row(hinted, PANEL_SEARCH_ROW + 1), line("Line Qg8+ Rxg8 Nf7#"));
    EXPECT_EQ(files[1], files[0]);

    engine::Engine fresh;
    ASSERT_FALSE(fresh.set_fen(fen));
    make_moves(fresh, {"g1f1"});
    uint64_t nodes = 0;
    const engine::Move answer =
        fresh.search(session.limits(), [&](const engine::Iteration& it) { nodes = it.nodes; }).best;
    const std::string san = fresh.san(answer);
    EXPECT_EQ(session.engine().moves_played(), 2);
    EXPECT_EQ(session.engine().search_kind(), engine::SearchKind::classic);
    EXPECT_EQ(read_file(pgn), tags("Player", "Computer", "*") + "[SetUp \"1\"]\n[FEN \"" + fen +
                                  "\"]\n\n1. Kf1 " + san + " *\n\n");
    EXPECT_EQ(panel_row(waits.back(), PANEL_SEARCH_ROW + 1),
              line("Nodes " + std::to_string(nodes)));
}

// A full game has no room for the hint's move: "- GAME FULL -", nothing else.
TEST_F(GameOptions, HintInAFullGame) {
    at_key = [this](std::size_t n) {
        if (n != 1) return;
        for (int i = 0; i < 99; ++i) make_moves(session.engine(), {"g1f3", "g8f6", "f3g1", "f6g8"});
        make_moves(session.engine(), {"g1f3", "g8f6", "f3g1"});
    };
    tc.press('b'); // a fresh turn for the position made at the first key wait
    tc.press('h');
    run(at_board());
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].hply, 399);
    EXPECT_EQ(text_at(pauses[0].screen, MESSAGE_COLUMN, MESSAGE_ROW, 13), "- GAME FULL -");
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_EQ(waits[2].hply, 399);
    EXPECT_EQ(waits[2].screen, waits[1].screen);
}

namespace {

// The panel's rows of marked moves and of the review's status at a key wait.
std::vector<std::string> panel_rows(const Moment& m, int top, int rows) {
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r)
        out.push_back(text_at(m.screen, PANEL_LEFT, top + r, PANEL_WIDTH));
    return out;
}

bool has_row_starting(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& r : rows)
        if (r.starts_with(text)) return true;
    return false;
}

// The review's graph on the screen, as text: '#' a full block, '^' an upper
// half, '_' a lower half, '-' the line of 0.00, ' ' a blank; the line dark
// gray, the blocks of White's side light red and of Black's light blue.
std::vector<std::string> graph_rows(const Screen& screen) {
    std::vector<std::string> rows;
    for (int r = PANEL_MOVES_TOP; r < PANEL_MOVES_TOP + REVIEW_GRAPH_ROWS; ++r) {
        std::string row;
        for (int c = PANEL_LEFT; c < PANEL_LEFT + PANEL_WIDTH; ++c) {
            const Cell& cell = screen.at(c, r);
            const uint8_t side = r < PANEL_MOVES_TOP + REVIEW_GRAPH_ROWS / 2   ? LIGHTRED
                                 : r > PANEL_MOVES_TOP + REVIEW_GRAPH_ROWS / 2 ? LIGHTBLUE
                                 : cell.ch == 223                              ? LIGHTRED
                                                                               : LIGHTBLUE;
            const char shown = cell.ch == 219 && cell.fg == side       ? '#'
                               : cell.ch == 223 && cell.fg == side     ? '^'
                               : cell.ch == 220 && cell.fg == side     ? '_'
                               : cell.ch == 196 && cell.fg == DARKGRAY ? '-'
                               : cell.ch == ' '                        ? ' '
                                                                       : '?';
            row += shown;
        }
        rows.push_back(row);
    }
    return rows;
}

// The graph's rows: `columns` (the first ones) over blanks.
std::vector<std::string> graph_of(std::vector<std::string> columns) {
    for (std::string& row : columns) row.resize(PANEL_WIDTH, ' ');
    return columns;
}

// Far ahead on the test console's clock: the review, which runs while no key
// is there, has ended by then.
constexpr int64_t LATER = 1'000'000'000;

} // namespace

// The review key v: nothing before the game has ended; once it has, the
// review of the game in the panel, which lets a key that is there through
// before it searches on, draws the graph of the evaluation as it goes from
// the game's end, lists the marked moves with their better moves below it
// and each side's counts, and leaves on Esc and when the position changes;
// the record stays as it was.
TEST_F(GameOptions, ReviewListsTheMarkedMovesOfAFinishedGame) {
    const fs::path pgn = dir_ / "games.pgn";
    std::vector<std::string> files;
    std::vector<std::size_t> left;
    at_key = [&](std::size_t) {
        files.push_back(fs::exists(pgn) ? read_file(pgn) : "");
        left.push_back(tc.keys_left());
    };
    // The screens shown as the first review goes, by its status row.
    std::map<std::string, Screen> reviewing;
    tc.observe_shown([&] {
        const std::string status = text_at(tc.model(), PANEL_LEFT, PANEL_SEARCH_ROW, PANEL_WIDTH);
        if (status.starts_with("Review  move ") && !reviewing.contains(status))
            reviewing.emplace(status, tc.model());
    });
    std::vector<std::size_t> marks;
    const auto mark = [&] { marks.push_back(tc.keys_left()); };
    select("f2f3");
    mark(); // 0: before v, the game going on
    tc.press('v');
    mark(); // 1: v did nothing
    select("e7e5");
    select("g2g4");
    select("d8h4");
    mark(); // 2: White is mated
    // A key that is there goes through before the review searches on.
    tc.press('v');
    tc.press('r');
    mark(); // 3: the review done, the board turned
    tc.press(KEY_ESC, LATER);
    mark(); // 4: the list left
    tc.press('v', LATER);
    tc.press('e', 2 * LATER);
    mark(); // 5: a take back leaves it too
    const std::size_t total = tc.keys_left();
    run(at_board(pgn.string(), {}, true));
    const auto after = [&](int i) -> std::size_t {
        for (std::size_t w = 0; w < left.size(); ++w)
            if (left[w] == total - marks[static_cast<std::size_t>(i)]) return w;
        ADD_FAILURE() << "no key wait after mark " << i;
        return 0;
    };

    EXPECT_EQ(waits[after(1)].screen, waits[after(0)].screen);
    const Moment& mated = waits[after(2)];
    EXPECT_EQ(mated.hply, 4);
    EXPECT_EQ(panel_row(mated, PANEL_SEARCH_ROW), line(""));

    const Moment& done = waits[after(3)];
    EXPECT_EQ(text_at(done.screen, file_label_column(0), FILE_LABEL_ROW, 1), "h"); // turned
    const std::vector<std::string> marked = panel_rows(done, REVIEW_MARKED_TOP, REVIEW_MARKED_ROWS);
    EXPECT_TRUE(has_row_starting(marked, "2. g4?? better ")) << ::testing::PrintToString(marked);
    // The graph, a position a column: the first three within a pawn of
    // 0.00, then Black's mate in one and the mate on the board at the cap.
    EXPECT_EQ(graph_rows(done.screen), graph_of({"", "", "---__", "   ##", "   ##"}));
    // It grew from the game's end, a position at a time: the mate on the
    // board first, then the position before it, and so on.
    ASSERT_TRUE(reviewing.contains(line("Review  move 0 of 4")));
    EXPECT_EQ(graph_rows(reviewing[line("Review  move 0 of 4")]),
              graph_of({"", "", "    _", "    #", "    #"}));
    ASSERT_TRUE(reviewing.contains(line("Review  move 1 of 4")));
    EXPECT_EQ(graph_rows(reviewing[line("Review  move 1 of 4")]),
              graph_of({"", "", "   __", "   ##", "   ##"}));
    ASSERT_TRUE(reviewing.contains(line("Review  move 3 of 4")));
    EXPECT_EQ(graph_rows(reviewing[line("Review  move 3 of 4")]),
              graph_of({"", "", " --__", "   ##", "   ##"}));
    EXPECT_EQ(panel_row(done, PANEL_SEARCH_ROW), line("Review of 4 moves"));
    EXPECT_TRUE(panel_row(done, PANEL_SEARCH_ROW + 1).starts_with("White "));
    EXPECT_NE(panel_row(done, PANEL_SEARCH_ROW + 1).find("1 ??"), std::string::npos);
    EXPECT_TRUE(panel_row(done, PANEL_SEARCH_ROW + 2).starts_with("Black "));
    EXPECT_NE(panel_row(done, PANEL_SEARCH_ROW + 2).find("  0 ??  "), std::string::npos);

    // Esc leaves the list, not the game: the moves and the search rows again.
    const Moment& left_list = waits[after(4)];
    EXPECT_EQ(left_list.hply, 4);
    EXPECT_EQ(panel_rows(left_list, PANEL_TURN_ROW, PANEL_SEARCH_ROW + 3 - PANEL_TURN_ROW),
              panel_rows(mated, PANEL_TURN_ROW, PANEL_SEARCH_ROW + 3 - PANEL_TURN_ROW));
    EXPECT_EQ(panel_row(left_list, PANEL_MOVES_TOP), line("   1. f3      e5"));

    const Moment& taken = waits[after(5)];
    EXPECT_EQ(taken.hply, 3);
    EXPECT_EQ(panel_row(taken, PANEL_SEARCH_ROW), line(""));
    EXPECT_EQ(panel_row(taken, PANEL_MOVES_TOP), line("   1. f3      e5"));
    // The reviews wrote nothing: the file changed only with the take back.
    EXPECT_EQ(files[after(4)], files[after(2)]);
}

// A side that made no move has no accuracy in the review: after a mate in
// one by White, Black's row says so.
TEST_F(GameOptions, ReviewOfASideWithoutMoves) {
    const fs::path pgn = dir_ / "games.pgn";
    std::vector<std::size_t> left;
    at_key = [&](std::size_t) { left.push_back(tc.keys_left()); };
    select("a1a8"); // Ra8#
    tc.press('v');
    tc.press('r');
    const std::size_t marked = tc.keys_left();
    tc.press(KEY_ESC, LATER);
    const std::size_t total = tc.keys_left();
    run(at_board(pgn.string(), "7k/8/6K1/8/8/8/8/R7 w - - 0 1", true));
    const auto done = std::find(left.begin(), left.end(), total - marked);
    ASSERT_NE(done, left.end());
    const Moment& reviewed = waits[static_cast<std::size_t>(done - left.begin())];
    EXPECT_EQ(reviewed.hply, 1);
    EXPECT_EQ(panel_row(reviewed, PANEL_SEARCH_ROW), line("Review of 1 move"));
    EXPECT_EQ(panel_row(reviewed, PANEL_SEARCH_ROW + 1), line("White 0 ?!  0 ?  0 ??  100%"));
    EXPECT_EQ(panel_row(reviewed, PANEL_SEARCH_ROW + 2), line("Black no moves"));
}

// Without the panel, or without a record file, v means nothing, even once
// the game has ended.
TEST_F(GameOptions, ReviewNeedsThePanelAndTheRecord) {
    for (const bool panel : {false, true}) {
        SCOPED_TRACE(panel);
        TestConsole console;
        console.set_epoch_seconds(EPOCH);
        std::vector<Screen> screens;
        console.observe([&](TestConsole::Wait wait, int32_t) {
            if (wait == TestConsole::Wait::key) screens.push_back(console.model());
        });
        int16_t cursors[2] = {START_CURSOR_LIGHT, START_CURSOR_DARK};
        for (const char* m : {"f2f3", "e7e5", "g2g4", "d8h4"})
            script_selection(console, cursors[m[1] <= '2' ? 0 : 1], m);
        console.press('v');
        Session s;
        const auto error =
            s.set_options(at_board(panel ? "" : (dir_ / "games.pgn").string(), {}, panel));
        ASSERT_FALSE(error) << *error;
        EXPECT_EQ(s.play(), 0);
        s.engine().close_book();
        ASSERT_GE(screens.size(), 2u);
        EXPECT_EQ(screens[screens.size() - 1], screens[screens.size() - 2]);
    }
}

namespace {

// The keys of a typed move: m, the text, Enter.
void type_move(TestConsole& tc, const char* text) {
    tc.press('m');
    tc.type(text);
    tc.press(KEY_ENTER);
}

// The game of `pgn_text` that `number` counts from 0, from its tags to its
// result.
std::string pgn_game(const std::string& pgn_text, int number) {
    std::size_t start = 0;
    for (int i = 0; i < number; ++i) start = pgn_text.find("\n\n[", start) + 2;
    return pgn_text.substr(start, pgn_text.find("\n\n[", start) - start);
}

// At the board with the panel and the record in games.pgn, the fake engine
// playing the computer's moves with `behaviour` and `move`, its pid and log
// in `dir`.
Options with_fake_engine(const fs::path& dir, const char* behaviour, const char* move) {
    Options o = at_board((dir / "games.pgn").string(), {}, true);
    o.engine = {FAKE_ENGINE, dir.string(), behaviour, move};
    return o;
}

} // namespace

// --play black: the computer plays White from the first move, at once, and
// answers each move typed for Black; a new game starts the same way. The
// panel names the side the computer plays.
TEST_F(GameOptions, PlayBlackMakesTheComputersFirstMoveAtOnce) {
    const fs::path pgn = dir_ / "games.pgn";
    type_move(tc, "Nc6");
    tc.press('f');
    Options o = at_board(pgn.string(), {}, true);
    o.player_side = board::DARK;
    run(o);
    // The first key wait comes after the computer's move.
    EXPECT_EQ(waits[0].hply, 1);
    EXPECT_EQ(waits[0].side, board::DARK);
    EXPECT_EQ(panel_row(waits[0], PANEL_COMPUTER_ROW), line("Computer: White"));
    EXPECT_EQ(panel_row(waits[0], PANEL_MOVES_TOP).substr(0, 6), "   1. ");
    // Nc6, and the computer's answer before the next key wait, on the board
    // turned for the player of Black.
    const Moment& answered = waits[first_wait(3)];
    EXPECT_EQ(answered.side, board::DARK);
    EXPECT_EQ(cell_text(answered.screen, oriented(1, board::text_square("c6"))), " N ");
    EXPECT_TRUE(
        std::none_of(waits.begin(), waits.end(), [](const Moment& m) { return m.hply == 2; }));
    // After f, the computer's first move of the new game.
    EXPECT_EQ(waits.back().hply, 1);
    EXPECT_EQ(waits.back().side, board::DARK);
    EXPECT_EQ(panel_row(waits.back(), PANEL_COMPUTER_ROW), line("Computer: White"));
    const std::string file = read_file(pgn);
    EXPECT_TRUE(pgn_game(file, 0).starts_with(tags("Computer", "Player", "*")))
        << pgn_game(file, 0);
    EXPECT_NE(pgn_game(file, 0).find(" Nc6 2. "), std::string::npos) << pgn_game(file, 0);
    EXPECT_TRUE(pgn_game(file, 1).starts_with(tags("Computer", "Player", "*")))
        << pgn_game(file, 1);
    EXPECT_TRUE(pgn_game(file, 1).ends_with(" *\n\n")) << pgn_game(file, 1);
}

namespace {

// The board's eight rows as drawn, "|" after each.
std::string board_rows(const Screen& screen) {
    std::string rows;
    for (int r = 0; r < 8; ++r) rows += text_at(screen, BOARD_LEFT, BOARD_TOP + r, 24) + "|";
    return rows;
}

// The same for the position `fen` (empty: the initial position) on the board
// turned for the player of Black.
std::string turned_rows(const std::string& fen) {
    const auto e = std::make_unique<engine::Engine>();
    if (fen.empty())
        e->new_game();
    else
        EXPECT_FALSE(e->set_fen(fen)) << fen;
    std::string rows;
    for (int k = 0; k < 64; ++k) {
        const int square = oriented(1, static_cast<int16_t>(k));
        rows += e->color(square) == engine::EMPTY
                    ? std::string("   ")
                    : std::string(" ") + engine::Engine::piece_letter(e->piece(square)) + " ";
        if (k % 8 == 7) rows += "|";
    }
    return rows;
}

// A game whose first move is the computer's: what `options` (with --play
// black) ask for, and the keys before that move (a new game after one).
struct ComputerFirst {
    const char* name;
    std::function<Options(const fs::path& dir)> options;
    std::string fen;
    const char* keys = "";
};

} // namespace

// Whenever the computer makes a game's first move, the game is on the screen
// before it thinks: the board, turned for the player of Black, its labels,
// and with --panel the panel of that game (no moves). Each showing of the
// screen from the computer's turn until its search has answered (or failed,
// "- ENGINE FAILED -" standing) has them.
TEST_F(GameOptions, TheGameIsDrawnBeforeTheComputerThinks) {
    const std::string ending = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    const ComputerFirst cases[] = {
        {"the game's own engine", [](const fs::path&) { return at_board(); }, ""},
        {"another engine, with the panel",
         [](const fs::path& dir) { return with_fake_engine(dir, "play", "e2e4"); }, ""},
        {"on a clock, from a FEN, with the panel",
         [&](const fs::path&) {
             Options o = at_board({}, ending, true);
             o.clock = parse_time_control("0:05+0");
             return o;
         },
         ending},
        {"a new game after a move, with the panel",
         [](const fs::path&) { return at_board({}, {}, true); }, "", "mNc6\rf"},
        {"an engine that fails at once, with the panel",
         [](const fs::path& dir) { return with_fake_engine(dir, "exit-at-go", ""); }, ""},
    };
    for (const ComputerFirst& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir_ / "games.pgn"); // no game to resume
        Options o = c.options(dir_);
        o.player_side = board::DARK;
        tc.type(c.keys);
        Session fresh;
        const auto error = fresh.set_options(o);
        ASSERT_FALSE(error) << *error;
        // The screens shown while the computer's first move of the game is
        // still to come, once the keys before it are read.
        std::vector<Screen> before;
        tc.observe_shown([&] {
            if (tc.keys_left() == 0 && fresh.engine().moves_played() == 0 &&
                fresh.sheet().last_search.kind == SearchSummary::Kind::none)
                before.push_back(tc.model());
        });
        tc.observe(nullptr);
        EXPECT_EQ(fresh.play(), 0);
        fresh.engine().close_book();
        tc.observe_shown(nullptr);

        ASSERT_FALSE(before.empty());
        for (const Screen& screen : before) {
            EXPECT_EQ(board_rows(screen), turned_rows(c.fen));
            EXPECT_EQ(screen.at(file_label_column(0), FILE_LABEL_ROW).ch, 'h');
            EXPECT_EQ(screen.at(RANK_LABEL_COLUMN, rank_label_row(0)).ch, '8');
            if (o.panel) {
                EXPECT_EQ(text_at(screen, PANEL_LEFT, PANEL_TURN_ROW, PANEL_WIDTH),
                          line("White to move"));
                EXPECT_EQ(text_at(screen, PANEL_LEFT, PANEL_MOVES_TOP, PANEL_WIDTH),
                          std::string(PANEL_WIDTH, ' '));
            }
        }
    }
}

// On a clock, or with another engine, the computer may think long: the
// player's move is on the screen before it does. Each showing of the screen
// from the player's move until the computer's answer has the pawn on e4.
TEST_F(GameOptions, ThePlayersMoveIsDrawnBeforeTheComputerThinks) {
    const struct {
        const char* name;
        std::function<Options(const fs::path& dir)> options;
    } cases[] = {
        {"another engine",
         [](const fs::path& dir) { return with_fake_engine(dir, "play", "e7e5"); }},
        {"on a clock",
         [](const fs::path&) {
             Options o = at_board({}, {}, true);
             o.clock = parse_time_control("0:05+0");
             return o;
         }},
    };
    constexpr int E2 = 52, E4 = 36;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir_ / "games.pgn"); // no game to resume
        Options o = c.options(dir_);
        o.player_side = board::LIGHT;
        tc.type("me4\r");
        Session fresh;
        const auto error = fresh.set_options(o);
        ASSERT_FALSE(error) << *error;
        std::vector<Screen> thinking;
        tc.observe_shown([&] {
            if (fresh.engine().moves_played() == 1 &&
                fresh.sheet().last_search.kind == SearchSummary::Kind::none)
                thinking.push_back(tc.model());
        });
        tc.observe(nullptr);
        EXPECT_EQ(fresh.play(), 0);
        fresh.engine().close_book();
        tc.observe_shown(nullptr);

        ASSERT_FALSE(thinking.empty());
        for (const Screen& screen : thinking) {
            EXPECT_EQ(cell_text(screen, E4), " P ");
            EXPECT_EQ(cell_text(screen, E2), "   ");
        }
    }
}

// --play black starts every game with the board turned, as r turns it, and
// r turns it back; --play white and no --play start as the board stands.
TEST_F(GameOptions, PlayBlackTurnsTheBoard) {
    const struct {
        const char* name;
        std::optional<int> player;
        bool turned;
    } cases[] = {
        {"no --play", std::nullopt, false},
        {"--play white", board::LIGHT, false},
        {"--play black", board::DARK, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tc.press('r');
        Options o = at_board();
        o.player_side = c.player;
        const std::vector<Moment> waits = key_waits(o);
        ASSERT_EQ(waits.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const bool turned = c.turned != (i == 1);
            const Screen& screen = waits[i].screen;
            // Cell 0 holds a8's black rook, or h1's white one when turned.
            EXPECT_EQ(cell_text(screen, 0), " R ") << i;
            EXPECT_EQ(screen.at(cell_column(0) + 1, cell_row(0)).fg,
                      turned ? console::LIGHTRED : console::LIGHTBLUE)
                << i;
            EXPECT_EQ(screen.at(file_label_column(0), FILE_LABEL_ROW).ch, turned ? 'h' : 'a') << i;
        }
        // The cursor stays on its square: e2 before the player's first move.
        EXPECT_EQ(large_square(waits[1].screen, 0), large_square(waits[0].screen, 0));
        if (!c.player || *c.player == board::LIGHT) {
            EXPECT_EQ(large_square(waits[0].screen, 0), "e2");
        }
    }
}

// --play white: the computer waits for the player's first move and answers
// it; b stops it (the panel says so), and a new game gives it Black again.
TEST_F(GameOptions, PlayWhiteAnswersThePlayersMoves) {
    const fs::path pgn = dir_ / "games.pgn";
    select("e2e4");
    tc.press('b');
    type_move(tc, "d4");
    tc.press('f');
    type_move(tc, "g1f3");
    Options o = at_board(pgn.string(), {}, true);
    o.player_side = board::LIGHT;
    run(o);
    EXPECT_EQ(waits[0].hply, 0);
    EXPECT_EQ(panel_row(waits[0], PANEL_COMPUTER_ROW), line("Computer: Black"));
    const Moment& answered = waits[first_wait(2)];
    EXPECT_EQ(answered.side, board::LIGHT);
    EXPECT_EQ(cell_text(answered.screen, board::text_square("e4")), " P ");
    // After b the typed d4 gets no answer.
    const Moment& stopped = waits[first_wait(3)];
    EXPECT_EQ(stopped.side, board::DARK);
    EXPECT_EQ(panel_row(stopped, PANEL_COMPUTER_ROW), line("Computer: off"));
    // The new game: Black is the computer's again, and answers Nf3.
    const Moment& last = waits.back();
    EXPECT_EQ(last.hply, 2);
    EXPECT_EQ(last.side, board::LIGHT);
    EXPECT_EQ(panel_row(last, PANEL_COMPUTER_ROW), line("Computer: Black"));
    EXPECT_EQ(cell_text(last.screen, board::text_square("f3")), " N ");
    const std::string file = read_file(pgn);
    EXPECT_TRUE(pgn_game(file, 0).starts_with(tags("Player", "Computer", "*")));
    EXPECT_NE(pgn_game(file, 0).find("1. e4 "), std::string::npos) << pgn_game(file, 0);
    EXPECT_NE(pgn_game(file, 0).find(" 2. d4 *"), std::string::npos) << pgn_game(file, 0);
    EXPECT_TRUE(pgn_game(file, 1).starts_with(tags("Player", "Computer", "*")));
    EXPECT_NE(pgn_game(file, 1).find("1. Nf3 "), std::string::npos) << pgn_game(file, 1);
}

// A typed move goes the way of a chosen one: the record, the panel, the PGN
// file, the hint blanked; a refused one flashes "- ILLEGAL -" and changes
// nothing but the hint.
TEST_F(GameOptions, TypedMoveIsPlayedAndRecordedAsAChosenOne) {
    const fs::path pgn = dir_ / "games.pgn";
    // At each key wait: the keys not yet read, and whether the file is there.
    std::vector<std::size_t> left;
    std::vector<bool> written;
    at_key = [&](std::size_t) {
        left.push_back(tc.keys_left());
        written.push_back(fs::exists(pgn));
    };
    tc.press('h');
    type_move(tc, "Nbd7");
    const std::size_t after_refusal = tc.keys_left();
    type_move(tc, "e8=N");
    const std::size_t total = tc.keys_left();
    run(at_board(pgn.string(), "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", true));
    ASSERT_GE(waits.size(), 2u);
    EXPECT_EQ(message(waits[1]).substr(0, 5), "HINT ");
    // Nbd7 names no move: refused, the hint gone, nothing written.
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(text_at(pauses[0].screen, MESSAGE_COLUMN, MESSAGE_ROW, 11), "- ILLEGAL -");
    const auto refused = std::find(left.begin(), left.end(), total - after_refusal);
    ASSERT_NE(refused, left.end());
    const auto next = static_cast<std::size_t>(refused - left.begin());
    EXPECT_EQ(waits[next].hply, 0);
    EXPECT_EQ(message(waits[next]), std::string(HINT_WIDTH, ' '));
    EXPECT_FALSE(written[next]);
    // The under-promotion, on the board, in the panel and in the file.
    const Moment& promoted = waits.back();
    EXPECT_EQ(promoted.hply, 1);
    EXPECT_EQ(cell_text(promoted.screen, board::text_square("e8")), " N ");
    EXPECT_EQ(panel_row(promoted, PANEL_MOVES_TOP), line("   1. e8=N"));
    EXPECT_TRUE(read_file(pgn).ends_with("\n1. e8=N *\n\n")) << read_file(pgn);
}

// With --play black on a clock, another engine plays White from the first
// move, on the game's clocks: its go carries both times and increments, and
// its move gets its [%clk] in the record.
TEST_F(GameOptions, AnotherEnginePlaysOnTheClock) {
    Options o = with_fake_engine(dir_, "play", "e2e4");
    o.player_side = board::DARK;
    o.clock = parse_time_control("1+2");
    run(o);
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits[0].hply, 1);
    const std::vector<std::string> expected = {
        "uci",     "isready",           "ucinewgame",
        "isready", "position startpos", "go wtime 60000 btime 60000 winc 2000 binc 2000",
    };
    EXPECT_EQ(fake_engine::log(dir_), expected);
    const std::string file = read_file(dir_ / "games.pgn");
    EXPECT_NE(file.find("[White \"Fake Engine\"]\n[Black \"Player\"]"), std::string::npos) << file;
    EXPECT_NE(file.find("[TimeControl \"60+2\"]"), std::string::npos) << file;
    EXPECT_NE(file.find("1. e4 {[%clk 0:01:02]} *"), std::string::npos) << file;
}

// Another engine plays the computer's moves: the panel names it and tells of
// its search, the record names it for the side it played, and it hears of a
// new game before its next search.
TEST_F(GameOptions, AnotherEnginePlaysAndIsNamed) {
    select("e2e4");
    tc.press('a');
    after_computer("e5");
    tc.press('b');
    select("g1f3");
    tc.press('f');
    crs[0] = START_CURSOR_LIGHT;
    crs[1] = START_CURSOR_DARK;
    side = board::LIGHT;
    select("e2e4");
    tc.press('a');
    run(with_fake_engine(dir_, "play", "e7e5"));

    const Moment& played = waits[first_wait(2)];
    EXPECT_EQ(panel_row(played, PANEL_STRENGTH_ROW), line("Fake Engine"));
    // Black's -0.25 from White's side.
    EXPECT_EQ(panel_row(played, PANEL_SEARCH_ROW), line("Depth 3  Score +0.25"));
    EXPECT_EQ(panel_row(played, PANEL_SEARCH_ROW + 1), line("Nodes 1234"));
    EXPECT_EQ(waits.back().hply, 2);

    EXPECT_EQ(read_file(dir_ / "games.pgn"),
              tags("Player", "Fake Engine", "*") + "\n1. e4 e5 2. Nf3 *\n\n" +
                  tags("Player", "Fake Engine", "*") + "\n1. e4 e5 *\n\n");
    const std::string go = "go movetime " + std::to_string(engine::DEFAULT_BUDGET_MS);
    const std::vector<std::string> expected = {
        "uci",
        "isready",
        "ucinewgame",
        "isready",
        "position startpos moves e2e4",
        go,
        "ucinewgame",
        "isready",
        "position startpos moves e2e4",
        go,
    };
    EXPECT_EQ(fake_engine::log(dir_), expected);
}

namespace {

// An engine that fails: its behaviour and move.
struct Failure {
    const char* name;
    const char* behaviour;
    const char* move;
};
void PrintTo(const Failure& f, std::ostream* os) {
    *os << f.behaviour << " " << f.move;
}
struct EngineFailure : GameOptions, ::testing::WithParamInterface<Failure> {};

} // namespace

// "- ENGINE FAILED -" stands for a while, the engine is ended, and the
// player moves both sides; the panel and the record have no engine's name.
TEST_P(EngineFailure, IsReportedAndThePlayerMovesOn) {
    select("e2e4");
    tc.press('a');
    select("e7e5");
    select("g1f3");
    run(with_fake_engine(dir_, GetParam().behaviour, GetParam().move));

    ASSERT_FALSE(pauses.empty());
    const Moment& failed = pauses[0];
    EXPECT_EQ(failed.pause_ms, Session::ENGINE_FAILED_MS);
    EXPECT_EQ(text_at(failed.screen, MESSAGE_COLUMN, MESSAGE_ROW, 17), "- ENGINE FAILED -");
    EXPECT_EQ(failed.hply, 1);
    EXPECT_EQ(text_at(waits.back().screen, MESSAGE_COLUMN, MESSAGE_ROW, 17), std::string(17, ' '));
    EXPECT_EQ(panel_row(waits.back(), PANEL_STRENGTH_ROW), line("Depth 2"));
    EXPECT_EQ(waits.back().hply, 3);
    EXPECT_TRUE(fake_engine::gone(dir_));
    EXPECT_EQ(read_file(dir_ / "games.pgn"),
              tags("Player", "Player", "*") + "\n1. e4 e5 2. Nf3 *\n\n");
}

INSTANTIATE_TEST_SUITE_P(GameOptions, EngineFailure,
                         ::testing::Values(Failure{"IllegalMove", "play", "e1e8"},
                                           Failure{"NoMoveAtAll", "play", "e7e9"},
                                           Failure{"EngineEnds", "exit-at-go", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

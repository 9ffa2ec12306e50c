// The built game on a real terminal: tmux runs it in an 80 x 25 pane, the test
// types into the pane and reads back what it shows, colours included.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "pgn/clocks.h"
#include "pgn/pgn.h"
#include "support/files.h"
#include "support/process.h"
#include "vt.h"

namespace {

namespace fs = std::filesystem;

// A text as one word for the shell.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool have_tmux() {
    return access(TMUX_PATH, X_OK) == 0;
}

using test_support::read_file;

// One tmux server of the test's own, with one 80 x 25 pane running a shell
// script that records the terminal modes, runs the game `runs` times with
// `arguments` (each run writes its process id to "pid" and its status to
// "status", "status2", ...), records the modes again, then waits.
class Pane {
  public:
    explicit Pane(const std::string& arguments = "", int runs = 1) {
        dir_ = fs::temp_directory_path() / ("chess-e2e-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        socket_ = "chess-e2e-" + std::to_string(getpid());
        const std::string d = quoted(dir_.string());
        // The inner shell becomes the game, so that "pid" is the game's.
        const std::string game =
            "sh -c " + quoted("echo $$ > pid; exec " + quoted(CHESS_PATH) + " " + arguments);
        // Ctrl-C reaches the script too: it goes on to the next run. Each
        // file the test waits for is written aside and then renamed, so that
        // once it exists it is whole.
        std::string script = "trap : INT; cd " + d + " && stty -g > before";
        for (int n = 1; n <= runs; ++n)
            script += "; " + game + "; echo $? > .status; mv .status status" +
                      (n == 1 ? "" : std::to_string(n));
        script += "; stty -g > .after; mv .after after; sleep 600";
        const std::string whole = script;
        tmux({"-f", "/dev/null", "new-session", "-d", "-s", "game", "-x", "80", "-y", "25",
              "env LC_ALL=C.UTF-8 TERM=xterm-256color sh -c " + quoted(whole)});
        socket_path_ = tmux({"display-message", "-p", "#{socket_path}"});
        while (!socket_path_.empty() &&
               (socket_path_.back() == '\n' || socket_path_.back() == '\r'))
            socket_path_.pop_back();
        // Only the socket of this server is ever removed.
        if (fs::path(socket_path_).filename() != socket_) socket_path_.clear();
    }

    // Runs also when an assertion ends the test early: the server ends and
    // its socket goes with it.
    ~Pane() {
        tmux({"kill-server"});
        std::error_code ignored;
        if (!socket_path_.empty()) fs::remove(socket_path_, ignored);
        fs::remove_all(dir_, ignored);
    }

    // Runs tmux with `args` on this server; its standard output.
    std::string tmux(std::vector<std::string> args) const {
        args.insert(args.begin(), {"-L", socket_});
        // A terminal type of its own, and outside any tmux the test may run in.
        return test_support::run(TMUX_PATH, args, "", {.env = {"TMUX", "TERM=xterm-256color"}}).out;
    }

    // Keys in tmux's names (Up, Enter, Escape, or plain characters).
    void keys(const std::vector<std::string>& names) const {
        std::vector<std::string> args = {"send-keys", "-t", "game"};
        args.insert(args.end(), names.begin(), names.end());
        tmux(args);
    }

    // What the pane shows, as a terminal: characters and colours per cell.
    console_test::Vt screen() const {
        std::string text = tmux({"capture-pane", "-p", "-e", "-t", "game"});
        // A new line after the lowest row would scroll the screen.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        std::string bytes;
        for (const char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
        console_test::Vt vt;
        vt.feed(bytes);
        return vt;
    }

    // The whole pane as one text, rows joined, so that a line that wrapped
    // reads as one.
    std::string text() const {
        const console_test::Vt vt = screen();
        std::string all;
        for (int r = 1; r <= 25; ++r) all += vt.row_text(r);
        return all;
    }

    // Polls the pane until `done` holds, for up to `seconds`.
    bool wait_for(const std::function<bool()>& done, int seconds) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return done();
    }

    bool wait_for_text(const std::string& part, int seconds) const {
        return wait_for([&] { return text().find(part) != std::string::npos; }, seconds);
    }

    fs::path file(const char* name) const { return dir_ / name; }

  private:
    fs::path dir_;
    std::string socket_;
    std::string socket_path_; // the server's socket file
};

// The colours of board square `sq` (0 = a8) on the unturned board.
const console_test::VtCell& board_cell(const console_test::Vt& vt, int cell) {
    return vt.at(28 + 3 * (cell % 8) + 1, 6 + cell / 8);
}

std::vector<std::string> repeat(const std::string& key, int n) {
    return std::vector<std::string>(static_cast<std::size_t>(n), key);
}

void add(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

TEST(Tmux, PlaysAGameAndGivesTheTerminalBack) {
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed: the end-to-end test of the game did not run";
    Pane pane;

    // Both title screens, each ended by a key once its prompt is there. A
    // screen drops the keys that come before its final wait, so a key is
    // pressed again until the screen goes.
    const auto press_until_gone = [&](const std::string& prompt) {
        return pane.wait_for(
            [&] {
                if (pane.text().find(prompt) == std::string::npos) return true;
                pane.keys({"x"});
                return pane.wait_for([&] { return pane.text().find(prompt) == std::string::npos; },
                                     1);
            },
            10);
    };
    ASSERT_TRUE(pane.wait_for_text("Press any Key to begin..", 60)) << pane.text();
    EXPECT_NE(pane.text().find("W e l c o m e   t o"), std::string::npos);
    ASSERT_TRUE(press_until_gone("Press any Key to begin..")) << pane.text();
    ASSERT_TRUE(pane.wait_for_text("PRESS ANY KEY TO BEGIN..", 60)) << pane.text();
    EXPECT_NE(pane.text().find("\u2554\u2550\u2550"), std::string::npos) << "the frame in UTF-8";
    ASSERT_TRUE(press_until_gone("PRESS ANY KEY TO BEGIN..")) << pane.text();
    ASSERT_TRUE(pane.wait_for_text("-- MENU --", 30)) << pane.text();

    // f2f3 e7e5 g2g4 d8h4 with the arrows and Enter; each side's cursor stays
    // where its last move was chosen.
    std::vector<std::string> keys = {"Right", "Enter", "Up", "Enter"}; // f2f3
    add(keys, {"Right", "Enter", "Down", "Down", "Enter"});            // e7e5
    add(keys, {"Right", "Down", "Enter", "Up", "Up", "Enter"});        // g2g4
    add(keys, {"Left", "Up", "Up", "Up", "Enter"});                    // d8
    add(keys, repeat("Down", 4));
    add(keys, repeat("Right", 4));
    add(keys, {"Enter"}); // h4
    pane.keys(keys);
    ASSERT_TRUE(pane.wait_for_text("0-1 {Black mates}", 30)) << pane.text();

    // The board's colours: a8 rook light blue on red, the queen on h4 light
    // blue on blue, the cursor (White's, on g4) light gray.
    const console_test::Vt vt = pane.screen();
    const struct {
        int cell;
        const char* glyph;
        int fg, bg;
    } cells[] = {
        {0, "R", 9, 4},   // a8
        {39, "Q", 9, 1},  // h4
        {38, "P", 8, 7},  // g4, the cursor
        {63, "R", 12, 4}, // h1
        {45, "P", 12, 4}, // f3
    };
    for (const auto& c : cells) {
        EXPECT_EQ(board_cell(vt, c.cell).glyph, c.glyph) << c.cell;
        EXPECT_EQ(board_cell(vt, c.cell).fg, c.fg) << c.cell;
        EXPECT_EQ(board_cell(vt, c.cell).bg, c.bg) << c.cell;
    }

    // Turned: cell 0 shows h1's rook, cell 63 a8's.
    pane.keys({"r"});
    ASSERT_TRUE(pane.wait_for([&] { return board_cell(pane.screen(), 0).fg == 12; }, 10));
    EXPECT_EQ(board_cell(pane.screen(), 63).fg, 9);

    // Take back the mate and let the computer play Black: a black piece
    // moves, and the board then waits for White.
    const auto board_rows = [&] {
        const auto s = pane.screen();
        std::string rows;
        for (int r = 6; r <= 13; ++r) rows += s.row_text(r).substr(27, 24);
        return rows;
    };
    pane.keys({"e"});
    ASSERT_TRUE(pane.wait_for([&] { return board_cell(pane.screen(), 63 - 39).glyph == " "; }, 10));
    const std::string taken_back = board_rows();
    pane.keys({"a"});
    ASSERT_TRUE(pane.wait_for([&] { return board_rows() != taken_back; }, 30)) << pane.text();

    // Esc: status 0, the modes as they were, the cursor shown.
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for([&] { return fs::exists(pane.file("after")); }, 10));
    EXPECT_EQ(read_file(pane.file("status")), "0\n");
    EXPECT_EQ(read_file(pane.file("before")), read_file(pane.file("after")));
    EXPECT_EQ(pane.tmux({"display-message", "-p", "-t", "game", "#{cursor_flag}"}), "1\n");
    // The last screen stays, with the menu still in view.
    EXPECT_NE(pane.text().find("-- MENU --"), std::string::npos);
}

// A game kept with --pgn survives Ctrl-C and a kill: each run resumes the
// position the last one left, and the file reads back with the same moves.
TEST(Tmux, PgnGameResumesAfterCtrlCAndAKill) {
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed: the end-to-end test of the game did not run";
    Pane pane("--no-intro --panel --pgn game.pgn", 3);
    const fs::path pgn = pane.file("game.pgn");
    const auto pid = [&] { return read_file(pane.file("pid")); };
    // A new run has started once "pid" names another process, and has drawn
    // its screen once the panel shows `turn`.
    const auto next_run = [&](const std::string& old_pid, const std::string& turn) {
        return pane.wait_for([&] { return !pid().empty() && pid() != old_pid; }, 30) &&
               pane.wait_for_text(turn, 30);
    };
    ASSERT_TRUE(next_run("", "White to move")) << pane.text();
    ASSERT_TRUE(pane.wait_for_text("-- MENU --", 30)) << pane.text();

    // 1. e4 e5 2. Nf3, then Ctrl-C.
    std::vector<std::string> keys = {"Enter", "Up", "Up", "Enter"}; // e2e4
    add(keys, {"Right", "Enter", "Down", "Down", "Enter"});         // e7e5
    add(keys, {"Right", "Right", "Down", "Down", "Down", "Enter"}); // g1
    add(keys, {"Left", "Up", "Up", "Enter"});                       // f3
    pane.keys(keys);
    ASSERT_TRUE(
        pane.wait_for([&] { return read_file(pgn).find("2. Nf3 *") != std::string::npos; }, 30))
        << read_file(pgn);
    ASSERT_TRUE(pane.wait_for_text("   2. Nf3", 10)) << pane.text();
    const std::string first = pid();
    pane.keys({"C-c"});
    ASSERT_TRUE(pane.wait_for([&] { return fs::exists(pane.file("status")); }, 10));
    EXPECT_EQ(read_file(pane.file("status")), "130\n");

    // The second run stands where the first left: Black to move, the knight
    // on f3. Black plays Nc6 (its cursor starts on d7), then the game is
    // killed outright.
    ASSERT_TRUE(next_run(first, "Black to move")) << pane.text();
    EXPECT_EQ(board_cell(pane.screen(), 45).glyph, "N") << pane.text();
    EXPECT_EQ(board_cell(pane.screen(), 28).glyph, "P") << pane.text();
    keys = {"Left", "Left", "Up", "Enter"};        // b8
    add(keys, {"Right", "Down", "Down", "Enter"}); // c6
    pane.keys(keys);
    ASSERT_TRUE(
        pane.wait_for([&] { return read_file(pgn).find("Nc6 *") != std::string::npos; }, 30))
        << read_file(pgn);
    const std::string second = pid();
    const pid_t game = std::stoi(second);
    ASSERT_GT(game, 0);
    kill(game, SIGKILL);
    ASSERT_TRUE(pane.wait_for([&] { return fs::exists(pane.file("status2")); }, 10));
    EXPECT_EQ(read_file(pane.file("status2")), "137\n");
    // Nothing of the file was lost or left half written.
    const std::string killed = read_file(pgn);
    EXPECT_NE(killed.find("\n1. e4 e5 2. Nf3 Nc6 *\n"), std::string::npos) << killed;
    for (const auto& entry : fs::directory_iterator(pgn.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("game.pgn."), std::string::npos)
            << "a temporary file was left: " << entry.path();

    // The third run resumes after Nc6; Esc leaves the file as it is.
    ASSERT_TRUE(next_run(second, "White to move")) << pane.text();
    EXPECT_NE(pane.text().find("   2. Nf3     Nc6"), std::string::npos) << pane.text();
    EXPECT_EQ(board_cell(pane.screen(), 18).glyph, "N") << pane.text();
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for([&] { return fs::exists(pane.file("after")); }, 10));
    EXPECT_EQ(read_file(pane.file("status3")), "0\n");
    const std::string last = read_file(pgn);
    EXPECT_EQ(last, killed);
    for (const char* tag : {"[Event \"Casual game\"]\n", "[White \"Player\"]\n",
                            "[Black \"Player\"]\n", "[Result \"*\"]\n"})
        EXPECT_NE(last.find(tag), std::string::npos) << tag << last;

    // Another program reads the same moves from it.
    if (access(PGN_EXTRACT, X_OK) != 0) {
        std::printf("%s is not installed: the file was not read by another program\n", PGN_EXTRACT);
        return;
    }
    const std::string theirs =
        test_support::run(PGN_EXTRACT, {"-s", "--notags", "-Wsan", pgn.string()}).out;
    EXPECT_NE(theirs.find("1. e4 e5 2. Nf3 Nc6 *"), std::string::npos) << theirs;
}

// The moves of the last game in a PGN text, in its notation.
std::vector<std::string> pgn_moves(const std::string& text) {
    std::vector<std::string> moves;
    std::istringstream in(
        text.substr(text.rfind("[Event ") == std::string::npos ? 0 : text.rfind("[Event ")));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '[') continue;
        std::istringstream words(line);
        for (std::string w; words >> w;) {
            if (w == "*" || w == "1-0" || w == "0-1" || w == "1/2-1/2") continue;
            const std::size_t dot = w.rfind('.');
            if (dot != std::string::npos) w = w.substr(dot + 1);
            if (!w.empty()) moves.push_back(w);
        }
    }
    return moves;
}

// The board cell of a square's text ("e2"), on the unturned board.
int cell_of(const std::string& square) {
    return ('8' - square[1]) * 8 + (square[0] - 'a');
}

// The arrow keys that take the cursor from one cell to another.
std::vector<std::string> walk(int from, int to) {
    std::vector<std::string> keys;
    const int rows = to / 8 - from / 8, columns = to % 8 - from % 8;
    add(keys, repeat(rows > 0 ? "Down" : "Up", std::abs(rows)));
    add(keys, repeat(columns > 0 ? "Right" : "Left", std::abs(columns)));
    return keys;
}

// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        const std::string stat = read_file(entry.path() / "stat");
        // pid (command) state ppid ...: the command may hold blanks.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
    }
    return children;
}

bool gone(pid_t pid) {
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// Waits a while for `pid` to be gone: a process killed by another is waited
// for by its parent a moment later.
bool ends(pid_t pid) {
    for (int i = 0; i < 100 && !gone(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return gone(pid);
}

// Ten moves against stockfish at a low strength: the player's (White's)
// moves with the cursor keys, chosen by a short search of our engine, the
// computer's by stockfish after a; the record names it. A game that ends
// sooner (stockfish may mate) ends the moves there.
TEST(Tmux, PlaysTenMovesAgainstStockfish) {
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed: the end-to-end test of the game did not run";
    if (access(STOCKFISH, X_OK) != 0)
        GTEST_SKIP() << STOCKFISH << " is not installed: the game against it did not run";
    Pane pane("--no-intro --panel --pgn game.pgn --engine " + quoted(STOCKFISH) +
              " --engine-option UCI_LimitStrength=true --engine-option UCI_Elo=1350");
    ASSERT_TRUE(pane.wait_for_text("-- MENU --", 30)) << pane.text();
    EXPECT_NE(pane.text().find("Stockfish"), std::string::npos) << "the panel names it";
    const pid_t game = std::stoi(read_file(pane.file("pid")));
    const std::vector<pid_t> engines = children_of(game);
    ASSERT_EQ(engines.size(), 1u);

    const fs::path pgn = pane.file("game.pgn");
    int cursor = cell_of("e2");
    int moves = 0;
    for (int move = 1; move <= 10; ++move) {
        engine::Engine mirror;
        for (const std::string& san : pgn_moves(read_file(pgn))) {
            const auto m = mirror.find_san(san);
            ASSERT_TRUE(m && mirror.play(*m)) << san;
        }
        if (mirror.outcome() != engine::Outcome::none) break;
        engine::Limits limits;
        limits.depth = 4;
        const std::string text = engine::Engine::move_text(mirror.search(limits).best);
        const int from = cell_of(text.substr(0, 2)), to = cell_of(text.substr(2, 2));
        std::vector<std::string> keys = walk(cursor, from);
        keys.push_back("Enter");
        add(keys, walk(from, to));
        keys.push_back("Enter");
        if (move == 1) keys.push_back("a");
        pane.keys(keys);
        // Stockfish answers within the game's budget; its to-square is the
        // player's cursor then.
        // A move of the player's that ends the game gets no answer.
        const std::size_t answered = static_cast<std::size_t>(2 * move);
        const auto ended = [&] {
            return read_file(pgn).find("[Result \"*\"]") == std::string::npos &&
                   pgn_moves(read_file(pgn)).size() == answered - 1;
        };
        ASSERT_TRUE(pane.wait_for(
            [&] { return pgn_moves(read_file(pgn)).size() >= answered || ended(); }, 30))
            << read_file(pgn) << pane.text();
        moves = move;
        if (ended()) break;
        const std::vector<std::string> played = pgn_moves(read_file(pgn));
        ASSERT_EQ(played.size(), answered) << read_file(pgn);
        engine::Engine replay;
        std::string last;
        for (const std::string& san : played) {
            const auto m = replay.find_san(san);
            ASSERT_TRUE(m && replay.play(*m)) << san;
            last = engine::Engine::move_text(*m);
        }
        cursor = cell_of(last.substr(2, 2));
    }
    if (moves < 10) std::printf("the game ended after %d moves\n", moves);
    const std::string record = read_file(pgn);
    EXPECT_NE(record.find("[White \"Player\"]\n[Black \"Stockfish"), std::string::npos) << record;
    EXPECT_EQ(pane.text().find("- ENGINE FAILED -"), std::string::npos) << pane.text();

    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for([&] { return fs::exists(pane.file("after")); }, 10));
    EXPECT_EQ(read_file(pane.file("status")), "0\n");
    EXPECT_TRUE(ends(engines[0])) << "stockfish was left running";
    if (access(PGN_EXTRACT, X_OK) == 0) {
        const std::string theirs = test_support::run(PGN_EXTRACT, {"-s", pgn.string()}).out;
        EXPECT_NE(theirs.find("[Black \"Stockfish"), std::string::npos) << theirs;
        EXPECT_NE(theirs.find(std::to_string(moves) + ". "), std::string::npos) << theirs;
    }
}

// A whole game on a clock, the player's random legal moves typed with m:
// the computer plays Black from the start, answers on its clock to the end of
// the game and never loses on time; the record has the time control and
// every move's clock, and pgn-extract reads it.
TEST(Tmux, PlaysAGameOnTheClockWithTypedMoves) {
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed: the end-to-end test of the game did not run";
    Pane pane("--no-intro --panel --play white --clock 0:20+0 --pgn game.pgn");
    ASSERT_TRUE(pane.wait_for_text("-- MENU --", 30)) << pane.text();
    EXPECT_NE(pane.text().find("Computer: Black"), std::string::npos) << pane.text();
    EXPECT_NE(pane.text().find("Black 0:20"), std::string::npos) << pane.text();

    const fs::path pgn = pane.file("game.pgn");
    engine::Engine mirror;
    pgn::PgnGame game;
    // The game as the file has it, once it is there and whole.
    const auto read_game = [&] {
        std::vector<pgn::PgnGame> games;
        mirror.new_game();
        if (!fs::exists(pgn) || pgn::read_pgn(read_file(pgn), "game.pgn", mirror, games) ||
            games.empty())
            return false;
        game = games.back();
        return true;
    };
    std::mt19937 random(20261225);
    for (std::size_t ply = 0;; ply += 2) {
        ASSERT_LT(ply, 399u) << "the game does not end";
        if (ply > 0) {
            ASSERT_TRUE(read_game()) << read_file(pgn);
        }
        if (game.result != "*" || mirror.outcome() != engine::Outcome::none) break;
        const std::vector<engine::Move> legal = mirror.legal_moves();
        ASSERT_FALSE(legal.empty());
        const engine::Move m = legal[random() % legal.size()];
        pane.keys({"m"});
        pane.keys({engine::Engine::move_text(m)});
        pane.keys({"Enter"});
        // The computer's answer, or the end of the game.
        ASSERT_TRUE(pane.wait_for(
            [&] { return read_game() && (game.moves.size() >= ply + 2 || game.result != "*"); },
            40))
            << read_file(pgn) << pane.text();
    }
    const std::string record = read_file(pgn);
    std::printf("the game ended %s after %zu half-moves\n", game.result.c_str(), game.moves.size());
    EXPECT_NE(game.result, "*") << record;
    EXPECT_EQ(record.find("Black lost on time"), std::string::npos) << record;
    EXPECT_EQ(record.find("Black out of time"), std::string::npos) << record;
    EXPECT_NE(record.find("[White \"Player\"]\n[Black \"Computer\"]"), std::string::npos) << record;
    EXPECT_NE(record.find("[TimeControl \"20+0\"]"), std::string::npos) << record;
    for (std::size_t i = 0; i < game.moves.size(); ++i)
        EXPECT_TRUE(pgn::clock_after(game, i)) << "no clock after move " << i + 1 << "\n" << record;
    if (access(PGN_EXTRACT, X_OK) == 0) {
        const test_support::Outcome theirs = test_support::run(PGN_EXTRACT, {"-s", pgn.string()});
        EXPECT_NE(theirs.out.find(game.moves.back()), std::string::npos) << theirs.out;
        EXPECT_EQ(theirs.err, "") << theirs.err;
    }

    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for([&] { return fs::exists(pane.file("after")); }, 10));
    EXPECT_EQ(read_file(pane.file("status")), "0\n");
}

// An engine that answers a move that is not legal, and one that ends when
// asked for a move: each is reported, and the player moves on.
TEST(Tmux, AFailingEngineIsReportedAndTheGameGoesOn) {
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed: the end-to-end test of the game did not run";
    for (const char* behaviour : {"play e1e8", "exit-at-go"}) {
        SCOPED_TRACE(behaviour);
        const fs::path dir =
            fs::temp_directory_path() / ("chess-e2e-engine-" + std::to_string(getpid()));
        fs::create_directories(dir);
        Pane pane("--no-intro --pgn game.pgn --engine " +
                  quoted(std::string(FAKE_ENGINE) + " " + dir.string() + " " + behaviour));
        ASSERT_TRUE(pane.wait_for_text("-- MENU --", 30)) << pane.text();
        const pid_t engine = std::stoi(read_file(dir / "pid"));
        // e2e4, then the computer to play Black.
        pane.keys({"Enter", "Up", "Up", "Enter", "a"});
        ASSERT_TRUE(pane.wait_for_text("- ENGINE FAILED -", 10)) << pane.text();
        EXPECT_TRUE(ends(engine));
        // The player plays Black: e7e5 from d7.
        pane.keys({"Right", "Enter", "Down", "Down", "Enter"});
        const fs::path pgn = pane.file("game.pgn");
        ASSERT_TRUE(pane.wait_for(
            [&] { return read_file(pgn).find("1. e4 e5 *") != std::string::npos; }, 10))
            << read_file(pgn) << pane.text();
        EXPECT_NE(read_file(pgn).find("[Black \"Player\"]"), std::string::npos) << read_file(pgn);
        pane.keys({"Escape"});
        ASSERT_TRUE(pane.wait_for([&] { return fs::exists(pane.file("after")); }, 10));
        EXPECT_EQ(read_file(pane.file("status")), "0\n");
        fs::remove_all(dir);
    }
}

// Every way out ends the engine: Esc while it waits, Ctrl-C, SIGTERM and
// SIGHUP while it thinks (this one never answers, nor ends before it is killed).
TEST(Tmux, NoEngineIsLeftBehind) {
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed: the end-to-end test of the game did not run";
    const fs::path dir =
        fs::temp_directory_path() / ("chess-e2e-engine-" + std::to_string(getpid()));
    fs::create_directories(dir);
    Pane pane("--no-intro --engine " +
                  quoted(std::string(FAKE_ENGINE) + " " + dir.string() + " mute-at-go"),
              4);
    std::string game;
    // The next run's game and its engine. The screen of the run before stays
    // until the game has taken the terminal, a moment after it started the
    // engine.
    const auto next_run = [&](pid_t& engine) {
        const std::string old = game;
        std::vector<pid_t> children;
        if (!pane.wait_for(
                [&] {
                    game = read_file(pane.file("pid"));
                    if (game.empty() || game == old) return false;
                    children = children_of(std::stoi(game));
                    return children.size() == 1 &&
                           pane.text().find("-- MENU --") != std::string::npos;
                },
                30))
            return false;
        engine = children[0];
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return true;
    };
    // The searches asked of the engines so far.
    const auto searches = [&] {
        const std::string log = read_file(dir / "log");
        std::size_t n = 0;
        for (std::size_t at = log.find("go movetime"); at != std::string::npos;
             at = log.find("go movetime", at + 1))
            ++n;
        return n;
    };
    const auto status = [&](const char* name) {
        return pane.wait_for([&] { return fs::exists(pane.file(name)); }, 10)
                   ? read_file(pane.file(name))
                   : std::string("none");
    };
    pid_t engine = 0;
    ASSERT_TRUE(next_run(engine)) << pane.text();
    pane.keys({"Escape"});
    EXPECT_EQ(status("status"), "0\n");
    EXPECT_TRUE(ends(engine)) << "after Esc";

    ASSERT_TRUE(next_run(engine)) << pane.text();
    pane.keys({"Enter", "Up", "Up", "Enter", "a"});
    // It thinks: its log has the search asked of it.
    ASSERT_TRUE(pane.wait_for([&] { return searches() == 1; }, 10));
    pane.keys({"C-c"});
    // Well before the engine's time is out.
    ASSERT_TRUE(pane.wait_for([&] { return fs::exists(pane.file("status2")); }, 4));
    EXPECT_EQ(read_file(pane.file("status2")), "130\n");
    EXPECT_TRUE(ends(engine)) << "after Ctrl-C";

    // An end signal to the game: its run's status file, the status.
    const struct {
        int signal;
        const char* file;
        const char* status;
    } ends_by[] = {{SIGTERM, "status3", "143\n"}, {SIGHUP, "status4", "129\n"}};
    std::size_t asked = 1;
    for (const auto& by : ends_by) {
        SCOPED_TRACE(by.file);
        ASSERT_TRUE(next_run(engine)) << pane.text();
        pane.keys({"Enter", "Up", "Up", "Enter", "a"});
        ++asked;
        ASSERT_TRUE(pane.wait_for([&] { return searches() == asked; }, 10));
        kill(std::stoi(game), by.signal);
        ASSERT_TRUE(pane.wait_for([&] { return fs::exists(pane.file(by.file)); }, 4));
        EXPECT_EQ(read_file(pane.file(by.file)), by.status);
        EXPECT_TRUE(ends(engine)) << "after signal " << by.signal;
    }
    fs::remove_all(dir);
}

} // namespace

// Chess960 on a real terminal: start position 3 (BQNNRKRB), White castling
// short by the king onto its rook's square, Black long by the king to c8,
// both with the cursor; the panel names the start position, and pgn-extract
// reads the file to the same final position.
TEST(Tmux, Chess960GameCastlesOnBothSidesWithTheCursor) {
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed: the end-to-end test of the game did not run";
    Pane pane("--chess960 3 --no-intro --panel --pgn game.pgn");
    const fs::path pgn = pane.file("game.pgn");
    ASSERT_TRUE(pane.wait_for_text("Chess960 #3", 30)) << pane.text();
    ASSERT_TRUE(pane.wait_for_text("-- MENU --", 30)) << pane.text();
    EXPECT_EQ(pane.screen().row_text(13).substr(27, 24), " B  Q  N  N  R  K  R  B ");
    // The cursors start on e2 (White) and d7 (Black).
    std::vector<std::string> keys = {"Down", "Right", "Enter", "Right", "Enter"}; // f1 g1: O-O
    add(keys, {"Up", "Left", "Enter", "Down", "Down", "Left", "Enter"});          // c8 b6
    add(keys, {"Left", "Left", "Left", "Left", "Enter", "Up", "Up", "Right", "Enter"});   // c1 d3
    add(keys, {"Up", "Up", "Right", "Right", "Enter", "Down", "Down", "Right", "Enter"}); // d8 e6
    add(keys, {"Down", "Down", "Enter", "Up", "Up", "Left", "Enter"});                    // d1 c3
    add(keys, {"Up", "Up", "Right", "Enter", "Left", "Left", "Left", "Enter"}); // f8 c8: O-O-O
    pane.keys(keys);
    ASSERT_TRUE(pane.wait_for(
        [&] { return read_file(pgn).find("3. Nc3 O-O-O *") != std::string::npos; }, 30))
        << pane.text() << read_file(pgn);
    ASSERT_TRUE(pane.wait_for_text("3. Nc3     O-O-O", 10)) << pane.text();
    EXPECT_EQ(pane.screen().row_text(6).substr(27, 24), " B  Q  K  R        R  B ");
    EXPECT_EQ(pane.screen().row_text(13).substr(27, 24), " B  Q        R  R  K  B ");
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for([&] { return fs::exists(pane.file("after")); }, 10));
    EXPECT_EQ(read_file(pane.file("status")), "0\n");
    const std::string text = read_file(pgn);
    for (const char* tag :
         {"[Event \"Casual Chess960 game #3\"]\n", "[Variant \"Chess960\"]\n", "[SetUp \"1\"]\n",
          "[FEN \"bqnnrkrb/pppppppp/8/8/8/8/PPPPPPPP/BQNNRKRB w KQkq - 0 1\"]\n"})
        EXPECT_NE(text.find(tag), std::string::npos) << tag << text;
    EXPECT_NE(text.find("\n1. O-O Nb6 2. Nd3 Ne6 3. Nc3 O-O-O *\n"), std::string::npos) << text;

    if (access(PGN_EXTRACT, X_OK) != 0) {
        std::printf("%s is not installed: the file was not read by another program\n", PGN_EXTRACT);
        return;
    }
    // pgn-extract plays the moves itself: its position after the last one.
    const test_support::Outcome theirs =
        test_support::run(PGN_EXTRACT, {"-s", "--fencomments", pgn.string()});
    EXPECT_EQ(theirs.status, 0) << theirs.err;
    EXPECT_EQ(theirs.err, "");
    EXPECT_NE(theirs.out.find("bqkr2rb/pppppppp/1n2n3/8/8/2NN4/PPPPPPPP/BQ2RRKB w - - 6 4 } *"),
              std::string::npos)
        << theirs.out;
}

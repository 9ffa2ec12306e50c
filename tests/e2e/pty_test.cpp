// The built game on pseudo-terminals, started at the board with --no-intro:
// its board as it reaches the terminal, and Ctrl-Z and end requests while
// the computer thinks.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "pty_checks.h"

using namespace console_test;

namespace {

namespace fs = std::filesystem;

// The game on a pseudo-terminal, started in a directory of its own with an
// empty book, so that the computer searches from the first move.
struct GameOnPty {
    GameOnPty() {
        dir = fs::path(::testing::TempDir()) / ("game_pty_" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "book.txt");
        p = std::make_unique<PtyProcess>(CHESS_PATH, std::vector<std::string>{"--no-intro"},
                                         PtyProcess::Options{.dir = dir.string()});
    }
    ~GameOnPty() {
        p.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // The board beside the menu, its whole first frame read: a frame may
    // reach the terminal in more than one read, split anywhere, even inside
    // an escape sequence (which then reads as unknown until its end comes).
    bool at_the_board() {
        return p->read_until([](const std::string& out) {
            const Vt vt = shown(out);
            return vt.unknown().empty() && vt.row_text(6).find("-- MENU --") != std::string::npos &&
                   vt.row_text(13).substr(27, 24) == " R  N  B  Q  K  B  N  R " &&
                   vt.row_text(18).substr(12, 11) == "( ) ( ) ( )";
        });
    }
    // The eight board rows as the terminal shows them; with `given_back`, as
    // it showed them when the game last gave the terminal back (before the
    // screen scrolled up for the shell's line).
    std::string board_rows(bool given_back = false) const {
        const std::string& out = p->output();
        const Vt vt = shown(given_back ? out.substr(0, out.rfind("\x1b[?7h")) : out);
        std::string rows;
        for (int r = 6; r <= 13; ++r) rows += vt.row_text(r).substr(27, 24);
        return rows;
    }
    // At the board, sets a depth the search cannot reach in its budget and
    // lets the computer play White; returns once it has thought for a fifth
    // of a second of processor time. `before_move` keeps the board as it was.
    bool computer_thinking() {
        if (!p->started() || !at_the_board()) return false;
        before_move = board_rows();
        p->send("d30\ra");
        const long before = cpu_ticks(p->pid());
        const long fifth = sysconf(_SC_CLK_TCK) / 5;
        return p->read_until(
            [&](const std::string&) { return cpu_ticks(p->pid()) - before >= fifth; });
    }

    fs::path dir;
    std::unique_ptr<PtyProcess> p;
    std::string before_move;
};

TEST(GameTerminal, DrawsTheInitialBoard) {
    GameOnPty game;
    PtyProcess& p = *game.p;
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(game.at_the_board()) << p.output();
    const Vt vt = shown(p.output());
    EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
    // Light cells on red, dark on blue, the cursor on e2 light gray; the
    // pieces light blue and light red, dark gray on the cursor.
    const Cells cells[] = {
        {28, 6, " R ", 9, 4}, {40, 12, " P ", 8, 7}, {49, 13, " R ", 12, 4},
        {31, 6, " N ", 9, 1}, {28, 8, "   ", -2, 4}, {40, 13, " K ", 12, 1},
    };
    expect_cells(vt, cells);
    EXPECT_EQ(vt.row_text(6).substr(27, 24), " R  N  B  Q  K  B  N  R ");
    // The cursor's square spelled out large: e, with "(" light blue and ")"
    // dark gray.
    EXPECT_EQ(vt.row_text(18).substr(12, 11), "( ) ( ) ( )");
    EXPECT_EQ(vt.at(13, 18).fg, 9);
    EXPECT_EQ(vt.at(15, 18).fg, 8);
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
    expect_given_back(p);
    // The last screen stays in place.
    EXPECT_EQ(shown(p.output()).row_text(5).substr(27, 24), " R  N  B  Q  K  B  N  R ");
}

// Ctrl-Z while the computer thinks stops the game at the search's next clock
// check, not after its move: the terminal is given back at once. After fg the
// game is in raw mode with the screen painted again, the search goes on and
// its move is played, and the game then waits for a key without spinning.
TEST(GameTerminal, CtrlZWhileTheComputerThinks) {
    if (cpu_ticks(getpid()) < 0) GTEST_SKIP() << "no /proc: the processor time cannot be read";
    GameOnPty game;
    PtyProcess& p = *game.p;
    ASSERT_TRUE(game.computer_thinking()) << p.output();
    const std::string& before_move = game.before_move;

    const long asked = cpu_ticks(p.pid());
    const std::size_t sent = p.output().size();
    p.send("\x1a");
    // Stopped, and what it wrote before it stopped (the terminal given back)
    // read: the two may come in either order.
    ASSERT_TRUE(p.read_until([&](const std::string& out) {
        return process_state(p.pid()) == 'T' && out.find("\x1b[?7h", sent) != std::string::npos;
    }));
    // The search would go on for the rest of its 5 s budget before the move.
    EXPECT_LT(cpu_ticks(p.pid()) - asked, 2 * sysconf(_SC_CLK_TCK));
    EXPECT_TRUE(same_modes(p.modes(), p.original_modes()));
    EXPECT_EQ(game.board_rows(true), before_move) << "stopped after the move";

    const std::size_t suspended = p.output().rfind("\x1b[?7h");
    ASSERT_NE(suspended, std::string::npos);
    ASSERT_TRUE(resumed_and_repainted(p, suspended));
    EXPECT_TRUE(raw(p.modes()));
    ASSERT_TRUE(p.read_until([&](const std::string&) {
        return game.board_rows() != before_move && process_state(p.pid()) == 'S';
    })) << p.output();
    EXPECT_TRUE(raw(p.modes()));
    EXPECT_LT(idle_load(p), 0.3);
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
    expect_given_back(p);
}

// An end request while the computer thinks ends the game at the search's next
// clock check, with the terminal given back.
TEST(GameTerminal, EndRequestWhileTheComputerThinks) {
    if (cpu_ticks(getpid()) < 0) GTEST_SKIP() << "no /proc: the processor time cannot be read";
    const struct {
        const char* what;
        int sig;
        const char* key; // typed, or nullptr to send the signal
    } cases[] = {
        {"Ctrl-C", SIGINT, "\x03"},
        {"SIGTERM", SIGTERM, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameOnPty game;
        PtyProcess& p = *game.p;
        ASSERT_TRUE(game.computer_thinking()) << p.output();
        const std::string& before_move = game.before_move;
        const long asked = cpu_ticks(p.pid());
        long last = asked;
        if (c.key)
            p.send(c.key);
        else
            p.signal_program(c.sig);
        // The processor time used until the end, read while the process lasts.
        ASSERT_TRUE(p.read_until([&](const std::string&) {
            const long now = cpu_ticks(p.pid());
            if (now < 0) return true;
            last = now;
            return false;
        }));
        EXPECT_LT(last - asked, 2 * sysconf(_SC_CLK_TCK));
        EXPECT_EQ(p.wait(), 128 + c.sig);
        EXPECT_EQ(game.board_rows(true), before_move) << "ended after the move";
        expect_given_back(p);
    }
}

} // namespace

// The real terminal path, run on pseudo-terminals: what reaches the terminal,
// keys through it, and the terminal given back on every way out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "pty.h"
#include "vt.h"

using console_test::PtyProgram;
using console_test::Vt;

namespace {

const std::string program = CONSOLE_PTY_PROGRAM;

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

bool raw(const termios& t) {
    return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO) && (t.c_lflag & ISIG) &&
           !(t.c_iflag & ICRNL);
}

Vt shown(const std::string& output) {
    Vt vt;
    vt.feed(output);
    return vt;
}

// True once the terminal shows `text` at the start of `row`.
auto row_starts(int row, const std::string& text) {
    return [=](const std::string& out) { return shown(out).row_text(row).rfind(text, 0) == 0; };
}

// The initial board is on the screen and the program waits for keys.
void expect_ready(PtyProgram& p) {
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.read_until(row_starts(25, "ready"))) << p.output();
    EXPECT_TRUE(raw(p.modes()));
}

void expect_given_back(const PtyProgram& p, bool modes = true) {
    if (modes) {
        EXPECT_TRUE(same_modes(p.modes(), p.original_modes()));
    }
    const Vt vt = shown(p.output());
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_FALSE(vt.alternate_screen());
    EXPECT_TRUE(vt.autowrap());
    EXPECT_TRUE(vt.default_colours());
    // A fresh line below the drawn screen, which scrolled up by one row.
    EXPECT_EQ(vt.column(), 1);
    EXPECT_EQ(vt.row(), 25);
    EXPECT_EQ(vt.row_text(25), std::string(80, ' '));
}

// The processor time (user and system) the process has used, in clock ticks;
// -1 where the system does not tell.
long cpu_ticks(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return -1;
    char text[1024];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // The fields after the command name, which is in parentheses: state is
    // the first, user and system time the 12th and 13th.
    const char* p = std::strrchr(text, ')');
    if (!p) return -1;
    long utime = 0, stime = 0;
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime,
                    &stime) != 2)
        return -1;
    return utime + stime;
}

// The share of one processor the program uses over about a second of
// waiting for a key.
double idle_load(const PtyProgram& p) {
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    const auto before = std::chrono::steady_clock::now();
    const long used_before = cpu_ticks(p.pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long used = cpu_ticks(p.pid()) - used_before;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    return static_cast<double>(used) / static_cast<double>(ticks_per_second) / seconds;
}

// The process's state letter (R running, S sleeping, T stopped), or 0.
char process_state(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char text[1024];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    const char* p = std::strrchr(text, ')');
    return p && p[1] == ' ' ? p[2] : 0;
}

// The game itself on a pseudo-terminal, started in a directory of its own
// with an empty book, so that the computer searches from the first move.
struct GameOnPty {
    GameOnPty() {
        char here[4096];
        if (!getcwd(here, sizeof here)) return;
        dir = ::testing::TempDir() + "game_pty_" + std::to_string(getpid());
        mkdir(dir.c_str(), 0700);
        std::fclose(std::fopen((dir + "/book.txt").c_str(), "w"));
        if (chdir(dir.c_str()) != 0) return;
        p = std::make_unique<PtyProgram>(CHESS_PATH, std::vector<std::string>{},
                                         PtyProgram::Options{});
        [[maybe_unused]] const int back = chdir(here);
    }
    ~GameOnPty() {
        p.reset();
        std::remove((dir + "/book.txt").c_str());
        rmdir(dir.c_str());
    }
    // Past both title screens to the board: a title drops the keys that come
    // before its last wait, so a key is pressed until the menu shows.
    bool to_the_board() {
        for (int i = 0; i < 120; ++i) {
            if (p->read_until(
                    [](const std::string& out) {
                        return shown(out).row_text(6).find("-- MENU --") != std::string::npos;
                    },
                    500))
                return true;
            p->send(" ");
        }
        return false;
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
    // Sets a depth the search cannot reach in its budget and lets the
    // computer play White; returns once it has thought for a fifth of a
    // second of processor time.
    bool computer_thinking() {
        p->send("d30\ra");
        const long before = cpu_ticks(p->pid());
        const long fifth = sysconf(_SC_CLK_TCK) / 5;
        return p->read_until(
            [&](const std::string&) { return cpu_ticks(p->pid()) - before >= fifth; });
    }

    std::string dir;
    std::unique_ptr<PtyProgram> p;
};

// Sends SIGCONT to a program that gave the terminal back at `suspended` in its
// output until it has come back (wrap off again) and painted the whole screen.
// A SIGCONT that comes before the program has stopped itself does nothing.
bool resumed_and_repainted(PtyProgram& p, std::size_t suspended) {
    return p.read_until([&](const std::string& out) {
        const std::size_t back = out.find("\x1b[?7l", suspended);
        if (back != std::string::npos) return out.find("\x1b[2J", back) != std::string::npos;
        p.signal_program(SIGCONT);
        return false;
    });
}

// Stops the program with Ctrl-Z and sends SIGCONT until it has come back and
// painted the screen again.
void suspend_and_resume(PtyProgram& p) {
    p.send("\x1a");
    ASSERT_TRUE(p.read_until("\x1b[?7h"));
    const std::size_t suspended = p.output().rfind("\x1b[?7h");
    ASSERT_TRUE(resumed_and_repainted(p, suspended));
    ASSERT_TRUE(p.read_until(row_starts(25, "ready")));
}

TEST(Terminal, DrawsTheInitialBoard) {
    PtyProgram p(program, {}, {});
    expect_ready(p);
    const Vt vt = shown(p.output());
    EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
    EXPECT_FALSE(vt.autowrap());
    EXPECT_FALSE(vt.cursor_visible());
    const struct {
        int column, row;
        const char* text;
        int fg, bg;
    } cells[] = {
        {28, 6, " R ", 9, 4}, {40, 12, " P ", 8, 7}, {49, 13, " R ", 12, 4},
        {31, 6, " N ", 9, 1}, {28, 8, "   ", -2, 4}, {40, 13, " K ", 12, 1},
    };
    for (const auto& c : cells) {
        for (int i = 0; i < 3; ++i) {
            const auto& cell = vt.at(c.column + i, c.row);
            EXPECT_EQ(cell.glyph, std::string(1, c.text[i])) << c.column << "," << c.row;
            EXPECT_EQ(cell.bg, c.bg) << c.column << "," << c.row;
            if (cell.glyph != " ") {
                EXPECT_EQ(cell.fg, c.fg) << c.column << "," << c.row;
            }
        }
    }
    EXPECT_EQ(vt.row_text(6).substr(27, 24), " R  N  B  Q  K  B  N  R ");
    EXPECT_EQ(vt.row_text(18).substr(12, 11), "( ) ( ) ( )");
    EXPECT_EQ(vt.at(13, 18).fg, 9);
    EXPECT_EQ(vt.at(15, 18).fg, 8);
    EXPECT_EQ(vt.row_text(2).substr(0, 18), "\u2554\u2550\u2557\u2551\u255a\u255d");
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
    expect_given_back(p);
    // The last screen stays in place.
    EXPECT_EQ(shown(p.output()).row_text(5).substr(27, 24), " R  N  B  Q  K  B  N  R ");
}

TEST(Terminal, KeepsWhatTheTerminalShowedInItsScrollback) {
    // The first bytes push every row the terminal shows up and out of the
    // screen before anything is drawn.
    PtyProgram p(program, {}, {});
    expect_ready(p);
    const std::string& out = p.output();
    std::string away = "\x1b[25;1H";
    for (int i = 0; i < 25; ++i) away += "\r\n"; // the terminal's output adds the CR
    EXPECT_EQ(out.rfind(away + "\x1b[H", 0), 0u) << out.substr(0, 40);
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
}

TEST(Terminal, AsciiWhenTheLocaleIsNotUtf8) {
    PtyProgram p(program, {}, {.locale = "C"});
    expect_ready(p);
    EXPECT_EQ(shown(p.output()).row_text(2).substr(0, 6), "+=+|++");
    for (const char b : p.output()) ASSERT_LT(static_cast<unsigned char>(b), 0x80);
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
}

TEST(Terminal, EveryWayOutGivesTheTerminalBack) {
    enum class Way { keys, signal, end_of_input };
    const struct {
        const char* name;
        Way way;
        const char* keys;
        int sig;
        int status;
    } cases[] = {
        {"Esc", Way::keys, "\x1b", 0, 0},
        {"Ctrl-C", Way::keys, "\x03", 0, 128 + SIGINT},
        {"Ctrl-backslash", Way::keys, "\x1c", 0, 128 + SIGQUIT},
        {"SIGINT", Way::signal, "", SIGINT, 128 + SIGINT},
        {"SIGTERM", Way::signal, "", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", Way::signal, "", SIGHUP, 128 + SIGHUP},
        {"exception", Way::keys, "x", 0, 128 + SIGABRT},
        {"end of input", Way::end_of_input, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyProgram p(program, {}, {.controlling = c.way != Way::end_of_input});
        expect_ready(p);
        if (c.way == Way::keys) p.send(c.keys);
        if (c.way == Way::signal) p.signal_program(c.sig);
        if (c.way == Way::end_of_input) p.close_input();
        EXPECT_EQ(p.wait(), c.status);
        // Without its keyboard terminal there are no modes left to check.
        expect_given_back(p, c.way != Way::end_of_input);
    }
}

TEST(Terminal, KeysArriveDecoded) {
    PtyProgram p(program, {}, {});
    expect_ready(p);
    const struct {
        const char* bytes;
        const char* shown;
    } steps[] = {
        {"\x1b[A", "key 72 #2"}, {"\x1bOD", "key 75 #4"},  {"\r", "key 13 #5"},
        {"\n", "key 13 #6"},     {"\x1b[5~", "key 73 #8"}, {"\x1b[<0;3;4M", "key 255 #10"},
        {"r", "key 114 #11"},    {"\x7f", "key 8 #12"},
    };
    for (const auto& s : steps) {
        p.send(s.bytes);
        ASSERT_TRUE(p.read_until(row_starts(24, s.shown))) << s.shown;
    }
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
}

TEST(Terminal, RepaintsOnCtrlLAndOnResize) {
    PtyProgram p(program, {}, {});
    expect_ready(p);
    for (const bool resize : {false, true}) {
        SCOPED_TRACE(resize ? "resize" : "Ctrl-L");
        const std::size_t from = p.output().size();
        if (resize)
            p.resize(100, 30);
        else
            p.send("\x0c");
        // The whole screen comes again, from a cleared terminal.
        ASSERT_TRUE(p.read_until([&](const std::string& out) {
            return out.find("\x1b[2J", from) != std::string::npos &&
                   shown(out.substr(from)).row_text(25).rfind("ready", 0) == 0;
        }));
        const Vt vt = shown(p.output().substr(from));
        EXPECT_EQ(vt.row_text(6).substr(27, 24), " R  N  B  Q  K  B  N  R ");
        EXPECT_EQ(vt.at(40, 12).bg, 7);
    }
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
}

TEST(Terminal, WaitsForALargerWindow) {
    PtyProgram p(program, {}, {.columns = 60, .rows = 20});
    ASSERT_TRUE(p.read_until("The game needs a terminal of 80 x 25;"));
    ASSERT_TRUE(p.read_until("this one is 60 x 20."));
    EXPECT_TRUE(raw(p.modes()));
    p.resize(70, 25);
    ASSERT_TRUE(p.read_until("this one is 70 x 25."));
    p.resize(80, 25);
    ASSERT_TRUE(p.read_until(row_starts(25, "ready")));
    EXPECT_EQ(shown(p.output()).row_text(6).substr(27, 24), " R  N  B  Q  K  B  N  R ");
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
    expect_given_back(p);
}

TEST(Terminal, LeavesATooSmallWindowWithAMessage) {
    PtyProgram p(program, {}, {.columns = 79, .rows = 30});
    ASSERT_TRUE(p.read_until("this one is 79 x 30."));
    p.send("q");
    EXPECT_EQ(p.wait(), 1);
    expect_given_back(p);
    const std::string& out = p.output();
    const std::size_t back = out.rfind("\x1b[?7h");
    ASSERT_NE(back, std::string::npos);
    EXPECT_NE(out.find("The game needs a terminal of 80 x 25; this one is 79 x 30.", back),
              std::string::npos);
}

TEST(Terminal, CtrlZSuspendsAndTheGameComesBack) {
    PtyProgram p(program, {}, {});
    expect_ready(p);
    p.send("\x1a");
    ASSERT_TRUE(p.read_until("\x1b[?7h"));
    ASSERT_TRUE(p.read_until(
        [&](const std::string&) { return same_modes(p.modes(), p.original_modes()); }));
    expect_given_back(p);
    // The modes come back just before the program stops itself; a SIGCONT in
    // between does nothing, so it is sent until the program is back and has
    // painted the screen again.
    const std::size_t suspended = p.output().rfind("\x1b[?7h");
    ASSERT_TRUE(resumed_and_repainted(p, suspended));
    ASSERT_TRUE(p.read_until(row_starts(25, "ready")));
    EXPECT_TRUE(raw(p.modes()));
    p.send("\x1b[B");
    ASSERT_TRUE(p.read_until(row_starts(24, "key 80 #2")));
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
    expect_given_back(p);
}

// After any sequence of signals a key wait sleeps: a byte a signal left in the
// wake pipe must not make every later wait return at once.
TEST(Terminal, WaitsForKeysWithoutSpinningAfterSignals) {
    if (cpu_ticks(getpid()) < 0) GTEST_SKIP() << "no /proc: the processor time cannot be read";
    const struct {
        const char* what;
        std::function<void(PtyProgram&)> signals;
    } cases[] = {
        {"nothing", [](PtyProgram&) {}},
        {"Ctrl-Z and SIGCONT", [](PtyProgram& p) { suspend_and_resume(p); }},
        {"Ctrl-Z twice",
         [](PtyProgram& p) {
             suspend_and_resume(p);
             suspend_and_resume(p);
         }},
        {"a SIGCONT while running",
         [](PtyProgram& p) {
             p.signal_program(SIGCONT);
             p.send("\x1b[B");
             ASSERT_TRUE(p.read_until(row_starts(24, "key 80")));
         }},
        {"a resize",
         [](PtyProgram& p) {
             p.resize(100, 30);
             p.send("\x1b[B");
             ASSERT_TRUE(p.read_until(row_starts(24, "key 80")));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PtyProgram p(program, {}, {});
        expect_ready(p);
        c.signals(p);
        // Busy, the program would use a whole processor; waiting, next to none.
        EXPECT_LT(idle_load(p), 0.3);
        p.send("\x1b[B");
        ASSERT_TRUE(p.read_until(row_starts(24, "key 80")));
        p.send("\x1b");
        EXPECT_EQ(p.wait(), 0);
    }
}

// Ctrl-Z while the computer thinks stops the game at the search's next clock
// check, not after its move: the terminal is given back at once. After fg the
// game is in raw mode with the screen painted again, the search goes on and
// its move is played, and the game then waits for a key without spinning.
TEST(Terminal, CtrlZWhileTheComputerThinks) {
    if (cpu_ticks(getpid()) < 0) GTEST_SKIP() << "no /proc: the processor time cannot be read";
    GameOnPty game;
    PtyProgram& p = *game.p;
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(game.to_the_board()) << p.output();
    const std::string before_move = game.board_rows();
    ASSERT_TRUE(game.computer_thinking());

    const long asked = cpu_ticks(p.pid());
    p.send("\x1a");
    ASSERT_TRUE(p.read_until([&](const std::string&) { return process_state(p.pid()) == 'T'; }));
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
TEST(Terminal, EndRequestWhileTheComputerThinks) {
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
        PtyProgram& p = *game.p;
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(game.to_the_board()) << p.output();
        const std::string before_move = game.board_rows();
        ASSERT_TRUE(game.computer_thinking());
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

TEST(Terminal, EndSignalReachesWorkWithoutConsoleCalls) {
    PtyProgram p(program, {}, {});
    expect_ready(p);
    p.send("b");
    ASSERT_TRUE(p.read_until(row_starts(24, "busy")));
    p.signal_program(SIGTERM);
    EXPECT_EQ(p.wait(), 128 + SIGTERM);
    expect_given_back(p);
}

TEST(Terminal, RefusesInputThatIsNotATerminal) {
    const std::string command = program + " </dev/null 2>&1";
    FILE* f = popen(command.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string out;
    char buf[256];
    while (const std::size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    const int status = pclose(f);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(out, "The game reads its keys from a terminal; standard input is not one.\n");
}

} // namespace

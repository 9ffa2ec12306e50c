// The real terminal path, run on pseudo-terminals: what reaches the terminal,
// keys through it, and the terminal given back on every way out.
#include <gtest/gtest.h>

#include <functional>

#include "pty_checks.h"
#include "support/process.h"

using namespace console_test;

namespace {

const std::string program = CONSOLE_PTY_PROGRAM;

// The picture is on the screen and the program waits for keys.
void expect_ready(PtyProcess& p) {
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.read_until(row_starts(25, "ready"))) << p.output();
    EXPECT_TRUE(raw(p.modes()));
}

// Stops the program with Ctrl-Z and sends SIGCONT until it has come back and
// painted the screen again.
void suspend_and_resume(PtyProcess& p) {
    p.send("\x1a");
    ASSERT_TRUE(p.read_until("\x1b[?7h"));
    const std::size_t suspended = p.output().rfind("\x1b[?7h");
    ASSERT_TRUE(resumed_and_repainted(p, suspended));
    ASSERT_TRUE(p.read_until(row_starts(25, "ready")));
}

TEST(Terminal, DrawsThePicture) {
    PtyProcess p(program, {}, {});
    expect_ready(p);
    const Vt vt = shown(p.output());
    EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
    EXPECT_FALSE(vt.autowrap());
    EXPECT_FALSE(vt.cursor_visible());
    const Cells cells[] = {
        {28, 6, " A ", 9, 4}, {40, 12, " X ", 8, 7}, {49, 13, " Z ", 12, 4},
        {31, 6, " B ", 9, 1}, {28, 8, "   ", -2, 4}, {40, 13, " Y ", 12, 1},
    };
    expect_cells(vt, cells);
    EXPECT_EQ(vt.row_text(6).substr(27, 24), " A  B  C  D  E  F  G  H ");
    EXPECT_EQ(vt.row_text(18).substr(12, 11), "( ) ( ) ( )");
    EXPECT_EQ(vt.at(13, 18).fg, 9);
    EXPECT_EQ(vt.at(15, 18).fg, 8);
    EXPECT_EQ(vt.row_text(2).substr(0, 18), "\u2554\u2550\u2557\u2551\u255a\u255d");
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
    expect_given_back(p);
    // The last screen stays in place.
    EXPECT_EQ(shown(p.output()).row_text(5).substr(27, 24), " A  B  C  D  E  F  G  H ");
}

TEST(Terminal, KeepsWhatTheTerminalShowedInItsScrollback) {
    // The first bytes push every row the terminal shows up and out of the
    // screen before anything is drawn.
    PtyProcess p(program, {}, {});
    expect_ready(p);
    const std::string& out = p.output();
    std::string away = "\x1b[25;1H";
    for (int i = 0; i < 25; ++i) away += "\r\n"; // the terminal's output adds the CR
    EXPECT_EQ(out.rfind(away + "\x1b[H", 0), 0u) << out.substr(0, 40);
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
}

TEST(Terminal, AsciiWhenTheLocaleIsNotUtf8) {
    PtyProcess p(program, {}, {.locale = "C"});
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
        PtyProcess p(program, {}, {.controlling = c.way != Way::end_of_input});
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
    PtyProcess p(program, {}, {});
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
    PtyProcess p(program, {}, {});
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
        EXPECT_EQ(vt.row_text(6).substr(27, 24), " A  B  C  D  E  F  G  H ");
        EXPECT_EQ(vt.at(40, 12).bg, 7);
    }
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
}

TEST(Terminal, WaitsForALargerWindow) {
    PtyProcess p(program, {}, {.columns = 60, .rows = 20});
    ASSERT_TRUE(p.read_until("The game needs a terminal of 80 x 25;"));
    ASSERT_TRUE(p.read_until("this one is 60 x 20."));
    EXPECT_TRUE(raw(p.modes()));
    p.resize(70, 25);
    ASSERT_TRUE(p.read_until("this one is 70 x 25."));
    p.resize(80, 25);
    ASSERT_TRUE(p.read_until(row_starts(25, "ready")));
    EXPECT_EQ(shown(p.output()).row_text(6).substr(27, 24), " A  B  C  D  E  F  G  H ");
    p.send("\x1b");
    EXPECT_EQ(p.wait(), 0);
    expect_given_back(p);
}

TEST(Terminal, LeavesATooSmallWindowWithAMessage) {
    PtyProcess p(program, {}, {.columns = 79, .rows = 30});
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
    PtyProcess p(program, {}, {});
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
        std::function<void(PtyProcess&)> signals;
    } cases[] = {
        {"nothing", [](PtyProcess&) {}},
        {"Ctrl-Z and SIGCONT", [](PtyProcess& p) { suspend_and_resume(p); }},
        {"Ctrl-Z twice",
         [](PtyProcess& p) {
             suspend_and_resume(p);
             suspend_and_resume(p);
         }},
        {"a SIGCONT while running",
         [](PtyProcess& p) {
             p.signal_program(SIGCONT);
             p.send("\x1b[B");
             ASSERT_TRUE(p.read_until(row_starts(24, "key 80")));
         }},
        {"a resize",
         [](PtyProcess& p) {
             p.resize(100, 30);
             p.send("\x1b[B");
             ASSERT_TRUE(p.read_until(row_starts(24, "key 80")));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PtyProcess p(program, {}, {});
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

TEST(Terminal, EndSignalReachesWorkWithoutConsoleCalls) {
    PtyProcess p(program, {}, {});
    expect_ready(p);
    p.send("b");
    ASSERT_TRUE(p.read_until(row_starts(24, "busy")));
    p.signal_program(SIGTERM);
    EXPECT_EQ(p.wait(), 128 + SIGTERM);
    expect_given_back(p);
}

TEST(Terminal, RefusesInputThatIsNotATerminal) {
    const test_support::Outcome r = test_support::run(program, {}, "", {.merge_errors = true});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "The game reads its keys from a terminal; standard input is not one.\n");
}

} // namespace

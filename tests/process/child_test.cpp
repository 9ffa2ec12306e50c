// A child program on pipes: its command's words, its lines both ways with
// their limits, and its end, which leaves nothing running.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "process/child.h"

namespace {

using process::Child;
using Words = std::vector<std::string>;

Child::Read read(Child& child, std::string& line) {
    return child.read_line(line, 10000);
}

TEST(SplitCommand, SplitsAsAShellDoesASimpleLine) {
    const struct {
        const char* text;
        Words words;
        const char* error; // a part of the message; empty: split
    } cases[] = {
        {"/usr/games/stockfish", {"/usr/games/stockfish"}, ""},
        {"  engine  -x\t--flag ", {"engine", "-x", "--flag"}, ""},
        {"'/opt/my engine/run' 'a b'", {"/opt/my engine/run", "a b"}, ""},
        {"\"a \\\" \\\\ \\n\" x", {"a \" \\ \\n", "x"}, ""},
        {"a\\ b c''d \"\"", {"a b", "cd", ""}, ""},
        {"'$HOME' *", {"$HOME", "*"}, ""},
        {"", {}, "the command is empty"},
        {" \t ", {}, "the command is empty"},
        {"engine 'x", {}, "ends inside '...'"},
        {"engine \"x", {}, "ends inside \"...\""},
        {"engine \\", {}, "lone backslash"},
    };
    for (const auto& c : cases) {
        Words words = {"left over"};
        const auto error = process::split_command(c.text, words);
        if (*c.error) {
            ASSERT_TRUE(error) << c.text;
            EXPECT_NE(error->find(c.error), std::string::npos) << *error;
        } else {
            EXPECT_EQ(error, std::nullopt) << c.text;
            EXPECT_EQ(words, c.words) << c.text;
        }
    }
}

TEST(Child, RefusesWhatCannotRun) {
    const struct {
        Words words;
        const char* message;
    } cases[] = {
        {{}, "the command is empty"},
        {{"no-such-program-anywhere"}, "'no-such-program-anywhere': no such program on PATH"},
        {{"/no/such/program"}, "cannot run '/no/such/program': No such file or directory"},
        {{"/dev/null"}, "cannot run '/dev/null': Permission denied"},
    };
    for (const auto& c : cases) {
        Child child;
        const auto error = child.start(c.words);
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, c.message);
        EXPECT_FALSE(child.running());
    }
}

TEST(Child, SpeaksInLinesFoundOnThePath) {
    Child child;
    ASSERT_EQ(child.start({"sh", "-c", "while read l; do echo \"got $l\"; done"}), std::nullopt);
    std::string line;
    for (const char* text : {"one", "two words"}) {
        ASSERT_TRUE(child.write_line(text));
        ASSERT_EQ(read(child, line), Child::Read::line);
        EXPECT_EQ(line, std::string("got ") + text);
    }
    // Nothing more comes in its time.
    EXPECT_EQ(child.read_line(line, 50), Child::Read::timeout);
    // The end of its input ends it.
    child.end(5000);
    EXPECT_FALSE(child.running());
}

TEST(Child, OutputEndsWithItsLastLine) {
    Child child;
    ASSERT_EQ(child.start({"sh", "-c", "printf 'crlf\\r\\nlast'"}), std::nullopt);
    std::string line;
    ASSERT_EQ(read(child, line), Child::Read::line);
    EXPECT_EQ(line, "crlf");
    ASSERT_EQ(read(child, line), Child::Read::line);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(read(child, line), Child::Read::closed);
}

TEST(Child, KeepsTheStartOfALineTooLong) {
    Child child;
    ASSERT_EQ(child.start({"sh", "-c", "head -c 200000 /dev/zero | tr '\\000' x; echo; echo next"}),
              std::nullopt);
    std::string line;
    ASSERT_EQ(read(child, line), Child::Read::line);
    EXPECT_EQ(line, std::string(Child::MAX_LINE, 'x'));
    ASSERT_EQ(read(child, line), Child::Read::line);
    EXPECT_EQ(line, "next");
    EXPECT_EQ(read(child, line), Child::Read::closed);
}

// Writing to a child that has ended fails, and the pipe's signal does not end
// this program.
TEST(Child, WritingToAnEndedChildFails) {
    Child child;
    ASSERT_EQ(child.start({"sh", "-c", "exit 0"}), std::nullopt);
    std::string line;
    ASSERT_EQ(read(child, line), Child::Read::closed);
    // The end of its output comes before the end of its input can: the
    // kernel may release the descriptors of a process that exits in any
    // order. Once it has exited, all are released.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(child.write_line("anyone there?"));
    EXPECT_FALSE(child.write_line("again"));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

// A child that ignores the end of its input, and what it started, are
// killed once the grace is over.
TEST(Child, EndLeavesNothingRunning) {
    Child child;
    ASSERT_EQ(child.start({"sh", "-c", "trap '' TERM INT HUP; sleep 1000 & echo $!; wait"}),
              std::nullopt);
    const pid_t shell = child.pid();
    std::string line;
    ASSERT_EQ(read(child, line), Child::Read::line);
    const pid_t sleeper = std::stoi(line);
    child.end(100);
    EXPECT_FALSE(child.running());
    // The shell was this program's child and has been waited for; the
    // sleeper, once killed, is waited for by whoever inherited it.
    EXPECT_TRUE(kill(shell, 0) != 0 && errno == ESRCH);
    for (int i = 0; i < 500 && kill(sleeper, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(kill(sleeper, 0) != 0 && errno == ESRCH) << sleeper;
}

} // namespace

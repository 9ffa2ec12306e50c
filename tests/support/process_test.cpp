// The process runner: arguments as given, input fed, output and error apart,
// the exit status, and the hang guard.
#include "process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "guarded.h"

namespace {

using test_support::guarded;
using test_support::not_ended;
using test_support::Outcome;
using test_support::Process;
using test_support::run;

const std::string child = PROCESS_CHILD;

// Each row names one run and the status and streams it must give. In the second row exit:3 ends
// the child before out:b is reached, so only "a" is written.
TEST(Process, RunsAProgramToItsEnd) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {"output and error apart", {"out:to out", "err:to err", "out:!"}, 0, "to out!", "to err"},
        {"its exit status", {"out:a", "exit:3", "out:b"}, 3, "a", ""},
        {"the signal that ended it", {"signal:15"}, 128 + SIGTERM, "", ""},
        // Each argument arrives as it was given: no shell splits or expands.
        {"arguments verbatim",
         {"args", "two words", "'quoted'", "$HOME", "", "a;b", "*"},
         0,
         "[two words]\n['quoted']\n[$HOME]\n[]\n[a;b]\n[*]\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run(child, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Process, FeedsInputWhileItReadsOutput) {
    // Far more than a pipe holds, each way: feeding and reading take turns.
    std::string input;
    // The shift binds tighter than the comparison, so the loop stops at the first whole line that
    // brings the size to 1048576 bytes or more. Numbered lines make a lost or swapped piece show
    // up as a difference.
    for (int i = 0; input.size() < 1 << 20; ++i) input += std::to_string(i) + "\n";
    const Outcome r = run(child, {"cat"}, input);
    EXPECT_EQ(r.status, 0);
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not a megabyte of text.
    EXPECT_TRUE(r.out == input) << r.out.size() << " bytes of " << input.size();
    // The child alternates 4096 bytes to each stream, 244 full turns and a last one of 576. A
    // runner that read one stream to its end first would leave the child stuck on the other, full
    // pipe.
    const Outcome both = run(child, {"both:1000000"});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.out, std::string(1000000, 'x'));
    EXPECT_EQ(both.err, std::string(1000000, 'x'));
}

TEST(Process, WorkingDirectoryEnvironmentAndMergedErrors) {
    // The child reports its directory through getcwd, which has symbolic links resolved, so the
    // expected path must be resolved too.
    const std::string dir = std::filesystem::canonical(::testing::TempDir()).string();
    // KEPT is not named in the options and must be inherited; GONE is set here so that its removal
    // can be seen.
    setenv("PROCESS_TEST_KEPT", "kept", 1);
    setenv("PROCESS_TEST_GONE", "gone", 1);
    const Outcome r = run(
        child,
        {"pwd", "env:PROCESS_TEST_KEPT", "env:PROCESS_TEST_GONE", "env:PROCESS_TEST_SET", "err:E",
         "out:O"},
        "",
        {.dir = dir, .env = {"PROCESS_TEST_GONE", "PROCESS_TEST_SET=set"}, .merge_errors = true});
    EXPECT_EQ(r.status, 0);
    // E comes before O because both streams share one pipe, which keeps the order of the child's
    // writes.
    EXPECT_EQ(r.out, dir + "\nkept\n(unset)\nset\nEO");
    EXPECT_EQ(r.err, "");
}

TEST(Process, SaysWhatCouldNotRun) {
    const Outcome missing = run("/no/such/program", {});
    EXPECT_EQ(missing.status, 127);
    // rfind from position 0 can only match at the start, so this checks the prefix and leaves the
    // system's reason open.
    EXPECT_EQ(missing.err.rfind("cannot run /no/such/program: ", 0), 0u) << missing.err;
    // A working directory that cannot be entered counts as a failure to run: the child must not
    // start elsewhere and write its x.
    const Outcome no_dir = run(child, {"out:x"}, "", {.dir = "/no/such/folder"});
    EXPECT_EQ(no_dir.status, 127);
    EXPECT_EQ(no_dir.out, "");
    EXPECT_NE(no_dir.err.find("cannot run"), std::string::npos) << no_dir.err;
}

TEST(Process, TalksWithARunningProgram) {
    Process p(child, {"cat"});
    ASSERT_TRUE(p.started());
    p.write("one\ntw");
    EXPECT_TRUE(p.read_until_line("one", 10000)) << p.output();
    EXPECT_FALSE(p.read_until_line("tw", 100)) << "not a whole line yet";
    p.write("o\n");
    EXPECT_TRUE(p.read_until_line("two", 10000)) << p.output();
    p.write("three");
    EXPECT_TRUE(p.read_until_text("thr", 10000)) << p.output();
    EXPECT_EQ(p.wait(50), not_ended) << "still reading its input";
    p.close_input();
    // read_all returns the output from the very start, including what the earlier reads already
    // matched.
    EXPECT_EQ(p.read_all(10000), "one\ntwo\nthree");
    EXPECT_EQ(p.wait(10000), 0);
}

TEST(Process, TwoProgramsAtOnceEachSeeTheirOwnEndOfInput) {
    // Neither holds an end of the other's pipes: closing the first one's
    // input ends it while the second still runs.
    Process first(child, {"cat"});
    Process second(child, {"cat"});
    first.close_input();
    EXPECT_EQ(first.wait(10000), 0);
    EXPECT_EQ(second.wait(50), not_ended);
    second.close_input();
    EXPECT_EQ(second.wait(10000), 0);
}

TEST(Process, HangGuardKillsWhatOutlastsItsTime) {
    // Declared outside the block so that the id can still be asked about after the object has
    // gone. Signal 0 only tests for existence, and an unreaped process would still exist.
    pid_t pid = 0;
    {
        Process p(child, {"out:waiting", "hang"});
        ASSERT_TRUE(p.started());
        pid = p.pid();
        EXPECT_TRUE(p.read_until_text("waiting", 10000));
        EXPECT_EQ(p.wait(100), not_ended);
    }
    // Killed and reaped with the object: no such process any more.
    EXPECT_EQ(kill(pid, 0), -1);
    // Output that came before the kill is still handed back.
    const Outcome r = run(child, {"out:a", "hang"}, "", {}, 200);
    EXPECT_EQ(r.status, not_ended);
    EXPECT_EQ(r.out, "a");
}

TEST(Process, GuardedWorkInAChildProcess) {
    EXPECT_EQ(guarded([] { return 7; }), 7);
    // SIGTERM is 15, so the expected status is 143.
    EXPECT_EQ(guarded([] { return raise(SIGTERM); }), 128 + SIGTERM);
    EXPECT_EQ(guarded(
                  [] {
                      for (;;) pause();
                      return 0;
                  },
                  100),
              not_ended);
}

} // namespace

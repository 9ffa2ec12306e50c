// The ./run script of the source tree, run from a copy beside stand-ins: a
// cmake that notes its arguments and two programs that print theirs, so that
// what it builds with and what it starts show without a build.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

// A shell script at `path` that runs `body`.
void script(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

TEST(RunScript, BuildsWithTheJobsAskedAndStartsTheProgramAsked) {
    const fs::path root = fs::path(::testing::TempDir()) / ("run_test_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "tools");
    fs::create_directories(root / "build" / "bin");
    fs::copy_file(RUN_SCRIPT, root / "run");
    script(root / "tools" / "cmake", "echo \"$*\" >> \"$(dirname \"$0\")/../cmake.log\"");
    script(root / "build" / "bin" / "chess", "echo \"chess $*\"");
    script(root / "build" / "bin" / "chess-engine", "echo \"chess-engine $*\"");
    const std::string every_core = std::to_string(sysconf(_SC_NPROCESSORS_ONLN));

    const struct {
        std::vector<std::string> args;
        int status;
        const char* started; // what the program printed, or the usage
        std::string jobs;    // of the build; empty: nothing built
    } cases[] = {
        {{}, 0, "chess \n", every_core},
        {{"-j", "3", "--no-intro", "--panel"}, 0, "chess --no-intro --panel\n", "3"},
        {{"-j2"}, 0, "chess \n", "2"},
        {{"engine"}, 0, "chess-engine \n", every_core},
        {{"-j", "4", "engine", "-j", "5"}, 0, "chess-engine -j 5\n", "4"},
        {{"-j"}, 2, "usage: ./run [-j N] [engine] [ARGUMENT]...\n", ""},
        {{"-j", "0"}, 2, "usage: ./run [-j N] [engine] [ARGUMENT]...\n", ""},
        {{"-j", "x"}, 2, "usage: ./run [-j N] [engine] [ARGUMENT]...\n", ""},
        {{"-j-1", "engine"}, 2, "usage: ./run [-j N] [engine] [ARGUMENT]...\n", ""},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        fs::remove(root / "cmake.log");
        const test_support::Outcome out = test_support::run(
            (root / "run").string(), c.args, "",
            {.dir = "/", .env = {"PATH=" + (root / "tools").string() + ":/usr/bin:/bin"}});
        EXPECT_EQ(out.status, c.status) << out.err;
        EXPECT_EQ(c.status == 0 ? out.out : out.err, c.started);
        const std::string log = fs::exists(root / "cmake.log") ? read_file(root / "cmake.log") : "";
        EXPECT_EQ(log, c.jobs.empty()
                           ? std::string()
                           : "-S . -B build -DCMAKE_BUILD_TYPE=Release\n--build build -j " +
                                 c.jobs + " --target chess chess-engine\n");
    }
    fs::remove_all(root);
}

} // namespace

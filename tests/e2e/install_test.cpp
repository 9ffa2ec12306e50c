// An installation moved to another prefix: the installed programs find the
// book in the data directory beside their own, not only where the build
// meant to install it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::Outcome;
using test_support::run;

TEST(Install, MovedInstallationFindsItsBook) {
    const fs::path root =
        fs::path(::testing::TempDir()) / ("install_test_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "work");
    const Outcome installed =
        run(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", (root / "first").string()});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    fs::rename(root / "first", root / "moved");
    const fs::path book = root / "moved" / "share" / "chess" / "book.txt";
    ASSERT_TRUE(fs::exists(book)) << installed.out;
    // A book of one line whose move no search would choose: answering with
    // it shows which book was read.
    std::ofstream(book, std::ios::trunc) << "a2a3\n";

    // Started from a directory without a book, by its full path.
    const Outcome engine = run((root / "moved" / "bin" / "chess-engine").string(), {},
                               "setoption name OwnBook value true\nposition startpos\ngo depth 1\n",
                               {.dir = (root / "work").string(), .merge_errors = true});
    const std::string& out = engine.out;
    EXPECT_EQ(engine.status, 0) << out;
    EXPECT_EQ(out.find("Opening book missing"), std::string::npos) << out;
    EXPECT_NE(out.find("info string book move\nbestmove a2a3\n"), std::string::npos) << out;
    const Outcome version =
        run((root / "moved" / "bin" / "chess").string(), {"--version"}, "", {.merge_errors = true});
    EXPECT_EQ(version.status, 0) << version.out;
    fs::remove_all(root);
}

} // namespace

// The engine started where book.txt is a FIFO or leads to /dev/zero: taking
// the book on and searching both answer (the next book found is used).
TEST(Install, EngineAnswersWhateverBookTxtIs) {
    const fs::path root =
        fs::path(::testing::TempDir()) / ("book_file_test_" + std::to_string(getpid()));
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link to /dev/zero");
        fs::remove_all(root);
        fs::create_directories(root);
        const fs::path book = root / "book.txt";
        if (fifo)
            ASSERT_EQ(mkfifo(book.c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", book);
        // A look-up that never ends is killed by the runner's hang guard.
        const Outcome engine = run(ENGINE_PATH, {},
                                   "setoption name OwnBook value true\nposition startpos\n"
                                   "go movetime 200\nisready\n",
                                   {.dir = root.string(), .merge_errors = true}, 60000);
        const std::string& out = engine.out;
        EXPECT_EQ(engine.status, 0) << out;
        EXPECT_NE(out.find("bestmove "), std::string::npos) << out;
        EXPECT_NE(out.find("readyok"), std::string::npos) << out;
    }
    fs::remove_all(root);
}

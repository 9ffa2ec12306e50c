// An installation moved to another prefix: the installed programs find the
// book in the data directory beside their own, not only where the build
// meant to install it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns its standard output and error.
std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* f = popen((command + " 2>&1").c_str(), "r");
    if (!f) return out;
    char buf[4096];
    while (const std::size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    const int s = pclose(f);
    *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TEST(Install, MovedInstallationFindsItsBook) {
    const fs::path root =
        fs::path(::testing::TempDir()) / ("install_test_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "work");
    int status = 0;
    const std::string installed = run(quoted(CMAKE_COMMAND) + " --install " + quoted(BUILD_DIR) +
                                          " --prefix " + quoted((root / "first").string()),
                                      &status);
    ASSERT_EQ(status, 0) << installed;
    fs::rename(root / "first", root / "moved");
    const fs::path book = root / "moved" / "share" / "chess" / "book.txt";
    ASSERT_TRUE(fs::exists(book)) << installed;
    // A book of one line whose move no search would choose: answering with
    // it shows which book was read.
    std::ofstream(book, std::ios::trunc) << "a2a3\n";

    // Started from a directory without a book, by its full path.
    const std::string out = run("cd " + quoted((root / "work").string()) +
                                    " && printf 'setoption name OwnBook value true\\n"
                                    "position startpos\\ngo depth 1\\n' | " +
                                    quoted((root / "moved" / "bin" / "chess-engine").string()),
                                &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("Opening book missing"), std::string::npos) << out;
    EXPECT_NE(out.find("info string book move\nbestmove a2a3\n"), std::string::npos) << out;
    const std::string version =
        run(quoted((root / "moved" / "bin" / "chess").string()) + " --version", &status);
    EXPECT_EQ(status, 0) << version;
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
        int status = 0;
        // timeout(1) is the hang guard: a look-up that never ends is killed.
        const std::string out = run("cd " + quoted(root.string()) +
                                        " && printf 'setoption name OwnBook value true\\n"
                                        "position startpos\\ngo movetime 200\\nisready\\n' | "
                                        "timeout 60 " +
                                        quoted(ENGINE_PATH),
                                    &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("bestmove "), std::string::npos) << out;
        EXPECT_NE(out.find("readyok"), std::string::npos) << out;
    }
    fs::remove_all(root);
}

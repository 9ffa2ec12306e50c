// The game's command line: it takes no arguments.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the game with `arguments` through the shell, its input from
// /dev/null.
Outcome run(const std::string& arguments) {
    const auto capture = [&](const std::string& redirect) {
        const std::string command =
            std::string(CHESS_PATH) + " " + arguments + " </dev/null " + redirect;
        FILE* p = popen(command.c_str(), "r");
        std::string text;
        if (!p) return std::pair{-1, text};
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        const int status = pclose(p);
        return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
    };
    const auto [status, out] = capture("2>/dev/null");
    const auto [again, err] = capture("2>&1 >/dev/null");
    EXPECT_EQ(status, again) << arguments;
    return {status, out, err};
}

TEST(Main, Arguments) {
    const struct {
        const char* arguments;
        int status;
        const char* out; // the start of standard output
        const char* err; // the start of standard error
    } cases[] = {
        {"--help", 0, "Usage: chess\n", ""},
        {"--version", 0, "chess ", ""},
        {"x", 2, "", "chess: unexpected argument 'x'\nUsage: chess\n"},
        {"-h", 2, "", "chess: unexpected argument '-h'\nUsage: chess\n"},
        {"--help more", 2, "", "chess: unexpected argument '--help'\nUsage: chess\n"},
        {"''", 2, "", "chess: unexpected argument ''\nUsage: chess\n"},
        // No arguments, but no terminal to play on.
        {"", 1, "", "chess: The game reads its keys from a terminal"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_EQ(r.out.substr(0, std::string(c.out).size()), c.out) << c.arguments;
        EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err) << c.arguments;
        if (*c.out == 0) {
            EXPECT_EQ(r.out, "") << c.arguments;
        }
        if (*c.err == 0) {
            EXPECT_EQ(r.err, "") << c.arguments;
        }
    }
}

} // namespace

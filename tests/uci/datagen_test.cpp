// chess-engine datagen as a program: its arguments refused, a file it will
// not replace or append to, a run with --check of its file and of the
// committed sample, --append, and Ctrl-C or an end signal leaving whole
// records.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "datagen/data_file.h"
#include "support/files.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;

// Puts the subcommand before `args` and runs with empty input under run()'s default limit of 120
// seconds; a run killed for its time has status not_ended, which no test here expects.
test_support::Outcome run_datagen(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"datagen"};
    all.insert(all.end(), args.begin(), args.end());
    return test_support::run(CHESS_ENGINE_PATH, all);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The records of a data file the reader accepts; -1 when it refuses it.
long records_in(const fs::path& p) {
    // Counts through the reader's callback, so a file refused halfway has already counted some
    // records; returning -1 then keeps that partial count from passing for a real one.
    long n = 0;
    const auto error = datagen::read_data(p.string(), [&](const datagen::Sample&) { ++n; });
    EXPECT_FALSE(error) << *error;
    return error ? -1 : n;
}

struct Datagen : ::testing::Test {
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process id keep tests that run side by side out of each other's
        // files.
        dir = fs::path(::testing::TempDir()) /
              ("datagen_cli_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

TEST_F(Datagen, RefusesBadArgumentsAndFilesItMustNotTouch) {
    const std::string out = (dir / "out.bin").string();
    const fs::path taken = dir / "taken.bin";
    // Eight bytes, fewer than the 16 of a header, which is what the --append case below expects to
    // be told.
    std::ofstream(taken, std::ios::binary) << "not data";
    const fs::path bad_book = dir / "book.txt";
    std::ofstream(bad_book) << "e2e4 e2e4\n";
    // Each message is only a part of what must appear on standard error. Several values lie just
    // past a limit: 257 threads, 41 random plies, and a seed of 2^64, one more than 64 unsigned
    // bits hold. Values are given both as a separate argument and after '=', since the two forms
    // are parsed from different text.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "no data file (--out FILE)"},
        {{"--games", "2"}, "no data file (--out FILE)"},
        {{"--out"}, "option '--out' needs a value"},
        {{"--out", out, "--nodes", "0"},
         "option '--nodes' takes a number from 1 to 1000000000, not '0'"},
        {{"--out", out, "--threads=257"},
         "option '--threads' takes a number from 1 to 256, not '257'"},
        {{"--out", out, "--games", "-3"},
         "option '--games' takes a number from 1 to 1000000000000"},
        {{"--out", out, "--games=-3"}, "takes a number from 1 to 1000000000000, not '-3'"},
        {{"--out", out, "--positions", "1e6"}, "not '1e6'"},
        {{"--out", out, "--seed", "18446744073709551616"}, "option '--seed' takes a number from 0"},
        {{"--out", out, "--random-plies", "41"}, "from 0 to 40, not '41'"},
        {{"--out", out, "--games", "1", "--games", "2"}, "option '--games' given twice"},
        {{"--out", out, "--append=yes"}, "unexpected argument '--append=yes'"},
        {{"--out", out, "extra"}, "unexpected argument 'extra'"},
        {{"--check", out, "--games", "2"}, "option '--check' takes no other option"},
        {{"--out", out, "--book", (dir / "none.txt").string()}, "none.txt"},
        {{"--out", out, "--book", bad_book.string()},
         "book.txt:1: move 2, 'e2e4', is not a legal move there"},
        {{"--out", taken.string(), "--games", "1"},
         "taken.bin: exists already (--append adds to it)"},
        {{"--out", taken.string(), "--append", "--games", "1"},
         "taken.bin: byte 8: the header is cut short (8 of 16 bytes)"},
    };
    for (const auto& c : cases) {
        const test_support::Outcome r = run_datagen(c.args);
        EXPECT_EQ(r.status, 2) << c.message << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // Checked after all the cases: none of them may create the output file, and neither the plain
    // run nor --append may change a byte of the file that was already there.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(read_file(taken), "not data");

    const test_support::Outcome help = run_datagen({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.out, "Usage: chess-engine datagen --out FILE")) << help.out;
}

TEST_F(Datagen, WritesGamesThatCheckAppendsAndRefusesADamagedFile) {
    const fs::path file = dir / "games.bin";
    const test_support::Outcome made =
        run_datagen({"--out", file.string(), "--games", "3", "--nodes", "800", "--threads", "2"});
    // An ASSERT, since everything after it works on the file this run makes.
    ASSERT_EQ(made.status, 0) << made.err;
    // Not a terminal: no progress line, only the summary.
    EXPECT_FALSE(contains(made.err, "\r")) << made.err;
    EXPECT_TRUE(contains(made.err, " games added to " + file.string())) << made.err;
    const long first = records_in(file);
    ASSERT_GT(first, 0);
    EXPECT_TRUE(contains(made.err, "datagen: " + std::to_string(first) + " positions from 3 games"))
        << made.err;

    const test_support::Outcome checked = run_datagen({"--check", file.string()});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_TRUE(contains(checked.out, file.string() + ": " + std::to_string(first) +
                                          " positions, about 3 games\n"))
        << checked.out;
    EXPECT_TRUE(contains(checked.out, "results of the games: ")) << checked.out;
    EXPECT_TRUE(contains(checked.out, "score for White: mean ")) << checked.out;

    const test_support::Outcome more = run_datagen(
        {"--out", file.string(), "--append", "--games", "2", "--nodes", "800", "--seed", "9"});
    ASSERT_EQ(more.status, 0) << more.err;
    const long both = records_in(file);
    EXPECT_GT(both, first);
    // A header of 16 bytes, then 32 for each record: 10 records make 336 bytes. An append that
    // wrote a second header would break this sum.
    EXPECT_EQ(fs::file_size(file), 16u + 32u * static_cast<unsigned long>(both));

    std::string damaged = read_file(file);
    // Skips the header and record 0 to reach byte 27 of record 1: 16 + 32 + 27 = 75, the offset in
    // the message below. Records count from 0, and at least two exist because `both` is greater
    // than `first`, which is above 0.
    damaged[16 + 32 + 27] = 7;
    // Opening without an append flag empties the file first, and the temporary stream closes at
    // the end of the statement, so --check sees the whole damaged copy.
    std::ofstream(file, std::ios::binary) << damaged;
    const test_support::Outcome refused = run_datagen({"--check", file.string()});
    // Refused data ends with 1, where refused arguments end with 2.
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(contains(refused.err, file.string() + ": byte 75: record 1: result 7"))
        << refused.err;
    EXPECT_TRUE(refused.out.empty());
}

// The counts belong to the sample as committed; a new sample needs new numbers here.
TEST(DatagenSample, TheCommittedSampleChecks) {
    const test_support::Outcome r = run_datagen({"--check", CHESS_DATA_SAMPLE});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, std::string(CHESS_DATA_SAMPLE) + ": 322 positions, about 6 games"))
        << r.out;
}

TEST_F(Datagen, AnInterruptLeavesWholeRecords) {
    for (const int signal : {SIGINT, SIGTERM}) {
        // Named by the signal's number, because the second round would be refused if it found the
        // first round's file.
        const fs::path file = dir / ("run" + std::to_string(signal) + ".bin");
        test_support::Process p(CHESS_ENGINE_PATH, {"datagen", "--out", file.string(), "--nodes",
                                                    "1000", "--threads", "2"});
        ASSERT_TRUE(p.started()) << p.errors();
        // Once some games are written, while others are under way.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Existence is tested first since file_size throws for a missing file. More than 16 bytes
        // means that something follows the header. Waiting with read_for also drains the program's
        // output, so it can't block on a full pipe.
        while ((!fs::exists(file) || fs::file_size(file) <= 16) &&
               std::chrono::steady_clock::now() < until)
            p.read_for(20);
        ASSERT_GT(fs::file_size(file), 16u);
        p.read_for(200);
        kill(p.pid(), signal);
        // 130 for SIGINT, 143 for SIGTERM. A program killed outright by the signal would give the
        // same number through exit_status, so it is the "stopped" message that shows it ended in
        // its own way.
        EXPECT_EQ(p.wait(60000), 128 + signal);
        EXPECT_TRUE(contains(p.errors(), "datagen: stopped; ")) << p.errors();
        const long n = records_in(file);
        EXPECT_GT(n, 0);
        // A record cut short at the end would make the size differ from this sum.
        EXPECT_EQ(fs::file_size(file), 16u + 32u * static_cast<unsigned long>(n));
    }
}

// Here the file needs only to exist before the signal, as no game is expected to finish; the node
// count is the largest that --nodes takes.
TEST_F(Datagen, AnInterruptStopsTheSearchesUnderWay) {
    // Searches of a billion nodes a move: the stop ends them, not their end.
    const fs::path file = dir / "long.bin";
    test_support::Process p(CHESS_ENGINE_PATH, {"datagen", "--out", file.string(), "--nodes",
                                                "1000000000", "--threads", "2"});
    ASSERT_TRUE(p.started()) << p.errors();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < until) p.read_for(20);
    // Gives the searches time to start after the file has appeared.
    p.read_for(300);
    kill(p.pid(), SIGINT);
    // A search that ignored the stop would outlast the 60 seconds, and wait would return
    // not_ended, -1, instead of 130.
    EXPECT_EQ(p.wait(60000), 128 + SIGINT);
    EXPECT_TRUE(contains(p.errors(), "datagen: stopped; 0 positions from 0 games")) << p.errors();
    // 0 and not -1: a file without any record must still be one the reader accepts.
    EXPECT_EQ(records_in(file), 0);
}

// chess-engine analyse as a program: its arguments refused, a file that is
// refused before anything is written, its output on standard output and in
// a file, read back by our reader and by pgn-extract, its graphs' files, and
// Ctrl-C leaving the games finished so far whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "pgn/pgn.h"
#include "support/files.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<pgn::PgnGame> read_games(const std::string& text) {
    engine::Engine reader;
    std::vector<pgn::PgnGame> games;
    const auto error = pgn::read_pgn(text, "output", reader, games);
    EXPECT_FALSE(error) << *error;
    return games;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

test_support::Outcome analyse(const std::vector<std::string>& args, const std::string& input = "",
                              const test_support::Options& options = {}) {
    std::vector<std::string> all = {"analyse"};
    all.insert(all.end(), args.begin(), args.end());
    return test_support::run(CHESS_ENGINE_PATH, all, input, options);
}

const std::string TWO_GAMES =
    "[Event \"first\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"0-1\"]\n\n"
    "1. f3 e5 2. g4 Qh4# 0-1\n\n"
    "[Event \"second\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n"
    "[SetUp \"1\"]\n\n1. e4 Kd7 2. Kd2 {a note} Kd6 *\n";

struct Analyse : ::testing::Test {
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("analyse_test_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

TEST_F(Analyse, RefusesBadArguments) {
    const fs::path games = dir / "games.pgn";
    write_file(games, TWO_GAMES);
    const std::string g = games.string();
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "no file to analyse"},
        {{g, g}, "more than one file to analyse"},
        {{"--movetime"}, "option '--movetime' needs a value"},
        {{"--movetime", "0", g},
         "option '--movetime' takes a number from 1 to 2147483647, not '0'"},
        {{"--movetime=2147483648", g}, "takes a number from 1 to 2147483647, not '2147483648'"},
        {{"--movetime", "12x", g}, "not '12x'"},
        {{"--depth", "65", g}, "option '--depth' takes a number from 1 to 64, not '65'"},
        {{"--threads", "0", g}, "option '--threads' takes a number from 1 to 256, not '0'"},
        {{"--movetime", "100", "--depth", "3", g}, "'--movetime' and '--depth' exclude each other"},
        {{"--depth", "3", "--depth", "4", g}, "option '--depth' given twice"},
        {{"--output", "", g}, "option '--output' needs a value"},
        {{"--output", "--depth", "3", g}, "option '--output' needs a value"},
        {{"--fast", g}, "unexpected argument '--fast'"},
        {{"--graph", "out.png", g},
         "option '--graph' takes a file name ending in .svg, not 'out.png'"},
        {{"--graph", (dir / ".svg").string(), g}, "a file name ending in .svg, not '"},
        {{"--graph=", g}, "option '--graph' needs a value"},
        {{"--graph", "a.svg", "--graph", "b.svg", g}, "option '--graph' given twice"},
    };
    for (const auto& c : cases) {
        const test_support::Outcome o = analyse(c.args);
        EXPECT_EQ(o.status, 2) << c.message;
        EXPECT_NE(o.err.find("chess-engine: analyse: "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("Usage: chess-engine analyse"), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
    }
    const test_support::Outcome help = analyse({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: chess-engine analyse")) << help.out;
}

// A file the reader refuses is refused with its message and status 2 before
// anything is searched or written: the output file stays as it was.
TEST_F(Analyse, RefusesAnUnreadableFileBeforeWritingAnything) {
    const fs::path out = dir / "out.pgn";
    write_file(out, "kept\n");
    const auto before = fs::last_write_time(out);
    const fs::path bad = dir / "bad.pgn";
    write_file(bad, "[Event \"x\"]\n\n1. e4 e5\n2. Ke3 *\n");
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {bad.string(), bad.string() + ":4: illegal move \"Ke3\" (move 2.)"},
        {(dir / "missing.pgn").string(), "missing.pgn: cannot open: No such file or directory"},
        {dir.string(), ": a folder, not a file"},
    };
    for (const auto& c : cases) {
        const test_support::Outcome o = analyse({"--depth", "1", "--output", out.string(), c.file});
        EXPECT_EQ(o.status, 2) << c.file;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(read_file(out), "kept\n");
        EXPECT_EQ(fs::last_write_time(out), before);
    }
    // Standard input is read the same way.
    const test_support::Outcome piped = analyse({"--depth", "1", "-"}, "1. e4 e5 2. Ke3 *\n");
    EXPECT_EQ(piped.status, 2);
    EXPECT_NE(piped.err.find("standard input:1: illegal move \"Ke3\" (move 2.)"), std::string::npos)
        << piped.err;
    EXPECT_EQ(piped.out, "");
    // An output where no file can be made is refused before the analysis.
    const test_support::Outcome nowhere =
        analyse({"--depth", "1", "--output", (dir / "no" / "out.pgn").string(), bad.string()});
    EXPECT_EQ(nowhere.status, 2);
}

// A graph's file that cannot or must not be written is refused with status 2
// before anything is searched or written: a missing folder, a folder, a
// file there that is not an SVG image (with several games, any of the
// numbered files), the file analysed and the file of --output.
TEST_F(Analyse, RefusesAGraphFileBeforeAnalysing) {
    const fs::path two = dir / "two.pgn", one = dir / "one.pgn", in_svg = dir / "in.svg";
    write_file(two, TWO_GAMES);
    write_file(one, "1. e4 e5 *\n");
    write_file(in_svg, "1. e4 e5 *\n");
    write_file(dir / "kept.svg", "kept\n");
    write_file(dir / "g-2.svg", "[Event \"x\"]\n\n1. e4 *\n");
    fs::create_directories(dir / "folder.svg");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--graph", (dir / "no" / "g.svg").string(), one.string()}, "no such folder"},
        {{"--graph", (dir / "folder.svg").string(), one.string()}, "a folder, not a file"},
        {{"--graph", (dir / "kept.svg").string(), one.string()},
         "kept.svg: not an SVG image: not replaced by a graph"},
        {{"--graph", (dir / "g.svg").string(), two.string()},
         "g-2.svg: not an SVG image: not replaced by a graph"},
        {{"--graph", in_svg.string(), in_svg.string()},
         "in.svg: the file to analyse, not replaced by a graph"},
        {{"--output", (dir / "same.svg").string(), "--graph", (dir / "same.svg").string(),
          one.string()},
         "same.svg: the file of '--output', not replaced by a graph"},
    };
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = files();
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--depth", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test_support::Outcome o = analyse(args);
        EXPECT_EQ(o.status, 2) << c.message;
        EXPECT_NE(o.err.find("chess-engine: "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("game 1 of"), std::string::npos) << o.err; // nothing analysed
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(files(), before) << c.message;
    }
    EXPECT_EQ(read_file(dir / "kept.svg"), "kept\n");
    EXPECT_EQ(read_file(dir / "g-2.svg"), "[Event \"x\"]\n\n1. e4 *\n");
}

// One graph for one game, in the file named; one for each game of several,
// numbered before the ".svg" (in whatever case it is written); none without
// games. An SVG image there is replaced; nothing else is left behind.
TEST_F(Analyse, WritesAGraphForEachGame) {
    const fs::path games = dir / "games.pgn", one = dir / "one.pgn", none = dir / "none.pgn";
    write_file(games, TWO_GAMES);
    write_file(one, "[White \"W\"]\n[Black \"B\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n");
    write_file(none, "");
    write_file(dir / "one.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");

    const test_support::Outcome single =
        analyse({"--depth", "2", "--graph", (dir / "one.svg").string(), one.string()});
    ASSERT_EQ(single.status, 0) << single.err;
    const std::string svg = read_file(dir / "one.svg");
    EXPECT_TRUE(svg.starts_with("<?xml ")) << svg;
    EXPECT_NE(svg.find("<title>W - B, 0-1</title>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<title>2. g4?? #-1</title>"), std::string::npos) << svg;
    EXPECT_FALSE(fs::exists(dir / "one-1.svg"));
    // The games still go to standard output, annotated.
    EXPECT_NE(single.out.find("2. g4 $4 { [%eval #-1] }"), std::string::npos) << single.out;

    const test_support::Outcome several =
        analyse({"--depth", "2", "--output", (dir / "out.pgn").string(), "--graph",
                 (dir / "Two.SVG").string(), games.string()});
    ASSERT_EQ(several.status, 0) << several.err;
    EXPECT_FALSE(fs::exists(dir / "Two.SVG"));
    EXPECT_NE(read_file(dir / "Two-1.SVG").find("<title>W - B, 0-1</title>"), std::string::npos);
    EXPECT_NE(read_file(dir / "Two-2.SVG").find("<title>? - ?, *</title>"), std::string::npos);
    EXPECT_EQ(read_games(read_file(dir / "out.pgn")).size(), 2u);

    const test_support::Outcome empty =
        analyse({"--depth", "2", "--graph", (dir / "none.svg").string(), none.string()});
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_FALSE(fs::exists(dir / "none.svg"));

    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

// The games written back: the tags with Annotator, a summary before the
// moves, an evaluation after every move, on standard output as in the
// file; our reader and pgn-extract read the same moves back.
TEST_F(Analyse, WritesEveryGameAnnotated) {
    const fs::path games = dir / "games.pgn", out = dir / "out.pgn";
    write_file(games, TWO_GAMES);
    const test_support::Outcome to_file =
        analyse({"--depth", "3", "--output", out.string(), games.string()});
    ASSERT_EQ(to_file.status, 0) << to_file.err;
    EXPECT_EQ(to_file.out, "");
    const std::string text = read_file(out);
    const test_support::Outcome to_stdout = analyse({"--depth", "3", "-"}, TWO_GAMES);
    ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, text);

    const std::vector<pgn::PgnGame> in = read_games(TWO_GAMES), back = read_games(text);
    ASSERT_EQ(back.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].moves, in[i].moves);
        EXPECT_EQ(back[i].result, in[i].result);
        EXPECT_EQ(back[i].fen, in[i].fen);
        ASSERT_NE(back[i].tag("Annotator"), nullptr);
        EXPECT_EQ(*back[i].tag("Annotator"), "chess-engine 1.0 (depth 3 a move)");
        ASSERT_FALSE(back[i].notes.empty());
        ASSERT_FALSE(back[i].notes[0].empty());
        EXPECT_TRUE(back[i].notes[0][0].starts_with("{ White: ")) << back[i].notes[0][0];
        for (std::size_t m = 1; m <= back[i].moves.size(); ++m) {
            bool eval = false;
            for (const std::string& token : back[i].notes[m])
                eval |= token.starts_with("{ [%eval ");
            EXPECT_TRUE(eval) << "game " << i << " move " << m;
        }
    }
    EXPECT_NE(text.find("2. g4 $4 { [%eval #-1] } (2."), std::string::npos) << text;
    EXPECT_NE(text.find("Qh4# { [%eval #0] } 0-1"), std::string::npos) << text;
    EXPECT_EQ(text.find("a note"), std::string::npos); // the game's own notes are left out
    // One line per game on standard error when it is not a terminal.
    EXPECT_NE(to_file.err.find("game 1 of 2 (W - B, 0-1), 4 moves in "), std::string::npos)
        << to_file.err;
    EXPECT_NE(to_file.err.find("game 2 of 2 (? - ?, *), 4 moves in "), std::string::npos);

    if (access(PGN_EXTRACT, X_OK) != 0) {
        std::printf("pgn-extract is not installed (apt-get install pgn-extract): not compared\n");
        return;
    }
    const auto moves = [](const fs::path& file) {
        return test_support::run(PGN_EXTRACT,
                                 {"-Wuci", "-C", "-N", "-V", "--notags", "-s", file.string()});
    };
    const test_support::Outcome original = moves(games), annotated = moves(out);
    EXPECT_EQ(original.status, 0);
    EXPECT_EQ(annotated.status, 0);
    EXPECT_EQ(annotated.err, "");
    EXPECT_EQ(annotated.out, original.out);
    EXPECT_NE(original.out.find("f2f3 e7e5 g2g4 d8h4"), std::string::npos) << original.out;
}

// A Chess960 game, its variant named as another program writes it: read
// with its rights by rook and its castling, searched, written back with its
// variant, start and moves (the better lines in the same notation).
TEST_F(Analyse, AnalysesChess960Games) {
    const std::string game = "[Event \"960\"]\n[Variant \"fischerandom\"]\n"
                             "[FEN \"bqnnrkrb/pppppppp/8/8/8/8/PPPPPPPP/BQNNRKRB w GEge - 0 1\"]\n"
                             "[SetUp \"1\"]\n\n1. O-O Nb6 2. Nd3 Ne6 3. Nc3 O-O-O 4. a3 *\n";
    const test_support::Outcome r = analyse({"--depth", "3", "-"}, game);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<pgn::PgnGame> in = read_games(game), back = read_games(r.out);
    ASSERT_EQ(back.size(), 1u) << r.out;
    EXPECT_EQ(back[0].moves, in[0].moves);
    EXPECT_EQ(back[0].fen, in[0].fen);
    EXPECT_TRUE(pgn::is_chess960(back[0]));
    EXPECT_NE(r.out.find("[Result \"*\"]\n[Variant \"fischerandom\"]\n[SetUp \"1\"]\n"),
              std::string::npos)
        << r.out;
    for (std::size_t m = 1; m <= back[0].moves.size(); ++m) {
        bool eval = false;
        for (const std::string& token : back[0].notes[m]) eval |= token.starts_with("{ [%eval ");
        EXPECT_TRUE(eval) << "move " << m << "\n" << r.out;
    }
    // Without its variant the same game is refused before anything is written.
    std::string ordinary = game;
    ordinary.erase(ordinary.find("[Variant"), ordinary.find("[FEN") - ordinary.find("[Variant"));
    const test_support::Outcome refused = analyse({"--depth", "3", "-"}, ordinary);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("FEN tag: castling field: unknown letter 'G'"), std::string::npos)
        << refused.err;
}

// Files the game's record takes are analysed whole: one that ends with the
// DOS end-of-file mark, and an unfinished last game longer than the game's
// record, whose limit is for playing on. A side that made no move has no
// figures in the summary.
TEST_F(Analyse, AnalysesDosFilesLongGamesAndSidesWithoutMoves) {
    std::string shuffle;
    for (int i = 0; i < 210; ++i) shuffle += i % 2 == 0 ? "Nf3 Nf6 " : "Ng1 Ng8 ";
    const struct {
        std::string what, text;
        std::size_t moves;
        std::string summary;
    } cases[] = {
        {"a DOS file", "[Event \"x\"]\r\n\r\n1. f3 e5 2. g4 Qh4# 0-1\r\n\x1a", 4, "{ White: "},
        {"an unfinished game of 420 half-moves", shuffle + "*\n", 420, "{ White: "},
        {"a mate in one by White", "[FEN \"7k/8/6K1/8/8/8/8/R7 w - - 0 1\"]\n\n1. Ra8# 1-0\n", 1,
         "{ White: 0 inaccuracies, 0 mistakes, 0 blunders, average centipawn loss 0, accuracy "
         "100%. Black: no moves. }"},
        {"a game without moves", "[Event \"x\"]\n\n*\n", 0,
         "{ White: no moves. Black: no moves. }"},
    };
    const fs::path games = dir / "games.pgn";
    for (const auto& c : cases) {
        write_file(games, c.text);
        const test_support::Outcome o = analyse({"--depth", "1", games.string()});
        ASSERT_EQ(o.status, 0) << c.what << ": " << o.err;
        const std::vector<pgn::PgnGame> back = read_games(o.out);
        ASSERT_EQ(back.size(), 1u) << c.what;
        EXPECT_EQ(back[0].moves.size(), c.moves) << c.what;
        const std::string count =
            "), " + std::to_string(c.moves) + (c.moves == 1 ? " move in " : " moves in ");
        EXPECT_NE(o.err.find(count), std::string::npos) << c.what << ": " << o.err;
        EXPECT_NE(o.out.find(c.summary), std::string::npos) << c.what << ": " << o.out;
        EXPECT_EQ(o.out.find("accuracy 0%"), std::string::npos) << c.what << ": " << o.out;
    }
}

// Where neither side can mate, every position is judged a draw, 0.00, and
// no move is marked.
TEST_F(Analyse, PositionsWhereNoSideCanMateAreDraws) {
    const std::string games =
        "[FEN \"8/8/3k4/8/8/4K3/8/8 w - - 0 1\"]\n[SetUp \"1\"]\n\n1. Kd3 Kd5 2. Ke3 Ke5 *\n\n"
        "[FEN \"8/8/3k4/8/8/4K3/8/1b6 w - - 0 1\"]\n[SetUp \"1\"]\n\n1. Kd4 Bc2 2. Kc4 *\n";
    const test_support::Outcome o = analyse({"--depth", "6", "-"}, games);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(count_of(o.out, "{ [%eval 0.00] }"), 7u) << o.out;
    EXPECT_EQ(count_of(o.out, "[%eval "), 7u) << o.out;
    for (const char* nag : {"$6", "$2", "$4"})
        EXPECT_EQ(o.out.find(nag), std::string::npos) << o.out;
}

// Ctrl-C stops the analysis: what stands on standard output, or in the
// output file, is the whole PGN of the games finished before it.
TEST_F(Analyse, InterruptedLeavesTheFinishedGamesWhole) {
    // A short first game, then one long enough to be stopped in.
    std::string long_game = "[Event \"long\"]\n\n";
    for (int i = 0; i < 60; ++i) long_game += i % 2 == 0 ? "Nf3 Nf6 " : "Ng1 Ng8 ";
    long_game += "*\n";
    const fs::path games = dir / "games.pgn", out = dir / "out.pgn";
    write_file(games, "[Event \"short\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n\n" + long_game);
    for (const bool to_file : {false, true}) {
        SCOPED_TRACE(to_file);
        std::vector<std::string> args = {"analyse", "--movetime", "200"};
        if (to_file)
            args.insert(args.end(),
                        {"--output", out.string(), "--graph", (dir / "g.svg").string()});
        args.push_back(games.string());
        test_support::Process p(CHESS_ENGINE_PATH, args);
        ASSERT_TRUE(p.started());
        if (to_file) {
            for (int i = 0; i < 300 && !fs::exists(out); ++i) p.read_for(100);
        } else {
            ASSERT_TRUE(p.read_until_text("0-1\n\n", 60000)) << p.output();
        }
        ASSERT_TRUE(to_file ? fs::exists(out) : true);
        p.read_for(300);
        kill(p.pid(), SIGINT);
        EXPECT_EQ(p.wait(60000), 128 + SIGINT);
        EXPECT_NE(p.errors().find("stopped; 1 of 2 games written"), std::string::npos)
            << p.errors();
        const std::string text = to_file ? read_file(out) : p.output();
        const std::vector<pgn::PgnGame> back = read_games(text);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(*back[0].tag("Event"), "short");
        EXPECT_EQ(back[0].moves.size(), 4u);
        EXPECT_TRUE(text.ends_with("0-1\n\n"));
        // The finished game's graph, and none of the other.
        if (to_file) {
            EXPECT_TRUE(read_file(dir / "g-1.svg").ends_with("</svg>\n"));
            EXPECT_FALSE(fs::exists(dir / "g-2.svg"));
        }
    }
}

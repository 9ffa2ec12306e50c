// The game record in PGN: the export format written with the notes of the
// movetext, other programs' texts read and replayed (long games included),
// refusals with their line and move, and the file: a new one, an unfinished
// game resumed with what it held, games kept byte for byte, atomic saves,
// links written through, files that are not regular files refused without
// blocking.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "game/score_sheet.h"
#include "pgn/pgn.h"
#include "support/guarded.h"

using pgn::PgnFile;
using pgn::PgnGame;
using pgn::PgnTag;

namespace {

using test_support::guarded;

constexpr const char* INITIAL = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// King and pawn, Black to move at move 12.
constexpr const char* BLACK_AT_12 = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 12";

const std::string TAGS_2026 = "[Event \"Casual game\"]\n"
                              "[Site \"?\"]\n"
                              "[Date \"2026.12.24\"]\n"
                              "[Round \"-\"]\n"
                              "[White \"Player\"]\n"
                              "[Black \"Computer\"]\n";

PgnGame game_of(std::vector<std::string> moves, std::string result = "*", std::string fen = {}) {
    PgnGame game = pgn::new_pgn_game("2026.12.24", "Player", "Computer", std::move(fen));
    game.moves = std::move(moves);
    game.set_result(std::move(result));
    return game;
}

// `count` half-moves of knights going out and back: legal for ever.
std::vector<std::string> knight_shuffle(int count) {
    static const char* const cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    std::vector<std::string> moves;
    for (int i = 0; i < count; ++i) moves.push_back(cycle[i % 4]);
    return moves;
}

std::string numbered(const std::vector<std::string>& moves) {
    std::string text;
    for (std::size_t i = 0; i < moves.size(); ++i)
        text += (i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " : "") + moves[i] + " ";
    return text;
}

void expect_same(const PgnGame& got, const PgnGame& want, const std::string& what) {
    ASSERT_EQ(got.tags.size(), want.tags.size()) << what;
    for (std::size_t i = 0; i < want.tags.size(); ++i) {
        EXPECT_EQ(got.tags[i].name, want.tags[i].name) << what << ", tag " << i;
        EXPECT_EQ(got.tags[i].value, want.tags[i].value) << what << ", tag " << i;
    }
    EXPECT_EQ(got.fen, want.fen) << what;
    EXPECT_EQ(got.moves, want.moves) << what;
    EXPECT_EQ(got.result, want.result) << what;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The text with CRLF line ends.
std::string crlf(std::string_view text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// What pgn-extract writes for `text`, read and written again in lines of 80.
std::string written_by_pgn_extract(const std::string& text) {
    const std::string in = ::testing::TempDir() + "pgn_extract_in_" + std::to_string(getpid()),
                      out = ::testing::TempDir() + "pgn_extract_out_" + std::to_string(getpid());
    write_file(in, text);
    const int status = guarded([&] {
        execl(PGN_EXTRACT, PGN_EXTRACT, "-s", "-w80", "-o", out.c_str(), in.c_str(), nullptr);
        return 127;
    });
    EXPECT_EQ(status, 0);
    const std::string written = contents(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return written;
}

struct Pgn : ::testing::Test {
    engine::Engine engine;
    void SetUp() override { engine.new_game(); }

    std::vector<PgnGame> read(const std::string& text) {
        std::vector<PgnGame> games;
        const auto error = pgn::read_pgn(text, "games.pgn", engine, games);
        EXPECT_EQ(error, std::nullopt) << text;
        return games;
    }
    // Random games from the initial position: every kind of move,
    // disambiguation and promotion that chance brings, as the engine writes
    // them, each to its end or to 300 half-moves.
    std::vector<PgnGame> random_games(int count) {
        std::mt19937 random(2026);
        std::vector<PgnGame> games;
        for (int n = 0; n < count; ++n) {
            engine.new_game();
            std::vector<std::string> moves;
            while (engine.result() == nullptr && moves.size() < 300) {
                const std::vector<engine::Move> legal = engine.legal_moves();
                const engine::Move m = legal[random() % legal.size()];
                moves.push_back(engine.san(m));
                engine.play(m);
            }
            const std::string line = engine.result() != nullptr ? engine.result() : "*";
            games.push_back(game_of(moves, line.substr(0, line.find(' '))));
        }
        return games;
    }
    // A legal game of `plies` half-moves from the initial position that no
    // rule ends: a seeded walk that never mates, stalemates, repeats a
    // position three times or reaches the fifty-move rule, and captures only
    // when nothing else will do, so that it never comes down to a dead
    // position. The engine keeps its last records as it goes, since the game
    // outgrows its undo stack.
    std::vector<std::string> long_walk(std::size_t plies) {
        std::mt19937 random(456);
        engine.new_game();
        std::vector<std::string> moves;
        while (moves.size() < plies) {
            std::vector<std::string> legal;
            for (const engine::Move& m : engine.legal_moves()) legal.push_back(engine.san(m));
            std::shuffle(legal.begin(), legal.end(), random);
            std::stable_partition(legal.begin(), legal.end(), [](const std::string& san) {
                return san.find('x') == std::string::npos;
            });
            bool moved = false;
            for (const std::string& san : legal) {
                engine.play(*engine.find_san(san));
                if (engine.result() == nullptr) {
                    moves.push_back(san);
                    moved = true;
                    break;
                }
                engine.take_back();
            }
            if (!moved) {
                ADD_FAILURE() << "every move ends the game after " << moves.size();
                break;
            }
            engine.keep_last_records();
        }
        engine.new_game();
        return moves;
    }
    std::optional<std::string> refusal(const std::string& text,
                                       pgn::LastGame last = pgn::LastGame::read) {
        std::vector<PgnGame> games;
        return pgn::read_pgn(text, "games.pgn", engine, games, nullptr, last);
    }
};

} // namespace

// ---------------------------------------------------------------- writing

TEST_F(Pgn, WritesTheExportFormat) {
    PgnGame tagged = game_of({"d4"});
    tagged.tags = {{"Annotator", "someone"}, {"White", "A \"quoted\" \\ name"},
                   {"ECO", "A40"},           {"Event", "Club"},
                   {"FEN", "stale"},         {"Result", "stale"}};
    const struct {
        const char* what;
        PgnGame game;
        std::string text;
    } cases[] = {
        {"a new game", game_of({}), TAGS_2026 + "[Result \"*\"]\n\n*\n\n"},
        {"moves numbered, the result at the end",
         game_of({"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7#"}, "1-0"),
         TAGS_2026 + "[Result \"1-0\"]\n\n1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0\n\n"},
        {"Black first from a FEN, numbered from its move",
         game_of({"Kd7", "e4", "Kc6"}, "0-1", BLACK_AT_12),
         TAGS_2026 + "[Result \"0-1\"]\n[SetUp \"1\"]\n[FEN \"" + BLACK_AT_12 +
             "\"]\n\n12... Kd7 13. e4 Kc6 0-1\n\n"},
        {"White first from a FEN", game_of({"e4"}, "1/2-1/2", "4k3/8/8/8/8/8/4P3/4K3 w - - 3 40"),
         TAGS_2026 + "[Result \"1/2-1/2\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 3 "
                     "40\"]\n\n40. e4 1/2-1/2\n\n"},
        {"the seven tags first, missing ones as ?, values escaped, then the others", tagged,
         "[Event \"Club\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
         "[White \"A \\\"quoted\\\" \\\\ name\"]\n[Black \"?\"]\n[Result \"*\"]\n"
         "[Annotator \"someone\"]\n[ECO \"A40\"]\n\n1. d4 *\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(pgn::pgn_text(c.game), c.text) << c.what;
}

TEST_F(Pgn, NewGameTags) {
    const PgnGame initial = pgn::new_pgn_game("2026.01.02", "Computer", "Player");
    std::vector<std::string> names, values;
    for (const PgnTag& t : initial.tags) names.push_back(t.name), values.push_back(t.value);
    EXPECT_EQ(names, (std::vector<std::string>{"Event", "Site", "Date", "Round", "White", "Black",
                                               "Result"}));
    EXPECT_EQ(values, (std::vector<std::string>{"Casual game", "?", "2026.01.02", "-", "Computer",
                                                "Player", "*"}));
    EXPECT_EQ(initial.fen, "");
    EXPECT_EQ(initial.result, "*");

    const PgnGame set_up = pgn::new_pgn_game("2026.01.02", "Player", "Player", BLACK_AT_12);
    ASSERT_EQ(set_up.tags.size(), 9u);
    EXPECT_EQ(set_up.tags[7].name, "SetUp");
    EXPECT_EQ(set_up.tags[7].value, "1");
    EXPECT_EQ(set_up.tags[8].name, "FEN");
    EXPECT_EQ(set_up.tags[8].value, BLACK_AT_12);
    EXPECT_EQ(set_up.fen, BLACK_AT_12);
}

TEST_F(Pgn, TagHelpers) {
    PgnGame g = game_of({});
    ASSERT_NE(g.tag("White"), nullptr);
    EXPECT_EQ(*g.tag("White"), "Player");
    EXPECT_EQ(g.tag("Annotator"), nullptr);
    g.set_tag("White", "Computer");
    g.set_tag("Annotator", "me");
    EXPECT_EQ(*g.tag("White"), "Computer");
    EXPECT_EQ(g.tags.back().name, "Annotator");
    EXPECT_EQ(g.tags.size(), 8u);
    g.set_result("0-1");
    EXPECT_EQ(g.result, "0-1");
    EXPECT_EQ(*g.tag("Result"), "0-1");
}

// Lines hold at most 80 characters, broken between tokens: the first line here
// is exactly 80 long, and the next token would not have fitted on either.
TEST_F(Pgn, BreaksLinesAt80) {
    const PgnGame g = game_of(knight_shuffle(30), "*",
                              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 7");
    const std::string text = pgn::pgn_text(g);
    const std::string movetext = text.substr(text.find("\n\n") + 2);
    EXPECT_EQ(movetext,
              "7. Nf3 Nf6 8. Ng1 Ng8 9. Nf3 Nf6 10. Ng1 Ng8 11. Nf3 Nf6 12. Ng1 Ng8 13. Nf3 Nf6\n"
              "14. Ng1 Ng8 15. Nf3 Nf6 16. Ng1 Ng8 17. Nf3 Nf6 18. Ng1 Ng8 19. Nf3 Nf6 20. Ng1\n"
              "Ng8 21. Nf3 Nf6 *\n\n");

    // A long game: every line within the limit and as full as the next token
    // allows, the tokens all there in their order.
    const std::string long_text = pgn::pgn_text(game_of(knight_shuffle(300), "1/2-1/2"));
    std::istringstream lines(long_text.substr(long_text.find("\n\n") + 2));
    std::string line, previous, joined;
    while (std::getline(lines, line) && !line.empty()) {
        EXPECT_LE(line.size(), 80u) << line;
        if (!previous.empty()) {
            EXPECT_GT(previous.size() + 1 + line.substr(0, line.find(' ')).size(), 80u)
                << previous << " | " << line;
        }
        joined += (joined.empty() ? "" : " ") + line;
        previous = line;
    }
    EXPECT_EQ(joined, numbered(knight_shuffle(300)) + "1/2-1/2");
}

// ---------------------------------------------------------------- reading

TEST_F(Pgn, ReadsOtherProgramsConventions) {
    struct Expected {
        std::vector<std::string> moves;
        std::string result;
        std::string fen = {};
    };
    const struct {
        const char* what;
        std::string text;
        std::vector<Expected> games;
    } cases[] = {
        {"export format",
         "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n",
         {{{"e4", "e5", "Nf3", "Nc6"}, "1-0"}}},
        {"both kinds of comment",
         "{before} 1. e4 {best by test,\nacross lines; (not a variation} e5 ; to the end { of\n"
         "2. Nf3 ; line\n*",
         {{{"e4", "e5", "Nf3"}, "*"}}},
        {"NAGs and annotation marks",
         "1. e4! $1 e5?! 2. Nf3!! $14 Nc6?? 3. Bb5!? a6 ? !! *",
         {{{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}, "*"}}},
        {"nested variations",
         "1. e4 (1. d4 d5 (1... Nf6 2. c4 {a ( in a comment} $2) 2. c4) e5\n"
         "(1... c5 ; a ( in a line comment\n2. Nf3 (2. c3)) 2. Nf3 *",
         {{{"e4", "e5", "Nf3"}, "*"}}},
        {"move numbers attached, repeated for Black, without dots",
         "1.e4 e5 2.Nf3 2...Nc6 3.Bb5 3... a6 4 Ba4 4 ... Nf6 5.O-O 5. ...Be7? *",
         {{{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7"}, "*"}}},
        {"en passant, marked apart and attached",
         "1. e4 a6 2. e5 d5 3. exd6 e.p. exd6 4. d4 a5 5. d5 c5 6. dxc6e.p. bxc6 *",
         {{{"e4", "a6", "e5", "d5", "exd6", "exd6", "d4", "a5", "d5", "c5", "dxc6", "bxc6"}, "*"}}},
        {"castling with zeros",
         "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 d6 5. d4 Bg4 6. Nc3 Qd7 7. Be3 0-0-0 *",
         {{{"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "O-O", "d6", "d4", "Bg4", "Nc3", "Qd7", "Be3",
            "O-O-O"},
           "*"}}},
        {"SAN as the engine writes it: over-named pieces, promotion without =, check marks",
         "[FEN \"4k3/P7/8/8/8/8/8/1N2K3 w - - 0 1\"]\n\n1. Nb1c3 Kd7 2. a8Q Ke6+ 3. Qe8 Kf6 *",
         {{{"Nc3", "Kd7", "a8=Q", "Ke6", "Qe8+", "Kf6"}, "*", "4k3/P7/8/8/8/8/8/1N2K3 w - - 0 1"}}},
        {"mate marked", "1. f3 e5 2. g4 Qh4 0-1", {{{"f3", "e5", "g4", "Qh4#"}, "0-1"}}},
        {"CRLF line ends",
         "[Event \"x\"]\r\n[Result \"0-1\"]\r\n\r\n1. f3 e5 {a\r\ncomment} 2. g4 Qh4# 0-1\r\n",
         {{{"f3", "e5", "g4", "Qh4#"}, "0-1"}}},
        {"no tags", "1. d4 d5 1/2-1/2", {{{"d4", "d5"}, "1/2-1/2"}}},
        {"several games",
         "[Event \"a\"]\n\n1. e4 1-0\n\n[Event \"b\"]\n\n1. d4 d5 *\n\n1. c4 0-1\n\n",
         {{{"e4"}, "1-0"}, {{"d4", "d5"}, "*"}, {{"c4"}, "0-1"}}},
        {"no result token: the Result tag",
         "[Result \"1-0\"]\n\n1. e4 e5",
         {{{"e4", "e5"}, "1-0"}}},
        {"no result token, no usable Result tag",
         "[Result \"?\"]\n\n1. e4 e5",
         {{{"e4", "e5"}, "*"}}},
        {"a tag after movetext begins the next game",
         "1. e4 e5\n[Event \"b\"]\n1. d4 *",
         {{{"e4", "e5"}, "*"}, {{"d4"}, "*"}}},
        {"a game of tags alone", "[Event \"x\"]\n[Result \"1/2-1/2\"]\n", {{{}, "1/2-1/2"}}},
        {"tags after an empty line after tags begin the next game",
         "[Event \"a\"]\n[Result \"1-0\"]\n\n[Event \"b\"]\n\n1. d4 *\n",
         {{{}, "1-0"}, {{"d4"}, "*"}}},
        {"the empty line holding blanks, after CRLF line ends",
         "[Event \"a\"]\r\n \t\r\n[Event \"b\"]\r\n1. d4 *\r\n",
         {{{}, "*"}, {{"d4"}, "*"}}},
        {"the DOS end-of-file mark at the end", "1. e4 *\r\n\x1a", {{{"e4"}, "*"}}},
        {"the end-of-file mark as CP/M pads a file, and a line end after it",
         "1. e4 *\r\n\x1a\x1a\x1a\r\n",
         {{{"e4"}, "*"}}},
        {"files copied together, each with its end-of-file mark",
         "1. e4 1-0\r\n\x1a[Event \"b\"]\r\n\r\n1. d4\x1a d5 *\r\n\x1a",
         {{{"e4"}, "1-0"}, {{"d4", "d5"}, "*"}}},
        {"from a FEN with Black to move",
         std::string("[SetUp \"1\"]\n[FEN \"") + BLACK_AT_12 + "\"]\n\n12... Kd7 13. e4 *",
         {{{"Kd7", "e4"}, "*", BLACK_AT_12}}},
        {"a byte-order mark and escaped lines",
         "\xEF\xBB\xBF% for another program\n1. e4 *\n%x\n",
         {{{"e4"}, "*"}}},
        {"nothing but blanks and comments", " \n{a comment}\n; another\n", {}},
    };
    for (const auto& c : cases) {
        const auto games = read(c.text);
        ASSERT_EQ(games.size(), c.games.size()) << c.what;
        for (std::size_t i = 0; i < games.size(); ++i) {
            EXPECT_EQ(games[i].moves, c.games[i].moves) << c.what << ", game " << i;
            EXPECT_EQ(games[i].result, c.games[i].result) << c.what << ", game " << i;
            EXPECT_EQ(games[i].fen, c.games[i].fen) << c.what << ", game " << i;
            const std::string* result_tag = games[i].tag("Result");
            ASSERT_NE(result_tag, nullptr) << c.what;
            EXPECT_EQ(*result_tag, games[i].result) << c.what << ", game " << i;
        }
    }
}

TEST_F(Pgn, ReadsTagValues) {
    const auto games = read("[Event \"A \\\"quoted\\\" \\\\ name\"]\n[ Site\t\"\" ]\n"
                            "[Annotator \"a \\n stays\"][ECO \"A40\"]\n*");
    ASSERT_EQ(games.size(), 1u);
    const std::vector<PgnTag>& tags = games[0].tags;
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags[0].value, "A \"quoted\" \\ name");
    EXPECT_EQ(tags[1].name, "Site");
    EXPECT_EQ(tags[1].value, "");
    EXPECT_EQ(tags[2].value, "a \\n stays");
    EXPECT_EQ(tags[3].name, "ECO");
    EXPECT_EQ(tags[4].name, "Result");
    EXPECT_EQ(tags[4].value, "*");
}

// A section of tags without movetext ends at an empty line: tags after it
// are the next game's, not lost in the first one. pgn-extract (19.04) keeps
// no game for such a section and reads the game with moves with the later
// section's values, which are ours for it.
TEST_F(Pgn, TagsAfterAnEmptyLineBeginTheNextGame) {
    using Tags = std::vector<std::string>;
    const auto tags_of = [](const PgnGame& g) {
        Tags tags;
        for (const PgnTag& t : g.tags) tags.push_back(t.name + "=" + t.value);
        return tags;
    };
    const struct {
        std::string text;
        std::vector<Tags> games;
    } cases[] = {
        {"[Event \"a\"]\n[White \"A\"]\n\n[Event \"b\"]\n[White \"B\"]\n\n1. e4 *\n",
         {{"Event=a", "White=A", "Result=*"}, {"Event=b", "White=B", "Result=*"}}},
        {"[Event \"a\"]\r\n[Result \"1-0\"]\r\n\r\n[Event \"b\"]\r\n[Result \"0-1\"]\r\n\r\n"
         "1. f3 e5 2. g4 Qh4# 0-1\r\n",
         {{"Event=a", "Result=1-0"}, {"Event=b", "Result=0-1"}}},
        // Without the empty line the tags are one section, as written.
        {"[Event \"a\"]\n[Event \"b\"]\n\n1. e4 *\n", {{"Event=a", "Event=b", "Result=*"}}},
    };
    for (const auto& c : cases) {
        const auto games = read(c.text);
        ASSERT_EQ(games.size(), c.games.size()) << c.text;
        for (std::size_t i = 0; i < games.size(); ++i)
            EXPECT_EQ(tags_of(games[i]), c.games[i]) << c.text << ", game " << i;
    }

    if (access(PGN_EXTRACT, X_OK) != 0) {
        std::printf("pgn-extract is not installed (apt-get install pgn-extract): not compared\n");
        return;
    }
    const std::string in = ::testing::TempDir() + "pgn_extract_tags_" + std::to_string(getpid()),
                      out = in + ".out";
    for (const auto& c : cases) {
        if (c.games.size() < 2) continue;
        write_file(in, c.text);
        const int status = guarded([&] {
            execl(PGN_EXTRACT, PGN_EXTRACT, "-s", "-w80", "-o", out.c_str(), in.c_str(), nullptr);
            return 127;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(contents(out), pgn::pgn_text(read(c.text).back())) << c.text;
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
}

// The engine stands at the end of the last game read, its moves played from
// the game's start, so that they can be taken back.
TEST_F(Pgn, ReplaysOnTheEngine) {
    read("1. e4 1-0\n\n1. d4 d5 2. c4 *");
    EXPECT_EQ(engine.moves_played(), 3);
    EXPECT_EQ(engine.fen(), "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2");
    read(std::string("[FEN \"") + BLACK_AT_12 + "\"]\n12... Kd7");
    EXPECT_EQ(engine.moves_played(), 1);
    ASSERT_TRUE(engine.take_back());
    EXPECT_EQ(engine.fen(), BLACK_AT_12);
}

TEST_F(Pgn, WrittenGamesReadBackTheSame) {
    std::vector<PgnGame> games = {
        game_of({}),
        game_of({"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7#"}, "1-0"),
        game_of({"Kd7", "e4", "Kc6"}, "0-1", BLACK_AT_12),
        game_of(knight_shuffle(150), "1/2-1/2"),
    };
    PgnGame tagged = game_of({"d4"});
    tagged.set_tag("White", "A \"quoted\" \\ name");
    tagged.set_tag("Annotator", "someone");
    games.push_back(tagged);

    for (PgnGame& g : random_games(40)) games.push_back(std::move(g));

    std::string text;
    for (const PgnGame& g : games) text += pgn::pgn_text(g);
    const auto back = read(text);
    ASSERT_EQ(back.size(), games.size());
    for (std::size_t i = 0; i < games.size(); ++i)
        expect_same(back[i], games[i], "game " + std::to_string(i));
}

// What the movetext held besides its moves is written again where it stood,
// and reads back the same.
TEST_F(Pgn, WritesTheNotesWhereTheyStood) {
    const std::string long_comment = "{" + std::string(70, 'x') + "}";
    const struct {
        std::string text, movetext;
    } cases[] = {
        {"[Event \"x\"]\n{a} 1. e4 $1 {b} e5!? (1... c5 {c} 2. Nf3) 2. Nf3 $14 *",
         "{a} 1. e4 $1 {b} 1... e5!? (1... c5 {c} 2. Nf3) 2. Nf3 $14 *"},
        {"1. e4 ! {x} ? e5 ?? $2 2. d4 *", "1. e4! {x} ? 1... e5?? $2 2. d4 *"},
        {"1. e4 {across\r\nlines} e5 *", "1. e4 {across\nlines} 1... e5 *"},
        {"1. e4 ; a line comment\ne5 ; with a } in it\n2. d4 *",
         "1. e4 { a line comment} 1... e5 ; with a } in it\n2. d4 *"},
        {"1. e4\n%escaped\ne5 *", "1. e4\n%escaped\n1... e5 *"},
        {"1. e4 ; to a CRLF\r\n%escaped\r\ne5 {a\r\r\nb} *",
         "1. e4 { to a CRLF}\n%escaped\n1... e5 {a\nb} *"},
        {"1. e4 (1. d4 ; why\nd5 {c}) (1. c4{x}d5) e5 *",
         "1. e4 (1. d4 { why} d5 {c}) (1. c4{x}d5) 1... e5 *"},
        {"1. e4 e5 2. Nf3 {after the last move} *", "1. e4 e5 2. Nf3 {after the last move} *"},
        {"1. e4 e5 " + long_comment + " 2. Nf3 *", "1. e4 e5\n" + long_comment + " 2. Nf3\n*"},
        {std::string("[FEN \"") + BLACK_AT_12 + "\"]\n12... Kd7 {c} 13. e4 Kc6 *",
         "12... Kd7 {c} 13. e4 Kc6 *"},
    };
    for (const auto& c : cases) {
        const auto games = read(c.text);
        ASSERT_EQ(games.size(), 1u) << c.text;
        const std::string text = pgn::pgn_text(games[0]);
        EXPECT_EQ(text.substr(text.find("\n\n") + 2), c.movetext + "\n\n") << c.text;
        const auto again = read(text);
        ASSERT_EQ(again.size(), 1u) << text;
        EXPECT_EQ(again[0].moves, games[0].moves) << text;
        EXPECT_EQ(again[0].notes, games[0].notes) << text;
    }
}

// pgn-extract, reading what is written here and writing it again in the same
// line width, gives the same text: the notation, the numbering, the tags and
// the line breaks agree with another program's.
TEST_F(Pgn, PgnExtractWritesTheGamesTheSame) {
    if (access(PGN_EXTRACT, X_OK) != 0)
        GTEST_SKIP() << PGN_EXTRACT << " is not installed (apt-get install pgn-extract)";
    std::vector<PgnGame> games = random_games(40);
    games.push_back(game_of({"Kd7", "e4", "Kc6"}, "0-1", BLACK_AT_12));
    games.push_back(game_of(knight_shuffle(30), "*",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 7"));
    std::string text;
    for (const PgnGame& g : games) text += pgn::pgn_text(g);

    EXPECT_EQ(written_by_pgn_extract(text), text);
}

// A Chess960 game: its Variant tag read as other programs write it, its FEN
// read with rights by rook and its castling replayed; written with Variant,
// SetUp and FEN, as pgn-extract writes it too. A game without the tag is
// ordinary chess, and refuses a FEN only Chess960 has.
TEST_F(Pgn, Chess960Games) {
    const std::string fen = "bqnnrkrb/pppppppp/8/8/8/8/PPPPPPPP/BQNNRKRB w KQkq - 0 1";
    const std::string movetext = "1. O-O Nb6 2. Nd3 Ne6 3. Nc3 O-O-O *";
    const std::string after = "bqkr2rb/pppppppp/1n2n3/8/8/2NN4/PPPPPPPP/BQ2RRKB w - - 6 4";
    for (const char* variant : {"Chess960", "chess 960", "fischerandom", "Fischer Random",
                                "CHESS960", "Fischer-Random"}) {
        const auto games = read(std::string("[Variant \"") + variant + "\"]\n[FEN \"" + fen +
                                "\"]\n\n" + movetext + "\n");
        ASSERT_EQ(games.size(), 1u) << variant;
        EXPECT_TRUE(pgn::is_chess960(games[0])) << variant;
        EXPECT_EQ(games[0].moves.size(), 6u) << variant;
        EXPECT_TRUE(engine.chess960()) << variant;
        EXPECT_EQ(engine.fen(), after) << variant;
    }
    // Shredder-FEN's letters name the same rooks; a king staying on g1.
    read("[Variant \"Chess960\"]\n[FEN \"6kr/8/8/8/8/8/8/R5KR w HAh - 0 1\"]\n\n1. O-O O-O *");
    EXPECT_EQ(engine.fen(), "5rk1/8/8/8/8/8/8/R4RK1 w - - 2 2");
    // The ordinary game after it is ordinary again; without the tag the FEN
    // is refused.
    read("[Variant \"Chess960\"]\n[FEN \"" + fen + "\"]\n\n1. O-O *\n\n1. e4 *");
    EXPECT_FALSE(engine.chess960());
    for (const char* variant : {"", "[Variant \"Standard\"]\n", "[Variant \"crazyhouse\"]\n"}) {
        const auto error = refusal(variant + ("[FEN \"" + fen + "\"]\n\n1. O-O *"));
        ASSERT_TRUE(error) << variant;
        EXPECT_NE(error->find("FEN tag: castling right 'K' needs the king on e1 and a rook on h1"),
                  std::string::npos)
            << *error;
    }

    // Written: Variant before SetUp and FEN, read back the same.
    PgnGame game = game_of({"O-O", "Nb6", "Nd3", "Ne6", "Nc3", "O-O-O"}, "*", fen);
    game.set_tag("Variant", "Chess960");
    const std::string text = pgn::pgn_text(game);
    EXPECT_EQ(text, TAGS_2026 + "[Result \"*\"]\n[Variant \"Chess960\"]\n[SetUp \"1\"]\n[FEN \"" +
                        fen + "\"]\n\n" + movetext + "\n\n");
    const auto back = read(text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].moves, game.moves);
    EXPECT_EQ(pgn::pgn_text(back[0]), text);
    if (access(PGN_EXTRACT, X_OK) != 0)
        GTEST_SKIP() << PGN_EXTRACT << " is not installed (apt-get install pgn-extract)";
    EXPECT_EQ(written_by_pgn_extract(text), text);
}

// ---------------------------------------------------------------- refusals

TEST_F(Pgn, RefusesWithTheLineAndTheToken) {
    const struct {
        std::string text, message;
    } cases[] = {
        {"[Event \"x\"\n1. e4 *", "games.pgn:1: unterminated tag"},
        {"[Event \"x]\n1. e4 *", "games.pgn:1: unterminated tag"},
        {"[Event", "games.pgn:1: unterminated tag"},
        {"\n\n[Event x]\n", "games.pgn:3: tag \"Event\" without a quoted value"},
        {"[\"x\"]", "games.pgn:1: tag without a name"},
        {"[Event \"x\" y]", "games.pgn:1: stray character \"y\" in tag \"Event\""},
        {"1. e4\n{never closed\n e5 *", "games.pgn:2: unterminated comment"},
        {"1. e4\n(1. d4 (1. c4) d5\n2. Nf3 *", "games.pgn:2: unterminated variation"},
        {"1. e4 (1. d4 {a ) in a comment}\n", "games.pgn:1: unterminated variation"},
        {"1. e4 (1. d4 {a comment never closed)\n", "games.pgn:1: unterminated comment"},
        {"1. e4 e5\n\n)", "games.pgn:3: stray character \")\""},
        {"1. e4 } *", "games.pgn:1: stray character \"}\""},
        {"1. e4 @ *", "games.pgn:1: stray character \"@\""},
        {"1. e4 $ *", "games.pgn:1: stray character \"$\""},
        {"1. e4 e5 \xC2\xBD-\xC2\xBD", "games.pgn:1: stray character \"\\xc2\""},
        {"1. e4 \"e5\" *", "games.pgn:1: stray character \"\"\""},
        {"1. e4 % not at the start of a line", "games.pgn:1: stray character \"%\""},
        {"[Event \"x\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *",
         "games.pgn:2: FEN tag: white needs exactly one king, found 0"},
        {"[FEN \"x\"]\n", "games.pgn:1: FEN tag: a FEN has 4 to 6 fields, got 1"},
        {"1. e4 e5\n2. Nf3 Nc6\n3. Nf6 *", "games.pgn:3: illegal move \"Nf6\" (move 3.)"},
        {"1. e4 e5 2. Nf3 Nf6 3. Nc3 Nf6", "games.pgn:1: illegal move \"Nf6\" (move 3...)"},
        {"1. e4 e5 2.Ke3", "games.pgn:1: illegal move \"Ke3\" (move 2.)"},
        {"1. e4 hello", "games.pgn:1: illegal move \"hello\" (move 1...)"},
        {"1. e4 0-0", "games.pgn:1: illegal move \"0-0\" (move 1...)"},
        {"1. f3 e5 2. g4 Qh4# 3. a3", "games.pgn:1: illegal move \"a3\" (move 3.)"},
        {"[FEN \"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1\"]\n1. Nd2",
         "games.pgn:2: illegal move \"Nd2\" (move 1.)"},
        {"1. e4 1-0\n\n1. d4 d5\n2. dxe5 *", "games.pgn:4: illegal move \"dxe5\" (move 2.)"},
        {std::string("[FEN \"") + BLACK_AT_12 + "\"]\n\n12... Kd7 13. e5",
         "games.pgn:3: illegal move \"e5\" (move 13.)"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.text), c.message) << c.text;
}

// Bytes that no text holds mark a file that is not PGN at all, wherever they
// stand: refused as that, not by its first token.
TEST_F(Pgn, RefusesWhatIsNotText) {
    using namespace std::string_literals;
    const std::string binaries[] = {
        "Z\x9d\x90\x00\x01"s,         // compressed data
        "VIMspell2\x00\x00\x00\x1e"s, // a word list
        "\x7f"
        "ELF\x02\x01\x01\x00"s,     // a program
        "1. e4 e5 *\n\x00"s,        // a game, then a NUL
        "1. e4 {\x1b[1m} e5 *\n"s,  // a terminal's escape sequence
        "\xFF\xFE[\x00E\x00v\x00"s, // UTF-16
    };
    for (const std::string& text : binaries)
        EXPECT_EQ(refusal(text), "games.pgn: not a PGN file") << text;
    // Blanks, line ends, page breaks, the DOS end-of-file mark and 8-bit
    // characters are text.
    EXPECT_EQ(refusal("1. e4\r\n\f{caf\xE9 \x1a}\v e5\t*\n\x1a"), std::nullopt);
}

// Only a game that is to be played on must fit the engine's undo stack: a
// longer game, finished or not, is read whole with every move checked, the
// position dropping its oldest records as the game goes on; the unfinished
// last game to be played on is refused at its first move past the stack.
TEST_F(Pgn, ReadsLongGamesThatAreNotPlayedOn) {
    const std::vector<std::string> walk = long_walk(456);
    ASSERT_EQ(walk.size(), 456u);
    const std::string finished = pgn::pgn_text(game_of(walk, "1/2-1/2"));
    const std::string unfinished = pgn::pgn_text(game_of(walk));
    const std::string too_long =
        ": the game is too long: no room for move \"" + walk[399] + "\" (move 200...)";
    using pgn::LastGame;
    const struct {
        std::string what, text;
        LastGame last;
        // The games read, and how many of them (the first) are the long one.
        std::size_t games, long_ones;
        bool refused = false;
    } cases[] = {
        {"finished, then a game", finished + "1. d4 d5 *\n", LastGame::played_on, 2, 1},
        {"finished last", unfinished + finished, LastGame::played_on, 2, 2},
        {"unfinished, then a game", unfinished + finished + "1. c4 1-0\n", LastGame::played_on, 3,
         2},
        {"unfinished last, read", finished + unfinished, LastGame::read, 2, 2},
        {"unfinished last, to be played on", finished + unfinished, LastGame::played_on, 0, 0,
         true},
    };
    for (const auto& c : cases) {
        std::vector<PgnGame> games;
        const auto error = pgn::read_pgn(c.text, "games.pgn", engine, games, nullptr, c.last);
        if (c.refused) {
            ASSERT_TRUE(error) << c.what;
            EXPECT_TRUE(error->starts_with("games.pgn:")) << *error;
            EXPECT_TRUE(error->ends_with(too_long)) << *error;
            continue;
        }
        ASSERT_EQ(error, std::nullopt) << c.what;
        ASSERT_EQ(games.size(), c.games) << c.what;
        for (std::size_t i = 0; i < games.size(); ++i)
            EXPECT_EQ(games[i].moves == walk, i < c.long_ones) << c.what << ", game " << i;
    }
    // The limit: 399 half-moves fit the game played on, 400 do not.
    EXPECT_EQ(refusal(numbered(knight_shuffle(399)) + "*", LastGame::played_on), std::nullopt);
    EXPECT_EQ(refusal(numbered(knight_shuffle(400)) + "*", LastGame::played_on),
              "games.pgn:1: the game is too long: no room for move \"Ng8\" (move 200...)");

    // Past the undo stack every move is still checked.
    std::vector<std::string> wrong = walk;
    wrong[420] = "Ka9";
    const std::string text = pgn::pgn_text(game_of(wrong, "1-0"));
    const std::size_t at = text.find(" Ka9 ");
    ASSERT_NE(at, std::string::npos);
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
    EXPECT_EQ(refusal(text + "1. d4 *\n"),
              "games.pgn:" + std::to_string(line) + ": illegal move \"Ka9\" (move 211.)");
}

// ---------------------------------------------------------------- the file

namespace {

// The bytes and the modification time of a file.
struct Snapshot {
    std::string bytes;
    timespec mtime;
};

Snapshot snapshot(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return {contents(path), st.st_mtim};
}

void expect_untouched(const std::string& path, const Snapshot& before) {
    const Snapshot now = snapshot(path);
    EXPECT_EQ(now.bytes, before.bytes) << path;
    EXPECT_EQ(now.mtime.tv_sec, before.mtime.tv_sec) << path;
    EXPECT_EQ(now.mtime.tv_nsec, before.mtime.tv_nsec) << path;
}

std::string read_link(const std::string& path) {
    char buffer[4096];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    EXPECT_GT(n, 0) << path;
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

struct PgnFileTest : Pgn {
    std::string dir, path;

    void SetUp() override {
        Pgn::SetUp();
        dir = ::testing::TempDir() + "pgn_test_" + std::to_string(getpid());
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        path = dir + "/games.pgn";
    }
    void TearDown() override { remove_all(dir); }

    static void remove_all(const std::string& at) {
        if (DIR* d = opendir(at.c_str())) {
            while (const dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") remove_all(at + "/" + name);
            }
            closedir(d);
            rmdir(at.c_str());
        } else {
            std::remove(at.c_str());
        }
    }

    // The names in the test's folder, or in `at`: a save leaves no temporary
    // behind.
    std::set<std::string> folder(const std::string& at = {}) const {
        std::set<std::string> names;
        if (DIR* d = opendir((at.empty() ? dir : at).c_str())) {
            while (const dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.insert(e->d_name);
            closedir(d);
        }
        return names;
    }
};

const std::string FINISHED = "[Event \"old\"]\n[Result \"1-0\"]\n\n"
                             "1. e4 {kept as it is} e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n";

} // namespace

TEST_F(PgnFileTest, AMissingFileIsAnEmptyRecord) {
    const mode_t old_mask = umask(027);
    PgnFile file;
    EXPECT_EQ(file.open(path), std::nullopt);
    EXPECT_EQ(file.unfinished(), nullptr);
    EXPECT_EQ(folder(), std::set<std::string>{});
    const PgnGame g = game_of({"e4"});
    EXPECT_EQ(file.save(g), std::nullopt);
    umask(old_mask);
    EXPECT_EQ(contents(path), pgn::pgn_text(g));
    EXPECT_EQ(mode_of(path), 0640u);
    EXPECT_EQ(folder(), std::set<std::string>{"games.pgn"});
}

// The unfinished last game is offered, read on a position of the file's own:
// the game's engine stays where it was until the game is played out on it.
// The games before it are written back byte for byte, the game itself anew.
TEST_F(PgnFileTest, ResumesAnUnfinishedLastGame) {
    const std::string before = FINISHED + "\r\n% a line for another program\n\n";
    write_file(path, before +
                         "  [Event \"new\"]\n[Annotator \"me\"]\n1. d4 {thinking} d5 (1... Nf6) "
                         "2. c4 *\n");
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    ASSERT_FALSE(engine.play("e2e4"));
    const std::string elsewhere = engine.fen();
    PgnFile file;
    ASSERT_EQ(file.open(path), std::nullopt);
    const PgnGame* unfinished = file.unfinished();
    ASSERT_NE(unfinished, nullptr);
    EXPECT_EQ(unfinished->moves, (std::vector<std::string>{"d4", "d5", "c4"}));
    ASSERT_NE(unfinished->tag("Annotator"), nullptr);
    EXPECT_EQ(engine.moves_played(), 1);
    EXPECT_EQ(engine.fen(), elsewhere);
    pgn::play_out(*unfinished, engine);
    EXPECT_EQ(engine.moves_played(), 3);
    EXPECT_EQ(engine.fen(), "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2");

    PgnGame played = *unfinished;
    played.add_move("e6");
    ASSERT_EQ(file.save(played), std::nullopt);
    EXPECT_EQ(contents(path), before + pgn::pgn_text(played));
    EXPECT_EQ(mode_of(path), 0604u);
    EXPECT_EQ(folder(), std::set<std::string>{"games.pgn"});

    // Saved again, the same: the earlier games are not written twice.
    ASSERT_EQ(file.save(played), std::nullopt);
    EXPECT_EQ(contents(path), before + pgn::pgn_text(played));
}

// A game begins at its first byte, tags or none: the resumed game's text is
// replaced whole, what stood before it stays, and what stood after its result
// stays after it.
TEST_F(PgnFileTest, AResumedGameIsReplacedFromItsFirstByte) {
    const std::vector<std::string> opening = {"e4", "e5"};
    const struct {
        std::string before, game;
        std::vector<std::string> moves;
        bool crlf = false;
        std::string after = {};
    } cases[] = {
        {"", "1. e4 e5 *", opening},
        {"", "1. e4 e5", opening},
        {"\n\n", "1. e4 e5 *\n", opening},
        {"\n\n", "\t1.e4 e5\n", opening},
        {"\r\n\r\n", "  1. e4 e5 *\r\n", opening, true},
        {FINISHED + "\n", "*\n", {}},
        {FINISHED, "*", {}},
        {"", "1. e4 e5 * {after the game}\n% for another program\n", opening, false,
         "{after the game}\n% for another program\n"},
    };
    for (const auto& c : cases) {
        write_file(path, c.before + c.game);
        PgnFile file;
        ASSERT_EQ(file.open(path), std::nullopt) << c.game;
        ASSERT_NE(file.unfinished(), nullptr) << c.game;
        EXPECT_EQ(file.unfinished()->moves, c.moves) << c.game;
        // Saved as it was read, it stays as it was.
        ASSERT_EQ(file.save(*file.unfinished()), std::nullopt) << c.game;
        EXPECT_EQ(contents(path), c.before + c.game) << c.game;
        PgnGame played = *file.unfinished();
        played.add_move("Nf3");
        ASSERT_EQ(file.save(played), std::nullopt) << c.game;
        const std::string text = pgn::pgn_text(played);
        const std::string separator = c.before == FINISHED ? "\n" : "";
        EXPECT_EQ(contents(path), c.before + separator + (c.crlf ? crlf(text) : text) + c.after)
            << c.game;
        // The move taken back, and the game closed: the file as it was.
        played.drop_move();
        file.close_game(played);
        ASSERT_EQ(file.save(game_of({})), std::nullopt) << c.game;
        EXPECT_EQ(contents(path), c.before + c.game) << c.game;
        // Read again, the same game.
        PgnFile again;
        ASSERT_EQ(again.open(path), std::nullopt) << c.game;
        ASSERT_NE(again.unfinished(), nullptr) << c.game;
        EXPECT_EQ(again.unfinished()->moves, played.moves) << c.game;
    }
}

// A game another program wrote, resumed: its tags stay (the result follows
// the game, and a player is named only where the name is missing or "?"),
// its comments, NAGs, marks and variations stay at their moves, the new moves
// go after them, and the file keeps its CRLF line ends. pgn-extract reads the
// same game from it.
TEST_F(PgnFileTest, AResumedGameKeepsWhatTheFileHeld) {
    const std::string earlier = crlf(FINISHED) + "\r\n";
    const std::string tags = "[Event \"Club\"]\r\n[Site \"Here\"]\r\n[Date \"2024.05.01\"]\r\n"
                             "[Round \"3\"]\r\n[White \"Ada\"]\r\n[Black \"Bob\"]\r\n"
                             "[Result \"*\"]\r\n[ECO \"C44\"]\r\n\r\n";
    const std::string before = earlier + tags +
                               "{An opening} 1. e4 $1 {the king's pawn,\r\nas ever} e5!? (1... c5 "
                               "{Sicilian} 2. Nf3\r\n(2. c3) d6) 2. Nf3 ; the knight\r\nNc6 *\r\n";
    write_file(path, before);
    const std::string to_nf3 =
        "{An opening} 1. e4 $1 {the king's pawn,\r\n"
        "as ever} 1... e5!? (1... c5 {Sicilian} 2. Nf3 (2. c3) d6) 2. Nf3 { the knight}";
    game::ScoreSheet sheet;
    ASSERT_EQ(sheet.open(path), std::nullopt);
    ASSERT_NE(sheet.unfinished(), nullptr);
    pgn::play_out(*sheet.unfinished(), engine);
    sheet.begin(engine, false, 0);
    ASSERT_EQ(engine.moves_played(), 4);
    ASSERT_FALSE(engine.play("f1b5"));
    sheet.follow(engine, true);
    // The computer plays Black now: Bob keeps his name.
    ASSERT_EQ(sheet.save(engine::DARK), std::nullopt);
    EXPECT_EQ(contents(path), earlier + tags + to_nf3 + "\r\n2... Nc6 3. Bb5 *\r\n\r\n");

    // pgn-extract reads the same moves, players and comments.
    if (access(PGN_EXTRACT, X_OK) != 0) {
        std::printf("pgn-extract is not installed (apt-get install pgn-extract): not compared\n");
    } else {
        const std::string out = dir + "/out.pgn";
        const int status = guarded([&] {
            execl(PGN_EXTRACT, PGN_EXTRACT, "-s", "-o", out.c_str(), path.c_str(), nullptr);
            return 127;
        });
        EXPECT_EQ(status, 0);
        const std::string text = contents(out);
        std::remove(out.c_str());
        std::vector<PgnGame> games;
        ASSERT_EQ(pgn::read_pgn(text, "out.pgn", engine, games), std::nullopt) << text;
        ASSERT_EQ(games.size(), 2u) << text;
        EXPECT_EQ(games[1].moves, (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6", "Bb5"}));
        ASSERT_NE(games[1].tag("White"), nullptr);
        EXPECT_EQ(*games[1].tag("White"), "Ada");
        ASSERT_NE(games[1].tag("Black"), nullptr);
        EXPECT_EQ(*games[1].tag("Black"), "Bob");
        for (const char* words : {"An opening", "king's pawn", "Sicilian", "the knight"})
            EXPECT_NE(text.find(words), std::string::npos) << words << " in\n" << text;
    }

    // Taking the new move back leaves the file as it was; one more, and the
    // game is written without it, the notes before it kept.
    ASSERT_TRUE(engine.take_back());
    sheet.follow(engine);
    ASSERT_EQ(sheet.save(engine::DARK), std::nullopt);
    EXPECT_EQ(contents(path), before);
    ASSERT_TRUE(engine.take_back());
    sheet.follow(engine);
    ASSERT_EQ(sheet.save(engine::DARK), std::nullopt);
    EXPECT_EQ(contents(path), earlier + tags + to_nf3 + " *\r\n\r\n");
}

// A resumed game names a player where its tag is missing or "?", as a new
// game does, and leaves every other name as it is.
TEST_F(PgnFileTest, AResumedGameNamesOnlyUnnamedPlayers) {
    const struct {
        std::string tags, white, black;
    } cases[] = {
        {"", "Player", "Computer"},
        {"[White \"?\"]\n[Black \"Bob\"]\n", "Player", "Bob"},
        {"[White \"Ada\"]\n[Black \"?\"]\n", "Ada", "Computer"},
        {"[White \"Computer\"]\n[Black \"Player\"]\n", "Computer", "Player"},
    };
    for (const auto& c : cases) {
        write_file(path, c.tags + "\n1. e4 *\n");
        game::ScoreSheet sheet;
        ASSERT_EQ(sheet.open(path), std::nullopt) << c.tags;
        ASSERT_NE(sheet.unfinished(), nullptr) << c.tags;
        pgn::play_out(*sheet.unfinished(), engine);
        sheet.begin(engine, false, 0);
        ASSERT_FALSE(engine.play("e7e5")) << c.tags;
        sheet.follow(engine, true);
        ASSERT_EQ(sheet.save(engine::DARK), std::nullopt) << c.tags;
        std::vector<PgnGame> games;
        ASSERT_EQ(pgn::read_pgn(contents(path), "games.pgn", engine, games), std::nullopt);
        ASSERT_EQ(games.size(), 1u) << c.tags;
        ASSERT_NE(games[0].tag("White"), nullptr);
        ASSERT_NE(games[0].tag("Black"), nullptr);
        EXPECT_EQ(*games[0].tag("White"), c.white) << c.tags;
        EXPECT_EQ(*games[0].tag("Black"), c.black) << c.tags;
    }
}

// A link given as the file is followed once, at the start: the link stays,
// and its target is written, atomically, in the target's folder.
TEST_F(PgnFileTest, ALinkIsWrittenThroughToItsTarget) {
    ASSERT_EQ(mkdir((dir + "/real").c_str(), 0700), 0);
    const std::string target = dir + "/real/games.pgn", missing = dir + "/real/new.pgn";
    ASSERT_EQ(symlink("real/games.pgn", (dir + "/link.pgn").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/link.pgn").c_str(), (dir + "/chain.pgn").c_str()), 0);
    ASSERT_EQ(symlink("real/new.pgn", (dir + "/dangling.pgn").c_str()), 0);
    const struct {
        std::string link, target, before;
    } cases[] = {
        {dir + "/link.pgn", target, FINISHED},
        {dir + "/chain.pgn", target, FINISHED},
        {dir + "/dangling.pgn", missing, ""},
    };
    const PgnGame g = game_of({"e4"});
    const mode_t mask = umask(0);
    umask(mask);
    for (const auto& c : cases) {
        if (!c.before.empty()) {
            write_file(c.target, c.before);
            ASSERT_EQ(chmod(c.target.c_str(), 0604), 0);
        }
        const std::string link_text = read_link(c.link);
        PgnFile file;
        ASSERT_EQ(file.open(c.link), std::nullopt) << c.link;
        ASSERT_EQ(file.save(g), std::nullopt) << c.link;
        struct stat st {};
        ASSERT_EQ(lstat(c.link.c_str(), &st), 0) << c.link;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link;
        EXPECT_EQ(read_link(c.link), link_text);
        EXPECT_EQ(contents(c.target), c.before + (c.before.empty() ? "" : "\n") + pgn::pgn_text(g))
            << c.link;
        EXPECT_EQ(mode_of(c.target), c.before.empty() ? 0666 & ~mask : 0604u) << c.link;
        EXPECT_EQ(folder(),
                  (std::set<std::string>{"chain.pgn", "dangling.pgn", "link.pgn", "real"}));
        EXPECT_EQ(folder(dir + "/real").size(), c.before.empty() ? 2u : 1u) << c.link;
    }
    // A loop of links is refused.
    ASSERT_EQ(symlink("loop.pgn", (dir + "/loop.pgn").c_str()), 0);
    PgnFile loop;
    EXPECT_EQ(loop.open(dir + "/loop.pgn"),
              dir + "/loop.pgn: cannot open: Too many levels of symbolic links");
}

// A file whose last game has ended keeps all of its text, and the new game
// goes after it with an empty line between.
TEST_F(PgnFileTest, AFinishedLastGameGetsTheNewGameAfterIt) {
    // The new game has the line ends of the text before it.
    const struct {
        std::string text, separator;
        bool crlf = false;
    } cases[] = {
        {FINISHED + "\n", ""},
        {FINISHED, "\n"},
        {FINISHED.substr(0, FINISHED.size() - 1), "\n\n"},
        {FINISHED.substr(0, FINISHED.size() - 1) + "\r\n", "\r\n", true},
        {crlf(FINISHED) + "\r\n", "", true},
        {crlf(FINISHED.substr(0, FINISHED.size() - 1)), "\r\n\r\n", true},
        {FINISHED + "{a comment after it}", "\n\n"},
        {"", ""},
    };
    const PgnGame g = game_of({"Nf3"});
    for (const auto& c : cases) {
        write_file(path, c.text);
        PgnFile file;
        ASSERT_EQ(file.open(path), std::nullopt) << c.text;
        EXPECT_EQ(file.unfinished(), nullptr) << c.text;
        EXPECT_EQ(engine.moves_played(), 0);
        EXPECT_EQ(engine.fen(), INITIAL);
        ASSERT_EQ(file.save(g), std::nullopt) << c.text;
        const std::string text = pgn::pgn_text(g);
        EXPECT_EQ(contents(path), c.text + c.separator + (c.crlf ? crlf(text) : text)) << c.text;
    }
}

// A closed game joins the earlier ones; a game without moves leaves nothing
// while it goes on, and is written once it has ended (a flag fall before the
// first move).
TEST_F(PgnFileTest, AClosedGameStaysBeforeTheNext) {
    PgnFile file;
    ASSERT_EQ(file.open(path), std::nullopt);
    const PgnGame first = game_of({"e4", "e5"}, "1/2-1/2");
    ASSERT_EQ(file.save(first), std::nullopt);
    file.close_game(first);
    file.close_game(game_of({}));
    // A new game without moves leaves nothing, saved or closed.
    ASSERT_EQ(file.save(game_of({})), std::nullopt);
    EXPECT_EQ(contents(path), pgn::pgn_text(first));
    const PgnGame second = game_of({"d4"});
    ASSERT_EQ(file.save(second), std::nullopt);
    EXPECT_EQ(contents(path), pgn::pgn_text(first) + pgn::pgn_text(second));

    PgnFile again;
    ASSERT_EQ(again.open(path), std::nullopt);
    ASSERT_NE(again.unfinished(), nullptr);
    expect_same(*again.unfinished(), second, "the second game");
    again.close_game(*again.unfinished());
    EXPECT_EQ(again.unfinished(), nullptr);
    const PgnGame third = game_of({"c4"}, "0-1");
    ASSERT_EQ(again.save(third), std::nullopt);
    EXPECT_EQ(contents(path), pgn::pgn_text(first) + pgn::pgn_text(second) + pgn::pgn_text(third));
    again.close_game(third);

    PgnGame ended = game_of({}, "0-1");
    ended.add_note("{White lost on time}");
    ASSERT_EQ(again.save(ended), std::nullopt);
    const std::string all =
        pgn::pgn_text(first) + pgn::pgn_text(second) + pgn::pgn_text(third) + pgn::pgn_text(ended);
    EXPECT_EQ(contents(path), all);
    EXPECT_TRUE(all.ends_with("\n\n{White lost on time} 0-1\n\n")) << all;
    again.close_game(ended);
    ASSERT_EQ(again.save(game_of({})), std::nullopt);
    EXPECT_EQ(contents(path), all);
    // Read back: four finished games, the last without moves.
    std::vector<PgnGame> games;
    ASSERT_EQ(pgn::read_pgn(all, "games.pgn", engine, games), std::nullopt);
    ASSERT_EQ(games.size(), 4u);
    EXPECT_TRUE(games[3].moves.empty());
    EXPECT_EQ(games[3].result, "0-1");
}

// A file that ends with the DOS end-of-file mark keeps the mark at its end:
// the games saved go before it, so that a program that reads to the mark
// sees every game, and the file reads back the same.
TEST_F(PgnFileTest, TheEndOfFileMarkStaysAtTheEnd) {
    const std::string earlier = crlf(FINISHED) + "\r\n";
    const PgnGame first = game_of({"Nf3"});
    const PgnGame second = game_of({"d4"}, "1-0");
    for (const std::string mark : {"\x1a", "\x1a\x1a\x1a\r\n"}) {
        write_file(path, earlier + mark);
        PgnFile file;
        ASSERT_EQ(file.open(path), std::nullopt);
        EXPECT_EQ(file.unfinished(), nullptr);
        ASSERT_EQ(file.save(first), std::nullopt);
        const std::string with_first = earlier + crlf(pgn::pgn_text(first));
        EXPECT_EQ(contents(path), with_first + mark);

        // Resumed: as it was while unchanged, the new move before the mark.
        PgnFile again;
        ASSERT_EQ(again.open(path), std::nullopt);
        ASSERT_NE(again.unfinished(), nullptr);
        ASSERT_EQ(again.save(*again.unfinished()), std::nullopt);
        EXPECT_EQ(contents(path), with_first + mark);
        PgnGame played = *again.unfinished();
        played.add_move("Nf6");
        ASSERT_EQ(again.save(played), std::nullopt);
        EXPECT_EQ(contents(path), earlier + crlf(pgn::pgn_text(played)) + mark);
        // Left as it was, with a new game after it.
        again.keep_unfinished();
        ASSERT_EQ(again.save(second), std::nullopt);
        EXPECT_EQ(contents(path), with_first + crlf(pgn::pgn_text(second)) + mark);
        std::vector<PgnGame> games;
        ASSERT_EQ(pgn::read_pgn(contents(path), "games.pgn", engine, games), std::nullopt);
        ASSERT_EQ(games.size(), 3u);
        expect_same(games[2], second, "the game after the mark's move");
    }
}

// A refused open names the file and the line, changes nothing, and leaves
// nothing to save.
TEST_F(PgnFileTest, ARefusedOpenLeavesTheFileAlone) {
    write_file(path, FINISHED + "\n1. d4 d5\n2. Ke3 *\n");
    const Snapshot before = snapshot(path);
    PgnFile file;
    EXPECT_EQ(file.open(path), path + ":7: illegal move \"Ke3\" (move 2.)");
    EXPECT_EQ(file.unfinished(), nullptr);
    EXPECT_EQ(engine.moves_played(), 0);
    EXPECT_EQ(file.save(game_of({"e4"})), "no game record file is open");
    expect_untouched(path, before);
    EXPECT_EQ(folder(), std::set<std::string>{"games.pgn"});
}

// A save that fails says why, removes its temporary and leaves the file as it
// was: here the file may not grow past its size, so the write fails.
TEST_F(PgnFileTest, AFailedSaveLeavesTheFileAlone) {
    write_file(path, FINISHED);
    const Snapshot before = snapshot(path);
    const int status = guarded([&] {
        PgnFile file;
        if (file.open(path)) return 1;
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{FINISHED.size(), FINISHED.size()};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        return file.save(game_of({"e4"})) == path + ": not saved: cannot write: File too large" ? 0
                                                                                                : 3;
    });
    EXPECT_EQ(status, 0);
    expect_untouched(path, before);
    EXPECT_EQ(folder(), std::set<std::string>{"games.pgn"});
}

TEST_F(PgnFileTest, ASaveWhereNoFileCanBeFails) {
    // A folder that does not exist is refused at once; one that goes after
    // the file was opened fails the save.
    const std::string nowhere = dir + "/no/games.pgn";
    PgnFile file;
    EXPECT_EQ(file.open(nowhere), nowhere + ": no such folder: " + dir + "/no");
    EXPECT_EQ(file.open("/dev/null/games.pgn"),
              "/dev/null/games.pgn: cannot open: Not a directory");
    const std::string gone = dir + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    PgnFile later;
    ASSERT_EQ(later.open(gone + "/games.pgn"), std::nullopt);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    EXPECT_EQ(
        later.save(game_of({"e4"})),
        gone + "/games.pgn: not saved: cannot create a temporary file: No such file or directory");

    // The file has become a folder since it was opened.
    PgnFile replaced;
    ASSERT_EQ(replaced.open(path), std::nullopt);
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(replaced.save(game_of({"e4"})),
              path + ": not saved: cannot replace the file: Is a directory");
    EXPECT_EQ(folder(), std::set<std::string>{"games.pgn"});
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Only a regular file of at most 64 MiB is read: a FIFO (which would block a
// plain open), a folder, a device, and a larger file are refused at once.
TEST_F(PgnFileTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
    const std::string fifo = dir + "/fifo.pgn", folder_path = dir + "/folder.pgn",
                      large = dir + "/large.pgn";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder_path.c_str(), 0700), 0);
    write_file(large, "");
    ASSERT_EQ(truncate(large.c_str(), static_cast<off_t>(PgnFile::MAX_BYTES) + 1), 0);
    const struct {
        std::string path, message;
    } cases[] = {
        {fifo, fifo + ": not a regular file"},
        {folder_path, folder_path + ": a folder, not a file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {large, large + ": larger than 64 MiB"},
        {path + "/x.pgn", path + "/x.pgn: cannot open: Not a directory"},
    };
    write_file(path, FINISHED);
    for (const auto& c : cases) {
        const int status = guarded([&] {
            PgnFile file;
            return file.open(c.path) == c.message && file.save(game_of({})).has_value() ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << c.path << (status == -1 ? ": blocks" : ": not refused so");
    }
}

// The engine-protocol commands, driven in-process and through the real
// executable's standard input.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <sstream>

#include "../nnue/network_bytes.h"
#include "board/chess960.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/position.h"
#include "search/clock.h"
#include "search/params.h"
#include "support/process.h"
#include "uci/uci.h"

namespace {

// Runs the command lines in one fresh protocol with the given search and
// returns what it wrote. The classic search's answers are the reference
// tables of most tests here.
std::string run(const std::vector<std::string>& lines, const std::string& search = "classic") {
    std::ostringstream out;
    uci::Protocol protocol(out);
    protocol.command("setoption name Search value " + search);
    for (const auto& l : lines)
        if (!protocol.command(l)) break;
    protocol.finish_search();
    return out.str();
}

// The full search's benchmark signature, at the default Hash, with the
// built-in network; and with the hand-written fuller evaluation.
const std::string FULL_BENCH_NODES = "1193339";
const std::string HANDWRITTEN_BENCH_NODES = "1290471";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

bool is_number(const std::string& w, bool sign = false) {
    size_t i = sign && !w.empty() && w[0] == '-' ? 1 : 0;
    if (i == w.size()) return false;
    for (; i < w.size(); ++i)
        if (w[i] < '0' || w[i] > '9') return false;
    return true;
}

bool is_move_text(const std::string& w) {
    if (w.size() != 4 && w.size() != 5) return false;
    for (int i : {0, 2})
        if (w[i] < 'a' || w[i] > 'h' || w[i + 1] < '1' || w[i + 1] > '8') return false;
    return w.size() == 4 || std::string("nbrq").find(w[4]) != std::string::npos;
}

// "info depth D seldepth S score cp X nodes N nps X time T pv M..." with a
// centipawn score.
bool is_info_line(const std::string& line, int depth) {
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string word; in >> word;) w.push_back(word);
    if (w.size() < 16) return false;
    const char* fixed[] = {"info",  "depth", nullptr, "seldepth", nullptr, "score", "cp", nullptr,
                           "nodes", nullptr, "nps",   nullptr,    "time",  nullptr, "pv"};
    for (size_t i = 0; i < 15; ++i)
        if (fixed[i] ? w[i] != fixed[i] : !is_number(w[i], i == 7)) return false;
    for (size_t i = 15; i < w.size(); ++i)
        if (!is_move_text(w[i])) return false;
    return w[2] == std::to_string(depth) && std::stoi(w[4]) >= depth;
}

// The words of the last line that begins with `start`.
std::vector<std::string> last_line_words(const std::string& out, const std::string& start) {
    std::vector<std::string> w;
    for (const std::string& l : lines_of(out))
        if (l.rfind(start, 0) == 0) {
            w.clear();
            std::istringstream in(l);
            for (std::string word; in >> word;) w.push_back(word);
        }
    return w;
}

// The value after "Fen: " in the output of `d`.
std::string fen_of(const std::string& out) {
    const size_t at = out.rfind("Fen: ");
    if (at == std::string::npos) return {};
    return out.substr(at + 5, out.find('\n', at) - at - 5);
}

// A setoption line and what the engine answers it with: nothing when `info`
// is empty, else a line that holds `info`.
struct OptionCase {
    std::string line, info;
};

void expect_option_answers(std::span<const OptionCase> cases) {
    for (const OptionCase& c : cases) {
        const std::string out = run({c.line});
        if (c.info.empty())
            EXPECT_EQ(out, "") << c.line;
        else
            EXPECT_TRUE(contains(out, c.info)) << c.line << "\n" << out;
    }
}

} // namespace

TEST(Uci, Handshake) {
    const std::string out = run({"uci", "isready"});
    EXPECT_TRUE(contains(out, "id name "));
    EXPECT_TRUE(contains(out, "id author "));
    EXPECT_TRUE(contains(out, "uciok\n"));
    EXPECT_TRUE(contains(out, "readyok\n"));
}

TEST(Uci, PositionAndDisplay) {
    struct Case {
        std::vector<std::string> lines;
        std::string fen;
        std::string info; // an info line that must appear, or empty
    };
    const Case cases[] = {
        {{"position startpos", "d"},
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         ""},
        {{"position startpos moves e2e4", "d"},
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         ""},
        {{"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1", "d"},
         "4k3/8/8/8/8/8/8/5RK1 b - - 1 1",
         ""},
        // The exact promotion piece: e7e8n is the knight.
        {{"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8n", "d"},
         "4N3/8/8/8/8/8/k7/4K3 b - - 0 1",
         ""},
        {{"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8r", "d"},
         "4R3/8/8/8/8/8/k7/4K3 b - - 0 1",
         ""},
        // An illegal move stops the list there.
        {{"position startpos moves e2e4 e7e5 e1e2 e2e3 d7d5", "d"},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR b kq - 1 2",
         "info string illegal move: e2e3"},
        {{"position startpos moves e2e4 e7e5 g1g1", "d"},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
         "info string illegal move: g1g1"},
        {{"position startpos moves e2e4 xyz", "d"},
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "info string illegal move: xyz"},
        {{"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8", "d"},
         "8/4P3/8/8/8/8/k7/4K3 w - - 0 1",
         "info string illegal move: e7e8"},
        // Castling into check is refused like any illegal move.
        {{"position fen 4k3/8/8/8/8/8/6r1/4K2R w K - 0 1 moves e1g1", "d"},
         "4k3/8/8/8/8/8/6r1/4K2R w K - 0 1",
         "info string illegal move: e1g1"},
        // A bad FEN keeps the previous position.
        {{"position startpos moves d2d4", "position fen 8/8/8 w - - 0 1", "d"},
         "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1",
         "info string bad fen: "},
        {{"position startpos moves d2d4", "position somewhere", "d"},
         "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1",
         "info string position needs startpos or fen"},
        {{"position startpos moves d2d4", "ucinewgame", "d"},
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         ""},
    };
    for (const Case& c : cases) {
        const std::string out = run(c.lines);
        EXPECT_EQ(fen_of(out), c.fen) << c.lines[0];
        if (!c.info.empty()) {
            EXPECT_TRUE(contains(out, c.info)) << c.lines[0] << "\n" << out;
        }
    }
}

TEST(Uci, DisplayShowsBoardAndKey) {
    const std::string out = run({"position startpos", "d"});
    EXPECT_TRUE(contains(out, " | r | n | b | q | k | b | n | r | 8\n"));
    EXPECT_TRUE(contains(out, " | R | N | B | Q | K | B | N | R | 1\n"));
    EXPECT_TRUE(contains(out, "Key: CCB4\n"));
    EXPECT_TRUE(contains(run({"position startpos moves e2e4", "d"}), "Key: 60DB\n"));
}

TEST(Uci, LongGameKeepsRoomForTheSearch) {
    // 304 half-moves: knights out and back, with a pawn move for each side
    // after every 36 half-moves so that no fifty-move draw applies.
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    const char* pawns[] = {"a2a3", "a7a6", "a3a4", "a6a5", "b2b3", "b7b6", "b3b4", "b6b5",
                           "c2c3", "c7c6", "c3c4", "c6c5", "d2d3", "d7d6", "d3d4", "d6d5"};
    std::string moves;
    for (int block = 0; block < 8; ++block) {
        for (int k = 0; k < 36; ++k) moves += std::string(" ") + cycle[k % 4];
        moves += std::string(" ") + pawns[2 * block] + " " + pawns[2 * block + 1];
    }
    // Then the knight cycle twice more: the position repeats twice.
    for (int k = 0; k < 8; ++k) moves += std::string(" ") + cycle[k % 4];
    const std::string out = run({"position startpos moves" + moves, "d"});
    EXPECT_FALSE(contains(out, "illegal move")) << out.substr(0, 200);
    // The records the engine keeps are tested in the engine's suite
    // (LongGameKeepsItsLastRecords); here the protocol's view of them.
    EXPECT_EQ(fen_of(out).substr(fen_of(out).find(' ')), " w KQkq - 8 157");
}

TEST(Uci, PerftDivide) {
    const std::string out = run({"position startpos", "go perft 3"});
    EXPECT_TRUE(contains(out, "a2a3: 380\n"));
    EXPECT_TRUE(contains(out, "g1h3: 400\n"));
    EXPECT_TRUE(contains(out, "\n\nNodes searched: 8902\n"));
    EXPECT_EQ(out.find("a2a3"), 0u) << "generation order starts with a2a3";

    const std::string promo = run({"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "go perft 1"});
    EXPECT_TRUE(contains(promo, "e7e8n: 1\n"));
    EXPECT_TRUE(contains(promo, "e7e8q: 1\n"));

    for (const char* bad : {"go perft", "go perft 0", "go perft x", "go perft -2"})
        EXPECT_TRUE(contains(run({bad}), "info string perft needs a depth")) << bad;
}

TEST(Uci, UnknownCommandChangesNothing) {
    const std::string out = run({"position startpos moves e2e4", "bogus 1 2", "d"});
    EXPECT_TRUE(contains(out, "info string unknown command: bogus 1 2\n"));
    EXPECT_EQ(fen_of(out), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
}

TEST(UciExecutable, QuitAndEndOfInputExitCleanly) {
    {
        test_support::Process p(CHESS_ENGINE_PATH);
        ASSERT_TRUE(p.started());
        p.write("uci\n");
        EXPECT_TRUE(p.read_until_line("uciok", 10000))
            << "uciok arrives before more input: output is flushed";
        p.write("isready\n");
        EXPECT_TRUE(p.read_until_line("readyok", 10000));
        p.write("quit\n");
        EXPECT_EQ(p.wait(10000), 0);
    }
    {
        test_support::Process p(CHESS_ENGINE_PATH);
        p.write("position startpos moves e2e4\nd\n");
        p.close_input();
        const std::string out = p.read_all(10000);
        EXPECT_TRUE(contains(out, "Key: 60DB")) << out;
        EXPECT_EQ(p.wait(10000), 0);
    }
}

TEST(UciExecutable, PerftThroughStandardInput) {
    test_support::Process p(CHESS_ENGINE_PATH);
    p.write("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n"
            "go perft 2\n");
    EXPECT_TRUE(p.read_until_line("Nodes searched: 2039", 10000)) << p.output();
    p.write("quit\n");
    EXPECT_EQ(p.wait(10000), 0);
}

TEST(Uci, GoDepthReportsEachIterationThenOneBestmove) {
    const auto lines = lines_of(run({"position startpos", "go depth 3"}));
    ASSERT_EQ(lines.size(), 4u);
    for (int d = 1; d <= 3; ++d) EXPECT_TRUE(is_info_line(lines[d - 1], d)) << lines[d - 1];
    EXPECT_EQ(lines[0].substr(0, 46), "info depth 1 seldepth 1 score cp 48 nodes 21 n");
    EXPECT_TRUE(contains(lines[2], " pv d2d4 d7d5 b1c3")) << lines[2];
    // The second move of the line is the move to ponder on.
    EXPECT_EQ(lines[3], "bestmove d2d4 ponder d7d5");
}

TEST(Uci, MateScoresAndNoMove) {
    struct Case {
        std::string fen, go, info, best;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 4", "score mate 1 ", "bestmove d1d8"},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", "go depth 6", "score mate 2 ",
         "bestmove c6c7 ponder a8a7"},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", "go depth 4", "score mate -1 ",
         "bestmove a8b8 ponder h1h8"},
        {"7k/8/8/8/8/8/1r6/Kr6 w - - 0 1", "go depth 3", "score mate 0 ", "bestmove 0000"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 3", "score cp 0 ", "bestmove 0000"},
        // 218 legal moves and a static score (10,281) beyond the search
        // window: at depth 1 no root move raises the score, and the first
        // legal move of the list answers; depth 2 finds the mate that exists.
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", "go depth 1",
         "info depth 1 seldepth 1 score cp 10000 lowerbound ", "bestmove a8b8"},
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", "go depth 2",
         "info depth 2 seldepth 3 score cp 10000 lowerbound ", "bestmove b6b2"},
        // One queen fewer (static score 9,344): a large score, but no mate.
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp6/kBNN1KB1 w - - 0 1", "go depth 1",
         "info depth 1 seldepth 1 score cp 9619 ", "bestmove d1b2"},
    };
    for (const Case& c : cases) {
        const std::string out = run({"position fen " + c.fen, c.go});
        EXPECT_TRUE(contains(out, c.info)) << c.fen << "\n" << out;
        if (!c.best.empty()) {
            EXPECT_EQ(lines_of(out).back(), c.best) << c.fen << "\n" << out;
        }
        EXPECT_EQ(count_of(out, "bestmove"), 1u);
        if (c.best != "bestmove 0000") {
            EXPECT_FALSE(contains(out, "bestmove 0000")) << c.fen << "\n" << out;
        }
        if (c.info.rfind("score mate", 0) != 0) {
            EXPECT_FALSE(contains(out, "score mate")) << c.fen << "\n" << out;
        }
    }
}

TEST(Uci, GoArgumentsThatDoNotFitAreReportedAndIgnored) {
    struct Case {
        std::vector<std::string> lines;
        std::string info;
        int depth; // of the last iteration: what the arguments left in force
    };
    const Case cases[] = {
        {{"go depth 0 nodes 1"}, "info string go: depth needs a number of at least 1, got '0'", 3},
        {{"go depth nodes 1"}, "info string go: depth needs a number of at least 1, got ''", 3},
        {{"go movetime -5 depth 2"}, "info string go: movetime needs a number of at least 0", 2},
        {{"go winc x depth 2"}, "info string go: winc needs a number of at least 0, got 'x'", 2},
        {{"go depth 2 nodez 1000 7"}, "info string go: ignored unknown argument 'nodez 1000 7'", 2},
        {{"go bogus depth 3"}, "info string go: ignored unknown argument 'bogus'", 3},
        {{"go depth 3 searchmoves e2e5 e2e4"},
         "info string go: searchmoves: not a legal move: e2e5",
         3},
        {{"position startpos moves e2e4", "go wtime 1000 winc 10 depth 2"},
         "info string go: the clock of the side to move is missing (btime)",
         2},
    };
    for (const Case& c : cases) {
        const std::string out = run(c.lines);
        EXPECT_TRUE(contains(out, c.info)) << c.lines.back() << "\n" << out;
        EXPECT_EQ(count_of(out, "bestmove "), 1u) << c.lines.back();
        const auto info = last_line_words(out, "info depth ");
        ASSERT_GE(info.size(), 3u) << out;
        EXPECT_EQ(info[2], std::to_string(c.depth)) << c.lines.back() << "\n" << out;
    }
    // A depth beyond the deepest is the deepest.
    std::ostringstream out;
    {
        uci::Protocol protocol(out);
        protocol.command("go depth 65 nodes 3000");
        protocol.finish_search();
    }
    EXPECT_TRUE(contains(out.str(), "info string go: depth 65 is beyond the deepest, using 64\n"));
    EXPECT_EQ(count_of(out.str(), "bestmove "), 1u);
}

TEST(Uci, ClockBudgets) {
    struct Case {
        long left, inc, movestogo;
        int overhead;
        int64_t budget;
    };
    const Case cases[] = {
        // A thirtieth of what is left after 30 overheads and the reserve.
        {60000, 0, 0, 30, 1960},
        {120000, 0, 0, 0, 3990},
        {60000, 1000, 0, 30, 2926}, // with the increments of the 29 moves after this one
        {60000, 0, 10, 30, 5940},   // the moves to the next control
        {1000, 0, 1, 30, 670},      // the last move before the control
        {500, 2000, 0, 30, 170},    // never more than the time left less overhead and reserve
        {1200, 0, 0, 30, 0},        // nothing left beyond the overheads and the reserve
        {20, 0, 0, 30, 0},          // less time than the overhead
        {-100, 0, 0, 30, 0},        // a late GUI's negative time
        // Long games: budgets beyond the 32,767 ms of the classic search's clock.
        {3'600'000, 0, 0, 30, 119'960},
        {3'600'000, 100000, 1, 0, 3'599'700},
        {36'000'000, 0, 40, 10, 899'982},
        {2'147'483'648, 2'147'483'648, 2'147'483'648, 5000, 2'147'478'348}, // no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::clock_budget(c.left, c.inc, c.movestogo, c.overhead), c.budget)
            << c.left << " " << c.inc << " " << c.movestogo;
    EXPECT_FALSE(engine::clock_nearly_out(330, 30));
    EXPECT_TRUE(engine::clock_nearly_out(329, 30));
    EXPECT_TRUE(engine::clock_nearly_out(0, 0));
    EXPECT_TRUE(engine::clock_nearly_out(-100, 30));
    EXPECT_EQ(uci::movetime_budget(1000, 30), 970);
    EXPECT_EQ(uci::movetime_budget(10, 30), 0);
    EXPECT_EQ(uci::movetime_budget(100000, 30), 99970);
    EXPECT_EQ(uci::movetime_budget(2'147'483'648, 10), 2'147'483'638);
    EXPECT_EQ(engine::clock_hard_limit(3'600'000, 10), 3'599'690);
    EXPECT_EQ(engine::clock_hard_limit(200, 10), 0);
}

TEST(Uci, DeadlineOfEveryGo) {
    const std::string moved = "position startpos moves e2e4";
    const std::string missing = "info string go: the clock of the side to move is missing (";
    struct Case {
        std::string position, go;
        std::optional<int64_t> budget; // none: no deadline
        std::string note;              // the missing clock, or empty
    };
    const Case cases[] = {
        // Clock arguments without the clock of the side to move: the default
        // budget, whatever other limits go sets.
        {moved, "go depth 30 wtime 31", 5000, "btime"},
        {moved, "go wtime 31 nodes 900000000", 5000, "btime"},
        {moved, "go mate 20 wtime 60000 winc 100", 5000, "btime"},
        {"position startpos", "go winc 100 depth 30", 5000, "wtime"},
        {"position startpos", "go movestogo 10 depth 30", 5000, "wtime"},
        {"position startpos", "go binc 100", 5000, "wtime"},
        // With the clock of the side to move, the clock's budget.
        {moved, "go btime 60000 depth 30", 1980, ""},
        {moved, "go btime 60000 wtime 31 binc 1000 movestogo 10 nodes 900000000", 6860, ""},
        // movetime goes before any clock; infinite has no deadline.
        {moved, "go movetime 700 wtime 31 depth 30", 690, ""},
        // Long times are measured whole.
        {moved, "go movetime 60000", 59990, ""},
        {moved, "go btime 3600000 wtime 31", 119980, ""},
        {moved, "go infinite wtime 31", std::nullopt, ""},
        // Only depth, nodes or mate: no deadline; no limit at all: the default.
        {moved, "go depth 30", std::nullopt, ""},
        {moved, "go nodes 900000000 mate 20", std::nullopt, ""},
        {moved, "go", 5000, ""},
    };
    for (const Case& c : cases) {
        engine::Engine e;
        if (c.position == moved) {
            ASSERT_FALSE(e.play("e2e4"));
        }
        const uci::GoRequest r = uci::read_go(e, std::string_view(c.go).substr(2), 10);
        EXPECT_EQ(r.limits.budget_ms, c.budget) << c.go;
        const std::string notes = [&] {
            std::string all;
            for (const std::string& n : r.notes) all += "info string " + n + "\n";
            return all;
        }();
        const std::string expected =
            c.note.empty() ? "" : missing + c.note + "); searching on the default budget\n";
        EXPECT_EQ(notes, expected) << c.go;
    }
    // movetime is this move's time alone: the full search uses all of it
    // rather than keeping time back for later moves as on a clock.
    const struct {
        const char* go;
        bool whole;
    } whole[] = {{"movetime 700", true},
                 {"movetime 700 wtime 60000 btime 60000", true},
                 {"wtime 60000 btime 60000", false},
                 {"wtime 60000 btime 60000 movestogo 1", false},
                 {"", false}};
    for (const auto& c : whole) {
        engine::Engine e;
        EXPECT_EQ(uci::read_go(e, c.go, 10).limits.full.whole_budget, c.whole) << c.go;
    }
    // The protocol reports the notes and answers each go once.
    const std::string out = run({moved, "go depth 2 wtime 31"});
    EXPECT_TRUE(contains(out, missing + "btime); searching on the default budget\n")) << out;
    EXPECT_EQ(count_of(out, "bestmove "), 1u) << out;
}

TEST(Uci, TinyBudgetStillReportsAScore) {
    for (const char* go : {"go movetime 1", "go wtime 400 btime 400"}) {
        const auto lines = lines_of(run({"position startpos", go}));
        ASSERT_GE(lines.size(), 2u) << go;
        EXPECT_EQ(lines[0].substr(0, 36), "info depth 1 seldepth 1 score cp 48 ") << go;
        EXPECT_EQ(lines.back().substr(0, 13), "bestmove d2d4") << go;
    }
    // With less than the reserve on the clock, a negative time included, the
    // first iteration answers at once.
    for (const char* go : {"go wtime 5 btime 5", "go wtime 0 btime 0", "go wtime -100 btime 5000",
                           "go wtime 309 btime 100000 winc 1000 binc 1000"}) {
        const auto lines = lines_of(run({"position startpos", go}));
        ASSERT_EQ(lines.size(), 2u) << go;
        EXPECT_EQ(lines[0].substr(0, 36), "info depth 1 seldepth 1 score cp 48 ") << go;
        EXPECT_EQ(lines[1], "bestmove d2d4") << go;
    }
}

TEST(Uci, Options) {
    const std::string uci = run({"uci"});
    EXPECT_TRUE(contains(uci, "option name Move Overhead type spin default 10 min 0 max 5000\n"));
    EXPECT_TRUE(contains(uci, "option name Threads type spin default 1 min 1 max 256\n"));
    EXPECT_TRUE(contains(uci, "option name Ponder type check default false\n"));
    EXPECT_TRUE(contains(uci, "option name Hash type spin default 16 min 1 max 4096\n"));
    EXPECT_TRUE(contains(uci, "option name Clear Hash type button\n"));
    EXPECT_TRUE(contains(uci, "option name MultiPV type spin default 1 min 1 max 256\n"));
    EXPECT_TRUE(contains(uci, "option name Search type combo default "));
    EXPECT_LT(uci.find("option name"), uci.find("uciok"));

    const OptionCase cases[] = {
        {"setoption name Move Overhead value 100", ""},
        {"setoption name move overhead value 0", ""},
        {"setoption name Move Overhead value 9999",
         "info string Move Overhead 9999 is out of range, using 5000"},
        {"setoption name Move Overhead value -1",
         "info string Move Overhead -1 is out of range, using 0"},
        {"setoption name Move Overhead value soon",
         "info string Move Overhead needs a number of milliseconds, got 'soon'"},
        {"setoption name Move Overhead", "info string Move Overhead needs a number"},
        {"setoption name Hash value 16", ""},
        {"setoption name hash value 1", ""},
        {"setoption name Hash value 0", "info string Hash 0 is out of range, using 1"},
        {"setoption name Hash value big", "info string Hash needs a number, got 'big'"},
        {"setoption name Clear Hash", ""},
        {"setoption name MultiPV value 3", ""},
        {"setoption name MultiPV value 300", "info string MultiPV 300 is out of range, using 256"},
        {"setoption name Search value full", ""},
        {"setoption name search value Classic", ""},
        {"setoption name Search value best",
         "info string Search needs full or classic, got 'best'"},
        {"setoption name Cache value 1", "info string unknown option: Cache"},
        {"setoption name Threads value 1", ""},
        {"setoption name threads value 8", ""},
        {"setoption name Threads value 0", "info string Threads 0 is out of range, using 1"},
        {"setoption name Threads value 300", "info string Threads 300 is out of range, using 256"},
        {"setoption name Threads value many", "info string Threads needs a number, got 'many'"},
        {"setoption name Ponder value true", ""},
        {"setoption name Ponder value false", ""},
        {"setoption name Ponder value often",
         "info string Ponder needs true or false, got 'often'"},
        {"setoption value 3", "info string setoption needs: setoption name NAME [value VALUE]"},
    };
    expect_option_answers(cases);
    // A large overhead leaves a budget of 0: the search ends at its first
    // check, at node 1024, in iteration 4.
    const auto lines = lines_of(
        run({"setoption name Move Overhead value 5000", "position startpos", "go movetime 4000"}));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].substr(0, 13), "info depth 3 ");
    EXPECT_EQ(lines[3], "bestmove d2d4 ponder d7d5");
}

TEST(Uci, OwnBook) {
    EXPECT_TRUE(contains(run({"uci"}), "option name OwnBook type check default false\n"));
    const std::string fen_start = "position fen " + std::string(board::START_FEN);
    struct Case {
        std::vector<std::string> lines;
        bool book; // answered from the book rather than searched
        std::string info;
    };
    const Case cases[] = {
        {{"position startpos", "go depth 2"}, false, ""},
        {{"setoption name OwnBook value true", "position startpos", "go depth 2"}, true, ""},
        {{"setoption name OwnBook value true", "position startpos moves e2e4", "go depth 2"},
         true,
         ""},
        // The book matches the game from its start, which a FEN does not give.
        {{"setoption name OwnBook value true", fen_start, "go depth 2"}, false, ""},
        {{"setoption name OwnBook value true", "setoption name OwnBook value false",
          "position startpos", "go depth 2"},
         false,
         ""},
        {{"setoption name OwnBook value perhaps", "position startpos", "go depth 2"},
         false,
         "info string OwnBook needs true or false, got 'perhaps'"},
    };
    for (const Case& c : cases) {
        const std::string out = run(c.lines);
        EXPECT_EQ(contains(out, "info string book move\n"), c.book) << c.lines[0] << "\n" << out;
        EXPECT_EQ(contains(out, "info depth 1 "), !c.book) << c.lines[0] << "\n" << out;
        EXPECT_TRUE(contains(out, "bestmove ")) << out;
        if (!c.info.empty()) {
            EXPECT_TRUE(contains(out, c.info)) << out;
        }
    }
    // With searchmoves the book answers only with a move among them, else the
    // search runs on them.
    const struct {
        const char* go;
        bool book;
        std::vector<std::string> answers;
    } restricted[] = {
        {"go searchmoves a2a3 h2h4 depth 4", false, {"a2a3", "h2h4"}},
        {"go searchmoves a2a3 c2c4 depth 4", true, {"c2c4"}},
        {"go depth 4 searchmoves g1f3 b1c3", true, {"g1f3", "b1c3"}},
    };
    for (const auto& r : restricted) {
        for (int i = 0; i < 3; ++i) {
            const std::string out =
                run({"setoption name OwnBook value true", "position startpos", r.go});
            EXPECT_EQ(contains(out, "info string book move\n"), r.book) << r.go << "\n" << out;
            const auto best = last_line_words(out, "bestmove ");
            ASSERT_GE(best.size(), 2u) << out;
            EXPECT_TRUE(std::find(r.answers.begin(), r.answers.end(), best[1]) != r.answers.end())
                << r.go << "\n"
                << out;
        }
    }
    // The reply to e2e4 is one that the book's lines give.
    const std::string reply =
        run({"setoption name OwnBook value true", "position startpos moves e2e4", "go depth 2"});
    EXPECT_TRUE(contains(reply, "bestmove c7c5") || contains(reply, "bestmove e7e5") ||
                contains(reply, "bestmove e7e6") || contains(reply, "bestmove c7c6") ||
                contains(reply, "bestmove d7d6") || contains(reply, "bestmove g7g6") ||
                contains(reply, "bestmove d7d5") || contains(reply, "bestmove g8f6"))
        << reply;
}

TEST(Uci, IsreadyAnswersOnceTheCommandsBeforeItHaveRun) {
    // perft holds the engine thread while the reader takes the rest.
    const auto queued = lines_of(run({"go perft 5", "setoption name Move Overhead value 9999",
                                      "position startpos moves e2e4", "d", "isready"}));
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back(), "readyok");
    EXPECT_EQ(std::count(queued.begin(), queued.end(), "readyok"), 1);
    EXPECT_NE(std::find(queued.begin(), queued.end(),
                        "info string Move Overhead 9999 is out of range, using 5000"),
              queued.end());
    EXPECT_NE(std::find(queued.begin(), queued.end(),
                        "Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"),
              queued.end());

    // A search that starts does not hold it up: it is answered then, before
    // the commands behind the search run.
    const std::string out =
        run({"go perft 5", "go infinite", "d", "isready", "position startpos moves e2e4", "d"});
    ASSERT_EQ(count_of(out, "readyok\n"), 1u) << out;
    EXPECT_LT(out.find("Nodes searched: 4865609\n"), out.find("readyok\n")) << out;
    EXPECT_LT(out.find("readyok\n"), out.find("bestmove ")) << out;
    EXPECT_LT(out.find("bestmove "), out.find("Fen: ")) << out;
    EXPECT_TRUE(contains(out, "Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
}

TEST(Uci, Eval) {
    EXPECT_EQ(run({"position startpos", "eval"}), "Eval: 0\n");
    EXPECT_EQ(run({"position startpos moves e2e4", "eval"}), "Eval: -48\n");
    EXPECT_EQ(run({"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "eval"}), "Eval: 205\n");
    // Another search in force scores by its own evaluation, and says which;
    // the full search by the network or the hand-written evaluation.
    EXPECT_EQ(run({"position startpos moves e2e4 d7d5", "eval"}, "full"),
              "Eval: 55 (full, network)\n");
    EXPECT_EQ(run({"setoption name Eval value handwritten", "position startpos moves e2e4", "eval"},
                  "full"),
              "Eval: -67 (full, handwritten)\n");
    EXPECT_EQ(
        run({"setoption name UCI_LimitStrength value true", "position startpos moves e2e4", "eval"},
            "full"),
        "Eval: -48 (level)\n");
}

// A tuning build announces the full search's parameters and plays with
// what setoption sets; a normal build has none of them.
TEST(Uci, TuningBuildSetsTheSearchParameters) {
    const auto params = engine::Engine::tunable_params();
    const std::string announced = run({"uci"});
    const std::string set = run({"setoption name rfp_margin value 60", "bench"}, "full");
    if (!search::TUNING) {
        EXPECT_TRUE(params.empty());
        EXPECT_FALSE(contains(announced, "option name rfp_margin"));
        EXPECT_TRUE(contains(set, "info string unknown option: rfp_margin"));
        EXPECT_TRUE(contains(set, "Nodes searched: " + FULL_BENCH_NODES + "\n"));
        return;
    }
    ASSERT_FALSE(params.empty());
    for (const engine::ParamInfo& p : params)
        EXPECT_TRUE(contains(announced, std::string("option name ") + p.name +
                                            " type spin default " + std::to_string(p.value) +
                                            " min " + std::to_string(p.least) + " max " +
                                            std::to_string(p.most) + "\n"))
            << p.name;
    // The defaults are the table's: the benchmark keeps its signature, and
    // another margin changes it.
    EXPECT_TRUE(contains(run({"bench"}, "full"), "Nodes searched: " + FULL_BENCH_NODES + "\n"));
    EXPECT_FALSE(contains(set, "Nodes searched: " + FULL_BENCH_NODES + "\n"));
    EXPECT_TRUE(contains(set, "Nodes searched: "));
    EXPECT_TRUE(contains(run({"setoption name RFP_MARGIN value 9999"}),
                         "info string RFP_MARGIN 9999 is out of range, using 200"));
}

TEST(Uci, BenchSignatureAndPositionKept) {
    const std::string moves = "position startpos moves e2e4 c7c5 g1f3 d7d6";
    const std::string before = run({moves, "d"});
    // The stop of an earlier search does not cut the benchmark short.
    const std::string out = run({moves, "go infinite", "stop", "bench", "d", "go depth 1"});
    const auto lines = lines_of(out);
    const auto at = std::find(lines.begin(), lines.end(), "Nodes searched: 3233704");
    ASSERT_NE(at, lines.end()) << out;
    // Then one line "N nodes M nps", as test frameworks read it.
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ((at + 1)->substr(0, 14), "3233704 nodes ");
    EXPECT_EQ((at + 1)->substr((at + 1)->size() - 4), " nps");
    EXPECT_TRUE(contains(out, "Positions: 25\n"));
    EXPECT_EQ(fen_of(out), fen_of(before));
    EXPECT_TRUE(contains(out, "bestmove "));

    // The full search's own signature, at its own depth, after what scores
    // its positions and the loops the network runs on.
    const std::string full = run({moves, "bench", "d"}, "full");
    EXPECT_TRUE(contains(full, "Nodes searched: " + FULL_BENCH_NODES + "\n")) << full;
    EXPECT_TRUE(contains(full, std::string("Evaluation: the built-in network ") +
                                   nnue::embedded_name() + " (hidden size 512), " +
                                   nnue::best_kernels().name + " loops\nPositions: 25\n"))
        << full;
    EXPECT_TRUE(contains(full, "Depth: 11\n")) << full;
    EXPECT_EQ(fen_of(full), fen_of(before));
}

TEST(Uci, FullSearchAnswersEveryGoWithOneLegalMove) {
    const std::string start = "position startpos moves e2e4 e7e5";
    // Each go with what follows it.
    const std::vector<std::vector<std::string>> gos = {
        {"go depth 6"},
        {"go nodes 20000"},
        {"go movetime 50"},
        {"go wtime 2000 btime 2000 winc 10 binc 10"},
        {"go mate 2"},
        {"go depth 5 searchmoves a2a3 b2b3"},
        {"go wtime 5 btime 5"},
        {"go infinite", "stop"},
        {"go ponder wtime 2000 btime 2000", "ponderhit"},
        {"go ponder wtime 2000 btime 2000", "stop"},
    };
    // On one thread and on four.
    for (const char* threads : {"1", "4"}) {
        for (const auto& go : gos) {
            std::vector<std::string> lines = {
                std::string("setoption name Threads value ") + threads, start};
            lines.insert(lines.end(), go.begin(), go.end());
            const std::string out = run(lines, "full");
            EXPECT_EQ(count_of(out, "bestmove "), 1u) << go[0] << "\n" << out;
            const auto best = last_line_words(out, "bestmove ");
            ASSERT_GE(best.size(), 2u) << go[0];
            engine::Engine e;
            ASSERT_FALSE(e.set_fen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"));
            EXPECT_TRUE(e.find_move(best[1])) << threads << ' ' << go[0] << ' ' << best[1];
            EXPECT_TRUE(contains(out, " multipv 1 ")) << go[0];
            EXPECT_TRUE(contains(out, " hashfull ")) << go[0];
            EXPECT_FALSE(contains(out, "score mate")) << go[0];
        }
    }
    EXPECT_TRUE(
        contains(run({start, "go depth 5 searchmoves a2a3 b2b3"}, "full"), "bestmove a2a3") ||
        contains(run({start, "go depth 5 searchmoves a2a3 b2b3"}, "full"), "bestmove b2b3"));

    // MultiPV: that many lines per depth, each with its rank; a mate in one
    // reported as one.
    const std::string multi = run({"setoption name MultiPV value 3", start, "go depth 4"}, "full");
    for (const char* rank : {" multipv 1 ", " multipv 2 ", " multipv 3 "})
        EXPECT_EQ(count_of(multi, rank), 4u) << rank << "\n" << multi;
    const std::string mate =
        run({"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 5"}, "full");
    EXPECT_TRUE(contains(mate, " score mate 1 ")) << mate;
    EXPECT_TRUE(contains(mate, "bestmove d1d8")) << mate;
    // ucinewgame and Clear Hash empty the table: the same search again
    // gives the same nodes.
    const std::string twice = run({start, "go depth 7", "ucinewgame", start, "go depth 7",
                                   "setoption name Clear Hash", start, "go depth 7"},
                                  "full");
    std::vector<std::string> nodes;
    for (const std::string& l : lines_of(twice))
        if (l.rfind("info depth 7 ", 0) == 0) {
            const size_t at = l.find(" nodes ");
            nodes.push_back(l.substr(at, l.find(" nps ") - at));
        }
    ASSERT_EQ(nodes.size(), 3u) << twice;
    EXPECT_EQ(nodes[0], nodes[1]);
    EXPECT_EQ(nodes[0], nodes[2]);
}

TEST(UciExecutable, GoMovetimeReturnsWithinItsTime) {
    test_support::Process p(CHESS_ENGINE_PATH);
    p.write("position startpos\n");
    p.write("go movetime 300\n");
    // A hang guard only: the search's time is measured by its clock, not here.
    ASSERT_TRUE(p.read_until_text("bestmove ", 30000)) << p.output();
    EXPECT_LT(p.output().find("info depth 1 seldepth 1 "), p.output().find("bestmove "));
    p.write("quit\n");
    EXPECT_EQ(p.wait(10000), 0);
}

TEST(UciExecutable, InfiniteWaitsForStopAndAnswersIsready) {
    test_support::Process p(CHESS_ENGINE_PATH);
    p.write("position startpos\ngo infinite\n");
    ASSERT_TRUE(p.read_until_text("info depth 3 ", 10000)) << p.output();
    p.write("isready\n");
    ASSERT_TRUE(p.read_until_text("readyok\n", 20000)) << p.output();
    EXPECT_FALSE(contains(p.output(), "bestmove"));
    p.write("stop\n");
    ASSERT_TRUE(p.read_until_text("bestmove ", 20000)) << p.output();
    p.write("isready\n");
    p.write("quit\n");
    EXPECT_EQ(p.wait(10000), 0);
    p.read_all(5000);
    EXPECT_EQ(count_of(p.output(), "readyok"), 2u);
    EXPECT_EQ(count_of(p.output(), "bestmove"), 1u);
}

TEST(UciExecutable, InfiniteAnswersOnlyAfterStopEvenWhenDone) {
    // Mated: the search ends at once, but the answer waits for stop.
    test_support::Process p(CHESS_ENGINE_PATH);
    p.write("position fen 7k/8/8/8/8/8/1r6/Kr6 w - - 0 1\ngo infinite\n");
    ASSERT_TRUE(p.read_until_text(" score mate 0 ", 10000)) << p.output();
    EXPECT_TRUE(contains(p.output(), "info depth 1 seldepth 0 ")) << p.output();
    p.read_for(300);
    EXPECT_FALSE(contains(p.output(), "bestmove"));
    p.write("stop\n");
    ASSERT_TRUE(p.read_until_text("bestmove 0000\n", 20000)) << p.output();

    // Mate in one found at depth 2; quit also answers.
    p.write("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\ngo infinite\n");
    ASSERT_TRUE(p.read_until_text("score mate 1 ", 10000)) << p.output();
    p.read_for(300);
    EXPECT_EQ(count_of(p.output(), "bestmove"), 1u);
    p.write("quit\n");
    EXPECT_EQ(p.wait(10000), 0);
    p.read_all(5000);
    EXPECT_TRUE(contains(p.output(), "bestmove d1d8\n")) << p.output();
    EXPECT_EQ(count_of(p.output(), "bestmove"), 2u);
}

TEST(UciExecutable, StopEndsADeepSearchAtOnce) {
    test_support::Process p(CHESS_ENGINE_PATH);
    p.write("position startpos\ngo depth 30\n");
    ASSERT_TRUE(p.read_until_text("info depth 4 ", 10000)) << p.output();
    p.write("isready\n");
    ASSERT_TRUE(p.read_until_text("readyok\n", 20000)) << p.output();
    EXPECT_FALSE(contains(p.output(), "bestmove"));
    p.write("stop\n");
    ASSERT_TRUE(p.read_until_text("bestmove ", 20000)) << p.output();
    EXPECT_FALSE(contains(p.output(), "bestmove 0000"));
    p.write("quit\n");
    EXPECT_EQ(p.wait(10000), 0);
    EXPECT_EQ(count_of(p.output(), "bestmove"), 1u);
}

TEST(UciExecutable, EndOfInputLetsABoundedSearchFinish) {
    test_support::Process p(CHESS_ENGINE_PATH);
    p.write("position startpos\ngo depth 4\n");
    p.close_input();
    const std::string out = p.read_all(20000);
    EXPECT_TRUE(contains(out, "info depth 4 ")) << out;
    EXPECT_EQ(count_of(out, "bestmove"), 1u);
    EXPECT_EQ(p.wait(10000), 0);
}

TEST(Uci, UpperCasePromotionLetters) {
    struct Case {
        std::string move, fen;
    };
    const Case cases[] = {
        {"e7e8Q", "4Q3/8/8/8/8/8/k7/4K3 b - - 0 1"},
        {"e7e8N", "4N3/8/8/8/8/8/k7/4K3 b - - 0 1"},
        {"e7e8q", "4Q3/8/8/8/8/8/k7/4K3 b - - 0 1"},
    };
    for (const Case& c : cases) {
        const std::string out =
            run({"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves " + c.move, "d"});
        EXPECT_EQ(fen_of(out), c.fen) << c.move;
        EXPECT_FALSE(contains(out, "illegal move")) << c.move;
    }
    const std::string out = run({"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8X", "d"});
    EXPECT_TRUE(contains(out, "info string illegal move: e7e8X")) << out;
}

// go mate N ends at the first iteration that finds a mate within N moves,
// not at the depth a mate in N needs.
TEST(Uci, GoMateEndsAtTheMateFound) {
    struct Case {
        const char* fen;
        const char* go;
        int most_depth;
        const char* mate;
        const char* best;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 3", 2, " score mate 1 ", "d1d8"},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", "go mate 5", 4, " score mate 2 ", nullptr},
    };
    for (const char* search : {"full", "classic"}) {
        for (const Case& c : cases) {
            const std::string out = run({std::string("position fen ") + c.fen, c.go}, search);
            const std::string what = std::string(search) + " " + c.fen;
            EXPECT_EQ(count_of(out, "bestmove "), 1u) << what << "\n" << out;
            const auto info = last_line_words(out, "info depth ");
            ASSERT_GE(info.size(), 3u) << what << "\n" << out;
            EXPECT_LE(std::stoi(info[2]), c.most_depth) << what << "\n" << out;
            const auto lines = lines_of(out);
            std::string last_info;
            for (const auto& l : lines)
                if (l.rfind("info depth ", 0) == 0) last_info = l;
            EXPECT_TRUE(contains(last_info, c.mate)) << what << "\n" << out;
            if (c.best) {
                EXPECT_TRUE(contains(out, std::string("bestmove ") + c.best)) << what << "\n"
                                                                              << out;
            }
        }
    }
}

TEST(Uci, GoNodesMateAndSearchmoves) {
    struct Case {
        std::vector<std::string> lines;
        int last_depth;   // of the last iteration reported
        std::string info; // in the last iteration, or empty
        std::string best;
    };
    const Case cases[] = {
        // Depth 4 ends at 4219 nodes; depth 5 stops at the check at 5120.
        {{"position startpos", "go nodes 5000"}, 4, " nodes 4219 ", "bestmove e2e4 ponder d7d5"},
        // The first iteration always completes; the limit then stops the
        // search at its first check, at node 1024.
        {{"position startpos", "go nodes 1"}, 3, " nodes 800 ", "bestmove d2d4 ponder d7d5"},
        {{"position fen k7/8/2K5/8/8/8/8/7R w - - 0 1", "go mate 2"},
         4,
         " score mate 2 ",
         "bestmove c6c7 ponder a8a7"},
        // A mate in one is looked for to depth 2 only; there is none here.
        {{"position fen k7/8/2K5/8/8/8/8/7R w - - 0 1", "go mate 1"}, 2, " score cp ", ""},
        {{"position startpos", "go depth 3 searchmoves h2h4 a2a3"}, 3, " pv h2h4 ", ""},
        {{"position startpos", "go searchmoves g1f3 movetime 50"}, 0, "", "bestmove g1f3"},
        {{"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "go depth 2 searchmoves e7e8N"},
         2,
         " pv e7e8n ",
         ""},
        // Clock arguments with a node limit: the nodes end it first.
        {{"position startpos", "go wtime 60000 btime 60000 nodes 5000"},
         4,
         " nodes 4219 ",
         "bestmove e2e4 ponder d7d5"},
    };
    for (const Case& c : cases) {
        const std::string out = run(c.lines);
        const std::string& what = c.lines.back();
        EXPECT_EQ(count_of(out, "bestmove "), 1u) << what << "\n" << out;
        if (c.last_depth > 0) {
            const auto info = last_line_words(out, "info depth ");
            ASSERT_GE(info.size(), 3u) << what << "\n" << out;
            EXPECT_EQ(info[2], std::to_string(c.last_depth)) << what << "\n" << out;
        }
        if (!c.info.empty()) {
            const auto lines = lines_of(out);
            std::string last_info;
            for (const auto& l : lines)
                if (l.rfind("info depth ", 0) == 0) last_info = l;
            EXPECT_TRUE(contains(last_info, c.info)) << what << "\n" << out;
        }
        if (!c.best.empty()) {
            EXPECT_EQ(lines_of(out).back().rfind(c.best, 0), 0u) << what << "\n" << out;
        }
    }
    // Every line of a restricted search begins with one of its moves: here
    // h2h4 at every depth, and b1a3 at depths 1 and 2 when it is allowed.
    const struct {
        const char* go;
        std::vector<std::string> firsts;
    } restricted[] = {
        {"go depth 4 searchmoves h2h4 a2a3", {"h2h4", "h2h4", "h2h4", "h2h4"}},
        {"go depth 4 searchmoves h2h4 b1a3", {"b1a3", "b1a3", "h2h4", "h2h4"}},
    };
    for (const auto& r : restricted) {
        const std::string out = run({"position startpos", r.go});
        std::vector<std::string> firsts;
        for (const auto& l : lines_of(out))
            if (l.rfind("info depth ", 0) == 0) {
                const size_t pv = l.find(" pv ");
                ASSERT_NE(pv, std::string::npos) << l;
                firsts.push_back(l.substr(pv + 4, 4));
            }
        EXPECT_EQ(firsts, r.firsts) << r.go << "\n" << out;
        EXPECT_EQ(lines_of(out).back().rfind("bestmove h2h4", 0), 0u) << r.go << "\n" << out;
    }
}

namespace {

// Reads until `text` has come `n` times; false when the time is out.
bool read_until_count(test_support::Process& p, const std::string& text, size_t n, int timeout_ms) {
    return p.read_until([&](const std::string& out) { return count_of(out, text) >= n; },
                        timeout_ms);
}

// Hang guards only: nothing here measures how fast an answer comes.
constexpr int GUARD_MS = 30000;

} // namespace

TEST(UciExecutable, ReaderNeverWaitsBehindASearch) {
    test_support::Process p(CHESS_ENGINE_PATH);
    p.write("position startpos\ngo depth 64\n");
    ASSERT_TRUE(p.read_until_text("info depth 4 ", GUARD_MS)) << p.output();
    // Commands that change the position or the settings wait for the search;
    // isready behind them is answered while it runs.
    p.write("position startpos moves e2e4\nucinewgame\nsetoption name Move Overhead value 9999\n"
            "position startpos moves d2d4\nd\nisready\n");
    ASSERT_TRUE(p.read_until_text("readyok\n", GUARD_MS)) << p.output();
    EXPECT_FALSE(contains(p.output(), "bestmove")) << p.output();
    EXPECT_FALSE(contains(p.output(), "Fen: ")) << p.output();
    EXPECT_FALSE(contains(p.output(), "Move Overhead 9999")) << p.output();
    // stop gives the bestmove of the search; then the waiting commands run,
    // in order.
    p.write("stop\n");
    ASSERT_TRUE(p.read_until_text("Fen: ", GUARD_MS)) << p.output();
    ASSERT_TRUE(p.read_until_text("\nKey: ", GUARD_MS)) << p.output();
    const std::string& out = p.output();
    EXPECT_EQ(count_of(out, "bestmove "), 1u);
    EXPECT_FALSE(contains(out, "bestmove 0000"));
    EXPECT_LT(out.find("bestmove "), out.find("Move Overhead 9999 is out of range"));
    EXPECT_LT(out.find("Move Overhead 9999 is out of range"), out.find("Fen: "));
    EXPECT_TRUE(contains(out, "Fen: rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1"))
        << out;
    p.write("quit\n");
    EXPECT_EQ(p.wait(GUARD_MS), 0);
}

TEST(UciExecutable, StopAndQuitEndASearchOnFourThreads) {
    test_support::Process p(CHESS_ENGINE_PATH);
    p.write("setoption name Threads value 4\nposition startpos\ngo infinite\n");
    ASSERT_TRUE(p.read_until_text("info depth 6 ", GUARD_MS)) << p.output();
    p.write("stop\n");
    ASSERT_TRUE(p.read_until_text("bestmove ", GUARD_MS)) << p.output();
    // The threads serve the next search, and quit ends it and the program.
    p.write("position startpos moves e2e4\ngo infinite\n");
    ASSERT_TRUE(p.read_until_text("info depth 6 ", GUARD_MS)) << p.output();
    p.write("quit\n");
    EXPECT_EQ(p.wait(GUARD_MS), 0);
    p.read_all(GUARD_MS);
    EXPECT_EQ(count_of(p.output(), "bestmove "), 2u) << p.output();
    EXPECT_FALSE(contains(p.output(), "bestmove 0000")) << p.output();
}

TEST(UciExecutable, QuitStopsEverySearchAndRunsWhatCameBefore) {
    test_support::Process p(CHESS_ENGINE_PATH);
    p.write("position startpos\ngo depth 64\n");
    ASSERT_TRUE(p.read_until_text("info depth 4 ", GUARD_MS)) << p.output();
    p.write("position startpos moves e2e4\ngo depth 64\nd\ngo infinite\nquit\n");
    EXPECT_EQ(p.wait(GUARD_MS), 0);
    p.read_all(GUARD_MS);
    // The running search and the two waiting behind it answer at once; the
    // board is shown in its place, after the second search.
    const std::string out = p.output();
    EXPECT_EQ(count_of(out, "bestmove "), 3u) << out;
    ASSERT_TRUE(contains(out, "Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"))
        << out;
    EXPECT_LT(out.find("bestmove "), out.find("Fen: ")) << out;
}

TEST(UciExecutable, PipedBenchThenQuitPrintsTheBench) {
    test_support::Process p(CHESS_ENGINE_PATH);
    p.write("bench\nquit\n");
    EXPECT_EQ(p.wait(10 * GUARD_MS), 0);
    p.read_all(GUARD_MS);
    EXPECT_TRUE(contains(p.output(), "Nodes searched: " + FULL_BENCH_NODES)) << p.output();
}

TEST(UciExecutable, PonderAndPonderhit) {
    test_support::Process p(CHESS_ENGINE_PATH);
    // A budget of about 300 ms, which pondering does not spend: the search
    // goes on until ponderhit, and then the budget runs from there.
    p.write("position startpos\ngo ponder wtime 10000 btime 10000\n");
    ASSERT_TRUE(p.read_until_text("info depth 3 ", GUARD_MS)) << p.output();
    p.read_for(1500);
    EXPECT_FALSE(contains(p.output(), "bestmove")) << p.output();
    p.write("isready\n");
    ASSERT_TRUE(p.read_until_text("readyok\n", GUARD_MS)) << p.output();
    p.write("ponderhit\n");
    ASSERT_TRUE(read_until_count(p, "bestmove ", 1, GUARD_MS)) << p.output();

    // A ponder search that ends by itself still waits for ponderhit.
    p.write("go ponder depth 2\n");
    ASSERT_TRUE(read_until_count(p, "info depth 2 ", 2, GUARD_MS)) << p.output();
    p.read_for(300);
    EXPECT_EQ(count_of(p.output(), "bestmove "), 1u) << p.output();
    p.write("ponderhit\n");
    ASSERT_TRUE(read_until_count(p, "bestmove ", 2, GUARD_MS)) << p.output();

    // stop while pondering gives the bestmove too.
    p.write("go ponder wtime 10000 btime 10000\n");
    ASSERT_TRUE(read_until_count(p, "info depth 3 ", 2, GUARD_MS)) << p.output();
    p.write("stop\n");
    ASSERT_TRUE(read_until_count(p, "bestmove ", 3, GUARD_MS)) << p.output();
    p.write("quit\n");
    EXPECT_EQ(p.wait(GUARD_MS), 0);
    EXPECT_EQ(count_of(p.output(), "bestmove "), 3u);
    EXPECT_FALSE(contains(p.output(), "bestmove 0000"));
}

TEST(UciExecutable, CurrentMoveAfterTheFirstSecond) {
    test_support::Process p(CHESS_ENGINE_PATH);
    p.write("position startpos\ngo infinite\n");
    ASSERT_TRUE(p.read_until_text(" currmovenumber ", GUARD_MS)) << p.output();
    p.write("stop\n");
    ASSERT_TRUE(p.read_until_text("bestmove ", GUARD_MS)) << p.output();
    const auto w = last_line_words(p.output(), "info depth ");
    bool found = false;
    for (const auto& l : lines_of(p.output())) {
        if (!contains(l, " currmove ")) continue;
        found = true;
        std::istringstream in(l);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        ASSERT_EQ(words.size(), 7u) << l;
        EXPECT_EQ(words[0] + " " + words[1], "info depth");
        EXPECT_TRUE(is_number(words[2]));
        EXPECT_EQ(words[3], "currmove");
        EXPECT_TRUE(is_move_text(words[4])) << l;
        EXPECT_EQ(words[5], "currmovenumber");
        EXPECT_GE(std::stoi(words[6]), 1);
        EXPECT_LE(std::stoi(words[6]), 20);
    }
    EXPECT_TRUE(found);
    p.write("quit\n");
    EXPECT_EQ(p.wait(GUARD_MS), 0);
}

TEST(UciExecutable, CommandLine) {
    {
        test_support::Process p(CHESS_ENGINE_PATH, {"bench"});
        const std::string out = p.read_all(120000);
        EXPECT_EQ(p.wait(GUARD_MS), 0);
        const auto lines = lines_of(out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().substr(0, FULL_BENCH_NODES.size() + 7), FULL_BENCH_NODES + " nodes ")
            << out;
        EXPECT_EQ(lines.back().substr(lines.back().size() - 4), " nps") << out;
    }
    struct Case {
        std::string arg, text;
        int status;
    };
    const Case cases[] = {
        {"--help", "Usage: chess-engine", 0},
        {"--version", "chess-engine ", 0},
        {"--bogus", "chess-engine: unexpected argument '--bogus'\nUsage: chess-engine", 2},
        {"uci", "unexpected argument 'uci'", 2},
    };
    for (const Case& c : cases) {
        test_support::Process p(CHESS_ENGINE_PATH, {c.arg}, {.merge_errors = true});
        const std::string out = p.read_all(GUARD_MS);
        EXPECT_TRUE(contains(out, c.text)) << c.arg << "\n" << out;
        EXPECT_EQ(p.wait(GUARD_MS), c.status) << c.arg;
    }
}

TEST(UciExecutable, EveryAnswerComesOnceUnderAFloodOfCommands) {
    // The reader and the engine thread write at the same time: no line may be
    // lost or written twice.
    test_support::Process p(CHESS_ENGINE_PATH);
    std::string commands = "setoption name Search value classic\n";
    const size_t n = 300;
    for (size_t i = 0; i < n; ++i)
        commands += i % 2 ? "position startpos moves e2e4\ngo depth 2\nisready\n"
                          : "position startpos\ngo depth 2\nisready\n";
    p.write(commands);
    ASSERT_TRUE(read_until_count(p, "bestmove ", n, GUARD_MS)) << p.output().size();
    ASSERT_TRUE(read_until_count(p, "readyok\n", n, GUARD_MS));
    p.write("quit\n");
    EXPECT_EQ(p.wait(GUARD_MS), 0);
    p.read_all(GUARD_MS);
    EXPECT_EQ(count_of(p.output(), "bestmove "), n);
    EXPECT_EQ(count_of(p.output(), "readyok\n"), n);
    EXPECT_EQ(count_of(p.output(), "info depth 1 "), n);
    EXPECT_EQ(count_of(p.output(), "bestmove d2d4 ponder d7d5\n"), n / 2);
}

TEST(Uci, StrengthLevelOptions) {
    const std::string uci = run({"uci"});
    EXPECT_TRUE(contains(uci, "option name UCI_LimitStrength type check default false\n"));
    // The top is full strength; UCI_Elo starts at the highest level below it.
    EXPECT_TRUE(contains(uci, "option name UCI_Elo type spin default 1900 min 600 max 2200\n"));
    const OptionCase cases[] = {
        // As PolyGlot sends them.
        {"setoption name UCI_LimitStrength value true", ""},
        {"setoption name UCI_Elo value 1350", ""},
        {"setoption name uci_limitstrength value False", ""},
        {"setoption name UCI_LimitStrength value 2",
         "info string UCI_LimitStrength needs true or false, got '2'"},
        {"setoption name UCI_Elo value 600", ""},
        {"setoption name UCI_Elo value 599", "info string UCI_Elo 599 is out of range, using 600"},
        {"setoption name UCI_Elo value 2200", ""},
        {"setoption name UCI_Elo value 2201",
         "info string UCI_Elo 2201 is out of range, using 2200"},
        {"setoption name UCI_Elo value 5000",
         "info string UCI_Elo 5000 is out of range, using 2200"},
        {"setoption name UCI_Elo value strong", "info string UCI_Elo needs a number, got 'strong'"},
        {"setoption name UCI_Elo", "info string UCI_Elo needs a number, got ''"},
    };
    expect_option_answers(cases);
}

TEST(Uci, TheLevelInForceIsToldAtTheFirstGoAfterAChange) {
    const std::string out =
        run({"setoption name UCI_Elo value 1000", "setoption name UCI_LimitStrength value true",
             "position startpos", "go wtime 10000 btime 10000", "go wtime 10000 btime 10000",
             "setoption name UCI_Elo value 450", "go depth 3", "setoption name UCI_Elo value 2200",
             "go depth 2", "setoption name UCI_LimitStrength value false", "go depth 1"});
    EXPECT_EQ(count_of(out, "info string level: "), 4u) << out;
    const size_t first = out.find("info string level: Elo 1000 on the full search\n");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_LT(first, out.find("bestmove"));
    EXPECT_TRUE(contains(out, "info string level: Elo 600 on the full search\n")) << out;
    EXPECT_TRUE(contains(out, "info string level: Elo 2200 on the full search, full strength\n"))
        << out;
    EXPECT_TRUE(contains(out, "info string level: full strength on the classic search\n")) << out;
    EXPECT_EQ(count_of(out, "bestmove "), 5u);
    // A level's move is one of the position's, and only the full search
    // reports lines by number.
    for (const std::string& l : lines_of(out)) {
        if (l.rfind("bestmove ", 0) == 0) {
            EXPECT_TRUE(is_move_text(l.substr(9, l.find(' ', 9) - 9))) << l;
        }
    }
    EXPECT_TRUE(contains(out, " multipv 2 "));
}

// UCI_Chess960: castling sent and read as the king taking its own rook, in
// every position, FENs with the rights of any rooks, go perft and both
// searches in such positions, and no book; off, everything as before.
TEST(Uci, Chess960) {
    const std::string on = "setoption name UCI_Chess960 value true";
    EXPECT_TRUE(contains(run({"uci"}), "option name UCI_Chess960 type check default false\n"));
    const OptionCase options[] = {
        {on, ""},
        {"setoption name uci_chess960 value FALSE", ""},
        {"setoption name UCI_Chess960 value maybe",
         "info string UCI_Chess960 needs true or false, got 'maybe'"},
    };
    expect_option_answers(options);

    // The king on g1 stays there to castle with h1, goes to c1 with a1.
    const std::string stays = "position fen 6kr/8/8/8/8/8/8/R5KR w HAh - 0 1";
    const std::string perft = run({on, stays, "go perft 1"});
    EXPECT_TRUE(contains(perft, "g1h1: 1\n")) << perft;
    EXPECT_TRUE(contains(perft, "g1a1: 1\n")) << perft;
    EXPECT_FALSE(contains(perft, "g1g1")) << perft;
    EXPECT_TRUE(contains(perft, "\n\nNodes searched: 24\n")) << perft;
    EXPECT_EQ(fen_of(run({on, stays + " moves g1h1", "d"})), "6kr/8/8/8/8/8/8/R4RK1 b k - 1 1");
    EXPECT_EQ(fen_of(run({on, stays + " moves g1a1", "d"})), "6kr/8/8/8/8/8/8/2KR3R b k - 1 1");
    // A start position by its number, written back with KQkq.
    const std::string start0 = "position fen " + board::chess960_fen(0);
    EXPECT_EQ(fen_of(run({on, start0, "d"})), board::chess960_fen(0));
    EXPECT_TRUE(contains(run({on, start0, "go perft 3"}), "Nodes searched: 9006\n"));

    const std::string italian = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6";
    struct Case {
        std::vector<std::string> lines;
        std::string fen;  // after the moves, or empty
        std::string info; // a line of the output, or empty
    };
    const Case cases[] = {
        {{on, italian + " e1h1", "d"},
         "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4",
         ""},
        {{on, italian + " e1g1", "d"}, "", "info string illegal move: e1g1"},
        {{italian + " e1g1", "d"},
         "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4",
         ""},
        {{italian + " e1h1", "d"}, "", "info string illegal move: e1h1"},
        // Rights by rook need the option.
        {{stays, "d"}, "", "info string bad fen: castling field: unknown letter 'H'"},
        {{"position fen " + board::chess960_fen(0)},
         "",
         "info string bad fen: castling right 'K' needs the king on e1 and a rook on h1"},
    };
    for (const Case& c : cases) {
        const std::string out = run(c.lines);
        if (!c.fen.empty()) {
            EXPECT_EQ(fen_of(out), c.fen) << c.lines[1] << "\n" << out;
        }
        if (!c.info.empty()) {
            EXPECT_TRUE(contains(out, c.info)) << c.lines[1] << "\n" << out;
        }
    }

    // Both searches answer in the king-takes-rook form, their lines too; a
    // castling named in searchmoves is that move, not the king's step to
    // the same square (f1 to g1 both).
    const std::string step_or_castle = "position fen 4k3/8/8/8/8/8/8/5K1R w H - 0 1";
    for (const char* search : {"classic", "full"}) {
        const std::string out = run({on, stays, "go depth 3 searchmoves g1h1"}, search);
        EXPECT_TRUE(contains(out, " pv g1h1")) << search << "\n" << out;
        EXPECT_TRUE(contains(out, "bestmove g1h1")) << search << "\n" << out;
        for (const char* move : {"f1h1", "f1g1"}) {
            const std::string o =
                run({on, step_or_castle, std::string("go depth 3 searchmoves ") + move}, search);
            EXPECT_TRUE(contains(o, std::string("bestmove ") + move)) << search << "\n" << o;
        }
        // Any move of a start position is legal text of it.
        const std::string free = run({on, start0, "go depth 3"}, search);
        const auto best = last_line_words(free, "bestmove ");
        ASSERT_GE(best.size(), 2u) << free;
        EXPECT_FALSE(contains(run({on, start0 + " moves " + best[1], "d"}), "illegal")) << best[1];
    }
    // The book's lines are of ordinary chess: no book move in Chess960.
    const std::string book =
        run({"setoption name OwnBook value true", on, "position startpos", "go depth 2"});
    EXPECT_FALSE(contains(book, "info string book move")) << book;
    EXPECT_TRUE(contains(book, "info depth 1 ")) << book;
}

namespace {

// A network file of random weights at `path`, changed by `damage`.
void write_network(const std::string& path,
                   const std::function<void(std::vector<unsigned char>&)>& damage = {}) {
    std::vector<unsigned char> b = nnue_test::network_bytes({.hidden = 64});
    if (damage) damage(b);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The nodes of the last iteration of a fixed-depth search, which tell one
// evaluation from another.
std::string search_nodes(const std::string& out) {
    const auto w = last_line_words(out, "info depth");
    const auto at = std::find(w.begin(), w.end(), "nodes");
    return at == w.end() || at + 1 == w.end() ? "" : *(at + 1);
}

} // namespace

TEST(Uci, EvaluationOptions) {
    const std::string uci = run({"uci"});
    EXPECT_TRUE(
        contains(uci, "option name Eval type combo default nnue var nnue var handwritten\n"));
    EXPECT_TRUE(contains(uci, "option name EvalFile type string default <empty>\n"));
    const OptionCase cases[] = {
        {"setoption name Eval value handwritten", ""},
        {"setoption name eval value NNUE", ""},
        {"setoption name Eval value best",
         "info string Eval needs nnue or handwritten, got 'best'"},
        {"setoption name EvalFile value <empty>",
         "info string EvalFile: using the built-in network nnue-"},
        {"setoption name EvalFile value", "info string EvalFile: using the built-in network nnue-"},
        {"setoption name EvalFile value /nonexistent/net.nnue",
         "info string EvalFile: cannot open /nonexistent/net.nnue; keeping the built-in network "
         "nnue-"},
    };
    expect_option_answers(cases);
    // The hand-written evaluation keeps the signature it had, and says so.
    const std::string handwritten = run({"setoption name Eval value handwritten", "bench"}, "full");
    EXPECT_TRUE(contains(handwritten, "Nodes searched: " + HANDWRITTEN_BENCH_NODES + "\n"));
    EXPECT_TRUE(contains(handwritten, "Evaluation: the hand-written fuller evaluation\n"));
}

TEST(Uci, EvalFileRefusesADamagedFileAndKeepsTheNetworkInForce) {
    const std::string good = ::testing::TempDir() + "uci_good.nnue";
    const std::string bad = ::testing::TempDir() + "uci_bad.nnue";
    write_network(good);
    const std::string go = "go depth 7";
    const std::string with_good =
        run({"setoption name EvalFile value " + good, "position startpos", go}, "full");
    EXPECT_TRUE(contains(with_good,
                         "info string EvalFile: using the network " + good + " (hidden size 64)\n"))
        << with_good;
    const std::string built_in = run({"position startpos", go}, "full");
    ASSERT_NE(search_nodes(with_good), search_nodes(built_in));

    struct Damage {
        const char* fault;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    const Damage damages[] = {
        {"wrong size", [](auto& b) { b.push_back(0); }},
        {"wrong magic", [](auto& b) { b[0] = 'X'; }},
        {"truncated", [](auto& b) { b.resize(b.size() - 100); }},
        {"checksum mismatch", [](auto& b) { b[1000] ^= 4; }},
    };
    for (const Damage& d : damages) {
        write_network(bad, d.damage);
        const std::string out =
            run({"setoption name EvalFile value " + good, "setoption name EvalFile value " + bad,
                 "position startpos", go},
                "full");
        EXPECT_TRUE(contains(out, "info string EvalFile: " + bad + ": " + d.fault)) << out;
        EXPECT_TRUE(contains(out, "; keeping the network " + good + " (hidden size 64)\n")) << out;
        EXPECT_EQ(search_nodes(out), search_nodes(with_good)) << d.fault;
    }
    // Back to the built-in network, which searches as before.
    const std::string back = run({"setoption name EvalFile value " + good,
                                  "setoption name EvalFile value <empty>", "position startpos", go},
                                 "full");
    EXPECT_EQ(search_nodes(back), search_nodes(built_in));
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

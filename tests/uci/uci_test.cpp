// The engine-protocol commands, driven in-process and through the real
// executable's standard input.
#include <gtest/gtest.h>

#include <sstream>

#include "board/makemove.h"
#include "board/position.h"
#include "subprocess.h"
#include "uci/uci.h"

namespace {

// Runs the command lines in one fresh protocol and returns what it wrote.
std::string run(const std::vector<std::string>& lines) {
    std::ostringstream out;
    uci::Protocol protocol(out);
    for (const auto& l : lines)
        if (!protocol.command(l)) break;
    return out.str();
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The value after "Fen: " in the output of `d`.
std::string fen_of(const std::string& out) {
    const size_t at = out.rfind("Fen: ");
    if (at == std::string::npos) return {};
    return out.substr(at + 5, out.find('\n', at) - at - 5);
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
        EXPECT_EQ(board::ply, 0);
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
    EXPECT_LE(board::hply, board::HIST_STACK_SIZE / 2);
    EXPECT_FALSE(board::game_from_start);
    EXPECT_EQ(board::reps(), 2);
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
        test_util::Subprocess p(CHESS_ENGINE_PATH);
        ASSERT_TRUE(p.started());
        p.write("uci\n");
        bool found = false;
        p.read_until_line("uciok", 10000, &found);
        EXPECT_TRUE(found) << "uciok arrives before more input: output is flushed";
        p.write("isready\n");
        p.read_until_line("readyok", 10000, &found);
        EXPECT_TRUE(found);
        p.write("quit\n");
        EXPECT_EQ(p.wait(10000), 0);
    }
    {
        test_util::Subprocess p(CHESS_ENGINE_PATH);
        p.write("position startpos moves e2e4\nd\n");
        p.close_input();
        const std::string out = p.read_all(10000);
        EXPECT_TRUE(contains(out, "Key: 60DB")) << out;
        EXPECT_EQ(p.wait(10000), 0);
    }
}

TEST(UciExecutable, PerftThroughStandardInput) {
    test_util::Subprocess p(CHESS_ENGINE_PATH);
    p.write("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n"
            "go perft 2\n");
    bool found = false;
    p.read_until_line("Nodes searched: 2039", 10000, &found);
    EXPECT_TRUE(found) << p.output();
    p.write("quit\n");
    EXPECT_EQ(p.wait(10000), 0);
}

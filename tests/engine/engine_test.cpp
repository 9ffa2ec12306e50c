// The engine interface as the front ends use it: the book's answer, the
// search's answer and its limits, the game record, results, notation, FEN and
// the benchmark.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

using engine::Engine;
using engine::Limits;

// The legal move that coordinate text names in the position; fails the test
// when there is none.
engine::Move move_of(Engine& e, const std::string& text) {
    const std::optional<engine::Move> m = e.find_move(text);
    EXPECT_TRUE(m) << text;
    return m.value_or(engine::Move{});
}

std::string text_of(const engine::Move& m) {
    return Engine::move_text(m);
}

// Plays space-separated coordinate moves; fails the test at one refused.
void play(Engine& e, const std::string& moves) {
    std::istringstream in(moves);
    for (std::string m; in >> m;) ASSERT_FALSE(e.play(m)) << m;
}

// A search with no deadline, to `depth`.
Limits depth_limits(int depth) {
    Limits l;
    l.depth = depth;
    l.budget_ms.reset();
    return l;
}

struct Searched {
    engine::Answer answer;
    std::vector<engine::Iteration> iterations;
    std::vector<std::vector<std::string>> lines; // the line of each iteration
};

Searched run_search(Engine& e, const Limits& limits) {
    Searched s;
    s.answer = e.search(limits, [&](const engine::Iteration& it) {
        s.iterations.push_back(it);
        std::vector<std::string> line;
        for (int i = 0; i < it.pv_length; ++i) line.push_back(text_of(it.pv[i]));
        s.lines.push_back(line);
    });
    return s;
}

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { e.new_game(); }
    Engine e;
};

TEST_F(EngineTest, BookAnswersAlongItsLinesOnly) {
    ASSERT_FALSE(e.open_book()) << "the build puts book.txt beside the tests";
    // The moves the shipped book continues with after each game.
    const auto continuations = [](const std::string& game) {
        std::ifstream in(CHESS_SHIPPED_BOOK);
        std::set<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(game, 0) == 0 && line.size() > game.size())
                out.insert(line.substr(game.size(), line.find(' ', game.size()) - game.size()));
        return out;
    };
    for (const std::string game : {"", "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 "
                                       "b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 "}) {
        e.new_game();
        play(e, game);
        const std::set<std::string> book = continuations(game);
        ASSERT_FALSE(book.empty()) << game;
        const Searched s = run_search(e, depth_limits(3));
        EXPECT_TRUE(s.answer.from_book) << game;
        EXPECT_TRUE(s.iterations.empty()) << game;
        EXPECT_TRUE(book.count(text_of(s.answer.best))) << text_of(s.answer.best);
        EXPECT_EQ(s.answer.ponder.u(), 0);
    }
    // After a FEN the book stays silent, even on the initial position.
    ASSERT_FALSE(e.set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_FALSE(run_search(e, depth_limits(1)).answer.from_book);
    e.close_book();
    e.new_game();
    EXPECT_FALSE(run_search(e, depth_limits(1)).answer.from_book);
}

TEST_F(EngineTest, AnswerIsTheLineOfTheLastIterationWithItsPonderMove) {
    struct Case {
        const char* fen;
        int depth;
        const char* best;
        const char* ponder; // "" when the line has one move
    };
    const Case cases[] = {
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 6, "c6c7", "a8a7"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 4, "d1d8", ""},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(e.set_fen(c.fen));
        const std::string fen = e.fen();
        const Searched s = run_search(e, depth_limits(c.depth));
        ASSERT_FALSE(s.iterations.empty()) << c.fen;
        const std::vector<std::string>& line = s.lines.back();
        ASSERT_FALSE(line.empty()) << c.fen;
        EXPECT_EQ(text_of(s.answer.best), line[0]) << c.fen;
        EXPECT_EQ(s.answer.ponder.u() == 0 ? "" : text_of(s.answer.ponder),
                  line.size() >= 2 ? line[1] : "")
            << c.fen;
        if (c.best) {
            EXPECT_EQ(text_of(s.answer.best), c.best) << c.fen;
        }
        if (c.ponder) {
            EXPECT_EQ(line.size() >= 2 ? line[1] : "", c.ponder) << c.fen;
        }
        EXPECT_FALSE(s.answer.from_book);
        // The search gives the position back and lists its moves in the
        // generator's order again.
        EXPECT_EQ(e.fen(), fen);
        Engine fresh;
        ASSERT_FALSE(fresh.set_fen(c.fen));
        const std::vector<engine::Move> after = e.legal_moves(), want = fresh.legal_moves();
        ASSERT_EQ(after.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(after[i].b, want[i].b) << i;
    }
}

TEST_F(EngineTest, FirstLegalMoveWhenNoRootMoveRaisesTheScore) {
    // A static score beyond the window: at depth 1 no root move raises it, and
    // the answer is the first legal move of the generated list that the root
    // moves allow.
    ASSERT_FALSE(e.set_fen("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1"));
    Limits l = depth_limits(1);
    Searched s = run_search(e, l);
    ASSERT_EQ(s.iterations.size(), 1u);
    EXPECT_EQ(s.iterations[0].score, engine::MATE);
    EXPECT_EQ(text_of(s.answer.best), "a8b8");
    EXPECT_EQ(s.answer.ponder.u(), 0);
    l.root_moves = {move_of(e, "c4c5"), move_of(e, "g1h2")};
    s = run_search(e, l);
    EXPECT_EQ(text_of(s.answer.best), "c4c5");
    // No legal move at all: all zero.
    ASSERT_FALSE(e.set_fen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"));
    s = run_search(e, depth_limits(3));
    EXPECT_EQ(s.answer.best.b, engine::MoveBytes{});
    EXPECT_EQ(s.answer.ponder.b, engine::MoveBytes{});
}

int hook_calls = 0;
bool count_hook() {
    ++hook_calls;
    return false;
}

TEST_F(EngineTest, LimitsEndTheSearch) {
    // Depth: one iteration per depth.
    Searched s = run_search(e, depth_limits(3));
    ASSERT_EQ(s.iterations.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.iterations[static_cast<size_t>(i)].depth, i + 1);

    // Nodes: depth 4 ends at 4219 nodes, depth 5 stops at the check at 5120,
    // the fifth check of the clock.
    Limits l = depth_limits(64);
    l.nodes = 5000;
    hook_calls = 0;
    e.set_check_hook(count_hook);
    s = run_search(e, l);
    e.set_check_hook(nullptr);
    ASSERT_EQ(s.iterations.size(), 4u);
    EXPECT_EQ(s.iterations.back().nodes, 4219u);
    EXPECT_EQ(hook_calls, 5);
    EXPECT_EQ(text_of(s.answer.best), "e2e4");
    EXPECT_EQ(text_of(s.answer.ponder), "d7d5");

    // A node limit ends one search only: the next searches as if none was set.
    s = run_search(e, depth_limits(5));
    EXPECT_EQ(s.iterations.size(), 5u);

    // A budget of 0 ms: the first check ends the search; with the first
    // iteration kept whole, that iteration is reported.
    l = Limits{};
    l.depth = 64;
    l.budget_ms = 0;
    l.classic.complete_first_iteration = true;
    s = run_search(e, l);
    ASSERT_GE(s.iterations.size(), 1u);
    EXPECT_EQ(s.iterations[0].depth, 1);
    EXPECT_NE(s.answer.best.u(), 0);

    // Root moves: only those are played, and the next search has all again.
    l = depth_limits(3);
    l.root_moves = {move_of(e, "h2h4"), move_of(e, "a2a3")};
    s = run_search(e, l);
    const std::string best = text_of(s.answer.best);
    EXPECT_TRUE(best == "h2h4" || best == "a2a3") << best;
    s = run_search(e, depth_limits(3));
    EXPECT_EQ(text_of(s.answer.best), "d2d4");
}

TEST_F(EngineTest, StopRequestEndsTheSearchAndIsCleared) {
    e.set_stop_request(true);
    Limits l = depth_limits(64);
    l.classic.complete_first_iteration = true;
    Searched s = run_search(e, l);
    EXPECT_GE(s.iterations.size(), 1u);
    EXPECT_LT(s.iterations.size(), 8u);
    EXPECT_NE(s.answer.best.u(), 0);
    e.set_stop_request(false);
    s = run_search(e, depth_limits(4));
    EXPECT_EQ(s.iterations.size(), 4u);
}

TEST_F(EngineTest, TakeBackUndoesEachMove) {
    const std::string start = e.fen();
    EXPECT_FALSE(e.take_back());
    play(e, "e2e4 e7e5 g1f3");
    EXPECT_EQ(e.moves_played(), 3);
    const std::string after_two = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
    ASSERT_TRUE(e.take_back());
    EXPECT_EQ(e.fen(), after_two);
    ASSERT_TRUE(e.take_back());
    ASSERT_TRUE(e.take_back());
    EXPECT_EQ(e.fen(), start);
    EXPECT_EQ(e.legal_moves().size(), 20u);
    EXPECT_FALSE(e.take_back());
    EXPECT_TRUE(e.play("e2e5"));
    EXPECT_EQ(e.fen(), start);
}

TEST_F(EngineTest, LongGameKeepsItsLastRecords) {
    // 304 half-moves, as the protocol plays a long move list: knights out and
    // back, with a pawn move for each side after every 36 half-moves so that
    // no fifty-move draw applies, each move followed by keep_last_records.
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    const char* pawns[] = {"a2a3", "a7a6", "a3a4", "a6a5", "b2b3", "b7b6", "b3b4", "b6b5",
                           "c2c3", "c7c6", "c3c4", "c6c5", "d2d3", "d7d6", "d3d4", "d6d5"};
    std::vector<std::string> moves;
    for (int block = 0; block < 8; ++block) {
        for (int k = 0; k < 36; ++k) moves.push_back(cycle[k % 4]);
        moves.push_back(pawns[2 * block]);
        moves.push_back(pawns[2 * block + 1]);
    }
    // Then the knight cycle once more: the position stands for the second time.
    for (int k = 0; k < 4; ++k) moves.push_back(cycle[k % 4]);
    for (const std::string& m : moves) {
        ASSERT_FALSE(e.play(m)) << m;
        e.keep_last_records();
    }
    EXPECT_LE(e.moves_played(), engine::GAME_RECORDS);
    EXPECT_EQ(e.fen().substr(e.fen().find(' ')), " w KQkq - 4 155");
    EXPECT_EQ(e.result(), nullptr);
    // The records kept reach back to the last pawn move: one cycle more is
    // the third repetition.
    play(e, "g1f3 g8f6 f3g1 f6g8");
    ASSERT_NE(e.result(), nullptr);
    EXPECT_EQ(std::string(e.result()), "1/2-1/2 {Draw by repetition}\n");
    // The game no longer holds its first moves: the book is not asked.
    ASSERT_FALSE(e.open_book());
    EXPECT_FALSE(run_search(e, depth_limits(1)).answer.from_book);
}

TEST_F(EngineTest, Results) {
    struct Case {
        const char* fen;
        const char* moves;
        const char* result; // nullptr while the game goes on
    };
    const Case cases[] = {
        {nullptr, "f2f3 e7e5 g2g4 d8h4", "0-1 {Black mates}\n"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", "1-0 {White mates}\n"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", "1/2-1/2 {Stalemate}\n"},
        {nullptr, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8",
         "1/2-1/2 {Draw by repetition}\n"},
        {nullptr, "g1f3 g8f6 f3g1", nullptr},
        {"8/8/4k3/8/8/4K3/4R3/8 w - - 99 80", "e2e1", "1/2-1/2 {Draw by fifty move rule}\n"},
        {"8/8/4k3/8/8/4K3/4R3/8 w - - 98 80", "e2e1", nullptr},
    };
    for (const Case& c : cases) {
        e.new_game();
        if (c.fen) {
            ASSERT_FALSE(e.set_fen(c.fen));
        }
        play(e, c.moves);
        const char* got = e.result();
        EXPECT_EQ(got ? std::string(got) : "", c.result ? c.result : "") << c.moves;
    }
}

TEST_F(EngineTest, NotationBothWays) {
    struct Case {
        const char* fen;
        const char* move;
        const char* san;
    };
    const Case cases[] = {
        {nullptr, "g1f3", "Nf3"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a8=Q+"},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", "a8=N"},
        {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "h1d1", "Rhd1"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
    };
    for (const Case& c : cases) {
        e.new_game();
        if (c.fen) {
            ASSERT_FALSE(e.set_fen(c.fen));
        }
        const engine::Move m = move_of(e, c.move);
        EXPECT_EQ(e.san(m), c.san) << c.move;
        const std::optional<engine::Move> found = e.find_san(c.san);
        ASSERT_TRUE(found) << c.san;
        EXPECT_EQ(found->b, m.b) << c.san;
    }
    // A move that leaves the king in check has no notation and is not found.
    ASSERT_FALSE(e.set_fen("4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1"));
    const std::optional<engine::Move> pinned = e.parse_move("d2d3");
    ASSERT_TRUE(pinned);
    EXPECT_FALSE(e.find_move("d2d3"));
    EXPECT_EQ(e.san(*pinned), "");
    EXPECT_FALSE(e.play(*pinned));
    EXPECT_FALSE(e.find_san("d3"));
    EXPECT_FALSE(e.find_san("Nf3"));
    // A move that the position does not list is refused whole.
    const engine::Move made_up{{static_cast<int8_t>(engine::text_square("e1")),
                                static_cast<int8_t>(engine::text_square("e3")), 0, 0}};
    EXPECT_FALSE(e.play(made_up));
    EXPECT_EQ(e.san(made_up), "");
    EXPECT_EQ(e.fen(), "4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1");
}

// Each move of the record is written in the position it was played in, from
// where the record starts; the position itself stays as it is.
TEST_F(EngineTest, RecordSanNamesEachMoveWhereItWasPlayed) {
    EXPECT_EQ(e.record_san(), std::vector<std::string>{});
    ASSERT_FALSE(e.set_fen("r3k2r/8/8/3pP3/8/8/6p1/R3K2R w KQkq d6 0 1"));
    play(e, "e5d6 e8c8 e1c1 g2h1q d1h1 h8h1");
    const std::string fen = e.fen();
    const std::vector<std::string> record = e.record_san();
    EXPECT_EQ(record,
              (std::vector<std::string>{"exd6", "O-O-O", "O-O-O", "gxh1=Q", "Rxh1", "Rxh1+"}));
    EXPECT_EQ(e.fen(), fen);
    EXPECT_EQ(e.moves_played(), 6);
    ASSERT_TRUE(e.take_back());
    EXPECT_EQ(e.record_san(), std::vector<std::string>(record.begin(), record.end() - 1));
    // A game that has filled its records is written whole.
    e.new_game();
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 399; ++i) ASSERT_FALSE(e.play(cycle[i % 4])) << i;
    ASSERT_TRUE(e.full());
    const std::vector<std::string> full = e.record_san();
    ASSERT_EQ(full.size(), 399u);
    EXPECT_EQ(full[0], "Nf3");
    EXPECT_EQ(full[398], "Ng1");
}

TEST_F(EngineTest, FenRoundTrip) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
        "8/8/4k3/8/8/4K3/4R3/8 b - - 99 80",
    };
    for (const char* fen : fens) {
        ASSERT_FALSE(e.set_fen(fen)) << fen;
        EXPECT_EQ(e.fen(), fen);
    }
    // A refused FEN leaves the position as it was.
    const std::string before = e.fen();
    EXPECT_TRUE(e.set_fen("8/8/8/8/8/8/8/8 w - - 0 1"));
    EXPECT_EQ(e.fen(), before);
}

TEST_F(EngineTest, BenchCountsItsSignatureAndGivesTheGameBack) {
    play(e, "e2e4 c7c5");
    const std::string fen = e.fen();
    const engine::BenchResult r = e.bench();
    EXPECT_EQ(r.nodes, 3'233'704u);
    EXPECT_EQ(e.fen(), fen);
    EXPECT_EQ(e.moves_played(), 2);
    ASSERT_TRUE(e.take_back());
    EXPECT_EQ(e.fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
}

} // namespace

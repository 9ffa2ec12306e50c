// The panel's texts: its first line (the turn, or how the game ended), the
// move lines with their numbers, the score in pawns from White's side, the
// review's rows for a side without moves, and the review's graph for
// evaluations given.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "analysis/review.h"
#include "analysis/review_fixture.h"
#include "console/colors.h"
#include "engine/engine.h"
#include "game/layout.h"
#include "game/panel.h"
#include "pgn/pgn.h"

using namespace game;

TEST(Panel, MoveLines) {
    struct Case {
        std::vector<std::string> moves;
        int first_number;
        bool black_first;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{}, 1, false, {}},
        {{"e4"}, 1, false, {"   1. e4      "}},
        {{"e4", "e5", "Nf3"}, 1, false, {"   1. e4      e5", "   2. Nf3     "}},
        {{"Nf6"}, 12, true, {"  12. ...     Nf6"}},
        {{"Nf6", "exf8=Q+", "Kxf8"}, 12, true, {"  12. ...     Nf6", "  13. exf8=Q+ Kxf8"}},
        {{"O-O-O#"}, 9999, false, {"9999. O-O-O#  "}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(move_lines({&c.moves, c.first_number, c.black_first}), c.lines)
            << c.moves.size() << " moves from " << c.first_number;
    }
}

TEST(Panel, ScoreFromWhitesSide) {
    struct Case {
        int16_t score; // for the side that searched
        bool mate;
        int side;
        const char* text;
    };
    const Case cases[] = {
        {35, false, engine::LIGHT, "+0.35"},
        {35, false, engine::DARK, "-0.35"},
        {-120, false, engine::LIGHT, "-1.20"},
        {-7, false, engine::DARK, "+0.07"},
        {0, false, engine::DARK, "0.00"},
        {10000, false, engine::LIGHT, "+100.00"},
        // A mate in 2 moves for the side to move, and its being mated in 1.
        {static_cast<int16_t>(engine::MATE - 3), true, engine::LIGHT, "+#2"},
        {static_cast<int16_t>(engine::MATE - 3), true, engine::DARK, "-#2"},
        {static_cast<int16_t>(-(engine::MATE - 2)), true, engine::DARK, "+#1"},
    };
    for (const Case& c : cases) {
        engine::Iteration it{};
        it.depth = 3, it.score = c.score, it.mate = c.mate, it.nodes = 1, it.time_ms = 2;
        EXPECT_EQ(score_text(summarize(it, c.side)), c.text) << c.score << " side " << c.side;
    }
}

// The first line: whose turn it is, or how the game has ended.
TEST(Panel, TurnOrEnd) {
    const struct {
        const char* fen; // nullptr: the initial position
        std::vector<std::string> moves;
        const char* text;
    } cases[] = {
        {nullptr, {}, "White to move"},
        {nullptr, {"e2e4"}, "Black to move"},
        {nullptr, {"e2e4", "f7f6", "d1h5"}, "Black to move, in check"},
        {nullptr, {"f2f3", "e7e5", "g2g4", "d8h4"}, "White is checkmated"},
        {nullptr, {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7"}, "Black is checkmated"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {}, "Stalemate"},
        {nullptr,
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
         "Draw by repetition"},
        {"4k3/8/8/8/8/8/8/4K2R w - - 99 1", {}, "White to move"},
        {"4k3/8/8/8/8/8/8/4K2R w - - 99 1", {"h1h2"}, "Draw by the fifty-move rule"},
    };
    engine::Engine e;
    for (const auto& c : cases) {
        if (c.fen) {
            ASSERT_FALSE(e.set_fen(c.fen)) << c.fen;
        } else {
            e.new_game();
        }
        for (const std::string& m : c.moves) ASSERT_FALSE(e.play(m)) << m;
        EXPECT_EQ(turn_text(e), c.text) << c.text;
    }
}

// The hint's lines: its move and score, the moves of its line that fit whole
// in the panel's width, its depth and nodes; they stand in place of the
// computer's last search.
TEST(Panel, HintLines) {
    engine::Iteration it{};
    it.depth = 9, it.score = -35, it.nodes = 123456;
    SearchSummary computer;
    computer.kind = SearchSummary::Kind::book;
    HintSummary hint{"Nxe5+", summarize(it, engine::LIGHT), {}};
    const std::vector<std::string> fitting = {"Nxe5+", "Kd8", "Nxf7+", "Ke8"};
    hint.line = fitting;
    hint.line.push_back("Nxh8+");
    EXPECT_EQ(search_lines(computer, &hint),
              (std::vector<std::string>{"Hint Nxe5+  Score -0.35", "Line Nxe5+ Kd8 Nxf7+ Ke8",
                                        "Depth 9  Nodes 123456"}));
    EXPECT_EQ(search_lines(computer, nullptr), (std::vector<std::string>{"Book move", "", ""}));
}

// A side without a move judged has no accuracy: "no moves yet" while the
// review runs, "no moves" once it is done (Black after a mate in one).
TEST(Panel, ReviewOfASideWithoutMoves) {
    engine::Engine reader;
    std::vector<pgn::PgnGame> games;
    const char* fen = "7k/8/6K1/8/8/8/8/R7 w - - 0 1";
    ASSERT_EQ(pgn::read_pgn(std::string("[FEN \"") + fen + "\"]\n\n1. Ra8# 1-0\n", "mate.pgn",
                            reader, games),
              std::nullopt);
    engine::Engine e;
    analysis::Review review(e, games[0], [](engine::Engine&) {
        return std::optional<analysis::Searched>({analysis::Score::mate_in(1, true), {"Ra8#"}});
    });
    const pgn::Numbering start = pgn::numbering(fen);
    EXPECT_EQ(review_lines(review, start).status,
              (std::vector<std::string>{"Review  move 0 of 1", "White no moves yet",
                                        "Black no moves yet"}));
    while (review.step()) {}
    EXPECT_EQ(review_lines(review, start).status,
              (std::vector<std::string>{"Review of 1 move", "White 0 ?!  0 ?  0 ??  100%",
                                        "Black no moves"}));
}

namespace {

using analysis::Score;

// The review's graph as text: '#' a full block, '^' an upper half, '_' a
// lower half, '-' the line of 0.00, ' ' a blank, the rows cut to `width`
// columns (the rest must be blank). The colour of each drawn cell is checked:
// the line dark gray, the blocks of a column light red when `white[column]`
// (White's side, the colour of its pieces), else light blue.
std::vector<std::string> picture(const ReviewLines& r, std::size_t width,
                                 const std::vector<bool>& white) {
    std::vector<std::string> rows;
    EXPECT_EQ(r.graph.size(), static_cast<std::size_t>(REVIEW_GRAPH_ROWS));
    for (const std::vector<console::Cell>& cells : r.graph) {
        EXPECT_EQ(cells.size(), static_cast<std::size_t>(PANEL_WIDTH));
        std::string row;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const console::Cell& cell = cells[c];
            EXPECT_EQ(cell.bg, console::BLACK);
            const char shown = cell.ch == 219   ? '#'
                               : cell.ch == 223 ? '^'
                               : cell.ch == 220 ? '_'
                               : cell.ch == 196 ? '-'
                               : cell.ch == ' ' ? ' '
                                                : '?';
            if (shown == '-') {
                EXPECT_EQ(cell.fg, console::DARKGRAY) << c;
            } else if (shown != ' ') {
                EXPECT_EQ(cell.fg,
                          c < white.size() && white[c] ? console::LIGHTRED : console::LIGHTBLUE)
                    << c;
            }
            if (c < width) {
                row += shown;
            } else {
                EXPECT_EQ(shown, ' ') << "column " << c;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// A position a column, White's side up: the line where an evaluation rounds
// to 0.00 (less than a pawn), then a half row for every 2 pawns on either
// side to the nearest, held at 10 pawns (2500 centipawns and mates there);
// the columns fill from the game's end as the review goes.
TEST(Panel, ReviewGraph) {
    const pgn::PgnGame game =
        analysis_test::read_one("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 *\n");
    const std::vector<Score> series = {
        Score::centipawns(0),     Score::centipawns(99),   Score::centipawns(100),
        Score::centipawns(-300),  Score::centipawns(500),  Score::centipawns(-899),
        Score::centipawns(900),   Score::centipawns(2500), Score::mate_in(3, true),
        Score::mate_in(2, false), Score::centipawns(-50)};
    std::map<int, analysis_test::Given> table;
    for (std::size_t k = 0; k < series.size(); ++k) table[static_cast<int>(k)] = {series[k], {}};
    const std::vector<bool> white = {false, true, true, false, true, false,
                                     true,  true, true, false, false};
    int calls = 0;
    engine::Engine e;
    analysis::Review review(e, game, analysis_test::given(table, &calls));
    const pgn::Numbering start;
    EXPECT_EQ(picture(review_lines(review, start), 0, white),
              std::vector<std::string>(REVIEW_GRAPH_ROWS, ""));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(review.step());
    EXPECT_EQ(picture(review_lines(review, start), 11, white),
              (std::vector<std::string>{"        #  ", "        #  ", "        ^_-", "         # ",
                                        "         # "}));
    while (review.step()) {}
    ASSERT_TRUE(review.done());
    EXPECT_EQ(picture(review_lines(review, start), 11, white),
              (std::vector<std::string>{"      ###  ", "    # ###  ", "--^_^_^^^_-", "   ^ #   # ",
                                        "     ^   # "}));
}

// A game of more positions than the panel has columns: as many positions to
// a column as it takes to fit, each column showing its last position.
TEST(Panel, ReviewGraphOfALongGame) {
    const pgn::PgnGame game = analysis_test::read_one(
        "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 5. d4 exd4 6. cxd4 Bb4+ 7. Bd2 Bxd2+ "
        "8. Nbxd2 d5 9. exd5 Nxd5 10. Qb3 Nce7 11. O-O O-O 12. Rfe1 c6 13. a4 Qb6 14. Qxb6 "
        "axb6 *\n");
    ASSERT_EQ(game.moves.size(), 28u); // 29 positions, two to a column
    std::map<int, analysis_test::Given> table;
    for (int k = 0; k <= 28; ++k) table[k] = {Score::centipawns(k % 2 == 1 ? 1000 : -1000), {}};
    int calls = 0;
    engine::Engine e;
    analysis::Review review(e, game, analysis_test::given(table, &calls));
    while (review.step()) {}
    std::vector<bool> white(14, true);
    white.push_back(false);
    EXPECT_EQ(picture(review_lines(review, {}), 15, white),
              (std::vector<std::string>{std::string(14, '#') + " ", std::string(14, '#') + " ",
                                        std::string(14, '^') + "_", std::string(14, ' ') + "#",
                                        std::string(14, ' ') + "#"}));
}

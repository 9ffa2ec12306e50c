// The graph of a game's evaluation: the review's evaluation of each
// position as it goes, with draws by rule at 0.00; XML text from hostile
// PGN bytes; and the SVG of a review on evaluations the test gives: the
// curve's points held at the cap, White's side up, the marked move as a
// point of its class with its tooltip ("3...Nf6?? #1"), and the tags escaped. (The graph as
// the program writes it is parsed by an XML reader in graph_check.py.)
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/graph.h"
#include "analysis/review.h"
#include "analysis/review_fixture.h"
#include "engine/engine.h"

using analysis::Score;
using analysis_test::given;
using analysis_test::read_one;

namespace {

Score cp(int x) {
    return Score::centipawns(x);
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The value of attribute `name` of the first element that `start` begins.
std::string attribute(const std::string& svg, const std::string& start, const std::string& name) {
    const std::size_t at = svg.find(start);
    if (at == std::string::npos) return "(no " + start + ")";
    const std::size_t end = svg.find('>', at);
    const std::size_t value = svg.find(" " + name + "=\"", at);
    if (value == std::string::npos || value > end) return "(no " + name + ")";
    const std::size_t from = value + name.size() + 3;
    return svg.substr(from, svg.find('"', from) - from);
}

} // namespace

TEST(Graph, XmlText) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"Kasparov, G.", "Kasparov, G."},
        {"<script>&\"'", "&lt;script&gt;&amp;&quot;&apos;"},
        {"&amp;", "&amp;amp;"},
        {"Z\xc3\xbcrich \xe2\x99\x94 \xf0\x9f\x98\x80",
         "Z\xc3\xbcrich \xe2\x99\x94 \xf0\x9f\x98\x80"},
        // Latin-1 bytes, as older files write them.
        {"Z\xfcrich", "Z\xc3\xbcrich"},
        {"\xe9\xe8", "\xc3\xa9\xc3\xa8"},
        // Not UTF-8: a lone continuation byte, an overlong form, a surrogate,
        // a sequence cut short at the end; each byte read as Latin-1.
        {"\x80", "\xc2\x80"},
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"a\xe2\x99", "a\xc3\xa2\xc2\x99"},
        // Characters XML does not hold; tab and the line ends it does.
        {std::string("a\x0b"
                     "b\x0c"
                     "c\x01",
                     6),
         "a\xef\xbf\xbd"
         "b\xef\xbf\xbd"
         "c\xef\xbf\xbd"},
        {"\xef\xbf\xbe", "\xef\xbf\xbd"},
        {"a\tb\r\nc", "a\tb\r\nc"},
    };
    for (const auto& c : cases) EXPECT_EQ(analysis::xml_text(c.in), c.out) << c.in;
}

// Each position's evaluation stands once it is searched, from the last
// position back; a position drawn by repetition counts 0.00 whatever its
// search said.
TEST(Graph, EvaluationsAsTheReviewGoes) {
    // 4... Ng8 repeats the first position a third time; the game goes on.
    const pgn::PgnGame game = read_one("1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. e4 *\n");
    std::map<int, analysis_test::Given> table;
    for (int ply = 0; ply <= 9; ++ply) table[ply] = {cp(10 * ply + 1), {game.moves[0]}};
    int calls = 0;
    engine::Engine e;
    analysis::Review review(e, game, given(table, &calls));
    for (std::size_t k = 0; k <= 10; ++k) EXPECT_EQ(review.evaluation(k), std::nullopt) << k;
    ASSERT_TRUE(review.step());
    EXPECT_EQ(review.evaluation(10), std::nullopt); // no such position
    EXPECT_EQ(review.evaluation(9), cp(91));
    EXPECT_EQ(review.evaluation(8), std::nullopt);
    while (review.step()) {}
    ASSERT_TRUE(review.done());
    EXPECT_EQ(review.evaluation(8), cp(0));
    EXPECT_EQ(review.moves()[7].after, cp(0));
    for (const std::size_t k : {0, 1, 4, 7, 9})
        EXPECT_EQ(review.evaluation(k), cp(10 * int(k) + 1));
}

// The scholar's mate on evaluations given: a curve point for each position,
// held within ±10 pawns (a mate at the cap), White's side up; the blunder
// 3... Nf6 as a point of its class with its tooltip; hostile tags escaped.
TEST(Graph, SvgOfAKnownReview) {
    const pgn::PgnGame game =
        read_one("[White \"<b>Fritz & 'Co'</b>\"]\n[Black \"\\\"Deep\\\" <Blue>\"]\n"
                 "[Event \"Match <1>\"]\n[Result \"1-0\"]\n\n"
                 "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n");
    // The best line is the move played, but for the blunder 3... Nf6.
    const std::map<int, analysis_test::Given> table = {
        {0, {cp(30), {"e4"}}},
        {1, {cp(-300), {"e5"}}},
        {2, {cp(2500), {"Qh5"}}},
        {3, {cp(-1000), {"Nc6"}}},
        {4, {cp(999), {"Bc4"}}},
        {5, {cp(0), {"g6"}}},
        {6, {Score::mate_in(1, true), {"Qxf7#"}}},
    };
    int calls = 0;
    engine::Engine e;
    analysis::Review review(e, game, given(table, &calls));
    while (review.step()) {}
    ASSERT_TRUE(review.done());
    const std::string svg = analysis::svg_graph(game, review);

    EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    // The plot from (70, 70) to (840, 410): 0.00 at 240, 17 units a pawn,
    // White's side up; a position every 110 units across.
    EXPECT_EQ(attribute(svg, "<rect class=\"plot\"", "y"), "70.0");
    EXPECT_EQ(attribute(svg, "<rect class=\"plot\"", "height"), "340.0");
    EXPECT_EQ(attribute(svg, "<line class=\"zero\"", "y1"), "240.0");
    EXPECT_EQ(attribute(svg, "<polyline class=\"curve\"", "points"),
              "70.0,234.9 180.0,291.0 290.0,70.0 400.0,410.0 510.0,70.2 620.0,240.0 730.0,70.0 "
              "840.0,70.0");
    // The only marked move, and the legend's three.
    EXPECT_EQ(count_of(svg, "<circle class=\"blunder\""), 1u);
    EXPECT_EQ(count_of(svg, "<circle class=\"mistake\""), 0u);
    EXPECT_EQ(count_of(svg, "<circle class=\"inaccuracy\""), 0u);
    EXPECT_EQ(count_of(svg, "<circle class=\"legend "), 3u);
    EXPECT_EQ(attribute(svg, "<circle class=\"blunder\"", "cx"), "730.0");
    EXPECT_EQ(attribute(svg, "<circle class=\"blunder\"", "cy"), "70.0");
    EXPECT_NE(svg.find("><title>3...Nf6?? #1</title></circle>"), std::string::npos) << svg;
    // The title, in the document and above the plot, and the event below it.
    const std::string title =
        "&lt;b&gt;Fritz &amp; &apos;Co&apos;&lt;/b&gt; - &quot;Deep&quot; &lt;Blue&gt;, 1-0";
    EXPECT_NE(svg.find("<title>" + title + "</title>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("font-weight=\"bold\">" + title + "</text>"), std::string::npos);
    EXPECT_NE(svg.find(">Match &lt;1&gt;</text>"), std::string::npos);
    EXPECT_EQ(svg.find("<b>"), std::string::npos);
    EXPECT_EQ(svg.find("<Blue>"), std::string::npos);
}

// Before any position is searched there is no curve; after the first, the
// last position alone.
TEST(Graph, SvgOfAReviewUnderWay) {
    const pgn::PgnGame game = read_one("1. e4 e5 *\n");
    const std::map<int, analysis_test::Given> table = {
        {0, {cp(20), {"e4"}}}, {1, {cp(20), {"e5"}}}, {2, {cp(-1200), {"Nf3"}}}};
    int calls = 0;
    engine::Engine e;
    analysis::Review review(e, game, given(table, &calls));
    EXPECT_EQ(count_of(analysis::svg_graph(game, review), "<polyline"), 0u);
    ASSERT_TRUE(review.step());
    EXPECT_EQ(attribute(analysis::svg_graph(game, review), "<polyline class=\"curve\"", "points"),
              "840.0,410.0");
}

// The evaluation of an analysed game drawn over its moves as an SVG image:
// White's side up, the evaluations held within ±CP_CAP centipawns (a mate at
// the cap), the marked moves as points of their class, axes in moves and
// pawns, and the players and the result as its title. It prints nothing.
#pragma once

#include <string>
#include <string_view>

#include "analysis/review.h"
#include "pgn/pgn.h"

namespace analysis {

// `text` as XML character data or an attribute value: & < > " ' as
// references; bytes that are not UTF-8 read as Latin-1, as older PGN files
// write them; characters that XML does not allow (control characters but
// tab and the line ends, U+FFFE, U+FFFF) as U+FFFD.
std::string xml_text(std::string_view text);

// The graph of `review`, the analysis of `game`, as a whole SVG document
// (UTF-8, 900 x 500): the evaluation of each position searched so far, from
// the first position to the last, as a curve with White's side up, the area
// between it and 0.00 light where White is better and dark where Black is;
// each marked move a point with the class "inaccuracy", "mistake" or
// "blunder" and a tooltip ("12. g4?? #-1"), with a legend; move numbers
// below and pawns beside; "White - Black, 1-0" and the event, site, date and
// round given above.
std::string svg_graph(const pgn::PgnGame& game, const Review& review);

} // namespace analysis

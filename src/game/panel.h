// The panel that `--panel` adds to the right of the board, above the large
// glyphs: the strength the computer plays at, whose turn it is and whether
// that side is in check (or how the game has ended), with --clock both
// clocks, the moves of the game in standard algebraic notation (the last
// ones that fit, newest at the bottom), with --play the side the computer
// plays, and what the computer's last search found, or the hint while one
// stands. Without the option nothing is drawn there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/review.h"
#include "console/screen.h"
#include "engine/engine.h"
#include "pgn/pgn.h"

namespace game {

// What the computer's last move came from.
struct SearchSummary {
    enum class Kind : uint8_t { none, book, search };
    Kind kind = Kind::none;
    // The last completed iteration, the score from White's side; for a mate
    // the moves to it, positive when White mates, else 0.
    int depth = 0;
    int16_t score = 0;
    int mate_moves = 0;
    uint64_t nodes = 0;
    uint64_t time_ms = 0;
};

// A hint: the move the full search chose for the side to move, in standard
// algebraic notation, its search and its line (the hint's move first).
struct HintSummary {
    std::string san;
    SearchSummary search;
    std::vector<std::string> line;
};

// The summary of a search that ended with `last` for the side `side`.
SearchSummary summarize(const engine::Iteration& last, int side);

// The score as the panel shows it, in pawns from White's side: "+0.35",
// "-1.20", "0.00"; a mate in N moves "+#N" when White mates, "-#N" when Black
// does.
std::string score_text(const SearchSummary& s);

// The game's moves for the panel: SAN in the order played, the number of the
// first move and whether Black made it.
struct MoveList {
    const std::vector<std::string>* moves;
    long first_number;
    bool black_first;
};

// The panel's move lines, oldest first: "  1. e4      e5", "  7. ...     Nf6".
std::vector<std::string> move_lines(const MoveList& list);

// The panel's first line for the position of `e`: whose turn it is ("White
// to move", ", in check" when it is), or how the game has ended ("White is
// checkmated", "Stalemate", "Draw by repetition", "Draw by the fifty-move
// rule").
std::string turn_text(const engine::Engine& e);

// The panel's three search lines: those of the hint while one stands
// (`hint` not nullptr), else those of the computer's last search.
std::vector<std::string> search_lines(const SearchSummary& search, const HintSummary* hint);

// The review of a finished game as the panel shows it: in the moves' rows
// the graph of the evaluation, then the marked moves ("12. g4?? better e4",
// the last that fit, newest at the bottom), and in the search rows how far
// it is and each side's counts of inaccuracies, mistakes and blunders with
// its accuracy ("Black no moves" for a side without a move judged, "... yet"
// while the review runs).
//
// The graph is REVIEW_GRAPH_ROWS rows of PANEL_WIDTH cells: the positions of
// the game from the first, one column each, or as many to a column as it
// takes for the game to fit, each column showing the evaluation of its last
// position once it is searched (blank before). White's side is up, in the
// colour of White's pieces, from a line of 0.00 across the middle row: the
// evaluation held within ±CP_CAP centipawns (a mate at the cap), to the
// nearest of REVIEW_GRAPH_ROWS steps on either side, each half a row, drawn
// with the half and full blocks of the console's characters; a column that
// rounds to 0.00 shows the line.
struct ReviewLines {
    std::vector<std::vector<console::Cell>> graph;
    std::vector<std::string> marked;
    std::vector<std::string> status;
};
ReviewLines review_lines(const analysis::Review& review, const pgn::Numbering& start);

// The strength the computer plays at: "Level 1400" at a level, else the
// classic search's "Depth 2".
std::string strength_text(std::optional<int> elo, int depth);

// The strength row of a Chess960 game: `strength` with the number of the
// start position `fen` sets up at its right ("Depth 2      Chess960 #518"),
// shortened where the row is too narrow for both; "Chess960" alone when
// `fen` is no start position.
std::string with_start_position(const std::string& strength, const std::string& fen);

// With --play, the side the computer plays on its panel row: "Computer:
// White", "Computer: Black", or "Computer: off" when it plays neither (after
// `b` or a take back).
void draw_computer_side(int side);
// The clock row of --clock: White's time at its left, Black's at its right,
// "White 4:58       Black 5:00", the panel's width; when the names leave no
// blank between the times (from ten hours on), their initials:
// "W 9:59:58         B 10:00:00". Every time a game can reach fits.
std::string clock_line(int64_t white_ms, int64_t black_ms);

// Draws the clock row `clock` and, after a flag fall (`ended` not nullptr),
// `ended` in place of the turn.
void draw_clock_rows(const std::string& clock, const std::string* ended);

// Below the menu, in its colour, the keys it does not list: the hint, the
// level, the typed move and, when `review` (the game is kept in a file),
// the review.
void draw_more_keys(bool review);

// Draws the whole panel for the position of `e`, with `strength` on its top
// row; while a review stands (`review` not nullptr) its graph and lines take
// the place of the moves and the search.
void draw_panel(const engine::Engine& e, const MoveList& list, const SearchSummary& search,
                const HintSummary* hint, const std::string& strength,
                const ReviewLines* review = nullptr);

} // namespace game

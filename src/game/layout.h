// Where the parts of the playing screen stand, in the console's columns and
// rows (both from 1): the board, its edge labels, the menu panel, the
// messages and the large glyphs that spell out the chosen squares.
#pragma once

#include <cstdint>

#include "console/screen.h"

namespace game {

// Board cell k (0-63, 8 x screen row + screen column) is three columns wide,
// its top-left cell at column 28, row 6.
constexpr int16_t BOARD_LEFT = 28;
constexpr int16_t BOARD_TOP = 6;
constexpr int16_t CELL_WIDTH = 3;

constexpr int16_t cell_column(int k) {
    return static_cast<int16_t>(BOARD_LEFT + CELL_WIDTH * (k % 8));
}
constexpr int16_t cell_row(int k) {
    return static_cast<int16_t>(BOARD_TOP + k / 8);
}

// The edge labels: the file letters on the row below the board, each under
// the middle of its column, and the rank digits up the column left of it. They
// name the squares beside them: a-h from the left and 1-8 from the bottom, on
// a turned board h-a and 8-1.
constexpr int16_t FILE_LABEL_ROW = 15;
constexpr int16_t RANK_LABEL_COLUMN = 25;

// The column of the i-th file label from the left (0 the first).
constexpr int16_t file_label_column(int i) {
    return static_cast<int16_t>(cell_column(i) + 1);
}
// The row of the i-th rank label from the bottom (0 the first).
constexpr int16_t rank_label_row(int i) {
    return static_cast<int16_t>(cell_row(8 * (7 - i)));
}

// The menu panel's column; its lines have rows of their own. With --panel
// the keys it does not list stand on the two rows below it.
constexpr int16_t MENU_COLUMN = 4;
constexpr int16_t MORE_KEYS_ROW = 16;

// Refused moves ("- ILLEGAL -", "- GAME FULL -") are reported here.
constexpr int16_t MESSAGE_COLUMN = 20;
constexpr int16_t MESSAGE_ROW = 4;
// The hint ("HINT Nf3") stands there too, until the position changes: "HINT "
// and the longest move text, "exd8=Q#" or "Qa1xb2+".
constexpr int16_t HINT_WIDTH = 12;

// "NO LEGAL MVS", when the computer has no move: on the row between the file
// labels and the glyphs, where nothing else writes.
constexpr int16_t NO_MOVE_COLUMN = 28;
constexpr int16_t NO_MOVE_ROW = 17;
constexpr int16_t NO_MOVE_WIDTH = 12;

// The result line of the position, on the last row but one, where nothing
// else writes; RESULT_WIDTH is its longest, a draw on time such as
// "1/2-1/2 {White out of time, Black cannot mate}", so that it fits whole and
// blanks of that width erase any.
constexpr int16_t RESULT_COLUMN = 28;
constexpr int16_t RESULT_ROW = 24;
constexpr int16_t RESULT_WIDTH = 46;

// The large glyphs: a glyph is 5 rows of 6 characters, drawn on every second
// column from its left column, on rows 18 to 22. Step 0 (the from-square)
// spells its file and rank at columns 13 and 27, step 1 (the to-square) 29
// columns further right.
constexpr int16_t GLYPH_TOP = 18;
constexpr int16_t GLYPH_ROWS = 5;
constexpr int16_t GLYPH_WIDTH = 6;
constexpr int16_t GLYPH_LEFT = 13;
constexpr int16_t GLYPH_SPACING = 14;
constexpr int16_t STEP_SPACING = 29;

// The left column of glyph `which` (0 the file, 1 the rank) of step `step`.
constexpr int16_t glyph_column(int step, int which) {
    return static_cast<int16_t>(GLYPH_LEFT + GLYPH_SPACING * which + STEP_SPACING * step);
}

// The to-square's glyphs, blanked while the from-square is chosen: columns
// 42 to 66 of the glyph rows.
constexpr int16_t TO_GLYPHS_LEFT = glyph_column(1, 0);
constexpr int16_t TO_GLYPHS_RIGHT = glyph_column(1, 1) + 2 * (GLYPH_WIDTH - 1);

// The depth entry: right of the to-square's glyphs on their last row, as many
// characters as the row has left, so that the echo never wraps.
constexpr int16_t DEPTH_COLUMN = TO_GLYPHS_RIGHT + 1;
constexpr int16_t DEPTH_ROW = GLYPH_TOP + GLYPH_ROWS - 1;
constexpr int16_t DEPTH_WIDTH = console::COLUMNS - DEPTH_COLUMN + 1;

// The panel of `--panel`, right of the board and above the large glyphs:
// columns 54 to 80, as wide as its longest line, "Draw by the fifty-move
// rule"; the strength the computer plays at on row 1, the turn on row 2, the
// clocks of --clock on row 3, the moves on rows 4 to 13, with --play the side
// the computer plays on row 14, the computer's last search on rows 15 to 17.
constexpr int16_t PANEL_LEFT = 54;
constexpr int16_t PANEL_WIDTH = 27;
constexpr int16_t PANEL_STRENGTH_ROW = 1;
constexpr int16_t PANEL_TURN_ROW = 2;
constexpr int16_t PANEL_CLOCK_ROW = 3;
constexpr int16_t PANEL_MOVES_TOP = 4;
constexpr int16_t PANEL_MOVE_ROWS = 10;
constexpr int16_t PANEL_COMPUTER_ROW = 14;
constexpr int16_t PANEL_SEARCH_ROW = 15;

// While a review stands, the moves' rows show its graph of the evaluation on
// the first five, rows 4 to 8 (an odd number, so that the middle row holds
// the line of 0.00), and the marked moves on the others, rows 9 to 13.
constexpr int16_t REVIEW_GRAPH_ROWS = 5;
constexpr int16_t REVIEW_MARKED_TOP = PANEL_MOVES_TOP + REVIEW_GRAPH_ROWS;
constexpr int16_t REVIEW_MARKED_ROWS = PANEL_MOVE_ROWS - REVIEW_GRAPH_ROWS;
static_assert(REVIEW_GRAPH_ROWS % 2 == 1 && REVIEW_MARKED_ROWS > 0);

} // namespace game

/*
 * Turns the state of the game, the computer's search and a review into short texts and coloured
 * cells, and writes them to fixed places on the console. The text builders draw nothing, and the
 * drawing functions keep no state: each sets its colours and cursor before it prints. draw_panel
 * repaints the strength, the turn, the moves and the search, or a review's graph and lines in
 * place of the last two. The clock and the computer's side have their own functions, so they can
 * be redrawn alone. The clock's end message shares the turn's row, so it has to be drawn after
 * draw_panel to stay visible.
 */
#include "game/panel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/colors.h"
#include "console/conio.h"
#include "game/game_clock.h"
#include "game/layout.h"
#include "pgn/clocks.h"

namespace game {

using namespace console;

namespace {

// Writes `text` at the start of panel row `row`, cut or padded with blanks to
// the panel's width, so that nothing of an older line stays.
void panel_line(int16_t row, const std::string& text, int16_t colour) {
    std::string line = text.substr(0, PANEL_WIDTH);
    line.resize(PANEL_WIDTH, ' ');
    textcolor(colour);
    textbackground(BLACK);
    gotoxy(PANEL_LEFT, row);
    // Passed through "%s" because a line can hold a percent sign, as the accuracy in a review
    // does.
    cprintf("%s", line.c_str());
}

// Writes `cells` from the start of panel row `row`.
void panel_cells(int16_t row, const std::vector<Cell>& cells) {
    // Takes only the character and foreground of a cell, the background being black throughout.
    // Nothing is padded, so a row must be PANEL_WIDTH cells long to cover what stood there.
    textbackground(BLACK);
    gotoxy(PANEL_LEFT, row);
    for (const Cell& c : cells) {
        textcolor(c.fg);
        cprintf("%c", c.ch);
    }
}

// The review graph's characters and colours.
constexpr uint8_t FULL_BLOCK = 219, LOWER_HALF = 220, UPPER_HALF = 223, LINE = 196;
constexpr uint8_t WHITE_SIDE = LIGHTRED, BLACK_SIDE = LIGHTBLUE;

// The review's graph, as ReviewLines tells. Its half-rows are numbered from
// the top, the line of 0.00 between half-rows `steps` - 1 and `steps`: an
// evaluation fills as many as its steps just above it for White, just below
// it for Black.
std::vector<std::vector<Cell>> review_graph(const analysis::Review& review) {
    // One step is half a row, so the rows give `steps` half-rows above 0.00 and as many below.
    constexpr int steps = REVIEW_GRAPH_ROWS;
    constexpr int step_cp = analysis::CP_CAP / steps;
    std::vector<std::vector<Cell>> rows(
        REVIEW_GRAPH_ROWS, std::vector<Cell>(PANEL_WIDTH, Cell{' ', LIGHTGRAY, BLACK}));
    const auto positions = static_cast<std::size_t>(review.positions());
    // Rounded up, so that the columns never exceed the width. If the panel were 20 wide, 50
    // positions would go 3 to a column and fill 17 columns; up to 20 positions get one each.
    const std::size_t per_column = (positions + PANEL_WIDTH - 1) / PANEL_WIDTH;
    for (std::size_t column = 0; column * per_column < positions; ++column) {
        // The column's last position; the minimum keeps a last column that is only partly filled
        // within the game. With 50 positions, 3 to a column, column 16 shows position 49 and not
        // 50.
        const std::optional<analysis::Score> e =
            review.evaluation(std::min(positions, (column + 1) * per_column) - 1);
        if (!e) continue;
        const int cp = analysis::capped_cp(*e, true);
        // Half a step is added before the division to round to the nearest step, on the absolute
        // value so that both sides round alike. With steps of 100, 49 gives 0, 149 gives 1 and 150
        // gives 2.
        const int filled = std::min(steps, (std::abs(cp) + step_cp / 2) / step_cp);
        if (filled == 0) {
            rows[REVIEW_GRAPH_ROWS / 2][column] = {LINE, DARKGRAY, BLACK};
            continue;
        }
        // The half-rows [from, to) are filled.
        const int from = cp > 0 ? steps - filled : steps, to = cp > 0 ? steps : steps + filled;
        const auto in = [&](int half) { return from <= half && half < to; };
        // Row r covers half-rows 2r and 2r + 1. White's 4 to 6 from above make row 2 a full block
        // and row 3 an upper half; Black's 7 to 9 make row 3 a lower half and row 4 full.
        for (int r = 0; r < REVIEW_GRAPH_ROWS; ++r) {
            const bool upper = in(2 * r), lower = in(2 * r + 1);
            if (!upper && !lower) continue;
            const uint8_t glyph = upper && lower ? FULL_BLOCK : upper ? UPPER_HALF : LOWER_HALF;
            rows[static_cast<std::size_t>(r)][column] = {glyph, cp > 0 ? WHITE_SIDE : BLACK_SIDE,
                                                         BLACK};
        }
    }
    return rows;
}

// Cuts its result at 63 characters. The values go to snprintf as they are, so they must match the
// format exactly: a std::string needs c_str(), and a 64-bit count the cast its callers make.
std::string formatted(const char* format, auto... values) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, values...);
    return buf;
}

} // namespace

// The search scores from the view of `side`, so the sign is turned for Black: +35 found by Black
// is stored as -35. Without a mate `mate_moves` stays 0, which score_text reads as "no mate".
SearchSummary summarize(const engine::Iteration& last, int side) {
    SearchSummary s;
    s.kind = SearchSummary::Kind::search;
    s.depth = last.depth;
    const int sign = side == engine::LIGHT ? 1 : -1;
    s.score = static_cast<int16_t>(sign * last.score);
    if (last.mate) s.mate_moves = sign * engine::mate_moves(last.score);
    s.nodes = last.nodes;
    s.time_ms = last.time_ms;
    return s;
}

// A mate goes before the score. The sign is written apart from the digits, since -5 / 100 is 0 and
// would lose it: -5 gives "-0.05" and -120 gives "-1.20".
std::string score_text(const SearchSummary& s) {
    if (s.mate_moves != 0)
        return formatted("%c#%d", s.mate_moves > 0 ? '+' : '-',
                         s.mate_moves > 0 ? s.mate_moves : -s.mate_moves);
    if (s.score == 0) return "0.00";
    const int x = s.score < 0 ? -s.score : s.score;
    return formatted("%c%d.%02d", s.score > 0 ? '+' : '-', x / 100, x % 100);
}

std::vector<std::string> move_lines(const MoveList& list) {
    std::vector<std::string> lines;
    const std::vector<std::string>& moves = *list.moves;
    long number = list.first_number;
    std::size_t i = 0;
    // Black's lone first move takes a line of its own, after which the rest pairs up from White
    // again: with first number 7, three moves give "7. ... Nf6" and then "8." with two moves.
    if (list.black_first && !moves.empty()) {
        lines.push_back(formatted("%4ld. %-7s %s", number++, "...", moves[i++].c_str()));
    }
    for (; i < moves.size(); i += 2) {
        // A White move without a reply yet leaves Black's place empty.
        const char* black = i + 1 < moves.size() ? moves[i + 1].c_str() : "";
        lines.push_back(formatted("%4ld. %-7s %s", number++, moves[i].c_str(), black));
    }
    return lines;
}

// The outcome names the side that mates, the text the side that is mated. It is asked before the
// check, so a mated side is not also called "in check".
std::string turn_text(const engine::Engine& e) {
    switch (e.outcome()) {
    case engine::Outcome::dark_mates:
        return "White is checkmated";
    case engine::Outcome::light_mates:
        return "Black is checkmated";
    case engine::Outcome::stalemate:
        return "Stalemate";
    case engine::Outcome::repetition:
        return "Draw by repetition";
    case engine::Outcome::fifty_moves:
        return "Draw by the fifty-move rule";
    case engine::Outcome::none:
        break;
    }
    std::string turn = e.side() == engine::LIGHT ? "White to move" : "Black to move";
    if (e.in_check()) turn += ", in check";
    return turn;
}

// Each case returns three lines, blank ones included, because draw_panel repaints only as many
// rows as it is given and a shorter result would leave old text standing.
std::vector<std::string> search_lines(const SearchSummary& search, const HintSummary* hint) {
    if (hint) {
        // The line's moves that fit whole after "Line".
        std::string line = "Line";
        for (const std::string& san : hint->line) {
            // Stops at the first move that does not fit, even if a later one would, so that the
            // line shown has no gap.
            if (line.size() + 1 + san.size() > PANEL_WIDTH) break;
            line += " " + san;
        }
        return {formatted("Hint %s  Score %s", hint->san.c_str(), score_text(hint->search).c_str()),
                line,
                formatted("Depth %d  Nodes %llu", hint->search.depth,
                          static_cast<unsigned long long>(hint->search.nodes))};
    }
    if (search.kind == SearchSummary::Kind::book) return {"Book move", "", ""};
    // The time is cut to hundredths, not rounded: 12345 ms gives "12.34 s".
    if (search.kind == SearchSummary::Kind::search)
        return {formatted("Depth %d  Score %s", search.depth, score_text(search).c_str()),
                formatted("Nodes %llu", static_cast<unsigned long long>(search.nodes)),
                formatted("Time %llu.%02llu s",
                          static_cast<unsigned long long>(search.time_ms / 1000),
                          static_cast<unsigned long long>(search.time_ms % 1000 / 10))};
    return {"", "", ""};
}

// Can be called while the review still runs: it shows the moves judged so far. The status has
// three lines, one for the progress and one for each side, just as many as search_lines gives, so
// either replaces the other completely.
ReviewLines review_lines(const analysis::Review& review, const pgn::Numbering& start) {
    ReviewLines r;
    r.graph = review_graph(review);
    const std::vector<analysis::MoveReview>& moves = review.moves();
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const analysis::MoveReview& m = moves[i];
        const analysis::Judgement j = m.judgement.judgement;
        if (j == analysis::Judgement::none) continue;
        const char* marks = j == analysis::Judgement::blunder   ? "??"
                            : j == analysis::Judgement::mistake ? "?"
                                                                : "?!";
        std::string line = pgn::move_label(start, m.ply);
        if (!line.ends_with("...")) line += ' ';
        line += m.san + marks;
        if (!m.better.empty()) line += " better " + m.better.front();
        r.marked.push_back(std::move(line));
    }
    // The start position is counted among the positions, so the moves are one fewer.
    const int in_all = review.positions() - 1;
    if (review.done())
        r.status.push_back(formatted("Review of %d move%s", in_all, in_all == 1 ? "" : "s"));
    else
        r.status.push_back(formatted("Review  move %zu of %d", moves.size(), in_all));
    // The order must match that of review.sides(), which is read with the same index.
    const char* names[] = {"White", "Black"};
    for (std::size_t side = 0; side < 2; ++side) {
        const analysis::SideSummary& s = review.sides()[side];
        const std::optional<double> accuracy = s.average_accuracy();
        if (!accuracy)
            r.status.push_back(
                formatted("%s no moves%s", names[side], review.done() ? "" : " yet"));
        else
            r.status.push_back(formatted("%s %d ?!  %d ?  %d ??  %.0f%%", names[side],
                                         s.inaccuracies, s.mistakes, s.blunders, *accuracy));
    }
    return r;
}

// A rating, when set, takes precedence over the depth.
std::string strength_text(std::optional<int> elo, int depth) {
    return elo ? formatted("Level %d", *elo) : formatted("Depth %d", depth);
}

// Keeps the number whole and shortens everything else: first "Chess960" to "960", then the end of
// `strength`. If the panel were 20 wide, "Depth 2" and "Chess960 #518" would need 21, so "960
// #518" is used and the strength gets the 12 columns before it.
std::string with_start_position(const std::string& strength, const std::string& fen) {
    const std::optional<int> n = engine::chess960_number(fen);
    const std::string number = n ? " #" + std::to_string(*n) : std::string();
    std::string corner = "Chess960" + number;
    if (strength.size() + 1 + corner.size() > PANEL_WIDTH) corner = "960" + number;
    const std::size_t room = PANEL_WIDTH - corner.size();
    // One column less than the room, so that a blank always parts the strength from the corner.
    std::string row = strength.substr(0, room > 0 ? room - 1 : 0);
    row.resize(room, ' ');
    return row + corner;
}

// A `side` that is neither LIGHT nor DARK means the computer plays neither.
void draw_computer_side(int side) {
    const char* text = side == engine::LIGHT  ? "Computer: White"
                       : side == engine::DARK ? "Computer: Black"
                                              : "Computer: off";
    panel_line(PANEL_COMPUTER_ROW, text, LIGHTGRAY);
}

std::string clock_line(int64_t white_ms, int64_t black_ms) {
    const std::string w = pgn::clock_text(white_ms), b = pgn::clock_text(black_ms);
    std::string white = "White " + w, black = "Black " + b;
    // The names leave no blank between the times: their initials.
    if (white.size() + black.size() >= PANEL_WIDTH) white = "W " + w, black = "B " + b;
    // The sizes are unsigned, so the comparison comes before the subtraction, which would
    // otherwise wrap to a huge gap. A single blank is the least.
    const std::size_t gap =
        white.size() + black.size() < PANEL_WIDTH ? PANEL_WIDTH - white.size() - black.size() : 1;
    return white + std::string(gap, ' ') + black;
}

// Without `ended` the turn's row is left alone, so the clock can be redrawn as it runs without
// touching the rest.
void draw_clock_rows(const std::string& clock, const std::string* ended) {
    if (ended) panel_line(PANEL_TURN_ROW, *ended, LIGHTGRAY);
    panel_line(PANEL_CLOCK_ROW, clock, LIGHTGRAY);
}

// These rows are not padded to a width: going from `review` to none needs them cleared first, or
// "V - REVIEW" stays.
void draw_more_keys(bool review) {
    textcolor(DARKGRAY);
    textbackground(BLACK);
    gotoxy(MENU_COLUMN, MORE_KEYS_ROW);
    cprintf("H - HINT  L - LEVEL");
    gotoxy(MENU_COLUMN, MORE_KEYS_ROW + 1);
    cprintf(review ? "M - MOVE  V - REVIEW" : "M - MOVE");
}

void draw_panel(const engine::Engine& e, const MoveList& list, const SearchSummary& search,
                const HintSummary* hint, const std::string& strength, const ReviewLines* review) {
    panel_line(PANEL_STRENGTH_ROW, strength, LIGHTGRAY);
    panel_line(PANEL_TURN_ROW, turn_text(e), LIGHTGRAY);

    if (review)
        for (std::size_t r = 0; r < review->graph.size(); ++r)
            panel_cells(static_cast<int16_t>(PANEL_MOVES_TOP + r), review->graph[r]);
    // A standing review also sets aside the hint and the last search, whatever the caller passes
    // for them.
    const std::vector<std::string> lines = review ? review->marked : move_lines(list);
    const int16_t top = review ? REVIEW_MARKED_TOP : PANEL_MOVES_TOP;
    const int16_t rows = review ? REVIEW_MARKED_ROWS : PANEL_MOVE_ROWS;
    const std::size_t shown = std::min<std::size_t>(lines.size(), static_cast<std::size_t>(rows));
    // Goes through all rows, not only the filled ones, so that lines of a longer list are blanked
    // after a take back or a new game.
    for (int16_t r = 0; r < rows; ++r) {
        const std::size_t k = lines.size() - shown + static_cast<std::size_t>(r);
        panel_line(static_cast<int16_t>(top + r), r < static_cast<int16_t>(shown) ? lines[k] : "",
                   LIGHTGRAY);
    }

    const std::vector<std::string> searched = review ? review->status : search_lines(search, hint);
    for (std::size_t r = 0; r < searched.size(); ++r)
        panel_line(static_cast<int16_t>(PANEL_SEARCH_ROW + r), searched[r], DARKGRAY);
}

} // namespace game

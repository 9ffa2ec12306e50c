/*
 * Turns an analysed game into one string of SVG, built by appending elements in paint order, so
 * that what comes later covers what came before. `svg_graph` first sets up the mapping from
 * half-moves and centipawns to pixels, then adds background, areas, grid, curve, marked moves and
 * legend. Text from the game passes once through `xml_text`, which decodes, filters and encodes it
 * again with the UTF-8 helpers. Numbers for the plot go through `coordinate`, so that the locale
 * cannot put a comma where SVG reads a separator.
 */
#include "analysis/graph.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <utility>

namespace analysis {

namespace {

// The image and the plot within it, in the image's units (pixels).
constexpr int WIDTH = 900;
constexpr int HEIGHT = 500;
// The plot is 770 wide and 340 high, with 0.00 at its middle, y = 240. The margins hold the title,
// the pawn figures, the move numbers and the legend.
constexpr double PLOT_LEFT = 70;
constexpr double PLOT_RIGHT = 840;
constexpr double PLOT_TOP = 70;
constexpr double PLOT_BOTTOM = 410;
// A line across the plot every two pawns.
constexpr int GRID_CP = 200;
// At most this many move numbers along the bottom.
constexpr long MOST_TICKS = 20;
constexpr double POINT_RADIUS = 5;

// The code point of the UTF-8 sequence at text[i], and its length; none
// when no valid sequence (shortest form, no surrogate, at most U+10FFFF)
// begins there.
std::optional<std::pair<char32_t, std::size_t>> utf8_at(std::string_view text, std::size_t i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and fail
    // the tests below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
    std::size_t length = 0;
    char32_t cp = 0, least = 0;
    // The high bits of the lead byte give the length, and `least` is the smallest code point that
    // needs that many bytes. The bytes C0 AF decode to 0x2F, below 0x80, and so are refused at the
    // end as an overlong form.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text must be refused before its missing bytes are read.
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        // Continuation bytes have the form 10xxxxxx, each adding six bits to the code point.
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return std::pair{cp, length};
}

// The characters that an XML document may hold.
bool xml_char(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The inverse of `utf8_at`: U+00E9 becomes C3 A9. It checks nothing, so the caller must pass a
// code point that is no surrogate and at most U+10FFFF, as `xml_text` does by its `xml_char` test.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A coordinate with one decimal, whatever the locale.
std::string coordinate(double v) {
    char buf[32];
    // `to_chars` writes no terminating null, hence the string made from the range up to `end`.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : "0";
}

// A tag's value when the game gives one: not empty, nor only the marks of
// a value not known ("?", "????.??.??", "-").
const std::string* known_tag(const pgn::PgnGame& game, const char* name) {
    const std::string* v = game.tag(name);
    if (v == nullptr || v->find_first_not_of("?.- ") == std::string::npos) return nullptr;
    return v;
}

struct Mark {
    Judgement judgement;
    const char* css;
    const char* marks;
    const char* name;
    const char* colour;
};
// The legend shows the classes in this order. `Judgement::none` has no row, which is how unmarked
// moves drop out of the graph.
constexpr Mark MARKS[] = {
    {Judgement::inaccuracy, "inaccuracy", "?!", "Inaccuracy", "#56b4e9"},
    {Judgement::mistake, "mistake", "?", "Mistake", "#e69f00"},
    {Judgement::blunder, "blunder", "??", "Blunder", "#d62728"},
};

// Null for a judgement without a row; the caller skips the move then.
const Mark* mark_of(Judgement j) {
    for (const Mark& m : MARKS)
        if (m.judgement == j) return &m;
    return nullptr;
}

// The steps of the move numbers along the bottom: 1, 2, 5, 10, 20, 50 ...
// the first that gives at most MOST_TICKS over `moves` moves.
long tick_step(long moves) {
    // The loop needs no end condition, as the quotient falls to 0 at last. For 45 moves: 45/1 = 45
    // and 45/2 = 22 are too many, 45/5 = 9 fits, so the step is 5.
    for (long step = 1;; step *= 10)
        for (const long k : {1L, 2L, 5L})
            if (moves / (step * k) <= MOST_TICKS) return step * k;
}

} // namespace

std::string xml_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Latin-1 bytes equal the first 256 code points of Unicode, so the byte itself is the
        // right value when decoding fails. Only that one byte is consumed, and decoding is tried
        // again at the next.
        char32_t cp = static_cast<unsigned char>(text[i]);
        if (const auto decoded = utf8_at(text, i)) {
            cp = decoded->first;
            i += decoded->second;
        } else {
            ++i; // a Latin-1 byte
        }
        switch (cp) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // The replacement happens after decoding, so a forbidden character becomes a single
            // U+FFFD, however many bytes it had.
            append_utf8(out, xml_char(cp) ? cp : 0xFFFD);
        }
    }
    return out;
}

std::string svg_graph(const pgn::PgnGame& game, const Review& review) {
    const std::size_t plies = game.moves.size();
    const pgn::Numbering start = pgn::numbering(game.fen);
    // The position after `ply` half-moves across (0 the first), an
    // evaluation from White's side up.
    const auto x = [&](std::size_t ply) {
        // The `max` keeps a game without moves from dividing 0 by 0; its only position lies at the
        // left edge. With 77 half-moves each takes 10 pixels, so ply 1 is at 80.0.
        return coordinate(PLOT_LEFT + (PLOT_RIGHT - PLOT_LEFT) * static_cast<double>(ply) /
                                          static_cast<double>(std::max<std::size_t>(plies, 1)));
    };
    // SVG's y grows downwards, hence `CP_CAP - cp`: the cap lands on the top edge, 0 on the middle
    // and the negative cap on the bottom. Callers cap the evaluation first, or the point would
    // leave the plot.
    const auto height = [](int cp) {
        return PLOT_TOP + (PLOT_BOTTOM - PLOT_TOP) * (CP_CAP - cp) / (2.0 * CP_CAP);
    };
    const auto y = [&](int cp) { return coordinate(height(cp)); };
    const std::string left = coordinate(PLOT_LEFT), right = coordinate(PLOT_RIGHT),
                      top = coordinate(PLOT_TOP), bottom = coordinate(PLOT_BOTTOM), zero = y(0),
                      width = coordinate(PLOT_RIGHT - PLOT_LEFT),
                      centre = coordinate((PLOT_LEFT + PLOT_RIGHT) / 2);
    const auto player = [&](const char* tag) {
        const std::string* v = known_tag(game, tag);
        return v != nullptr ? *v : std::string("?");
    };
    // Already escaped here, since it is used twice below; escaping it again would show "&amp;" in
    // the image.
    const std::string title =
        xml_text(player("White") + " - " + player("Black") + ", " + game.result);
    // Joined as raw text and escaped only where it is written. Unknown tags leave no stray comma,
    // because the separator is added only after something is there.
    std::string about;
    for (const char* tag : {"Event", "Site", "Date", "Round"})
        if (const std::string* v = known_tag(game, tag))
            about += (about.empty() ? "" : ", ") +
                     (tag == std::string_view("Round") ? "round " + *v : *v);

    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The viewBox has the same size as the image, so that one unit of the coordinates is one
    // pixel.
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(WIDTH) +
         "\" height=\"" + std::to_string(HEIGHT) + "\" viewBox=\"0 0 " + std::to_string(WIDTH) +
         " " + std::to_string(HEIGHT) + "\" font-family=\"sans-serif\" font-size=\"13\">\n";
    s += "<title>" + title + "</title>\n";
    // Two clips, each one half of the plot. The same area is painted once through each, so the
    // points where the curve crosses 0.00 never have to be computed.
    s += "<defs>\n<clipPath id=\"white-side\"><rect x=\"" + left + "\" y=\"" + top + "\" width=\"" +
         width + "\" height=\"" + coordinate((PLOT_BOTTOM - PLOT_TOP) / 2) + "\"/></clipPath>\n";
    s += "<clipPath id=\"black-side\"><rect x=\"" + left + "\" y=\"" + zero + "\" width=\"" +
         width + "\" height=\"" + coordinate((PLOT_BOTTOM - PLOT_TOP) / 2) +
         "\"/></clipPath>\n</defs>\n";
    s += "<rect width=\"" + std::to_string(WIDTH) + "\" height=\"" + std::to_string(HEIGHT) +
         "\" fill=\"#ffffff\"/>\n";
    s += "<text class=\"title\" x=\"" + centre +
         "\" y=\"30\" text-anchor=\"middle\" font-size=\"18\" "
         "font-weight=\"bold\">" +
         title + "</text>\n";
    if (!about.empty())
        s += "<text class=\"about\" x=\"" + centre +
             "\" y=\"52\" text-anchor=\"middle\" fill=\"#555555\">" + xml_text(about) + "</text>\n";
    // The grey ground stays visible where no position has been evaluated yet.
    s += "<rect class=\"plot\" x=\"" + left + "\" y=\"" + top + "\" width=\"" + width +
         "\" height=\"" + coordinate(PLOT_BOTTOM - PLOT_TOP) + "\" fill=\"#a0a0a0\"/>\n";

    // The curve and the area between it and 0.00: light on White's side,
    // dark on Black's.
    // The positions searched so far are the last ones.
    std::size_t first = plies + 1;
    // Points as "x,y " with a blank after each; both the areas and the curve line are made from
    // this string.
    std::string curve;
    // Runs up to and including `plies`, as a game has one more position than it has moves.
    for (std::size_t k = 0; k <= plies; ++k)
        if (const std::optional<Score> e = review.evaluation(k)) {
            // `first` keeps its starting value `plies + 1` when nothing is evaluated, which the
            // tests below read as an empty graph.
            first = std::min(first, k);
            curve += x(k) + "," + y(capped_cp(*e, true)) + " ";
        }
    if (first <= plies) {
        // The outline starts and ends on the zero line, below or above the curve's ends, so that
        // the polygon closes along 0.00.
        const std::string area = x(first) + "," + zero + " " + curve + x(plies) + "," + zero;
        s += "<polygon class=\"white-area\" clip-path=\"url(#white-side)\" fill=\"#ffffff\" "
             "points=\"" +
             area + "\"/>\n";
        s += "<polygon class=\"black-area\" clip-path=\"url(#black-side)\" fill=\"#202020\" "
             "points=\"" +
             area + "\"/>\n";
    }

    // The pawns beside, a line every GRID_CP.
    for (int cp = CP_CAP; cp >= -CP_CAP; cp -= GRID_CP) {
        const std::string at = y(cp);
        // The line at 0 is left out here and drawn heavier later, above the areas and the grid.
        if (cp != 0)
            s += "<line x1=\"" + left + "\" y1=\"" + at + "\" x2=\"" + right + "\" y2=\"" + at +
                 "\" stroke=\"#7a7a7a\" stroke-opacity=\"0.5\"/>\n";
        // The y of SVG text is its baseline; 4 pixels more bring the figure level with its line.
        // Negative values carry their own sign, so only "+" is added.
        s += "<text class=\"pawns\" x=\"" + coordinate(PLOT_LEFT - 8) + "\" y=\"" +
             coordinate(height(cp) + 4) + "\" text-anchor=\"end\">" + (cp > 0 ? "+" : "") +
             std::to_string(cp / 100) + "</text>\n";
    }
    // The move numbers below: White's moves, at the point of the move.
    if (plies > 0) {
        // The number of the last move played. If Black begins at move 10 and two half-moves
        // follow, (1 + 1) / 2 = 1 gives 11, White's reply.
        const long last = start.number + static_cast<long>((plies - 1 + (start.black ? 1 : 0)) / 2);
        const long step = tick_step(last - start.number + 1);
        // Starts at the first multiple of the step not below the first move: from move 12 with
        // step 5, 16 / 5 * 5 = 15.
        for (long n = (start.number + step - 1) / step * step; n <= last; n += step) {
            // Index of White's move `n` among the half-moves. When Black begins, the first number
            // gives -1: White's half of that move is not in the game, and it gets no tick.
            const long half = 2 * (n - start.number) - (start.black ? 1 : 0);
            if (half < 0 || half >= static_cast<long>(plies)) continue;
            // Half-move `half` leads to position `half + 1`, where its evaluation is drawn; the
            // marked moves below use the same offset.
            const std::string at = x(static_cast<std::size_t>(half) + 1);
            s += "<line x1=\"" + at + "\" y1=\"" + top + "\" x2=\"" + at + "\" y2=\"" +
                 coordinate(PLOT_BOTTOM + 5) + "\" stroke=\"#7a7a7a\" stroke-opacity=\"0.5\"/>\n";
            s += "<text class=\"move\" x=\"" + at + "\" y=\"" + coordinate(PLOT_BOTTOM + 20) +
                 "\" text-anchor=\"middle\">" + std::to_string(n) + "</text>\n";
        }
    }
    s += "<line class=\"zero\" x1=\"" + left + "\" y1=\"" + zero + "\" x2=\"" + right + "\" y2=\"" +
         zero + "\" stroke=\"#606060\" stroke-width=\"1.5\"/>\n";
    // `curve` holds at least one point in this branch, so cutting its last blank cannot underflow.
    if (first <= plies)
        s += "<polyline class=\"curve\" fill=\"none\" stroke=\"#505050\" stroke-width=\"1.5\" "
             "points=\"" +
             curve.substr(0, curve.size() - 1) + "\"/>\n";
    else
        s += "<text x=\"" + centre + "\" y=\"" + coordinate(height(0) - 10) +
             "\" text-anchor=\"middle\">not analysed</text>\n";
    s += "<text x=\"" + centre + "\" y=\"" + coordinate(PLOT_BOTTOM + 42) +
         "\" text-anchor=\"middle\">Move</text>\n";
    // The translation comes first, so the text turns about its own anchor beside the zero line and
    // reads upwards.
    s += "<text transform=\"translate(24 " + zero +
         ") rotate(-90)\" text-anchor=\"middle\">Pawns</text>\n";
    s += "<text x=\"" + coordinate(PLOT_RIGHT + 6) + "\" y=\"" + coordinate(PLOT_TOP + 12) +
         "\">White</text>\n";
    s += "<text x=\"" + coordinate(PLOT_RIGHT + 6) + "\" y=\"" + coordinate(PLOT_BOTTOM - 4) +
         "\">Black</text>\n";

    // The marked moves, each with its tooltip.
    for (const MoveReview& m : review.moves()) {
        const Mark* mark = mark_of(m.judgement.judgement);
        if (mark == nullptr) continue;
        std::string label = pgn::move_label(start, m.ply);
        // A label ending in "..." takes the move directly after it, as "12...g4"; any other gets a
        // blank, as "12. g4".
        if (!label.ends_with("...")) label += ' ';
        label += m.san + mark->marks + " " + eval_text(m.after);
        // The point sits at the capped height while its tooltip gives the evaluation in full, so a
        // mate is drawn at the edge but reads "#-1".
        s += "<circle class=\"" + std::string(mark->css) + "\" cx=\"" + x(m.ply + 1) + "\" cy=\"" +
             y(capped_cp(m.after, true)) + "\" r=\"" + coordinate(POINT_RADIUS) + "\" fill=\"" +
             mark->colour + "\" stroke=\"#000000\"><title>" + xml_text(label) +
             "</title></circle>\n";
    }
    // The legend.
    for (std::size_t i = 0; i < std::size(MARKS); ++i) {
        // Three entries 120 apart, centred by eye under the plot: 305, 425 and 545.
        const double at = (PLOT_LEFT + PLOT_RIGHT) / 2 - 150 + 120 * static_cast<double>(i);
        s += "<circle class=\"legend " + std::string(MARKS[i].css) + "\" cx=\"" + coordinate(at) +
             "\" cy=\"" + coordinate(HEIGHT - 22) + "\" r=\"" + coordinate(POINT_RADIUS) +
             "\" fill=\"" + MARKS[i].colour + "\" stroke=\"#000000\"/>\n";
        s += "<text x=\"" + coordinate(at + 10) + "\" y=\"" + coordinate(HEIGHT - 18) + "\">" +
             xml_text(std::string(MARKS[i].marks) + " " + MARKS[i].name) + "</text>\n";
    }
    s += "</svg>\n";
    return s;
}

} // namespace analysis

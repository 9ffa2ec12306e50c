#include "game/keyboard.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "console/colors.h"
#include "console/conio.h"
#include "game/draw.h"
#include "game/game.h"
#include "game/layout.h"

namespace game {

using namespace console;

namespace {

constexpr int16_t KEY_TURN = 114; // 'r'

// An entry (a depth, a rating, a move) read by `scan`, right of the glyphs
// on their last row: it keeps to the rest of that row and is erased when it
// ends, so that nothing typed stays among later output.
template <typename Scan> auto scan_entry(Scan scan) {
    gotoxy(DEPTH_COLUMN, DEPTH_ROW);
    auto typed = scan(DEPTH_WIDTH);
    gotoxy(DEPTH_COLUMN, DEPTH_ROW);
    print("%*s", DEPTH_WIDTH, "");
    return typed;
}

// An entry refused: "- ILLEGAL -", the hint blanked first.
void refuse_entry(Session& session) {
    session.clear_hint();
    flash_message("- ILLEGAL -");
}

// The depth of d, from 1 to INT16_MAX, read as scanf reads a number (the
// entry goes on through Esc); none when the entry holds no number
// (silently) or one outside that range (refused).
std::optional<int16_t> scan_depth(Session& session) {
    const ScannedInt typed = scan_entry(scan_int);
    if (typed.status == ScannedInt::Status::number && typed.value >= 1) return typed.value;
    if (typed.status != ScannedInt::Status::none) refuse_entry(session);
    return std::nullopt;
}

// The entry of a text (a move, a rating): the text without the blanks round
// it; nothing when Esc abandoned it or input ended.
std::optional<std::string> scan_text_entry() {
    std::optional<std::string> typed = scan_entry(scan_text);
    if (!typed) return std::nullopt;
    const std::size_t first = typed->find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return typed->substr(first, typed->find_last_not_of(' ') + 1 - first);
}

// The rating of l, from engine::MIN_ELO to engine::MAX_ELO; none when Esc
// abandoned the entry or it was empty (silently), or when it holds anything
// but a number in that range (refused).
std::optional<int> scan_rating(Session& session) {
    const std::optional<std::string> typed = scan_text_entry();
    if (!typed || typed->empty()) return std::nullopt;
    int elo = 0;
    const char* end = typed->data() + typed->size();
    const auto [at, error] = std::from_chars(typed->data(), end, elo);
    if (error == std::errc() && at == end && elo >= engine::MIN_ELO && elo <= engine::MAX_ELO)
        return elo;
    refuse_entry(session);
    return std::nullopt;
}

// In Chess960, the castling that the from- and to-square of `text` name as
// the cursor chooses them (see chosen_move), or none.
std::optional<engine::Move> chess960_castling(engine::Engine& e, const char* text) {
    if (const std::optional<engine::Move> m = e.find_move(std::string_view(text, 4));
        m && engine::castles(*m))
        return m;
    const std::optional<engine::Move> m = e.parse_move(text);
    if (m && engine::castles(*m) && m->b.from != m->b.to) return m;
    return std::nullopt;
}

// The legal move that `text` names in coordinates as the engine protocol
// writes them (g1f3, e7e8n), else in standard algebraic notation (Nf3, e8=N,
// O-O, with or without + or #); a pawn's move to the last rank named without
// its piece (e7e8, e8, dxe8+) is the queen's promotion, as the cursor makes
// it. None when neither names exactly one.
std::optional<engine::Move> named_move(engine::Engine& e, const std::string& text) {
    if (const std::optional<engine::Move> m = e.find_move(text)) return m;
    if (const std::optional<engine::Move> m = e.find_san(text)) return m;
    // In Chess960 the coordinates of the king's square and its destination
    // name castling as well as the king taking its own rook does (find_move).
    if (e.chess960() && text.size() == 4)
        if (const std::optional<engine::Move> m = chess960_castling(e, text.c_str())) return m;
    const std::string bare = text.substr(0, text.find_last_not_of("+#!?") + 1);
    if (const std::optional<engine::Move> m = e.find_move(bare + "q")) return m;
    return e.find_san(bare + "=Q");
}

} // namespace

std::optional<engine::Move> chosen_move(engine::Engine& e, const char* text) {
    if (!e.chess960()) return e.parse_move(text);
    if (const std::optional<engine::Move> m = chess960_castling(e, text)) return m;
    const std::optional<engine::Move> m = e.parse_move(text);
    if (m && engine::castles(*m)) return std::nullopt; // the king's own square twice
    return m;
}

void flash_message(const char* text, int32_t ms) {
    gotoxy(MESSAGE_COLUMN, MESSAGE_ROW);
    print("%s", text);
    delay(ms);
    gotoxy(MESSAGE_COLUMN, MESSAGE_ROW);
    for (const char* p = text; *p; ++p) print(" ");
}

void leave(engine::Engine& e) {
    e.close_book();
    throw Leave{0};
}

int16_t read_key() {
    const int16_t aa = getch();
    return aa == 0 ? getch() : aa;
}

int16_t getch1(engine::Engine& e) {
    const int16_t aa = read_key(); // aa: the key code
    if (aa == KEY_ESC || aa == KEY_EOF) leave(e);
    return aa;
}

au1 arros1(Session& session, au1 au) {
    engine::Engine& e = session.engine();
    int16_t ao = 0; // ao: the step, 0 choosing the from-square, 1 the to-square
    while (ao < 2 && au.uu == 0) {
        for (;;) {
            const int side = e.side();
            // The board and its edge labels, the cursor's column and row
            // highlighted.
            prnx1(e, au);
            draw_labels(e, au);
            session.show_panel();
            // The square under the cursor, as text and in large glyphs.
            const int16_t square = oriented(au.rx, au.crs[side]);
            engine::square_text(square, au.s + 2 * ao);
            cary1(au, ao);
            clear1(ao);
            // One key: turning the board keeps the cursor on its square.
            const int16_t aa = session.next_key(); // aa: the key code
            if (aa == KEY_TURN) {
                au.rx = au.rx ? 0 : 1;
                au.crs[side] = oriented(au.rx, square);
            } else {
                if (ao == 0) au = usrin1(session, aa, au);
                if (au.uu == 1) break;
                arrox(e, &au, aa);
            }
            if (aa == KEY_ENTER) break;
        }
        au.s[5] = 0;
        ++ao;
    }
    return au;
}

void arrox(const engine::Engine& e, au1* au, int16_t aa) {
    int16_t& c = au->crs[e.side()];
    switch (aa) {
    case SCAN_UP:
        c = static_cast<int16_t>(c > 7 ? c - 8 : c + 56);
        break;
    case SCAN_DOWN:
        c = static_cast<int16_t>(c < 56 ? c + 8 : c - 56);
        break;
    case SCAN_LEFT:
        c = static_cast<int16_t>(c % 8 == 0 ? c + 7 : c - 1);
        break;
    case SCAN_RIGHT:
        c = static_cast<int16_t>((c + 1) % 8 == 0 ? c - 7 : c + 1);
        break;
    default:
        break;
    }
}

au1 usrin1(Session& session, int16_t aa, au1 au) {
    engine::Engine& e = session.engine();
    switch (aa) {
    case 'a':
        au.cmpsd = static_cast<int16_t>(e.side());
        au.uu = 1;
        break;
    case 'b':
        au.cmpsd = engine::EMPTY;
        au.uu = 1;
        break;
    case 'd': {
        // A depth below 1 would search nothing and leave the computer
        // without a move; it is refused like a depth that does not fit. No
        // number at all keeps the old depth silently. A depth taken goes back
        // from a strength level to the classic search.
        if (const auto depth = scan_depth(session)) {
            session.limits().depth = *depth;
            e.set_level(std::nullopt);
            e.set_search(engine::SearchKind::classic);
        }
        au.uu = 1;
        break;
    }
    case 'l': {
        // A rating: the full search at that strength level. Esc leaves the
        // entry, as a move's.
        if (const auto elo = scan_rating(session)) e.set_level(*elo);
        au.uu = 1;
        break;
    }
    case 'm': {
        // A move typed for the side to move, played as a chosen one is; an
        // empty entry or Esc abandons it silently, like a depth.
        const std::optional<std::string> typed = scan_text_entry();
        if (typed && !typed->empty()) {
            if (e.full()) {
                session.clear_hint();
                flash_message("- GAME FULL -");
            } else {
                session.player_plays(named_move(e, *typed), au.cmpsd);
            }
        }
        au.uu = 1;
        break;
    }
    case 'h':
        // The selection goes on, its cursor on the hint's from-square.
        session.hint(au);
        break;
    case 'v':
        // The selection goes on while the review runs.
        session.review();
        break;
    case 'e':
        if (e.moves_played() == 0) break;
        au.cmpsd = engine::EMPTY;
        e.take_back();
        session.position_changed(au.cmpsd);
        au.uu = 1;
        break;
    case 'f':
        au = session.start_view(au);
        session.set_up_new_game();
        session.sheet().new_game(e, epoch_seconds());
        session.reset_clock();
        session.new_game_begun();
        session.position_changed(au.cmpsd);
        au.uu = 1;
        break;
    default:
        break;
    }
    return au;
}

void clear1(int16_t ao) {
    if (ao != 0) return;
    for (int16_t row = GLYPH_TOP; row < GLYPH_TOP + GLYPH_ROWS; ++row)
        for (int16_t column = TO_GLYPHS_LEFT; column <= TO_GLYPHS_RIGHT; ++column) {
            gotoxy(column, row);
            print(" ");
        }
}

} // namespace game

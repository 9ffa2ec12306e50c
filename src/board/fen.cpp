#include "board/fen.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "board/attack.h"
#include "board/castling.h"
#include "board/hash.h"
#include "board/notation.h"
#include "board/position.h"

namespace board {

namespace {

// The views point into the caller's text, so they are valid only while that text lives. Runs of
// blanks count as one separator, and no field is ever empty.
std::vector<std::string_view> split_fields(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const size_t j = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        // After trailing blanks i equals j at the end of the text; the test keeps that from adding
        // an empty field.
        if (i > j) out.push_back(s.substr(j, i - j));
    }
    return out;
}

// The length is passed explicitly because the two-character buffer has no room for a terminator.
std::string square_name(int sq) {
    char text[2];
    square_text(sq, text);
    return {text, 2};
}

// Parses a whole field as a number from 0 to `max`.
bool parse_count(std::string_view f, long max, long& out) {
    // from_chars stops at the first character that is no digit, so the end pointer must match for
    // "12x" to be refused. It also accepts a minus sign, hence the lower bound. The result is
    // looked at only after the error code, since a failed parse may leave it unset.
    const auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), out);
    return ec == std::errc() && p == f.data() + f.size() && out >= 0 && out <= max;
}

struct Setup {
    int16_t color[64];
    int16_t piece[64];
    int16_t side;
    int16_t castle = 0;
    // The castling squares: the ordinary ones unless the field names others.
    int8_t king[2] = {E1, E8};
    int8_t rook[4] = {H1, A1, H8, A8};
    int16_t ep = -1;
    int16_t fifty = 0;
    long fullmove = 1;
};

std::optional<std::string> read_placement(std::string_view f, Setup& s) {
    std::vector<std::string_view> ranks;
    size_t start = 0;
    // Running one step past the last character closes the final rank, which has no '/' after it.
    // Two slashes in a row give an empty rank, refused below as too short.
    for (size_t i = 0; i <= f.size(); ++i)
        if (i == f.size() || f[i] == '/') {
            ranks.push_back(f.substr(start, i - start));
            start = i + 1;
        }
    if (ranks.size() != 8)
        return "the board needs 8 ranks separated by '/', got " + std::to_string(ranks.size());
    for (int r = 0; r < 8; ++r) {
        int c = 0;
        for (char ch : ranks[r]) {
            if (ch >= '1' && ch <= '8') {
                const int n = ch - '0';
                // Tested before the loop writes, so a rank such as "p8" cannot spill into the next
                // one or past the end of the arrays.
                if (c + n > 8)
                    return "rank " + std::to_string(8 - r) + " holds more than 8 squares";
                for (int k = 0; k < n; ++k, ++c) s.color[8 * r + c] = s.piece[8 * r + c] = EMPTY;
                continue;
            }
            const char* letters = "PNBRQKpnbrqk";
            // strchr would also match the string's terminator, at index 12, and a NUL character in
            // the text would then pass as a dark pawn.
            const char* p = ch == '\0' ? nullptr : std::strchr(letters, ch);
            if (p == nullptr)
                return std::string("unknown piece letter '") + ch + "' in rank " +
                       std::to_string(8 - r);
            if (c == 8) return "rank " + std::to_string(8 - r) + " holds more than 8 squares";
            const int idx = static_cast<int>(p - letters);
            s.color[8 * r + c] = idx < 6 ? LIGHT : DARK;
            // Both halves of the letter list follow the order of the piece codes: 'n' has index 7,
            // so it is DARK with piece 7 % 6 = 1, the same as 'N'.
            s.piece[8 * r + c] = static_cast<int16_t>(idx % 6);
            ++c;
        }
        if (c != 8) return "rank " + std::to_string(8 - r) + " holds fewer than 8 squares";
    }
    int kings[2] = {0, 0};
    for (int sq = 0; sq < 64; ++sq) {
        // Colour is used as an index only for a king, where it is LIGHT or DARK; EMPTY would lie
        // outside the two counters.
        if (s.piece[sq] == KING) ++kings[s.color[sq]];
        if (s.piece[sq] == PAWN && (row_of(sq) == 0 || row_of(sq) == 7))
            return "a pawn stands on " + square_name(sq) + ", on the first or last rank";
    }
    if (kings[LIGHT] != 1)
        return "white needs exactly one king, found " + std::to_string(kings[LIGHT]);
    if (kings[DARK] != 1)
        return "black needs exactly one king, found " + std::to_string(kings[DARK]);
    return std::nullopt;
}

// The castling field of an ordinary position: K, Q, k and q, each with the
// king on e1 or e8 and the rook in its corner.
std::optional<std::string> read_ordinary_castling(std::string_view f, Setup& s) {
    struct Right {
        char letter;
        int16_t bit;
        int king, rook;
        int16_t colour;
    };
    static constexpr Right rights[4] = {{'K', CASTLE_LIGHT_KINGSIDE, E1, H1, LIGHT},
                                        {'Q', CASTLE_LIGHT_QUEENSIDE, E1, A1, LIGHT},
                                        {'k', CASTLE_DARK_KINGSIDE, E8, H8, DARK},
                                        {'q', CASTLE_DARK_QUEENSIDE, E8, A8, DARK}};
    for (char ch : f) {
        const Right* r = nullptr;
        for (const Right& x : rights)
            if (x.letter == ch) r = &x;
        if (r == nullptr) return std::string("castling field: unknown letter '") + ch + "'";
        if (s.castle & r->bit) return std::string("castling field: '") + ch + "' given twice";
        if (s.piece[r->king] != KING || s.color[r->king] != r->colour || s.piece[r->rook] != ROOK ||
            s.color[r->rook] != r->colour)
            return std::string("castling right '") + ch + "' needs the king on " +
                   square_name(r->king) + " and a rook on " + square_name(r->rook);
        s.castle = static_cast<int16_t>(s.castle | r->bit);
    }
    return std::nullopt;
}

// The name of colour c's first rank, and of its player.
const char* first_rank(int c) {
    return c == LIGHT ? "first" : "eighth";
}
const char* player(int c) {
    return c == LIGHT ? "white" : "black";
}

// The castling field of a Chess960 position: each right named by its rook, a
// file letter (Shredder-FEN: A to H for White, a to h for Black) or K, Q, k
// and q for the outermost rook on that side of the king (X-FEN); the king
// anywhere on its first rank between its rooks.
std::optional<std::string> read_chess960_castling(std::string_view f, Setup& s) {
    std::string seen;
    for (char ch : f) {
        const std::string named = std::string("castling right '") + ch + "'";
        const bool white = ch >= 'A' && ch <= 'Z';
        const char up = white ? ch : static_cast<char>(ch - 'a' + 'A');
        if (!(up == 'K' || up == 'Q' || (up >= 'A' && up <= 'H')))
            return std::string("castling field: unknown letter '") + ch + "'";
        if (seen.find(ch) != std::string::npos)
            return std::string("castling field: '") + ch + "' given twice";
        seen += ch;
        const int c = white ? LIGHT : DARK;
        const int rank = c == LIGHT ? 56 : 0;
        int king = -1;
        for (int sq = rank; sq < rank + 8; ++sq)
            if (s.piece[sq] == KING && s.color[sq] == c) king = sq;
        if (king < 0)
            return named + " needs the " + player(c) + " king on the " + first_rank(c) + " rank";
        const auto is_rook = [&](int sq) { return s.piece[sq] == ROOK && s.color[sq] == c; };
        int rook = -1;
        if (up == 'K' || up == 'Q') {
            // The outermost: the first rook met from the corner inwards.
            const int step = up == 'K' ? -1 : 1;
            for (int sq = up == 'K' ? rank + 7 : rank; sq != king && rook < 0; sq += step)
                if (is_rook(sq)) rook = sq;
            if (rook < 0)
                return named + " needs a " + player(c) + " rook on the " + (up == 'K' ? "h" : "a") +
                       "-file side of the king on the " + first_rank(c) + " rank";
        } else {
            rook = rank + (up - 'A');
            if (!is_rook(rook))
                return named + " needs a " + player(c) + " rook on " + square_name(rook);
        }
        const int r = castle_index(c, rook < king);
        if (s.castle & (1 << r))
            return named + " names a second right on the " + (rook < king ? "a" : "h") +
                   "-file side of the " + player(c) + " king";
        s.castle = static_cast<int16_t>(s.castle | (1 << r));
        s.king[c] = static_cast<int8_t>(king);
        s.rook[r] = static_cast<int8_t>(rook);
    }
    return std::nullopt;
}

std::optional<std::string> read_castling(std::string_view f, Setup& s, bool chess960) {
    if (f == "-") return std::nullopt;
    return chess960 ? read_chess960_castling(f, s) : read_ordinary_castling(f, s);
}

std::optional<std::string> read_ep(std::string_view f, Setup& s) {
    if (f == "-") return std::nullopt;
    if (f.size() != 2 || f[0] < 'a' || f[0] > 'h' || f[1] < '1' || f[1] > '8')
        return "en-passant field '" + std::string(f) + "' is not a square";
    const int sq = text_square(f.data());
    // The square a pawn of the side that just moved passed over: empty, with
    // that pawn in front of it and its start square empty.
    const int pawn = s.side == LIGHT ? sq + 8 : sq - 8;
    const int origin = s.side == LIGHT ? sq - 8 : sq + 8;
    const int want_row = s.side == LIGHT ? 2 : 5;
    // This must come before the board is read: it keeps the squares eight away inside the array.
    // With white to move, "e6" is square 20, the pawn must be on 28 (e5) and its start square is
    // 12 (e7).
    if (row_of(sq) != want_row)
        return "en-passant square " + std::string(f) + " is not on rank " +
               (s.side == LIGHT ? "6" : "3");
    if (s.color[sq] != EMPTY || s.color[origin] != EMPTY || s.piece[pawn] != PAWN ||
        s.color[pawn] != (s.side ^ 1))
        return "en-passant square " + std::string(f) + " does not follow a two-square pawn advance";
    s.ep = static_cast<int16_t>(sq);
    return std::nullopt;
}

// The letter of right r (X-FEN): K, Q, k or q when its rook is the outermost
// of its colour on that side of the king, as on the ordinary squares, else
// the rook's file letter, upper case for White.
char castling_letter(const Board& pos, int r) {
    const int c = r >> 1;
    const bool queenside = r & 1;
    const int rook = pos.castling.rook[r];
    const int edge = (c == LIGHT ? 56 : 0) + (queenside ? 0 : 7);
    bool outermost = true;
    for (int sq = edge; sq != rook; sq += queenside ? 1 : -1)
        outermost &= !(pos.piece[sq] == ROOK && pos.color[sq] == c);
    const char letter = outermost ? (queenside ? 'Q' : 'K') : static_cast<char>('A' + col_of(rook));
    return c == LIGHT ? letter : static_cast<char>(letter - 'A' + 'a');
}

} // namespace

std::optional<std::string> set_fen(Position& pos, std::string_view fen, bool chess960) {
    const auto fields = split_fields(fen);
    if (fields.size() < 4 || fields.size() > 6)
        return "a FEN has 4 to 6 fields, got " + std::to_string(fields.size());
    Setup s;
    if (auto e = read_placement(fields[0], s)) return e;
    if (fields[1] == "w")
        s.side = LIGHT;
    else if (fields[1] == "b")
        s.side = DARK;
    else
        return "side to move must be 'w' or 'b', got '" + std::string(fields[1]) + "'";
    if (auto e = read_castling(fields[2], s, chess960)) return e;
    if (auto e = read_ep(fields[3], s)) return e;
    if (fields.size() >= 5) {
        long v;
        // The clock must be able to grow by a move in its 16 bits.
        if (!parse_count(fields[4], INT16_MAX - 1, v))
            return "half-move clock '" + std::string(fields[4]) +
                   "' is not a number from 0 to 32766";
        s.fifty = static_cast<int16_t>(v);
    }
    if (fields.size() == 6) {
        if (!parse_count(fields[5], 1000000, s.fullmove) || s.fullmove < 1)
            return "full-move number '" + std::string(fields[5]) +
                   "' is not a number from 1 to 1000000";
    }

    // The attack test reads the board arrays, so try the new placement there
    // and put the old one back if the side not to move stands in check.
    int16_t saved_color[64], saved_piece[64];
    std::memcpy(saved_color, pos.color, sizeof pos.color);
    std::memcpy(saved_piece, pos.piece, sizeof pos.piece);
    std::memcpy(pos.color, s.color, sizeof pos.color);
    std::memcpy(pos.piece, s.piece, sizeof pos.piece);
    if (in_check(pos, s.side ^ 1)) {
        std::memcpy(pos.color, saved_color, sizeof pos.color);
        std::memcpy(pos.piece, saved_piece, sizeof pos.piece);
        return std::string("the side not to move is in check");
    }

    pos.side = s.side;
    pos.xside = static_cast<int16_t>(s.side ^ 1);
    pos.castle = s.castle;
    pos.ep = s.ep;
    pos.fifty = s.fifty;
    pos.ply = 0;
    pos.hply = 0;
    pos.first_move[0] = 0;
    pos.game_from_start = false;
    pos.start_halfmove = static_cast<int32_t>(2 * (s.fullmove - 1) + (s.side == DARK));
    set_castling(pos, s.king, s.rook);
    set_hash(pos);
    note_kings(pos);
    return std::nullopt;
}

std::string get_fen(const Board& pos) {
    std::string out;
    for (int r = 0; r < 8; ++r) {
        int empties = 0;
        for (int c = 0; c < 8; ++c) {
            const int sq = 8 * r + c;
            if (pos.color[sq] == EMPTY) {
                ++empties;
                continue;
            }
            if (empties) out += static_cast<char>('0' + empties), empties = 0;
            const char ch = "PNBRQK"[pos.piece[sq]];
            out += pos.color[sq] == LIGHT ? ch : static_cast<char>(ch - 'A' + 'a');
        }
        if (empties) out += static_cast<char>('0' + empties);
        if (r < 7) out += '/';
    }
    out += pos.side == LIGHT ? " w " : " b ";
    if (pos.castle == 0) out += '-';
    for (int r = 0; r < 4; ++r)
        if (pos.castle & (1 << r)) out += castling_letter(pos, r);
    out += ' ';
    out += pos.ep == -1 ? std::string("-") : square_name(pos.ep);
    const int32_t halfmoves = pos.start_halfmove + pos.hply;
    out += ' ' + std::to_string(pos.fifty) + ' ' + std::to_string(halfmoves / 2 + 1);
    return out;
}

} // namespace board

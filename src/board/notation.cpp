/*
 * Turns moves of a generated list into text and back, and tells how the game stands. Text is first
 * reduced to squares, a piece kind and a promotion, then compared with the records of the list, so
 * both lookups need that list generated beforehand and answer with an index into gen_dat.
 * parse_move and game_outcome work on the ply-0 list, san and find_san on that of the current ply.
 * To find its check mark, san plays the move on the caller's position and takes it back.
 */
#include "board/notation.h"

#include <cctype>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"

namespace board {

// The length goes to the string explicitly, since the buffer has no terminator. From 12 to 4 with
// a queen promotion gives "e7e8q".
std::string move_str(move_bytes m) {
    char str[5];
    square_text(m.from, str);
    square_text(m.to, str + 2);
    if (!(m.bits & BITS_PROMOTE)) return {str, 4};
    str[4] = m.promote == KNIGHT ? 'n' : m.promote == BISHOP ? 'b' : m.promote == ROOK ? 'r' : 'q';
    return {str, 5};
}

// The match is on squares only and legality is not tested, so the index may be that of a
// pseudo-legal move. The digits 0 and 9 pass the tests but give squares outside 0 to 63, which no
// listed move has.
int parse_move(const Board& pos, const char* s) {
    // Each test stops at a terminator, so short text is never read past.
    if (s[0] < 'a' || s[0] > 'h') return -1;
    if (s[1] < '0' || s[1] > '9') return -1;
    if (s[2] < 'a' || s[2] > 'h') return -1;
    if (s[3] < '0' || s[3] > '9') return -1;
    const int from = text_square(s);
    const int to = text_square(s + 2);
    for (int i = 0; i < pos.first_move[1]; ++i) {
        const move_bytes& m = pos.gen_dat[i].m.b;
        if (m.from != from || m.to != to) continue;
        if (!(m.bits & BITS_PROMOTE)) return i;
        // The generator writes the four promotions of a pawn move consecutively, knight, bishop,
        // rook, queen, so the first match is the knight's and the others follow at fixed offsets.
        switch (s[4]) {
        case 'N':
            return i;
        case 'B':
            return i + 1;
        case 'R':
            return i + 2;
        default:
            return i + 3;
        }
    }
    return -1;
}

namespace {

// The piece kind of a SAN letter, or -1.
int kind_of(char c) {
    for (int k = KNIGHT; k <= KING; ++k)
        if (piece_char[k] == c) return k;
    return -1;
}

// The check or mate mark of a legal move: made, then the other side's moves
// listed at the next ply and tried.
const char* check_mark(Position& pos, move_bytes m) {
    // Making the move passes the turn, so pos.side below is the opponent. The replies are listed
    // from the end of the current list onwards, which leaves the list san is reading intact.
    makemove(pos, m);
    const char* mark = "";
    if (in_check(pos, pos.side)) {
        gen(pos);
        mark = has_legal_move(pos, pos.ply) ? "+" : "#";
    }
    takeback(pos);
    return mark;
}

} // namespace

std::string san(Position& pos, int i) {
    const move_bytes m = pos.gen_dat[i].m.b;
    if (!is_legal(pos, m)) return {};
    char sq[2];
    std::string text;
    const int kind = pos.piece[m.from];
    if (m.bits & BITS_CASTLE) {
        text = col_of(m.to) == 6 ? "O-O" : "O-O-O";
    } else if (kind == PAWN) {
        if (m.bits & BITS_CAPTURE) text = {static_cast<char>('a' + col_of(m.from)), 'x'};
        square_text(m.to, sq);
        text.append(sq, 2);
        if (m.bits & BITS_PROMOTE) text += {'=', piece_char[m.promote]};
    } else {
        text = piece_char[kind];
        // The other pieces of this kind that may go to the same square.
        bool rival = false, same_file = false, same_rank = false;
        // A rival must be legal too: a pinned knight that could otherwise reach the square does
        // not force a longer name.
        for (int j = pos.first_move[pos.ply]; j < pos.first_move[pos.ply + 1]; ++j) {
            const move_bytes o = pos.gen_dat[j].m.b;
            if (o.to != m.to || o.from == m.from || pos.piece[o.from] != kind || !is_legal(pos, o))
                continue;
            rival = true;
            same_file |= col_of(o.from) == col_of(m.from);
            same_rank |= row_of(o.from) == row_of(m.from);
        }
        square_text(m.from, sq);
        // With knights on b1 and f3, the move to d2 is "Nbd2". A rival on the same file alone
        // gives the rank instead. For a queen on h4 with others on e4 and h1, both flags are set
        // and both characters are written.
        if (rival && (!same_file || same_rank)) text += sq[0];
        if (rival && same_file) text += sq[1];
        if (m.bits & BITS_CAPTURE) text += 'x';
        square_text(m.to, sq);
        text.append(sq, 2);
    }
    return text + check_mark(pos, m);
}

int find_san(Position& pos, std::string_view text) {
    const auto strip_marks = [&] {
        while (!text.empty() &&
               std::string_view("+#!?").find(text.back()) != std::string_view::npos)
            text.remove_suffix(1);
    };
    strip_marks();
    // Marks may stand on either side of the suffix, as in "exd6+e.p." or "exd6e.p.+", hence the
    // second stripping.
    if (text.ends_with("e.p.")) {
        text.remove_suffix(4);
        strip_marks();
    }
    int castle_column = -1;
    if (text == "O-O" || text == "0-0") castle_column = 6;
    if (text == "O-O-O" || text == "0-0-0") castle_column = 2;

    // Otherwise: [piece] [from file] [from rank] [x] to-square [[=] promotion].
    int kind = PAWN;
    int promote = -1;
    int to = -1, from_file = -1, from_rank = -1;
    if (castle_column < 0) {
        // Case matters here: "Bxc3" is a bishop move, while the b of "bxc3" is left to be read as
        // a pawn's file.
        if (!text.empty() && kind_of(text[0]) >= 0) {
            kind = kind_of(text[0]);
            text.remove_prefix(1);
        } else if (!text.empty() && text[0] == 'P') {
            text.remove_prefix(1);
        }
        // "e8=Q" loses two characters and "e8q" one, both leaving "e8".
        if (kind == PAWN && text.size() >= 3) {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
            const char before = text[text.size() - 2];
            if (kind_of(c) >= KNIGHT && kind_of(c) <= QUEEN &&
                (before == '=' || (before >= '1' && before <= '8'))) {
                promote = kind_of(c);
                text.remove_suffix(before == '=' ? 2 : 1);
            }
        }
        if (text.size() < 2) return -1;
        const char file = text[text.size() - 2], rank = text.back();
        if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return -1;
        const char square[2] = {file, rank};
        to = text_square(square);
        text.remove_suffix(2);
        // The capture sign is dropped without being compared with the move, so "ed6" and "exd6"
        // find the same one.
        if (!text.empty() && (text.back() == 'x' || text.back() == ':')) text.remove_suffix(1);
        if (!text.empty() && text[0] >= 'a' && text[0] <= 'h') {
            from_file = text[0] - 'a';
            text.remove_prefix(1);
        }
        if (!text.empty() && text[0] >= '1' && text[0] <= '8') {
            // Rows count down from rank 8: '8' gives 0 and '1' gives 7.
            from_rank = '8' - text[0];
            text.remove_prefix(1);
        }
        // Leftover characters refuse the text: "Nb1-d2" still holds "-" here.
        if (!text.empty()) return -1;
    }

    int found = -1;
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        const move_bytes m = pos.gen_dat[i].m.b;
        if (castle_column >= 0) {
            if (!(m.bits & BITS_CASTLE) || col_of(m.to) != castle_column) continue;
        } else {
            if ((m.bits & BITS_CASTLE) || m.to != to || pos.piece[m.from] != kind) continue;
            if (from_file >= 0 && col_of(m.from) != from_file) continue;
            if (from_rank >= 0 && row_of(m.from) != from_rank) continue;
            // The promotion must agree both ways: a bare "e8" matches no promoting move, and
            // "e4=Q" no ordinary one.
            if ((m.bits & BITS_PROMOTE) ? m.promote != promote : promote >= 0) continue;
        }
        if (!is_legal(pos, m)) continue;
        // Illegal candidates are already gone, so a second match means the text is ambiguous.
        if (found >= 0) return -1;
        found = i;
    }
    return found;
}

outcome game_outcome(Position& pos) {
    // Testing for legal moves first lets a mate stand even when the fifty-move count is reached by
    // the same move.
    if (!has_legal_move(pos, 0)) {
        if (in_check(pos, pos.side))
            return pos.side == LIGHT ? outcome::dark_mates : outcome::light_mates;
        return outcome::stalemate;
    }
    if (repetitions(pos) >= 2) return outcome::repetition;
    // The counter runs in half-moves, so 100 is fifty moves by each side.
    if (pos.fifty >= 100) return outcome::fifty_moves;
    return outcome::none;
}

const char* result_text(outcome o) {
    switch (o) {
    case outcome::dark_mates:
        return "0-1 {Black mates}\n";
    case outcome::light_mates:
        return "1-0 {White mates}\n";
    case outcome::stalemate:
        return "1/2-1/2 {Stalemate}\n";
    case outcome::repetition:
        return "1/2-1/2 {Draw by repetition}\n";
    case outcome::fifty_moves:
        return "1/2-1/2 {Draw by fifty move rule}\n";
    case outcome::none:
        break;
    }
    return nullptr;
}

const char* result_line(Position& pos) {
    return result_text(game_outcome(pos));
}

} // namespace board

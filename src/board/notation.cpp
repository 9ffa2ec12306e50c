#include "board/notation.h"

#include "board/attack.h"
#include "board/makemove.h"
#include "board/position.h"

namespace board {

namespace {
// The text move_str returns.
char str[6];
} // namespace

const char* move_str(move_bytes m) {
    square_text(m.from, str);
    square_text(m.to, str + 2);
    str[4] = '\0';
    if (m.bits & BITS_PROMOTE) {
        switch (m.promote) {
        case KNIGHT:
            str[4] = 'n';
            break;
        case BISHOP:
            str[4] = 'b';
            break;
        case ROOK:
            str[4] = 'r';
            break;
        default:
            str[4] = 'q';
            break;
        }
        str[5] = '\0';
    }
    return str;
}

int parse_move(const char* s) {
    // Each test stops at a terminator, so short text is never read past.
    if (s[0] < 'a' || s[0] > 'h') return -1;
    if (s[1] < '0' || s[1] > '9') return -1;
    if (s[2] < 'a' || s[2] > 'h') return -1;
    if (s[3] < '0' || s[3] > '9') return -1;
    const int from = text_square(s);
    const int to = text_square(s + 2);
    for (int i = 0; i < first_move[1]; ++i) {
        const move_bytes& m = gen_dat[i].m.b;
        if (m.from != from || m.to != to) continue;
        if (!(m.bits & BITS_PROMOTE)) return i;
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

const char* result_line() {
    if (!has_legal_move(0)) {
        if (in_check(side)) return side == LIGHT ? "0-1 {Black mates}\n" : "1-0 {White mates}\n";
        return "1/2-1/2 {Stalemate}\n";
    }
    if (reps() == 3) return "1/2-1/2 {Draw by repetition}\n";
    if (fifty >= 100) return "1/2-1/2 {Draw by fifty move rule}\n";
    return nullptr;
}

} // namespace board

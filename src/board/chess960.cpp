#include "board/chess960.h"

#include <cctype>

namespace board {

namespace {

// The knights' places among the five squares left after the bishops and the
// queen, by the number's last digit.
constexpr int KNIGHTS[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};

// Puts `piece` on the k-th empty square of `rank` (from 0).
void put_on_empty(std::string& rank, int k, char piece) {
    for (char& c : rank)
        if (c == ' ' && k-- == 0) {
            c = piece;
            return;
        }
}

// The counters that end chess960_fen's text.
constexpr std::string_view COUNTERS = " 0 1";

} // namespace

std::string chess960_rank(int n) {
    std::string rank(8, ' ');
    rank[static_cast<std::size_t>(2 * (n % 4) + 1)] = 'B'; // b, d, f or h: a light square
    n /= 4;
    rank[static_cast<std::size_t>(2 * (n % 4))] = 'B'; // a, c, e or g: a dark square
    n /= 4;
    put_on_empty(rank, n % 6, 'Q');
    n /= 6;
    // The second knight first, so that the first one's place still counts
    // the squares before it.
    put_on_empty(rank, KNIGHTS[n][1], 'N');
    put_on_empty(rank, KNIGHTS[n][0], 'N');
    for (const char piece : {'R', 'K', 'R'}) put_on_empty(rank, 0, piece);
    return rank;
}

std::string chess960_fen(int n) {
    const std::string white = chess960_rank(n);
    std::string black;
    for (const char c : white)
        black += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w KQkq -" + std::string(COUNTERS);
}

std::optional<int> chess960_number(std::string_view fen) {
    // The four fields before the counters, one blank between them.
    std::string fields;
    int words = 0;
    for (std::size_t i = 0; i < fen.size() && words < 4;) {
        while (i < fen.size() && (fen[i] == ' ' || fen[i] == '\t')) ++i;
        const std::size_t j = i;
        while (i < fen.size() && fen[i] != ' ' && fen[i] != '\t') ++i;
        if (i == j) break;
        if (words++ > 0) fields += ' ';
        fields += fen.substr(j, i - j);
    }
    for (int n = 0; n < CHESS960_POSITIONS; ++n) {
        const std::string start = chess960_fen(n);
        if (start.substr(0, start.size() - COUNTERS.size()) == fields) return n;
    }
    return std::nullopt;
}

} // namespace board

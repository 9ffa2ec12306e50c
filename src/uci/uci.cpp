#include "uci/uci.h"

#include <charconv>
#include <cstdio>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "board/fen.h"
#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/perft.h"
#include "board/position.h"

namespace uci {

namespace {

// The game keeps at most half of the undo stack, so that the search always
// has the other half for its line.
constexpr int GAME_RECORDS = board::HIST_STACK_SIZE / 2;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Splits off the first word of `s`.
std::string_view next_word(std::string_view& s) {
    s = trim(s);
    size_t n = 0;
    while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
    std::string_view w = s.substr(0, n);
    s = trim(s.substr(n));
    return w;
}

// The index in the ply-0 list of the move that coordinate text names exactly,
// promotion piece included, or -1.
int find_move(std::string_view text) {
    if (text.size() != 4 && text.size() != 5) return -1;
    for (int i : {0, 2})
        if (text[i] < 'a' || text[i] > 'h' || text[i + 1] < '1' || text[i + 1] > '8') return -1;
    const int from = (text[0] - 'a') + 8 * (8 - (text[1] - '0'));
    const int to = (text[2] - 'a') + 8 * (8 - (text[3] - '0'));
    int promote = 0;
    if (text.size() == 5) {
        switch (text[4]) {
        case 'n':
            promote = board::KNIGHT;
            break;
        case 'b':
            promote = board::BISHOP;
            break;
        case 'r':
            promote = board::ROOK;
            break;
        case 'q':
            promote = board::QUEEN;
            break;
        default:
            return -1;
        }
    }
    for (int i = 0; i < board::first_move[1]; ++i) {
        const board::move_bytes& m = board::gen_dat[i].m.b;
        if (m.from == from && m.to == to && m.promote == promote) return i;
    }
    return -1;
}

bool parse_int(std::string_view s, long& out) {
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

} // namespace

Protocol::Protocol(std::ostream& out) : out_(out) {
    board::init_hash();
    board::init_board();
}

void Protocol::send(const std::string& line) {
    out_ << line << '\n' << std::flush;
}

void Protocol::run(std::istream& in) {
    std::string line;
    while (std::getline(in, line))
        if (!command(line)) return;
}

bool Protocol::command(std::string_view line) {
    std::string_view rest = line;
    const std::string_view word = next_word(rest);
    if (word.empty()) return true;
    if (word == "quit") return false;
    if (word == "uci")
        cmd_uci();
    else if (word == "isready")
        send("readyok");
    else if (word == "ucinewgame")
        board::init_board();
    else if (word == "position")
        cmd_position(rest);
    else if (word == "go")
        cmd_go(rest);
    else if (word == "d")
        cmd_display();
    else
        send("info string unknown command: " + std::string(trim(line)));
    return true;
}

void Protocol::cmd_uci() {
    send("id name Chess");
    send("id author the Chess developers");
    send("uciok");
}

void Protocol::cmd_position(std::string_view args) {
    const std::string_view kind = next_word(args);
    if (kind == "startpos") {
        board::init_board();
    } else if (kind == "fen") {
        const size_t at = args.find("moves");
        const std::string_view fen = trim(args.substr(0, at));
        if (auto error = board::set_fen(fen)) {
            send("info string bad fen: " + *error);
            return;
        }
        args = at == std::string_view::npos ? std::string_view() : args.substr(at);
    } else {
        send("info string position needs startpos or fen");
        return;
    }

    std::string_view word = next_word(args);
    if (word.empty()) return;
    if (word != "moves") {
        send("info string expected moves, got: " + std::string(word));
        return;
    }
    for (word = next_word(args); !word.empty(); word = next_word(args)) {
        board::ply = 0;
        board::gen();
        const int i = find_move(word);
        if (i < 0 || !board::makemove(board::gen_dat[i].m.b)) {
            send("info string illegal move: " + std::string(word));
            break;
        }
        board::ply = 0;
        board::drop_history(GAME_RECORDS);
    }
    board::ply = 0;
}

void Protocol::cmd_go(std::string_view args) {
    const std::string_view kind = next_word(args);
    if (kind == "perft") {
        go_perft(args);
        return;
    }
    send("info string unknown go command: " + std::string(kind));
}

void Protocol::go_perft(std::string_view arg) {
    long depth;
    if (!parse_int(trim(arg), depth) || depth < 1 || depth > 64) {
        send("info string perft needs a depth from 1 to 64");
        return;
    }
    try {
        std::string lines;
        const uint64_t total =
            board::perft_divide(static_cast<int>(depth), [&](board::move_bytes m, uint64_t n) {
                lines += board::move_str(m);
                lines += ": " + std::to_string(n) + '\n';
            });
        out_ << lines;
        send("");
        send("Nodes searched: " + std::to_string(total));
    } catch (const std::length_error&) {
        send("info string perft depth too deep for the move stacks");
    }
}

void Protocol::cmd_display() {
    std::string text;
    const std::string border = " +---+---+---+---+---+---+---+---+\n";
    text += border;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const int sq = 8 * r + c;
            char ch = ' ';
            if (board::color[sq] != board::EMPTY) {
                ch = board::piece_char[board::piece[sq]];
                if (board::color[sq] == board::DARK) ch = static_cast<char>(ch - 'A' + 'a');
            }
            text += std::string(" | ") + ch;
        }
        text += " | " + std::to_string(8 - r) + '\n' + border;
    }
    text += "   a   b   c   d   e   f   g   h\n\n";
    out_ << text;
    send("Fen: " + board::get_fen());
    char key[8];
    std::snprintf(key, sizeof key, "%04X", static_cast<unsigned>(board::hash));
    send(std::string("Key: ") + key);
}

} // namespace uci

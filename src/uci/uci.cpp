#include "uci/uci.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "board/fen.h"
#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/perft.h"
#include "board/position.h"
#include "book/book.h"
#include "eval/eval.h"
#include "search/bench.h"
#include "search/clock.h"
#include "search/search.h"
#include "search/think.h"

namespace uci {

namespace {

// The game keeps at most half of the undo stack, so that the search always
// has the other half for its line.
constexpr int GAME_RECORDS = board::HIST_STACK_SIZE / 2;

// The largest budget the 16-bit clock can measure.
constexpr long MAX_BUDGET = 32767;

// Moves to the next time control assumed when go does not say.
constexpr long DEFAULT_MOVES_TO_GO = 30;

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

bool iequals(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The index in the ply-0 list of the move that coordinate text names exactly,
// promotion piece included (e7e8n is the knight), or -1: the text as move_str
// writes it.
int find_move(std::string_view text) {
    for (int i = 0; i < board::first_move[1]; ++i)
        if (text == board::move_str(board::gen_dat[i].m.b)) return i;
    return -1;
}

bool parse_int(std::string_view s, long& out) {
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// "cp S", or "mate K" in moves, negative when the side to move is mated.
std::string score_text(int16_t x) {
    if (x > 9000) return "mate " + std::to_string((10000 - x + 1) / 2);
    if (x < -9000) return "mate " + std::to_string(-((10000 + x) / 2));
    return "cp " + std::to_string(x);
}

std::string info_line(const search::Iteration& it) {
    const uint64_t nps = it.nodes * 1000 / std::max<uint64_t>(it.time_ms, 1);
    std::string line = "info depth " + std::to_string(it.depth) + " score " + score_text(it.score) +
                       " nodes " + std::to_string(it.nodes) + " nps " + std::to_string(nps) +
                       " time " + std::to_string(it.time_ms);
    if (it.pv_length > 0) {
        line += " pv";
        for (int i = 0; i < it.pv_length; ++i)
            line += std::string(" ") + board::move_str(it.pv[i].b);
    }
    return line;
}

// What go asks for.
struct GoLimits {
    long depth = 0;     // 0: no depth limit given
    long movetime = -1; // -1: none given
    long time[2] = {-1, -1};
    long inc[2] = {0, 0};
    long movestogo = 0;
    bool infinite = false;
};

// Reads go's arguments; returns a message when they are refused.
std::optional<std::string> parse_go(std::string_view args, GoLimits& g) {
    for (std::string_view word = next_word(args); !word.empty(); word = next_word(args)) {
        if (word == "infinite") {
            g.infinite = true;
            continue;
        }
        long* target = nullptr;
        long min = 0, max = 1L << 31;
        if (word == "depth")
            target = &g.depth, min = 1, max = MAX_GO_DEPTH;
        else if (word == "movetime")
            target = &g.movetime;
        else if (word == "wtime")
            target = &g.time[board::LIGHT], min = -max; // a late GUI may send a negative time
        else if (word == "btime")
            target = &g.time[board::DARK], min = -max;
        else if (word == "winc")
            target = &g.inc[board::LIGHT];
        else if (word == "binc")
            target = &g.inc[board::DARK];
        else if (word == "movestogo")
            target = &g.movestogo;
        else
            return "go: unknown or unsupported argument '" + std::string(word) + "'";
        const std::string_view value = next_word(args);
        long v;
        if (!parse_int(value, v) || v < min || v > max)
            return "go: " + std::string(word) + " needs a number from " + std::to_string(min) +
                   " to " + std::to_string(max) + ", got '" + std::string(value) + "'";
        *target = v;
    }
    return std::nullopt;
}

} // namespace

int clock_budget(long left, long inc, long movestogo, int overhead) {
    const long share = left / (movestogo > 0 ? movestogo : DEFAULT_MOVES_TO_GO) + inc / 4 * 3;
    return static_cast<int>(std::clamp(std::min(share, left - overhead), 0L, MAX_BUDGET));
}

int movetime_budget(long t, int overhead) {
    return static_cast<int>(std::clamp(t - overhead, 0L, MAX_BUDGET));
}

Protocol::Protocol(std::ostream& out) : out_(out), move_overhead_(DEFAULT_MOVE_OVERHEAD) {
    board::init_hash();
    board::init_board();
    // Every search here answers with a move and a score, however short its time.
    search::complete_first_iteration = true;
    // OwnBook is off until the GUI turns it on.
    book::close_book();
}

Protocol::~Protocol() {
    halt();
}

void Protocol::send(const std::string& text) {
    const std::lock_guard<std::mutex> lock(out_mutex_);
    out_ << text << '\n' << std::flush;
}

void Protocol::halt() {
    if (!worker_.joinable()) return;
    search::stop_request.store(true);
    search::stop_request.notify_all();
    worker_.join();
}

void Protocol::finish_search() {
    if (infinite_)
        halt();
    else if (worker_.joinable())
        worker_.join();
}

void Protocol::run(std::istream& in) {
    std::string line;
    while (std::getline(in, line))
        if (!command(line)) return;
    finish_search();
}

bool Protocol::command(std::string_view line) {
    std::string_view rest = line;
    const std::string_view word = next_word(rest);
    if (word.empty()) return true;
    // Answered at once, also while a search runs.
    if (word == "quit") {
        halt();
        return false;
    }
    if (word == "stop") {
        halt();
        return true;
    }
    if (word == "isready") {
        send("readyok");
        return true;
    }
    if (word == "uci") {
        cmd_uci();
        return true;
    }
    // The rest use the position or the engine's settings: a running search
    // ends first, by itself or, when infinite, stopped, with its bestmove.
    if (word == "ucinewgame") {
        finish_search();
        board::init_board();
    } else if (word == "position") {
        finish_search();
        cmd_position(rest);
    } else if (word == "go") {
        finish_search();
        cmd_go(rest);
    } else if (word == "setoption") {
        finish_search();
        cmd_setoption(rest);
    } else if (word == "d") {
        finish_search();
        cmd_display();
    } else if (word == "eval") {
        finish_search();
        cmd_eval();
    } else if (word == "bench") {
        finish_search();
        cmd_bench(rest);
    } else {
        send("info string unknown command: " + std::string(trim(line)));
    }
    return true;
}

void Protocol::cmd_uci() {
    send("id name Chess");
    send("id author the Chess developers");
    send("option name Move Overhead type spin default " + std::to_string(DEFAULT_MOVE_OVERHEAD) +
         " min 0 max " + std::to_string(MAX_MOVE_OVERHEAD));
    send("option name OwnBook type check default false");
    send("uciok");
}

void Protocol::cmd_setoption(std::string_view args) {
    if (next_word(args) != "name") {
        send("info string setoption needs: setoption name NAME [value VALUE]");
        return;
    }
    // The name runs up to the word "value" and may hold blanks.
    std::string name;
    std::string_view value;
    for (std::string_view w = next_word(args); !w.empty(); w = next_word(args)) {
        if (w == "value") {
            value = args;
            break;
        }
        if (!name.empty()) name += ' ';
        name += w;
    }
    if (iequals(name, "Move Overhead")) {
        long v;
        if (!parse_int(value, v)) {
            send("info string Move Overhead needs a number of milliseconds, got '" +
                 std::string(value) + "'");
            return;
        }
        const long clamped = std::clamp(v, 0L, static_cast<long>(MAX_MOVE_OVERHEAD));
        if (clamped != v)
            send("info string Move Overhead " + std::to_string(v) + " is out of range, using " +
                 std::to_string(clamped));
        move_overhead_ = static_cast<int>(clamped);
        return;
    }
    if (iequals(name, "OwnBook")) {
        if (iequals(value, "true")) {
            // The book answers only in games from the initial position.
            if (const char* missing = book::open_book()) {
                std::string message = missing;
                while (!message.empty() && message.back() == '\n') message.pop_back();
                send("info string " + message);
            }
        } else if (iequals(value, "false")) {
            book::close_book();
        } else {
            send("info string OwnBook needs true or false, got '" + std::string(value) + "'");
        }
        return;
    }
    send("info string unknown option: " + name);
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
    std::string_view rest = args;
    if (next_word(rest) == "perft") {
        go_perft(rest);
        return;
    }
    go_search(args);
}

void Protocol::go_search(std::string_view args) {
    GoLimits g;
    if (auto error = parse_go(args, g)) {
        send("info string " + *error);
        return;
    }
    const int s = board::side;
    const bool clock = g.time[s] >= 0 || g.time[s ^ 1] >= 0;
    if (clock && g.time[s] < 0) {
        send(std::string("info string go: the clock of the side to move is missing (") +
             (s == board::LIGHT ? "wtime" : "btime") + ")");
        return;
    }

    // An infinite search and a search to a given depth alone have no deadline;
    // a search given no limit at all has the default budget.
    search::use_clock = !g.infinite && (g.movetime >= 0 || clock || g.depth == 0);
    if (g.movetime >= 0)
        search::max_time = static_cast<int16_t>(movetime_budget(g.movetime, move_overhead_));
    else if (clock)
        search::max_time =
            static_cast<int16_t>(clock_budget(g.time[s], g.inc[s], g.movestogo, move_overhead_));
    else
        search::max_time = search::DEFAULT_MAX_TIME;
    search::max_depth = static_cast<int16_t>(g.depth > 0 && !g.infinite ? g.depth : MAX_GO_DEPTH);
    search::stop_request.store(false);
    infinite_ = g.infinite;

    board::ply = 0;
    board::gen();
    const bool infinite = g.infinite;
    worker_ = std::thread([this, infinite] {
        bool searched = false;
        search::think([this, &searched](const search::Iteration& it) {
            searched = true;
            send(info_line(it));
        });
        if (!searched && search::pv[0][0].u() != 0) send("info string book move");
        // After go infinite the answer waits for stop or quit.
        if (infinite) search::stop_request.wait(false);
        const board::move best = search::pv[0][0];
        send(std::string("bestmove ") +
             (best.b == board::move_bytes{} ? "0000" : board::move_str(best.b)));
    });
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
        send(lines + "\nNodes searched: " + std::to_string(total));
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
    char key[8];
    std::snprintf(key, sizeof key, "%04X", static_cast<unsigned>(board::hash));
    send(text + "Fen: " + board::get_fen() + "\nKey: " + key);
}

void Protocol::cmd_eval() {
    send("Eval: " + std::to_string(eval::eval()));
}

void Protocol::cmd_bench(std::string_view args) {
    if (!trim(args).empty()) {
        send("info string bench takes no arguments");
        return;
    }
    // A stop left over from the last search must not cut the benchmark short.
    search::stop_request.store(false);
    const search::BenchResult r = search::bench();
    send("Positions: " + std::to_string(search::bench_positions().size()) + "\nDepth: " +
         std::to_string(search::BENCH_DEPTH) + "\nTime (ms): " + std::to_string(r.time_ms) +
         "\nNodes searched: " + std::to_string(r.nodes) +
         "\nNodes/second: " + std::to_string(r.nodes * 1000 / std::max<uint64_t>(r.time_ms, 1)));
}

} // namespace uci

/*
 * Turns lines of UCI text into engine calls and the results back into text. command() runs on the
 * reader's thread and either answers or appends to queue_; engine_loop() on the worker thread pops
 * one entry at a time, and execute() passes it to its handler. A go is read into limits by
 * read_go() and parse_go(), then go_search() announces its number, searches and prints the answer.
 * stop and ponderhit skip the queue: they raise the marks stopped_upto_ and hit_upto_, which each
 * search compares with its own number under mutex_. Changes that a waiting thread depends on are
 * announced through changed_.
 */
#include "uci/uci.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "engine/engine.h"

namespace uci {

namespace {

// Strips '\r' as well as blanks, since std::getline leaves one at the end of a line that came with
// CRLF. The result is a view into the caller's text and copies nothing.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Splits off the first word of `s`.
std::string_view next_word(std::string_view& s) {
    // The returned word and the shortened `s` both point into the original line, which must
    // outlive them. "  depth 5 " gives "depth" and leaves "5". Once nothing is left the word is
    // empty, which is how the callers' loops end.
    s = trim(s);
    size_t n = 0;
    while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
    std::string_view w = s.substr(0, n);
    s = trim(s.substr(n));
    return w;
}

// The four-iterator std::equal also compares lengths, so a prefix does not match. The cast to
// unsigned char is needed because std::tolower is undefined for negative values other than EOF,
// which a plain char may hold.
bool iequals(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Accepts only a text that is a number from end to end: "12x" stops early at 'x' and fails, as do
// an empty text, a leading '+' and a number too large for long. On an error from from_chars `out`
// keeps its old value, so callers must test the result before reading it.
bool parse_int(std::string_view s, long& out) {
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// "mate K" in moves for a mate, negative when the side to move is mated;
// else "cp S", a bound when the score lies on the edge of the search window
// (a static score beyond it).
std::string score_text(const engine::Iteration& it) {
    // The mate flag is tested before the size of the score, so a score marked as mate is never
    // printed as a bound.
    const int16_t x = it.score;
    if (it.mate) return "mate " + std::to_string(engine::mate_moves(x));
    if (x >= engine::MATE) return "cp " + std::to_string(x) + " lowerbound";
    if (x <= -engine::MATE) return "cp " + std::to_string(x) + " upperbound";
    return "cp " + std::to_string(x);
}

std::string info_line(const engine::Engine& e, const engine::Iteration& it) {
    // The time counts as at least 1 ms, which avoids a division by zero in a very short search:
    // 5000 nodes in 0 ms print as 5000000 nps.
    const uint64_t nps = it.nodes * 1000 / std::max<uint64_t>(it.time_ms, 1);
    std::string line =
        "info depth " + std::to_string(it.depth) + " seldepth " + std::to_string(it.seldepth);
    // multipv, hashfull and pv are optional fields: a multipv of 0, a negative hashfull or an
    // empty line leaves the field out.
    if (it.multipv > 0) line += " multipv " + std::to_string(it.multipv);
    line += " score " + score_text(it) + " nodes " + std::to_string(it.nodes) + " nps " +
            std::to_string(nps) + " time " + std::to_string(it.time_ms);
    if (it.hashfull >= 0) line += " hashfull " + std::to_string(it.hashfull);
    if (it.pv_length > 0) {
        line += " pv";
        for (int i = 0; i < it.pv_length; ++i) line += std::string(" ") + e.uci_text(it.pv[i]);
    }
    return line;
}

// What go asks for; an argument not given is empty.
struct GoLimits {
    // Optionals keep "not given" apart from a given 0: movetime 0 is a real request for no time,
    // while a missing movetime lets the clock decide.
    std::optional<long> depth, movetime, nodes, mate, movestogo;
    // Indexed by side, engine::LIGHT for wtime and winc, engine::DARK for btime and binc, so that
    // read_go() can pick the mover's clock with e.side().
    std::optional<long> time[2], inc[2];
    bool infinite = false;
    bool ponder = false;
    std::vector<engine::Move> searchmoves;
};

// These words also end a searchmoves list, a run of unknown words and a missing value, so an
// argument added to parse_go() must be listed here too. The comparison is case-sensitive.
bool is_go_keyword(std::string_view w) {
    for (const char* k : {"depth", "movetime", "nodes", "mate", "movestogo", "wtime", "btime",
                          "winc", "binc", "infinite", "ponder", "searchmoves"})
        if (w == k) return true;
    return false;
}

// Reads go's arguments into `g`. Whatever does not fit is reported in
// `notes` and left out, so that every go searches.
void parse_go(engine::Engine& e, std::string_view args, GoLimits& g,
              std::vector<std::string>& notes) {
    // The largest size a number may have; movetime 3000000000 is refused with a note.
    constexpr long BIG = 1L << 31;
    // At the top of the loop `word` is the next word not yet handled. Each branch must read past
    // what it used before it continues, or the loop would not end.
    std::string_view word = next_word(args);
    while (!word.empty()) {
        if (word == "infinite" || word == "ponder") {
            (word == "infinite" ? g.infinite : g.ponder) = true;
            word = next_word(args);
            continue;
        }
        if (word == "searchmoves") {
            // The list has no count, so it runs to the next keyword or the end. That keyword stays
            // in `word` for the outer loop. A move that is not legal is noted and skipped, and the
            // rest of the list still counts.
            for (word = next_word(args); !word.empty() && !is_go_keyword(word);
                 word = next_word(args)) {
                const std::optional<engine::Move> m = e.find_move(word);
                if (!m) {
                    notes.push_back("go: searchmoves: not a legal move: " + std::string(word));
                    continue;
                }
                g.searchmoves.push_back(*m);
            }
            continue;
        }
        if (!is_go_keyword(word)) {
            // The unknown word and the words after it up to the next argument.
            std::string ignored(word);
            // "go foo 12 depth 5" notes 'foo 12' as one unknown argument and still obeys depth 5.
            for (word = next_word(args); !word.empty() && !is_go_keyword(word);
                 word = next_word(args))
                ignored += " " + std::string(word);
            notes.push_back("go: ignored unknown argument '" + ignored + "'");
            continue;
        }
        // Each keyword picks the field to fill and the least value it takes; the reading and
        // checking below are then shared by all of them.
        std::optional<long>* target = nullptr;
        long min = 0;
        // Means something only for wtime, btime, winc and binc; the other keywords do not use it.
        const int side = word[0] == 'w' ? engine::LIGHT : engine::DARK;
        if (word == "depth")
            target = &g.depth, min = 1;
        else if (word == "movetime")
            target = &g.movetime;
        else if (word == "nodes")
            target = &g.nodes, min = 1;
        else if (word == "mate")
            target = &g.mate, min = 1;
        else if (word == "movestogo")
            target = &g.movestogo, min = 1;
        else if (word == "wtime" || word == "btime")
            target = &g.time[side], min = -BIG; // a late GUI sends a negative time
        else
            target = &g.inc[side]; // winc, binc
        // Copied before `word` moves on, because the note below still needs the keyword.
        const std::string name(word);
        std::string_view value = next_word(args);
        // A keyword where the value should be means the value is missing, and it must not be
        // swallowed. In "go depth movetime 100", depth gets an empty value and is noted as
        // ignored, while `word` stays at movetime, which is then read with its 100.
        word = value;
        if (is_go_keyword(value))
            value = {};
        else
            word = next_word(args);
        long v;
        // The parse comes first, since `v` is unset when it fails. `min` also selects the wording:
        // only the two clock times have a negative one, and for them no lower limit is named.
        if (!parse_int(value, v) || v < min || v > BIG) {
            notes.push_back("go: " + name + " needs a number" +
                            (min == 1   ? " of at least 1"
                             : min == 0 ? " of at least 0"
                                        : "") +
                            ", got '" + std::string(value) + "'; ignored");
            continue;
        }
        *target = v;
    }
    // A depth that is too large is lowered instead of dropped: go depth 100 searches to 64 and
    // says so.
    if (g.depth && *g.depth > MAX_GO_DEPTH) {
        notes.push_back("go: depth " + std::to_string(*g.depth) + " is beyond the deepest, using " +
                        std::to_string(MAX_GO_DEPTH));
        g.depth = MAX_GO_DEPTH;
    }
}

} // namespace

std::string bench_report(engine::Engine& e) {
    const engine::BenchResult r = e.bench();
    // At least 1 ms, as in info_line(), to keep the division defined.
    const uint64_t nps = r.nodes * 1000 / std::max<uint64_t>(r.time_ms, 1);
    // The full search's speed depends on what scores its positions.
    const std::string scored_by = e.search_kind() == engine::SearchKind::full
                                      ? "Evaluation: " + e.full_eval_text() + "\n"
                                      : "";
    return scored_by + "Positions: " + std::to_string(engine::Engine::bench_positions()) +
           "\nDepth: " + std::to_string(r.depth) + "\nTime (ms): " + std::to_string(r.time_ms) +
           "\nNodes searched: " + std::to_string(r.nodes) + "\n" + std::to_string(r.nodes) +
           " nodes " + std::to_string(nps) + " nps";
}

int64_t movetime_budget(long t, int overhead) {
    // Widened before the subtraction so that it cannot overflow where long has 32 bits. 1000 with
    // an overhead of 10 gives 990; 5 with 10 gives 0, not a negative budget.
    return std::max<int64_t>(static_cast<int64_t>(t) - overhead, 0);
}

Protocol::Protocol(std::ostream& out) : out_(out), move_overhead_(DEFAULT_MOVE_OVERHEAD) {
    // The engine is set up here without a lock, which is possible only because the worker does not
    // exist yet. Starting the thread must stay the last step.
    engine_.new_game();
    engine_.set_search(DEFAULT_SEARCH);
    // OwnBook is off until the GUI turns it on.
    engine_.close_book();
    worker_ = std::thread([this] { engine_loop(); });
}

Protocol::~Protocol() {
    {
        // Setting the flag under mutex_ keeps the worker from missing it between testing its wait
        // condition and going to sleep. A go already taken from the queue but not yet searching
        // sees quitting_ in go_search().
        const std::lock_guard<std::mutex> lock(mutex_);
        quitting_ = true;
        engine_.stop();
    }
    changed_.notify_all();
    worker_.join();
}

void Protocol::send(const std::string& text) {
    // Both threads write, and this lock keeps their lines from mixing. It is separate from mutex_
    // because send() is also called with mutex_ held; the order is mutex_ first, then out_mutex_,
    // so nothing in here may take mutex_.
    const std::lock_guard<std::mutex> lock(out_mutex_);
    out_ << text << '\n' << std::flush;
}

void Protocol::finish_search() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Reaches a waiting search in each state: one not yet started reads closing_ when it starts,
    // one that runs is stopped below, and one that has finished but holds back its answer is woken
    // by the notify.
    closing_ = true;
    if (running_waits_) engine_.stop();
    changed_.notify_all();
    // The wait gives up mutex_, so the worker can go through the rest of the queue. An empty queue
    // is not enough: busy_ covers the command that has been popped but still runs.
    changed_.wait(lock, [this] { return quitting_ || (queue_.empty() && !busy_); });
    // Reset so that a later go infinite waits for its stop again.
    closing_ = false;
}

void Protocol::run(std::istream& in) {
    std::string line;
    while (std::getline(in, line))
        if (!command(line)) return;
    // Reached only at the end of input; on quit command() has already done this.
    finish_search();
}

bool Protocol::command(std::string_view line) {
    std::string_view rest = line;
    const std::string_view word = next_word(rest);
    if (word.empty()) return true;
    // Answered at once, whatever runs or waits.
    if (word == "quit") {
        // Stops every search read so far, running or waiting, so that each
        // answers at once; what came before quit still runs in order, as
        // written, and then the program ends.
        {
            // This lock must be released before finish_search(), which takes the same mutex and
            // would otherwise deadlock.
            const std::lock_guard<std::mutex> lock(mutex_);
            stopped_upto_ = gos_read_;
            if (running_go_ != 0) engine_.stop();
        }
        finish_search();
        return false;
    }
    if (word == "uci") {
        // Called without mutex_: cmd_uci() reads constants and the list of tunable parameters,
        // none of the state shared between the threads.
        cmd_uci();
        return true;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (word == "isready") {
        // readyok tells that every command before it has run; a running
        // search does not hold it up.
        if (running_go_ != 0 || (queue_.empty() && !busy_)) {
            // A running search is tested first, because commands may be queued behind it and
            // readyok must not wait for those. With nothing queued or running there is nothing to
            // wait for.
            send("readyok");
            return true;
        }
        // Answered by execute() when its turn comes, or earlier by answer_waiting_isready() if a
        // search starts first.
        queue_.push_back(Queued{std::string(line), 0, true});
    } else if (word == "stop") {
        // Stops the running search and every go read before this stop.
        stopped_upto_ = gos_read_;
        // With go 1 running and go 2 queued, the mark becomes 2: go 1 is stopped here and go 2
        // finds itself stopped when it starts. A go 3 read later is above the mark and searches
        // normally.
        if (running_go_ != 0) engine_.stop();
    } else if (word == "ponderhit") {
        // The mark also serves a go ponder that is still queued: go_search() then starts it as an
        // ordinary timed search.
        hit_upto_ = gos_read_;
        if (running_ponders_) engine_.ponderhit();
    } else {
        // The rest use the position or the settings: they run in order, after
        // the search that runs now.
        Queued c{std::string(line)};
        // Counted from 1, so that 0 can mean "no go" in running_go_ and no number lies at or below
        // a mark that is still 0.
        if (word == "go") c.go = ++gos_read_;
        queue_.push_back(std::move(c));
    }
    changed_.notify_all();
    return true;
}

void Protocol::engine_loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quitting_ || !queue_.empty(); });
        // Tested before the queue, so commands still waiting are dropped when the protocol is
        // destroyed.
        if (quitting_) break;
        const Queued c = std::move(queue_.front());
        queue_.pop_front();
        // Set under the same lock as the pop, so no one can see an empty queue and an idle worker
        // while this command is still to run.
        busy_ = true;
        // The command must run unlocked: go_search() takes mutex_ itself, and the reader needs it
        // to deliver stop.
        lock.unlock();
        execute(c);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
    busy_ = false;
    changed_.notify_all();
}

void Protocol::answer_waiting_isready() {
    // Only the isready entries go; the other commands keep their order. erase() returns the next
    // entry, so the iterator moves on in just one of the two ways.
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (!it->ready) {
            ++it;
            continue;
        }
        send("readyok");
        it = queue_.erase(it);
    }
}

void Protocol::execute(const Queued& c) {
    // Views into c.line, which stays alive for the whole call because engine_loop() holds the
    // command.
    std::string_view rest = c.line;
    const std::string_view word = next_word(rest);
    if (c.ready) {
        send("readyok");
    } else if (word == "ucinewgame") {
        engine_.new_game();
        engine_.clear_hash();
    } else if (word == "position") {
        cmd_position(rest);
    } else if (word == "go") {
        // Looks ahead on a copy: for "depth 5" the copy loses its first word, while `rest` still
        // reaches go_search() whole.
        std::string_view args = rest;
        if (next_word(args) == "perft")
            go_perft(args);
        else
            go_search(rest, c.go);
    } else if (word == "setoption") {
        cmd_setoption(rest);
    } else if (word == "d") {
        cmd_display();
    } else if (word == "eval") {
        cmd_eval();
    } else if (word == "bench") {
        cmd_bench(rest);
    } else {
        send("info string unknown command: " + std::string(trim(c.line)));
    }
}

void Protocol::cmd_uci() {
    send("id name Chess");
    send("id author the Chess developers");
    send("option name Move Overhead type spin default " + std::to_string(DEFAULT_MOVE_OVERHEAD) +
         " min 0 max " + std::to_string(MAX_MOVE_OVERHEAD));
    send("option name Threads type spin default 1 min 1 max " +
         std::to_string(engine::MAX_THREADS));
    send("option name Ponder type check default false");
    send("option name OwnBook type check default false");
    send(std::string("option name Search type combo default ") +
         (DEFAULT_SEARCH == engine::SearchKind::full ? "full" : "classic") +
         " var full var classic");
    send("option name Hash type spin default " + std::to_string(engine::DEFAULT_HASH_MB) +
         " min 1 max " + std::to_string(engine::MAX_HASH_MB));
    send("option name Clear Hash type button");
    send("option name MultiPV type spin default 1 min 1 max " +
         std::to_string(engine::MAX_MULTIPV));
    send("option name UCI_Chess960 type check default false");
    send("option name Eval type combo default nnue var nnue var handwritten");
    send("option name EvalFile type string default <empty>");
    send("option name UCI_LimitStrength type check default false");
    send("option name UCI_Elo type spin default " + std::to_string(DEFAULT_ELO) + " min " +
         std::to_string(engine::MIN_ELO) + " max " + std::to_string(engine::MAX_ELO));
    // A tuning build's search parameters, for matches that try other values.
    for (const engine::ParamInfo& p : engine::Engine::tunable_params())
        send(std::string("option name ") + p.name + " type spin default " +
             std::to_string(p.value) + " min " + std::to_string(p.least) + " max " +
             std::to_string(p.most));
    send("uciok");
}

void Protocol::cmd_setoption(std::string_view args) {
    // `args` is a local view, so this test also moves it past "name".
    if (next_word(args) != "name") {
        send("info string setoption needs: setoption name NAME [value VALUE]");
        return;
    }
    // The name runs up to the word "value" and may hold blanks.
    std::string name;
    std::string_view value;
    // Words are joined by single blanks, so extra blanks in the name do not matter. For "Move
    // Overhead value 50" the name is "Move Overhead" and the value "50"; without the word "value",
    // as for Clear Hash, the value stays empty.
    for (std::string_view w = next_word(args); !w.empty(); w = next_word(args)) {
        if (w == "value") {
            value = args;
            break;
        }
        if (!name.empty()) name += ' ';
        name += w;
    }
    if (iequals(name, "Move Overhead")) {
        if (const auto v = spin_value("Move Overhead", value, 0, MAX_MOVE_OVERHEAD,
                                      "a number of milliseconds"))
            move_overhead_ = *v;
        return;
    }
    if (iequals(name, "Ponder")) {
        // Tells only that the GUI may send go ponder; nothing to set.
        check_value("Ponder", value);
        return;
    }
    if (iequals(name, "OwnBook")) {
        const std::optional<bool> on = check_value("OwnBook", value);
        // Compared with true and false explicitly, since an empty optional equals neither: after a
        // bad value the book stays as it was.
        if (on == true) {
            // The book answers only in games from the initial position.
            if (auto missing = engine_.open_book()) {
                // Line ends are cut from the end of the message, as send() adds its own and a
                // blank line would follow otherwise.
                std::string message = *missing;
                while (!message.empty() && message.back() == '\n') message.pop_back();
                send("info string " + message);
            }
        } else if (on == false) {
            engine_.close_book();
        }
        return;
    }
    if (iequals(name, "UCI_Chess960")) {
        // Castling as the king taking its own rook, and FENs with the rights
        // of any rooks.
        if (const auto on = check_value("UCI_Chess960", value)) engine_.set_chess960(*on);
        return;
    }
    if (iequals(name, "UCI_LimitStrength")) {
        if (const auto on = check_value("UCI_LimitStrength", value)) set_level(*on, std::nullopt);
        return;
    }
    if (iequals(name, "UCI_Elo")) {
        if (const auto v = spin_value("UCI_Elo", value, engine::MIN_ELO, engine::MAX_ELO))
            set_level(std::nullopt, *v);
        return;
    }
    if (iequals(name, "Search")) {
        if (const auto full = check_value("Search", value, "full", "classic"))
            engine_.set_search(*full ? engine::SearchKind::full : engine::SearchKind::classic);
        return;
    }
    if (iequals(name, "Eval")) {
        if (const auto net = check_value("Eval", value, "nnue", "handwritten"))
            engine_.set_eval_kind(*net ? engine::EvalKind::network : engine::EvalKind::handwritten);
        return;
    }
    if (iequals(name, "EvalFile")) {
        // "<empty>", as the option's default reads, is the built-in network too.
        std::string path(trim(value));
        if (path == "<empty>") path.clear();
        if (auto error = engine_.set_eval_file(path))
            send("info string EvalFile: " + *error);
        else
            send("info string EvalFile: using " + engine_.network_text());
        return;
    }
    if (iequals(name, "Hash") || iequals(name, "MultiPV") || iequals(name, "Threads")) {
        // The three options share the least value 1 and the parsing, and differ only in the upper
        // limit and the setter.
        const int most = iequals(name, "Hash")      ? engine::MAX_HASH_MB
                         : iequals(name, "MultiPV") ? engine::MAX_MULTIPV
                                                    : engine::MAX_THREADS;
        const std::optional<int> v = spin_value(name, value, 1, most);
        if (!v) return;
        if (iequals(name, "MultiPV")) {
            engine_.set_multipv(*v);
        } else if (iequals(name, "Threads")) {
            if (auto error = engine_.set_threads(*v)) send("info string " + *error);
        } else if (auto error = engine_.set_hash_mb(*v)) {
            send("info string " + *error);
        }
        return;
    }
    if (iequals(name, "Clear Hash")) {
        engine_.clear_hash();
        return;
    }
    // Tried after the fixed names, so a parameter with the same name as one of those would not be
    // reached.
    for (const engine::ParamInfo& p : engine::Engine::tunable_params()) {
        if (!iequals(name, p.name)) continue;
        if (const auto v = spin_value(name, value, p.least, p.most)) engine_.set_param(p, *v);
        return;
    }
    send("info string unknown option: " + name);
}

std::optional<bool> Protocol::check_value(const std::string& name, std::string_view value,
                                          const char* yes, const char* no) {
    if (iequals(value, yes)) return true;
    if (iequals(value, no)) return false;
    send("info string " + name + " needs " + yes + " or " + no + ", got '" + std::string(value) +
         "'");
    return std::nullopt;
}

std::optional<int> Protocol::spin_value(const std::string& name, std::string_view value, int least,
                                        int most, const char* kind) {
    long v;
    // A number too large for long fails here as well and is reported as not a number, not clamped.
    if (!parse_int(value, v)) {
        send("info string " + name + " needs " + kind + ", got '" + std::string(value) + "'");
        return std::nullopt;
    }
    // Out of range is corrected, not refused: Move Overhead 9000 becomes 5000. The limits are
    // ints, so the cast back to int loses nothing.
    const long clamped = std::clamp(v, static_cast<long>(least), static_cast<long>(most));
    if (clamped != v)
        send("info string " + name + " " + std::to_string(v) + " is out of range, using " +
             std::to_string(clamped));
    return static_cast<int>(clamped);
}

void Protocol::set_level(std::optional<bool> limit, std::optional<int> elo) {
    // An empty argument leaves its half unchanged. Both halves are remembered, so the GUI may send
    // UCI_Elo and UCI_LimitStrength in either order; a rating sent while the limit is off takes
    // effect once it is turned on.
    if (limit) limit_strength_ = *limit;
    if (elo) elo_ = *elo;
    engine_.set_level(limit_strength_ ? std::optional(elo_) : std::nullopt);
    level_changed_ = true;
}

void Protocol::cmd_position(std::string_view args) {
    const std::string_view kind = next_word(args);
    if (kind == "startpos") {
        engine_.new_game();
    } else if (kind == "fen") {
        // Without "moves" `at` is npos, so substr() takes the whole text as the FEN and no moves
        // are left to play.
        const size_t at = args.find("moves");
        const std::string_view fen = trim(args.substr(0, at));
        if (auto error = engine_.set_fen(fen)) {
            send("info string bad fen: " + *error);
            // The moves belong to the position that was refused, so they are not tried.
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
        // The first move that fails ends the list, because the later ones assume it was played.
        // Those before it stay on the board.
        if (auto error = engine_.play(word)) {
            send("info string " + *error);
            break;
        }
        engine_.keep_last_records();
    }
}

GoRequest read_go(engine::Engine& e, std::string_view args, int move_overhead) {
    GoLimits g;
    GoRequest r;
    parse_go(e, args, g, r.notes);
    // The clock, and the legality of searchmoves, depend on the position, so this must run after
    // the position command before it. The queue sees to that.
    const int s = e.side();
    const std::optional<long> left = g.time[s];
    // True for either side's clock. With black to move, "go wtime 60000" has no usable time: it
    // gets the default budget and a note that btime is missing.
    const bool clock_given = g.time[0] || g.time[1] || g.inc[0] || g.inc[1] || g.movestogo;

    // The deadline: none for an infinite search; else from movetime, else
    // from the clock of the side to move; else the default budget, which a go
    // with clock arguments but not that clock gets too, whatever its other
    // limits. A go with only depth, nodes or mate has none.
    engine::Limits& limits = r.limits;
    if (g.infinite) {
        limits.budget_ms.reset();
    } else if (g.movetime) {
        // movetime 1000 with the default overhead of 10 gives 990 ms.
        limits.budget_ms = movetime_budget(*g.movetime, move_overhead);
        limits.full.whole_budget = true;
    } else if (left) {
        limits.budget_ms = engine::clock_budget(*left, g.inc[s].value_or(0),
                                                g.movestogo.value_or(0), move_overhead);
        limits.full.hard_ms = engine::clock_hard_limit(*left, move_overhead);
    } else if (clock_given || !(g.depth || g.nodes || g.mate)) {
        limits.budget_ms = engine::DEFAULT_BUDGET_MS;
        if (clock_given)
            r.notes.push_back(std::string("go: the clock of the side to move is missing (") +
                              (s == engine::LIGHT ? "wtime" : "btime") +
                              "); searching on the default budget");
    } else {
        limits.budget_ms.reset();
    }

    long depth = MAX_GO_DEPTH;
    if (g.depth) depth = std::min(depth, *g.depth);
    // A mate in N moves ends at ply 2N - 1, which a search of depth 2N sees;
    // the search ends once it has found one.
    if (g.mate) {
        // For mate 3 the depth is at most 6, which covers the mate at ply 5. A smaller depth
        // argument still wins, and depth holds for go infinite too.
        depth = std::min(depth, 2 * *g.mate);
        limits.mate = static_cast<int>(std::min<long>(*g.mate, MAX_GO_DEPTH));
    }
    // Nearly out of time: the first iteration answers.
    if (left && engine::clock_nearly_out(*left, move_overhead)) depth = 1;
    limits.depth = static_cast<int>(depth);
    // 0 stands for no node limit; it cannot be mistaken for a request, as parse_go() refuses nodes
    // below 1.
    limits.nodes = g.nodes ? static_cast<uint64_t>(*g.nodes) : 0;
    limits.root_moves = std::move(g.searchmoves);
    // Every search here answers with a move and a score, however short its time.
    limits.classic.complete_first_iteration = true;
    r.infinite = g.infinite;
    r.ponder = g.ponder;
    return r;
}

void Protocol::go_search(std::string_view args, uint64_t go) {
    const GoRequest request = read_go(engine_, args, move_overhead_);
    for (const std::string& n : request.notes) send("info string " + n);
    // Reported here and not in set_level(), so that several option changes before a go give one
    // line.
    if (level_changed_) {
        level_changed_ = false;
        if (const std::optional<int> elo = engine_.level())
            send("info string level: Elo " + std::to_string(*elo) + " on the full search" +
                 (*elo == engine::MAX_ELO ? ", full strength" : ""));
        else
            send(std::string("info string level: full strength on the ") +
                 (engine_.search_kind() == engine::SearchKind::full ? "full" : "classic") +
                 " search");
    }
    const engine::Limits& limits = request.limits;

    bool waits, ponders;
    {
        // The marks are read and running_go_ is set in one locked step, so no stop is lost: one
        // read earlier shows in stopped_upto_, and one read later finds running_go_ set and calls
        // engine_.stop() itself.
        const std::lock_guard<std::mutex> lock(mutex_);
        // If its ponderhit has already been read, the go starts as a normal search and does not
        // wait for another.
        ponders = request.ponder && go > hit_upto_;
        waits = request.infinite || ponders;
        running_go_ = go;
        // From here an isready is answered at once, so those queued behind this go must be
        // answered now as well.
        answer_waiting_isready();
        running_waits_ = waits;
        running_ponders_ = ponders;
        if (ponders)
            engine_.start_pondering();
        else
            engine_.stop_pondering();
        // Written for every go, true or false, so the request reflects this search alone. closing_
        // counts only for a search that waits; one with its own limits may finish by itself.
        engine_.set_stop_request(go <= stopped_upto_ || quitting_ || (waits && closing_));
    }

    // Raised by the iteration callback below, as the report of iteration N means that N + 1 is
    // next; the currmove lines print it.
    int depth_now = 1; // the iteration that runs
    const auto started = std::chrono::steady_clock::now();
    const engine::RootMoveObserver root_move = [&](const engine::Move& m, int number) {
        // Only a search that lasts tells which move it is on.
        if (std::chrono::steady_clock::now() - started < std::chrono::seconds(1)) return;
        send("info depth " + std::to_string(depth_now) + " currmove " + engine_.uci_text(m) +
             " currmovenumber " + std::to_string(number));
    };
    const engine::Answer answer = engine_.search(
        limits,
        [&](const engine::Iteration& it) {
            depth_now = it.depth + 1;
            send(info_line(engine_, it));
        },
        &root_move);
    if (answer.from_book) send("info string book move");

    {
        // After go infinite, and while pondering, the answer waits for stop
        // (or ponderhit, or the end).
        std::unique_lock<std::mutex> lock(mutex_);
        if (waits)
            changed_.wait(lock, [&] {
                // A search can end before it is told to, for instance at its depth limit, but UCI
                // allows no bestmove for infinite or ponder until then. The test uses the marks,
                // so a stop that came during the search counts as well.
                return go <= stopped_upto_ || quitting_ || closing_ || (ponders && go <= hit_upto_);
            });
        // Cleared before bestmove is written. An isready read in between is queued, because busy_
        // is still set, so its readyok comes after bestmove.
        running_go_ = 0;
        running_waits_ = false;
        running_ponders_ = false;
        engine_.stop_pondering();
    }

    std::string line = "bestmove ";
    // An empty move means there is nothing to play, written as UCI's null move 0000. An empty
    // ponder move just leaves out that part.
    if (answer.best.b == engine::MoveBytes{}) {
        line += "0000";
    } else {
        line += engine_.uci_text(answer.best);
        if (answer.ponder.b != engine::MoveBytes{})
            line += std::string(" ponder ") + engine_.uci_text(answer.ponder);
    }
    send(line);
}

void Protocol::go_perft(std::string_view arg) {
    long depth;
    // Reads `depth` only after a successful parse, since it is unset otherwise.
    if (!parse_int(trim(arg), depth) || depth < 1 || depth > 64) {
        send("info string perft needs a depth from 1 to 64");
        return;
    }
    try {
        // Gathered and sent in one piece, so nothing from the reader's thread lands inside the
        // list. If the count throws part way, the partial list is dropped and only the message
        // below appears.
        std::string lines;
        const uint64_t total =
            engine_.perft_divide(static_cast<int>(depth), [&](engine::MoveBytes m, uint64_t n) {
                lines += engine_.uci_text(engine::Move{m});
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
            // Square 0 is a8, at the top left, and the rows run down to rank 1. Row 6 and column 4
            // give square 52 with the label 8 - 6 = 2, which is e2.
            const int sq = 8 * r + c;
            char ch = ' ';
            if (engine_.color(sq) != engine::EMPTY) {
                ch = engine::Engine::piece_letter(engine_.piece(sq));
                // Dark pieces are shown in lower case, as in a FEN: 'N' becomes 'n'.
                if (engine_.color(sq) == engine::DARK) ch = static_cast<char>(ch - 'A' + 'a');
            }
            text += std::string(" | ") + ch;
        }
        text += " | " + std::to_string(8 - r) + '\n' + border;
    }
    text += "   a   b   c   d   e   f   g   h\n\n";
    char key[8];
    // Padded with zeros to at least four hex digits, so AB prints as 00AB.
    std::snprintf(key, sizeof key, "%04X", static_cast<unsigned>(engine_.key()));
    send(text + "Fen: " + engine_.fen() + "\nKey: " + key);
}

void Protocol::cmd_eval() {
    // The classic search's as it always was; another's with its name, and
    // the full search's with what scores it.
    const engine::Engine::Evaluation e = engine_.eval();
    std::string line = "Eval: " + std::to_string(e.score);
    if (e.by)
        line += std::string(" (") + e.search + ", " + e.by + ")";
    else if (std::string_view(e.search) != "classic")
        line += std::string(" (") + e.search + ")";
    send(line);
}

void Protocol::cmd_bench(std::string_view args) {
    if (!trim(args).empty()) {
        send("info string bench takes no arguments");
        return;
    }
    // Runs on the engine thread with running_go_ at 0, so an isready sent meanwhile is answered
    // only after the report.
    send(bench_report(engine_));
}

} // namespace uci

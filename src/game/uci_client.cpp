/*
 * Plays moves through an external chess engine that runs as a child process and speaks the UCI
 * text protocol. Starting it runs the handshake, checks and sends the options and waits until it
 * is ready; each move request then sends the whole game and a time limit and reads lines until the
 * engine names its move. Every wait goes through one routine that works in short slices against a
 * deadline, so the caller's attend hook gets its turn. Two flags carry state between calls:
 * whether a new game must still be announced, and whether a search is running.
 */
#include "game/uci_client.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>

namespace game {

namespace {

// How long one wait for a line lasts at most, so that an end request is
// seen at once even if its signal came just before the wait.
constexpr int SLICE_MS = 100;

int64_t now_ms() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, so deadlines hold.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The words of a line, as the protocol separates them: any run of blanks.
std::vector<std::string_view> words(std::string_view line) {
    // The words are views into `line`, so they hold only while its text is unchanged; callers
    // split again after each read.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The words from `from` to `to` (exclusive) joined by single spaces.
std::string joined(const std::vector<std::string_view>& w, std::size_t from, std::size_t to) {
    std::string s;
    // The second bound lets a caller pass npos for "to the end".
    for (std::size_t i = from; i < to && i < w.size(); ++i) {
        if (!s.empty()) s += ' ';
        s.append(w[i]);
    }
    return s;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

template <typename T> std::optional<T> number(std::string_view text) {
    T value{};
    // The whole text must be a number that fits T: "12x", "+5" and an overflowing value all give
    // none.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An `info` line's depth and score (from White's side: the engine speaks for
// `side`), nodes and time; none without a depth and a score, or for a line
// other than the best.
std::optional<SearchSummary> info_summary(const std::vector<std::string_view>& w, int side) {
    SearchSummary s;
    s.kind = SearchSummary::Kind::search;
    bool depth = false, score = false;
    // "cp 35" from an engine playing DARK becomes -35.
    const int sign = side == engine::LIGHT ? 1 : -1;
    // Moves on one word at a time, not by pairs, so an unknown key does not put the reading out of
    // step.
    for (std::size_t i = 1; i + 1 < w.size(); ++i) {
        const std::string_view key = w[i], value = w[i + 1];
        // The rest of the line is moves or free text.
        if (key == "pv" || key == "string") break;
        if (key == "multipv") {
            if (value != "1") return std::nullopt;
        } else if (key == "depth") {
            if (const auto d = number<int>(value)) s.depth = *d, depth = true;
        } else if (key == "nodes") {
            if (const auto n = number<uint64_t>(value)) s.nodes = *n;
        } else if (key == "time") {
            if (const auto t = number<uint64_t>(value)) s.time_ms = *t;
        } else if (key == "score" && i + 2 < w.size()) {
            const auto v = number<int>(w[i + 2]);
            if (!v) continue;
            // A centipawn value at or past the mate bound is ignored, so it cannot pass for a mate
            // score.
            if (value == "cp" && *v > -engine::MATE_BOUND && *v < engine::MATE_BOUND) {
                s.score = static_cast<int16_t>(sign * *v);
                s.mate_moves = 0;
                score = true;
            } else if (value == "mate" && *v != 0 && *v > -1000 && *v < 1000) {
                // For DARK, "mate -3" means that White mates: mate_moves becomes 3 and the score
                // +MATE. "mate 0" has no sign to go by and is skipped.
                s.mate_moves = sign * *v;
                s.score = static_cast<int16_t>(*v > 0 ? sign * engine::MATE : -sign * engine::MATE);
                score = true;
            }
        }
    }
    if (!depth || !score) return std::nullopt;
    return s;
}

// The engine's name as the screen and the record can hold it: printable
// ASCII, at most 60 characters.
std::string printable_name(std::string_view name) {
    std::string s;
    // Works byte by byte, so a UTF-8 letter of two bytes shows as two question marks.
    for (const char c : name.substr(0, 60)) s += c >= ' ' && c <= '~' ? c : '?';
    return s;
}

} // namespace

std::optional<EngineOption> engine_option(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    // Splits at the first '=', so the value may hold more of them and keeps its blanks, while
    // blanks in the name are squeezed: " Skill  Level =5" gives "Skill Level" and "5".
    EngineOption option{joined(words(text.substr(0, equals)), 0, std::string_view::npos),
                        std::string(text.substr(equals + 1))};
    // A line break would end the setoption line early and turn the rest into a command of its own.
    if (option.name.empty() || text.find_first_of("\r\n") != std::string_view::npos)
        return std::nullopt;
    return option;
}

UciClient::UciClient(Attend attend) : attend_(std::move(attend)) {}

UciClient::~UciClient() {
    end();
}

bool UciClient::send(const std::string& line) {
    return child_.write_line(line);
}

// Waits for one line until `deadline_ms`, which the caller keeps across calls. After each empty
// slice the attend hook runs; if it returns true, the time it took is added to the deadline, so
// 2000 ms spent there costs the engine nothing. If it returns false, that time counts.
process::Child::Read UciClient::next_line(std::string& line, int64_t& deadline_ms) {
    for (;;) {
        const int64_t left = deadline_ms - now_ms();
        if (left <= 0) return process::Child::Read::timeout;
        const auto read =
            child_.read_line(line, static_cast<int>(std::min<int64_t>(left, SLICE_MS)));
        if (read != process::Child::Read::timeout) return read;
        const int64_t before = now_ms();
        if (attend_ && attend_()) deadline_ms += now_ms() - before;
    }
}

std::optional<std::string> UciClient::await(const std::string& answer,
                                            const std::function<void(const std::string&)>& each) {
    // One deadline covers the whole wait, so an engine that keeps sending other lines cannot put
    // it off.
    int64_t deadline = now_ms() + ANSWER_MS;
    std::string line;
    for (;;) {
        switch (next_line(line, deadline)) {
        case process::Child::Read::line:
            if (joined(words(line), 0, std::string_view::npos) == answer) return std::nullopt;
            if (each) each(line);
            break;
        case process::Child::Read::timeout:
            return "no \"" + answer + "\" within " + std::to_string(ANSWER_MS / 1000) + " s";
        case process::Child::Read::closed:
            return "the engine ended before \"" + answer + "\"";
        }
    }
}

std::optional<std::string> UciClient::start(const std::vector<std::string>& command,
                                            const std::vector<EngineOption>& options,
                                            bool chess960) {
    // A client can be started again; the previous engine is ended first.
    end();
    // Every failure below goes through here, so a refused engine is not left running.
    const auto refuse = [&](const std::string& why) {
        end();
        return std::optional<std::string>(why);
    };
    if (auto error = child_.start(command)) return refuse(*error);
    std::string name;
    // The options it offers, by their names in lower case.
    std::vector<std::pair<std::string, std::string>> offered;
    if (!send("uci")) return refuse("the engine does not read \"uci\"");
    if (auto error = await("uciok", [&](const std::string& line) {
            const auto w = words(line);
            if (w.size() >= 3 && w[0] == "id" && w[1] == "name") name = joined(w, 2, w.size());
            if (w.size() >= 3 && w[0] == "option" && w[1] == "name") {
                // Option names may hold blanks: in "option name Skill Level type spin" the words
                // from 2 up to "type" give "Skill Level". Without "type" the rest of the line is
                // the name.
                const auto type = std::find(w.begin() + 2, w.end(), "type");
                const std::string n = joined(w, 2, static_cast<std::size_t>(type - w.begin()));
                offered.emplace_back(lower(n), n);
            }
        }))
        return refuse("the engine did not answer \"uci\": " + *error);
    name_ = printable_name(name);
    // Without a name from the engine, the last part of the program's path serves; with no slash,
    // npos + 1 is 0 and the whole text is kept.
    if (name_.empty())
        name_ = printable_name(command.front().substr(command.front().rfind('/') + 1));
    std::vector<EngineOption> set = options;
    // Goes in front so that it is sent first, and so that the refusal below can tell it from the
    // caller's options by its place.
    if (chess960) set.insert(set.begin(), EngineOption{"UCI_Chess960", "true"});
    for (const EngineOption& option : set) {
        // UCI option names ignore case, so the match does too, but the line sent uses the engine's
        // own spelling.
        const auto known = std::find_if(offered.begin(), offered.end(), [&](const auto& o) {
            return o.first == lower(option.name);
        });
        if (known == offered.end())
            return refuse("the engine has no option '" + option.name + "'" +
                          (chess960 && &option == &set.front() ? ", which Chess960 needs" : ""));
        std::string line = "setoption name " + known->second;
        if (!option.value.empty()) line += " value " + option.value;
        if (!send(line)) return refuse("the engine does not read \"" + line + "\"");
    }
    // The engine answers this only after it has dealt with the lines before it, so the options are
    // in force once "readyok" arrives.
    if (!send("isready")) return refuse("the engine does not read \"isready\"");
    if (auto error = await("readyok", nullptr))
        return refuse("the engine did not answer \"isready\": " + *error);
    new_game_ = true;
    return std::nullopt;
}

void UciClient::new_game() {
    // Nothing is sent yet; the next best_move announces the new game before its position.
    new_game_ = true;
}

UciClient::Reply UciClient::best_move(engine::Engine& e, const pgn::PgnGame& game,
                                      const GoLimits& limits) {
    Reply reply;
    const auto fail = [&](std::string why) {
        reply.move.reset();
        reply.error = std::move(why);
        return reply;
    };
    if (!child_.running()) return fail("the engine has ended");
    if (new_game_) {
        if (!send("ucinewgame") || !send("isready"))
            return fail("the engine does not read \"ucinewgame\"");
        if (auto error = await("readyok", nullptr)) return fail(*error);
        new_game_ = false;
    }
    // The game from its start, the moves as coordinate text, replayed on an
    // engine of its own.
    const auto replay = std::make_unique<engine::Engine>();
    // Set before the start position and the moves, so that both are read and written in the same
    // mode as `e`.
    replay->set_chess960(e.chess960());
    std::string position = "position startpos";
    if (!game.fen.empty()) {
        // set_fen returns something only when it refuses the position.
        if (replay->set_fen(game.fen)) return fail("the game's start cannot be set up");
        position = "position fen " + replay->fen();
    }
    if (!game.moves.empty()) position += " moves";
    for (const std::string& san : game.moves) {
        const std::optional<engine::Move> m = replay->find_san(san);
        if (!m || !replay->play(*m)) return fail("the game's move " + san + " cannot be replayed");
        position += ' ';
        position += replay->uci_text(*m);
    }
    // A clock, when given, replaces the fixed move time. The wait then allows for all the time the
    // side to move has left, plus GRACE_MS.
    std::string go = "go movetime " + std::to_string(limits.movetime_ms);
    int64_t time_ms = limits.movetime_ms;
    if (const auto& c = limits.clock) {
        go = "go wtime " + std::to_string(c->wtime_ms) + " btime " + std::to_string(c->btime_ms) +
             " winc " + std::to_string(c->winc_ms) + " binc " + std::to_string(c->binc_ms);
        time_ms = e.side() == engine::LIGHT ? c->wtime_ms : c->btime_ms;
    }
    if (!send(position) || !send(go)) return fail("the engine does not read \"position\"");
    // From here until "bestmove" arrives or the engine closes, end() has to send "stop" before
    // "quit".
    searching_ = true;
    int64_t deadline = now_ms() + time_ms + GRACE_MS;
    bool stopped = false;
    std::string line;
    for (;;) {
        const process::Child::Read read = next_line(line, deadline);
        if (read == process::Child::Read::closed) {
            searching_ = false;
            return fail("the engine ended without a move");
        }
        if (read == process::Child::Read::timeout) {
            // The first timeout asks for the move and allows STOP_MS more; a second one gives up.
            if (stopped) return fail("no move, even after \"stop\"");
            // Asked for the move at once; it ends the search with one.
            stopped = true;
            send("stop");
            deadline = now_ms() + STOP_MS;
            continue;
        }
        const auto w = words(line);
        if (w.empty()) continue;
        if (w[0] == "info") {
            // Each usable line replaces the one before, so the reply carries the last; lines
            // without a depth and score leave it alone.
            if (const auto s = info_summary(w, e.side())) reply.search = *s;
            continue;
        }
        if (w[0] != "bestmove") continue;
        searching_ = false;
        if (w.size() < 2) return fail("\"bestmove\" without a move");
        // Looked up in the caller's position, so only a move legal there is returned. Words after
        // it, such as "ponder e7e5", are ignored.
        reply.move = e.find_move(w[1]);
        if (!reply.move) return fail("\"bestmove " + std::string(w[1]) + "\" is not a legal move");
        return reply;
    }
}

void UciClient::end() {
    // Also runs when no engine was started or it has already ended, so the farewell lines are sent
    // only to a running one.
    if (child_.running()) {
        if (searching_) send("stop");
        send("quit");
    }
    searching_ = false;
    child_.end(QUIT_MS);
}

} // namespace game

/*
 * Reads chess games from PGN text, writes them back, and keeps a game record file up to date.
 * Reader walks the text once and replays the moves on the engine, so a PgnGame it yields holds
 * moves the engine accepted; pgn_text turns a game into text again. PgnFile joins the two: open
 * reads a file and holds on to its text in kept_, and save writes kept_ and the current game as a
 * whole new file. A save needs an open that succeeded, since that sets the path. Errors travel as
 * optional messages, empty on success.
 */
#include "game/pgn.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace game {

namespace {

// The seven tags every exported game begins with, in their order.
constexpr std::string_view ROSTER[] = {"Event", "Site",  "Date",  "Round",
                                       "White", "Black", "Result"};
constexpr std::size_t LINE_LIMIT = 80;

bool is_result(std::string_view token) {
    return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// A tag value between quotes: backslash and quote escaped, and a line end or
// tab (which cannot stand in a tag) as a blank.
std::string quoted(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        if (c == '\\' || c == '"') out += '\\';
        out += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    }
    return out + '"';
}

// The move number of the half-move `index` (from 0) of a game: "7." for
// White's, "7..." for Black's.
std::string move_label(const Numbering& start, std::size_t index) {
    // half counts half-moves from White's move of the first number. A game that starts with Black
    // at 7 has index 0 as half 1, "7...", and index 1 as half 2, "8.".
    const std::size_t half = index + (start.black ? 1 : 0);
    return std::to_string(start.number + static_cast<long>(half / 2)) +
           (half % 2 == 0 ? "." : "...");
}

bool is_symbol_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_+#=:-/.!?").find(c) != std::string_view::npos;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A character as a message shows it: itself when printable, else its code.
std::string shown(char c) {
    if (c > ' ' && c < 127) return std::string(1, c);
    static constexpr char hex[] = "0123456789abcdef";
    const auto u = static_cast<unsigned char>(c);
    return std::string("\\x") + hex[u >> 4] + hex[u & 15];
}

// Reads the games of a text one token at a time, replaying each on the engine.
class Reader {
  public:
    // The text, the name, the engine and the vectors are held by view or reference and must
    // outlive the reader. `starts` may be null, when no offsets are wanted.
    Reader(std::string_view text, std::string_view name, engine::Engine& engine,
           std::vector<PgnGame>& games, std::vector<std::size_t>* starts)
        : text_(text), name_(name), engine_(engine), games_(games), starts_(starts) {}

    std::optional<std::string> run();

  private:
    std::string_view text_;
    std::string_view name_;
    engine::Engine& engine_;
    std::vector<PgnGame>& games_;
    std::vector<std::size_t>* starts_;
    std::size_t pos_ = 0;
    // Counted from 1 for the messages. Whatever moves pos_ past a line end has to count it here;
    // skip_line stops in front of one and leaves that to its caller.
    int line_ = 1;

    // The game being read: begun at its first tag or movetext token, its
    // position set up at its first movetext token (or at its end).
    bool in_game_ = false;
    bool in_movetext_ = false;
    bool positioned_ = false;
    PgnGame game_;
    // The line of the game's first FEN tag, 0 while there is none, so that a bad position is
    // reported where it stands.
    int fen_line_ = 0;
    Numbering start_;

    std::string at(int line) const {
        return std::string(name_) + ':' + std::to_string(line) + ": ";
    }
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    void skip_line() {
        while (!at_end() && peek() != '\n') ++pos_;
    }

    void begin_game();
    std::optional<std::string> set_up();
    std::optional<std::string> end_game(std::optional<std::string_view> token);
    std::optional<std::string> read_tag();
    std::optional<std::string> skip_comment();
    std::optional<std::string> skip_variation();
    std::optional<std::string> read_symbol();
};

std::optional<std::string> Reader::run() {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3; // a byte-order mark
    const std::size_t begin = pos_;
    while (true) {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n' ||
                             peek() == '\f' || peek() == '\v')) {
            if (peek() == '\n') ++line_;
            ++pos_;
        }
        if (at_end()) break;
        const char c = peek();
        std::optional<std::string> error;
        if (c == '%' && (pos_ == begin || text_[pos_ - 1] == '\n')) {
            skip_line(); // an escaped line, for other programs' data
        } else if (c == ';') {
            skip_line();
        } else if (c == '{') {
            error = skip_comment();
        } else if (c == '(') {
            error = skip_variation();
        } else if (c == '$' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' &&
                   text_[pos_ + 1] <= '9') {
            ++pos_;
            while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
        } else if (c == '[') {
            // A tag after movetext means that the game had no result token, so it is closed here
            // before read_tag begins the next one.
            if (in_movetext_) error = end_game(std::nullopt);
            if (!error) error = read_tag();
        } else if (c == '*' || is_symbol_char(c)) {
            error = read_symbol();
        } else {
            error = at(line_) + "stray character \"" + shown(c) + "\"";
        }
        if (error) return error;
    }
    // The text may end without a result token; the game in hand is still stored, even when it has
    // tags and no moves.
    if (in_game_) return end_game(std::nullopt);
    return std::nullopt;
}

void Reader::begin_game() {
    in_game_ = true;
    in_movetext_ = false;
    positioned_ = false;
    game_ = PgnGame{};
    fen_line_ = 0;
    if (starts_ == nullptr) return;
    std::size_t start = pos_;
    while (start > 0 && (text_[start - 1] == ' ' || text_[start - 1] == '\t')) --start;
    starts_->push_back(start == 0 || text_[start - 1] == '\n' ? start : pos_);
}

// Puts the engine at the game's start once its tags have been read and before its first move is
// played. The FEN tag gives the position, else new_game does; without that call the moves would be
// played on from where the game before ended.
std::optional<std::string> Reader::set_up() {
    positioned_ = true;
    if (const std::string* fen = game_.tag("FEN")) {
        if (auto error = engine_.set_fen(*fen)) return at(fen_line_) + "FEN tag: " + *error;
        game_.fen = *fen;
    } else {
        engine_.new_game();
    }
    start_ = numbering(engine_.fen());
    return std::nullopt;
}

std::optional<std::string> Reader::end_game(std::optional<std::string_view> token) {
    // A game with tags alone was not set up yet; doing it here still checks its FEN and leaves the
    // engine at its position.
    if (!positioned_)
        if (auto error = set_up()) return error;
    const std::string* tag = game_.tag("Result");
    // The movetext's token wins over the Result tag, and a tag that is no valid result counts as
    // "*". With the tag "1-0" and the token "0-1", both the tag and the field become "0-1".
    game_.set_result(std::string(token ? *token : tag != nullptr && is_result(*tag) ? *tag : "*"));
    games_.push_back(std::move(game_));
    in_game_ = false;
    in_movetext_ = false;
    return std::nullopt;
}

// [Name "value"] on one line, with \" and \\ in the value.
std::optional<std::string> Reader::read_tag() {
    if (!in_game_) begin_game();
    const int line = line_;
    ++pos_;
    const auto blanks = [&] {
        while (!at_end() && (peek() == ' ' || peek() == '\t')) ++pos_;
    };
    const auto line_ends = [&] { return at_end() || peek() == '\n' || peek() == '\r'; };
    blanks();
    const std::size_t name_start = pos_;
    while (!at_end() && is_name_char(peek())) ++pos_;
    const std::string name(text_.substr(name_start, pos_ - name_start));
    if (name.empty()) return at(line) + (line_ends() ? "unterminated tag" : "tag without a name");
    blanks();
    if (line_ends()) return at(line) + "unterminated tag";
    if (peek() != '"') return at(line) + "tag \"" + name + "\" without a quoted value";
    ++pos_;
    std::string value;
    while (!line_ends() && peek() != '"') {
        // A backslash is dropped before a quote or another backslash, which undoes what quoted()
        // adds, and kept before anything else.
        if (peek() == '\\' && pos_ + 1 < text_.size() &&
            (text_[pos_ + 1] == '\\' || text_[pos_ + 1] == '"'))
            ++pos_;
        value += peek();
        ++pos_;
    }
    if (line_ends()) return at(line) + "unterminated tag";
    ++pos_;
    blanks();
    if (line_ends()) return at(line) + "unterminated tag";
    if (peek() != ']')
        return at(line) + "stray character \"" + shown(peek()) + "\" in tag \"" + name + "\"";
    ++pos_;
    if (name == "FEN" && fen_line_ == 0) fen_line_ = line;
    game_.tags.push_back({name, std::move(value)});
    return std::nullopt;
}

std::optional<std::string> Reader::skip_comment() {
    const int line = line_;
    const std::size_t end = text_.find('}', pos_);
    if (end == std::string_view::npos) return at(line) + "unterminated comment";
    for (; pos_ <= end; ++pos_)
        if (peek() == '\n') ++line_;
    return std::nullopt;
}

// A variation, with the variations, comments and line comments inside it.
std::optional<std::string> Reader::skip_variation() {
    const int line = line_;
    // The caller stands on the opening bracket, so the first pass makes depth 1, and the matching
    // bracket brings it back to 0: in "(1. d4 (1. c4) d5)" it goes 1, 2, 1, 0. The moves in
    // between are neither replayed nor checked.
    int depth = 0;
    while (!at_end()) {
        const char c = peek();
        if (c == '{') {
            if (auto error = skip_comment()) return error;
            continue;
        }
        if (c == ';') {
            skip_line();
            continue;
        }
        if (c == '\n') ++line_;
        ++pos_;
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) return std::nullopt;
    }
    return at(line) + "unterminated variation";
}

// A result token, a move number, an annotation or a move, any of them with a
// move number before it ("12.e4", "12...Nf6").
std::optional<std::string> Reader::read_symbol() {
    const std::size_t start = pos_;
    if (peek() == '*')
        ++pos_;
    else
        while (!at_end() && is_symbol_char(peek())) ++pos_;
    std::string_view token = text_.substr(start, pos_ - start);
    if (!in_game_) begin_game();
    in_movetext_ = true;
    if (!positioned_)
        if (auto error = set_up()) return error;
    if (is_result(token)) return end_game(token);

    std::size_t digits = 0;
    while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') ++digits;
    // Digits go when they are the whole token or a dot follows, so "12.e4" is left with ".e4" and
    // then "e4", while "0-0" reaches find_san whole. The number itself is not compared with the
    // game's.
    if (digits > 0 && (digits == token.size() || token[digits] == '.')) token.remove_prefix(digits);
    while (!token.empty() && token[0] == '.') token.remove_prefix(1);
    if (token.empty() || token == "e.p." || token.find_first_not_of("!?") == std::string_view::npos)
        return std::nullopt;

    // Counted from the moves stored so far, so messages name the right move even if the text's
    // numbers are wrong or absent.
    const std::string label = move_label(start_, game_.moves.size());
    if (engine_.full())
        return at(line_) + "the game is too long: no room for move \"" + std::string(token) +
               "\" (move " + label + ")";
    const std::optional<engine::Move> m = engine_.find_san(token);
    if (!m) return at(line_) + "illegal move \"" + std::string(token) + "\" (move " + label + ")";
    // The engine's own spelling is stored, not the text's. It has to be asked for before play,
    // while the engine stands in the position the move is made from.
    game_.moves.push_back(engine_.san(*m));
    engine_.play(*m);
    return std::nullopt;
}

// The folder a file of `path` stands in.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What goes between kept text and the game after it: an empty line.
std::string_view separator(std::string_view kept) {
    if (kept.empty() || kept.ends_with("\n\n") || kept.ends_with("\n\r\n")) return "";
    // This test must precede the next, because "\r\n" also ends in "\n". A text with such line
    // ends gets one more of the same kind.
    if (kept.ends_with("\r\n")) return "\r\n";
    if (kept.ends_with("\n")) return "\n";
    return "\n\n";
}

} // namespace

// Reads the second field of the FEN as the side and the sixth as the move number: one that ends in
// "b KQkq - 0 12" gives Black and 12. An empty FEN means White and the default number.
Numbering numbering(std::string_view fen) {
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < fen.size();) {
        while (i < fen.size() && (fen[i] == ' ' || fen[i] == '\t')) ++i;
        const std::size_t j = i;
        while (i < fen.size() && fen[i] != ' ' && fen[i] != '\t') ++i;
        if (i > j) fields.push_back(fen.substr(j, i - j));
    }
    Numbering n;
    n.black = fields.size() > 1 && fields[1] == "b";
    long number = 0;
    // The FEN reader takes move numbers up to a million; beyond, or malformed: 1.
    if (fields.size() > 5) {
        // from_chars stops at the first character that does not fit a number, so its end is
        // compared too: "12x" is refused and the default stays.
        const auto [end, ec] =
            std::from_chars(fields[5].data(), fields[5].data() + fields[5].size(), number);
        if (ec == std::errc() && end == fields[5].data() + fields[5].size() && number >= 1 &&
            number <= 1000000)
            n.number = number;
    }
    return n;
}

const std::string* PgnGame::tag(std::string_view name) const {
    for (const PgnTag& t : tags)
        if (t.name == name) return &t.value;
    return nullptr;
}

void PgnGame::set_tag(std::string_view name, std::string value) {
    for (PgnTag& t : tags)
        if (t.name == name) {
            t.value = std::move(value);
            return;
        }
    tags.push_back({std::string(name), std::move(value)});
}

void PgnGame::set_result(std::string token) {
    // The tag takes a copy first, because the next line moves the token away. pgn_text writes the
    // field and not the tag, so both are set together.
    set_tag("Result", token);
    result = std::move(token);
}

PgnGame new_pgn_game(std::string date, std::string white, std::string black, std::string fen) {
    PgnGame game;
    game.tags = {{"Event", "Casual game"},
                 {"Site", "?"},
                 {"Date", std::move(date)},
                 {"Round", "-"},
                 {"White", std::move(white)},
                 {"Black", std::move(black)},
                 {"Result", "*"}};
    if (!fen.empty()) {
        game.tags.push_back({"SetUp", "1"});
        game.tags.push_back({"FEN", fen});
        game.fen = std::move(fen);
    }
    return game;
}

std::string pgn_text(const PgnGame& game) {
    std::string out;
    const auto put_tag = [&](std::string_view name, std::string_view value) {
        out += '[';
        out += name;
        out += ' ' + quoted(value) + "]\n";
    };
    for (const std::string_view name : ROSTER) {
        const std::string* value = game.tag(name);
        if (name == "Result")
            put_tag(name, game.result);
        else
            put_tag(name, value != nullptr ? *value : name == "Date" ? "????.??.??" : "?");
    }
    if (!game.fen.empty()) {
        put_tag("SetUp", "1");
        put_tag("FEN", game.fen);
    }
    for (const PgnTag& t : game.tags) {
        // SetUp and FEN come from game.fen and the roster from its own loop, both above; they are
        // left out here so that neither is written twice.
        bool written = t.name == "SetUp" || t.name == "FEN";
        for (const std::string_view name : ROSTER) written |= t.name == name;
        if (!written) put_tag(t.name, t.value);
    }
    out += '\n';

    std::string line;
    // Gathers tokens into a line of at most 80 characters: 77 and "Nf3" with its blank would make
    // 81, so the line goes out and "Nf3" starts the next. A number and its move are separate
    // tokens and may part there.
    const auto put = [&](std::string_view token) {
        if (line.empty()) {
            line = token;
        } else if (line.size() + 1 + token.size() <= LINE_LIMIT) {
            line += ' ';
            line += token;
        } else {
            out += line + '\n';
            line = token;
        }
    };
    const Numbering start = numbering(game.fen);
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
        const std::string label = move_label(start, i);
        // A move of Black's is numbered only where the movetext begins.
        if (i == 0 || !label.ends_with("...")) put(label);
        put(game.moves[i]);
    }
    put(game.result);
    return out + line + "\n\n";
}

// Appends to `games`. After an error the games finished before it stay in there, and the engine
// stands wherever the reading stopped; on success it stands at the end of the last game read.
std::optional<std::string> read_pgn(std::string_view text, std::string_view name,
                                    engine::Engine& engine, std::vector<PgnGame>& games,
                                    std::vector<std::size_t>* starts) {
    return Reader(text, name, engine, games, starts).run();
}

std::optional<std::string> PgnFile::open(std::string path, engine::Engine& engine) {
    // Cleared first, with path_ set again as the last step, so that after a failed open no path is
    // left and save refuses to write.
    path_.clear();
    kept_.clear();
    unfinished_text_.clear();
    unfinished_.reset();
    engine.new_game();
    // Non-blocking, so that opening a FIFO returns at once (and is refused).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A file that does not exist is no error: it counts as an empty record, which the first
        // save creates.
        if (errno != ENOENT) return path + ": cannot open: " + std::strerror(errno);
        // The file will be made in its folder: that must be there to write in,
        // or every save would fail.
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : path.substr(0, slash);
        struct stat dir {};
        if (stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
            return path + ": no such folder: " + folder;
        if (access(folder.c_str(), W_OK | X_OK) != 0)
            return path + ": cannot write in " + folder + ": " + std::strerror(errno);
        // A new file gets what any program's output gets: 0666 less the umask.
        const mode_t mask = umask(0);
        // The mask can be read only by setting it, so the old one goes straight back. With 022 the
        // mode becomes 0644.
        umask(mask);
        mode_ = 0666 & ~mask;
        path_ = std::move(path);
        return std::nullopt;
    }
    std::string text;
    std::optional<std::string> error;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = path + ": cannot read: " + std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        error = path + ": a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
    } else {
        const std::string too_large = path + ": larger than 64 MiB";
        if (static_cast<unsigned long long>(st.st_size) > MAX_BYTES) error = too_large;
        char buffer[65536];
        while (!error) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                error = path + ": cannot read: " + std::strerror(errno);
            else if (text.size() + static_cast<std::size_t>(n) > MAX_BYTES)
                error = too_large;
            else
                text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    if (error) return error;

    std::vector<PgnGame> games;
    std::vector<std::size_t> starts;
    if (auto refused = read_pgn(text, path, engine, games, &starts)) {
        engine.new_game();
        return refused;
    }
    if (!games.empty() && games.back().result == "*") {
        // The game to play on: the engine stands at its end, and it is
        // written anew after the games before it.
        kept_ = text.substr(0, starts.back());
        // Joined to kept_ this gives the file's text unchanged, which keep_unfinished relies on.
        unfinished_text_ = text.substr(starts.back());
        unfinished_ = std::move(games.back());
    } else {
        kept_ = std::move(text);
        engine.new_game();
    }
    mode_ = st.st_mode & 07777;
    path_ = std::move(path);
    return std::nullopt;
}

// The pointer holds until open, keep_unfinished or close_game drops the game.
const PgnGame* PgnFile::unfinished() const {
    return unfinished_ ? &*unfinished_ : nullptr;
}

std::optional<std::string> PgnFile::save(const PgnGame& current) {
    if (path_.empty()) return std::string("no game record file is open");
    // The file's text is built whole each time and kept_ is not changed, so saving after every
    // move replaces the current game and does not pile up copies of it.
    const std::string text = kept_ + std::string(separator(kept_)) + pgn_text(current);

    // The temporary beside the file, hidden, so that the rename stays within
    // one file system.
    const std::size_t slash = path_.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // "games/a.pgn" becomes "games/.a.pgn.XXXXXX"; mkstemp writes its own characters over the X's
    // in place.
    std::string temporary = path_.substr(0, base) + "." + path_.substr(base) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return path_ + ": not saved: cannot create a temporary file: " + std::strerror(errno);
    const auto failed = [&](const char* what, bool open) {
        // Made before the clean-up, since close and unlink may change errno. `open` is false once
        // close has been called, as the descriptor must not be closed twice.
        const std::string message = path_ + ": not saved: " + what + ": " + std::strerror(errno);
        if (open) close(fd);
        unlink(temporary.c_str());
        return message;
    };
    // mkstemp makes the file for its owner alone; this gives it the mode that open noted.
    if (fchmod(fd, mode_) != 0) return failed("cannot set the permissions", true);
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed("cannot write", true);
        done += static_cast<std::size_t>(n);
    }
    // The contents must be on disk before the rename, or a crash could leave the name on an
    // incomplete file. Until the rename the old file stays as it was.
    if (fsync(fd) != 0) return failed("cannot sync", true);
    if (close(fd) != 0) return failed("cannot write", false);
    if (rename(temporary.c_str(), path_.c_str()) != 0)
        return failed("cannot replace the file", false);
    // The rename itself lasts once the folder is synced; the file is complete
    // either way, so a folder that cannot be synced changes nothing.
    const int dir = ::open(folder_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return std::nullopt;
}

void PgnFile::keep_unfinished() {
    // The old text goes back as it stood, comments and variations included, and not through
    // pgn_text, which would lose them. The next save then adds its game after it.
    kept_ += unfinished_text_;
    unfinished_text_.clear();
    unfinished_.reset();
}

void PgnFile::close_game(const PgnGame& current) {
    // `current` may be the unfinished game itself: written before it is dropped.
    if (!current.moves.empty()) {
        // The same bytes that save would write for this game, so the next save puts its own game
        // after them. A game without moves is not kept. No file is written here.
        kept_ += separator(kept_);
        kept_ += pgn_text(current);
    }
    unfinished_.reset();
}

} // namespace game

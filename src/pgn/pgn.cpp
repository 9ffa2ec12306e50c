#include "pgn/pgn.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pgn {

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

bool is_symbol_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_+#=:-/.!?").find(c) != std::string_view::npos;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The characters between tokens: the blanks, the line ends, and the DOS
// end-of-file mark, which ends a text written by DOS editors and stands
// between the games of DOS files copied together.
constexpr std::string_view BLANKS = " \t\r\n\f\v\x1a";
constexpr char END_MARK = '\x1a';

bool is_blank(char c) {
    return BLANKS.find(c) != std::string_view::npos;
}

// Where the text's end-of-file mark begins, the first one after its last
// token; the text's size when it has none.
std::size_t end_mark(std::string_view text) {
    const std::size_t last = text.find_last_not_of(BLANKS);
    const std::size_t mark = text.find(END_MARK, last == std::string_view::npos ? 0 : last + 1);
    return mark == std::string_view::npos ? text.size() : mark;
}

bool is_marks(std::string_view token) {
    return !token.empty() && token.find_first_not_of("!?") == std::string_view::npos;
}

// A comment's text with LF line ends: the carriage returns before a line
// end dropped, as the line end is written again in the file's own.
std::string comment_token(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            while (out.ends_with('\r')) out.pop_back();
        out += c;
    }
    return out;
}

// The text of a line to its line end, without the carriage returns there.
std::string_view line_text(std::string_view line) {
    while (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// A line comment (its text after ";" to the line end) as a brace comment,
// which every reader takes, unless its text holds the closing brace.
std::string line_comment_token(std::string_view text) {
    text = line_text(text);
    if (text.find('}') != std::string_view::npos) return ";" + std::string(text);
    return "{" + std::string(text) + "}";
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
    Reader(std::string_view text, std::string_view name, engine::Engine& engine,
           std::vector<PgnGame>& games, std::vector<PgnSpan>* spans, LastGame last)
        : text_(text), name_(name), engine_(engine), games_(games), spans_(spans), last_(last) {}

    std::optional<std::string> run();

  private:
    std::string_view text_;
    std::string_view name_;
    engine::Engine& engine_;
    std::vector<PgnGame>& games_;
    std::vector<PgnSpan>* spans_;
    LastGame last_;
    std::size_t pos_ = 0;
    int line_ = 1;

    // The game being read: begun at its first tag or movetext token, its
    // position set up at its first movetext token (or at its end).
    bool in_game_ = false;
    bool in_movetext_ = false;
    // An empty line after the game's tags, before any movetext: a tag after
    // it begins the next game.
    bool tags_ended_ = false;
    bool positioned_ = false;
    PgnGame game_;
    int fen_line_ = 0;
    Numbering start_;
    // The first move of the game that found its undo stack full.
    std::optional<std::string> too_long_;

    std::string at(int line) const {
        return std::string(name_) + ':' + std::to_string(line) + ": ";
    }
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    void skip_line() {
        while (!at_end() && peek() != '\n') ++pos_;
    }

    void begin_game(std::size_t at);
    // A token of the game's current note; outside a game there is none.
    void note(std::string token);
    // The tokens of a variation's text: its words, each with the comments
    // in it whole, and its line comments.
    void note_words(std::string_view text);
    std::optional<std::string> set_up();
    std::optional<std::string> end_game(std::optional<std::string_view> token);
    std::optional<std::string> read_tag();
    std::optional<std::string> skip_comment();
    std::optional<std::string> skip_variation();
    std::optional<std::string> read_symbol();
};

// True when the text holds a byte that no text file does: NUL, or a control
// character other than the blanks, the line ends and the DOS end-of-file
// mark.
bool binary(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 127 ||
            (u < ' ' && std::string_view("\t\n\v\f\r\x1a").find(c) == std::string_view::npos))
            return true;
    }
    return false;
}

std::optional<std::string> Reader::run() {
    if (binary(text_)) return std::string(name_) + ": not a PGN file";
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3; // a byte-order mark
    const std::size_t begin = pos_;
    while (true) {
        int line_ends = 0;
        while (!at_end() && is_blank(peek())) {
            if (peek() == '\n') ++line_ends;
            ++pos_;
        }
        line_ += line_ends;
        if (line_ends > 1 && in_game_ && !in_movetext_) tags_ended_ = true;
        if (at_end()) break;
        const char c = peek();
        const std::size_t start = pos_;
        std::optional<std::string> error;
        if (c == '%' && (pos_ == begin || text_[pos_ - 1] == '\n')) {
            skip_line(); // an escaped line, for other programs' data
            note(std::string(line_text(text_.substr(start, pos_ - start))));
        } else if (c == ';') {
            skip_line();
            note(line_comment_token(text_.substr(start + 1, pos_ - start - 1)));
        } else if (c == '{') {
            error = skip_comment();
            if (!error) note(comment_token(text_.substr(start, pos_ - start)));
        } else if (c == '(') {
            error = skip_variation();
            if (!error) note_words(text_.substr(start, pos_ - start));
        } else if (c == '$' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' &&
                   text_[pos_ + 1] <= '9') {
            ++pos_;
            while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
            note(std::string(text_.substr(start, pos_ - start)));
        } else if (c == '[') {
            if (in_movetext_ || tags_ended_) error = end_game(std::nullopt);
            if (!error) error = read_tag();
        } else if (c == '*' || is_symbol_char(c)) {
            error = read_symbol();
        } else {
            error = at(line_) + "stray character \"" + shown(c) + "\"";
        }
        if (error) return error;
    }
    if (in_game_)
        if (auto error = end_game(std::nullopt)) return error;
    // The game to be played on needs room for its moves.
    if (last_ == LastGame::played_on && !games_.empty() && games_.back().result == "*")
        return too_long_;
    return std::nullopt;
}

// `at`: the offset of the game's first token.
void Reader::begin_game(std::size_t at) {
    in_game_ = true;
    in_movetext_ = false;
    tags_ended_ = false;
    positioned_ = false;
    game_ = PgnGame{};
    game_.notes.emplace_back();
    fen_line_ = 0;
    too_long_.reset();
    if (spans_ == nullptr) return;
    std::size_t start = at;
    while (start > 0 && (text_[start - 1] == ' ' || text_[start - 1] == '\t')) --start;
    spans_->push_back({start == 0 || text_[start - 1] == '\n' ? start : at, 0});
}

void Reader::note(std::string token) {
    if (in_game_) game_.notes.back().push_back(std::move(token));
}

void Reader::note_words(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        if (is_blank(text[i])) {
            ++end;
        } else if (text[i] == ';') {
            end = std::min(text.find('\n', i), text.size());
            note(line_comment_token(text.substr(i + 1, end - i - 1)));
        } else {
            // A comment inside a word is part of it, to its closing brace
            // (which a variation read whole has; without it, the text's end).
            while (end < text.size() && !is_blank(text[end]) && text[end] != ';')
                end =
                    text[end] == '{' ? std::min(text.find('}', end), text.size() - 1) + 1 : end + 1;
            note(comment_token(text.substr(i, end - i)));
        }
        i = end;
    }
}

std::optional<std::string> Reader::set_up() {
    positioned_ = true;
    engine_.set_chess960(is_chess960(game_));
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
    if (!positioned_)
        if (auto error = set_up()) return error;
    const std::string* tag = game_.tag("Result");
    game_.set_result(std::string(token ? *token : tag != nullptr && is_result(*tag) ? *tag : "*"));
    games_.push_back(std::move(game_));
    if (spans_ != nullptr) spans_->back().end = pos_;
    in_game_ = false;
    in_movetext_ = false;
    tags_ended_ = false;
    return std::nullopt;
}

// [Name "value"] on one line, with \" and \\ in the value.
std::optional<std::string> Reader::read_tag() {
    if (!in_game_) begin_game(pos_);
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
    if (!in_game_) begin_game(start);
    in_movetext_ = true;
    if (!positioned_)
        if (auto error = set_up()) return error;
    if (is_result(token)) return end_game(token);

    std::size_t digits = 0;
    while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') ++digits;
    if (digits > 0 && (digits == token.size() || token[digits] == '.')) token.remove_prefix(digits);
    while (!token.empty() && token[0] == '.') token.remove_prefix(1);
    if (is_marks(token)) {
        note(std::string(token));
        return std::nullopt;
    }
    if (token.empty() || token == "e.p.") return std::nullopt;

    const std::string label = move_label(start_, game_.moves.size());
    if (engine_.full()) {
        // Only a game to be played on must fit (see run); any other is
        // checked on a position that drops its oldest records.
        if (!too_long_)
            too_long_ = at(line_) + "the game is too long: no room for move \"" +
                        std::string(token) + "\" (move " + label + ")";
        engine_.keep_last_records();
    }
    const std::optional<engine::Move> m = engine_.find_san(token);
    if (!m) return at(line_) + "illegal move \"" + std::string(token) + "\" (move " + label + ")";
    game_.add_move(engine_.san(*m));
    engine_.play(*m);
    // Marks written on the move ("e4!?") are its note.
    const std::size_t marks = token.find_last_not_of("!?") + 1;
    if (marks < token.size()) note(std::string(token.substr(marks)));
    return std::nullopt;
}

// The folder a file of `path` stands in.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The line end of a text, its first or its last: "\r\n" or "\n"; empty
// when it has none.
std::string line_end(std::string_view text, bool first) {
    const std::size_t at = first ? text.find('\n') : text.rfind('\n');
    if (at == std::string_view::npos) return {};
    return at > 0 && text[at - 1] == '\r' ? "\r\n" : "\n";
}

// What goes between kept text and the game after it: an empty line.
std::string separator(std::string_view kept, const std::string& eol) {
    if (kept.empty() || kept.ends_with("\n\n") || kept.ends_with("\n\r\n")) return "";
    if (kept.ends_with("\n")) return eol;
    return eol + eol;
}

// The file that `path` names: its links followed to the first name that is
// not a link, which may not exist yet. A loop of links is refused as opening
// it would be.
std::optional<std::string> follow_links(const std::string& path, std::string& target) {
    target = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        // Anything but a link is for the opening to judge.
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
        // As many links as the system follows.
        if (links == 40) return path + ": cannot open: " + std::strerror(ELOOP);
        char buffer[4096];
        const ssize_t n = readlink(target.c_str(), buffer, sizeof buffer);
        if (n < 0) return path + ": cannot open: " + std::strerror(errno);
        if (n == static_cast<ssize_t>(sizeof buffer))
            return path + ": cannot open: " + std::strerror(ENAMETOOLONG);
        const std::string link(buffer, static_cast<std::size_t>(n));
        // A relative link is relative to the folder it stands in.
        target = link.starts_with('/') ? link : target.substr(0, target.rfind('/') + 1) + link;
    }
}

// The text of the open file `fd` (`path` for messages) to its end, at most
// PgnFile::MAX_BYTES, and its status in `st`; with `regular_only` anything
// but a regular file is refused. The file stays open.
std::optional<std::string> read_whole(int fd, const std::string& path, bool regular_only,
                                      std::string& text, struct stat& st) {
    if (fstat(fd, &st) != 0) return path + ": cannot read: " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return path + ": a folder, not a file";
    if (regular_only && !S_ISREG(st.st_mode)) return path + ": not a regular file";
    const std::string too_large = path + ": larger than 64 MiB";
    if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > PgnFile::MAX_BYTES)
        return too_large;
    char buffer[65536];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return std::nullopt;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return path + ": cannot read: " + std::strerror(errno);
        if (text.size() + static_cast<std::size_t>(n) > PgnFile::MAX_BYTES) return too_large;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The permission bits of a new file at `target` (`path` as given, for
// messages): what any program's output gets, 0666 less the umask. The file
// will be made in its folder: that must be there to write in, or every
// write would fail.
std::optional<std::string> new_file_mode(const std::string& path, const std::string& target,
                                         mode_t& mode) {
    const std::string folder = folder_of(target);
    struct stat dir {};
    if (stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
        return path + ": no such folder: " + folder;
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return path + ": cannot write in " + folder + ": " + std::strerror(errno);
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
    return std::nullopt;
}

} // namespace

std::optional<std::string> read_text(const std::string& path, std::string& text) {
    text.clear();
    struct stat st {};
    if (path == "-") return read_whole(STDIN_FILENO, "standard input", false, text, st);
    // Non-blocking, so that opening a FIFO returns at once (and is refused).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return path + ": cannot open: " + std::strerror(errno);
    const std::optional<std::string> error = read_whole(fd, path, true, text, st);
    close(fd);
    return error;
}

std::optional<std::string> open_output(const std::string& path, OutputFile& file) {
    file = OutputFile{};
    file.path = path;
    if (auto error = follow_links(path, file.target)) return error;
    struct stat st {};
    if (stat(file.target.c_str(), &st) != 0) {
        if (errno != ENOENT) return path + ": cannot open: " + std::strerror(errno);
        return new_file_mode(path, file.target, file.mode);
    }
    if (S_ISDIR(st.st_mode)) return path + ": a folder, not a file";
    if (!S_ISREG(st.st_mode)) return path + ": not a regular file";
    if (access(folder_of(file.target).c_str(), W_OK | X_OK) != 0)
        return path + ": cannot write in " + folder_of(file.target) + ": " + std::strerror(errno);
    file.mode = st.st_mode & 07777;
    return std::nullopt;
}

std::optional<std::string> replace_file(const OutputFile& file, std::string_view text) {
    // The temporary beside the file, hidden, so that the rename stays within
    // one file system.
    const std::string& target = file.target;
    const std::size_t slash = target.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::string temporary = target.substr(0, base) + "." + target.substr(base) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return file.path + ": not saved: cannot create a temporary file: " + std::strerror(errno);
    const auto failed = [&](const char* what, bool open) {
        const std::string message =
            file.path + ": not saved: " + what + ": " + std::strerror(errno);
        if (open) close(fd);
        unlink(temporary.c_str());
        return message;
    };
    if (fchmod(fd, file.mode) != 0) return failed("cannot set the permissions", true);
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed("cannot write", true);
        done += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0) return failed("cannot sync", true);
    if (close(fd) != 0) return failed("cannot write", false);
    if (rename(temporary.c_str(), target.c_str()) != 0)
        return failed("cannot replace the file", false);
    // The rename itself lasts once the folder is synced; the file is complete
    // either way, so a folder that cannot be synced changes nothing.
    const int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return std::nullopt;
}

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
        const auto [end, ec] =
            std::from_chars(fields[5].data(), fields[5].data() + fields[5].size(), number);
        if (ec == std::errc() && end == fields[5].data() + fields[5].size() && number >= 1 &&
            number <= 1000000)
            n.number = number;
    }
    return n;
}

std::string move_label(const Numbering& start, std::size_t index) {
    const std::size_t half = index + (start.black ? 1 : 0);
    return std::to_string(start.number + static_cast<long>(half / 2)) +
           (half % 2 == 0 ? "." : "...");
}

bool is_chess960(const PgnGame& game) {
    const std::string* variant = game.tag("Variant");
    if (variant == nullptr) return false;
    std::string name;
    for (const char c : *variant)
        if (c != ' ' && c != '-' && c != '_')
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "chess960" || name == "fischerandom" || name == "fischerrandom";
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
    set_tag("Result", token);
    result = std::move(token);
}

void PgnGame::add_move(std::string san) {
    moves.push_back(std::move(san));
    if (!notes.empty()) notes.emplace_back();
}

void PgnGame::drop_move() {
    if (moves.empty()) return;
    moves.pop_back();
    if (notes.size() > moves.size() + 1) notes.pop_back();
}

void PgnGame::add_note(std::string token) {
    if (notes.empty()) notes.resize(moves.size() + 1);
    notes.back().push_back(std::move(token));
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
    // A Chess960 game's variant before its position, as other programs write it.
    const bool chess960 = is_chess960(game);
    if (chess960) put_tag("Variant", *game.tag("Variant"));
    if (!game.fen.empty()) {
        put_tag("SetUp", "1");
        put_tag("FEN", game.fen);
    }
    for (const PgnTag& t : game.tags) {
        bool written = t.name == "SetUp" || t.name == "FEN" || (chess960 && t.name == "Variant");
        for (const std::string_view name : ROSTER) written |= t.name == name;
        if (!written) put_tag(t.name, t.value);
    }
    out += '\n';

    std::string line;
    const auto end_line = [&] {
        if (!line.empty()) out += line + '\n';
        line.clear();
    };
    // A token goes on the line when its first line fits there; a comment's
    // own line breaks stay.
    const auto put = [&](std::string_view token) {
        const std::size_t first = std::min(token.find('\n'), token.size());
        if (!line.empty() && line.size() + 1 + first > LINE_LIMIT) end_line();
        if (!line.empty()) line += ' ';
        line += token;
        if (const std::size_t last = line.rfind('\n'); last != std::string::npos) {
            out += line.substr(0, last + 1);
            line.erase(0, last + 1);
        }
    };
    const auto put_note = [&](const std::string& token) {
        if (token.starts_with('%')) {
            end_line();
            out += token + '\n';
        } else {
            put(token);
            if (token.starts_with(';')) end_line();
        }
    };
    // The note before move i; marks that begin the note after a move are
    // written on the move ("e5!?").
    const auto note = [&](std::size_t i) {
        return i < game.notes.size() ? std::span<const std::string>(game.notes[i])
                                     : std::span<const std::string>();
    };
    const auto on_move = [&](std::size_t i) {
        return i > 0 && !note(i).empty() && is_marks(note(i).front());
    };
    const Numbering start = numbering(game.fen);
    for (std::size_t i = 0; i <= game.moves.size(); ++i) {
        const std::span<const std::string> before = note(i).subspan(on_move(i) ? 1 : 0);
        for (const std::string& token : before) put_note(token);
        if (i == game.moves.size()) break;
        const std::string label = move_label(start, i);
        // A move of Black's is numbered where the movetext begins and after
        // a note.
        if (i == 0 || !before.empty() || !label.ends_with("...")) put(label);
        put(on_move(i + 1) ? game.moves[i] + note(i + 1).front() : game.moves[i]);
    }
    put(game.result);
    return out + line + "\n\n";
}

std::optional<std::string> read_pgn(std::string_view text, std::string_view name,
                                    engine::Engine& engine, std::vector<PgnGame>& games,
                                    std::vector<PgnSpan>* spans, LastGame last) {
    return Reader(text, name, engine, games, spans, last).run();
}

void play_out(const PgnGame& game, engine::Engine& engine) {
    engine.set_chess960(is_chess960(game));
    if (game.fen.empty())
        engine.new_game();
    else
        engine.set_fen(game.fen);
    for (const std::string& san : game.moves)
        if (const auto m = engine.find_san(san)) engine.play(*m);
}

std::optional<std::string> PgnFile::open(std::string path) {
    path_.clear();
    target_.clear();
    kept_.clear();
    unfinished_text_.clear();
    after_unfinished_.clear();
    end_mark_.clear();
    unfinished_.reset();
    // Saving renames a new file over the target, so that a link stays a link.
    std::string target;
    if (auto error = follow_links(path, target)) return error;
    // Non-blocking, so that opening a FIFO returns at once (and is refused).
    const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) return path + ": cannot open: " + std::strerror(errno);
        if (auto error = new_file_mode(path, target, mode_)) return error;
        path_ = std::move(path);
        target_ = std::move(target);
        return std::nullopt;
    }
    std::string text;
    struct stat st {};
    const std::optional<std::string> error = read_whole(fd, path, true, text, st);
    close(fd);
    if (error) return error;
    // The games saved go before the end-of-file mark, which stays the end.
    const std::size_t mark = end_mark(text);
    end_mark_ = text.substr(mark);
    text.resize(mark);

    std::vector<PgnGame> games;
    std::vector<PgnSpan> spans;
    // The games are checked on a position of their own, not the game's.
    const auto reader = std::make_unique<engine::Engine>();
    if (auto refused = read_pgn(text, path, *reader, games, &spans, LastGame::played_on))
        return refused;
    if (!games.empty() && games.back().result == "*") {
        // The game to play on: it is written anew after the games before it,
        // in the line ends it had.
        const PgnSpan span = spans.back();
        kept_ = text.substr(0, span.begin);
        unfinished_text_ = text.substr(span.begin);
        const std::size_t after = text.find_first_not_of(BLANKS, span.end);
        if (after != std::string::npos) after_unfinished_ = text.substr(after);
        line_end_ = line_end(unfinished_text_, true);
        if (line_end_.empty()) line_end_ = line_end(kept_, false);
        if (line_end_.empty()) line_end_ = "\n";
        unfinished_ = std::move(games.back());
    } else {
        kept_ = std::move(text);
    }
    mode_ = st.st_mode & 07777;
    path_ = std::move(path);
    target_ = std::move(target);
    return std::nullopt;
}

const PgnGame* PgnFile::unfinished() const {
    return unfinished_ ? &*unfinished_ : nullptr;
}

std::string PgnFile::game_text(const PgnGame& current) const {
    // A new game leaves no trace until it has a move or a result: a game
    // that ended before its first move (a flag fall) is a game.
    if (!unfinished_ && current.moves.empty() && current.result == "*") return {};
    // The unfinished game as it was read stays as it was.
    if (unfinished_ && current.moves == unfinished_->moves && current.notes == unfinished_->notes &&
        current.result == unfinished_->result)
        return unfinished_text_;
    std::string eol = unfinished_ ? line_end_ : line_end(kept_, false);
    if (eol.empty()) eol = "\n";
    std::string text = separator(kept_, eol);
    for (const char c : pgn_text(current)) {
        if (c == '\n')
            text += eol;
        else
            text += c;
    }
    return unfinished_ ? text + after_unfinished_ : text;
}

std::optional<std::string> PgnFile::save(const PgnGame& current) {
    if (path_.empty()) return std::string("no game record file is open");
    return replace_file({path_, target_, mode_}, kept_ + game_text(current) + end_mark_);
}

void PgnFile::keep_unfinished() {
    kept_ += unfinished_text_;
    unfinished_text_.clear();
    after_unfinished_.clear();
    unfinished_.reset();
}

void PgnFile::close_game(const PgnGame& current) {
    kept_ += game_text(current);
    unfinished_text_.clear();
    after_unfinished_.clear();
    unfinished_.reset();
}

} // namespace pgn

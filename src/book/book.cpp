#include "book/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace book {

namespace {

constexpr board::move NO_MOVE{{-1, -1, 0, 0}};

// The book answers while at most this many half-moves have been played.
constexpr int BOOK_PLIES = 25;

// The directory of the running executable with a trailing slash, or "" when
// the system does not tell.
std::string executable_dir() {
    char path[4096];
#if defined(__linux__)
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof path)) return {};
    path[n] = '\0';
#elif defined(__APPLE__)
    uint32_t size = sizeof path;
    if (_NSGetExecutablePath(path, &size) != 0) return {};
#else
    path[0] = '\0';
#endif
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, static_cast<size_t>(slash - path) + 1) : std::string();
}

// One more line continuing with `m`: counts it for its candidate, or appends
// a new one while the table has room.
void add_vote(Candidates& c, board::move m) {
    if (c.total_count == INT16_MAX) return;
    for (int k = 0; k < c.moves; ++k) {
        if (c.candidates[k].m.u() == m.u()) {
            ++c.candidates[k].count;
            ++c.total_count;
            return;
        }
    }
    if (c.moves == MAX_CANDIDATES) return;
    c.candidates[c.moves++] = {m, 1};
    ++c.total_count;
}

// Reads the book one line at a time into a buffer of 256 characters, within
// the bound on bytes read.
class LineReader {
  public:
    enum class Read : uint8_t { line, too_long, end };

    explicit LineReader(std::FILE* file) : file_(file) {}

    // The next line into `line`, its end of line kept when it fits: `line`;
    // a line of more than 255 characters, read to its end: `too_long`; the
    // end of the file, a read error or the bound reached: `end`.
    Read next(char (&line)[256]) {
        std::size_t n = 0;
        bool fits = true;
        for (;;) {
            if (left_ == 0) return Read::end;
            const int c = std::getc(file_);
            if (c == EOF) break;
            --left_;
            if (n < sizeof line - 1)
                line[n++] = static_cast<char>(c);
            else if (c != '\n')
                fits = false;
            if (c == '\n') break;
        }
        if (n == 0) return Read::end;
        line[n] = '\0';
        return fits ? Read::line : Read::too_long;
    }

  private:
    std::FILE* file_;
    long left_ = MAX_BOOK_BYTES;
};

} // namespace

int book_paths(std::string (&paths)[4]) {
    int n = 0;
    paths[n++] = BOOK_NAME;
    if (const std::string dir = executable_dir(); !dir.empty()) {
        paths[n++] = dir + BOOK_NAME;
        paths[n++] = dir + "../share/chess/" + BOOK_NAME;
    }
#ifdef CHESS_BOOK_DIR
    paths[n++] = std::string(CHESS_BOOK_DIR) + '/' + BOOK_NAME;
#endif
    return n;
}

Book::~Book() {
    close();
}

std::optional<std::string> Book::open() {
    std::string paths[4];
    const int n = book_paths(paths);
    std::optional<std::string> message = BOOK_MISSING;
    for (int i = 0; i < n && message; ++i) message = open_file(paths[i].c_str());
    return message;
}

std::optional<std::string> Book::open_file(const char* path) {
    close();
    random_.randomize();
    // Non-blocking, so that a FIFO or a device cannot hold the open up; only
    // a regular file is read.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return BOOK_MISSING;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return BOOK_MISSING;
    }
    file_ = fdopen(fd, "r");
    if (file_) return std::nullopt;
    ::close(fd);
    return BOOK_MISSING;
}

void Book::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

Candidates Book::find_candidates(board::Position& pos, Deadline deadline,
                                 const MoveFilter& allowed) {
    Candidates c;
    if (!file_ || !pos.game_from_start || pos.hply > BOOK_PLIES) return c;

    // The game so far, each move followed by one space: at most 25 moves of
    // at most five characters.
    char line[256];
    size_t length = 0;
    for (int i = 0; i < pos.hply; ++i) {
        const std::string text = board::move_str(pos.hist_dat[i].m.b);
        const size_t n = text.size();
        std::memcpy(line + length, text.data(), n);
        length += n;
        line[length++] = ' ';
    }
    line[length] = '\0';

    std::rewind(file_);
    LineReader reader(file_);
    char book_line[256];
    for (LineReader::Read read; (read = reader.next(book_line)) != LineReader::Read::end;) {
        if (std::chrono::steady_clock::now() > deadline) return Candidates{};
        if (read == LineReader::Read::too_long || !book_match(line, book_line)) continue;
        const int i = board::parse_move(pos, book_line + length);
        if (i < 0) continue;
        const board::move m = pos.gen_dat[i].m;
        if (allowed && !allowed(m)) continue;
        // A move that makemove refuses would be asked for again and again.
        if (!board::is_legal(pos, m.b)) continue;
        add_vote(c, m);
    }
    return c;
}

board::move Candidates::choose(int16_t r) const {
    if (total_count <= 0) return NO_MOVE;
    int j = r % total_count;
    for (int k = 0; k < moves; ++k) {
        j -= candidates[k].count;
        if (j < 0) return candidates[k].m;
    }
    return NO_MOVE;
}

board::move Book::book_move(board::Position& pos, Deadline deadline, const MoveFilter& allowed) {
    const Candidates c = find_candidates(pos, deadline, allowed);
    if (c.moves == 0) return NO_MOVE;
    return c.choose(random_.next());
}

int book_match(const char* s1, const char* s2) {
    for (; *s1; ++s1, ++s2)
        if (*s1 != *s2) return 0;
    return 1;
}

} // namespace book

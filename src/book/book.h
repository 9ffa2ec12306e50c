// The opening book: answers the first moves of a game from a text file of
// opening lines.
//
// Each line of the file is a sequence of moves from the initial position in
// coordinate text (e2e4, e7e8q; castling as the king's move), separated by
// single spaces. When the game so far is the beginning of a line, the move
// that follows is one vote; the answer is drawn at random, weighted by votes.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "board/position.h"
#include "board/random.h"

namespace book {

// The fixed name of the book file.
inline constexpr const char* BOOK_NAME = "book.txt";

// What open_book returns when no book file can be opened.
inline constexpr const char* BOOK_MISSING = "Opening book missing.\n";

// The most bytes one look-up reads: a file that never ends, or a huge one,
// cannot hold a move up.
inline constexpr long MAX_BOOK_BYTES = 4L << 20;

// When a look-up must have ended; one that runs out answers that the book has
// no move.
using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline NO_DEADLINE = Deadline::max();

// Where a book opens by default, in order: the current directory, beside
// the running executable, the data directory of an installation relative to
// the running executable (../share/chess/ from its directory), so that an
// installation moved to another prefix still finds it, and the data directory
// of the prefix the programs were built for.
int book_paths(std::string (&paths)[4]);

// 1 when s1 is a prefix of s2, else 0.
int book_match(const char* s1, const char* s2);

constexpr int MAX_CANDIDATES = 50;

struct candidate {
    board::move m; // the generated move of the first line that named it
    int16_t count; // lines that continue with it
};

// The candidate table of one look-up, in order of first appearance in the
// file; `moves` entries are in use and `total_count` is their counts' sum.
struct Candidates {
    candidate candidates[MAX_CANDIDATES];
    int16_t moves = 0;
    int16_t total_count = 0;

    // The candidate that the random value r (0 to 32767) picks, or a move
    // whose u() is -1 when the table is empty.
    board::move choose(int16_t r) const;
};

// The moves a look-up may answer with (a search restricted to some root
// moves); empty: every move.
using MoveFilter = std::function<bool(const board::move&)>;

// One open book file and the random generator that picks among its moves.
class Book {
  public:
    Book() = default;
    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    // Seeds the random generator from the clock and opens the first book
    // file of book_paths that can be opened. Returns the message for the
    // player when none can, else none. An open book is closed first.
    std::optional<std::string> open();

    // The same with the book at `path`: for tests, which use books of their
    // own. Only a regular file is a book, and opening never waits (a FIFO
    // would).
    std::optional<std::string> open_file(const char* path);

    // Closes the book file; afterwards the book gives no answers.
    void close();

    // The open book file, or nullptr.
    std::FILE* file() const { return file_; }

    // The generator book_move draws from.
    board::Random& random() { return random_; }

    // The book's move for the position, complete as generated, or a move
    // whose u() is -1 when the book has none. Needs ply 0 and the ply-0 list.
    // Answers only in a game played from the initial position with its whole
    // history, while at most 25 half-moves have been played, only when the
    // look-up ends by `deadline`, and only with a move that `allowed` accepts.
    board::move book_move(board::Position& pos, Deadline deadline = NO_DEADLINE,
                          const MoveFilter& allowed = {});

    // The parts of book_move, open to tests: reads the book for the position
    // into a candidate table. Only moves that makemove and `allowed` accept
    // are candidates (a line with another one gives no vote); a 51st distinct one, and a vote past the largest 16-bit
    // total, are ignored. A line longer than 255 characters is one line that
    // matches nothing. The scan ends after MAX_BOOK_BYTES as at the end of
    // the file; past `deadline` it ends with the table empty.
    Candidates find_candidates(board::Position& pos, Deadline deadline = NO_DEADLINE,
                               const MoveFilter& allowed = {});

  private:
    std::FILE* file_ = nullptr;
    board::Random random_;
};

} // namespace book

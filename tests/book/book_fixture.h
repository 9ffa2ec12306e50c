// Shared set-up for the book tests: book files of their own and games played
// from the initial position.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/fixture.h"
#include "book/book.h"

namespace book_test {

// A book file in the test's temporary directory, removed at the end.
class TempBook {
  public:
    explicit TempBook(const std::string& text, const std::string& name = "") {
        // Tests run in parallel processes: the process id keeps their files
        // apart (a caller's own name includes it).
        static int serial = 0;
        path_ = ::testing::TempDir() + (name.empty() ? "book_test_" + std::to_string(getpid()) +
                                                           "_" + std::to_string(serial++) + ".txt"
                                                     : name);
        write(text);
    }
    ~TempBook() { std::remove(path_.c_str()); }
    TempBook(const TempBook&) = delete;
    TempBook& operator=(const TempBook&) = delete;

    // Replaces the contents in place, as an editor saving the file would.
    void write(const std::string& text) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << text;
    }
    const char* path() const { return path_.c_str(); }

  private:
    std::string path_;
};

// The book the tests of a process read, and the candidate table of the last
// find_candidates.
inline book::Book& the_book() {
    static book::Book b;
    return b;
}
inline book::Candidates last_table;

using board_test::pos;

// Reads the book for the position into last_table; returns its moves.
inline int16_t find_candidates(book::Deadline deadline = book::NO_DEADLINE) {
    last_table = the_book().find_candidates(pos, deadline);
    return last_table.moves;
}

// Closes the book after every test.
class BookTest : public ::testing::Test {
  protected:
    void TearDown() override { the_book().close(); }
};

inline std::vector<std::string> split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The initial position, then the moves of `game` (space-separated text).
inline void start(const std::string& game) {
    board_test::set_up();
    board_test::play(split(game));
}

using Table = std::vector<std::pair<std::string, int>>;

// The candidate table as move texts and counts, in table order.
inline Table table() {
    Table t;
    for (int k = 0; k < last_table.moves; ++k)
        t.emplace_back(board::move_str(last_table.candidates[k].m.b),
                       last_table.candidates[k].count);
    return t;
}

inline int count_sum() {
    int sum = 0;
    for (int k = 0; k < last_table.moves; ++k) sum += last_table.candidates[k].count;
    return sum;
}

} // namespace book_test

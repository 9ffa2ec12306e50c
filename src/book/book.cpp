// Placeholder until the book reader lands: the book never answers.
#include "book/book.h"

namespace book {

const char* open_book() {
    return nullptr;
}

void close_book() {}

board::move book_move() {
    return board::move{{-1, -1, 0, 0}};
}

int book_match(const char* s1, const char* s2) {
    for (; *s1; ++s1, ++s2)
        if (*s1 != *s2) return 0;
    return 1;
}

} // namespace book

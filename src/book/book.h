// The opening book: answers the first moves of a game from a text file of
// opening lines.
#pragma once

#include "board/types.h"

namespace book {

// Seeds the random generator from the clock and opens the book file. Returns
// the message for the player when the file cannot be opened, else nullptr.
const char* open_book();

// Closes the book file; afterwards the book gives no answers.
void close_book();

// The book's move for the current position, complete as generated, or a move
// whose u() is -1 when the book has none. Needs ply 0 and the ply-0 list.
board::move book_move();

// 1 when s1 is a prefix of s2, else 0.
int book_match(const char* s1, const char* s2);

} // namespace book

// The openings of the self-play games: the lines of an opening book, and
// random legal plies drawn from a seeded generator, so that the games vary
// and a seed plays the same openings again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace datagen {

// The lines of an opening book, each its moves in coordinate text from the
// initial position.
using BookLines = std::vector<std::vector<std::string>>;

// Reads the lines of the book file at `path` (the opening book's format: a
// line of moves separated by blanks; empty lines are skipped). A move that
// is not legal where it stands, or a book without lines, is refused with
// the message naming the file and the line.
std::optional<std::string> read_book(const std::string& path, BookLines& lines);

// A draw from 0 to n - 1 (n > 0) from the generator `state`, which it steps.
int draw(uint64_t& state, int n);

// Plays an opening on `e` from the initial position: with `book` not empty,
// the first k moves of one of its lines (line and k drawn, k from 0 to the
// line's length), then `random_plies` or one more (drawn) legal moves drawn
// at random. Returns the half-moves played, or none when the game ended on
// the way (no legal move, or drawn by repetition or the fifty-move rule).
std::optional<int> play_opening(engine::Engine& e, const BookLines& book, int random_plies,
                                uint64_t& state);

} // namespace datagen

// chess-engine datagen: training data from the full search's games against
// itself, with the progress on standard error; and the check of a data file.
#pragma once

#include <string>
#include <vector>

namespace uci {

inline constexpr const char* DATAGEN_USAGE =
    "Usage: chess-engine datagen --out FILE [--append] [--games N] [--positions N]\n"
    "                            [--nodes N] [--threads N] [--seed S]\n"
    "                            [--random-plies N] [--book BOOK]\n"
    "       chess-engine datagen --check FILE\n"
    "Plays the full search against itself and writes the positions of its games to\n"
    "FILE, each with the search's score and the game's result, as training data for\n"
    "an evaluation network. The same seed, nodes and openings give the same file\n"
    "whatever the number of threads. Ctrl-C stops it with whole games written.\n"
    "  --out FILE         the data file; an existing one is refused unless --append\n"
    "  --append           adds to FILE (its records are checked first) or creates it\n"
    "  --games N          plays N games (1 to 10^12)\n"
    "  --positions N      stops after the game that brings the new positions to N\n"
    "                     (1 to 10^12); without either target it runs until stopped\n"
    "  --nodes N          searches each move to N nodes (1 to 10^9; 5000)\n"
    "  --threads N        plays N games at once, one a thread (1 to 256; every core)\n"
    "  --seed S           seeds the openings (0 to 2^64 - 1; 0)\n"
    "  --random-plies N   opens each game with N or N + 1 random legal moves\n"
    "                     (0 to 40; 8)\n"
    "  --book BOOK        first plays a random number of moves of a random line of\n"
    "                     BOOK (the opening book's format), then the random moves\n"
    "  --check FILE       reads FILE, checks every record and prints its figures\n";

// Runs datagen with `args`, the arguments after "datagen"; the exit status:
// 0 when the targets are reached (or the check finds the file sound), 2 for
// bad arguments or a file that cannot be used, 1 when a write fails or the
// check refuses the file, 128 + the signal when Ctrl-C or an end signal
// stopped it.
int datagen(const std::vector<std::string>& args);

} // namespace uci

// chess-engine analyse: every game of a PGN file analysed by the full search
// and written back annotated, with a summary of each side's play, its
// evaluation drawn as an SVG graph when asked, and the progress on standard
// error.
#pragma once

#include <string>
#include <vector>

namespace uci {

inline constexpr int DEFAULT_ANALYSIS_MOVETIME = 1000;

inline constexpr const char* ANALYSE_USAGE =
    "Usage: chess-engine analyse [--movetime MS | --depth N] [--threads N] [--output OUT.pgn]\n"
    "                            [--graph OUT.svg] FILE.pgn\n"
    "Analyses every game of FILE.pgn (- reads standard input) and writes it back in PGN\n"
    "with the evaluation after each move, the inaccuracies ($6), mistakes ($2) and\n"
    "blunders ($4) marked with the better move, and a summary of each side's play.\n"
    "  --movetime MS  search each position for MS milliseconds (1 to 2147483647; 1000)\n"
    "  --depth N      search each position to depth N (1 to 64) instead\n"
    "  --threads N    search on N threads (1 to 256; 1)\n"
    "  --output FILE  write the games to FILE, replaced whole, instead of standard output\n"
    "  --graph FILE   draw each game's evaluation over its moves in FILE, an SVG image\n"
    "                 (a name ending in .svg); with several games FILE-1.svg, FILE-2.svg ...\n";

// Runs the analysis with `args`, the arguments after "analyse"; the exit
// status: 0 when every game was analysed, 2 for bad arguments or a file
// that is refused, 1 when the output or a graph could not be written, 130 when Ctrl-C
// (or an end signal) stopped it.
int analyse(const std::vector<std::string>& args);

} // namespace uci

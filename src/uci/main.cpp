// The engine-protocol executable.
#include <cstdio>
#include <cstring>
#include <iostream>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "uci/analyse.h"
#include "uci/datagen.h"
#include "uci/uci.h"

namespace {

constexpr const char* usage =
    "Usage: chess-engine [bench | analyse [OPTION]... FILE.pgn | datagen [OPTION]... |\n"
    "                     --help | --version]\n"
    "Speaks the UCI engine protocol on standard input and output, for chess GUIs\n"
    "and tournament tools.\n"
    "  bench      runs the search benchmark and exits\n"
    "  analyse    analyses the games of a PGN file (chess-engine analyse --help)\n"
    "  datagen    makes training data from the engine's games against itself\n"
    "             (chess-engine datagen --help)\n"
    "  --help     shows this text\n"
    "  --version  shows the version\n";

// bench, --help and --version answer and succeed; analyse runs the analysis,
// datagen the self-play; any other argument is an error.
int answer_arguments(int argc, char** argv) {
    if (std::strcmp(argv[1], "analyse") == 0) {
        const std::vector<std::string> args(argv + 2, argv + argc);
        if (args.size() == 1 && args[0] == "--help") {
            std::fputs(uci::ANALYSE_USAGE, stdout);
            return 0;
        }
        return uci::analyse(args);
    }
    if (std::strcmp(argv[1], "datagen") == 0) {
        const std::vector<std::string> args(argv + 2, argv + argc);
        if (args.size() == 1 && args[0] == "--help") {
            std::fputs(uci::DATAGEN_USAGE, stdout);
            return 0;
        }
        return uci::datagen(args);
    }
    if (argc == 2 && std::strcmp(argv[1], "bench") == 0) {
        engine::Engine engine;
        engine.new_game();
        engine.set_search(uci::DEFAULT_SEARCH);
        std::cout << uci::bench_report(engine) << '\n' << std::flush;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("chess-engine 1.0");
        return 0;
    }
    std::fprintf(stderr, "chess-engine: unexpected argument '%s'\n%s", argv[1], usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) return answer_arguments(argc, argv);
    std::ios::sync_with_stdio(false);
    // The reader must not flush the output as it waits for input: the engine
    // thread writes it at the same time, and every line is flushed anyway.
    std::cin.tie(nullptr);
    uci::Protocol protocol(std::cout);
    protocol.run(std::cin);
    return 0;
}

// The engine-protocol executable.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/engine.h"
#include "uci/uci.h"

namespace {

constexpr const char* usage =
    "Usage: chess-engine [bench | --help | --version]\n"
    "Speaks the UCI engine protocol on standard input and output, for chess GUIs\n"
    "and tournament tools.\n"
    "  bench      runs the search benchmark and exits\n"
    "  --help     shows this text\n"
    "  --version  shows the version\n";

// bench, --help and --version answer and succeed; any other argument is an
// error.
int answer_arguments(int argc, char** argv) {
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

// The terminal chess game.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/conio.h"
#include "console/terminal.h"
#include "game/game.h"

namespace {

constexpr const char* usage =
    "Usage: chess\n"
    "Plays chess on an 80 x 25 terminal: against the computer, or both sides by hand.\n"
    "It takes no arguments; the keys are shown on the screen.\n";

// --help and --version answer and succeed; any other argument is an error.
int answer_arguments(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("chess 1.0");
        return 0;
    }
    std::fprintf(stderr, "chess: unexpected argument '%s'\n%s", argv[1], usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) return answer_arguments(argc, argv);
    console::Terminal terminal;
    int status;
    try {
        if (const std::string error = terminal.open(); !error.empty()) {
            std::fprintf(stderr, "chess: %s\n", error.c_str());
            return 1;
        }
        console::set_device(&terminal);
        console::set_end_flag(&engine::Engine::stop_flag());
        status = game::play();
    } catch (const console::Ended& end) {
        // An end signal, or the player leaving a window too small to play in:
        // the terminal is given back already.
        status = end.status;
    }
    console::set_device(nullptr);
    return status;
}

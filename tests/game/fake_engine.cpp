// A UCI engine that behaves as a test asks, for the tests of the game's client
// of other engines:
//   fake_engine DIR BEHAVIOUR [MOVE]
// DIR (or "-" for none) gets the file "pid" with its process id at the start
// and "log" with every line it reads. BEHAVIOUR:
//   play             answers `go` with "bestmove MOVE" (legal or not)
//   play-after-stop  answers `go` with "bestmove MOVE" once `stop` comes
//   exit-at-uci      ends when `uci` comes
//   mute-at-uci      never answers `uci`
//   exit-at-go       ends when `go` comes
//   mute-at-go       never answers `go`, nor ends at `quit` or at the end of
//                    its input: it waits to be killed
// Otherwise it answers `uci` (with its name, "Fake Engine", and one option,
// Hash) and `isready`, and ends at `quit` or at the end of its input.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

[[noreturn]] void wait_to_be_killed() {
    for (;;) pause();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fake_engine DIR BEHAVIOUR [MOVE]\n");
        return 2;
    }
    const std::string dir = argv[1], behaviour = argv[2], move = argc > 3 ? argv[3] : "";
    std::ofstream log;
    if (dir != "-") {
        std::ofstream(dir + "/pid") << getpid() << "\n";
        log.open(dir + "/log", std::ios::app);
    }
    const auto say = [](const std::string& line) { std::cout << line << std::endl; };
    bool searching = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        log << line << std::endl;
        const std::string command = line.substr(0, line.find(' '));
        if (command == "uci") {
            if (behaviour == "exit-at-uci") return 0;
            if (behaviour == "mute-at-uci") continue;
            say("id name Fake Engine");
            say("id author the tests");
            say("option name Hash type spin default 16 min 1 max 1024");
            say("uciok");
        } else if (command == "isready") {
            say("readyok");
        } else if (command == "go") {
            if (behaviour == "exit-at-go") return 0;
            if (behaviour == "mute-at-go") {
                // Whatever comes is logged and left unanswered.
                while (std::getline(std::cin, line)) log << line << std::endl;
                wait_to_be_killed();
            }
            searching = true;
            if (behaviour == "play") {
                say("info depth 3 seldepth 4 multipv 1 score cp -25 nodes 1234 nps 1000 time 56 "
                    "pv " +
                    move);
                say("bestmove " + move);
                searching = false;
            }
        } else if (command == "stop") {
            if (searching) say("bestmove " + move);
            searching = false;
        } else if (command == "quit") {
            return 0;
        }
    }
    return 0;
}

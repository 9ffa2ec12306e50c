// What the fake UCI engine (fake_engine.cpp) leaves in its folder: its
// process id and the lines it read.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fake_engine {

// The lines the engine read, in order.
inline std::vector<std::string> log(const std::filesystem::path& dir) {
    std::ifstream in(dir / "log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The engine's process id, 0 before it wrote it.
inline pid_t pid(const std::filesystem::path& dir) {
    std::ifstream in(dir / "pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// Whether the engine that wrote its id in `dir` is gone. It is no child of
// the test: whoever started it has waited for it.
inline bool gone(const std::filesystem::path& dir) {
    const pid_t p = pid(dir);
    return p > 0 && kill(p, 0) != 0 && errno == ESRCH;
}

} // namespace fake_engine

// Checks of what a program on a pseudo-terminal did to the terminal: its
// modes, what it shows, and the program's processor time and state.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <thread>

#include "support/pty_process.h"
#include "vt.h"

namespace console_test {

using test_support::PtyProcess;

inline bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

inline bool raw(const termios& t) {
    return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO) && (t.c_lflag & ISIG) &&
           !(t.c_iflag & ICRNL);
}

inline Vt shown(const std::string& output) {
    Vt vt;
    vt.feed(output);
    return vt;
}

// True once the terminal shows `text` at the start of `row`.
inline auto row_starts(int row, const std::string& text) {
    return [=](const std::string& out) { return shown(out).row_text(row).rfind(text, 0) == 0; };
}

// A run of cells in one row: the glyphs of `text` from `column`, on `bg`,
// in `fg` where the glyph is not blank.
struct Cells {
    int column, row;
    const char* text;
    int fg, bg;
};

inline void expect_cells(const Vt& vt, std::span<const Cells> runs) {
    for (const Cells& c : runs) {
        for (int i = 0; c.text[i]; ++i) {
            const auto& cell = vt.at(c.column + i, c.row);
            EXPECT_EQ(cell.glyph, std::string(1, c.text[i])) << c.column + i << "," << c.row;
            EXPECT_EQ(cell.bg, c.bg) << c.column + i << "," << c.row;
            if (cell.glyph != " ") {
                EXPECT_EQ(cell.fg, c.fg) << c.column + i << "," << c.row;
            }
        }
    }
}

inline void expect_given_back(const PtyProcess& p, bool modes = true) {
    if (modes) {
        EXPECT_TRUE(same_modes(p.modes(), p.original_modes()));
    }
    const Vt vt = shown(p.output());
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_FALSE(vt.alternate_screen());
    EXPECT_TRUE(vt.autowrap());
    EXPECT_TRUE(vt.default_colours());
    // A fresh line below the drawn screen, which scrolled up by one row.
    EXPECT_EQ(vt.column(), 1);
    EXPECT_EQ(vt.row(), 25);
    EXPECT_EQ(vt.row_text(25), std::string(80, ' '));
}

// The fields of /proc/PID/stat after the command name (which is in
// parentheses), or "" where the system does not tell.
inline std::string stat_fields(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return "";
    char text[1024];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    const char* p = std::strrchr(text, ')');
    return p ? p + 1 : "";
}

// The processor time (user and system) the process has used, in clock ticks;
// -1 where the system does not tell.
inline long cpu_ticks(pid_t pid) {
    // State is the first field, user and system time the 12th and 13th.
    long utime = 0, stime = 0;
    if (std::sscanf(stat_fields(pid).c_str(),
                    " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2)
        return -1;
    return utime + stime;
}

// The share of one processor the program uses over about a second of
// waiting for a key.
inline double idle_load(const PtyProcess& p) {
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    const auto before = std::chrono::steady_clock::now();
    const long used_before = cpu_ticks(p.pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long used = cpu_ticks(p.pid()) - used_before;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    return static_cast<double>(used) / static_cast<double>(ticks_per_second) / seconds;
}

// The process's state letter (R running, S sleeping, T stopped), or 0.
inline char process_state(pid_t pid) {
    const std::string fields = stat_fields(pid);
    return fields.size() > 1 && fields[0] == ' ' ? fields[1] : 0;
}

// Sends SIGCONT to a program that gave the terminal back at `suspended` in its
// output until it has come back (wrap off again) and painted the whole screen.
// A SIGCONT that comes before the program has stopped itself does nothing.
inline bool resumed_and_repainted(PtyProcess& p, std::size_t suspended) {
    return p.read_until([&](const std::string& out) {
        const std::size_t back = out.find("\x1b[?7l", suspended);
        if (back != std::string::npos) return out.find("\x1b[2J", back) != std::string::npos;
        p.signal_program(SIGCONT);
        return false;
    });
}

} // namespace console_test

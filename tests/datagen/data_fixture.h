// What the data tests share: a folder of their own for files, a file's bytes
// written and read, and a sample's position as FEN, for the engine to judge.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "datagen/format.h"
#include "support/files.h"

namespace data_test {

namespace fs = std::filesystem;
using test_support::read_file;

// Lets tests put raw bytes on disk and turn a decoded sample back into FEN, which an engine can
// load and compare with its own position. The folder exists from SetUp to TearDown, so paths under
// dir hold only while the test runs.
struct DataFolder : ::testing::Test {
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs of the same test apart.
        dir = fs::path(::testing::TempDir()) /
              ("datagen_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Replaces what the file held; the temporary stream closes within the statement, so callers can
// read back at once.
inline void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string fen_of(const datagen::Sample& s) {
    std::string fen;
    for (int row = 0; row < 8; ++row) {
        int empty = 0;
        for (int col = 0; col < 8; ++col) {
            // Square 0 is a8 and 63 is h1, the order FEN uses.
            const int code = s.board[static_cast<std::size_t>(8 * row + col)];
            if (code == datagen::NO_PIECE) {
                ++empty;
                continue;
            }
            if (empty > 0) fen += std::to_string(empty);
            empty = 0;
            const char letter = "PNBRQK"[code % 6];
            // Codes 6 to 11 are Black's: 9 % 6 = 3 picks 'R', lowered to 'r'.
            fen += code < 6 ? letter : static_cast<char>(letter - 'A' + 'a');
        }
        if (empty > 0) fen += std::to_string(empty);
        if (row < 7) fen += '/';
    }
    fen += s.side == 0 ? " w " : " b ";
    std::string castling;
    if (s.castling & 1) castling += 'K';
    if (s.castling & 2) castling += 'Q';
    if (s.castling & 4) castling += 'k';
    if (s.castling & 8) castling += 'q';
    fen += castling.empty() ? "-" : castling;
    if (s.ep < 0) {
        fen += " -";
    } else {
        fen += ' ';
        // Square 44 gives 'a' + 4 and '8' - 5: e3.
        fen += static_cast<char>('a' + s.ep % 8);
        fen += static_cast<char>('8' - s.ep / 8);
    }
    // Plies 0 and 1 both belong to move 1.
    return fen + " " + std::to_string(s.fifty) + " " + std::to_string(s.ply / 2 + 1);
}

} // namespace data_test

// The training data format: a 16-byte header, then one 32-byte record per
// position, all integers little-endian.
//
// Header: "CHSPDATA", u32 version (1), u32 record size (32).
// Record: u64 occupancy (bit i: square i, 0 = a8 ... 63 = h1); 32 nibbles,
// the piece codes (colour * 6 + kind) of the occupied squares in square
// order, low nibble first, unused ones 0; a flags byte (bit 0 the side to
// move, bits 1-4 the castling rights); the en-passant square or 255; the
// half-move clock clamped to 255; the game's result for White (0 lost, 1
// drawn, 2 won); i16 the search's score in centipawns for White; u16 the
// half-moves played before the position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/engine.h"

namespace datagen {

inline constexpr char MAGIC[8] = {'C', 'H', 'S', 'P', 'D', 'A', 'T', 'A'};
inline constexpr uint32_t VERSION = 1;
inline constexpr std::size_t HEADER_SIZE = 16;
inline constexpr std::size_t RECORD_SIZE = 32;

using Header = std::array<uint8_t, HEADER_SIZE>;
using RecordBytes = std::array<uint8_t, RECORD_SIZE>;

// The game's result for White, as a record keeps it.
inline constexpr int BLACK_WON = 0;
inline constexpr int DRAWN = 1;
inline constexpr int WHITE_WON = 2;

// A square without a piece in Sample::board.
inline constexpr int8_t NO_PIECE = -1;

// One record decoded.
struct Sample {
    // Per square (engine numbering), the piece code colour * 6 + kind, or
    // NO_PIECE.
    std::array<int8_t, 64> board;
    int side;     // engine::LIGHT or engine::DARK
    int castling; // the engine's castling bits
    int ep;       // the en-passant target square, -1 for none
    int fifty;    // the half-move clock, clamped to 255
    int result;   // BLACK_WON, DRAWN or WHITE_WON
    int16_t score;
    uint16_t ply;

    friend bool operator==(const Sample&, const Sample&) = default;
};

// The position of `e` as a sample, with `score`, `result` and `ply` as given.
Sample sample_of(const engine::Engine& e, int16_t score, int result, uint16_t ply);

Header header();
RecordBytes encode(const Sample& s);

// A fault in a file: its byte offset from the start of what was read, and
// what is wrong there.
struct Fault {
    std::size_t offset;
    std::string what;
};

// The fault of a header, offsets from its first byte; none when it is ours.
std::optional<Fault> check_header(const uint8_t* bytes);
// Decodes the record at `bytes` into `s`; the first fault it has (offsets
// from the record's first byte), with `s` undefined, when it is refused.
std::optional<Fault> decode(const uint8_t* bytes, Sample& s);

} // namespace datagen

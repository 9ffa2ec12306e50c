// The evaluation network: its weights as the network file holds them, read
// and checked from the file's bytes, and the score from the two first-layer
// sums (the accumulators) of a position.
//
// The file: the magic "CHNNUE01"; input count (768), hidden size H, QA, QB,
// SCALE and activation as little-endian u32; the i16 feature weights
// [768][H], feature biases [H] and output weights [2H] (the side to move's
// H, then the other side's); the i32 output bias; and the 64-bit FNV-1a of
// every byte before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "nnue/aligned.h"
#include "nnue/kernels.h"

namespace nnue {

inline constexpr int INPUTS = 768;
inline constexpr int MIN_HIDDEN = 16;
inline constexpr int MAX_HIDDEN = 2048;
// The hidden size is a whole number of the widest SIMD step (16 int16).
inline constexpr int HIDDEN_STEP = 16;
inline constexpr std::size_t HEADER_BYTES = 8 + 6 * 4;

// Activation codes of the file.
inline constexpr uint32_t CLIPPED_RELU = 0;
inline constexpr uint32_t SQUARED_CLIPPED_RELU = 1;

// The most pieces a board may hold (a position read from FEN may fill every
// square): the accumulator bound below counts that many.
inline constexpr int MAX_PIECES = 64;

// The name of the network file built into the program.
const char* embedded_name();

// The size of a network file of hidden size h.
constexpr std::size_t file_bytes(std::size_t h) {
    return HEADER_BYTES + 2 * (INPUTS * h + h + 2 * h) + 4 + 8;
}

// The 64-bit FNV-1a hash of bytes.
uint64_t fnv1a(std::span<const unsigned char> bytes);

class Network {
  public:
    // A network made from a file's bytes, or the message that names the
    // first fault found: besides the file's own rules (magic, input count,
    // hidden size, activation, size, checksum), weights the integer
    // inference could not sum without overflow are refused:
    //   - QA from 1 to 32767 (the activation's clamp is an int16), QB and
    //     SCALE from 1 to 2^31 - 1;
    //   - per hidden unit j, |bias[j]| + MAX_PIECES * max over the features
    //     of |w[f][j]| <= 32767, so that every accumulator of every board
    //     fits its int16;
    //   - QA * |output weight| <= 32767, so that the product of a clamped
    //     sum and its weight fits an int16 (kernels.h).
    static std::unique_ptr<Network> read(std::span<const unsigned char> bytes, std::string& error);
    // The same from a file; a file that cannot be read is a fault too.
    static std::unique_ptr<Network> read_file(const std::string& path, std::string& error);
    // The network built into the program (which its tests check, so that it
    // cannot fail in a program built and tested).
    static std::unique_ptr<Network> embedded(std::string& error);

    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    int hidden() const { return hidden_; }
    // The H weights of feature f, and the biases: an accumulator's start.
    const int16_t* feature(int f) const {
        return weights_.get() + static_cast<std::size_t>(f) * hidden_;
    }
    const int16_t* bias() const { return biases_.get(); }

    // The score in centipawns for the side to move from the accumulators
    // of the side to move (`us`) and of the other side, by `k`'s output
    // kernel. Exact: every kernel gives the same.
    int score(const int16_t* us, const int16_t* them, const Kernels& k) const;

  private:
    Network() = default;

    int hidden_ = 0;
    int32_t qa_ = 0, qb_ = 0, scale_ = 0;
    uint32_t activation_ = SQUARED_CLIPPED_RELU;
    // The iterations of an output kernel's int32 lanes before they are
    // widened (kernels.h).
    int lane_steps_ = 1;
    AlignedInt16 weights_, biases_, output_;
    int32_t output_bias_ = 0;
};

} // namespace nnue

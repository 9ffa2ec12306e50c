// Network files made by the tests: random weights within the bounds the
// engine accepts, or at them, in the file's layout with its checksum.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "nnue/network.h"

namespace nnue_test {

struct Shape {
    uint32_t hidden = 32;
    uint32_t qa = 255, qb = 64, scale = 400;
    uint32_t activation = nnue::SQUARED_CLIPPED_RELU;
    // The largest magnitudes drawn: first-layer weights and biases, output
    // weights, the output bias.
    int feature_max = 32767 / 65, output_max = 32767 / 255, bias_max = 100000;
    // Every output weight at output_max rather than drawn.
    bool outputs_at_max = false;
    uint32_t seed = 1;
};

inline void put_u32(std::vector<unsigned char>& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Writes the checksum of everything before the last 8 bytes into them.
inline void seal(std::vector<unsigned char>& b) {
    const uint64_t h = nnue::fnv1a({b.data(), b.size() - 8});
    for (int i = 0; i < 8; ++i) b[b.size() - 8 + i] = static_cast<unsigned char>(h >> (8 * i));
}

inline std::vector<unsigned char> network_bytes(const Shape& s) {
    std::vector<unsigned char> b(nnue::file_bytes(s.hidden));
    const char magic[] = "CHNNUE01";
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(magic[i]);
    const uint32_t head[] = {768, s.hidden, s.qa, s.qb, s.scale, s.activation};
    for (int i = 0; i < 6; ++i) put_u32(b, 8 + 4 * i, head[i]);
    std::mt19937 rng(s.seed);
    auto draw = [&rng](int most) {
        return static_cast<int16_t>(std::uniform_int_distribution<int>(-most, most)(rng));
    };
    std::size_t at = nnue::HEADER_BYTES;
    auto put16 = [&](int16_t v) {
        b[at++] = static_cast<unsigned char>(v & 0xFF);
        b[at++] = static_cast<unsigned char>((v >> 8) & 0xFF);
    };
    for (std::size_t i = 0; i < (768 + 1) * std::size_t{s.hidden}; ++i) put16(draw(s.feature_max));
    for (std::size_t i = 0; i < 2 * std::size_t{s.hidden}; ++i)
        put16(s.outputs_at_max ? static_cast<int16_t>(s.output_max) : draw(s.output_max));
    put_u32(
        b, at,
        static_cast<uint32_t>(std::uniform_int_distribution<int>(-s.bias_max, s.bias_max)(rng)));
    seal(b);
    return b;
}

inline std::unique_ptr<nnue::Network> network(const Shape& s) {
    std::string error;
    auto net = nnue::Network::read(network_bytes(s), error);
    EXPECT_TRUE(net) << error;
    return net;
}

} // namespace nnue_test

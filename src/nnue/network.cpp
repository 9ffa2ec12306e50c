/*
 * Turns the bytes of a network file into a Network and scores positions with it. read_file and
 * embedded both hand their bytes to read, which checks the header, length and checksum before it
 * parses a weight, then bounds the weights so that the integer kernels cannot overflow. score
 * relies on those bounds and checks nothing itself. A failed load returns a null pointer and
 * leaves the reason in error.
 */
#include "nnue/network.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace nnue {

namespace {

constexpr char MAGIC[8] = {'C', 'H', 'N', 'N', 'U', 'E', '0', '1'};
constexpr int64_t INT16_LIMIT = 32767;
constexpr int64_t INT32_LIMIT = 2147483647;

// Little-endian reads at a byte offset.
uint32_t u32_at(std::span<const unsigned char> b, std::size_t at) {
    // Built from shifts, so the value does not depend on the host's byte order. There is no bounds
    // check: callers must have checked the length.
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}
int16_t i16_at(std::span<const unsigned char> b, std::size_t at) {
    // The cast brings back the sign: bytes FF FF give -1.
    return static_cast<int16_t>(uint16_t{b[at]} | uint16_t{b[at + 1]} << 8);
}
uint64_t u64_at(std::span<const unsigned char> b, std::size_t at) {
    return uint64_t{u32_at(b, at)} | uint64_t{u32_at(b, at + 4)} << 32;
}

std::string number(uint64_t n) {
    return std::to_string(n);
}

// The embedded network's bytes (network_data.S).
extern "C" const unsigned char chess_network_begin[];
extern "C" const unsigned char chess_network_end[];

} // namespace

const char* embedded_name() {
    return CHESS_NETWORK;
}

uint64_t fnv1a(std::span<const unsigned char> bytes) {
    uint64_t h = 0xcbf29ce484222325u;
    for (const unsigned char c : bytes) {
        // FNV-1a mixes the byte in before multiplying; the other order is a different hash and
        // would reject existing files. The multiplication wraps modulo 2^64.
        h ^= c;
        h *= 0x100000001b3u;
    }
    return h;
}

std::unique_ptr<Network> Network::read(std::span<const unsigned char> b, std::string& error) {
    const std::size_t size = b.size();
    // Must come first, as the magic and field reads below assume a full 32-byte header.
    if (size < HEADER_BYTES) {
        error = "truncated: " + number(size) + " bytes, shorter than the header's " +
                number(HEADER_BYTES);
        return nullptr;
    }
    if (std::memcmp(b.data(), MAGIC, sizeof MAGIC) != 0) {
        error = "wrong magic at byte 0: not a network file (CHNNUE01)";
        return nullptr;
    }
    const uint32_t inputs = u32_at(b, 8), hidden = u32_at(b, 12), qa = u32_at(b, 16),
                   qb = u32_at(b, 20), scale = u32_at(b, 24), activation = u32_at(b, 28);
    if (inputs != INPUTS) {
        error = "wrong input count at byte 8: " + number(inputs) + ", not " + number(INPUTS);
        return nullptr;
    }
    if (hidden < MIN_HIDDEN || hidden > MAX_HIDDEN || hidden % HIDDEN_STEP != 0) {
        error = "wrong hidden size at byte 12: " + number(hidden) + ", not a multiple of " +
                number(HIDDEN_STEP) + " from " + number(MIN_HIDDEN) + " to " + number(MAX_HIDDEN);
        return nullptr;
    }
    if (activation != CLIPPED_RELU && activation != SQUARED_CLIPPED_RELU) {
        error = "unknown activation at byte 28: " + number(activation);
        return nullptr;
    }
    // For H = 16 this is 32 + 2 * (12288 + 16 + 32) + 12 = 24716 bytes. The hidden size is already
    // bounded here, so the result stays small.
    const std::size_t want = file_bytes(hidden);
    if (size < want) {
        error = "truncated: " + number(size) + " bytes, a network of hidden size " +
                number(hidden) + " has " + number(want);
        return nullptr;
    }
    if (size > want) {
        error = "wrong size: " + number(size) + " bytes, a network of hidden size " +
                number(hidden) + " has " + number(want);
        return nullptr;
    }
    // The hash covers the header too, so a damaged QA, QB or SCALE is reported as a checksum
    // mismatch before its range is looked at.
    const uint64_t stored = u64_at(b, want - 8);
    if (fnv1a(b.first(want - 8)) != stored) {
        error = "checksum mismatch at byte " + number(want - 8) + ": the file is damaged";
        return nullptr;
    }
    // Makes the int32 casts below lossless and keeps the divisors in score from being zero.
    if (qa < 1 || qa > INT16_LIMIT || qb < 1 || qb > INT32_LIMIT || scale < 1 ||
        scale > INT32_LIMIT) {
        error = "QA " + number(qa) + ", QB " + number(qb) + " or SCALE " + number(scale) +
                " out of range (QA 1 to 32767, QB and SCALE 1 to 2^31 - 1)";
        return nullptr;
    }

    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Network> net(new Network);
    const std::size_t h = hidden;
    net->hidden_ = static_cast<int>(hidden);
    net->qa_ = static_cast<int32_t>(qa);
    net->qb_ = static_cast<int32_t>(qb);
    net->scale_ = static_cast<int32_t>(scale);
    net->activation_ = activation;
    net->weights_ = allocate_int16(INPUTS * h);
    net->biases_ = allocate_int16(h);
    net->output_ = allocate_int16(2 * h);
    // One offset runs through the arrays in file order, so the loops must not be reordered. For H
    // = 16 the weights start at 32, the biases at 24608, the output weights at 24640 and the
    // output bias at 24704.
    std::size_t at = HEADER_BYTES;
    for (std::size_t i = 0; i < INPUTS * h; ++i, at += 2) net->weights_[i] = i16_at(b, at);
    for (std::size_t j = 0; j < h; ++j, at += 2) net->biases_[j] = i16_at(b, at);
    for (std::size_t j = 0; j < 2 * h; ++j, at += 2) net->output_[j] = i16_at(b, at);
    net->output_bias_ = static_cast<int32_t>(u32_at(b, at));

    // Every accumulator stays an int16: a board holds at most MAX_PIECES
    // pieces, so |acc[j]| <= |bias[j]| + MAX_PIECES * max_f |w[f][j]|.
    std::vector<int64_t> widest(h, 0);
    // Weights lie feature by feature, so unit j of feature f is at f * h + j. std::abs works on an
    // int here, so -32768 becomes 32768 without overflow.
    for (std::size_t f = 0; f < INPUTS; ++f)
        for (std::size_t j = 0; j < h; ++j)
            widest[j] = std::max<int64_t>(widest[j], std::abs(net->weights_[f * h + j]));
    for (std::size_t j = 0; j < h; ++j) {
        // A widest weight of 500 takes up 64 * 500 = 32000 and leaves 767 for the bias; 512 gives
        // 32768 and is refused even with a zero bias.
        if (std::abs(net->biases_[j]) + MAX_PIECES * widest[j] > INT16_LIMIT) {
            error = "feature weights of hidden unit " + number(j) +
                    " too large: an accumulator could overflow its int16";
            return nullptr;
        }
    }
    int64_t out_widest = 0;
    for (std::size_t j = 0; j < 2 * h; ++j)
        out_widest = std::max<int64_t>(out_widest, std::abs(net->output_[j]));
    // With QA 255 an output weight of 128 passes (32640) and 129 is refused (32895).
    if (qa * out_widest > INT16_LIMIT) {
        error = "output weight " + number(out_widest) + " too large for QA " + number(qa) +
                ": QA * |weight| must stay within 32767";
        return nullptr;
    }
    // One step of a SIMD output kernel adds to each int32 lane a pair of
    // products clamp * (clamp * w) (screlu), each at most qa * 32767, or
    // clamp * w (crelu), each at most 32767; lanes take as many steps as
    // keep them within 2^31 - 1, at least one (2 * 32767 * 32767 < 2^31).
    const int64_t m = qa * out_widest > 0 ? qa * out_widest : 1;
    // With QA 255 and a widest weight of 100, m is 25500: a squared step adds up to 13005000,
    // allowing 165 steps, and a plain one 51000, allowing 42107, capped below to 2048. The
    // fallback m = 1 avoids dividing by zero when all output weights are zero.
    const int64_t per_step = 2 * (activation == SQUARED_CLIPPED_RELU ? qa * m : m);
    const int64_t steps = INT32_LIMIT / per_step;
    net->lane_steps_ = static_cast<int>(steps > MAX_HIDDEN ? MAX_HIDDEN : steps);
    return net;
}

std::unique_ptr<Network> Network::read_file(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return nullptr;
    }
    // No network file is larger than the widest network's: reading stops
    // there, so that a huge file costs no more.
    std::vector<unsigned char> bytes(file_bytes(MAX_HIDDEN) + 1);
    // The buffer has one byte more than the widest network, so a longer file still shows up as a
    // wrong size instead of passing as an exact fit.
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case; badbit
    // alone marks a real read error.
    if (in.bad()) {
        error = "cannot read " + path;
        return nullptr;
    }
    // Cuts the buffer to the bytes received, so that read judges the file's own length; an empty
    // file is reported as truncated.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    std::unique_ptr<Network> net = read(bytes, error);
    if (!net) error = path + ": " + error;
    return net;
}

std::unique_ptr<Network> Network::embedded(std::string& error) {
    std::unique_ptr<Network> net = read(
        {chess_network_begin, static_cast<std::size_t>(chess_network_end - chess_network_begin)},
        error);
    if (!net) error = "the built-in network: " + error;
    return net;
}

int Network::score(const int16_t* us, const int16_t* them, const Kernels& k) const {
    const auto sum = activation_ == SQUARED_CLIPPED_RELU ? k.screlu : k.crelu;
    // The first H output weights belong to the side to move and the next H to the other side, so
    // swapping us and them changes the score.
    const int64_t v = sum(us, output_.get(), hidden_, qa_, lane_steps_) +
                      sum(them, output_.get() + hidden_, hidden_, qa_, lane_steps_);
    // With clamp * |w| <= 32767, |v| <= 2 * H * 32767 * qa for screlu (so
    // |v / qa| < 2^27) and 2 * H * 32767 < 2^27 for crelu; with the bias
    // within 2^31 and SCALE below 2^31 the product stays within 2^63.
    const int64_t x = (activation_ == SQUARED_CLIPPED_RELU ? v / qa_ : v) + output_bias_;
    // Multiplies before dividing to keep the fraction: with QA 255, QB 64 and SCALE 400, x = 8160
    // gives 3264000 / 16320 = 200, where dividing first would give 0.
    const int64_t cp = x * scale_ / (int64_t{qa_} * qb_);
    return static_cast<int>(cp > INT16_LIMIT ? INT16_LIMIT : cp < -INT16_LIMIT ? -INT16_LIMIT : cp);
}

} // namespace nnue

/*
 * Checks which network files the engine's reader takes and what it says of those it refuses. Valid
 * bytes come from network_bytes(); each entry of a table then spoils a fresh copy in one way, and
 * the reader must return nothing and name that fault. An entry that edits the header or the
 * weights seals the bytes again, so that the checksum is not the fault found. The last test goes
 * through a real file on disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "network_bytes.h"
#include "nnue/network.h"

namespace {

using nnue_test::network_bytes;
using nnue_test::put_u32;
using nnue_test::seal;
using nnue_test::Shape;
using Bytes = std::vector<unsigned char>;

TEST(Network, ReadsAFileOfEveryAllowedShape) {
    for (const uint32_t h : {16u, 32u, 256u, 2048u}) {
        Shape s;
        s.hidden = h;
        std::string error;
        const auto net = nnue::Network::read(network_bytes(s), error);
        ASSERT_TRUE(net) << error;
        EXPECT_EQ(net->hidden(), static_cast<int>(h));
    }
}

TEST(Network, TheBuiltInNetworkReads) {
    std::string error;
    const auto net = nnue::Network::embedded(error);
    ASSERT_TRUE(net) << error;
    // A lower limit, not an exact size, so a network of another size can be built in without
    // changing this test.
    EXPECT_GE(net->hidden(), 256);
}

// damage edits the bytes in place and may resize them; message is only a part of the expected
// error.
struct Refusal {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* message;
};

// A valid file changed one way, and the fault its message must name.
const Refusal refusals[] = {
    {"empty", [](Bytes& b) { b.clear(); }, "truncated: 0 bytes"},
    {"half a header", [](Bytes& b) { b.resize(20); }, "truncated: 20 bytes"},
    {"magic", [](Bytes& b) { b[7] = '2'; }, "wrong magic at byte 0"},
    {"input count", [](Bytes& b) { put_u32(b, 8, 769), seal(b); }, "wrong input count at byte 8"},
    {"hidden size not a multiple of 16", [](Bytes& b) { put_u32(b, 12, 40), seal(b); },
     "wrong hidden size at byte 12: 40"},
    {"hidden size too large", [](Bytes& b) { put_u32(b, 12, 4096), seal(b); },
     "wrong hidden size at byte 12: 4096"},
    {"hidden size zero", [](Bytes& b) { put_u32(b, 12, 0), seal(b); }, "wrong hidden size"},
    {"activation", [](Bytes& b) { put_u32(b, 28, 2), seal(b); },
     "unknown activation at byte 28: 2"},
    {"truncated", [](Bytes& b) { b.resize(b.size() - 1); }, "truncated: "},
    {"another hidden size's file", [](Bytes& b) { put_u32(b, 12, 16), seal(b); }, "wrong size: "},
    {"a byte too many", [](Bytes& b) { b.push_back(0); }, "wrong size: "},
    {"checksum", [](Bytes& b) { b[100] ^= 1; }, "checksum mismatch at byte"},
    {"QA zero", [](Bytes& b) { put_u32(b, 16, 0), seal(b); },
     "QA 0, QB 64 or SCALE 400 out of range"},
    {"QA too large", [](Bytes& b) { put_u32(b, 16, 40000), seal(b); }, "out of range"},
    {"QB zero", [](Bytes& b) { put_u32(b, 20, 0), seal(b); }, "out of range"},
    {"SCALE zero", [](Bytes& b) { put_u32(b, 24, 0), seal(b); }, "out of range"},
    {"an accumulator could overflow",
     [](Bytes& b) {
         // Hidden unit 3's weight of feature 5 at 600: 64 pieces of it pass 32767.
         const std::size_t at = nnue::HEADER_BYTES + 2 * (5 * 32 + 3);
         // Weights lie feature by feature, 32 to a row, low byte first: 600 is stored as 88, then
         // 2.
         b[at] = 600 & 0xFF, b[at + 1] = 600 >> 8;
         seal(b);
     },
     "feature weights of hidden unit 3 too large"},
    {"an output weight too large for QA",
     [](Bytes& b) {
         // The 768 feature rows and the row of biases come first, so this is output weight 7. 200
         // * 255 = 51000 passes 32767, while 128 * 255 = 32640 would not.
         const std::size_t at = nnue::HEADER_BYTES + 2 * (769 * 32 + 7);
         b[at] = 200, b[at + 1] = 0;
         seal(b);
     },
     "output weight 200 too large for QA 255"},
};

TEST(Network, RefusesADamagedFileNamingTheFault) {
    for (const Refusal& r : refusals) {
        // The default hidden size of 32 is what the offsets in the table count on.
        Bytes b = network_bytes(Shape{});
        r.damage(b);
        std::string error;
        EXPECT_FALSE(nnue::Network::read(b, error)) << r.name;
        EXPECT_NE(error.find(r.message), std::string::npos) << r.name << ": " << error;
    }
}

TEST(Network, ReadsAFileAndNamesItInItsRefusals) {
    const std::string path = ::testing::TempDir() + "network_test.nnue";
    Bytes b = network_bytes(Shape{});
    // Writes b as it is at the time of the call, replacing the old contents. The temporary stream
    // closes at the end of the statement, so the bytes are on file before read_file opens it.
    const auto write = [&] {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    write();
    std::string error;
    EXPECT_TRUE(nnue::Network::read_file(path, error)) << error;
    b.resize(b.size() / 2);
    write();
    EXPECT_FALSE(nnue::Network::read_file(path, error));
    // rfind from position 0 finds only a match at the very start, so the path must lead the
    // message.
    EXPECT_EQ(error.rfind(path + ": truncated: ", 0), 0u) << error;
    // A file far larger than any network is read no further than needed.
    b.assign(nnue::file_bytes(nnue::MAX_HIDDEN) * 2, 0);
    // The zeros are wrong in both magic and size; the magic must be the fault reported.
    write();
    EXPECT_FALSE(nnue::Network::read_file(path, error));
    EXPECT_NE(error.find("wrong magic"), std::string::npos) << error;
    std::remove(path.c_str());
    EXPECT_FALSE(nnue::Network::read_file(path, error));
    EXPECT_EQ(error, "cannot open " + path);
}

} // namespace

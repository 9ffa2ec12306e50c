// The training data format: a record's bytes worked out by hand, records of
// random games through encode and decode, the reader's refusal of every kind
// of damaged file with the offset of its fault, and the writer, which keeps
// whole records when a write fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <vector>

#include "data_fixture.h"
#include "datagen/data_file.h"
#include "datagen/format.h"
#include "engine/engine.h"
#include "support/guarded.h"

namespace {

using namespace data_test;
using datagen::RecordBytes;
using datagen::Sample;

std::string bytes_of(const RecordBytes& r) {
    return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

std::string header_bytes() {
    const datagen::Header h = datagen::header();
    return std::string(reinterpret_cast<const char*>(h.data()), h.size());
}

Sample sample_at(const std::string& fen, int16_t score, int result, uint16_t ply) {
    engine::Engine e;
    const auto error = e.set_fen(fen);
    EXPECT_FALSE(error) << *error;
    return datagen::sample_of(e, score, result, ply);
}

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string THREE = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";

// Reads `p`; the records seen and the refusal, if any.
std::pair<int, std::optional<std::string>> read_back(const fs::path& p) {
    int seen = 0;
    auto error = datagen::read_data(p.string(), [&](const Sample&) { ++seen; });
    return {seen, error};
}

} // namespace

TEST(DataFormat, HeaderAndStartPositionBytesAsWorkedOutByHand) {
    EXPECT_EQ(header_bytes(), std::string("CHSPDATA\x01\0\0\0\x20\0\0\0", 16));
    const RecordBytes r = datagen::encode(sample_at(START, 35, datagen::DRAWN, 0));
    const uint8_t expected[32] = {
        0xFF, 0xFF, 0,    0,    0, 0, 0xFF, 0xFF, // a8-h7 and a2-h1 occupied
        0x79, 0xA8, 0x8B, 0x97,                   // r n b q k b n r: 9 7 8 10 11 8 7 9
        0x66, 0x66, 0x66, 0x66,                   // eight black pawns, 6
        0x00, 0x00, 0x00, 0x00,                   // eight white pawns, 0
        0x13, 0x42, 0x25, 0x31,                   // R N B Q K B N R: 3 1 2 4 5 2 1 3
        0x1E,                                     // White to move, every castling right
        0xFF,                                     // no en-passant square
        0,    1,                                  // half-move clock, drawn
        0x23, 0x00, 0x00, 0x00,                   // score 35, ply 0
    };
    EXPECT_EQ(bytes_of(r), std::string(reinterpret_cast<const char*>(expected), 32));

    // Black to move after 1. e4, with a negative score and a ply past 255.
    const RecordBytes b =
        datagen::encode(sample_at("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b Kq e3 0 1", -300,
                                  datagen::BLACK_WON, 300));
    EXPECT_EQ(b[24], 1 | (1 | 8) << 1);
    EXPECT_EQ(b[25], 44); // e3
    EXPECT_EQ(b[27], 0);
    EXPECT_EQ(b[28] | b[29] << 8, 0x10000 - 300);
    EXPECT_EQ(b[30] | b[31] << 8, 300);
}

TEST(DataFormat, RecordsOfRandomGamesDecodeAsTheyWereEncoded) {
    engine::Engine e;
    uint64_t state = 7;
    int positions = 0, with_ep = 0;
    for (int game = 0; game < 20; ++game) {
        e.new_game();
        for (int ply = 0; ply < 150; ++ply) {
            const std::vector<engine::Move> moves = e.legal_moves();
            if (moves.empty() || e.outcome() != engine::Outcome::none) break;
            const auto score = static_cast<int16_t>(engine::splitmix64(state));
            const Sample s = datagen::sample_of(e, score, ply % 3, static_cast<uint16_t>(ply));
            Sample back{};
            const RecordBytes r = datagen::encode(s);
            const auto fault = datagen::decode(r.data(), back);
            ASSERT_FALSE(fault) << fault->what << " in " << e.fen();
            ASSERT_EQ(back, s) << e.fen();
            // The decoded position is the engine's own again.
            engine::Engine again;
            ASSERT_FALSE(again.set_fen(fen_of(back)));
            EXPECT_EQ(again.fen(), e.fen()) << "ply " << ply;
            ++positions;
            with_ep += s.ep >= 0;
            e.play(moves[engine::splitmix64(state) % moves.size()]);
        }
    }
    EXPECT_GT(positions, 1000);
    EXPECT_GT(with_ep, 10);
}

TEST_F(DataFolder, TheReaderRefusesADamagedFileWithTheOffsetOfItsFault) {
    // Three records: the initial position, a game's later one, three pieces.
    const std::string good =
        header_bytes() + bytes_of(datagen::encode(sample_at(START, 0, 1, 0))) +
        bytes_of(datagen::encode(sample_at(
            "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 20, 2, 6))) +
        bytes_of(datagen::encode(sample_at(THREE, 500, 2, 90)));
    ASSERT_EQ(good.size(), 16u + 3 * 32);
    const fs::path file = dir / "data.bin";
    write_bytes(file, good);
    EXPECT_EQ(read_back(file), std::make_pair(3, std::optional<std::string>()));

    // Record r starts at byte 16 + 32 r; the three-piece record's nibbles are
    // e8 (11), e2 (0), e1 (5).
    const auto set = [](std::size_t at, uint8_t value) {
        return [=](std::string& b) { b[at] = static_cast<char>(value); };
    };
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        std::string fault;
        int seen; // records read before the fault
    } cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "byte 0: the header is cut short (0 of 16", 0},
        {"header cut", [](std::string& b) { b.resize(10); },
         "byte 10: the header is cut short (10 of 16 bytes)", 0},
        {"magic", set(3, 'X'), "byte 0: not a training data file", 0},
        {"version", set(8, 2), "byte 8: version 2, not 1", 0},
        {"record size", set(12, 31), "byte 12: record size 31, not 32", 0},
        {"last record cut", [](std::string& b) { b.resize(b.size() - 5); },
         "byte 80: the last record is cut short (27 of 32 bytes)", 2},
        {"bytes past the last record", [](std::string& b) { b += "abc"; },
         "byte 112: the last record is cut short (3 of 32 bytes)", 3},
        {"only the header", [](std::string& b) { b.resize(16); }, "", 0},
        {"33 occupied squares", set(16 + 2, 0x01),
         "byte 16: record 0: 33 occupied squares, more than 32", 0},
        {"piece code 12", set(16 + 8, 0x7C), "byte 24: record 0: piece code 12 on a8", 0},
        {"piece code 15", set(16 + 32 + 23, 0x0F), "byte 71: record 1: piece code 15 on e1", 1},
        {"unused nibble", set(80 + 9, 0x05 | 0x10),
         "byte 89: record 2: unused piece nibble 3 is not 0", 2},
        {"unused nibble at the end", set(80 + 23, 0x40),
         "byte 103: record 2: unused piece nibble 31 is not 0", 2},
        {"a second White king", set(80 + 8, 0x5B), "byte 89: record 2: a second White king, on e1",
         2},
        {"a second Black king", set(80 + 8, 0xBB), "byte 88: record 2: a second Black king, on e2",
         2},
        {"no Black king", set(80 + 8, 0x0A), "byte 88: record 2: no Black king", 2},
        {"no White king", set(80 + 9, 0x04), "byte 88: record 2: no White king", 2},
        {"a pawn on the last rank", set(16 + 8, 0x76), "byte 24: record 0: a pawn on a8", 0},
        {"a pawn on the first rank", set(16 + 23, 0x01), "byte 39: record 0: a pawn on h1", 0},
        {"reserved flag bits", set(16 + 32 + 24, 0x3E),
         "byte 72: record 1: reserved flag bits set (flags 62)", 1},
        {"en passant on the fifth rank", set(16 + 25, 28),
         "byte 41: record 0: en-passant square 28 is neither 255 nor on the third or sixth rank",
         0},
        {"en passant off the board", set(80 + 25, 64), "byte 105: record 2: en-passant square 64",
         2},
        {"result 3", set(16 + 32 + 27, 3), "byte 75: record 1: result 3", 1},
    };
    for (const auto& c : cases) {
        std::string bad = good;
        c.damage(bad);
        write_bytes(file, bad);
        const auto [seen, error] = read_back(file);
        EXPECT_EQ(seen, c.seen) << c.name;
        if (c.fault.empty()) {
            EXPECT_FALSE(error) << c.name << ": " << *error;
            continue;
        }
        ASSERT_TRUE(error) << c.name;
        EXPECT_NE(error->find(file.string() + ": " + c.fault), std::string::npos)
            << c.name << ": " << *error;
    }

    // Sound values at the edges pass: en passant on the third and sixth
    // ranks, every castling right, result 2.
    for (const auto& [at, value] : {std::pair{16 + 25, 16}, {16 + 25, 47}, {16 + 27, 2}}) {
        std::string edge = good;
        set(static_cast<std::size_t>(at), static_cast<uint8_t>(value))(edge);
        write_bytes(file, edge);
        EXPECT_EQ(read_back(file).second, std::nullopt) << at << " " << value;
    }

    // What is no data file at all.
    EXPECT_NE(read_back(dir / "missing").second.value_or("").find("cannot open"),
              std::string::npos);
    EXPECT_NE(read_back(dir).second.value_or("").find("not a regular file"), std::string::npos);
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(read_back(fifo).second.value_or("").find("not a regular file"), std::string::npos);
}

TEST_F(DataFolder, TheWriterCreatesAppendsAndNeverReplaces) {
    const fs::path file = dir / "data.bin";
    const std::vector<RecordBytes> two = {datagen::encode(sample_at(START, 1, 1, 10)),
                                          datagen::encode(sample_at(THREE, 2, 2, 20))};
    {
        datagen::DataWriter w;
        ASSERT_FALSE(w.create(file.string()));
        ASSERT_FALSE(w.write(two));
        EXPECT_EQ(w.records(), 2u);
    }
    const std::string first = read_file(file);
    EXPECT_EQ(first, header_bytes() + bytes_of(two[0]) + bytes_of(two[1]));
    {
        datagen::DataWriter w;
        const auto error = w.create(file.string());
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, file.string() + ": exists already");
    }
    EXPECT_EQ(read_file(file), first);
    {
        datagen::DataWriter w;
        ASSERT_FALSE(w.append(file.string()));
        EXPECT_EQ(w.records(), 2u);
        ASSERT_FALSE(w.write({two.data(), 1}));
        EXPECT_EQ(w.records(), 3u);
    }
    EXPECT_EQ(read_file(file), first + bytes_of(two[0]));
    // Appending to a missing file creates it.
    {
        datagen::DataWriter w;
        ASSERT_FALSE(w.append((dir / "new.bin").string()));
        EXPECT_EQ(w.records(), 0u);
    }
    EXPECT_EQ(read_file(dir / "new.bin"), header_bytes());
    // A damaged file is refused as the reader refuses it, and kept.
    std::string damaged = first;
    damaged[8] = 9;
    write_bytes(file, damaged);
    {
        datagen::DataWriter w;
        const auto error = w.append(file.string());
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, file.string() + ": byte 8: version 9, not 1");
    }
    EXPECT_EQ(read_file(file), damaged);
}

TEST_F(DataFolder, AWriteThatFailsLeavesTheRecordsBeforeIt) {
    // A file size limit cuts the third record short: the file is cut back
    // to the two records before it.
    const fs::path file = dir / "data.bin";
    const int status = test_support::guarded([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 + 2 * 32 + 10, 16 + 2 * 32 + 10};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        datagen::DataWriter w;
        if (w.create(file.string())) return 11;
        const std::vector<RecordBytes> two(2, datagen::encode(sample_at(START, 0, 1, 9)));
        if (w.write(two)) return 12;
        const auto error = w.write(two);
        if (!error || error->find("cannot write") == std::string::npos) return 13;
        return w.records() == 2 ? 0 : 14;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fs::file_size(file), 16u + 2 * 32);
    EXPECT_EQ(read_back(file), std::make_pair(2, std::optional<std::string>()));
}

/*
 * Turns positions into 32-byte records and back, and makes and checks the file header. sample_of
 * takes a position from the engine, encode packs it, and decode unpacks it while refusing bytes
 * that break the format. encode checks nothing itself, so its caller must pass a valid sample.
 * Both directions share the field offsets and flag masks below, which have to change together with
 * VERSION, or older files would be misread.
 */
#include "datagen/format.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace datagen {

namespace {

constexpr int KINDS = 6;
constexpr int CODES = 2 * KINDS;
// Two nibbles to a byte, 32 pieces fill bytes 8 to 23, right up to the flags.
constexpr int MAX_PIECES = 32;
// Where the fields of a record start.
constexpr std::size_t PIECES_AT = 8;
constexpr std::size_t FLAGS_AT = 24;
constexpr std::size_t EP_AT = 25;
constexpr std::size_t FIFTY_AT = 26;
constexpr std::size_t RESULT_AT = 27;
constexpr std::size_t SCORE_AT = 28;
constexpr std::size_t PLY_AT = 30;
// The flags byte: the side to move, the castling rights above it, the rest
// reserved.
constexpr uint8_t SIDE_BIT = 1;
constexpr int CASTLING_SHIFT = 1;
constexpr uint8_t CASTLING_BITS = 0x0F;
// With the side in bit 0 and castling in bits 1 to 4 (0x0F << 1 = 0x1E), these three bits complete
// the byte.
constexpr uint8_t RESERVED_BITS = 0xE0;
constexpr uint8_t NO_EP = 255;
constexpr int MAX_FIFTY = 255;

// Shifting out the low byte first gives the same file on any machine: a uint32_t 32 becomes 20 00
// 00 00 in hex. A negative value is sign-extended, so an int16_t -2 becomes FE FF.
template <typename T> void put(uint8_t* at, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

template <typename T> T get(const uint8_t* at) {
    uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
    // Narrowing to T brings the sign back: FE FF is 0xFFFE, which as int16_t is -2.
    return static_cast<T>(v);
}

// Row 0 is the eighth rank and row 7 the first, as square 0 is a8.
int row(int square) {
    return square / 8;
}

std::string name(int square) {
    char text[2];
    engine::square_text(square, text);
    // The length is passed because `text` has no room for a terminating null.
    return {text, 2};
}

} // namespace

Sample sample_of(const engine::Engine& e, int16_t score, int result, uint16_t ply) {
    Sample s{};
    for (int sq = 0; sq < 64; ++sq)
        s.board[sq] = e.color(sq) == engine::EMPTY
                          ? NO_PIECE
                          : static_cast<int8_t>(e.color(sq) * KINDS + e.piece(sq));
    s.side = e.side();
    s.castling = e.castling();
    s.ep = e.ep_square();
    s.fifty = std::min(e.fifty(), MAX_FIFTY);
    s.result = result;
    s.score = score;
    s.ply = ply;
    return s;
}

Header header() {
    Header h{};
    std::memcpy(h.data(), MAGIC, sizeof MAGIC);
    put<uint32_t>(h.data() + 8, VERSION);
    put<uint32_t>(h.data() + 12, RECORD_SIZE);
    return h;
}

RecordBytes encode(const Sample& s) {
    RecordBytes r{};
    uint64_t occupancy = 0;
    int n = 0;
    // encode and decode must walk the squares in the same order, since a nibble's square is known
    // only by its rank among the occupied ones.
    for (int sq = 0; sq < 64; ++sq) {
        if (s.board[sq] == NO_PIECE) continue;
        occupancy |= uint64_t{1} << sq;
        // The fourth piece (n = 3) goes to the high nibble of byte 8 + 1 = 9, so code 7 adds 0x70.
        // The bytes start at 0, which the OR relies on. More than 32 pieces would run into the
        // flags.
        r[PIECES_AT + n / 2] |= static_cast<uint8_t>(s.board[sq] << (4 * (n % 2)));
        ++n;
    }
    put<uint64_t>(r.data(), occupancy);
    r[FLAGS_AT] = static_cast<uint8_t>((s.side & SIDE_BIT) |
                                       ((s.castling & CASTLING_BITS) << CASTLING_SHIFT));
    r[EP_AT] = s.ep < 0 ? NO_EP : static_cast<uint8_t>(s.ep);
    r[FIFTY_AT] = static_cast<uint8_t>(std::clamp(s.fifty, 0, MAX_FIFTY));
    r[RESULT_AT] = static_cast<uint8_t>(s.result);
    put<int16_t>(r.data() + SCORE_AT, s.score);
    put<uint16_t>(r.data() + PLY_AT, s.ply);
    return r;
}

std::optional<Fault> check_header(const uint8_t* bytes) {
    // The magic comes first, so that a foreign file is not reported as one of another version. The
    // caller must supply all 16 bytes.
    if (std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0)
        return Fault{0, "not a training data file (its first 8 bytes are not \"CHSPDATA\")"};
    if (const uint32_t v = get<uint32_t>(bytes + 8); v != VERSION)
        return Fault{8, "version " + std::to_string(v) + ", not " + std::to_string(VERSION)};
    if (const uint32_t size = get<uint32_t>(bytes + 12); size != RECORD_SIZE)
        return Fault{12, "record size " + std::to_string(size) + ", not " +
                             std::to_string(RECORD_SIZE)};
    return std::nullopt;
}

std::optional<Fault> decode(const uint8_t* bytes, Sample& s) {
    const uint64_t occupancy = get<uint64_t>(bytes);
    const int pieces = std::popcount(occupancy);
    // Tested before any nibble is read, so that n stays below 32 and nibble() within the piece
    // bytes.
    if (pieces > MAX_PIECES)
        return Fault{0, std::to_string(pieces) + " occupied squares, more than 32"};
    s.board.fill(NO_PIECE);
    int kings[2] = {0, 0};
    const auto nibble = [&](int n) { return (bytes[PIECES_AT + n / 2] >> (4 * (n % 2))) & 0x0F; };
    int n = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if ((occupancy >> sq & 1) == 0) continue;
        const int code = nibble(n);
        const std::size_t at = PIECES_AT + static_cast<std::size_t>(n / 2);
        const std::string square = name(sq);
        // Has to precede the king count: a code below 12 keeps code / KINDS at 0 or 1, the bounds
        // of `kings`.
        if (code >= CODES) return Fault{at, "piece code " + std::to_string(code) + " on " + square};
        const int kind = code % KINDS;
        if (kind == engine::PAWN && (row(sq) == 0 || row(sq) == 7))
            return Fault{at, "a pawn on " + square};
        if (kind == engine::KING && ++kings[code / KINDS] > 1)
            return Fault{at, std::string("a second ") + (code < KINDS ? "White" : "Black") +
                                 " king, on " + square};
        s.board[sq] = static_cast<int8_t>(code);
        ++n;
    }
    // Goes on from the n the squares ended with: with 30 pieces, nibbles 30 and 31, both in byte
    // 23, must be 0.
    for (; n < MAX_PIECES; ++n)
        if (nibble(n) != 0)
            return Fault{PIECES_AT + static_cast<std::size_t>(n / 2),
                         "unused piece nibble " + std::to_string(n) + " is not 0"};
    for (int c = 0; c < 2; ++c)
        if (kings[c] == 0)
            return Fault{PIECES_AT, std::string("no ") + (c == 0 ? "White" : "Black") + " king"};

    const uint8_t flags = bytes[FLAGS_AT];
    if ((flags & RESERVED_BITS) != 0)
        return Fault{FLAGS_AT, "reserved flag bits set (flags " + std::to_string(flags) + ")"};
    s.side = flags & SIDE_BIT;
    s.castling = (flags >> CASTLING_SHIFT) & CASTLING_BITS;
    const uint8_t ep = bytes[EP_AT];
    // Rows 2 and 5 are squares 16 to 23 and 40 to 47. Whether a pawn stands to match is not
    // checked.
    if (ep != NO_EP && (ep >= 64 || (row(ep) != 2 && row(ep) != 5)))
        return Fault{EP_AT, "en-passant square " + std::to_string(ep) +
                                " is neither 255 nor on the third or sixth rank"};
    s.ep = ep == NO_EP ? -1 : ep;
    s.fifty = bytes[FIFTY_AT];
    s.result = bytes[RESULT_AT];
    if (s.result > WHITE_WON) return Fault{RESULT_AT, "result " + std::to_string(s.result)};
    s.score = get<int16_t>(bytes + SCORE_AT);
    s.ply = get<uint16_t>(bytes + PLY_AT);
    return std::nullopt;
}

} // namespace datagen

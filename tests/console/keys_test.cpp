// Decoding the bytes a terminal sends into key codes.
#include <gtest/gtest.h>

#include <vector>

#include "console/keys.h"

using namespace console;

namespace {

// Second code of the pair 0, X, which stands for input that is recognised as a key or sequence but
// has no code of its own.
constexpr int16_t X = SCAN_OTHER;

// Feeds the chunks at the given times, lets the Esc wait run out after the
// last, and returns every code.
std::vector<int16_t> decode(const std::vector<std::pair<std::string, int64_t>>& chunks) {
    KeyDecoder d;
    std::vector<int16_t> out;
    // Takes codes until the decoder has none ready. Bytes that may still grow into a sequence stay
    // inside it.
    const auto drain = [&] {
        while (const auto c = d.next()) out.push_back(*c);
    };
    int64_t now = 0;
    for (const auto& [bytes, at] : chunks) {
        now = at;
        // Expiry comes before the new bytes. Otherwise an Esc whose wait has run out would join
        // them: "[A" arriving too late must give 27, '[', 'A' and not an arrow.
        d.expire(now);
        drain();
        d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now);
        drain();
    }
    // Nothing follows the last chunk, so the full wait is added to its time to bring out a lone
    // Esc or an unfinished sequence.
    d.expire(now + KeyDecoder::ESC_WAIT_MS);
    drain();
    return out;
}

std::vector<int16_t> decode(const std::string& bytes) {
    return decode({{bytes, 0}});
}

using Codes = std::vector<int16_t>;

TEST(Keys, PlainKeys) {
    EXPECT_EQ(decode("ab r"), (Codes{'a', 'b', ' ', 'r'}));
    // These letters have the values 72, 75, 77 and 80, the same as the scan codes of the four
    // arrows. The 0 in front of a scan code is what tells them apart.
    EXPECT_EQ(decode("HKMP"), (Codes{'H', 'K', 'M', 'P'}));
    EXPECT_EQ(decode("\r\n"), (Codes{13, 13}));
    EXPECT_EQ(decode("\x7f\b\t"), (Codes{8, 8, 9}));
    EXPECT_EQ(decode(std::string("\x01\x04", 2)), (Codes{1, 4}));
    // A typed NUL gives a single 0 with no scan code after it. The string is built by length
    // because a literal would end at the NUL.
    EXPECT_EQ(decode(std::string(1, '\0')), (Codes{0}));
}

TEST(Keys, ArrowsInEveryForm) {
    const struct {
        const char* bytes;
        int16_t scan;
    } cases[] = {
        {"\x1b[A", SCAN_UP},      {"\x1b[B", SCAN_DOWN},   {"\x1b[C", SCAN_RIGHT},
        {"\x1b[D", SCAN_LEFT},    {"\x1bOA", SCAN_UP},     {"\x1bOB", SCAN_DOWN},
        {"\x1bOC", SCAN_RIGHT},   {"\x1bOD", SCAN_LEFT},   {"\x1b[1;5A", SCAN_UP},
        {"\x1b[1;2D", SCAN_LEFT}, {"\x1bO5C", SCAN_RIGHT},
    };
    // The message skips the first byte, the Esc, so that a failure does not send a live sequence
    // to the terminal running the tests.
    for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), (Codes{0, c.scan})) << c.bytes + 1;
    EXPECT_EQ(decode("\x1b[A\x1b[B\x1bOCq"), (Codes{0, 72, 0, 80, 0, 77, 'q'}));
}

// Numbered function keys have gaps: 15 gives 63, and the next code, 64, belongs to 17. A modifier
// such as ";5" is dropped, so the key reports the same scan code as without it.
TEST(Keys, OtherKeysGetTheirPcScanCodes) {
    const struct {
        const char* bytes;
        int16_t scan;
    } cases[] = {
        {"\x1b[H", SCAN_HOME},   {"\x1b[F", SCAN_END},
        {"\x1bOH", SCAN_HOME},   {"\x1bOF", SCAN_END},
        {"\x1b[1~", SCAN_HOME},  {"\x1b[2~", SCAN_INS},
        {"\x1b[3~", SCAN_DEL},   {"\x1b[4~", SCAN_END},
        {"\x1b[5~", SCAN_PGUP},  {"\x1b[6~", SCAN_PGDN},
        {"\x1b[7~", SCAN_HOME},  {"\x1b[8~", SCAN_END},
        {"\x1bOP", 59},          {"\x1bOQ", 60},
        {"\x1bOR", 61},          {"\x1bOS", 62},
        {"\x1b[[A", 59},         {"\x1b[[E", 63},
        {"\x1b[11~", 59},        {"\x1b[15~", 63},
        {"\x1b[17~", 64},        {"\x1b[21~", 68},
        {"\x1b[23~", SCAN_F11},  {"\x1b[24~", SCAN_F12},
        {"\x1b[1;2P", 59},       {"\x1b[Z", SCAN_SHIFT_TAB},
        {"\x1b[3;5~", SCAN_DEL},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), (Codes{0, c.scan})) << c.bytes + 1;
    // The keypad's Enter gives the plain code 13, without a leading 0.
    EXPECT_EQ(decode("\x1bOM"), (Codes{13}));
}

// One unknown sequence must give one pair, with no tail left over as typed letters. The end
// differs by form: "[M" takes three more bytes, "[[" takes one, and Esc before a UTF-8 character
// takes the whole character.
TEST(Keys, UnknownSequencesAreSwallowedWhole) {
    const char* cases[] = {
        "\x1b[99~",     "\x1b[200~", "\x1b[<0;12;5M", "\x1b[<0;12;5m",    "\x1b[M !!", "\x1b[?1;2c",
        "\x1b[12;40R",  "\x1b[E",    "\x1b[1 q",      "\x1b[[Z",          "\x1bOj",    "\x1bx",
        "\x1b\xc3\xa9", "\xc3\xa9",  "\xe2\x82\xac",  "\xf0\x9f\x98\x80", "\x1b[I",    "\x1b[O",
    };
    for (const char* c : cases) EXPECT_EQ(decode(c), (Codes{0, X})) << c + 1;
    // Decoding starts afresh right after the swallowed part: "z" is a key again, and Esc takes the
    // "x" but leaves the "y".
    EXPECT_EQ(decode("\x1b[99~z\x1bxy"), (Codes{0, X, 'z', 0, X, 'y'}));
}

TEST(Keys, BrokenInputIsHarmless) {
    EXPECT_EQ(decode("\x80q"), (Codes{0, X, 'q'}));           // stray continuation byte
    EXPECT_EQ(decode("\xc3q"), (Codes{0, X, 'q'}));           // lead byte without its follower
    EXPECT_EQ(decode("\x1b[12\x1b[A"), (Codes{0, X, 0, 72})); // a sequence cut by another
    EXPECT_EQ(decode("\x1b[1;"), (Codes{0, X}));              // never finished
    // Far too long for a key: dropped, and so is the rest of it when it comes.
    const std::string endless = "\x1b[" + std::string(100, '1');
    // The overlong sequence is reported once. The decoder then keeps dropping bytes up to the
    // final "~", even from a later read, so "k" is the next key.
    EXPECT_EQ(decode({{endless, 0}, {"111;1~k", 5}}), (Codes{0, X, 'k'}));
}

TEST(Keys, LoneEscWaitsForAFollowingByte) {
    KeyDecoder d;
    const uint8_t esc = 0x1b;
    d.feed(&esc, 1, 1000);
    EXPECT_FALSE(d.next());
    EXPECT_EQ(d.wait_ms(1000), KeyDecoder::ESC_WAIT_MS);
    // The wait counts down from the time the Esc was fed. One millisecond before the end it is
    // still held back, and at exactly the limit it becomes a key. With nothing pending, the answer
    // is -1.
    EXPECT_EQ(d.wait_ms(1000 + KeyDecoder::ESC_WAIT_MS - 1), 1);
    d.expire(1000 + KeyDecoder::ESC_WAIT_MS - 1);
    EXPECT_FALSE(d.next());
    d.expire(1000 + KeyDecoder::ESC_WAIT_MS);
    EXPECT_EQ(d.next(), KEY_ESC);
    EXPECT_FALSE(d.next());
    EXPECT_EQ(d.wait_ms(5000), -1);
}

TEST(Keys, EscThenAKeyAfterTheWait) {
    EXPECT_EQ(decode({{"\x1b", 0}, {"[A", KeyDecoder::ESC_WAIT_MS + 5}}), (Codes{27, '[', 'A'}));
    EXPECT_EQ(decode({{"\x1b", 0}, {"q", 200}}), (Codes{27, 'q'}));
    EXPECT_EQ(decode("\x1b\x1b"), (Codes{27, 27}));
    // The second Esc shows that the first was a key by itself, and then starts the arrow's
    // sequence.
    EXPECT_EQ(decode("\x1b\x1b[A"), (Codes{27, 0, 72}));
}

TEST(Keys, SequencesSplitOverReads) {
    EXPECT_EQ(decode({{"\x1b", 0}, {"[A", 10}}), (Codes{0, 72}));
    EXPECT_EQ(decode({{"\x1b[", 0}, {"A", 10}}), (Codes{0, 72}));
    EXPECT_EQ(decode({{"\x1bO", 0}, {"D", 30}}), (Codes{0, 75}));
    // The sequence survives two breaks, and its pieces still make a single key.
    EXPECT_EQ(decode({{"\x1b[1", 0}, {";5", 20}, {"C", 40}}), (Codes{0, 77}));
    EXPECT_EQ(decode({{"\x1b[2", 0}, {"4~", 10}}), (Codes{0, SCAN_F12}));
    // The first byte announces a character of three bytes, so two of them are held until the third
    // comes.
    EXPECT_EQ(decode({{"\xe2\x82", 0}, {"\xac", 10}}), (Codes{0, X}));
    // The three bytes after "[M" are counted across reads: two come in the second chunk and one in
    // the third, which leaves "x" as a key.
    EXPECT_EQ(decode({{"\x1b[M", 0}, {" !", 5}, {"!x", 10}}), (Codes{0, X, 'x'}));
}

TEST(Keys, EndOfInputFinishesWhatIsLeft) {
    KeyDecoder d;
    const std::string bytes = "a\x1b";
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
    EXPECT_EQ(d.next(), 'a');
    EXPECT_FALSE(d.next());
    // No more bytes can come, so the held Esc is released at once, without the clock reaching its
    // limit.
    d.finish();
    EXPECT_EQ(d.next(), KEY_ESC);
}

TEST(Keys, CtrlLAsksForARepaint) {
    // The hex escape ends before "q", which is no hex digit, so the input is byte 12 and then a
    // letter. The repaint request is one code, with no 0 before it.
    EXPECT_EQ(decode("\x0cq"), (Codes{REPAINT, 'q'}));
}

} // namespace

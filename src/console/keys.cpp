/*
 * Turns terminal bytes into key codes in two steps: parse reads one key at a given place and says
 * how many bytes it took, and decode walks the pending bytes with it and queues the codes for
 * next. A sequence cut off by the end of the bytes stays pending and is parsed again from its
 * start when more come. The caller has to keep time: wait_ms tells how long it may wait, and
 * expire then settles what is still unfinished.
 */
#include "console/keys.h"

namespace console {

namespace {

constexpr uint8_t ESC = 0x1b;

// One decoded key: how many bytes it took (0: the bytes so far are the
// start of a sequence that is not finished) and its code, or its scan code
// when `extended`.
struct Key {
    std::size_t length;
    int16_t code;
    bool extended;
};

constexpr Key unfinished{0, 0, false};

Key other(std::size_t length) {
    return {length, SCAN_OTHER, true};
}

Key scan(std::size_t length, int16_t code) {
    return {length, code, true};
}

bool is_parameter(uint8_t b) {
    return b >= 0x30 && b <= 0x3F;
}
bool is_intermediate(uint8_t b) {
    return b >= 0x20 && b <= 0x2F;
}
bool is_final(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}

// Unsigned, because char may be signed and bytes from 0x80 up would then fail the range tests.
uint8_t byte_at(const std::string& s, std::size_t i) {
    return static_cast<uint8_t>(s[i]);
}

// A character of two to four bytes in UTF-8 starting at `i`.
Key utf8(const std::string& s, std::size_t i) {
    const uint8_t lead = byte_at(s, i);
    std::size_t follow = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        follow = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
        follow = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
        follow = 3;
    else
        return other(1);
    for (std::size_t k = 1; k <= follow; ++k) {
        if (i + k >= s.size()) return unfinished;
        // The byte that does not fit is not counted, so it is parsed next as a key of its own:
        // 0xC3 followed by 'a' gives SCAN_OTHER and then 'a'.
        if ((byte_at(s, i + k) & 0xC0) != 0x80) return other(k);
    }
    return other(follow + 1);
}

// The first number of a parameter string, 0 when there is none.
int first_parameter(const std::string& s, std::size_t from, std::size_t to) {
    int n = 0;
    // The bound keeps a long run of digits from overflowing n, which ends at 9999 at most.
    for (std::size_t k = from; k < to && s[k] >= '0' && s[k] <= '9' && n < 1000; ++k)
        n = 10 * n + (s[k] - '0');
    return n;
}

int16_t tilde_key(int n) {
    switch (n) {
    case 1:
    case 7:
        return SCAN_HOME;
    case 2:
        return SCAN_INS;
    case 3:
        return SCAN_DEL;
    case 4:
    case 8:
        return SCAN_END;
    case 5:
        return SCAN_PGUP;
    case 6:
        return SCAN_PGDN;
    case 23:
        return SCAN_F11;
    case 24:
        return SCAN_F12;
    default:
        // The numbers skip 16: 15 gives 59 + 4 = 63 (F5) and 17 gives 59 + 5 + 0 = 64 (F6).
        if (n >= 11 && n <= 15) return static_cast<int16_t>(SCAN_F1 + n - 11);
        if (n >= 17 && n <= 21) return static_cast<int16_t>(SCAN_F1 + 5 + n - 17);
        return SCAN_OTHER;
    }
}

// The key of a final byte shared by both sequence forms.
int16_t final_key(uint8_t final) {
    switch (final) {
    case 'A':
        return SCAN_UP;
    case 'B':
        return SCAN_DOWN;
    case 'C':
        return SCAN_RIGHT;
    case 'D':
        return SCAN_LEFT;
    case 'H':
        return SCAN_HOME;
    case 'F':
        return SCAN_END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return static_cast<int16_t>(SCAN_F1 + final - 'P');
    default:
        return SCAN_OTHER;
    }
}

// ESC [ parameters intermediates final, the Linux console's ESC [ [ letter,
// and the old mouse report ESC [ M with three bytes.
Key csi(const std::string& s, std::size_t i) {
    const std::size_t start = i + 2;
    if (start >= s.size()) return unfinished;
    if (s[start] == '[') {
        if (start + 1 >= s.size()) return unfinished;
        const uint8_t f = byte_at(s, start + 1);
        return f >= 'A' && f <= 'E' ? scan(4, static_cast<int16_t>(SCAN_F1 + f - 'A')) : other(4);
    }
    // The three bytes after M are counted, not looked at, since they are data and not part of the
    // sequence's grammar; the report is complete once index i + 5 exists.
    if (s[start] == 'M') return start + 3 < s.size() ? other(6) : unfinished;
    std::size_t k = start;
    while (k < s.size() && is_parameter(byte_at(s, k))) ++k;
    const std::size_t params_end = k;
    while (k < s.size() && is_intermediate(byte_at(s, k))) ++k;
    if (k >= s.size()) return unfinished;
    const uint8_t f = byte_at(s, k);
    // A byte that cannot belong here ends the sequence without being taken, so an ESC that starts
    // the next key is not lost.
    if (!is_final(f)) return other(k - i);
    const std::size_t length = k - i + 1;
    // Plain means no intermediates and no private marker such as ? in front; ESC [ ? 1 ; 2 c, a
    // terminal's reply, is therefore taken whole as no known key.
    const bool plain =
        params_end == k && (params_end == start || (s[start] >= '0' && s[start] <= ';'));
    if (!plain) return other(length);
    if (f == '~') return scan(length, tilde_key(first_parameter(s, start, params_end)));
    if (f == 'Z') return scan(length, SCAN_SHIFT_TAB);
    // F1-F4 with modifiers come as 1;m; other numbers before P-S are reports.
    if (f >= 'P' && f <= 'S' && params_end > start && first_parameter(s, start, params_end) != 1)
        return other(length);
    return scan(length, final_key(f));
}

// ESC O, optional parameters, final: cursor and function keys in the
// terminal's application mode; ESC O M is the keypad's Enter.
Key ss3(const std::string& s, std::size_t i) {
    std::size_t k = i + 2;
    while (k < s.size() && is_parameter(byte_at(s, k))) ++k;
    if (k >= s.size()) return unfinished;
    const uint8_t f = byte_at(s, k);
    if (!is_final(f)) return other(k - i);
    if (f == 'M') return {k - i + 1, KEY_ENTER, false};
    return scan(k - i + 1, final_key(f));
}

Key parse(const std::string& s, std::size_t i) {
    const uint8_t b = byte_at(s, i);
    if (b == ESC) {
        if (i + 1 >= s.size()) return unfinished;
        const uint8_t c = byte_at(s, i + 1);
        if (c == '[') return csi(s, i);
        if (c == 'O') return ss3(s, i);
        // The second ESC is left for the next parse, as it may begin a sequence: Esc pressed just
        // before an arrow key gives both keys.
        if (c == ESC) return {1, KEY_ESC, false};
        if (c < 0x80) return other(2);
        const Key rest = utf8(s, i + 1);
        return rest.length == 0 ? unfinished : other(rest.length + 1);
    }
    if (b == '\r' || b == '\n') return {1, KEY_ENTER, false};
    if (b == 127) return {1, KEY_BACKSPACE, false};
    if (b == 12) return {1, REPAINT, false};
    if (b < 0x80) return {1, b, false};
    return utf8(s, i);
}

} // namespace

void KeyDecoder::feed(const uint8_t* bytes, std::size_t count, int64_t now_ms) {
    if (count == 0) return;
    pending_.append(reinterpret_cast<const char*>(bytes), count);
    last_byte_ms_ = now_ms;
    decode(false);
}

void KeyDecoder::finish() {
    decode(true);
}

void KeyDecoder::expire(int64_t now_ms) {
    if (!pending_.empty() && now_ms - last_byte_ms_ >= ESC_WAIT_MS) decode(true);
}

int32_t KeyDecoder::wait_ms(int64_t now_ms) const {
    if (pending_.empty()) return -1;
    // With the last byte at 1000 and now at 1020, 1000 + 60 - 1020 leaves 40 ms.
    const int64_t left = last_byte_ms_ + ESC_WAIT_MS - now_ms;
    return left > 0 ? static_cast<int32_t>(left) : 0;
}

std::optional<int16_t> KeyDecoder::next() {
    if (codes_.empty()) return std::nullopt;
    const int16_t code = codes_.front();
    codes_.pop_front();
    return code;
}

// Both codes are queued together, so a reader that got the 0 finds the scan code already waiting.
void KeyDecoder::extended(int16_t scan_code) {
    codes_.push_back(0);
    codes_.push_back(scan_code);
}

// `final` means that no further bytes are awaited, so an unfinished sequence is settled instead of
// kept. A key that parse completes has a length of at least 1, so the loop moves on with each one.
void KeyDecoder::decode(bool final) {
    std::size_t i = 0;
    while (i < pending_.size()) {
        // Bytes 0x20 to 0x3F still belong to the overlong sequence. Its final byte is dropped too
        // and ends the skipping; another byte, such as ESC, ends it and is parsed as a new key.
        if (skipping_) {
            const uint8_t b = byte_at(pending_, i);
            if (is_parameter(b) || is_intermediate(b)) {
                ++i;
                continue;
            }
            skipping_ = false;
            if (is_final(b)) {
                ++i;
                continue;
            }
        }
        const Key key = parse(pending_, i);
        if (key.length == 0) {
            const std::size_t left = pending_.size() - i;
            if (left > MAX_SEQUENCE) {
                // Too long for a key: drop it, and the rest of it as it comes.
                extended(SCAN_OTHER);
                skipping_ = true;
                i = pending_.size();
            } else if (!final) {
                break;
            } else if (left == 1 && byte_at(pending_, i) == ESC) {
                // An ESC with nothing after it is the key itself; a longer fragment, such as ESC
                // [, becomes one SCAN_OTHER.
                codes_.push_back(KEY_ESC);
                ++i;
            } else {
                extended(SCAN_OTHER);
                i = pending_.size();
            }
            continue;
        }
        if (key.extended)
            extended(key.code);
        else
            codes_.push_back(key.code);
        i += key.length;
    }
    pending_.erase(0, i);
}

} // namespace console

// Key codes, and the decoder that turns the bytes a terminal sends into them.
//
// A key gives its character code; an extended key gives two codes, 0 and then
// its PC scan code. Arrows in both their forms (ESC [ A and ESC O A, with or
// without modifiers) are 0 then 72, 75, 77 or 80; Home, End, Page Up/Down,
// Insert, Delete, Shift-Tab and F1-F12 get their PC scan codes. Every other
// escape sequence, a mouse report, an Alt-key (ESC and a character) and a
// character beyond ASCII are read whole and become 0 then SCAN_OTHER, which
// means nothing to the program. Enter is 13 whether CR or LF comes; the
// Backspace key is 8 whether it sends 8 or 127. A lone ESC is 27 once no
// further byte has come for ESC_WAIT_MS. Ctrl-L is REPAINT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace console {

constexpr int16_t KEY_ENTER = 13;
constexpr int16_t KEY_ESC = 27;
constexpr int16_t KEY_BACKSPACE = 8;

// Scan codes.
constexpr int16_t SCAN_UP = 72;
constexpr int16_t SCAN_LEFT = 75;
constexpr int16_t SCAN_RIGHT = 77;
constexpr int16_t SCAN_DOWN = 80;
constexpr int16_t SCAN_HOME = 71;
constexpr int16_t SCAN_PGUP = 73;
constexpr int16_t SCAN_END = 79;
constexpr int16_t SCAN_PGDN = 81;
constexpr int16_t SCAN_INS = 82;
constexpr int16_t SCAN_DEL = 83;
constexpr int16_t SCAN_F1 = 59; // F1-F10 are 59-68
constexpr int16_t SCAN_F11 = 133;
constexpr int16_t SCAN_F12 = 134;
constexpr int16_t SCAN_SHIFT_TAB = 15;
// The scan code of every key and report that has no PC key.
constexpr int16_t SCAN_OTHER = 255;

// Not keys: no key came in time; input has ended (and stays ended); the
// screen is to be repainted (Ctrl-L, for the terminal only).
constexpr int16_t NO_KEY = -1;
constexpr int16_t KEY_EOF = -2;
constexpr int16_t REPAINT = -3;

class KeyDecoder {
  public:
    static constexpr int32_t ESC_WAIT_MS = 60;
    // A sequence longer than this is not a key: it is read as SCAN_OTHER.
    static constexpr std::size_t MAX_SEQUENCE = 32;

    // Bytes that arrived at `now_ms`.
    void feed(const uint8_t* bytes, std::size_t count, int64_t now_ms);
    // Input has ended: what is left unfinished is decoded now.
    void finish();
    // Decodes an unfinished sequence whose last byte came ESC_WAIT_MS or more
    // before `now_ms`.
    void expire(int64_t now_ms);
    // Milliseconds until expire would decode something; -1 when nothing waits.
    int32_t wait_ms(int64_t now_ms) const;

    // The next decoded code, if any.
    std::optional<int16_t> next();

  private:
    void decode(bool final);
    void extended(int16_t scan);

    std::string pending_;
    int64_t last_byte_ms_ = 0;
    // After an overlong sequence: its remaining bytes are dropped.
    bool skipping_ = false;
    std::deque<int16_t> codes_;
};

} // namespace console

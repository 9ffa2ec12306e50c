/*
 * Keeps one text screen in memory and passes it to a replaceable device, which also supplies keys
 * and time. Output calls change only this model; getch, delay and the end of a typed line present
 * it. Keys come through getch, which first hands out a code that kbhit has put aside. The line
 * input of scan_int and scan_text is built on getch, so the wait tick runs there too.
 */
#include "console/conio.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace console {

namespace {

// The device before any is set: shows nothing, and input has ended.
class NullDevice final : public Device {
  public:
    void present(const Screen&) override {}
    int16_t read_key(const Screen&, int32_t) override { return KEY_EOF; }
    // Advances a counter instead of sleeping, so clock_ms still sees the delay as passed.
    void pause(const Screen&, int32_t ms) override { now_ += ms > 0 ? ms : 0; }
    int64_t clock_ms() override { return now_; }
    int64_t epoch_seconds() override { return 0; }

  private:
    int64_t now_ = 0;
};

NullDevice null_device;
Device* device = &null_device;
Screen model;
// A code that kbhit has read and getch has not yet returned.
std::optional<int16_t> waiting;
WaitTick wait_tick;

int vwrite(Ink ink, const char* format, va_list args) {
    char small[256];
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(again);
        return 0;
    }
    // The count, not the terminator, tells the length: %c may write a 0.
    if (static_cast<std::size_t>(n) < sizeof small) {
        model.write(small, static_cast<std::size_t>(n), ink);
    } else {
        // n leaves out the terminator: 255 characters still fit in small, 256 need 257 bytes here.
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        model.write(big.data(), static_cast<std::size_t>(n), ink);
    }
    va_end(again);
    return n;
}

} // namespace

// Keeps only the pointer, so the device must outlive its use here. The result is nullptr when the
// null device was in place, and passing it back restores the former state. A waiting key came from
// the old device and is dropped.
Device* set_device(Device* d) {
    Device* previous = device == &null_device ? nullptr : device;
    device = d ? d : &null_device;
    waiting.reset();
    return previous;
}

Screen& screen() {
    return model;
}

void clrscr() {
    model.clear();
}

void gotoxy(int16_t column, int16_t row) {
    model.move_to(column, row);
}

void textcolor(int16_t colour) {
    model.set_foreground(colour);
}

void textbackground(int16_t colour) {
    model.set_background(colour);
}

int cprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vwrite(Ink::current, format, args);
    va_end(args);
    return n;
}

void _setcursortype(int16_t shape) {
    model.set_cursor_shape(shape);
}

int print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vwrite(Ink::keep, format, args);
    va_end(args);
    return n;
}

int16_t getch() {
    if (waiting) {
        const int16_t code = *waiting;
        waiting.reset();
        return code;
    }
    if (!wait_tick) {
        device->present(model);
        return device->read_key(model, -1);
    }
    // The tick runs before each read and its result limits that read, so NO_KEY means it is due
    // again. Its drawing is presented at once, without moving the caller's output position.
    for (;;) {
        int32_t timeout = -1;
        keeping_place([&] { timeout = wait_tick(); });
        device->present(model);
        const int16_t code = device->read_key(model, timeout < 0 ? -1 : timeout);
        if (code != NO_KEY) return code;
    }
}

void set_wait_tick(WaitTick tick) {
    wait_tick = std::move(tick);
}

// What draw writes stays on the screen; only the output position and colours go back.
void keeping_place(const std::function<void()>& draw) {
    const int16_t column = model.column(), row = model.row();
    const uint8_t fg = model.foreground(), bg = model.background();
    draw();
    model.move_to(column, row);
    model.set_foreground(fg);
    model.set_background(bg);
}

int16_t kbhit() {
    if (waiting) return 1;
    const int16_t code = device->read_key(model, 0);
    // The end of input is not kept as a key; a later getch asks the device again.
    if (code == NO_KEY || code == KEY_EOF) return 0;
    waiting = code;
    return 1;
}

bool attend() {
    return device->attend(model);
}

void delay(int32_t ms) {
    device->present(model);
    if (ms > 0) device->pause(model, ms);
}

namespace {

// The line of scan_int and scan_text as typed so far, and what ended it.
struct TypedLine {
    std::string text;
    bool entered; // by Enter, not by Esc or the end of input
};

// Reads the line that scan_int and scan_text echo. Esc erases what is typed;
// with `esc_ends` it also ends the line, else the reading goes on.
TypedLine typed_line(int16_t most, bool esc_ends) {
    // A negative limit becomes 0 before the cast, which would otherwise make it huge.
    const auto limit = static_cast<std::size_t>(std::clamp<int16_t>(most, 0, SCAN_LINE));
    std::string line;
    // The output position before each echoed character, for Backspace.
    std::vector<std::pair<int16_t, int16_t>> places;
    // Needs a non-empty line. Moves back twice, because put advances the position.
    const auto erase_last = [&] {
        const auto [column, row] = places.back();
        places.pop_back();
        line.pop_back();
        model.move_to(column, row);
        model.put(' ', Ink::keep);
        model.move_to(column, row);
    };
    bool entered = false;
    for (;;) {
        const int16_t code = getch();
        if (code == KEY_EOF) break;
        if (code == 0) {
            // A 0 announces a second code, which is read and dropped so that it is not taken for a
            // typed character.
            if (getch() == KEY_EOF) break;
            continue;
        }
        if (code == KEY_ENTER) {
            model.write("\n", 1, Ink::keep);
            entered = true;
            break;
        }
        if (code == KEY_BACKSPACE) {
            if (!line.empty()) erase_last();
        } else if (code == KEY_ESC) {
            while (!line.empty()) erase_last();
            if (esc_ends) break;
        } else if (code >= 32 && code < 127 && line.size() < limit &&
                   !(model.column() == COLUMNS && model.row() == ROWS)) {
            places.emplace_back(model.column(), model.row());
            line += static_cast<char>(code);
            model.put(static_cast<uint8_t>(code), Ink::keep);
        }
    }
    // getch presented the screen before the last key was handled, so its effect is shown here.
    device->present(model);
    return {line, entered};
}

} // namespace

// Takes leading blanks, one sign and digits, and ignores the rest: " -12x" gives -12.
ScannedInt scan_int(int16_t most) {
    // The end of input takes the number typed so far.
    const std::string line = typed_line(most, false).text;
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    if (i >= line.size() || line[i] < '0' || line[i] > '9') return {ScannedInt::Status::none, 0};
    int32_t value = 0;
    bool fits = true;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = 10 * value + (line[i] - '0');
        // The cap keeps further digits from overflowing. 32768 itself still fits, since it may
        // turn out to be -32768; 32769 does not.
        if (value > 32768) fits = false, value = 32768;
    }
    if (negative) value = -value;
    // After the sign is applied, 32768 is refused here while -32768 passes.
    if (!fits || value > 32767) return {ScannedInt::Status::out_of_range, 0};
    return {ScannedInt::Status::number, static_cast<int16_t>(value)};
}

std::optional<std::string> scan_text(int16_t most) {
    TypedLine line = typed_line(most, true);
    // Esc or the end of input discards the text, whereas Enter on an empty line returns an empty
    // string.
    if (!line.entered) return std::nullopt;
    return std::move(line.text);
}

int64_t clock_ms() {
    return device->clock_ms();
}

int64_t epoch_seconds() {
    return device->epoch_seconds();
}

} // namespace console

/*
 * Plays scripted keys to the front end on a clock that real time never moves. Codes leave read_key
 * in the order they were queued, and only read_key and pause advance the clock. The destructor
 * puts back the device the constructor replaced, so nested consoles must end in reverse order.
 */
#include "test_console.h"

#include "console/conio.h"

namespace console {

TestConsole::TestConsole() : previous_(set_device(this)) {
    screen() = Screen();
}

TestConsole::~TestConsole() {
    set_device(previous_);
}

void TestConsole::press(int16_t code, int64_t at_ms) {
    keys_.push_back({code, at_ms});
}

void TestConsole::press_extended(int16_t scan, int64_t at_ms) {
    press(0, at_ms);
    press(scan, at_ms);
}

void TestConsole::type(const std::string& text, int64_t at_ms) {
    for (const char ch : text) press(static_cast<uint8_t>(ch), at_ms);
}

const Screen& TestConsole::model() const {
    return screen();
}

std::string TestConsole::text_at(int column, int row, int length) const {
    return row_text(row).substr(static_cast<std::size_t>(column - 1),
                                static_cast<std::size_t>(length));
}

void TestConsole::present(const Screen&) {
    ++frames_;
    if (shown_) shown_();
}

int16_t TestConsole::read_key(const Screen& screen, int32_t timeout_ms) {
    // Comes before the check for an empty queue, so that keys the observer scripts can still
    // answer this wait.
    if (timeout_ms != 0 && observer_ && at_extended_ != screen) observer_(Wait::key, 0);
    at_extended_.reset();
    if (keys_.empty()) return KEY_EOF;
    const Key key = keys_.front();
    if (key.at_ms > now_) {
        // At 100 with a timeout of 50, a key due at 180 gives NO_KEY and leaves the clock at 150.
        // A negative timeout waits for the key however late it is.
        if (timeout_ms >= 0 && key.at_ms > now_ + timeout_ms) {
            now_ += timeout_ms;
            return NO_KEY;
        }
        now_ = key.at_ms;
    }
    keys_.pop_front();
    if (key.code == 0 && observer_) at_extended_ = screen;
    return key.code;
}

void TestConsole::pause(const Screen&, int32_t ms) {
    if (observer_) observer_(Wait::pause, ms);
    if (ms > 0) now_ += ms;
}

} // namespace console

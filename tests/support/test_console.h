// A console for tests: the screen model with a scripted key queue and a
// virtual millisecond clock, so that the front end runs in milliseconds and
// every cell, colour and the cursor can be inspected.
//
// Each scripted code becomes available at a virtual time (at once by
// default). A key wait takes the next code, moving the clock on to its time
// if it lies ahead; when the script is used up, input has ended (KEY_EOF).
// A pause moves the clock on by its length.
//
// An observer, when set, is called at every key wait and every pause, so that
// a test can look at the screen (or script keys, or change the game) at those
// moments of a run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "console/device.h"
#include "console/keys.h"
#include "console/screen.h"

namespace console {

class TestConsole final : public Device {
  public:
    // Becomes the current device with a fresh model; the previous device is
    // current again after destruction.
    TestConsole();
    ~TestConsole() override;
    TestConsole(const TestConsole&) = delete;
    TestConsole& operator=(const TestConsole&) = delete;

    // Scripts one key code, available from virtual time `at_ms` (or at once).
    void press(int16_t code, int64_t at_ms = -1);
    // Scripts an extended key: 0, then `scan`.
    void press_extended(int16_t scan, int64_t at_ms = -1);
    // Scripts the characters of `text`.
    void type(const std::string& text, int64_t at_ms = -1);
    // Codes scripted but not yet read.
    std::size_t keys_left() const { return keys_.size(); }

    int64_t now() const { return now_; }
    void set_epoch_seconds(int64_t seconds) { epoch_ = seconds; }
    // Times the model was shown.
    int64_t frames() const { return frames_; }

    // Where the observer is called: at a key wait (getch) before its key is
    // taken (a wait with a timeout, between the ticks of a running chess
    // clock, at each of its parts), or at a pause before the clock moves on;
    // `ms` is the pause's length, 0 at a key wait. Not at kbhit's poll, nor
    // where the scan code
    // of an extended key is read right after its 0 with nothing drawn in
    // between: one key, one key wait.
    enum class Wait : uint8_t { key, pause };
    using Observer = std::function<void(Wait wait, int32_t ms)>;
    void observe(Observer observer) { observer_ = std::move(observer); }

    // Called each time the model is shown: at every key wait and pause, and
    // where the front end shows what it drew without waiting (delay(0)), as
    // before a search.
    void observe_shown(std::function<void()> shown) { shown_ = std::move(shown); }

    const Screen& model() const;
    const Cell& cell(int column, int row) const { return model().at(column, row); }
    std::string row_text(int row) const { return model().row_text(row); }
    // Characters [column, column + length) of a row.
    std::string text_at(int column, int row, int length) const;

    void present(const Screen& screen) override;
    int16_t read_key(const Screen& screen, int32_t timeout_ms) override;
    void pause(const Screen& screen, int32_t ms) override;
    int64_t clock_ms() override { return now_; }
    int64_t epoch_seconds() override { return epoch_ + now_ / 1000; }

  private:
    struct Key {
        int16_t code;
        int64_t at_ms;
    };
    std::deque<Key> keys_;
    int64_t now_ = 0;
    int64_t epoch_ = 0;
    int64_t frames_ = 0;
    Observer observer_;
    std::function<void()> shown_;
    // The screen when the last code read was the 0 of an extended key.
    std::optional<Screen> at_extended_;
    Device* previous_;
};

} // namespace console

// What stands behind the screen model: a terminal in the game, a scripted
// test console in the tests.
#pragma once

#include <cstdint>

#include "console/screen.h"

namespace console {

// Thrown by a device when the program is to end (an end signal, or the user
// leaving a window too small to play in), with the terminal already given
// back. It passes through whatever runs (the search included) to the front
// end, whose main ends the program with `status`.
struct Ended {
    int status;
};

class Device {
  public:
    virtual ~Device() = default;

    // Shows the model.
    virtual void present(const Screen& screen) = 0;
    // The next key code (keys.h), waiting up to `timeout_ms` (for ever when
    // negative); NO_KEY when none came in time, KEY_EOF once input has ended.
    // `screen` is what to repaint should the device need to meanwhile.
    virtual int16_t read_key(const Screen& screen, int32_t timeout_ms) = 0;
    // Waits `ms` milliseconds without reading keys.
    virtual void pause(const Screen& screen, int32_t ms) = 0;
    // Acts on what came meanwhile that is not a key (a suspend, an end, a
    // window-size change), repainting `screen` as needed; true when it did.
    // Called while the program works without console calls (the search).
    virtual bool attend(const Screen&) { return false; }
    // A millisecond clock that only runs forward.
    virtual int64_t clock_ms() = 0;
    // Seconds since the epoch.
    virtual int64_t epoch_seconds() = 0;
};

} // namespace console

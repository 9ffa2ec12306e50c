// The real terminal behind the screen model (POSIX terminals: Linux, macOS).
//
// open() takes the terminal over: keys unbuffered and unechoed, automatic wrap
// off, and what the terminal showed scrolled into its scrollback. Every way
// out gives the terminal back as it was found (modes, colours, cursor shown),
// with the last screen left in place and the cursor on a fresh line below it:
// close(), normal exit, end of input, SIGINT, SIGQUIT, SIGTERM, SIGHUP, an
// uncaught exception.
// Signal handlers only note the signal; the terminal acts on it at its next
// operation (frame, key wait, pause): an end signal restores and throws
// Ended{128 + signal}, for main to end the program with that status; Ctrl-Z
// suspends with the terminal restored, and on SIGCONT, on a window-size
// change and on Ctrl-L the whole screen is painted again from the model. A
// second end signal before that restores and exits at once (from the signal
// handler), for a program stuck outside the console.
//
// While the terminal is smaller than 80 x 25 it shows what size is needed and
// waits for a larger window; Esc or q leaves: the terminal is restored, a
// message goes to standard error and Ended{1} is thrown.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "console/device.h"
#include "console/frame.h"
#include "console/keys.h"

namespace console {

// Whether the user's locale (LC_CTYPE) writes UTF-8. Leaves the program's own
// locale as it was.
bool locale_is_utf8();

// A flag the end signals also set, so that work that makes no console calls
// (the search) can learn of the request and stop; nullptr for none.
void set_end_flag(std::atomic<bool>* flag);
static_assert(std::atomic<bool>::is_always_lock_free);

class Terminal final : public Device {
  public:
    explicit Terminal(int in_fd = 0, int out_fd = 1);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Takes the terminal over. Returns an empty string, or (with nothing
    // changed) why it cannot: standard input or output is not a terminal.
    std::string open(bool utf8 = locale_is_utf8());
    // Gives the terminal back; open() may take it again.
    void close();

    bool utf8() const { return writer_.utf8(); }
    // Bytes written to the terminal by frames so far.
    int64_t bytes_sent() const { return bytes_sent_; }

    void present(const Screen& screen) override;
    int16_t read_key(const Screen& screen, int32_t timeout_ms) override;
    void pause(const Screen& screen, int32_t ms) override;
    // Suspends, ends or repaints at once for a signal that came.
    bool attend(const Screen& screen) override;
    int64_t clock_ms() override;
    int64_t epoch_seconds() override;

  private:
    // Acts on the signals that came; returns true when any did. Without a
    // screen, repainting is left to the next frame.
    bool handle_signals(const Screen* screen);
    void repaint(const Screen* screen);
    void suspend();
    // Waits while the terminal is too small.
    void ensure_size();
    // The next code, NO_KEY at `deadline_ms` (never when negative) or, while
    // waiting for a size, after any signal; KEY_EOF at end of input.
    int16_t next_code(const Screen* screen, int64_t deadline_ms);
    void send(const std::string& bytes);

    int in_fd_;
    int out_fd_;
    bool open_ = false;
    bool eof_ = false;
    bool sizing_ = false;
    FrameWriter writer_{true};
    KeyDecoder decoder_;
    int64_t bytes_sent_ = 0;
};

} // namespace console

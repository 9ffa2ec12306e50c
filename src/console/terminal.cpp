#include "console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace console {

namespace {

constexpr int end_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int other_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int signal_count = 7;

// A change made to the terminal, undone in the reverse order of making.
enum class Change : uint8_t { modes, screen, wrap, cursor, colours };

const char* undo_bytes(Change change) {
    switch (change) {
    case Change::screen:
        // The last screen stays; the shell's prompt comes on a fresh line
        // below it (the terminal scrolls if it has only the 25 rows).
        return "\x1b[25;1H\r\n";
    case Change::wrap:
        return "\x1b[?7h";
    case Change::cursor:
        return "\x1b[?25h";
    case Change::colours:
        return "\x1b[0m";
    case Change::modes:
        break;
    }
    return "";
}

// Turns automatic wrap off, so that writing the last cell never scrolls.
constexpr char enter_bytes[] = "\x1b[?7l";

// Everything the signal handler and the exit paths need, in plain storage.
struct Taken {
    Terminal* owner = nullptr;
    int in_fd = -1;
    int out_fd = -1;
    termios saved{};
    Change undo[8]{};
    int undo_count = 0;
    bool modes_on_stack = false;
    // The undo bytes of the stack, newest first, ready for one write.
    char leave[64]{};
    std::size_t leave_length = 0;
    bool handlers_installed = false;
    bool installed[signal_count]{};
    struct sigaction old_actions[signal_count] {};
    int wake[2] = {-1, -1};
    bool registered = false;
    std::terminate_handler previous_terminate = nullptr;
};
Taken taken;

volatile sig_atomic_t end_signal = 0;
volatile sig_atomic_t suspend_flag = 0;
volatile sig_atomic_t continue_flag = 0;
volatile sig_atomic_t resize_flag = 0;
std::atomic<std::atomic<bool>*> end_flag{nullptr};
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);

// Writes everything, retrying when interrupted; gives up on a terminal that
// is gone. Safe in a signal handler.
std::size_t write_all(int fd, const char* bytes, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) break;
        } else {
            break;
        }
    }
    return done;
}

void push_undo(Change change) {
    taken.undo[taken.undo_count++] = change;
    if (change == Change::modes) taken.modes_on_stack = true;
    taken.leave_length = 0;
    for (int i = taken.undo_count - 1; i >= 0; --i) {
        const char* bytes = undo_bytes(taken.undo[i]);
        const std::size_t n = std::strlen(bytes);
        std::memcpy(taken.leave + taken.leave_length, bytes, n);
        taken.leave_length += n;
    }
}

// Undoes every change on the stack. Safe in a signal handler.
void undo_all() {
    if (taken.leave_length > 0) write_all(taken.out_fd, taken.leave, taken.leave_length);
    if (taken.modes_on_stack) tcsetattr(taken.in_fd, TCSADRAIN, &taken.saved);
    taken.undo_count = 0;
    taken.leave_length = 0;
    taken.modes_on_stack = false;
}

void on_signal(int sig) {
    const int saved_errno = errno;
    if (sig == SIGTSTP) {
        suspend_flag = 1;
    } else if (sig == SIGCONT) {
        continue_flag = 1;
    } else if (sig == SIGWINCH) {
        resize_flag = 1;
    } else {
        if (end_signal != 0) {
            undo_all();
            _exit(128 + sig);
        }
        end_signal = sig;
        if (std::atomic<bool>* flag = end_flag.load()) flag->store(true);
    }
    if (taken.wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(taken.wake[1], &byte, 1);
    }
    errno = saved_errno;
}

int signal_at(int i) {
    return i < 4 ? end_signals[i] : other_signals[i - 4];
}

void install_handlers() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a signal wakes the key wait at once
    for (int i = 0; i < signal_count; ++i) {
        struct sigaction old {};
        sigaction(signal_at(i), nullptr, &old);
        // An end signal that was ignored (nohup) stays ignored.
        if (i < 4 && old.sa_handler == SIG_IGN) continue;
        sigaction(signal_at(i), &action, &taken.old_actions[i]);
        taken.installed[i] = true;
    }
    taken.handlers_installed = true;
}

void uninstall_handlers() {
    if (!taken.handlers_installed) return;
    for (int i = 0; i < signal_count; ++i)
        if (taken.installed[i]) sigaction(signal_at(i), &taken.old_actions[i], nullptr);
    for (bool& b : taken.installed) b = false;
    taken.handlers_installed = false;
}

void close_wake() {
    for (int& fd : taken.wake)
        if (fd >= 0) ::close(fd), fd = -1;
}

bool open_wake() {
    if (pipe(taken.wake) != 0) return false;
    for (const int fd : taken.wake) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

void drain_wake() {
    char buf[64];
    if (taken.wake[0] >= 0)
        while (::read(taken.wake[0], buf, sizeof buf) > 0) {}
}

// Sleeps in poll on `fds` (the wake pipe among them) for up to `timeout_ms`
// (for ever when negative). A byte in the wake pipe is always drained here:
// the flags say what the signals asked for, and a byte left behind by a flag
// already handled (SIGCONT during a suspend, say) would wake every later poll
// at once. Draining before the caller looks at the flags loses nothing, since
// a signal after the drain writes a byte of its own.
int sleep_in_poll(pollfd* fds, nfds_t count, int64_t timeout_ms) {
    const int ready = poll(fds, count, static_cast<int>(timeout_ms));
    for (nfds_t i = 0; i < count && ready > 0; ++i)
        if (fds[i].fd == taken.wake[0] && (fds[i].revents & POLLIN)) drain_wake();
    return ready;
}

// Raw keys: no line buffering, no echo, CR not turned into LF, no flow
// control, no literal-next; the signal keys (Ctrl-C, Ctrl-Z) keep working.
void apply_modes() {
    termios raw = taken.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(taken.in_fd, TCSADRAIN, &raw);
    write_all(taken.out_fd, enter_bytes, sizeof enter_bytes - 1);
}

// Scrolls what the terminal shows into its scrollback, so that the game draws
// on an empty screen and the user's own lines are kept.
void scroll_away() {
    winsize size{};
    int rows = ROWS;
    if (ioctl(taken.out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) rows = size.ws_row;
    std::string bytes = "\x1b[" + std::to_string(rows) + ";1H";
    bytes.append(static_cast<std::size_t>(rows), '\n');
    bytes += "\x1b[H";
    write_all(taken.out_fd, bytes.data(), bytes.size());
}

void enter_screen() {
    push_undo(Change::modes);
    push_undo(Change::screen);
    push_undo(Change::wrap);
    push_undo(Change::cursor);
    push_undo(Change::colours);
    scroll_away();
    apply_modes();
}

// Gives everything back; the one way out, for every path.
void restore_all() {
    if (!taken.owner) return;
    undo_all();
    uninstall_handlers();
    close_wake();
    taken.owner = nullptr;
}

void on_terminate() {
    restore_all();
    if (taken.previous_terminate) taken.previous_terminate();
    std::abort();
}

void register_restore() {
    if (taken.registered) return;
    taken.registered = true;
    std::atexit(restore_all);
    taken.previous_terminate = std::set_terminate(on_terminate);
}

} // namespace

bool locale_is_utf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "")) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

void set_end_flag(std::atomic<bool>* flag) {
    end_flag.store(flag);
}

Terminal::Terminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

Terminal::~Terminal() {
    close();
}

std::string Terminal::open(bool utf8) {
    if (taken.owner == this) return "";
    if (!isatty(in_fd_))
        return "The game reads its keys from a terminal; standard input is not one.";
    if (!isatty(out_fd_)) return "The game draws on a terminal; standard output is not one.";
    if (taken.owner) return "The terminal is already taken over.";
    termios modes{};
    if (tcgetattr(in_fd_, &modes) != 0)
        return std::string("The terminal's modes cannot be read: ") + std::strerror(errno) + ".";
    register_restore();
    if (!open_wake()) return "The game cannot set up its signal handling.";
    end_signal = 0;
    suspend_flag = 0;
    continue_flag = 0;
    resize_flag = 0;
    taken.owner = this;
    taken.in_fd = in_fd_;
    taken.out_fd = out_fd_;
    taken.saved = modes;
    install_handlers();
    enter_screen();
    writer_ = FrameWriter(utf8);
    decoder_ = KeyDecoder();
    eof_ = false;
    ensure_size();
    return "";
}

void Terminal::close() {
    if (taken.owner == this) restore_all();
}

int64_t Terminal::clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t Terminal::epoch_seconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void Terminal::send(const std::string& bytes) {
    if (!bytes.empty())
        bytes_sent_ += static_cast<int64_t>(write_all(out_fd_, bytes.data(), bytes.size()));
}

void Terminal::repaint(const Screen* screen) {
    writer_.invalidate();
    if (screen) send(writer_.frame(*screen));
}

void Terminal::suspend() {
    undo_all();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &dfl, &ours);
    raise(SIGTSTP);
    // Running again.
    sigaction(SIGTSTP, &ours, nullptr);
    enter_screen();
    continue_flag = 0;
}

bool Terminal::handle_signals(const Screen* screen) {
    if (taken.owner != this) return false;
    if (!end_signal && !suspend_flag && !continue_flag && !resize_flag) return false;
    // Every byte left in the pipe now belongs to a flag set after this.
    drain_wake();
    if (end_signal != 0) {
        const int sig = end_signal;
        restore_all();
        throw Ended{128 + sig};
    }
    bool any = false;
    if (suspend_flag) {
        suspend_flag = 0;
        suspend();
        any = true;
    }
    if (continue_flag) {
        // Stopped by someone else: the shell may have set its own modes.
        continue_flag = 0;
        apply_modes();
        any = true;
    }
    if (resize_flag) {
        resize_flag = 0;
        any = true;
    }
    if (any && !sizing_) {
        ensure_size();
        repaint(screen);
    }
    return any;
}

void Terminal::ensure_size() {
    for (;;) {
        winsize size{};
        if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return;
        if (size.ws_col >= COLUMNS && size.ws_row >= ROWS) return;
        char message[256];
        std::snprintf(message, sizeof message,
                      "\x1b[0m\x1b[2J\x1b[HThe game needs a terminal of %d x %d;\r\n"
                      "this one is %d x %d.\r\n"
                      "Make the window larger, or press q to leave.",
                      COLUMNS, ROWS, size.ws_col, size.ws_row);
        writer_.invalidate();
        send(message);
        sizing_ = true;
        int16_t code;
        do {
            code = next_code(nullptr, -1);
        } while (code != NO_KEY && code != KEY_EOF && code != KEY_ESC && code != 'q' &&
                 code != 'Q');
        sizing_ = false;
        if (code != NO_KEY) {
            restore_all();
            std::fprintf(stderr, "The game needs a terminal of %d x %d; this one is %d x %d.\n",
                         COLUMNS, ROWS, size.ws_col, size.ws_row);
            throw Ended{1};
        }
    }
}

int16_t Terminal::next_code(const Screen* screen, int64_t deadline_ms) {
    bool polled = false;
    for (;;) {
        if (handle_signals(screen) && sizing_) return NO_KEY;
        decoder_.expire(clock_ms());
        if (const auto code = decoder_.next()) return *code;
        if (eof_ || taken.owner != this) return KEY_EOF;
        const int64_t now = clock_ms();
        if (polled && deadline_ms >= 0 && now >= deadline_ms) return NO_KEY;
        int64_t timeout = deadline_ms < 0 ? -1 : std::max<int64_t>(0, deadline_ms - now);
        const int32_t escape_wait = decoder_.wait_ms(now);
        if (escape_wait >= 0 && (timeout < 0 || escape_wait < timeout)) timeout = escape_wait;
        pollfd fds[2] = {{in_fd_, POLLIN, 0}, {taken.wake[0], POLLIN, 0}};
        const int ready = sleep_in_poll(fds, 2, timeout);
        polled = true;
        if (ready < 0) {
            if (errno == EINTR) continue;
            eof_ = true;
            decoder_.finish();
            continue;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            uint8_t buf[256];
            const ssize_t n = ::read(in_fd_, buf, sizeof buf);
            if (n > 0) {
                decoder_.feed(buf, static_cast<std::size_t>(n), clock_ms());
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                eof_ = true;
                decoder_.finish();
            }
        }
    }
}

void Terminal::present(const Screen& screen) {
    handle_signals(&screen);
    if (taken.owner == this) send(writer_.frame(screen));
}

int16_t Terminal::read_key(const Screen& screen, int32_t timeout_ms) {
    const int64_t deadline = timeout_ms < 0 ? -1 : clock_ms() + timeout_ms;
    for (;;) {
        const int16_t code = next_code(&screen, deadline);
        if (code != REPAINT) return code;
        repaint(&screen);
    }
}

bool Terminal::attend(const Screen& screen) {
    return handle_signals(&screen);
}

void Terminal::pause(const Screen& screen, int32_t ms) {
    const int64_t deadline = clock_ms() + ms;
    for (;;) {
        handle_signals(&screen);
        const int64_t now = clock_ms();
        if (now >= deadline || taken.owner != this) return;
        pollfd p{taken.wake[0], POLLIN, 0};
        sleep_in_poll(&p, 1, deadline - now);
    }
}

} // namespace console

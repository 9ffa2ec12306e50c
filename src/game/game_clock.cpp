/*
 * Parses time controls, keeps both sides' clocks and words the outcome when one runs out. The
 * clock reads no time itself: callers pass `now` in milliseconds, and a running side's time is
 * worked out from its stored time and the moment it started. The history is the lasting record,
 * from which resuming and taking back rebuild both times. flag_falls must be asked before stop or
 * moved, since it sees only a running clock.
 */
#include "game/game_clock.h"

#include <charconv>
#include <utility>

namespace game {

namespace {

// A whole decimal number from `text`, nothing else; none when it does not fit.
std::optional<int64_t> number(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a minus sign and stops quietly at the first foreign character, so both are
    // checked here; "3+1" after the first plus fails because `end` stands at the second.
    if (text.empty() || text.front() == '-' || error != std::errc() ||
        end != text.data() + text.size())
        return std::nullopt;
    return value;
}

const char* side_name(int side) {
    return side == engine::LIGHT ? "White" : "Black";
}

} // namespace

std::optional<TimeControl> parse_time_control(std::string_view text) {
    const std::size_t plus = text.find('+');
    if (plus == std::string_view::npos) return std::nullopt;
    std::string_view base = text.substr(0, plus);
    const std::optional<int64_t> increment = number(text.substr(plus + 1));
    // Minutes, or minutes ":" two digits of seconds below 60.
    std::optional<int64_t> seconds = 0;
    if (const std::size_t colon = base.find(':'); colon != std::string_view::npos) {
        const std::string_view s = base.substr(colon + 1);
        // "5:3" and "5:030" are refused by the length, "5:60" by the next line.
        seconds = s.size() == 2 ? number(s) : std::nullopt;
        if (seconds && *seconds >= 60) seconds.reset();
        base = base.substr(0, colon);
    }
    const std::optional<int64_t> minutes = number(base);
    // Bounding the minutes and the increment first keeps the multiplications below from
    // overflowing.
    if (!minutes || !seconds || !increment || *minutes > MAX_BASE_MS / 60000 ||
        *increment > MAX_INCREMENT_MS / 1000)
        return std::nullopt;
    TimeControl tc{(*minutes * 60 + *seconds) * 1000, *increment * 1000};
    // The sum needs its own check: "600:01" passes the minutes test but gives 36001000 ms, over
    // the 36000000 allowed.
    if (tc.base_ms == 0 || tc.base_ms > MAX_BASE_MS) return std::nullopt;
    return tc;
}

std::string time_control_tag(const TimeControl& tc) {
    return std::to_string(tc.base_ms / 1000) + "+" + std::to_string(tc.increment_ms / 1000);
}

engine::Limits clock_limits(engine::Limits limits, int64_t left, int64_t increment) {
    limits.budget_ms = engine::clock_budget(left, increment, 0, MOVE_OVERHEAD_MS);
    limits.full.hard_ms = engine::clock_hard_limit(left, MOVE_OVERHEAD_MS);
    limits.classic.complete_first_iteration = true;
    if (engine::clock_nearly_out(left, MOVE_OVERHEAD_MS)) limits.depth = 1;
    return limits;
}

bool can_mate(const engine::Engine& e, int side) {
    int own = 0, own_knights = 0, others = 0, bishops = 0;
    bool light_bishop = false, dark_bishop = false;
    for (int square = 0; square < 64; ++square) {
        const int colour = e.color(square);
        if (colour == engine::EMPTY) continue;
        const char letter = engine::Engine::piece_letter(e.piece(square));
        if (letter == 'K') continue;
        if (colour == side) {
            ++own;
            if (letter == 'N') ++own_knights;
        }
        // Counts the pieces of both sides, `side`'s own included, so `others` == 1 with one own
        // knight means a bare enemy king.
        ++others;
        if (letter == 'B') {
            ++bishops;
            ((square / 8 + square % 8) % 2 ? dark_bishop : light_bishop) = true;
        }
    }
    if (own == 0) return false;
    // A knight mates no bare king; bishops on one colour of squares never
    // attack the squares of the other, so no king is ever shut in.
    if (own == 1 && own_knights == 1 && others == 1) return false;
    if (bishops == others && !(light_bishop && dark_bishop)) return false;
    return true;
}

std::string flag_result(const engine::Engine& e, int side) {
    const int other = side ^ 1;
    if (!can_mate(e, other))
        return std::string("1/2-1/2 {") + side_name(side) + " out of time, " + side_name(other) +
               " cannot mate}";
    return std::string(side == engine::LIGHT ? "0-1" : "1-0") + " {" + side_name(side) +
           " lost on time}";
}

// Uses the same can_mate test as flag_result, so the panel and the result line agree.
std::string flag_turn_text(const engine::Engine& e, int side) {
    if (!can_mate(e, side ^ 1)) return std::string("Draw, ") + side_name(side ^ 1) + " cannot mate";
    return std::string(side_name(side)) + " lost on time";
}

void GameClock::reset(int first_side) {
    resume(first_side, {});
}

void GameClock::resume(int first_side, std::vector<std::optional<int64_t>> after) {
    first_side_ = first_side;
    // A refused entry becomes none but keeps its place, as the index tells whose move it was. On
    // 300+3, entry 4 is the mover's third move and may show at most 309000 ms.
    history_ = std::move(after);
    // Move i is the mover's (i / 2 + 1)-th.
    for (std::size_t i = 0; i < history_.size(); ++i)
        if (history_[i] && *history_[i] > most_after(tc_, static_cast<int64_t>(i / 2 + 1)))
            history_[i].reset();
    restore();
}

void GameClock::restore() {
    // Later entries overwrite earlier ones, so each side ends with its last known time.
    left_ = {tc_.base_ms, tc_.base_ms};
    for (std::size_t i = 0; i < history_.size(); ++i)
        if (history_[i])
            left_[static_cast<std::size_t>(first_side_ ^ static_cast<int>(i % 2))] = *history_[i];
    running_.reset();
    fallen_.reset();
}

int64_t GameClock::left(int side, int64_t now) const {
    const int64_t t = left_[static_cast<std::size_t>(side)];
    // May be negative once the time is overdue; flag_falls relies on this.
    return running_ == side ? t - (now - since_) : t;
}

void GameClock::run(int side, int64_t now) {
    // Returning early keeps `since_`, so repeated calls don't hand back time already used.
    if (running_ == side) return;
    stop(now);
    running_ = side;
    since_ = now;
}

void GameClock::stop(int64_t now) {
    if (!running_) return;
    // left() counts the elapsed time only while `running_` is set, so it is cleared afterwards.
    left_[static_cast<std::size_t>(*running_)] = left(*running_, now);
    running_.reset();
}

void GameClock::hold(int64_t ms) {
    // Moving the start forward shortens the elapsed time: started at 1000 and held 400, the clock
    // has used 600 at 2000.
    if (running_ && ms > 0) since_ += ms;
}

void GameClock::moved(int side, int64_t now) {
    stop(now);
    int64_t& t = left_[static_cast<std::size_t>(side)];
    t += tc_.increment_ms;
    history_.push_back(t);
}

void GameClock::follow(std::size_t moves) {
    if (moves < history_.size()) {
        history_.resize(moves);
        restore();
    }
    // Moves beyond the history are filled with none; after a cut this changes nothing.
    history_.resize(moves);
}

bool GameClock::flag_falls(int64_t now) {
    // Exactly 0 ms left already counts as fallen. True comes once per fall, as the clock no longer
    // runs afterwards.
    if (!running_ || left(*running_, now) > 0) return false;
    fallen_ = running_;
    left_[static_cast<std::size_t>(*running_)] = 0;
    running_.reset();
    return true;
}

} // namespace game

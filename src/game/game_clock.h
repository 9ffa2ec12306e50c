// The chess clock of --clock: the time control, both sides' times with the
// one that runs, the time each side had after each of its moves (for the
// record and for taking moves back), the flag fall and its result, and the
// limits of the computer's search on its clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace game {

// A time control: the time each side starts with and the time added to the
// mover's clock after each of its moves.
struct TimeControl {
    int64_t base_ms = 0;
    int64_t increment_ms = 0;
    friend bool operator==(const TimeControl&, const TimeControl&) = default;
};

// The longest base and increment taken: ten hours, ten minutes.
inline constexpr int64_t MAX_BASE_MS = 10 * 3600 * 1000;
inline constexpr int64_t MAX_INCREMENT_MS = 600 * 1000;

// The most time a side can have on `tc` after its `moves`-th move: the base
// and an increment for each of them.
constexpr int64_t most_after(const TimeControl& tc, int64_t moves) {
    return tc.base_ms + moves * tc.increment_ms;
}

// "BASE+INC": BASE in minutes ("5") or minutes and seconds ("0:30"), INC in
// seconds ("3"); none for anything else, a base of no time or one beyond the
// longest.
std::optional<TimeControl> parse_time_control(std::string_view text);

// The TimeControl tag's value, as online sites write it: seconds of base "+"
// seconds of increment, "300+3".
std::string time_control_tag(const TimeControl& tc);

// The milliseconds each of the computer's moves keeps back for the game's own
// work on its clock besides the search (its drawing, its record).
inline constexpr int MOVE_OVERHEAD_MS = 50;

// The limits of the computer's search on its clock: `limits` (the depth, the
// node limit of a strength level) with the budget and the most it may take of
// `left` ms on its clock with `increment` ms a move, its first iteration
// always completed, and only that iteration when the clock is nearly out.
engine::Limits clock_limits(engine::Limits limits, int64_t left, int64_t increment);

// True when `side` can mate in the position of `e` by some series of legal
// moves, as far as the material tells: not with a bare king, not with a lone
// knight against a bare king, not when the only pieces besides the kings are
// bishops all on squares of one colour.
bool can_mate(const engine::Engine& e, int side);

// The result line of a flag fall of `side` in the position of `e`:
// "0-1 {White lost on time}", "1-0 {Black lost on time}", or a draw when the
// other side cannot mate: "1/2-1/2 {White out of time, Black cannot mate}".
std::string flag_result(const engine::Engine& e, int side);
// The panel's turn row after that flag fall: "White lost on time", or
// "Draw, Black cannot mate".
std::string flag_turn_text(const engine::Engine& e, int side);

// Both sides' clocks. The clock of at most one side runs at a time, from the
// moment given; the history holds the mover's time after each move of the
// game (none for moves played without this clock).
class GameClock {
  public:
    explicit GameClock(TimeControl tc) : tc_(tc) { reset(engine::LIGHT); }

    const TimeControl& time_control() const { return tc_; }

    // A new game whose first move is `first_side`'s: both sides at the base,
    // no moves, no clock running.
    void reset(int first_side);
    // A game played on: `after` holds the mover's time after each move so
    // far; each side's time is its last one there, else the base. A time
    // that no clock on this time control can show after that move (beyond
    // most_after) is not taken: it counts as none.
    void resume(int first_side, std::vector<std::optional<int64_t>> after);

    // The time `side` has left at `now`, counting the running clock.
    int64_t left(int side, int64_t now) const;
    // The side whose clock runs, if any.
    std::optional<int> running() const { return running_; }
    // Starts the clock of `side` at `now`, unless it runs already; another
    // side's clock stops first.
    void run(int side, int64_t now);
    // Stops the running clock, if any, at `now`.
    void stop(int64_t now);
    // Time the program was held up (suspended) is not counted.
    void hold(int64_t ms);
    // `side` has moved at `now`: its clock stops, gets the increment and
    // records its time after the move.
    void moved(int side, int64_t now);
    // Brings the history to `moves` moves: a move taken back puts both
    // clocks back where they stood before it (no clock running, the flag
    // down).
    void follow(std::size_t moves);

    // True when the flag of the running side has fallen by `now`: its clock
    // then stops at no time, and fallen() tells the side.
    bool flag_falls(int64_t now);
    std::optional<int> fallen() const { return fallen_; }

    const std::vector<std::optional<int64_t>>& history() const { return history_; }

  private:
    // Each side's time from the history, else the base.
    void restore();

    TimeControl tc_;
    int first_side_ = engine::LIGHT;
    std::vector<std::optional<int64_t>> history_;
    // Each side's time when its clock last stopped.
    std::array<int64_t, 2> left_{};
    std::optional<int> running_;
    int64_t since_ = 0;
    std::optional<int> fallen_;
};

} // namespace game

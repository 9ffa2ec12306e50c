// Strength levels: the full search held to a rating on Stockfish's scale.
// A level searches few nodes per move, fewer as the rating falls, whatever
// the time control, so that it plays the same at any of them; it searches
// several best lines and, with a chance and a loss that grow as the rating
// falls, plays one of the lesser ones, the nearer ones the likelier: a
// missed tactic or a loose piece rather than a random move. Above
// MATE_GUARD_ELO it never plays a move that allows mate in one while a move
// that avoids it exists. Its draws come from a seeded generator, so that a
// seed gives the same moves again. A level up to PLAIN_MAX_ELO searches
// with the static evaluation alone, as its ratings were measured.
//
// Above PLAIN_MAX_ELO the lesser choices give way to the full search as it
// plays at full strength, on its own evaluation (the network), held to a
// number of nodes per move that grows with the rating; the static
// evaluation cannot go further there, as a few more nodes on it are all the
// clock allows at a blitz control. The top, MAX_ELO, is the full search
// itself with no limit: full strength, whatever it evaluates with.
#pragma once

#include <cstdint>
#include <span>

#include "board/position.h"
#include "search/limits.h"

namespace search {

// The range of ratings a level takes; MAX_ELO is full strength, its rating
// as measured with the network it was measured on.
inline constexpr int MIN_ELO = 600;
inline constexpr int MAX_ELO = 2200;
// The highest rating that searches with the static evaluation.
inline constexpr int PLAIN_MAX_ELO = 1900;
// Above this rating a level never allows mate in one when it can avoid it.
inline constexpr int MATE_GUARD_ELO = 1200;

// What a rating asks of the search and of the choice among its lines.
struct LevelSettings {
    // The most nodes a move may search (the clock's budget still applies).
    uint64_t nodes;
    // The best lines searched, the lesser ones among them open to a mistake.
    int lines;
    // The chance of a mistake, per mille: a lesser line played in place of
    // the best, when one loses no more than max_loss.
    int mistakes;
    // Among the lesser lines, a line's weight is exp(-loss / temperature),
    // its loss being how many centipawns its score lies below the best.
    int temperature;
    int max_loss;
    // The static evaluation alone, else the full search's own.
    bool plain = true;
    // The full search as it plays without a level, on its own evaluation:
    // no node limit and none of the settings above.
    bool full_strength = false;
};

// The settings of `elo`, from MIN_ELO to MAX_ELO (clamped), taken between
// the measured ratings of the level table, each side of PLAIN_MAX_ELO on
// its own evaluation.
LevelSettings level_settings(int elo);

// One line of the last completed iteration: its move, the reply its line
// expects (all zero when none) and its score for the side to move.
struct LevelLine {
    board::move m{};
    board::move reply{};
    int score = 0;
};

// True when the opponent mates at once after the legal move `m` of the side
// to move: some legal reply leaves the side to move in check with no legal
// move. The position is given back as it was; it needs room for three
// moves on its history.
bool allows_mate_in_one(board::Position& pos, const board::move& m);

// A level's state: its rating, its generator and the lines of the search
// under way. One search at a time.
class Level {
  public:
    static constexpr int MAX_LINES = 8;

    explicit Level(uint64_t seed);
    void seed(uint64_t seed);
    void set_elo(int elo);
    int elo() const { return elo_; }
    const LevelSettings& settings() const { return settings_; }

    // `limits` held to the level: its node limit at most the level's (none
    // at full strength).
    void restrict(Limits& limits) const;

    // A new search: no line yet.
    void begin();
    // Takes the lines of each completed iteration as the search reports
    // them, the best first (multipv from 1); those of the last iteration
    // stay.
    void record(const Iteration& it);

    // The move to play among the recorded lines, the chance of a lesser one
    // as the level asks, with the mate guard above MATE_GUARD_ELO (which may
    // go beyond the lines to another move that `root_moves` allows, empty:
    // any); `fallback` when no line was recorded. `pos` is the position
    // searched, given back as it was.
    LevelLine choose(board::Position& pos, std::span<const board::move> root_moves,
                     const LevelLine& fallback);

  private:
    // A value from 0 to 1, excluded.
    double uniform();

    uint64_t state_ = 0;
    int elo_ = MAX_ELO;
    LevelSettings settings_;
    LevelLine lines_[MAX_LINES];
    int count_ = 0;
    int depth_ = 0;
    board::gen_t moves_[board::MAX_GEN_MOVES];
};

} // namespace search

// The judgement of a move from the evaluations before and after it: the
// evaluation as the [%eval] text of annotated games, the expected score that
// a logistic function of the centipawns gives, the loss in expected score
// and its class, and the sums of a side's play.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace analysis {

// An evaluation from White's side: centipawns, or a mate.
struct Score {
    bool mate = false;
    // Centipawns, when not a mate.
    int cp = 0;
    // A mate: the moves to it (0: the side to move is mated on the board),
    // and whether White gives it.
    int moves = 0;
    bool white_mates = false;

    static Score centipawns(int cp) { return {false, cp, 0, false}; }
    static Score mate_in(int moves, bool white_mates) { return {true, 0, moves, white_mates}; }
    bool operator==(const Score&) const = default;
};

// The evaluation as annotated games write it, from White's side: pawns with
// two decimals ("0.35", "-0.05", "0.00"), "#3" when White mates in three,
// "#-3" when Black does, "#0" for a mate on the board.
std::string eval_text(const Score& s);

// The logistic function's scale: the expected score of a side that is `cp`
// centipawns ahead is 1 / (1 + exp(-LOGISTIC_SCALE * cp)); 100 centipawns
// ahead expect 0.60, 300 ahead 0.77.
inline constexpr double LOGISTIC_SCALE = 0.004;

// The expected score, from 0 to 1, of White (`white`) or Black: the
// logistic function of the centipawns, 1 or 0 for a mate.
double expected_score(const Score& s, bool white);

// The centipawns of a side for the average loss: a mate counts as
// CP_CAP, and every evaluation is held within ±CP_CAP, so that a position
// won twice over does not weigh more than one won once.
inline constexpr int CP_CAP = 1000;
int capped_cp(const Score& s, bool white);

// The classes of a move, by its loss in expected score: from INACCURACY,
// MISTAKE and BLUNDER on. From an even position a blunder gives away about
// 155 centipawns: the full search at a second a move sees about two thirds
// of what a deep search of the same moves does, so that this marks most of
// the moves that lose 300 centipawns to a deep search and few that lose
// little (the README gives the figures).
enum class Judgement : uint8_t { none, inaccuracy, mistake, blunder };
inline constexpr double INACCURACY = 0.05;
inline constexpr double MISTAKE = 0.10;
inline constexpr double BLUNDER = 0.15;

// A position that expects at least WON for its side is won: a move that
// keeps it won is no mistake, whatever it gives away.
inline constexpr double WON = 0.90;

// One move judged: the loss in expected score and in capped centipawns of
// the side that moved (never below 0), and its class.
struct MoveJudgement {
    double loss = 0;
    int cp_loss = 0;
    Judgement judgement = Judgement::none;
};

// The move of White (`white`) or Black from a position whose best move
// scores `best` to one that scores `played`; `was_best`: the move played is
// the best move (no loss whatever the two searches said); `forced`: it was
// the only legal move (never marked, no loss).
MoveJudgement judge(const Score& best, const Score& played, bool white, bool was_best,
                    bool forced);

// The accuracy of one move, in percent: 100 for no loss, falling
// exponentially with the loss in expected score (about 65 at a loss of 0.1,
// 42 at 0.2, 27 at 0.3).
double move_accuracy(double loss);

// A side's play over a game.
struct SideSummary {
    int moves = 0;
    int inaccuracies = 0, mistakes = 0, blunders = 0;
    // The sums over its moves of the centipawn losses and of the accuracies.
    long cp_loss = 0;
    double accuracy = 0;

    void add(const MoveJudgement& m);
    // The average centipawn loss and the average accuracy; a side without
    // moves has neither.
    std::optional<double> average_cp_loss() const;
    std::optional<double> average_accuracy() const;
};

// "3 inaccuracies, 1 mistake, 0 blunders, average centipawn loss 42,
// accuracy 81%", or "no moves".
std::string summary_text(const SideSummary& s);

} // namespace analysis

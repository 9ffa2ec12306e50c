/*
 * Turns search scores into text, expected results and verdicts on moves. A `Score` counts from
 * White's side; the functions with a `white` flag turn it to the side asked for. `judge` compares
 * the best move's score with the played one's, `SideSummary::add` sums those verdicts for a
 * player, and `summary_text` words the totals.
 */
#include "analysis/judgement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace analysis {

std::string eval_text(const Score& s) {
    char buf[32];
    if (s.mate) {
        // The sign tells who mates, "#-3" being Black in three; a mate already on the board is
        // "#0" for either side.
        std::snprintf(buf, sizeof buf, "#%s%d", s.white_mates || s.moves == 0 ? "" : "-", s.moves);
        return buf;
    }
    // The sign is written apart because -35 / 100 is 0 and would lose it: -35 gives "-0.35".
    const int x = std::abs(s.cp);
    std::snprintf(buf, sizeof buf, "%s%d.%02d", s.cp < 0 ? "-" : "", x / 100, x % 100);
    return buf;
}

double expected_score(const Score& s, bool white) {
    // An even score gives 0.5, a mate exactly 1 or 0.
    const double for_white =
        s.mate ? (s.white_mates ? 1.0 : 0.0) : 1.0 / (1.0 + std::exp(-LOGISTIC_SCALE * s.cp));
    return white ? for_white : 1.0 - for_white;
}

int capped_cp(const Score& s, bool white) {
    const int for_white = s.mate ? (s.white_mates ? CP_CAP : -CP_CAP) : std::clamp(s.cp, -CP_CAP, CP_CAP);
    return white ? for_white : -for_white;
}

MoveJudgement judge(const Score& best, const Score& played, bool white, bool was_best,
                    bool forced) {
    MoveJudgement m;
    if (was_best || forced) return m;
    const double after = expected_score(played, white);
    // A played move that scores above the best one counts as no loss, not as a gain.
    m.loss = std::max(0.0, expected_score(best, white) - after);
    m.cp_loss = std::max(0, capped_cp(best, white) - capped_cp(played, white));
    // Still winning after the move: the losses stay recorded for the averages, but no class is
    // given.
    if (after >= WON) return m;
    // The first match wins, so the thresholds must fall from blunder to inaccuracy.
    m.judgement = m.loss >= BLUNDER      ? Judgement::blunder
                  : m.loss >= MISTAKE    ? Judgement::mistake
                  : m.loss >= INACCURACY ? Judgement::inaccuracy
                                         : Judgement::none;
    return m;
}

double move_accuracy(double loss) {
    // No loss gives 100, a loss of 0.1 about 64.7.
    return 100.0 * std::exp(-4.354 * loss);
}

void SideSummary::add(const MoveJudgement& m) {
    ++moves;
    inaccuracies += m.judgement == Judgement::inaccuracy;
    mistakes += m.judgement == Judgement::mistake;
    blunders += m.judgement == Judgement::blunder;
    cp_loss += m.cp_loss;
    // A running sum; `average_accuracy` divides it by the moves.
    accuracy += move_accuracy(m.loss);
}

std::optional<double> SideSummary::average_cp_loss() const {
    if (moves == 0) return std::nullopt;
    return static_cast<double>(cp_loss) / moves;
}

std::optional<double> SideSummary::average_accuracy() const {
    if (moves == 0) return std::nullopt;
    return accuracy / moves;
}

std::string summary_text(const SideSummary& s) {
    // Must come first: both averages are empty without moves, and they are dereferenced below.
    if (s.moves == 0) return "no moves";
    const auto count = [](int n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    char figures[96];
    std::snprintf(figures, sizeof figures, ", average centipawn loss %.0f, accuracy %.0f%%",
                  *s.average_cp_loss(), *s.average_accuracy());
    return count(s.inaccuracies, "inaccuracy", "inaccuracies") + ", " +
           count(s.mistakes, "mistake", "mistakes") + ", " +
           count(s.blunders, "blunder", "blunders") + figures;
}

} // namespace analysis

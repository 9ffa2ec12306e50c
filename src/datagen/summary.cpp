/*
 * Accumulates counts, sums and extremes over a run of samples in one pass, without storing the
 * samples, and derives the means and the deviation from those sums when asked.
 */
#include "datagen/summary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace datagen {

void Summary::add(const Sample& s) {
    // Both last values start at -1, so the first record of a file with plies from 0 up opens a
    // game.
    if (s.ply <= last_ply_ || s.result != last_result_) {
        ++games_;
        ++game_results_[static_cast<std::size_t>(s.result)];
    }
    last_ply_ = s.ply;
    last_result_ = s.result;
    ++results_[static_cast<std::size_t>(s.result)];
    if (s.side == engine::LIGHT) ++white_to_move_;
    const int score = s.score;
    // The first sample replaces the initial 0, which would otherwise pass for a score; this relies
    // on positions_ being raised last.
    min_score_ = positions_ == 0 ? score : std::min(min_score_, score);
    max_score_ = positions_ == 0 ? score : std::max(max_score_, score);
    score_sum_ += score;
    score_squares_ += static_cast<double>(score) * score;
    // upper_bound finds the first limit above |score|: 99 gives band 0, 100 gives band 1, and 1000
    // gives the end, band 3.
    const auto band = std::upper_bound(SCORE_BANDS.begin(), SCORE_BANDS.end(), std::abs(score));
    ++bands_[static_cast<std::size_t>(band - SCORE_BANDS.begin())];
    ply_sum_ += s.ply;
    max_ply_ = std::max<int>(max_ply_, s.ply);
    ++positions_;
}

double Summary::mean_score() const {
    return positions_ == 0 ? 0 : score_sum_ / static_cast<double>(positions_);
}

double Summary::score_deviation() const {
    if (positions_ == 0) return 0;
    const double mean = mean_score();
    // Rounding can push the variance slightly below zero, where sqrt would give NaN.
    return std::sqrt(std::max(0.0, score_squares_ / static_cast<double>(positions_) - mean * mean));
}

double Summary::mean_ply() const {
    return positions_ == 0 ? 0 : ply_sum_ / static_cast<double>(positions_);
}

} // namespace datagen

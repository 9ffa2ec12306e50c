// The figures of a data file, gathered record by record: positions, games,
// results, scores, sides to move and plies.
#pragma once

#include <array>
#include <cstdint>

#include "datagen/format.h"

namespace datagen {

class Summary {
  public:
    void add(const Sample& s);

    uint64_t positions() const { return positions_; }
    // Games as the records tell them: a new game starts wherever the ply
    // does not rise or the result changes, so two games in a row with the
    // same result, the second kept only from plies past the first's last,
    // count as one.
    uint64_t games() const { return games_; }
    // Positions and games by result (BLACK_WON, DRAWN, WHITE_WON).
    const std::array<uint64_t, 3>& results() const { return results_; }
    const std::array<uint64_t, 3>& game_results() const { return game_results_; }
    uint64_t white_to_move() const { return white_to_move_; }
    // The scores (for White), 0 when there are none.
    double mean_score() const;
    double score_deviation() const;
    int min_score() const { return min_score_; }
    int max_score() const { return max_score_; }
    // Positions by |score|: below 100, 100 to 399, 400 to 999, 1000 and more.
    static constexpr std::array<int, 3> SCORE_BANDS = {100, 400, 1000};
    const std::array<uint64_t, 4>& score_bands() const { return bands_; }
    double mean_ply() const;
    int max_ply() const { return max_ply_; }

  private:
    uint64_t positions_ = 0, games_ = 0, white_to_move_ = 0;
    std::array<uint64_t, 3> results_{}, game_results_{};
    std::array<uint64_t, 4> bands_{};
    double score_sum_ = 0, score_squares_ = 0, ply_sum_ = 0;
    int min_score_ = 0, max_score_ = 0, max_ply_ = 0;
    int last_ply_ = -1, last_result_ = -1;
};

} // namespace datagen

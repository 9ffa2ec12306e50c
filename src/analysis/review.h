// The analysis of a game: every position after each move searched (the
// position before the first move too), so that one search gives both the
// evaluation after a move and the best move, with its evaluation, for the
// move after it; every move judged against that best move; and the game
// written back annotated. The positions are searched from the last to the
// first, so that the table holds what the game went on to when a move's
// consequences are searched. It runs one position at a time, so that a
// front end can do other work between the searches, and prints nothing.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/judgement.h"
#include "engine/engine.h"
#include "pgn/pgn.h"

namespace analysis {

// What the search of a position found: its evaluation from White's side and
// its best line in standard algebraic notation, the best move first.
struct Searched {
    Score score;
    std::vector<std::string> line;
};

// Searches the position of the engine as it stands, leaving it as it was;
// none when the search was stopped (the engine's stop request), which ends
// the analysis.
using Searcher = std::function<std::optional<Searched>(engine::Engine&)>;

// The full search of the position within `limits`, without the book; none
// when the engine's stop request is set once it ends.
std::optional<Searched> search_position(engine::Engine& e, const engine::Limits& limits);

// The limits of one analysis search: `movetime_ms` a position, or to
// `depth` without a deadline when it is not 0.
engine::Limits analysis_limits(int movetime_ms, int depth);

// The longest better line a marked move is given, in half-moves.
inline constexpr std::size_t BETTER_LINE = 6;

// A move of the game, judged.
struct MoveReview {
    // The move's place in the game, from 0 for its first move.
    std::size_t ply = 0;
    std::string san;
    bool white = true;
    // The evaluation of the position after the move.
    Score after;
    MoveJudgement judgement;
    // For a marked move: the better line (at most BETTER_LINE half-moves,
    // the best move first) and its evaluation.
    std::vector<std::string> better;
    Score better_score;
};

// The analysis of one game, a position at a time, from its end. The game is
// played out first on an engine of its own, which tells how each position
// stands (its repetitions included); each position is searched on the engine
// given, set to it alone, without the moves before it, so that the search
// takes a position that stood once before for what it is rather than a draw
// (its table is emptied first, and kept from one position to the next). Both
// engines are set for Chess960 when the game is one, and for ordinary chess
// otherwise.
class Review {
  public:
    // `game`: a game that read_pgn has checked; the review keeps a copy.
    Review(engine::Engine& engine, const pgn::PgnGame& game, Searcher searcher);

    // Searches the next position, from the last, and judges the move made
    // from it; false once every position is done, or when the search was
    // stopped.
    bool step();
    bool done() const { return searched_ == positions(); }
    bool stopped() const { return stopped_; }

    // The positions to search (one more than the moves) and those searched.
    int positions() const { return static_cast<int>(game_.moves.size()) + 1; }
    int searched() const { return searched_; }

    // The evaluation of position `k` (0 the first, k the one after the k-th
    // half-move) once it is searched, as the analysis takes it: 0.00 where
    // the game is drawn by repetition or the fifty-move rule; none before.
    std::optional<Score> evaluation(std::size_t k) const;

    // The moves judged so far, the last moves of the game, in its order.
    const std::vector<MoveReview>& moves() const { return moves_; }
    // White's play and Black's so far.
    const std::array<SideSummary, 2>& sides() const { return sides_; }

  private:
    // A position of the game as the game stands there.
    struct Standing {
        std::string fen;
        bool white = true;
        bool in_check = false;
        std::size_t legal = 0;
        // Drawn by repetition or the fifty-move rule.
        bool drawn = false;
    };

    engine::Engine& engine_;
    const pgn::PgnGame game_;
    Searcher searcher_;
    std::vector<Standing> standings_;
    // What the search of each position found, its evaluation as shown.
    std::vector<Searched> found_;
    int searched_ = 0;
    bool stopped_ = false;
    std::vector<MoveReview> moves_;
    std::array<SideSummary, 2> sides_{};
};

// The summary of both sides' play: "White: 1 inaccuracy, ... accuracy 81%.
// Black: ...", "Black: no moves." for a side that made none.
std::string game_summary(const std::array<SideSummary, 2>& sides);

// `game` annotated with its finished review: its tags with an Annotator tag
// of `annotator`, its moves and result; the summary as a comment before the
// moves; after each move its NAG when marked ($6 an inaccuracy, $2 a
// mistake, $4 a blunder), its evaluation as "{ [%eval 0.35] }" and, when
// marked, the better line as a variation with the evaluation after its first
// move. The notes the game had are left out.
pgn::PgnGame annotated(const pgn::PgnGame& game, const Review& review,
                       const std::string& annotator);

} // namespace analysis

/*
 * Turns a finished game into judged moves and an annotated copy of it. The Review constructor
 * plays the game out and records how each position stands; step() then walks those records
 * backwards, settling one position at a time, and from the second step on judges the move that
 * leads to the position settled before. search_position, with the limits of analysis_limits, can
 * serve as the Searcher that step() calls. annotated() reads the outcome back through moves() and
 * sides().
 */
#include "analysis/review.h"

#include <climits>
#include <cstdlib>
#include <utility>

namespace analysis {

namespace {

// A search's score for the side to move, from White's side.
Score white_score(int16_t score, bool white) {
    // Scores beyond MATE_BOUND are mates, and the sign of mate_moves tells who gives it: with
    // Black to move and -2 moves, false == false makes White the one who mates, in 2.
    if (std::abs(score) > engine::MATE_BOUND) {
        const int moves = engine::mate_moves(score);
        return Score::mate_in(std::abs(moves), (moves > 0) == white);
    }
    return Score::centipawns(white ? score : -score);
}

const char* nag(Judgement j) {
    switch (j) {
    case Judgement::inaccuracy:
        return "$6";
    case Judgement::mistake:
        return "$2";
    case Judgement::blunder:
        return "$4";
    case Judgement::none:
        break;
    }
    return "";
}

std::string eval_comment(const Score& s) {
    return "{ [%eval " + eval_text(s) + "] }";
}

} // namespace

std::optional<Searched> search_position(engine::Engine& e, const engine::Limits& limits) {
    std::optional<engine::Iteration> last;
    std::vector<engine::Move> line;
    const engine::Answer answer = e.search_full(limits, [&](const engine::Iteration& it) {
        last = it;
        line.assign(it.pv, it.pv + it.pv_length);
    });
    // A set stop flag discards even a finished iteration; without an iteration there is no score,
    // and without a best move no line.
    if (e.stop_flag().load() || !last || answer.best.u() == 0) return std::nullopt;
    const bool white = e.side() == engine::LIGHT;
    // The last reported line may start with another move than the answer; the answer then stands
    // alone, since the rest of that line followed a different move.
    if (line.empty() || line.front().u() != answer.best.u()) line = {answer.best};
    Searched s;
    s.score = white_score(last->score, white);
    // The line in notation, played out and taken back on the engine.
    int played = 0;
    for (const engine::Move& m : line) {
        // Notation depends on the position, so each move is written before it is played; `played`
        // counts the moves made, so that exactly those are taken back.
        std::string san = e.san(m);
        if (san.empty() || s.line.size() == BETTER_LINE || !e.play(m)) break;
        ++played;
        s.line.push_back(std::move(san));
    }
    while (played-- > 0) e.take_back();
    return s;
}

engine::Limits analysis_limits(int movetime_ms, int depth) {
    // Limits of the full search (search_position), which always completes
    // its first iteration.
    engine::Limits limits;
    if (depth > 0) {
        limits.depth = depth;
        limits.budget_ms.reset();
    } else {
        limits.depth = INT_MAX; // the time ends it, or a mate found
        limits.budget_ms = movetime_ms;
        limits.full.whole_budget = true;
    }
    return limits;
}

Review::Review(engine::Engine& engine, const pgn::PgnGame& game, Searcher searcher)
    : engine_(engine), game_(game), searcher_(std::move(searcher)) {
    engine_.clear_hash();
    engine_.set_chess960(pgn::is_chess960(game_));
    const auto replay = std::make_unique<engine::Engine>();
    engine::Engine& e = *replay;
    e.set_chess960(engine_.chess960());
    if (game_.fen.empty())
        e.new_game();
    else
        e.set_fen(game_.fen);
    standings_.reserve(game_.moves.size() + 1);
    for (std::size_t k = 0;; ++k) {
        standings_.push_back({e.fen(), e.side() == engine::LIGHT, e.in_check(),
                              e.legal_moves().size(),
                              e.outcome() == engine::Outcome::repetition ||
                                  e.outcome() == engine::Outcome::fifty_moves});
        if (k == game_.moves.size()) break;
        // A long game keeps its last records only, as the reader does.
        if (e.full()) e.keep_last_records();
        if (const auto m = e.find_san(game_.moves[k])) e.play(*m);
    }
    found_.resize(standings_.size());
}

bool Review::step() {
    if (stopped_ || done()) return false;
    const std::size_t k = standings_.size() - 1 - static_cast<std::size_t>(searched_);
    const Standing& at = standings_[k];
    Searched here;
    if (at.legal == 0) {
        // Without a legal move, a side in check is mated, so the other side gives the mate;
        // otherwise it is stalemate, worth 0.
        here.score = at.in_check ? Score::mate_in(0, !at.white) : Score::centipawns(0);
    } else if (!at.drawn || k < game_.moves.size()) {
        // A drawn position that the game goes on from is searched for the
        // best move there.
        engine_.set_fen(at.fen);
        std::optional<Searched> found = searcher_(engine_);
        if (!found) {
            stopped_ = true;
            return false;
        }
        here = std::move(*found);
    }
    found_[k] = std::move(here);
    ++searched_;
    // The final position has no move to judge; in a game without moves this first step is also the
    // last and returns false.
    if (k == game_.moves.size()) return !done();

    // The move from here, judged against the best move here.
    const Searched& before = found_[k];
    // An earlier step settled position k + 1, so the optional holds a value.
    const Score after = *evaluation(k + 1);
    MoveReview m;
    m.ply = k;
    m.san = game_.moves[k];
    m.white = at.white;
    m.after = after;
    const bool was_best = !before.line.empty() && before.line.front() == m.san;
    m.judgement = judge(before.score, after, m.white, was_best, at.legal == 1);
    if (m.judgement.judgement != Judgement::none) {
        m.better = before.line;
        m.better_score = before.score;
    }
    sides_[m.white ? 0 : 1].add(m.judgement);
    // Moves are judged from the last to the first, so inserting in front keeps the game's order.
    moves_.insert(moves_.begin(), std::move(m));
    return !done();
}

std::optional<Score> Review::evaluation(std::size_t k) const {
    // Positions are done from the end: with 5 positions and 2 searched, k = 3 and 4 have an
    // evaluation, 0 to 2 none.
    if (k >= standings_.size() || k < standings_.size() - static_cast<std::size_t>(searched_))
        return std::nullopt;
    // The game ends drawn there, whatever a search of the position says.
    return standings_[k].drawn ? Score::centipawns(0) : found_[k].score;
}

std::string game_summary(const std::array<SideSummary, 2>& sides) {
    return "White: " + summary_text(sides[0]) + ". Black: " + summary_text(sides[1]) + ".";
}

pgn::PgnGame annotated(const pgn::PgnGame& game, const Review& review,
                       const std::string& annotator) {
    pgn::PgnGame out;
    out.tags = game.tags;
    out.fen = game.fen;
    out.set_tag("Annotator", annotator);
    out.set_result(game.result);
    out.notes.push_back({"{ " + game_summary(review.sides()) + " }"});
    const pgn::Numbering start = pgn::numbering(game.fen);
    for (std::size_t i = 0; i < review.moves().size(); ++i) {
        const MoveReview& m = review.moves()[i];
        out.add_move(m.san);
        std::vector<std::string>& note = out.notes.back();
        if (m.judgement.judgement != Judgement::none) note.push_back(nag(m.judgement.judgement));
        note.push_back(eval_comment(m.after));
        if (m.better.empty()) continue;
        // The better line in place of the move: its first move numbered as
        // the move was, then as after a comment.
        std::string open = "(";
        note.push_back(open.append(pgn::move_label(start, i)));
        for (std::size_t j = 0; j < m.better.size(); ++j) {
            const std::string label = pgn::move_label(start, i + j);
            // The evaluation comment after the first move interrupts the line, so the second move
            // is always numbered; later ones only when their label does not end in dots, as
            // Black's does.
            if (j == 1 || (j > 1 && !label.ends_with("..."))) note.push_back(label);
            note.push_back(m.better[j]);
            if (j == 0) note.push_back(eval_comment(m.better_score));
        }
        // Joined to the last entry, which is the evaluation comment when the line has a single
        // move.
        note.back() += ")";
    }
    return out;
}

} // namespace analysis

#include "datagen/selfplay.h"

#include <climits>
#include <cstdlib>
#include <optional>

namespace datagen {

namespace {

struct Searched {
    engine::Move best;
    int16_t score; // for the side to move
};

// The search of the position within `nodes`: its move and the score of its
// last completed iteration; none when there is no move.
std::optional<Searched> search(engine::Engine& e, const engine::Limits& limits) {
    std::optional<int16_t> score;
    const engine::Answer a =
        e.search_full(limits, [&](const engine::Iteration& it) { score = it.score; });
    if (!score || a.best.u() == 0) return std::nullopt;
    return Searched{a.best, *score};
}

int result_of(engine::Outcome o) {
    return o == engine::Outcome::light_mates  ? WHITE_WON
           : o == engine::Outcome::dark_mates ? BLACK_WON
                                              : DRAWN;
}

Ending ending_of(engine::Outcome o) {
    switch (o) {
    case engine::Outcome::stalemate:
        return Ending::stalemate;
    case engine::Outcome::repetition:
        return Ending::repetition;
    case engine::Outcome::fifty_moves:
        return Ending::fifty_moves;
    default:
        return Ending::mate;
    }
}

// The game's state of adjudication: the plies in a row the score has been a
// clear win (positive for White, negative for Black) and a dead draw.
struct Adjudication {
    int win_run = 0;
    int draw_run = 0;

    // Counts the score `white` (for White) at `ply`; the result once the
    // game is decided.
    std::optional<int> count(int white, int ply) {
        if (white >= WIN_BOUND)
            win_run = win_run > 0 ? win_run + 1 : 1;
        else if (white <= -WIN_BOUND)
            win_run = win_run < 0 ? win_run - 1 : -1;
        else
            win_run = 0;
        draw_run = ply >= DRAW_FROM_PLY && std::abs(white) < DRAW_BOUND ? draw_run + 1 : 0;
        if (std::abs(win_run) >= WIN_PLIES) return win_run > 0 ? WHITE_WON : BLACK_WON;
        if (draw_run >= DRAW_PLIES) return DRAWN;
        return std::nullopt;
    }
};

} // namespace

bool insufficient_material(const engine::Engine& e) {
    int minors = 0;
    bool knights = false;
    bool bishop_on[2] = {false, false}; // on light squares, on dark squares
    for (int sq = 0; sq < 64; ++sq) {
        if (e.color(sq) == engine::EMPTY) continue;
        switch (e.piece(sq)) {
        case engine::KING:
            break;
        case engine::KNIGHT:
            ++minors;
            knights = true;
            break;
        case engine::BISHOP:
            ++minors;
            bishop_on[(sq / 8 + sq % 8) % 2] = true;
            break;
        default:
            return false;
        }
    }
    return minors <= 1 || (!knights && !(bishop_on[0] && bishop_on[1]));
}

Game play_game(engine::Engine& e, const GameSettings& s, uint64_t seed, uint64_t index,
               const std::function<bool()>& abandon) {
    // The game's own generator: the run's seed and the game's index mixed.
    uint64_t mix = seed;
    mix = engine::splitmix64(mix) + index;
    uint64_t state = engine::splitmix64(mix);

    engine::Limits limits;
    limits.depth = INT_MAX; // the node limit ends each search
    limits.budget_ms.reset();
    limits.nodes = s.nodes; // the full search completes its first iteration whatever

    Game g;
    for (int tries = 0; tries < MAX_OPENING_TRIES; ++tries) {
        if (abandon()) return g;
        e.clear_hash();
        const std::optional<int> opening = play_opening(e, *s.book, s.random_plies, state);
        if (!opening) continue;
        int ply = *opening;
        Adjudication adjudication;
        bool first = true;
        for (;;) {
            const engine::Outcome o = e.outcome();
            if (o != engine::Outcome::none || insufficient_material(e)) {
                g.result = result_of(o);
                g.ending =
                    o != engine::Outcome::none ? ending_of(o) : Ending::insufficient_material;
                break;
            }
            if (abandon()) {
                g.samples.clear();
                g.ending = Ending::abandoned;
                return g;
            }
            const std::optional<Searched> found = search(e, limits);
            ++g.searches;
            if (!found) {
                // The full search completes its first iteration with a move
                // while the game goes on; without one the game is not scored.
                g.samples.clear();
                g.ending = Ending::abandoned;
                return g;
            }
            if (first && std::abs(found->score) > OPENING_BOUND) break;
            first = false;
            const int white = e.side() == engine::LIGHT ? found->score : -found->score;
            if (ply >= *opening + SKIP_PLIES && !e.in_check() && !engine::captures(found->best) &&
                !engine::promotes(found->best) && std::abs(found->score) <= engine::MATE_BOUND)
                g.samples.push_back(
                    sample_of(e, static_cast<int16_t>(white), DRAWN, static_cast<uint16_t>(ply)));
            if (const std::optional<int> decided = adjudication.count(white, ply)) {
                g.result = *decided;
                g.ending = *decided == DRAWN ? Ending::adjudicated_draw : Ending::adjudicated_win;
                break;
            }
            e.play(found->best);
            e.keep_last_records();
            ++ply;
        }
        if (first) continue; // lost already: another opening
        g.plies = ply;
        for (Sample& sample : g.samples) sample.result = g.result;
        return g;
    }
    g.ending = Ending::no_opening;
    return g;
}

} // namespace datagen

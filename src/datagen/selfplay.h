// One self-play game: the full search against itself at a fixed number of
// nodes a move, from a drawn opening, with the positions worth learning
// from kept with the search's score and, once the game has ended, its
// result. Everything judged here is this engine's own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "datagen/format.h"
#include "datagen/openings.h"
#include "engine/engine.h"

namespace datagen {

// An opening whose first search scores it beyond this for either side is
// lost already: another is drawn, up to MAX_OPENING_TRIES times.
inline constexpr int OPENING_BOUND = 400;
inline constexpr int MAX_OPENING_TRIES = 100;
// Positions are kept from this many plies after the opening on.
inline constexpr int SKIP_PLIES = 4;
// A win is adjudicated once the score (for White) has been beyond
// +-WIN_BOUND, one way, for WIN_PLIES plies in a row: both sides agree.
inline constexpr int WIN_BOUND = 2000;
inline constexpr int WIN_PLIES = 4;
// A draw is adjudicated from ply DRAW_FROM_PLY (after move 80) once the
// score has been within +-DRAW_BOUND (exclusive) for DRAW_PLIES plies in a
// row.
inline constexpr int DRAW_FROM_PLY = 160;
inline constexpr int DRAW_BOUND = 10;
inline constexpr int DRAW_PLIES = 10;

// How a game ended.
enum class Ending {
    mate,
    stalemate,
    repetition,
    fifty_moves,
    insufficient_material, // neither side can mate
    adjudicated_win,
    adjudicated_draw,
    no_opening, // every opening drawn was lost already: no positions
    abandoned,  // stopped on the way: no positions
};
inline constexpr int ENDINGS = static_cast<int>(Ending::abandoned) + 1;

struct GameSettings {
    uint64_t nodes;   // the node limit of each search
    int random_plies; // random_plies or one more random plies open a game
    const BookLines* book;
};

struct Game {
    std::vector<Sample> samples; // the kept positions, the result filled in
    int result = DRAWN;
    Ending ending = Ending::abandoned;
    int plies = 0;    // half-moves played from the initial position
    int searches = 0; // searches run, openings tried included
};

// True when neither side has the material to mate: bare kings, a single
// minor piece, or bishops only, all on squares of one colour.
bool insufficient_material(const engine::Engine& e);

// Plays game `index` of the run seeded with `seed` on `e`, from a cleared
// table: the same seed, index and settings give the same game whatever the
// engine played before. `abandon` is asked before each move; when it says
// so, the game ends as abandoned.
Game play_game(engine::Engine& e, const GameSettings& s, uint64_t seed, uint64_t index,
               const std::function<bool()>& abandon);

} // namespace datagen

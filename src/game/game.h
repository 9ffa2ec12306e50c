// Start-up and the game loop.
#pragma once

#include <optional>
#include <string>

#include "engine/engine.h"
#include "game/record.h"
#include "game/score_sheet.h"

namespace game {

// What the command line asks for beyond the game itself.
struct Options {
    // The PGN file the game is kept in; empty: none.
    std::string pgn;
    // The position to start from; empty: the initial position.
    std::string fen;
    // Start at the board, without the title screens.
    bool no_intro = false;
    // Show the panel of moves right of the board.
    bool panel = false;
};

// Takes the options for the next play(), checking what they name (the FEN,
// the PGN file and its games) without drawing anything; the message when one
// is refused.
std::optional<std::string> set_options(const Options& options);

// The engine the game plays on, and the limits of the computer's searches:
// the depth that the menu sets and the game's time budget.
engine::Engine& engine();
engine::Limits& limits();
// The record of the game being played.
ScoreSheet& sheet();

// preps1: prepares the engine and draws the menu panel; returns the record
// with its start-up values, `s` all blanks.
au1 preps1(au1 au);

// Writes the result line of the position as it stands at RESULT_COLUMN,
// RESULT_ROW (game/layout.h), or blanks over the last one while the game goes
// on.
void print_result();

// After every move, take back and new game, once the score sheet has it:
// erases "NO LEGAL MVS", which told of the position before, rewrites the
// result line and writes the game's PGN file, if one is kept ("- NOT SAVED -"
// when that fails). `computer_side` is the side the computer plays now.
void position_changed(int computer_side);

// Draws the panel of moves when the options ask for it.
void show_panel();

// The whole program on the current console: the title screens, then the game
// until the player leaves. Returns the exit status; an end that the console
// reports (console::Ended) passes through to the caller.
int play();

} // namespace game

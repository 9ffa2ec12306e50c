// The player's side of the game loop: choosing a from-square and a to-square
// with the cursor keys and Enter, and the single-key menu commands.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/engine.h"
#include "game/record.h"

namespace game {

class Session;

// Thrown to leave the program: Esc, or the end of input at a key wait. The
// book is closed by then; the front end exits with `status`.
struct Leave {
    int status;
};

// Closes the book of `e` and throws Leave{0}: what Esc and the end of input
// at a key wait do.
[[noreturn]] void leave(engine::Engine& e);

// Shows a message for `ms` where refused moves are reported, then erases it
// with as many blanks.
void flash_message(const char* text, int32_t ms = 500);

// Waits for a key and returns its code: the character code, or the scan code
// of an extended key.
int16_t read_key();

// The move that the selection's text names (s[0], s[1] the from-square, s[2],
// s[3] the to-square, s[4] for a promotion as parse_move reads it), legal
// or not: the generated move of those squares. In Chess960 castling is
// chosen by the king and then its own rook's square (on either side,
// wherever the king goes), or by the king and then its destination on the
// g- or c-file when no other move of the king goes there; the king's own
// square twice names nothing (it abandons the from-square), even where the
// king castles without moving.
std::optional<engine::Move> chosen_move(engine::Engine& e, const char* text);

// getch1: read_key, where Esc and the end of input close the book of `e` and
// throw Leave.
int16_t getch1(engine::Engine& e);

// arros1: runs the player's selection. Returns with uu = 1 after a menu command, or
// with uu = 0 and s[0..3] holding the chosen from- and to-square, s[5] = 0.
// The cursor is that of the side to move in `session`'s game.
au1 arros1(Session& session, au1 au);

// arrox: moves the cursor crs[side] of the side to move in `e` for an arrow
// code (72 up, 75 left, 77 right, 80 down), wrapping round at the board's
// edges; other codes do nothing.
void arrox(const engine::Engine& e, au1* au, int16_t aa);

// usrin1: runs the menu command of key code `aa` ('a', 'b', 'd', 'e', 'f', 'l',
// 'm', a typed move, and 'h', the hint, and 'v', the review, which leave uu as
// they are); uu = 1 when a command ran. The commands act on `session`'s game.
au1 usrin1(Session& session, int16_t aa, au1 au);

// clear1: blanks the to-square's large display while the from-square is chosen
// (ao = 0); does nothing otherwise.
void clear1(int16_t ao);

} // namespace game

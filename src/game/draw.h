// Drawing the board and its edge labels, and spelling out a square in large
// glyphs below it (where each stands: game/layout.h).
//
// Board cell k shows square oriented(rx, k).
//
// A glyph is 5 rows of 6 characters (row r is characters 6r to 6r + 5 of its
// string), drawn on every second column; a dot is the pair "()". The tables
// b<file> and b<rank> are the glyphs of the file letters and rank digits.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "game/record.h"

namespace game {

inline constexpr char ba[32] = "  ()  ()  ()()()()()  ()()  ()"; // a
inline constexpr char bb[32] = "()()  ()  ()()()  ()  ()()()  "; // b
inline constexpr char bc[32] = " ()() ()  ()()    ()  () ()() "; // c
inline constexpr char bd[32] = "()()  ()  ()()  ()()  ()()()  "; // d
inline constexpr char be[32] = "()()()()    ()()  ()    ()()()"; // e
inline constexpr char bf[32] = "()()()()    ()()  ()    ()    "; // f
inline constexpr char bg[32] = "()()()()  ()()    ()()()()()()"; // g
inline constexpr char bh[32] = "()  ()()  ()()()()()  ()()  ()"; // h
inline constexpr char b1[32] = "()()    ()    ()    ()  ()()()"; // 1
inline constexpr char b2[32] = "()()()    ()  ()()()    ()()()"; // 2
inline constexpr char b3[32] = "()()()    ()  ()()    ()()()()"; // 3
inline constexpr char b4[32] = "()  ()()  ()()()()    ()    ()"; // 4
inline constexpr char b5[32] = "()()()()    ()()()    ()()()()"; // 5
inline constexpr char b6[32] = "()()()()    ()()()()  ()()()()"; // 6
inline constexpr char b7[32] = "()()()    ()   ()   ()    ()  "; // 7
inline constexpr char b8[32] = "()()()()  ()()()()()  ()()()()"; // 8

// prnx1: draws all 64 cells: light cells (screen row + column even) on red,
// dark on blue, the cursor cell crs[side] on light gray; pieces by their
// letters, light red and light blue, on the cursor cell dark gray and black.
// The position and the side are those of `e`.
void prnx1(const engine::Engine& e, au1 au);

// Draws the edge labels, named for the orientation rx (game/layout.h), those
// of the cursor's screen column and row in light gray, the others in dark
// gray, on black. The cursor is that of the side to move in `e`.
void draw_labels(const engine::Engine& e, au1 au);

// cary1: spells out the square s[2 hx], s[2 hx + 1] of step hx as two glyphs
// (columns 13 and 27 for step 0, 42 and 56 for step 1), "(" in light blue and
// ")" in dark gray on black, whatever the orientation. A character that is
// not a file letter or rank digit shows as blanks.
void cary1(au1 au, int16_t hx);

// toint: the square named by s[2 str1], s[2 str1 + 1], whatever the orientation:
// "a8" is 0, "h1" 63.
int16_t toint(au1 au, int16_t str1);

} // namespace game

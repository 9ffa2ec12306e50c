// The two animated title screens that open the program. Each ends at a key
// wait; the end of input there leaves the program (Leave, keyboard.h).
#pragma once

#include "engine/engine.h"

namespace game {

// The generator of the title screens' random order: intro1 seeds it from the
// clock, frm2 draws on from where it stands.
engine::Random& title_random();

// intro1: the welcome screen: a typed welcome line, the logo revealed cell by cell
// in random order, the credits and a prompt; returns after a key.
void intro1();

// frm1: the frame screen: a double-line frame, the notice coming up inside it, a
// light running round the frame, and a prompt; returns after a key.
void frm1();

// frm2: the notice inside the frame, shown one character at a time in random order.
void frm2();

} // namespace game

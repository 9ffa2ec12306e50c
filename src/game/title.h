// The two animated title screens that open the program. Each ends at a key
// wait; the end of input there leaves the program (Leave, keyboard.h).
#pragma once

#include "engine/engine.h"

namespace game {

class Session;

// intro1: the welcome screen: a typed welcome line, the logo revealed cell by cell
// in random order, the credits and a prompt; returns after a key. The order
// comes from `session`'s title_random(), seeded here from the clock.
void intro1(Session& session);

// frm1: the frame screen: a double-line frame, the notice coming up inside it, a
// light running round the frame, and a prompt; returns after a key.
void frm1(Session& session);

// frm2: the notice inside the frame, shown one character at a time in the
// order `random` draws on from where it stands.
void frm2(engine::Random& random);

} // namespace game

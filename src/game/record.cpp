/*
 * Prepares a copy of the state record for a new game; callers store it.
 */
#include "game/record.h"

#include "engine/engine.h"

namespace game {

au1 new_game_view(au1 au) {
    au.rx = 0;
    au.crs[engine::LIGHT] = START_CURSOR_LIGHT;
    au.crs[engine::DARK] = START_CURSOR_DARK;
    au.cmpsd = engine::EMPTY;
    return au;
}

} // namespace game

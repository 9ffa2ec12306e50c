#include "game/record.h"

#include "board/types.h"

namespace game {

au1 new_game_view(au1 au) {
    au.rx = 0;
    au.crs[board::LIGHT] = START_CURSOR_LIGHT;
    au.crs[board::DARK] = START_CURSOR_DARK;
    au.cmpsd = board::EMPTY;
    return au;
}

} // namespace game

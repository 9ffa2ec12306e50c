#include "game/record.h"

#include "engine/engine.h"

namespace game {

au1 start_record(au1 au) {
    au.rx = 0;
    au.crs[engine::LIGHT] = START_CURSOR_LIGHT;
    au.crs[engine::DARK] = START_CURSOR_DARK;
    au.cmpsd = engine::EMPTY;
    for (char& c : au.s) c = ' ';
    return au;
}

int16_t cell_square(au1 au, int16_t cell) {
    return au.rx != 0 ? static_cast<int16_t>(63 - cell) : cell;
}

} // namespace game

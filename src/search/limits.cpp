/*
 * Checks a root move against the requested list, castling flag included, so that Chess960 castling
 * stays distinct.
 */
#include "search/limits.h"

namespace search {

bool root_move_allowed(std::span<const board::move> roots, const board::move& m) {
    if (roots.empty()) return true;
    for (const board::move& r : roots)
        if (r.u() == m.u() && r.b.promote == m.b.promote && same_castling(r, m)) return true;
    return false;
}

} // namespace search

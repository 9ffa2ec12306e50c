/*
 * Finds a tunable parameter by exact name, scanning PARAM_TABLE in order.
 */
#include "search/params.h"

namespace search {

const ParamInfo* find_param(std::string_view name) {
    for (const ParamInfo& p : PARAM_TABLE)
        if (name == p.name) return &p;
    return nullptr;
}

} // namespace search

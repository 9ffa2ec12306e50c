// Shared set-up for the search tests.
#pragma once

#include "../board/fixture.h"
#include "search/clock.h"
#include "search/search.h"
#include "search/think.h"

namespace search_test {

// The position of `fen` (the initial one by default) with the search state and
// settings as a fresh search finds them: no deadline, no stop request.
inline void set_up(const char* fen = nullptr) {
    board_test::set_up(fen);
    search::nodes = 0;
    search::nodes_total = 0;
    search::follow_pv = 0;
    for (auto& row : search::pv)
        for (auto& m : row) m = board::move{};
    for (auto& n : search::pv_length) n = 0;
    search::max_depth = 2;
    search::max_time = search::DEFAULT_MAX_TIME;
    search::use_clock = false;
    search::can_stop = true;
    search::stop_request = false;
    search::stop_search = 0;
    search::complete_first_iteration = false;
    search::node_limit = 0;
    search::root_move_count = 0;
    search::stop_pondering();
}

// The text of row 0 of the principal variation.
inline std::vector<std::string> pv_texts() {
    std::vector<std::string> out;
    for (int i = 0; i < search::pv_length[0]; ++i)
        out.push_back(board::move_str(search::pv[0][i].b));
    return out;
}

} // namespace search_test

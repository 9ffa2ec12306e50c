// Shared set-up for the search tests.
#pragma once

#include <memory>

#include "../board/fixture.h"
#include "search/clock.h"
#include "search/control.h"
#include "search/search.h"
#include "search/think.h"

namespace search_test {

using board_test::pos;

// The search object of the current test with the requests it heeds, and the
// limits its searches get.
inline std::unique_ptr<search::Control> C;
inline std::unique_ptr<search::Search> S;
inline search::Limits L;

// The position of `fen` (the initial one by default) with a fresh search
// object, and limits of depth 2 without a deadline.
inline void set_up(const char* fen = nullptr) {
    board_test::set_up(fen);
    S.reset();
    C = std::make_unique<search::Control>();
    S = std::make_unique<search::Search>(*C);
    L = search::Limits{};
    L.budget_ms.reset();
}

// Iterative deepening on the test's position within L.
inline void deepen(const search::Reporter& report = nullptr,
                   const search::RootMoveObserver* root_move = nullptr) {
    search::deepen(*S, pos, L, report, root_move);
}

// The text of row 0 of the principal variation.
inline std::vector<std::string> pv_texts() {
    std::vector<std::string> out;
    for (int i = 0; i < S->pv_length[0]; ++i) out.push_back(board::move_str(S->pv[0][i].b));
    return out;
}

} // namespace search_test

#include "search/think.h"

#include <chrono>

#include "board/makemove.h"
#include "board/position.h"
#include "book/book.h"
#include "search/clock.h"
#include "search/search.h"

namespace search {

int16_t max_depth = 2;
bool complete_first_iteration = false;

namespace {

constexpr int16_t MATE_BOUND = 9000;

} // namespace

void think(const Reporter& report) {
    // 1. The book first.
    const board::move book_answer = book::book_move(
        use_clock ? std::chrono::steady_clock::now() + std::chrono::milliseconds(max_time)
                  : book::NO_DEADLINE);
    if (book_answer.u() != -1) {
        pv[0][0] = book_answer;
        return;
    }
    deepen(report);
}

void deepen(const Reporter& report) {
    // 2. and 3. A search that checkup abandons resumes in the handler.
    stop_search = 0;
    try {
        // 4. The deadline.
        start_time = get_ms();
        stop_time = static_cast<int16_t>(start_time + max_time);
        const auto started = std::chrono::steady_clock::now();

        // 5. and 6. Fresh counters, line and history.
        board::ply = 0;
        nodes = 0;
        nodes_total = 0;
        for (auto& row : pv)
            for (auto& m : row) m = board::move{};
        for (auto& row : board::history)
            for (auto& h : row) h = 0;

        // 7. Deepen until the limit or a mate score.
        for (int i = 1; i <= max_depth; ++i) {
            follow_pv = 1;
            can_stop = !(complete_first_iteration && i == 1);
            const int16_t x = search(-10000, 10000, static_cast<int16_t>(i));
            if (report) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - started)
                                    .count();
                report({i, x, nodes_total, static_cast<uint64_t>(ms), pv[0], pv_length[0]});
            }
            if (x > MATE_BOUND || x < -MATE_BOUND) break;
        }
    } catch (const Abandoned&) {
        while (board::ply != 0) board::takeback();
    }
    can_stop = true;
}

} // namespace search

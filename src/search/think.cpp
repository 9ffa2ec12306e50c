#include "search/think.h"

#include <chrono>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "book/book.h"
#include "search/clock.h"
#include "search/search.h"

namespace search {

int16_t max_depth = 2;
bool complete_first_iteration = false;

namespace {

// Makes the move of the generated list at the current ply whose record equals
// `m`; false when the list has none or it is not legal.
bool make_listed(const board::move& m) {
    if (!board::gen_room()) return false;
    board::gen();
    for (int i = board::first_move[board::ply]; i < board::first_move[board::ply + 1]; ++i)
        if (board::gen_dat[i].m.b == m.b) return board::makemove(m.b) != 0;
    return false;
}

// True when the side to move has no legal move; generates the current ply.
bool no_legal_move() {
    if (!board::gen_room()) return false;
    board::gen();
    return !board::has_legal_move(board::ply);
}

// Puts the first legal move of the ply-0 list that the root moves allow into
// pv[0][0], as a line of its own; leaves pv[0][0] all zero when there is none,
// or when the game has no room for another move (the search's horizon).
void first_legal_move() {
    board::ply = 0;
    if (board::hist_full()) return;
    board::gen();
    for (int i = board::first_move[0]; i < board::first_move[1]; ++i) {
        const board::move m = board::gen_dat[i].m;
        if (!root_move_allowed(m) || !board::makemove(m.b)) continue;
        board::takeback();
        pv[0][0] = m;
        pv_length[0] = 1;
        return;
    }
}

} // namespace

void think(const Reporter& report, const RootMoveObserver* root_move) {
    // The book first: its move, when the root moves allow it, is played
    // without a search.
    const board::move book_answer = book::book_move(
        use_clock ? std::chrono::steady_clock::now() + std::chrono::milliseconds(max_time)
                  : book::NO_DEADLINE,
        root_move_allowed);
    if (book_answer.u() != -1) {
        pv[0][0] = book_answer;
        return;
    }
    deepen(report, root_move);
}

bool line_mates(int16_t x) {
    const int distance = MATE - (x < 0 ? -x : x);
    if (distance < 0 || pv_length[0] != distance) return false;
    bool mate = true;
    for (int i = 0; i < distance && mate; ++i) mate = make_listed(pv[0][i]);
    mate = mate && board::in_check(board::side) && no_legal_move();
    while (board::ply != 0) board::takeback();
    return mate;
}

void deepen(const Reporter& report, const RootMoveObserver* root_move) {
    // A search that checkup abandons resumes in the handler.
    stop_search = 0;
    root_move_observer = root_move;
    int16_t line_length = 0; // of the last completed iteration
    try {
        // The deadline.
        start_time = get_ms();
        stop_time = static_cast<int16_t>(start_time + max_time);
        const auto started = std::chrono::steady_clock::now();

        // Fresh counters, line and history.
        board::ply = 0;
        nodes = 0;
        nodes_total = 0;
        for (auto& row : pv)
            for (auto& m : row) m = board::move{};
        for (auto& row : board::history)
            for (auto& h : row) h = 0;

        // Deepen until the limit or a mate. A score beyond the mate bounds
        // that no mate explains comes from a static score beyond them, and
        // the deepening goes on.
        for (int i = 1; i <= max_depth; ++i) {
            follow_pv = 1;
            seldepth = 0;
            can_stop = !(complete_first_iteration && i == 1);
            const int16_t x = search(-MATE, MATE, static_cast<int16_t>(i));
            line_length = pv_length[0];
            const bool mate = (x > MATE_BOUND || x < -MATE_BOUND) && line_mates(x);
            if (report) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - started)
                                    .count();
                report({i, seldepth, x, mate, nodes_total, static_cast<uint64_t>(ms), pv[0],
                        pv_length[0]});
            }
            if (mate) break;
        }
    } catch (const Abandoned&) {
        while (board::ply != 0) board::takeback();
        // An iteration abandoned before a root move raised its score left its
        // line empty: the line of the last completed iteration stands.
        if (pv_length[0] == 0) pv_length[0] = line_length;
    }
    can_stop = true;
    root_move_observer = nullptr;
    if (pv[0][0].u() == 0) first_legal_move();
}

} // namespace search

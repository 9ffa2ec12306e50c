#include "search/think.h"

#include <algorithm>
#include <chrono>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/clock.h"

namespace search {

namespace {

// Puts the first legal move of the ply-0 list that the root moves allow into
// pv[0][0], as a line of its own; leaves pv[0][0] all zero when there is none,
// or when the game has no room for another move (the search's horizon).
void first_legal_move(Search& s, board::Position& pos) {
    pos.ply = 0;
    if (board::hist_full(pos)) return;
    board::gen(pos, s.history);
    for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
        const board::move m = pos.gen_dat[i].m;
        if (!s.root_move_allowed(m) || !board::is_legal(pos, m.b)) continue;
        s.pv[0][0] = m;
        s.pv_length[0] = 1;
        return;
    }
}

} // namespace

std::optional<board::move> book_answer(book::Book& book, board::Position& pos,
                                       const Limits& limits) {
    const auto allowed = [&limits](const board::move& m) {
        return root_move_allowed(limits.root_moves, m);
    };
    const board::move answer =
        book.book_move(pos,
                       limits.budget_ms ? std::chrono::steady_clock::now() +
                                              std::chrono::milliseconds(*limits.budget_ms)
                                        : book::NO_DEADLINE,
                       allowed);
    if (answer.u() == -1) return std::nullopt;
    return answer;
}

void think(Search& s, board::Position& pos, const Limits& limits, book::Book* book,
           const Reporter& report, const RootMoveObserver* root_move) {
    // The book first: its move, when the root moves allow it, is played
    // without a search.
    if (book) {
        if (const auto answer = book_answer(*book, pos, limits)) {
            s.pv[0][0] = *answer;
            return;
        }
    }
    deepen(s, pos, limits, report, root_move);
}

void deepen(Search& s, board::Position& pos, const Limits& limits, const Reporter& report,
            const RootMoveObserver* root_move) {
    s.root_move_observer = root_move;
    s.root_moves = limits.root_moves;
    int16_t line_length = 0; // of the last completed iteration
    try {
        // The deadline, within what the 16-bit clock measures; a search
        // that checkup abandons resumes in the handler.
        std::optional<int> budget;
        if (limits.budget_ms) budget = static_cast<int>(std::min(*limits.budget_ms, MAX_BUDGET));
        s.clock.start(budget, limits.nodes);
        const auto started = std::chrono::steady_clock::now();

        // Fresh counters, line and history.
        pos.ply = 0;
        s.nodes = 0;
        s.nodes_total = 0;
        for (auto& row : s.pv)
            for (auto& m : row) m = board::move{};
        for (auto& row : s.history)
            for (auto& h : row) h = 0;

        // Deepen until the limit or a mate. A score beyond the mate bounds
        // that no mate explains comes from a static score beyond them, and
        // the deepening goes on.
        for (int i = 1; i <= limits.depth; ++i) {
            s.follow_pv = 1;
            s.seldepth = 0;
            s.clock.can_stop = !(limits.classic.complete_first_iteration && i == 1);
            const int16_t x = s.search(pos, -MATE, MATE, static_cast<int16_t>(i));
            line_length = s.pv_length[0];
            const bool mate =
                (x > MATE_BOUND || x < -MATE_BOUND) &&
                line_mates(pos, std::span(s.pv[0], static_cast<size_t>(s.pv_length[0])), x);
            if (report) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - started)
                                    .count();
                report({i, s.seldepth, x, mate, s.nodes_total, static_cast<uint64_t>(ms), s.pv[0],
                        s.pv_length[0]});
            }
            if (mate) break;
        }
    } catch (const Abandoned&) {
        // The search has taken its moves back as it was abandoned. An
        // iteration abandoned before a root move raised its score left its
        // line empty: the line of the last completed iteration stands.
        if (s.pv_length[0] == 0) s.pv_length[0] = line_length;
    }
    s.clock.can_stop = true;
    s.root_move_observer = nullptr;
    if (s.pv[0][0].u() == 0) first_legal_move(s, pos);
    s.root_moves = {};
}

} // namespace search

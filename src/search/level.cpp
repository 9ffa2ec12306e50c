#include "search/level.h"

#include <algorithm>
#include <cmath>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/random.h"
#include "search/search.h"

namespace search {

namespace {

// The level table, fitted to refereed matches: the settings at each rating,
// the nodes taken between them on a log scale, the rest linearly. Up to
// PLAIN_MAX_ELO on the static evaluation; above it on the full search's own,
// from a second anchor at PLAIN_MAX_ELO, so that no rating mixes the two.
struct Anchor {
    int elo;
    LevelSettings s;
};
// The nodes of the full search's levels, 2000 and 2100 measured with the
// network built in. Between PLAIN_MAX_ELO and 2000 they run up from the
// count at which that search measured about 1900; between 2100 and the top
// they rise toward a count that the clock of a blitz game rarely lets a move
// reach, as at full strength.
constexpr uint64_t FULL_1900_NODES = 30000;
constexpr uint64_t FULL_2000_NODES = 50000;
constexpr uint64_t FULL_2100_NODES = 130000;
constexpr uint64_t FULL_2200_NODES = 2000000;
constexpr LevelSettings full_search_held(uint64_t nodes) {
    return {nodes, 1, 0, 30, 0, false};
}
constexpr Anchor anchors[] = {
    {600, {1024, 6, 480, 190, 850}},
    {800, {1024, 5, 375, 135, 580}},
    {1000, {1024, 4, 270, 100, 400}},
    {1200, {2000, 4, 180, 75, 280}},
    {1400, {4000, 3, 150, 60, 200}},
    {1600, {12000, 3, 100, 50, 120}},
    {1800, {50000, 2, 50, 30, 60}},
    {PLAIN_MAX_ELO, {300000, 1, 0, 30, 0}},
    {PLAIN_MAX_ELO, full_search_held(FULL_1900_NODES)},
    {2000, full_search_held(FULL_2000_NODES)},
    {2100, full_search_held(FULL_2100_NODES)},
    {MAX_ELO, full_search_held(FULL_2200_NODES)},
};
static_assert(anchors[0].elo == MIN_ELO && std::size(anchors) > 1 &&
              anchors[std::size(anchors) - 1].elo == MAX_ELO);

// A mate counts as this many centipawns in a line's loss.
constexpr int MATE_LOSS_SCORE = 3000;

// Both ends are capped, so a mate score and a score of 3500 both count as 3000, with no loss
// between them.
int loss_score(int score) {
    return std::clamp(score, -MATE_LOSS_SCORE, MATE_LOSS_SCORE);
}

// True when the side to move is in check and has no legal move.
bool mated(board::Position& pos, board::gen_t* buffer) {
    return board::in_check(pos, pos.side) &&
           !board::has_legal_move(pos, buffer, board::gen_into(pos, buffer, false));
}

} // namespace

LevelSettings level_settings(int elo) {
    elo = std::clamp(elo, MIN_ELO, MAX_ELO);
    if (elo == MAX_ELO) {
        LevelSettings top = full_search_held(0);
        top.full_strength = true;
        return top;
    }
    // The first anchor at the rating or above: at PLAIN_MAX_ELO itself, the
    // static evaluation's.
    std::size_t i = 1;
    while (anchors[i].elo < elo) ++i;
    const Anchor& lo = anchors[i - 1];
    const Anchor& hi = anchors[i];
    const double t = static_cast<double>(elo - lo.elo) / (hi.elo - lo.elo);
    const auto linear = [t](int a, int b) {
        return static_cast<int>(std::lround(a + (b - a) * t));
    };
    LevelSettings s;
    s.plain = hi.s.plain;
    const double ratio = static_cast<double>(hi.s.nodes) / static_cast<double>(lo.s.nodes);
    s.nodes =
        static_cast<uint64_t>(std::llround(static_cast<double>(lo.s.nodes) * std::pow(ratio, t)));
    s.lines = std::clamp(linear(lo.s.lines, hi.s.lines), 1, Level::MAX_LINES);
    s.mistakes = linear(lo.s.mistakes, hi.s.mistakes);
    s.temperature = std::max(1, linear(lo.s.temperature, hi.s.temperature));
    s.max_loss = linear(lo.s.max_loss, hi.s.max_loss);
    return s;
}

bool allows_mate_in_one(board::Position& pos, const board::move& m) {
    board::gen_t replies[board::MAX_GEN_MOVES];
    board::gen_t answers[board::MAX_GEN_MOVES];
    if (!board::makemove(pos, m.b)) return false;
    bool mate = false;
    const int n = board::gen_into(pos, replies, false);
    for (int i = 0; i < n && !mate; ++i) {
        if (!board::makemove(pos, replies[i].m.b)) continue;
        mate = mated(pos, answers);
        board::takeback(pos);
    }
    board::takeback(pos);
    return mate;
}

Level::Level(uint64_t seed) : settings_(level_settings(MAX_ELO)) {
    this->seed(seed);
}

void Level::seed(uint64_t seed) {
    state_ = seed;
}

void Level::set_elo(int elo) {
    elo_ = std::clamp(elo, MIN_ELO, MAX_ELO);
    settings_ = level_settings(elo_);
}

void Level::restrict(Limits& limits) const {
    if (settings_.full_strength) return;
    limits.nodes = limits.nodes == 0 ? settings_.nodes : std::min(limits.nodes, settings_.nodes);
}

void Level::begin() {
    count_ = 0;
    depth_ = 0;
}

void Level::record(const Iteration& it) {
    if (it.pv_length < 1) return;
    // A first line restarts the list even at an unchanged depth, so lines reported again replace
    // the old ones instead of piling up behind them.
    if (it.depth != depth_ || it.multipv <= 1) {
        depth_ = it.depth;
        count_ = 0;
    }
    if (count_ >= MAX_LINES) return;
    LevelLine& line = lines_[count_++];
    line.m = it.pv[0];
    line.reply = it.pv_length >= 2 ? it.pv[1] : board::move{};
    line.score = it.score;
}

double Level::uniform() {
    // Dropping 11 bits leaves 53, which a double holds exactly, so the largest result is 1 -
    // 2^-53.
    return static_cast<double>(board::splitmix64(state_) >> 11) * 0x1.0p-53;
}

LevelLine Level::choose(board::Position& pos, std::span<const board::move> root_moves,
                        const LevelLine& fallback) {
    if (count_ == 0) return fallback;
    const int best = loss_score(lines_[0].score);
    const int lines = std::min(count_, settings_.lines);
    // A mistake: one of the lesser lines within the loss, by weight.
    int chosen = 0;
    if (uniform() * 1000 < settings_.mistakes) {
        double weights[MAX_LINES];
        double total = 0;
        for (int i = 1; i < lines; ++i) {
            const int loss = best - loss_score(lines_[i].score);
            weights[i] = loss > settings_.max_loss
                             ? 0.0
                             : std::exp(-static_cast<double>(loss) / settings_.temperature);
            total += weights[i];
        }
        double r = uniform() * total;
        for (int i = 1; i < lines; ++i) {
            if (weights[i] == 0) continue;
            chosen = i;
            if (r < weights[i]) break;
            r -= weights[i];
        }
    }
    LevelLine answer = lines_[chosen];

    const bool room = pos.hply + 3 < board::HIST_STACK_SIZE;
    if (elo_ <= MATE_GUARD_ELO || !room || !allows_mate_in_one(pos, answer.m)) return answer;
    // The best recorded line that avoids the mate, else any move allowed.
    for (int i = 0; i < count_; ++i)
        if (!allows_mate_in_one(pos, lines_[i].m)) return lines_[i];
    const int n = board::gen_into(pos, moves_, false);
    for (int i = 0; i < n; ++i) {
        const board::move m = moves_[i].m;
        if (!root_move_allowed(root_moves, m) || !board::is_legal(pos, m.b)) continue;
        if (!allows_mate_in_one(pos, m)) return LevelLine{m, board::move{}, 0};
    }
    return answer;
}

} // namespace search

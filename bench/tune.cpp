// Fits the weights of the full search's evaluation to reference scores.
// Usage: tune DATA [PASSES]
//   DATA    lines of "FEN<TAB>centipawns", the score of a quiet position for
//           its side to move by a reference (bench/tune-data makes them)
//   PASSES  the most passes over the weights for each step (default 50)
// The fit brings the expected score of the evaluation, by the analysis'
// logistic function, as near as it can to that of the reference score (the
// least mean square), starting from the weights in force. It is a local
// search: each weight in turn moves up or down by a step while that lowers
// the error, in passes over all of them until none moves, with a step of 4
// centipawns and then of 1. Prints the error and the weights found after
// each pass, in the form of FULL_WEIGHTS, so that a long fit can be stopped.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/judgement.h"
#include "board/fen.h"
#include "board/position.h"
#include "eval/full_eval.h"

namespace {

constexpr std::size_t WEIGHTS = sizeof(eval::FullWeights) / sizeof(int);
using Vector = std::array<int, WEIGHTS>;
static_assert(sizeof(Vector) == sizeof(eval::FullWeights));

// A position as the evaluation reads it, and its reference score.
struct Sample {
    int8_t color[64];
    int8_t piece[64];
    int8_t side;
    double target; // the reference's expected score
};

double expected(int cp) {
    return 1.0 / (1.0 + std::exp(-analysis::LOGISTIC_SCALE * cp));
}

std::vector<Sample> read_samples(const char* path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "tune: cannot read " << path << "\n";
        std::exit(2);
    }
    std::vector<Sample> out;
    const auto pos = std::make_unique<board::Position>();
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const auto tab = line.find('\t');
        int cp = 0;
        const char* end = line.data() + line.size();
        if (tab == std::string::npos || board::set_fen(*pos, line.substr(0, tab)) ||
            std::from_chars(line.data() + tab + 1, end, cp).ptr != end) {
            std::cerr << "tune: " << path << ":" << n << ": not a FEN and a score\n";
            std::exit(2);
        }
        Sample s;
        for (int sq = 0; sq < 64; ++sq) {
            s.color[sq] = static_cast<int8_t>(pos->color[sq]);
            s.piece[sq] = static_cast<int8_t>(pos->piece[sq]);
        }
        s.side = static_cast<int8_t>(pos->side);
        s.target = expected(cp);
        out.push_back(s);
    }
    return out;
}

// The mean square error of the evaluation with weights w over the samples,
// on every core.
double error(const std::vector<Sample>& samples, const eval::FullWeights& w) {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<double> sums(threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            const auto pos = std::make_unique<board::Position>();
            const auto scratch = std::make_unique<eval::Scratch>();
            double sum = 0;
            for (std::size_t i = t; i < samples.size(); i += threads) {
                const Sample& s = samples[i];
                for (int sq = 0; sq < 64; ++sq) {
                    pos->color[sq] = s.color[sq];
                    pos->piece[sq] = s.piece[sq];
                }
                pos->side = s.side;
                pos->xside = s.side ^ 1;
                const double d = expected(eval::full_eval(*pos, *scratch, w)) - s.target;
                sum += d * d;
            }
            sums[t] = sum;
        });
    for (std::thread& t : pool) t.join();
    double sum = 0;
    for (double s : sums) sum += s;
    return sum / static_cast<double>(samples.size());
}

// The typical mobility, where the mobility term is zero, stays as it is:
// moving it would trade with the extra material.
bool fixed(std::size_t i) {
    constexpr std::size_t base = offsetof(eval::FullWeights, mobility_base) / sizeof(int);
    return i >= base && i < base + 6;
}

// The least a weight may be: the divisors of the king attack stay at least 1.
int lowest(std::size_t i) {
    constexpr std::size_t queen = offsetof(eval::FullWeights, king_attack_queen) / sizeof(int);
    return i == queen || i == queen + 1 ? 1 : -10000;
}

void print(eval::Tapered t) {
    std::printf("{%d, %d}", t.mg, t.eg);
}

// n pairs, a square table four to a line.
void print(const eval::Tapered* t, int n) {
    std::printf("{");
    for (int i = 0; i < n; ++i) {
        std::printf(i == 0 ? "" : n == 32 && i % 4 == 0 ? ",\n             " : ", ");
        print(t[i]);
    }
    std::printf("}");
}

void print(const int* p, int n) {
    std::printf("{");
    for (int i = 0; i < n; ++i) std::printf(i == 0 ? "%d" : ", %d", p[i]);
    std::printf("}");
}

// The weights as the initialiser of FULL_WEIGHTS.
void print(const Vector& v) {
    const eval::FullWeights w = std::bit_cast<eval::FullWeights>(v);
    const auto field = [](const char* name, auto&&... value) {
        std::printf("    .%s = ", name);
        print(value...);
        std::printf(",\n");
    };
    field("extra_value", w.extra_value, 6);
    field("mobility", w.mobility, 6);
    field("mobility_base", w.mobility_base, 6);
    field("attack_units", w.attack_units, 6);
    std::printf(
        "    .king_attack_queen = %d,\n    .king_attack = %d,\n    .king_attack_cap = %d,\n",
        w.king_attack_queen, w.king_attack, w.king_attack_cap);
    field("bishop_pair", w.bishop_pair);
    field("pawn_threat", w.pawn_threat);
    field("minor_on_major", w.minor_on_major);
    field("rook_on_queen", w.rook_on_queen);
    field("hanging", w.hanging);
    field("passed_ending", w.passed_ending, 8);
    std::printf("    .passed_king_distance = %d,\n    .tempo = %d,\n    .square =\n        {\n",
                w.passed_king_distance, w.tempo);
    for (const auto& kind : w.square) {
        std::printf("            ");
        print(kind, 32);
        std::printf(",\n");
    }
    std::printf("        },\n");
    field("passed_middle", w.passed_middle, 8);
    field("rook_open", w.rook_open);
    field("rook_semi_open", w.rook_semi_open);
    field("doubled", w.doubled);
    field("isolated", w.isolated);
    field("supported", w.supported);
    field("king_open_file", w.king_open_file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: tune DATA [PASSES]\n";
        return 2;
    }
    const int passes = argc == 3 ? std::stoi(argv[2]) : 50;
    const std::vector<Sample> samples = read_samples(argv[1]);
    Vector v = std::bit_cast<Vector>(eval::FULL_WEIGHTS);
    double best = error(samples, std::bit_cast<eval::FullWeights>(v));
    std::printf("%zu positions, error %.7f\n", samples.size(), best);
    std::fflush(stdout);
    for (int step : {4, 1}) {
        for (int pass = 0; pass < passes; ++pass) {
            bool better = false;
            for (std::size_t i = 0; i < WEIGHTS; ++i) {
                if (fixed(i)) continue;
                // Up while that lowers the error, else down while it does.
                for (int d : {step, -step}) {
                    bool moved = false;
                    while (v[i] + d >= lowest(i)) {
                        v[i] += d;
                        const double e = error(samples, std::bit_cast<eval::FullWeights>(v));
                        if (e >= best) {
                            v[i] -= d;
                            break;
                        }
                        best = e;
                        moved = better = true;
                    }
                    if (moved) break;
                }
            }
            std::printf("step %d pass %d: error %.7f\n", step, pass + 1, best);
            print(v);
            std::fflush(stdout);
            if (!better) break;
        }
    }
}

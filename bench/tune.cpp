// Fits the weights of the full search's evaluation to reference scores.
// Usage: tune DATA [PASSES] [--out FILE]
//        tune --write FILE
//   DATA    lines of "FEN<TAB>centipawns", the score of a quiet position for
//           its side to move by a reference (bench/tune-data makes them)
//   PASSES  the most passes over the weights for each step (default 50)
//   FILE    where the weights go, as the include FULL_WEIGHTS is built from
//           (default: src/eval/full_weights.inc of this source tree)
// The fit brings the expected score of the evaluation, by the analysis'
// logistic function, as near as it can to that of the reference score (the
// least mean square), starting from the weights in force. It is a local
// search: each weight in turn moves up or down by a step while that lowers
// the error and the weight stays within its range, in passes over all of
// them until none moves, with four times the weight's step and then its
// step (eval/full_weights.h gives both; a step of 0 leaves the weight as it
// is). It prints the error after each pass and writes the weights found to
// FILE, so that a long fit can be stopped; a rebuild then plays with them.
// --write writes the weights in force, as the build has them, to FILE.
#include <algorithm>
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
#include "eval/full_weights.h"

namespace {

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

// A weight as the fit moves it: where it is in the record, its range and
// its step.
struct Slot {
    int* value;
    int least, most, step;
};

void add_slots(std::vector<Slot>& out, int& v, int least, int most, int step) {
    out.push_back({&v, least, most, step});
}

void add_slots(std::vector<Slot>& out, eval::Tapered& t, int least, int most, int step) {
    add_slots(out, t.mg, least, most, step);
    add_slots(out, t.eg, least, most, step);
}

template <class T, std::size_t N>
void add_slots(std::vector<Slot>& out, T (&a)[N], int least, int most, int step) {
    for (T& x : a) add_slots(out, x, least, most, step);
}

// Every weight of `w`, field by field as the table declares them.
std::vector<Slot> slots(eval::FullWeights& w) {
    std::vector<Slot> out;
#define CHESS_WEIGHT_SLOTS(name, type, dimensions, least, most, step)                              \
    add_slots(out, w.name, least, most, step);
    CHESS_FULL_WEIGHTS(CHESS_WEIGHT_SLOTS)
#undef CHESS_WEIGHT_SLOTS
    return out;
}

void put(std::string& out, int v) {
    out += std::to_string(v);
}

void put(std::string& out, const eval::Tapered& t) {
    out += '{';
    put(out, t.mg);
    out += ", ";
    put(out, t.eg);
    out += '}';
}

// A list in braces; a table of squares four to a line.
template <class T, std::size_t N> void put(std::string& out, const T (&a)[N]) {
    out += '{';
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) out += N == 32 && i % 4 == 0 ? ",\n             " : ", ";
        put(out, a[i]);
    }
    out += '}';
}

// A field's value after its "= ": a table of tables a row to a line.
template <class T> void put_field(std::string& out, const T& value) {
    out += ' ';
    put(out, value);
}

template <class T, std::size_t N, std::size_t M>
void put_field(std::string& out, const T (&a)[N][M]) {
    out += "\n        {\n";
    for (const auto& row : a) {
        out += "            ";
        put(out, row);
        out += ",\n";
    }
    out += "        }";
}

// The weights as the include FULL_WEIGHTS is built from: one designated
// initialiser per field, in the table's order.
std::string include_text(const eval::FullWeights& w) {
    std::string out = "// Written by bench/tune from the table of eval/full_weights.h: the fitted\n"
                      "// weights of the full evaluation. Not to be edited by hand.\n";
#define CHESS_WEIGHT_TEXT(name, type, dimensions, least, most, step)                               \
    out += "    ." #name " =";                                                                     \
    put_field(out, w.name);                                                                        \
    out += ",\n";
    CHESS_FULL_WEIGHTS(CHESS_WEIGHT_TEXT)
#undef CHESS_WEIGHT_TEXT
    return out;
}

// Writes the weights to `path` whole: to a file beside it, then renamed, so
// that a fit stopped while writing leaves the last weights.
void write_weights(const std::string& path, const eval::FullWeights& w) {
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << include_text(w);
        if (!out.flush()) {
            std::cerr << "tune: cannot write " << part << "\n";
            std::exit(2);
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        std::cerr << "tune: cannot write " << path << "\n";
        std::exit(2);
    }
}

int usage() {
    std::cerr << "usage: tune DATA [PASSES] [--out FILE]\n       tune --write FILE\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out = CHESS_WEIGHTS_INCLUDE;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--out" && args[i] != "--write") continue;
        if (i + 1 >= args.size()) return usage();
        if (args[i] == "--write") {
            if (args.size() != 2) return usage();
            write_weights(args[1], eval::FULL_WEIGHTS);
            return 0;
        }
        out = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        break;
    }
    if (args.empty() || args.size() > 2) return usage();
    int passes = 50;
    if (args.size() == 2) {
        const char* end = args[1].data() + args[1].size();
        if (std::from_chars(args[1].data(), end, passes).ptr != end || passes < 0) return usage();
    }
    const std::vector<Sample> samples = read_samples(args[0].c_str());
    eval::FullWeights w = eval::FULL_WEIGHTS;
    const std::vector<Slot> weights = slots(w);
    double best = error(samples, w);
    std::printf("%zu positions, error %.7f\n", samples.size(), best);
    std::fflush(stdout);
    for (int times : {4, 1}) {
        for (int pass = 0; pass < passes; ++pass) {
            bool better = false;
            for (const Slot& s : weights) {
                const int step = times * s.step;
                if (step == 0) continue;
                // Up while that lowers the error, else down while it does.
                for (int d : {step, -step}) {
                    bool moved = false;
                    while (*s.value + d >= s.least && *s.value + d <= s.most) {
                        *s.value += d;
                        const double e = error(samples, w);
                        if (e >= best) {
                            *s.value -= d;
                            break;
                        }
                        best = e;
                        moved = better = true;
                    }
                    if (moved) break;
                }
            }
            std::printf("steps x%d pass %d: error %.7f\n", times, pass + 1, best);
            write_weights(out, w);
            std::fflush(stdout);
            if (!better) break;
        }
    }
}

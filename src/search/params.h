// The numbers of the full search that a tuner may move: its margins,
// reductions and pruning limits, its history bounds and its time plan's
// factors, each declared once below with its value, its range and the step
// a tuner moves it by. The search reads them by name. (The fitted weights
// of its evaluation are the evaluation's own table, eval/full_weights.h.)
//
// In a normal build the search reads the values of the table as constants,
// which the compiler folds into the code. A tuning build (CMake option
// CHESS_TUNING) reads them from a Params object that the engine owns and
// that the engine protocol's setoption sets, one spin option each, so that
// matches can try other values; bench/spsa tunes them so and can write its
// result back into the table.
#pragma once

#include <span>
#include <string_view>

namespace search {

// X(name, value, least, most, step), in per cent where a fraction is meant.
// clang-format off
#define CHESS_SEARCH_PARAMS(X)                                                                     \
    /* Reverse futility: to this depth, a node whose static score stands this much per */          \
    /* depth above beta (less the bonus when the score improves) returns it. */                    \
    X(rfp_depth, 7, 1, 12, 1)                                                                      \
    X(rfp_margin, 80, 20, 200, 8)                                                                  \
    X(rfp_improving, 40, 0, 120, 8)                                                                \
    /* Null move: from this depth, reduced by base + depth / divisor + the static score's */       \
    /* lead over beta / eval_divisor (at most eval_most). */                                       \
    X(nmp_depth, 2, 1, 6, 1)                                                                       \
    X(nmp_base, 3, 1, 6, 1)                                                                        \
    X(nmp_depth_divisor, 4, 2, 8, 1)                                                               \
    X(nmp_eval_divisor, 200, 50, 600, 25)                                                          \
    X(nmp_eval_most, 3, 0, 6, 1)                                                                   \
    /* Without a move from the table, a node from this depth searches one ply less. */             \
    X(iir_depth, 4, 2, 10, 1)                                                                      \
    /* To this depth, captures that lose more than this per depth by SEE are left out. */          \
    X(see_depth, 5, 1, 10, 1)                                                                      \
    X(see_margin, 90, 20, 200, 8)                                                                  \
    /* Late quiet moves: to this depth, those after (base + depth^2) tried moves are left */       \
    /* out, after half as many (divisor) when the score does not improve. */                       \
    X(lmp_depth, 8, 1, 16, 1)                                                                      \
    X(lmp_base, 3, 0, 10, 1)                                                                       \
    X(lmp_divisor, 2, 1, 4, 1)                                                                     \
    /* Futility: to this depth, quiet moves of a node whose static score plus base + */            \
    /* margin per depth does not reach alpha are left out. */                                      \
    X(futility_depth, 6, 1, 12, 1)                                                                 \
    X(futility_base, 100, 0, 300, 10)                                                              \
    X(futility_margin, 90, 20, 200, 8)                                                             \
    /* Late-move reductions, from this depth: base + ln depth * ln moves / divisor (both */        \
    /* per cent), one less in a principal-variation node and for a killer or the counter */        \
    /* move, one more when the score does not improve, less the history / lmr_history. */          \
    X(lmr_depth, 3, 2, 6, 1)                                                                       \
    X(lmr_base, 75, 0, 200, 10)                                                                    \
    X(lmr_divisor, 225, 100, 400, 15)                                                              \
    X(lmr_pv, 1, 0, 3, 1)                                                                          \
    X(lmr_ordered, 1, 0, 3, 1)                                                                     \
    X(lmr_not_improving, 1, 0, 3, 1)                                                               \
    X(lmr_history, 8192, 1024, 32767, 512)                                                         \
    /* History: a cut-off moves an entry by bonus * depth^2 (at most bonus_most) towards */        \
    /* +-history_max, by a share of the distance. */                                               \
    X(history_bonus, 16, 2, 64, 2)                                                                 \
    X(history_bonus_most, 1600, 400, 4000, 100)                                                    \
    X(history_max, 16384, 4096, 32767, 1024)                                                       \
    /* The time plan: the hard limit at most this many times the budget; the best move's */        \
    /* instability kept at decay per cent each iteration, one more per change, making the */       \
    /* aim weight per cent of it longer; a score that drops by more than tp_drop makes it */       \
    /* drop_scale per cent; no new iteration past aim_share per cent of the aim. */                \
    X(tp_hard_factor, 4, 1, 10, 1)                                                                 \
    X(tp_instability_decay, 50, 0, 100, 5)                                                         \
    X(tp_instability_weight, 60, 0, 200, 10)                                                       \
    X(tp_drop, 30, 0, 200, 5)                                                                      \
    X(tp_drop_scale, 140, 100, 300, 10)                                                            \
    X(tp_aim_share, 50, 10, 100, 5)
// clang-format on

// The values of every parameter, by name: the table's unless set.
struct Params {
#define CHESS_PARAM_FIELD(name, value, least, most, step) int name = value;
    CHESS_SEARCH_PARAMS(CHESS_PARAM_FIELD)
#undef CHESS_PARAM_FIELD
};

inline constexpr Params DEFAULT_PARAMS{};

// A parameter of the table.
struct ParamInfo {
    const char* name;
    int value, least, most, step;
    int Params::*field;
};

inline constexpr ParamInfo PARAM_TABLE[] = {
#define CHESS_PARAM_INFO(name, value, least, most, step)                                           \
    {#name, value, least, most, step, &Params::name},
    CHESS_SEARCH_PARAMS(CHESS_PARAM_INFO)
#undef CHESS_PARAM_INFO
};

// The parameter called `name`, or nullptr.
const ParamInfo* find_param(std::string_view name);

#ifdef CHESS_TUNING
inline constexpr bool TUNING = true;

// How the search reads its parameters: here, a tuning build, the values of
// the object it is given, which may change between searches.
class ParamsRef {
  public:
    explicit ParamsRef(const Params& p) : p_(&p) {}
    const Params& get() const { return *p_; }

  private:
    const Params* p_;
};
#else
inline constexpr bool TUNING = false;

// How the search reads its parameters: here, a normal build, the table's
// values whatever object it is given, as constants.
class ParamsRef {
  public:
    explicit constexpr ParamsRef(const Params&) {}
    static constexpr const Params& get() { return DEFAULT_PARAMS; }
};
#endif

} // namespace search

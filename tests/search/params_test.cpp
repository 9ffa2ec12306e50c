// The table of the full search's tunable parameters.
#include "search/params.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const search::ParamInfo& param(const char* name) {
    const search::ParamInfo* p = search::find_param(name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
}

TEST(Params, EachHasOneNameAValueInItsRangeAndAStep) {
    std::set<std::string> names;
    for (const search::ParamInfo& p : search::PARAM_TABLE) {
        EXPECT_TRUE(names.insert(p.name).second) << p.name;
        EXPECT_LE(p.least, p.value) << p.name;
        EXPECT_LE(p.value, p.most) << p.name;
        EXPECT_GT(p.step, 0) << p.name;
        EXPECT_EQ(search::DEFAULT_PARAMS.*p.field, p.value) << p.name;
        EXPECT_EQ(search::find_param(p.name), &p);
    }
    EXPECT_EQ(search::find_param("no_such_parameter"), nullptr);
}

TEST(Params, EveryValueInTheRangesKeepsTheSearchSound) {
    // Divisors stay above 0; a reduced search keeps at least one ply.
    for (const char* divisor : {"nmp_depth_divisor", "nmp_eval_divisor", "lmp_divisor",
                                "lmr_divisor", "lmr_history", "history_max"})
        EXPECT_GE(param(divisor).least, 1) << divisor;
    EXPECT_GE(param("lmr_depth").least, 2);
    // A history update never passes +-history_max, which 16 bits hold.
    EXPECT_LE(param("history_bonus_most").most, param("history_max").least);
    EXPECT_LE(param("history_max").most, 32767);
    EXPECT_GE(param("tp_hard_factor").least, 1);
}

} // namespace

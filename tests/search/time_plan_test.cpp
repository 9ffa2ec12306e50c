// The full search's time plan: the hard limit, and when no new iteration
// begins.
#include "search/time_plan.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

search::Limits timed(std::optional<int64_t> budget, std::optional<int64_t> hard = std::nullopt,
                     bool whole = false) {
    search::Limits l;
    l.budget_ms = budget;
    l.full.hard_ms = hard;
    l.full.whole_budget = whole;
    return l;
}

const board::move A{{8, 16, 0, 0}};
const board::move B{{9, 17, 0, 0}};

TEST(TimePlan, HardLimitIsTheClocksButAtMostFourTimesTheBudget) {
    struct Case {
        std::optional<int64_t> budget, hard;
        int64_t last_in_time; // -1: no deadline
    };
    const Case cases[] = {
        {1000, std::nullopt, 999}, // the budget is the limit
        {1000, 10000, 3999},       // four times the budget at most
        {1000, 2500, 2499},        // what the clock allows
        {1000, 500, 999},          // never below the budget
        {0, std::nullopt, -1},     // no time at all: the first check ends it
        {std::nullopt, 5000, -2},  // no deadline
    };
    for (const Case& c : cases) {
        const search::TimePlan plan(timed(c.budget, c.hard), search::DEFAULT_PARAMS);
        EXPECT_EQ(plan.timed(), c.budget.has_value());
        if (c.last_in_time == -2) {
            EXPECT_FALSE(plan.out_of_time(1'000'000'000));
            continue;
        }
        if (c.last_in_time >= 0) {
            EXPECT_FALSE(plan.out_of_time(c.last_in_time)) << *c.budget;
        }
        EXPECT_TRUE(plan.out_of_time(c.last_in_time + 1)) << *c.budget;
    }
}

TEST(TimePlan, NoNewIterationPastHalfTheAimWhichGrowsWithChangesAndDrops) {
    // A steady best move: the aim is the budget, and half of it is spent.
    search::TimePlan plan(timed(1000, 4000), search::DEFAULT_PARAMS);
    plan.start(A);
    EXPECT_FALSE(plan.enough(A, 20, 500, false));
    EXPECT_TRUE(plan.enough(A, 20, 501, false));

    // A new best move: the aim grows by 60% of the instability, 1 then 1.5.
    plan.start(A);
    EXPECT_FALSE(plan.enough(B, 20, 800, false)); // aim 1600
    EXPECT_FALSE(plan.enough(A, 20, 950, false)); // aim 1900: 0.5 + 1 for the change back
    EXPECT_TRUE(plan.enough(A, 20, 726, false));  // aim 1450: 0.75 left

    // A score 31 centipawns down makes the aim 1.4 times longer; 30 does not.
    plan.start(A);
    EXPECT_FALSE(plan.enough(A, 100, 100, false));
    EXPECT_FALSE(plan.enough(A, 69, 700, false)); // aim 1400
    plan.start(A);
    EXPECT_FALSE(plan.enough(A, 100, 100, false));
    EXPECT_TRUE(plan.enough(A, 70, 700, false)); // aim 1000

    // The aim never passes the hard limit.
    search::TimePlan tight(timed(1000, 1200), search::DEFAULT_PARAMS);
    tight.start(A);
    EXPECT_TRUE(tight.enough(B, 20, 601, false)); // aim 1200, not 1600
}

TEST(TimePlan, TimeForThisMoveAlonePonderingAndNoDeadlineNeverStopEarly) {
    for (search::TimePlan plan :
         {search::TimePlan(timed(1000, std::nullopt, true), search::DEFAULT_PARAMS),
          search::TimePlan(timed(std::nullopt), search::DEFAULT_PARAMS)}) {
        plan.start(A);
        EXPECT_FALSE(plan.enough(A, 0, 900, false));
    }
    search::TimePlan plan(timed(1000), search::DEFAULT_PARAMS);
    plan.start(A);
    EXPECT_FALSE(plan.enough(A, 0, 900, true));
    // After the ponderhit the plan goes on from the iterations seen.
    EXPECT_TRUE(plan.enough(A, 0, 900, false));
}

} // namespace

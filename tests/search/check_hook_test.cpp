// The front end's hook at the clock check: called at every check, it changes
// nothing the search counts, and the time it holds the search up is not
// spent from the budget.
#include <chrono>
#include <thread>

#include "fixture.h"

using search_test::L;
using search_test::pos;
using search_test::S;
using search_test::set_up;

namespace {

// counting_hook takes its delay and its answer from these globals and reports through the count,
// so each test starts by clearing them. One test runs the same search without and with the hook
// and compares the results; the other lets the hook outlast a budget, once for each answer.
int hook_calls = 0;
bool held_up = false;
int hold_ms = 0;

bool counting_hook() {
    ++hook_calls;
    if (hold_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    return held_up;
}

struct CheckHook : ::testing::Test {
    void SetUp() override {
        hook_calls = 0;
        held_up = false;
        hold_ms = 0;
    }
};

} // namespace

TEST_F(CheckHook, CalledAtEveryCheckWithoutChangingTheSearch) {
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    set_up(fen);
    L.depth = 4;
    const uint32_t calls_before = S->clock.checkup_calls;
    search_test::deepen();
    const uint64_t nodes = S->nodes_total;
    const uint32_t checks = S->clock.checkup_calls - calls_before;
    const std::vector<std::string> line = search_test::pv_texts();
    // Without a single check the hook count would match at 0 and prove nothing.
    ASSERT_GT(checks, 0u);

    set_up(fen);
    L.depth = 4;
    // Set after set_up, which builds a new Control and would drop a hook set earlier.
    S->control.check_hook = counting_hook;
    search_test::deepen();
    EXPECT_EQ(S->nodes_total, nodes);
    EXPECT_EQ(search_test::pv_texts(), line);
    EXPECT_EQ(hook_calls, static_cast<int>(checks));

    // Also where checkup may abandon nothing.
    S->clock.can_stop = false;
    S->checkup();
    EXPECT_EQ(hook_calls, static_cast<int>(checks) + 1);
}

TEST_F(CheckHook, TimeHeldUpIsNotSpent) {
    set_up();
    S->control.check_hook = counting_hook;
    S->clock.use_clock = true;
    // Longer than the 500 ms budget below, so the deadline passes inside the hook in both rounds
    // and only its answer decides the outcome.
    hold_ms = 700;
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held up" : "only slow");
        held_up = held;
        const int16_t now = search::get_ms();
        S->clock.start_time = now;
        S->clock.stop_time = static_cast<int16_t>(now + 500);
        S->clock.stop_search = 0;
        if (held) {
            EXPECT_NO_THROW(S->checkup());
            // The cast undoes the 16-bit wrap: from 32500, a shift of 700 gives -32336, and the
            // difference of -64836 becomes 700 again.
            EXPECT_GE(static_cast<int16_t>(S->clock.start_time - now), hold_ms);
            EXPECT_EQ(static_cast<int16_t>(S->clock.stop_time - S->clock.start_time), 500);
        } else {
            EXPECT_THROW(S->checkup(), search::Abandoned);
            EXPECT_EQ(S->clock.start_time, now);
        }
    }
}

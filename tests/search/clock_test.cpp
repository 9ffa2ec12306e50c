// The 16-bit clock, the deadline test and checkup.
#include "search/clock.h"

#include "fixture.h"

using search_test::L;
using search_test::pos;
using search_test::S;
using search_test::set_up;

TEST(Clock, ReadingWrapsEvery65536Milliseconds) {
    const int64_t k = 25'000'000LL * 65536; // some whole multiple of 65.536 s
    EXPECT_EQ(search::ms_reading(k + 32767), 32767);
    EXPECT_EQ(search::ms_reading(k + 32768), -32768);
    EXPECT_EQ(search::ms_reading(k + 65535), -1);
    EXPECT_EQ(search::ms_reading(k + 65536), 0);
    EXPECT_EQ(search::ms_reading(1234), 1234);
}

TEST(Clock, DeadlineMeasuresElapsedTimeAcrossTheWrap) {
    struct Case {
        int16_t start, budget, now;
        bool up;
        const char* what;
    };
    const Case cases[] = {
        {1000, 5000, 1000, false, "at the start"},
        {1000, 5000, 5999, false, "1 ms before the deadline"},
        {1000, 5000, 6000, true, "at the deadline"},
        {1000, 5000, 9000, true, "past it"},
        // The deadline wraps to -28536: the first check no longer ends the search.
        {32000, 5000, 32500, false, "deadline wrapped, 500 ms in"},
        {32000, 5000, -32000, false, "both wrapped, 1536 ms in"},
        {32000, 5000, -28537, false, "both wrapped, 1 ms before"},
        {32000, 5000, -28536, true, "both wrapped, at the deadline"},
        // The reading wraps while the deadline does not: the search still ends.
        {30000, 1000, -32768, true, "reading wrapped past the deadline"},
        {-5, 0, -5, true, "no budget at all"},
        {0, 32767, 32766, false, "the largest budget"},
        {0, 32767, 32767, true, "the largest budget spent"},
    };
    set_up();
    for (const Case& c : cases) {
        S->clock.start_time = c.start;
        S->clock.stop_time = static_cast<int16_t>(c.start + c.budget);
        EXPECT_EQ(S->clock.time_up(c.now), c.up) << c.what;
    }
}

TEST(Clock, CheckupAbandonsOnlyWhenItMay) {
    set_up();
    const int16_t now = search::get_ms();
    S->clock.start_time = now;
    S->clock.stop_time = static_cast<int16_t>(now + 30000);

    S->clock.use_clock = true;
    EXPECT_NO_THROW(S->checkup()) << "time left";
    S->clock.stop_time = now; // no budget
    EXPECT_THROW(S->checkup(), search::Abandoned);
    EXPECT_EQ(S->clock.stop_search, 1);

    S->clock.stop_search = 0;
    S->clock.use_clock = false;
    EXPECT_NO_THROW(S->checkup()) << "no deadline";
    S->control.stop_request = true;
    EXPECT_THROW(S->checkup(), search::Abandoned) << "a stop request without a deadline";
    EXPECT_EQ(S->clock.stop_search, 1);

    S->clock.can_stop = false;
    S->clock.use_clock = true;
    EXPECT_NO_THROW(S->checkup()) << "an iteration that must complete";
    S->clock.can_stop = true;
    S->control.stop_request = false;
}

TEST(Clock, NodeLimitAndPondering) {
    set_up();
    const int16_t now = search::get_ms();
    S->clock.use_clock = true;
    S->clock.max_time = 30000;
    S->clock.start_time = now;
    S->clock.stop_time = now; // no time left

    // Pondering: no deadline applies, a stop request still does.
    S->control.start_pondering();
    EXPECT_NO_THROW(S->checkup());
    S->control.stop_request = true;
    EXPECT_THROW(S->checkup(), search::Abandoned);
    S->control.stop_request = false;

    // ponderhit: the budget of 30 s runs from now.
    S->control.ponderhit();
    EXPECT_NO_THROW(S->checkup());
    EXPECT_EQ(static_cast<int16_t>(S->clock.stop_time - S->clock.start_time), 30000);
    // With no budget the next check after the hit ends the search.
    S->clock.max_time = 0;
    S->control.start_pondering();
    S->control.ponderhit();
    EXPECT_THROW(S->checkup(), search::Abandoned);
    // A ponderhit with no pondering search changes nothing.
    S->control.stop_pondering();
    S->clock.max_time = 30000;
    S->clock.start_time = now;
    S->clock.stop_time = static_cast<int16_t>(now + 30000);
    S->control.ponderhit();
    EXPECT_NO_THROW(S->checkup());
    EXPECT_EQ(S->clock.start_time, now);

    // The node limit, with or without the clock.
    for (bool clock : {true, false}) {
        S->clock.use_clock = clock;
        S->nodes_total = 4999;
        S->clock.node_limit = 5000;
        EXPECT_NO_THROW(S->checkup());
        S->nodes_total = 5000;
        EXPECT_THROW(S->checkup(), search::Abandoned);
        S->clock.node_limit = 0;
        EXPECT_NO_THROW(S->checkup());
    }
    S->nodes_total = 0;
    S->clock.stop_search = 0;
}

// The 16-bit clock, the deadline test and checkup.
#include "search/clock.h"

#include "fixture.h"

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
    for (const Case& c : cases) {
        search::start_time = c.start;
        search::stop_time = static_cast<int16_t>(c.start + c.budget);
        EXPECT_EQ(search::time_up(c.now), c.up) << c.what;
    }
}

TEST(Clock, CheckupAbandonsOnlyWhenItMay) {
    set_up();
    const int16_t now = search::get_ms();
    search::start_time = now;
    search::stop_time = static_cast<int16_t>(now + 30000);

    search::use_clock = true;
    EXPECT_NO_THROW(search::checkup()) << "time left";
    search::stop_time = now; // no budget
    EXPECT_THROW(search::checkup(), search::Abandoned);
    EXPECT_EQ(search::stop_search, 1);

    search::stop_search = 0;
    search::use_clock = false;
    EXPECT_NO_THROW(search::checkup()) << "no deadline";
    search::stop_request = true;
    EXPECT_THROW(search::checkup(), search::Abandoned) << "a stop request without a deadline";
    EXPECT_EQ(search::stop_search, 1);

    search::can_stop = false;
    search::use_clock = true;
    EXPECT_NO_THROW(search::checkup()) << "an iteration that must complete";
    search::can_stop = true;
    search::stop_request = false;
}

TEST(Clock, NodeLimitAndPondering) {
    set_up();
    const int16_t now = search::get_ms();
    search::use_clock = true;
    search::max_time = 30000;
    search::start_time = now;
    search::stop_time = now; // no time left

    // Pondering: no deadline applies, a stop request still does.
    search::start_pondering();
    EXPECT_NO_THROW(search::checkup());
    search::stop_request = true;
    EXPECT_THROW(search::checkup(), search::Abandoned);
    search::stop_request = false;

    // ponderhit: the budget of 30 s runs from now.
    search::ponderhit();
    EXPECT_NO_THROW(search::checkup());
    EXPECT_EQ(static_cast<int16_t>(search::stop_time - search::start_time), 30000);
    // With no budget the next check after the hit ends the search.
    search::max_time = 0;
    search::start_pondering();
    search::ponderhit();
    EXPECT_THROW(search::checkup(), search::Abandoned);
    // A ponderhit with no pondering search changes nothing.
    search::stop_pondering();
    search::max_time = 30000;
    search::start_time = now;
    search::stop_time = static_cast<int16_t>(now + 30000);
    search::ponderhit();
    EXPECT_NO_THROW(search::checkup());
    EXPECT_EQ(search::start_time, now);

    // The node limit, with or without the clock.
    for (bool clock : {true, false}) {
        search::use_clock = clock;
        search::nodes_total = 4999;
        search::node_limit = 5000;
        EXPECT_NO_THROW(search::checkup());
        search::nodes_total = 5000;
        EXPECT_THROW(search::checkup(), search::Abandoned);
        search::node_limit = 0;
        EXPECT_NO_THROW(search::checkup());
    }
    search::nodes_total = 0;
    search::stop_search = 0;
}

// Wall clock and local calendar conversions (the tests run with TZ=UTC).
#include "plat_calendar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(PlatCalendar, LocalTimeRoundTripsInUtc) {
    // 31 Dec 2030 23:59:59 UTC is 1924991999 s (date -u -d "2030-12-31 23:59:59" +%s).
    std::int64_t seconds = 0;
    ASSERT_TRUE(plat::LocalCalendarToEpochSeconds({2030, 12, 31, 23, 59, 59}, &seconds));
    EXPECT_EQ(seconds, 1924991999);
    plat::CalendarTime local{};
    ASSERT_TRUE(plat::EpochSecondsToLocalCalendar(seconds + 1, &local));
    EXPECT_EQ(local.year, 2031);
    EXPECT_EQ(local.month, 1);
    EXPECT_EQ(local.day, 1);
    EXPECT_EQ(local.hour, 0);
    // The second before 1970 is a time, not mktime's failure value.
    ASSERT_TRUE(plat::LocalCalendarToEpochSeconds({1969, 12, 31, 23, 59, 59}, &seconds));
    EXPECT_EQ(seconds, -1);
    EXPECT_FALSE(plat::LocalCalendarToEpochSeconds({2030, 1, 1, 0, 0, 0}, nullptr));
}

TEST(PlatCalendar, WallClockFollowsTheSystemClock) {
    const auto system = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    EXPECT_NEAR(static_cast<double>(plat::WallClockMs()), static_cast<double>(system), 1000.0);
}

}  // namespace

// The real-time clock on an injected wall clock (the tests run with TZ=UTC), and the calendar
// clock's checks.
#include "vt_rtc.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "vt_clock.h"

namespace {

// 1 June 2026 12:00:00.250 UTC in milliseconds since 1970 (date -u -d @1780315200).
constexpr std::int64_t kStartMs = 1780315200250;
// This is the injected wall clock. Tests move time forward by changing it.
std::int64_t g_now_ms = kStartMs;

std::int64_t FakeNow() {
    return g_now_ms;
}

// Make takes day, month and year before the time, and always sets hundredths to 0.
VtDateTime Make(int day, int month, int year, int hour, int minute, int second) {
    return VtDateTime{.date = {.day = static_cast<std::uint8_t>(day),
                               .month = static_cast<std::uint8_t>(month),
                               .year = static_cast<std::uint16_t>(year)},
                      .time = {.hour = static_cast<std::uint8_t>(hour),
                               .minute = static_cast<std::uint8_t>(minute),
                               .second = static_cast<std::uint8_t>(second),
                               .hundredths = 0}};
}

class VtRtc : public ::testing::Test {
  protected:
    // The clock is set to the same local time as the fake wall clock, so every test starts with an
    // offset of 0.
    void SetUp() override {
        g_now_ms = kStartMs;
        VT_RTC_SetWallClock_i(FakeNow);
        VT_RTC_Initialize();
        // The PC's own local time (TZ=UTC): the offset becomes 0 whatever it was.
        const VtDateTime own = Make(1, 6, 2026, 12, 0, 0);
        ASSERT_EQ(VT_RTC_SetClock(&own), 0);
    }
    // Passing nullptr removes the injected wall clock once the test ends.
    void TearDown() override { VT_RTC_SetWallClock_i(nullptr); }
};

TEST_F(VtRtc, TheOwnLocalTimeGivesOffsetZeroAndHundredthsComeFromMilliseconds) {
    ASSERT_STREQ(std::getenv("TZ"), "UTC");
    EXPECT_EQ(VT_RTC_GetOffset_i(), 0);
    VtDateTime now{};
    VT_RTC_GetClock(&now);
    EXPECT_EQ(now.date.day, 1);
    EXPECT_EQ(now.date.month, 6);
    EXPECT_EQ(now.date.year, 2026);
    EXPECT_EQ(now.time.hour, 12);
    // The 250 ms beyond the whole second in kStartMs give 25 hundredths.
    EXPECT_EQ(now.time.hundredths, 25);
}

TEST_F(VtRtc, ASetClockRunsOnWithThePcClock) {
    const VtDateTime set = Make(31, 12, 2030, 23, 59, 59);
    ASSERT_EQ(VT_RTC_SetClock(&set), 0);
    // One second of wall time after 23:59:59 on 31 December 2030 rolls the day, month and year
    // over to 1 January 2031 00:00:00. The offset set here keeps moving with the PC clock.
    g_now_ms += 1000;
    VtDateTime read{};
    VT_RTC_GetClock(&read);
    EXPECT_EQ(read.date.day, 1);
    EXPECT_EQ(read.date.month, 1);
    EXPECT_EQ(read.date.year, 2031);
    EXPECT_EQ(read.time.hour, 0);
    EXPECT_EQ(read.time.minute, 0);
    EXPECT_EQ(read.time.second, 0);
}

TEST_F(VtRtc, CalendarClockRefusesInvalidValuesAndKeepsTheClock) {
    struct Case {
        const char* name;
        VtDateTime value;
    };
    VtDateTime hundredths = Make(1, 1, 2030, 0, 0, 0);
    hundredths.time.hundredths = 100;
    const Case cases[] = {
        {"hour 24", Make(1, 1, 2030, 24, 0, 0)},
        {"minute 60", Make(1, 1, 2030, 0, 60, 0)},
        {"30 February", Make(30, 2, 2030, 0, 0, 0)},
        {"hundredths 100", hundredths},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each of these returns INVALID. The offset still being 0 at the end shows that none of
        // them changed the clock.
        EXPECT_EQ(VT_CLOCK_SetActualDateTime(&c.value), VT_CLOCK_INVALID);
    }
    const VtTime hour_24{.hour = 24, .minute = 0, .second = 0, .hundredths = 0};
    EXPECT_EQ(VT_CLOCK_SetActualTime(&hour_24), VT_CLOCK_INVALID);
    // 29 February is refused in 2027, a year that is not a leap year, and a null date is refused
    // as well.
    const VtDate bad_date{.day = 29, .month = 2, .year = 2027};
    EXPECT_EQ(VT_CLOCK_SetActualDate(&bad_date), VT_CLOCK_INVALID);
    EXPECT_EQ(VT_CLOCK_SetActualDate(nullptr), VT_CLOCK_INVALID);
    EXPECT_EQ(VT_RTC_GetOffset_i(), 0);
}

TEST_F(VtRtc, CalendarClockReplacesDateOrTimeAlone) {
    // 29 February 2028 is accepted, since 2028 is a leap year.
    const VtDate date{.day = 29, .month = 2, .year = 2028};
    ASSERT_EQ(VT_CLOCK_SetActualDate(&date), VT_CLOCK_OK);
    VtDateTime now{};
    ASSERT_EQ(VT_CLOCK_GetActualDateTime(&now), VT_CLOCK_OK);
    EXPECT_EQ(now.date.day, 29);
    EXPECT_EQ(now.date.year, 2028);
    EXPECT_EQ(now.time.hour, 12);  // the time of day is kept
    const VtTime time{.hour = 7, .minute = 8, .second = 9, .hundredths = 0};
    ASSERT_EQ(VT_CLOCK_SetActualTime(&time), VT_CLOCK_OK);
    VtTime read_time{};
    VtDate read_date{};
    ASSERT_EQ(VT_CLOCK_GetActualTime(&read_time), VT_CLOCK_OK);
    ASSERT_EQ(VT_CLOCK_GetActualDate(&read_date), VT_CLOCK_OK);
    EXPECT_EQ(read_time.hour, 7);
    EXPECT_EQ(read_time.second, 9);
    EXPECT_EQ(read_date.day, 29);
    // A null output pointer gives FAILED, not the INVALID returned for bad input values.
    EXPECT_EQ(VT_CLOCK_GetActualTime(nullptr), VT_CLOCK_FAILED);
}

}  // namespace

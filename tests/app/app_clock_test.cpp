// The application's clock: date validity, day numbers against the runtime's own day count, texts
// and their parsing, and the clock itself on an injected wall clock (TZ=UTC), stepped second by
// second through the daylight-saving nights of 2024.
#include "app_clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "vt_datetime.h"
#include "vt_rtc.h"

namespace {

// Wall-clock time in milliseconds that FakeWall hands to the RTC layer. SetWall moves it and
// brings the RTC back in step with it. StepThrough, and the one-second advance in the SetRtc test,
// move it directly, so any offset the RTC holds stays in force.
std::int64_t g_wall_ms = 0;
// Installed through VT_RTC_SetWallClock_i in SetUp and removed in TearDown, so only the fixture's
// tests run on it.
std::int64_t FakeWall() {
    return g_wall_ms;
}

// Milliseconds since 1970 of a UTC date and time (TZ=UTC, so also the local time).
std::int64_t WallMs(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                    std::uint8_t minute, std::uint8_t second) {
    // Hundredths are 0, so the result is always a whole second: ToSeconds times 1000.
    VtDateTime record{.date = {.day = day, .month = month, .year = year},
                      .time = {.hour = hour, .minute = minute, .second = second, .hundredths = 0}};
    return static_cast<std::int64_t>(VT_DATETIME_ToSeconds(&record)) * 1000;
}

// Starts from APP_CLOCK_DEFAULT_DATE_TIME, so fields not set here, such as the weekday, keep their
// default values.
DateTime Date(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour = 0,
              std::uint8_t minute = 0, std::uint8_t second = 0) {
    DateTime value = APP_CLOCK_DEFAULT_DATE_TIME;
    value.year = year;
    value.month = month;
    value.day = day;
    value.hour = hour;
    value.minute = minute;
    value.second = second;
    return value;
}

// Formats 0 and 10 still leave a terminated empty text here (see FormatsWriteTheirLayouts), so the
// returned string is always readable.
std::string Text(const DateTime& value, std::uint8_t format) {
    char text[APP_CLOCK_TEXT_SIZE];
    APP_CLOCK_FormatDateTime(format, text, sizeof text, &value);
    return text;
}

// Reads the clock once and joins two formats, e.g. "01/Mar/2024 12:34:56": 11 characters, a blank,
// then 8. This keeps every comparison in the clock tests to one string.
std::string Now() {
    DateTime now{};
    APP_CLOCK_GetNow(&now);
    char text[24];
    APP_CLOCK_FormatDateTime(APP_CLOCK_FORMAT_DD_MMM_YYYY, text, sizeof text, &now);
    return std::string(text) + " " + Text(now, APP_CLOCK_FORMAT_HHMMSS);
}

// The clock on an injected wall clock that starts in step with the RTC (offset 0), with the
// parameter store in RAM and the daylight-saving state of a fresh start.
class AppClockRtc : public ::testing::Test {
  protected:
    // The parameter store comes first so the daylight-saving flags can be read and written. The
    // fake wall must be installed before SetWall, whose offset check depends on it. Reset_i then
    // gives the fresh-start state. Factory settings undo any shift_hours change made by an earlier
    // test.
    void SetUp() override {
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        VT_RTC_SetWallClock_i(FakeWall);
        SetWall(WallMs(2024, 3, 1, 12, 0, 0));
        APP_CLOCK_Reset_i();
        APP_CLOCK_SetSwitchHook(CountSwitch);
        *APP_CLOCK_GetSettings() = APP_CLOCK_FACTORY_SETTINGS;
        g_switches = 0;
    }
    // Later tests, including the plain TEST cases, must not run with the hook or the fake wall
    // installed.
    void TearDown() override {
        APP_CLOCK_SetSwitchHook(nullptr);
        VT_RTC_SetWallClock_i(nullptr);
    }

    // Moves the wall clock and brings the RTC back in step with it.
    static void SetWall(std::int64_t ms) {
        // Dividing by 1000 truncates, but every wall time used here is a whole second.
        g_wall_ms = ms;
        VtDateTime record{};
        VT_DATETIME_SecondsTo(static_cast<std::uint32_t>(ms / 1000), &record);
        // Setting the RTC to the wall's own time must leave offset 0. The tests compare later
        // offsets against 0.
        VT_RTC_SetClock(&record);
        ASSERT_EQ(VT_RTC_GetOffset_i(), 0);
    }
    static std::uint8_t DstFlags() {
        std::uint8_t flags = 0;
        APP_CONFDATA_GetParam(PARAM_DST_FLAGS, 255, &flags, 1);
        return flags;
    }
    static void SetDstFlags(std::uint8_t flags) {
        APP_CONFDATA_SetParam(PARAM_DST_FLAGS, 255, &flags, 1);
    }

    // Steps the wall clock one second at a time over [from, to), one daylight-saving step per
    // second; returns each switch as "clock before -> clock after".
    static std::vector<std::string> StepThrough(std::int64_t from, std::int64_t to) {
        std::vector<std::string> switches;
        // The wall is moved without SetWall, so an offset applied by a switch carries on to later
        // seconds. A switch counts if the offset changed (the clock moved) or the hook ran (a
        // switch recorded without moving the clock). "before" is read ahead of the step, so it
        // shows the reading that triggered the switch.
        for (g_wall_ms = from; g_wall_ms < to; g_wall_ms += 1000) {
            const std::string before = Now();
            const std::int64_t offset = VT_RTC_GetOffset_i();
            const int calls = g_switches;
            APP_CLOCK_DaylightSaving();
            if (VT_RTC_GetOffset_i() != offset || g_switches != calls) {
                switches.push_back(before + " -> " + Now());
            }
        }
        return switches;
    }

    // A static member, because the hook is a plain function pointer and cannot capture the
    // fixture.
    static void CountSwitch() { ++g_switches; }
    static inline int g_switches = 0;
};

TEST(AppClock, ValidDatesFollowTheGregorianRuleWithin2008To2099) {
    struct Case {
        DateTime date;
        std::uint8_t valid;
    };
    // 2024-02-29 is a leap day and 2023-02-29 is not. 2100-02-29 fails, being out of range and
    // also not leap. 2007-12-31 and 2008-01-01 mark the lower bound. Month 0, month 13 and day 0
    // are out of range.
    const Case cases[] = {
        {Date(2024, 2, 29), 1}, {Date(2023, 2, 29), 0},  {Date(2100, 2, 29), 0},
        {Date(2008, 1, 1), 1},  {Date(2007, 12, 31), 0}, {Date(2099, 12, 31), 1},
        {Date(2024, 4, 31), 0}, {Date(2024, 0, 10), 0},  {Date(2024, 13, 1), 0},
        {Date(2024, 1, 0), 0},
    };
    for (const Case& c : cases) {
        // The numeric month is added because months 0 and 13 have no readable name in the text.
        SCOPED_TRACE(Text(c.date, APP_CLOCK_FORMAT_DD_MMM_YYYY) + " month " +
                     std::to_string(c.date.month));
        EXPECT_EQ(APP_CLOCK_IsValidDate(&c.date), c.valid);
    }
    EXPECT_EQ(APP_CLOCK_IsValidDate(nullptr), 0);
    // The month argument counts from 0, so 1 is February and 12 is past December, which gives 0.
    // 2000 is leap and 2100 is not, because only centuries divisible by 400 are leap. The year
    // range is not checked here.
    EXPECT_EQ(APP_CLOCK_DaysInMonth(1, 2000), 29);
    EXPECT_EQ(APP_CLOCK_DaysInMonth(1, 2100), 28);
    EXPECT_EQ(APP_CLOCK_DaysInMonth(12, 2024), 0);
}

TEST(AppClock, DayNumbersMatchKnownDatesAndTheRuntimeDayCount) {
    // Known answers: days since 1998-01-01 counted with Python's datetime.
    struct Case {
        DateTime date;
        std::uint16_t number;
    };
    // Worked: 1998-2007 is 3650 days plus the leap days of 2000 and 2004, so 2008-01-01 is 3652.
    // Adding 2008's 366 days gives 2009-01-01 = 4018. 2024-02-29 is the day before 2024-03-01.
    const Case cases[] = {{Date(2009, 1, 1), 4018},
                          {Date(2024, 3, 1), 9556},
                          {Date(2024, 2, 29), 9555},
                          {Date(2008, 1, 1), 3652}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.date, APP_CLOCK_FORMAT_DD_MMM_YYYY));
        EXPECT_EQ(APP_CLOCK_DateToDayNumber(&c.date), c.number);
        // Prefilled with 07:08:09 to show that DayNumberToDate writes only the date fields on
        // success.
        DateTime back = Date(2000, 6, 6, 7, 8, 9);
        ASSERT_EQ(APP_CLOCK_DayNumberToDate(c.number, &back), 1);
        EXPECT_EQ(back.year, c.date.year);
        EXPECT_EQ(back.month, c.date.month);
        EXPECT_EQ(back.day, c.date.day);
        EXPECT_EQ(back.hour, 7) << "the time fields stay";
    }

    // Every day of 2008-2099 against the runtime's independent count of days since 1970, and
    // the weekday against the runtime's (0 Monday there, 0 Sunday here).
    const VtDate origin{.day = 1, .month = 1, .year = 1998};
    // 92 years, 2008-2099, with 23 leap years (2008, 2012, ..., 2096): 33603 days. The last n is
    // 3652 + 33603 - 1 = 37254, 2099-12-31.
    for (std::uint32_t n = 3652; n < 3652 + 92 * 365 + 23; ++n) {
        DateTime date{};
        ASSERT_EQ(APP_CLOCK_DayNumberToDate(n, &date), 1) << n;
        const VtDate vt{.day = date.day, .month = date.month, .year = date.year};
        ASSERT_TRUE(VT_DATE_IsValid(&vt)) << n;
        ASSERT_EQ(VT_DATE_ToDays(&vt) - VT_DATE_ToDays(&origin), n);
        ASSERT_EQ(APP_CLOCK_DateToDayNumber(&date), n);
        // The runtime counts Monday as 0, so +1 mod 7 maps Monday to 1 and Sunday (6) to 0.
        ASSERT_EQ(date.weekday, (VT_DATE_GetWeekday(&vt) + 1) % 7) << n;
    }
}

TEST(AppClock, DayNumbersOutsideTheValidYearsGiveTheDefault) {
    // 3651 is 2007-12-31 and 37255 is 2100-01-01, the days just outside the range. 0 and
    // 0xFFFFFFFF are the far ends.
    for (std::uint32_t n : {0u, 3651u, 37255u, 70000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(n);
        DateTime date = Date(2030, 5, 5, 5, 5, 5);
        EXPECT_EQ(APP_CLOCK_DayNumberToDate(n, &date), 0);
        // On failure the whole record, time fields included, becomes the default, unlike the
        // success path, which keeps the time.
        EXPECT_EQ(std::memcmp(&date, &APP_CLOCK_DEFAULT_DATE_TIME, sizeof date), 0);
    }
    const DateTime last = Date(2099, 12, 31);
    EXPECT_EQ(APP_CLOCK_DateToDayNumber(&last), 37254);
}

TEST(AppClock, FormatsWriteTheirLayouts) {
    const DateTime value = Date(2024, 1, 5, 7, 45, 30);
    // Indexed by format number. Formats 0 and 10 write nothing and return length 0.
    const char* expected[] = {"",          "Jan/05/24",   "01/05/24", "24/01/05",
                              "24/Jan/05", "05/Jan/2024", "05/Jan",   "05/Jan/2024 07:45",
                              "07:45",     "07:45:30",    ""};
    for (std::uint8_t format = 0; format <= 10; ++format) {
        SCOPED_TRACE(static_cast<int>(format));
        char text[APP_CLOCK_TEXT_SIZE] = "x";
        EXPECT_EQ(APP_CLOCK_FormatDateTime(format, text, sizeof text, &value),
                  std::strlen(expected[format]));
        EXPECT_STREQ(text, expected[format]);
    }
    // Format 7 needs 17 characters plus the terminator, 18 bytes. One byte short gives an empty
    // text and 0, not a cut text.
    char small[17] = "x";
    EXPECT_EQ(APP_CLOCK_FormatDateTime(7, small, sizeof small, &value), 0u) << "one byte short";
    EXPECT_STREQ(small, "");

    char text[8];
    // 1500 minutes is 25 h, capped to 23:00. 75 minutes is 01:15.
    EXPECT_EQ(APP_CLOCK_FormatMinutes(1500, text, sizeof text), 5u);
    EXPECT_STREQ(text, "23:00") << "hours capped at 23";
    APP_CLOCK_FormatMinutes(75, text, sizeof text);
    EXPECT_STREQ(text, "01:15");
}

TEST(AppClock, ParsingReadsWhatFormattingWrote) {
    const DateTime value = Date(2024, 11, 5, 7, 45, 30);
    for (std::uint8_t format = 1; format <= 9; ++format) {
        SCOPED_TRACE(static_cast<int>(format));
        // Prefilled with 2030-06-06 06:06:06 so the fields a format lacks show up unchanged.
        DateTime parsed = Date(2030, 6, 6, 6, 6, 6);
        APP_CLOCK_ParseDateTime(format, Text(value, format).c_str(), &parsed);
        const bool has_date = format <= 7;
        // Format 6 ("05/Nov") has no year. Two-digit years such as "24" come back as 2024.
        const bool has_year = has_date && format != 6;
        const bool has_time = format >= 7;
        EXPECT_EQ(parsed.year, has_year ? 2024 : 2030);
        EXPECT_EQ(parsed.month, has_date ? 11 : 6);
        EXPECT_EQ(parsed.day, has_date ? 5 : 6);
        EXPECT_EQ(parsed.hour, has_time ? 7 : 6);
        EXPECT_EQ(parsed.minute, has_time ? 45 : 6);
        // Seconds are written by every format: 30 from format 9, 0 from all others, date-only
        // formats included.
        EXPECT_EQ(parsed.second, format == 9 ? 30 : 0) << "no seconds: second 0";
    }
}

TEST(AppClock, ParseFieldsTakesNumericMonthsAndLeadingNumbers) {
    struct Case {
        std::uint8_t format;
        const char* text;
        std::int32_t fields[3];
    };
    const Case cases[] = {
        {5, "05/Mar/2024", {5, 3, 2024}},
        {5, "05/12/2024", {5, 12, 2024}},  // a number month: the year starts one place earlier
        {5, "05/3/2024", {5, 3, 24}},      // ... at a fixed place, so one digit shifts the year
        {1, "Dec/24/09", {12, 24, 9}},
        {6, " 7/May", {7, 5, 99}},  // blanks before a number; the third field stays
        {8, "-1:xx", {-1, 0, 99}},  // a sign; nothing readable gives 0
        {9, "12", {12, 0, 0}},      // places beyond the end read 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Prefilled with 99 so untouched places show. Fields are raw numbers in text order, e.g.
        // format 1 gives month, day, year, and "09" stays 9.
        std::int32_t fields[APP_CLOCK_FIELD_COUNT] = {99, 99, 99, 99, 99};
        APP_CLOCK_ParseFields(c.format, c.text, fields);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(fields[i], c.fields[i]) << "field " << i;
        }
    }
    std::int32_t fields[APP_CLOCK_FIELD_COUNT] = {1, 2, 3, 4, 5};
    APP_CLOCK_ParseFields(10, "05/Mar/2024", fields);
    EXPECT_EQ(fields[0], 1) << "an unknown format leaves the record";
}

TEST_F(AppClockRtc, GetNowReadsTheClockAndRejectsInvalidReadings) {
    // 2024-03-01 is a Friday, which is weekday 5 counting from Sunday as 0.
    SetWall(WallMs(2024, 3, 1, 12, 34, 56));
    DateTime now{};
    ASSERT_EQ(APP_CLOCK_GetNow(&now), 1);
    EXPECT_EQ(Now(), "01/Mar/2024 12:34:56");
    EXPECT_EQ(now.weekday, 5) << "a Friday";

    SetWall(WallMs(2007, 6, 1, 10, 0, 0));  // before 2008: not a valid date
    EXPECT_EQ(APP_CLOCK_GetNow(&now), 0);
    // A rejected reading leaves the default record, and FormatNow writes the dash layout of format
    // 7 and returns 0.
    EXPECT_EQ(std::memcmp(&now, &APP_CLOCK_DEFAULT_DATE_TIME, sizeof now), 0);
    char text[APP_CLOCK_TEXT_SIZE];
    EXPECT_EQ(APP_CLOCK_FormatNow(APP_CLOCK_FORMAT_DD_MMM_YYYY_HHMM, text, sizeof text), 0);
    EXPECT_STREQ(text, "--/---/---- --:--");
}

TEST_F(AppClockRtc, SetRtcMovesTheClockOnlyForAcceptableRecords) {
    const DateTime good = Date(2030, 12, 31, 23, 59, 59);
    ASSERT_EQ(APP_CLOCK_SetRtc(&good), 1);
    // One wall second after setting 23:59:59 the clock reads the next year, so SetRtc moved the
    // RTC relative to the running wall clock.
    g_wall_ms += 1000;
    EXPECT_EQ(Now(), "01/Jan/2031 00:00:00");

    const std::int64_t offset = VT_RTC_GetOffset_i();
    const DateTime refused[] = {Date(2024, 1, 1, 24, 0, 0), Date(2024, 1, 1, 0, 60, 0),
                                Date(2024, 1, 1, 0, 0, 60), Date(2023, 2, 29, 1, 0, 0)};
    for (const DateTime& record : refused) {
        SCOPED_TRACE(Text(record, 5) + " " + Text(record, 9));
        EXPECT_EQ(APP_CLOCK_SetRtc(&record), 0);
        // An unchanged offset shows that each refused record wrote nothing to the RTC.
        EXPECT_EQ(VT_RTC_GetOffset_i(), offset);
    }
}

TEST_F(AppClockRtc, DstDatesAreTheFirstSundayOnOrAfterTheRuleDate) {
    struct Case {
        std::int64_t wall;
        std::uint8_t month, day, out_month, out_day;
    };
    // 2024-03-25 is a Monday, so the rule date moves to Sunday the 31st. 10-25 is a Friday, giving
    // the 27th. 2024-12-30 is a Monday, giving 2025-01-05. With the clock invalid, 2009 is used:
    // 2009-03-25 is a Wednesday, giving the 29th.
    const Case cases[] = {
        {WallMs(2024, 6, 1, 0, 0, 0), 3, 25, 3, 31}, {WallMs(2024, 6, 1, 0, 0, 0), 10, 25, 10, 27},
        {WallMs(2024, 6, 1, 0, 0, 0), 3, 31, 3, 31},  // already a Sunday
        {WallMs(2024, 6, 1, 0, 0, 0), 12, 30, 1, 5},  // into the next year
        {WallMs(2001, 6, 1, 0, 0, 0), 3, 25, 3, 29},  // invalid clock: 2009
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day));
        SetWall(c.wall);
        std::uint8_t month = 0;
        std::uint8_t day = 0;
        ASSERT_EQ(APP_CLOCK_ResolveDstDate(c.month, c.day, &month, &day), 1);
        EXPECT_EQ(month, c.out_month);
        EXPECT_EQ(day, c.out_day);
    }
    std::uint8_t month = 7;
    std::uint8_t day = 7;
    // Month 13 is rejected with 0 and the outputs are left untouched.
    EXPECT_EQ(APP_CLOCK_ResolveDstDate(13, 1, &month, &day), 0);
    EXPECT_EQ(month, 7);
}

TEST_F(AppClockRtc, IsNotBeforeComparesMonthDayAndHour) {
    // Returns 1 when the given (month, day, hour) is at or after the clock's. At 01:59:59, hours 1
    // and 2 of 3/31 qualify; hour 0 and 3/30 23:00 do not.
    SetWall(WallMs(2024, 3, 31, 1, 59, 59));
    EXPECT_EQ(APP_CLOCK_IsNotBefore(3, 31, 2), 1);
    EXPECT_EQ(APP_CLOCK_IsNotBefore(3, 31, 1), 1) << "minutes are not compared";
    EXPECT_EQ(APP_CLOCK_IsNotBefore(3, 31, 0), 0);
    EXPECT_EQ(APP_CLOCK_IsNotBefore(3, 30, 23), 0);
}

TEST_F(AppClockRtc, ShiftOfOneHourSwitchesOnceInEachNightOf2024) {
    APP_CLOCK_GetSettings()->dst.shift_hours = 1;
    SetWall(WallMs(2024, 3, 30, 12, 0, 0));
    // This first call takes the start-up step before the night, so StepThrough sees only regular
    // steps.
    APP_CLOCK_DaylightSaving();

    const auto spring = StepThrough(WallMs(2024, 3, 31, 1, 0, 0), WallMs(2024, 3, 31, 4, 0, 0));
    EXPECT_EQ(spring, std::vector<std::string>{"31/Mar/2024 02:00:00 -> 31/Mar/2024 03:00:00"});
    // The applied bit is kept through the parameter store, which marks the settings dirty.
    EXPECT_EQ(DstFlags(), APP_CLOCK_DST_START_APPLIED);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);

    // The clock runs an hour ahead of the wall clock from now on; 03:00:00 of the end date comes
    // at wall 02:00:00, goes back to 02:00:00 and comes again an hour later without a switch.
    const auto autumn = StepThrough(WallMs(2024, 10, 27, 0, 0, 0), WallMs(2024, 10, 27, 4, 0, 0));
    EXPECT_EQ(autumn, std::vector<std::string>{"27/Oct/2024 03:00:00 -> 27/Oct/2024 02:00:00"});
    EXPECT_EQ(DstFlags(), APP_CLOCK_DST_START_APPLIED | APP_CLOCK_DST_END_APPLIED);
    EXPECT_EQ(VT_RTC_GetOffset_i(), 0);
    EXPECT_EQ(g_switches, 2) << "the sensors are told after each switch";
}

TEST_F(AppClockRtc, FactoryShiftRecordsTheSwitchesWithoutMovingTheClock) {
    const auto spring = StepThrough(WallMs(2024, 3, 31, 1, 0, 0), WallMs(2024, 3, 31, 4, 0, 0));
    // With the factory shift each switch is recorded (flags set, hook called) but the clock reads
    // the same before and after. The autumn switch therefore comes at 03:00 wall time.
    EXPECT_EQ(spring, std::vector<std::string>{"31/Mar/2024 02:00:00 -> 31/Mar/2024 02:00:00"});
    const auto autumn = StepThrough(WallMs(2024, 10, 27, 1, 0, 0), WallMs(2024, 10, 27, 4, 0, 0));
    EXPECT_EQ(autumn, std::vector<std::string>{"27/Oct/2024 03:00:00 -> 27/Oct/2024 03:00:00"});
    EXPECT_EQ(VT_RTC_GetOffset_i(), 0);
    EXPECT_EQ(DstFlags(), APP_CLOCK_DST_START_APPLIED | APP_CLOCK_DST_END_APPLIED);
}

TEST_F(AppClockRtc, AppliedBitsHoldWithinTheYearAndClearAtTheYearChange) {
    APP_CLOCK_GetSettings()->dst.shift_hours = 1;
    // The start bit is preset so passing 02:00 on the start date finds it already applied.
    SetDstFlags(APP_CLOCK_DST_START_APPLIED);
    SetWall(WallMs(2024, 3, 31, 1, 59, 0));
    EXPECT_TRUE(StepThrough(g_wall_ms, WallMs(2024, 3, 31, 2, 1, 0)).empty())
        << "a second pass through 02:00:00 of the start date does nothing";

    SetDstFlags(APP_CLOCK_DST_START_APPLIED | APP_CLOCK_DST_END_APPLIED | 0x80);
    // Crossing from 2024 into 2025 clears both applied bits. 0x80 shows that other bits of the
    // byte are kept.
    StepThrough(WallMs(2024, 12, 31, 23, 59, 58), WallMs(2025, 1, 1, 0, 0, 1));
    EXPECT_EQ(DstFlags(), 0x80) << "both applied bits cleared, other bits kept";

    SetDstFlags(APP_CLOCK_DST_START_APPLIED);
    // The last step saw 2025, so 2027 is two years on. Only a step into the next year clears the
    // bits.
    SetWall(WallMs(2027, 1, 1, 0, 0, 0));
    APP_CLOCK_DaylightSaving();
    EXPECT_EQ(DstFlags(), APP_CLOCK_DST_START_APPLIED) << "a jump of two years clears nothing";
}

TEST_F(AppClockRtc, StartupCheckResetsAnInvalidClockAndTheFirstStepClearsTheBits) {
    struct Case {
        std::int64_t wall;
        std::uint8_t valid;
        std::uint8_t flags_after_first_step;
    };
    // Flags 3 is both applied bits. In these cases the first step clears them unless the clock
    // reads 2009. The 2003 clock is invalid, so start-up resets it to 2009-01-01.
    const Case cases[] = {
        {WallMs(2003, 5, 5, 5, 5, 5), 0, 0},  // reset to 2009-01-01: bits cleared
        {WallMs(2024, 5, 5, 5, 5, 5), 1, 0},  // a year after 2009: bits cleared
        {WallMs(2009, 5, 5, 5, 5, 5), 1, 3},  // 2009 itself: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        SetWall(c.wall);
        // Reset_i before each case makes its first DaylightSaving call the start-up step again.
        APP_CLOCK_Reset_i();
        SetDstFlags(3);
        EXPECT_EQ(APP_CLOCK_CheckAtStartup(), c.valid);
        if (c.valid == 0) {
            EXPECT_EQ(Now(), "01/Jan/2009 00:00:00");
        }
        APP_CLOCK_DaylightSaving();
        EXPECT_EQ(DstFlags(), c.flags_after_first_step);
        SetDstFlags(3);
        APP_CLOCK_DaylightSaving();
        EXPECT_EQ(DstFlags(), 3) << "only the first step looks at the start-up flags";
    }
}

}  // namespace

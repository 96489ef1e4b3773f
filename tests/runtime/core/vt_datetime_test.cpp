/*
 * Checks the calendar routines for dates from 1 January 1970 to 31 December 2099: validity, day
 * and second counts, weekdays, conversion from seconds, comparison, adding seconds, pattern texts
 * and names. Make and ExpectRecord are the shared helpers. Make stores the fields through
 * VT_DATETIME_Set and drops its result, so it can also build an invalid record. Expected numbers
 * come from Python's datetime or were worked by hand, and one test walks every day of the range to
 * check the conversions against each other.
 */
#include "vt_datetime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The fields are stored even when Set returns false (Validity checks this), so 30 February 2021
// can be built for the AddSeconds refusal.
VtDateTime Make(int day, int month, int year, int hour = 0, int minute = 0, int second = 0,
                int hundredths = 0) {
    VtDateTime record{};
    VT_DATETIME_Set(&record, static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month),
                    static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(hour),
                    static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(second),
                    static_cast<std::uint8_t>(hundredths));
    return record;
}

void ExpectRecord(const VtDateTime& r, int day, int month, int year, int hour, int minute,
                  int second, int hundredths) {
    EXPECT_EQ(r.date.day, day);
    EXPECT_EQ(r.date.month, month);
    EXPECT_EQ(r.date.year, year);
    EXPECT_EQ(r.time.hour, hour);
    EXPECT_EQ(r.time.minute, minute);
    EXPECT_EQ(r.time.second, second);
    EXPECT_EQ(r.time.hundredths, hundredths);
}

TEST(VtDatetime, Validity) {
    struct Case {
        int day, month, year, hour, minute, second, hundredths;
        bool date_valid;
        bool time_valid;
    };
    // 2024 is a leap year and 2023 is not. Years outside 1970..2099, or any field one past its
    // limit (day 0, month 13, hour 24, minute or second 60, hundredths 100), make the date or the
    // time part invalid.
    constexpr Case kCases[] = {
        {29, 2, 2024, 0, 0, 0, 0, true, true},   {29, 2, 2023, 0, 0, 0, 0, false, true},
        {31, 4, 2023, 0, 0, 0, 0, false, true},  {30, 4, 2023, 0, 0, 0, 0, true, true},
        {1, 1, 1969, 0, 0, 0, 0, false, true},   {1, 1, 2100, 0, 0, 0, 0, false, true},
        {1, 1, 1970, 0, 0, 0, 0, true, true},    {31, 12, 2099, 23, 59, 59, 99, true, true},
        {0, 1, 2000, 0, 0, 0, 0, false, true},   {1, 0, 2000, 0, 0, 0, 0, false, true},
        {1, 13, 2000, 0, 0, 0, 0, false, true},  {1, 1, 2000, 24, 0, 0, 0, true, false},
        {1, 1, 2000, 0, 60, 0, 0, true, false},  {1, 1, 2000, 0, 0, 60, 0, true, false},
        {1, 1, 2000, 0, 0, 0, 100, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.day << "." << c.month << "." << c.year << " " << c.hour << ":" << c.minute
                     << ":" << c.second << "." << c.hundredths);
        VtDateTime record{};
        EXPECT_EQ(VT_DATETIME_Set(&record, c.day, c.month, c.year, c.hour, c.minute, c.second,
                                  c.hundredths),
                  c.date_valid && c.time_valid);
        // Set stores every field even when it returns false, so the record always reads back as
        // given.
        ExpectRecord(record, c.day, c.month, c.year, c.hour, c.minute, c.second, c.hundredths);
        EXPECT_EQ(VT_DATETIME_IsValid(&record), c.date_valid && c.time_valid);
        EXPECT_EQ(VT_DATE_IsValid(&record.date), c.date_valid);
        EXPECT_EQ(VT_TIME_IsValid(&record.time), c.time_valid);
        VtDate date{};
        EXPECT_EQ(VT_DATE_Set(&date, c.day, c.month, c.year), c.date_valid);
        VtTime time{};
        EXPECT_EQ(VT_TIME_Set(&time, c.hour, c.minute, c.second, c.hundredths), c.time_valid);
    }
    EXPECT_FALSE(VT_DATETIME_IsValid(nullptr));
    EXPECT_FALSE(VT_DATE_Set(nullptr, 1, 1, 2000));
}

// Weekdays follow Python's weekday(): 0 is Monday, so 3 is Thursday and 6 is Sunday.
TEST(VtDatetime, KnownDaysSecondsAndWeekdays) {
    struct Case {
        int day, month, year;
        std::uint32_t days;
        std::int32_t weekday;
    };
    // From an independent script (Python's datetime: days since 1970-01-01 and weekday()).
    constexpr Case kCases[] = {
        {1, 1, 1970, 0, 3},     {1, 3, 2000, 11017, 2}, {29, 2, 2000, 11016, 1},
        {5, 3, 2000, 11021, 6},  // a Sunday that the truncating remainder made -1
        {3, 3, 2013, 15767, 6}, {1, 3, 2015, 16495, 6}, {31, 12, 2099, 47481, 3},
        {5, 3, 2021, 18691, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.day << "." << c.month << "." << c.year);
        const VtDate date{static_cast<std::uint8_t>(c.day), static_cast<std::uint8_t>(c.month),
                          static_cast<std::uint16_t>(c.year)};
        EXPECT_EQ(VT_DATE_ToDays(&date), c.days);
        EXPECT_EQ(VT_DATE_ToSeconds(&date), c.days * 86400u);
        EXPECT_EQ(VT_DATE_GetWeekday(&date), c.weekday);
    }
    VtDateTime record{};
    // 951782400 is 11016 x 86400, midnight of 29 February 2000. 4102444799 is 47481 x 86400 +
    // 86399, the last second of the range, and it comes back with hundredths 0.
    VT_DATETIME_SecondsTo(951782400u, &record);
    ExpectRecord(record, 29, 2, 2000, 0, 0, 0, 0);
    VT_DATETIME_SecondsTo(0, &record);
    ExpectRecord(record, 1, 1, 1970, 0, 0, 0, 0);
    VT_DATETIME_SecondsTo(4102444799u, &record);
    ExpectRecord(record, 31, 12, 2099, 23, 59, 59, 0);
}

TEST(VtDatetime, EveryDayConvertsToSecondsAndBack) {
    // Property over the whole range: seconds -> record -> seconds is the identity, the records
    // follow each other day by day through the calendar, and the weekday advances by one a day.
    VtDateTime previous{};
    VT_DATETIME_SetBeginOfUNIX(&previous);
    std::int32_t expected_weekday = 3;  // 1 January 1970 was a Thursday
    std::uint32_t day_number = 0;
    // The bound 4102444799 - 86399 = 4102358400 is midnight of 31 December 2099, so the last day
    // of the range is the last one visited.
    for (std::uint32_t seconds = 0; seconds <= 4102444799u - 86399u; seconds += 86400u) {
        // Multiplying by 7919 and taking the remainder spreads the time of day over the whole day
        // without randomness. For example, day 11 gives 87109 % 86400 = 709 s, which is 00:11:49.
        const std::uint32_t time_of_day = (day_number * 7919u) % 86400u;
        VtDateTime record{};
        VT_DATETIME_SecondsTo(seconds + time_of_day, &record);
        ASSERT_TRUE(VT_DATETIME_IsValid(&record)) << day_number;
        ASSERT_EQ(VT_DATETIME_ToSeconds(&record), seconds + time_of_day) << day_number;
        ASSERT_EQ(VT_DATE_ToDays(&record.date), day_number);
        ASSERT_EQ(VT_DATE_GetWeekday(&record.date), expected_weekday) << day_number;
        if (day_number > 0) {
            const bool next_in_month = record.date.day == previous.date.day + 1 &&
                                       record.date.month == previous.date.month &&
                                       record.date.year == previous.date.year;
            const bool first_of_month =
                record.date.day == 1 && (record.date.month == previous.date.month + 1 ||
                                         (record.date.month == 1 && previous.date.month == 12 &&
                                          record.date.year == previous.date.year + 1));
            ASSERT_TRUE(next_in_month || first_of_month) << day_number;
        }
        previous = record;
        expected_weekday = (expected_weekday + 1) % 7;
        ++day_number;
    }
    EXPECT_EQ(day_number, 47482u);  // 130 years, 32 of them leap years
}

// Whole seconds decide before hundredths: 0:00:01.00 comes after 0:00:00.99 in the third case.
TEST(VtDatetime, CompareOrdersBySecondsThenHundredths) {
    struct Case {
        VtDateTime a;
        VtDateTime b;
        std::int32_t order;
    };
    const Case kCases[] = {
        {Make(1, 1, 2000, 0, 0, 0, 10), Make(1, 1, 2000, 0, 0, 0, 20), -1},
        {Make(1, 1, 2000, 0, 0, 0, 20), Make(1, 1, 2000, 0, 0, 0, 10), 1},
        {Make(1, 1, 2000, 0, 0, 1, 0), Make(1, 1, 2000, 0, 0, 0, 99), 1},
        {Make(31, 12, 1999, 23, 59, 59, 99), Make(1, 1, 2000), -1},
        {Make(5, 3, 2021, 9, 7, 0, 5), Make(5, 3, 2021, 9, 7, 0, 5), 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(VT_DATETIME_Compare(&c.a, &c.b), c.order);
    }
}

TEST(VtDatetime, AddSeconds) {
    // Adding a day carries 28 February 2021 (not a leap year) into 1 March, and the 50 hundredths
    // are not kept.
    VtDateTime record = Make(28, 2, 2021, 23, 0, 0, 50);
    ASSERT_TRUE(VT_DATETIME_AddSeconds(&record, 86400));
    ExpectRecord(record, 1, 3, 2021, 23, 0, 0, 0);
    // -86400 - 82800 - 1 = -169201 s: back one day to 28.2 23:00:00, back 23 h to midnight, then
    // back one second to 27.2 23:59:59.
    ASSERT_TRUE(VT_DATETIME_AddSeconds(&record, -86400 - 23 * 3600 - 1));
    ExpectRecord(record, 27, 2, 2021, 23, 59, 59, 0);

    // Leaving the range or an invalid record: refused, record unchanged.
    VtDateTime first{};
    VT_DATETIME_SetBeginOfUNIX(&first);
    // Stepping one second below 1.1.1970 or above the last second of 2099 is refused and leaves
    // every field as it was, the 7 hundredths included.
    EXPECT_FALSE(VT_DATETIME_AddSeconds(&first, -1));
    ExpectRecord(first, 1, 1, 1970, 0, 0, 0, 0);
    VtDateTime last = Make(31, 12, 2099, 23, 59, 59, 7);
    EXPECT_FALSE(VT_DATETIME_AddSeconds(&last, 1));
    ExpectRecord(last, 31, 12, 2099, 23, 59, 59, 7);
    VtDateTime invalid = Make(30, 2, 2021);
    EXPECT_FALSE(VT_DATETIME_AddSeconds(&invalid, 1));
    ExpectRecord(invalid, 30, 2, 2021, 0, 0, 0, 0);
}

TEST(VtDatetime, Patterns) {
    // Upper-case number letters pad to two digits and lower-case ones do not, except %y, which is
    // always the two-digit year (2005 gives 05). %N and %W give upper-case names and %n and %w
    // mixed case. A digit after them caps the length, so %n1 is M and %w2 is Fr, while %N9 is the
    // whole MAR.
    struct Case {
        VtDateTime record;
        const char* pattern;
        const char* expected;
    };
    // Worked by hand; 5 March 2021 was a Friday.
    const Case kCases[] = {
        {Make(5, 3, 2021, 9, 7), "%D.%B.%Y %H:%M", "05.03.2021 09:07"},
        {Make(5, 3, 2021, 9, 7, 3), "%d/%b/%y %h:%m:%s", "5/3/21 9:7:3"},
        {Make(5, 3, 2021, 9, 7, 3), "%S", "03"},
        {Make(5, 3, 2021), "%n1", "M"},
        {Make(5, 3, 2021), "%N %n %W %w", "MAR Mar FRI Fri"},
        {Make(5, 3, 2021), "%w2.%N9", "Fr.MAR"},
        {Make(1, 1, 2000, 0, 30), "%r %T", "12 AM"},
        {Make(1, 1, 2000, 13, 5), "%r %T", "1 PM"},
        {Make(1, 1, 2000, 12, 0), "%R %T", "12 PM"},
        {Make(1, 1, 2000, 15, 0), "%R", "03"},
        {Make(1, 1, 2000, 11, 0), "%r %T", "11 AM"},
        {Make(1, 1, 2005), "%y", "05"},
        {Make(1, 1, 2000), "100%% %q %", "100% %q %"},
        {Make(1, 1, 2000), "%%D", "%D"},
        {Make(1, 1, 2000), "", ""},
    };
    // %r and %R give the 12-hour clock and %T gives AM or PM, with hour 0 shown as 12 AM and hour
    // 12 as 12 PM. %% gives one %, while an unknown letter such as %q and a lone % at the end are
    // copied unchanged.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        char buffer[64];
        EXPECT_EQ(VT_DATETIME_ToString(buffer, &c.record, c.pattern, sizeof buffer),
                  std::strlen(c.expected));
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(VtDatetime, DateAndTimePatternsKnowOnlyTheirLetters) {
    const VtDateTime record = Make(5, 3, 2021, 9, 7);
    char buffer[32];
    // The date formatter copies time letters such as %H and %T unchanged and counts them in its
    // length of 8; the time formatter does the same with date letters.
    EXPECT_EQ(VT_DATE_ToString(buffer, &record.date, "%D %H %T", sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "05 %H %T");
    EXPECT_EQ(VT_TIME_ToString(buffer, &record.time, "%H %D %N", sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "09 %D %N");
}

TEST(VtDatetime, PatternTextIsBoundedBySize) {
    // Property: for every size the text is either complete or empty, never longer than the size.
    const VtDateTime record = Make(5, 3, 2021, 9, 7);
    const std::string full = "05.03.2021 09:07 FRI";
    // The 20-character text needs a size of 21 with its terminator; the sizes tried run from 0 to
    // 22, covering both sides of that.
    for (std::size_t size = 0; size <= full.size() + 2; ++size) {
        SCOPED_TRACE(size);
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        const std::size_t length = VT_DATETIME_ToString(buffer, &record, "%D.%B.%Y %H:%M %W", size);
        // Every byte from index size on must still be '#', so with size 0 no byte at all may be
        // written.
        for (std::size_t i = size; i < sizeof buffer; ++i) {
            ASSERT_EQ(buffer[i], '#') << "written past the size at " << i;
        }
        if (size == 0) {
            EXPECT_EQ(length, 0u);
        } else if (size > full.size()) {
            EXPECT_EQ(buffer, full);
            EXPECT_EQ(length, full.size());
        } else {
            EXPECT_STREQ(buffer, "");
            EXPECT_EQ(length, 0u);
        }
    }
}

TEST(VtDatetime, NamesComeFromConstantTables) {
    const VtDate march{5, 3, 2021};
    const VtDate may{5, 5, 2021};
    // This text is read again after a second call, so the name cannot come from one buffer that
    // each call overwrites.
    const char* month = VT_DATE_GetMonthString(&march);
    EXPECT_STREQ(month, "Mar");
    EXPECT_STREQ(VT_DATE_GetMonthString(&may), "May");
    EXPECT_STREQ(month, "Mar") << "a later call must not change an earlier result";
    EXPECT_STREQ(VT_DATE_GetWeekdayString(&march), "Fri");
    EXPECT_STREQ(VT_DATE_GetWeekdayString(&may), "Wed");
    const VtDate bad_month{5, 13, 2021};
    const VtDate bad_day{31, 4, 2021};
    EXPECT_STREQ(VT_DATE_GetMonthString(&bad_month), "");
    EXPECT_STREQ(VT_DATE_GetWeekdayString(&bad_day), "");
    EXPECT_STREQ(VT_DATE_GetMonthString(nullptr), "");
}

TEST(VtDatetime, PackedDatesCompareAllThreeFields) {
    const VtDate date{5, 3, 2021};
    // 0x07E50305 holds the year 2021 (0x07E5) in the upper 16 bits, then month 3, then day 5 in
    // the lowest byte.
    EXPECT_EQ(vantor::PackDate(date), 0x07E50305u);
    EXPECT_TRUE(VT_DATE_IsDateEqual(vantor::PackDate(date), vantor::PackDate({5, 3, 2021})));
    EXPECT_FALSE(VT_DATE_IsDateEqual(vantor::PackDate(date), vantor::PackDate({6, 3, 2021})));
    EXPECT_FALSE(VT_DATE_IsDateEqual(vantor::PackDate(date), vantor::PackDate({5, 4, 2021})));
    EXPECT_FALSE(VT_DATE_IsDateEqual(vantor::PackDate(date), vantor::PackDate({5, 3, 2022})));
}

TEST(VtDatetime, BeginOfUnix) {
    VtDateTime record = Make(5, 3, 2021, 9, 7, 3, 4);
    VT_DATETIME_SetBeginOfUNIX(&record);
    ExpectRecord(record, 1, 1, 1970, 0, 0, 0, 0);
    EXPECT_EQ(VT_DATETIME_ToSeconds(&record), 0u);
    VtTime time{1, 2, 3, 4};
    VT_TIME_SetBeginOfUNIX(&time);
    EXPECT_EQ(VT_TIME_ToSeconds(&time), 0u);
    EXPECT_EQ(time.hundredths, 0);
    VtDate date{5, 3, 2021};
    VT_DATE_SetBeginOfUNIX(&date);
    EXPECT_EQ(vantor::PackDate(date), vantor::PackDate({1, 1, 1970}));
}

}  // namespace

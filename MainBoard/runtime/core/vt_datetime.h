// Date and time values of the runtime library (VT_DATE_, VT_TIME_, VT_DATETIME_): validation,
// conversion to and from seconds, comparison and text patterns, for the clock, the typed records
// and the application's clock and daylight-saving logic.
//
// Dates are limited to the years 1970..2099, so every fourth year is a leap year. Time has a
// resolution of hundredths of a second. Second counts are unsigned seconds since 1 January 1970
// 00:00:00 without time zone. Pure functions on caller-owned records: any thread or context.
#pragma once

#include <cstddef>
#include <cstdint>

// A date: the first 4 bytes of VtDateTime.
struct VtDate {
    std::uint8_t day;    // 1..31
    std::uint8_t month;  // 1..12
    std::uint16_t year;  // 1970..2099
};

// A time of day: the last 4 bytes of VtDateTime.
struct VtTime {
    std::uint8_t hour;        // 0..23
    std::uint8_t minute;      // 0..59
    std::uint8_t second;      // 0..59
    std::uint8_t hundredths;  // 0..99
};

// The 8-byte date-time record: day, month, year, hour, minute, second, hundredths in this order.
struct VtDateTime {
    VtDate date;
    VtTime time;
};
static_assert(sizeof(VtDate) == 4 && sizeof(VtTime) == 4 && sizeof(VtDateTime) == 8);

// Text patterns (the ToString functions): characters other than "%" are copied; "%%" gives "%", a
// "%" at the end gives "%", and "%" followed by a letter the function does not know (or by any
// other character) is copied as it stands. Date letters (VT_DATE_ and VT_DATETIME_):
//   %D / %d  day with / without a leading zero      %B / %b  month number, likewise
//   %N / %n  month name upper case / as "Jan"        %W / %w  weekday name, likewise ("Mon")
//            (an optional digit after N, n, W or w limits the characters: "%n1" gives "J")
//   %Y       year                                    %y       year modulo 100, two digits
// Time letters (VT_TIME_ and VT_DATETIME_):
//   %H / %h  hour with / without a leading zero      %M / %m  minute, likewise
//   %S / %s  second, likewise                        %R / %r  hour on the 12-hour clock (0 gives
//   %T       "AM" for hours below 12, else "PM"               12, 13..23 give 1..11), likewise
// A month or weekday name of an invalid date is left out. The buffer belongs to the caller and
// `size` is its size in bytes, terminator included. Each returns the length of the text, or 0 with
// an empty text when it does not fit (a null pattern or record gives the same); a size of 0 or a
// null buffer writes nothing.

// Stores all fields; true when the record is valid (VT_DATETIME_IsValid). A null record gives
// false.
bool VT_DATETIME_Set(VtDateTime* record, std::uint8_t day, std::uint8_t month, std::uint16_t year,
                     std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
                     std::uint8_t hundredths);

// Sets 1 January 1970 00:00:00.00.
void VT_DATETIME_SetBeginOfUNIX(VtDateTime* record);

// True when the date is valid (VT_DATE_IsValid) and the time is valid (VT_TIME_IsValid).
bool VT_DATETIME_IsValid(const VtDateTime* record);

// Formats the record by the pattern (see above); date and time letters.
std::size_t VT_DATETIME_ToString(char* buffer, const VtDateTime* record, const char* pattern,
                                 std::size_t size);

// Seconds since 1970 (hundredths ignored); 0 for a null record. Meaningless for an invalid record.
std::uint32_t VT_DATETIME_ToSeconds(const VtDateTime* record);

// Fills the record from seconds since 1970, hundredths 0. Seconds after 31 December 2099 23:59:59
// give a record that fails VT_DATETIME_IsValid.
void VT_DATETIME_SecondsTo(std::uint32_t seconds, VtDateTime* record);

// -1 when a is earlier than b, 1 when later, 0 when equal, by seconds and then hundredths. Null
// records compare equal.
std::int32_t VT_DATETIME_Compare(const VtDateTime* a, const VtDateTime* b);

// Moves the record by seconds (negative: back) and sets the hundredths to 0. Returns false and
// leaves the record unchanged when it is invalid, null, or the result would leave 1970..2099.
bool VT_DATETIME_AddSeconds(VtDateTime* record, std::int32_t seconds);

// Stores the fields; true when the time is valid. A null time gives false.
bool VT_TIME_Set(VtTime* time, std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
                 std::uint8_t hundredths);

// Sets 00:00:00.00.
void VT_TIME_SetBeginOfUNIX(VtTime* time);

// True when hour <= 23, minute <= 59, second <= 59 and hundredths <= 99; false for null.
bool VT_TIME_IsValid(const VtTime* time);

// Formats the time by the pattern (see above); time letters only.
std::size_t VT_TIME_ToString(char* buffer, const VtTime* time, const char* pattern,
                             std::size_t size);

// Seconds of the day (hundredths ignored); 0 for null.
std::uint32_t VT_TIME_ToSeconds(const VtTime* time);

// Stores the fields; true when the date is valid. A null date gives false.
bool VT_DATE_Set(VtDate* date, std::uint8_t day, std::uint8_t month, std::uint16_t year);

// Sets 1 January 1970.
void VT_DATE_SetBeginOfUNIX(VtDate* date);

// True when the year is 1970..2099, the month 1..12 and the day 1..length of the month (February
// has 29 days in years divisible by 4); false for null.
bool VT_DATE_IsValid(const VtDate* date);

// Formats the date by the pattern (see above); date letters only.
std::size_t VT_DATE_ToString(char* buffer, const VtDate* date, const char* pattern,
                             std::size_t size);

// Days since 1 January 1970 (which gives 0); 0 for null. Meaningless for an invalid date.
std::uint32_t VT_DATE_ToDays(const VtDate* date);

// VT_DATE_ToDays * 86400.
std::uint32_t VT_DATE_ToSeconds(const VtDate* date);

// Three-letter month name ("Jan".."Dec") from a constant table; "" for an invalid month or null.
// The text is constant and lives for the whole program.
const char* VT_DATE_GetMonthString(const VtDate* date);

// Three-letter weekday name ("Mon".."Sun") from a constant table; "" for an invalid date or null.
// The text is constant and lives for the whole program.
const char* VT_DATE_GetWeekdayString(const VtDate* date);

// Weekday 0 Monday .. 6 Sunday (1 January 1970 gives 3). Always 0..6; meaningless for an invalid
// date, 0 for null.
std::int32_t VT_DATE_GetWeekday(const VtDate* date);

// True when two packed dates (vantor::PackDate) have equal year, month and day.
bool VT_DATE_IsDateEqual(std::uint32_t a, std::uint32_t b);

namespace vantor {

// The date's 4 bytes as one 32-bit value: day in the lowest byte, month in the next, year in the
// upper 16 bits.
constexpr std::uint32_t PackDate(const VtDate& date) {
    return std::uint32_t{date.day} | std::uint32_t{date.month} << 8 |
           std::uint32_t{date.year} << 16;
}

}  // namespace vantor

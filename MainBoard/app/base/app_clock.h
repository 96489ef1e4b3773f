// The application's clock: DateTime records on top of the runtime's real-time clock (vt_rtc.h),
// their validity rule, day numbers counted from 1998-01-01 (the message list's time stamps, the
// logger's file dates and the dates kept in sensor memory), the date and time texts of the screens
// and files with their parsing, the clock check of the start-up and the automatic daylight-saving
// switch that the main loop runs in every pass.
//
// Valid dates are those of the years 2008-2099; there every fourth year is a leap year, so the day
// number needs no century rule. Every reading of an invalid clock (bad date, hour 24 or more,
// minute 60 or more) counts as the default 2009-01-01 00:00:00, a Thursday, day number 4018.
//
// Threads: application task ("T_ApplMain") and the start-up before it; the pure conversions
// (IsValidDate, DaysInMonth, day numbers, formatting and parsing) may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// A date and time of the application. Fields in this order; the two reserved words keep the
// record as the screens and the message list copy it.
struct DateTime {
    std::uint16_t year;
    std::uint16_t reserved;  // 0
    std::uint32_t marker;    // 1 in the default record
    std::uint8_t month;      // 1..12
    std::uint8_t day;        // 1..31
    std::uint8_t weekday;    // 0 Sunday .. 6 Saturday
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
};

// The automatic daylight-saving rule: the switch happens on the first Sunday on or after each
// date, forward by shift_hours at 02:00:00 of the start, back at 03:00:00 of the end.
struct DST_RULE {
    std::uint8_t start_month;  // parameter 337
    std::uint8_t start_day;    // 338
    std::uint8_t end_month;    // 339
    std::uint8_t end_day;      // 340
    std::uint8_t shift_hours;  // 341; 0 switches nothing
};

// The clock settings, loaded by the settings loaders (app_settings.h).
struct ClockSettings {
    std::uint8_t format;  // parameter 335, 0..9: the date format of the screens
    DST_RULE dst;
};

inline constexpr std::uint16_t APP_CLOCK_MIN_YEAR = 2008;
inline constexpr std::uint16_t APP_CLOCK_MAX_YEAR = 2099;
inline constexpr std::uint16_t APP_CLOCK_DEFAULT_DAY_NUMBER = 4018;  // 2009-01-01
inline constexpr DateTime APP_CLOCK_DEFAULT_DATE_TIME = {
    .year = 2009, .reserved = 0, .marker = 1, .month = 1, .day = 1, .weekday = 4};

// Factory rule: 25 March to 25 October, no shift (the PC's own time keeps daylight saving).
inline constexpr ClockSettings APP_CLOCK_FACTORY_SETTINGS = {
    .format = 0,
    .dst = {.start_month = 3, .start_day = 25, .end_month = 10, .end_day = 25, .shift_hours = 0}};

// Bits of PARAM_DST_FLAGS (parameter 395): the switches already made this year.
inline constexpr std::uint8_t APP_CLOCK_DST_START_APPLIED = 0x01;
inline constexpr std::uint8_t APP_CLOCK_DST_END_APPLIED = 0x02;

// Text formats of APP_CLOCK_FormatDateTime (Mmm = "Jan".."Dec", two-digit fields zero-padded).
enum AppClockFormat : std::uint8_t {
    APP_CLOCK_FORMAT_MMM_DD_YY = 1,         // Jan/05/24
    APP_CLOCK_FORMAT_MM_DD_YY = 2,          // 01/05/24
    APP_CLOCK_FORMAT_YY_MM_DD = 3,          // 24/01/05
    APP_CLOCK_FORMAT_YY_MMM_DD = 4,         // 24/Jan/05
    APP_CLOCK_FORMAT_DD_MMM_YYYY = 5,       // 05/Jan/2024
    APP_CLOCK_FORMAT_DD_MMM = 6,            // 05/Jan
    APP_CLOCK_FORMAT_DD_MMM_YYYY_HHMM = 7,  // 05/Jan/2024 07:45
    APP_CLOCK_FORMAT_HHMM = 8,              // 07:45
    APP_CLOCK_FORMAT_HHMMSS = 9,            // 07:45:30
};
inline constexpr std::size_t APP_CLOCK_TEXT_SIZE = 18;  // the longest text (format 7) and its zero
inline constexpr std::size_t APP_CLOCK_FIELD_COUNT = 5;

// ---- Date values (any thread) ------------------------------------------------------------------

// 1 when the year is 2008-2099, the month 1-12 and the day 1 to the month's length (Gregorian
// leap rule); the time fields are not checked. 0 otherwise and for none.
std::uint8_t APP_CLOCK_IsValidDate(const DateTime* date_time);
// Days of month index 0-11 (January = 0) of year: 31, 28 (29 in a Gregorian leap year), 31, ...
// 0 for an index above 11.
std::uint8_t APP_CLOCK_DaysInMonth(std::uint8_t month_index, std::uint16_t year);
// Day number of the date, day 0 = 1998-01-01: year x 365 - 729270 + the days of the months before
// (non-leap) + (year - 1997) / 4 + 1 after February of a year divisible by 4 + day - 1, cut to 16
// bits. Meaningful for valid dates; 0 for none or a month outside 1-12.
std::uint16_t APP_CLOCK_DateToDayNumber(const DateTime* date_time);
// Year, month, day and weekday of day number day_number; the time fields stay. Returns 1, or 0
// with the whole record set to the default when the date found is not valid (years outside
// 2008-2099). Nothing for none (0).
std::uint8_t APP_CLOCK_DayNumberToDate(std::uint32_t day_number, DateTime* out);
// Weekday of a day number, 0 = Sunday (1998-01-01 was a Thursday).
constexpr std::uint8_t APP_CLOCK_WeekdayOf(std::uint32_t day_number) {
    return static_cast<std::uint8_t>((day_number + 4) % 7);
}

// ---- Texts (any thread)
// --------------------------------------------------------------------------

// Writes the text of format 1-9 (table above) of the record into out (out_size bytes, the
// caller's), zero-terminated; years print as year % 100 (formats 1-4) or year % 10000, other
// fields as two digits of their value % 100, a month outside 1-12 as "---". Returns the length;
// 0 with an empty text for another format or a text that does not fit (out_size 0 or a null out
// writes nothing).
std::size_t APP_CLOCK_FormatDateTime(std::uint8_t format, char* out, std::size_t out_size,
                                     const DateTime* date_time);
// Format 8 of minutes after midnight: hours = minutes / 60, at most 23, and minutes % 60. Result
// and buffer as APP_CLOCK_FormatDateTime.
std::size_t APP_CLOCK_FormatMinutes(std::uint32_t minutes, char* out, std::size_t out_size);
// Reads the fields of a text of format 1-9 in the order the format writes them (format 7: day,
// month, year, hour, minute). Each field is the value of the leading decimal digits at its place,
// after optional blanks and a sign (0 when there are none). A month field of the formats with a
// month name takes "Jan".."Dec" (exact case) as 1-12, else reads a number, and the fields after
// it then start one character earlier. Fields the format lacks, and all fields for another format,
// stay as they were. text must be zero-terminated; places beyond its end read 0.
void APP_CLOCK_ParseFields(std::uint8_t format, const char* text,
                           std::int32_t fields[APP_CLOCK_FIELD_COUNT]);
// Parses text of format 1-9 into out: the fields the format has are stored (two-digit years of
// formats 1-4 + 2000; formats 5 and 7 read four-digit years), the others stay; second = 0 for
// every format but 9. The values are not checked (APP_CLOCK_IsValidDate does that). Nothing for
// a null argument or another format.
void APP_CLOCK_ParseDateTime(std::uint8_t format, const char* text, DateTime* out);

// ---- The clock (application task) --------------------------------------------------------------

// Reads the real-time clock into out, weekday included. Returns 1; 0 with the default record
// when the date is not valid or the hour is 24 or more or the minute 60 or more (none: 0).
std::uint8_t APP_CLOCK_GetNow(DateTime* out);
// Sets the real-time clock to the record (hundredths 0). Returns 1 when set; 0 and the clock
// unchanged when the date is not valid, the hour is 24 or more, the minute 60 or more or the
// second 60 or more, or for none.
std::uint8_t APP_CLOCK_SetRtc(const DateTime* date_time);
// Writes the current clock as format 1-9 into out (size as APP_CLOCK_FormatDateTime). Returns 1
// for a valid clock; 0 when the clock is invalid, and then the format's layout with every digit
// and letter replaced by '-' is written ("--/---/----" for format 5).
std::uint8_t APP_CLOCK_FormatNow(std::uint8_t format, char* out, std::size_t out_size);
// The first Sunday on or after month/day of the clock's year (2009 for an invalid clock), into
// out_month and out_day. Returns 1; 0 with nothing written for a month outside 1-12, a day of 0 or
// a null output.
std::uint8_t APP_CLOCK_ResolveDstDate(std::uint8_t month, std::uint8_t day, std::uint8_t* out_month,
                                      std::uint8_t* out_day);
// 1 when month x 1600 + day x 40 + hour is at least the same sum of the clock's month, day and
// hour (an invalid clock counts as 1 January, hour 0); minutes are not compared. Else 0.
std::uint8_t APP_CLOCK_IsNotBefore(std::uint8_t month, std::uint8_t day, std::uint8_t hour);

// ---- Start-up and daylight saving (application task) -------------------------------------------

// The start-up's clock check: when the clock reads invalid (date, hour 24 or more, minute 60 or
// more) the clock is set to 2009-01-01 00:00:00 and the clock-reset flag is raised; otherwise,
// for a year after 2009, the year-after-2009 flag. Both are read by the first daylight-saving
// step and cleared by it. Returns 1 for a valid clock, 0 when it was reset. Start-up.
std::uint8_t APP_CLOCK_CheckAtStartup();

// The clock settings the daylight-saving step uses; the settings loaders fill the record. The
// record lives for the program. Application task.
ClockSettings* APP_CLOCK_GetSettings();

// Called after each automatic switch, so that the sensors' own clocks follow (the start-up
// registers the request of every channel's update job). None: nothing is requested.
using AppClockSwitchHook = void (*)();
void APP_CLOCK_SetSwitchHook(AppClockSwitchHook hook);

// One daylight-saving step; the main loop runs it in every pass:
// 1. First call after the start-up check: when the check reset the clock or raised its
//    year-after-2009 flag, both applied bits of PARAM_DST_FLAGS are cleared.
// 2. When the clock's year is exactly one more than at the previous call, both bits are cleared.
// 3. At 02:00:00 of the resolved start date with bit 0 clear: the clock goes to hour 2 + shift
//    (24 less above 23) and bit 0 is set; at 03:00:00 of the resolved end date with bit 1 clear:
//    hour 3 - shift (24 more when the shift is larger) and bit 1 is set. After a switch the hook
//    runs. Every change of the bits is stored with SettingsDirty set.
// A shift of 0 records the switches without moving the clock.
void APP_CLOCK_DaylightSaving();

// Test back door: forgets the start-up flags and the year of the previous step, as a restart
// does.
void APP_CLOCK_Reset_i();

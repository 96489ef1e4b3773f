/*
 * Date and time support on the runtime real-time clock: validity checks, a day count from 1
 * January 1998 and back, text output and parsing through a table of nine field layouts, and the
 * daylight-saving switch. APP_CLOCK_CheckAtStartup notes whether the clock had to be reset or read
 * a year after 2009. The first APP_CLOCK_DaylightSaving step then clears the stored applied flags,
 * and later steps clear them when the year goes up by one. At the resolved start or end moment a
 * step moves the clock, marks that switch applied in the parameter store and calls the registered
 * hook.
 */
#include "app_clock.h"

#include <array>

#include "app_confdata.h"
#include "vt_datetime.h"
#include "vt_rtc.h"

namespace {

// Day number 0 is 1 January 1998: DayNumberOf subtracts this from year x 365, so 1998-01-01 gives
// 0 + 0 + (1998 - 1997) / 4 = 0.
constexpr std::int32_t kDayNumberYearBase = 729270;  // 1998 x 365
// Days in four years with one leap day; DayNumberToDate steps over whole cycles from 1998 with it.
constexpr std::uint32_t kDaysPerFourYears = 1461;
constexpr std::uint16_t kDayNumberFirstYear = 1998;
// The start switch fires at 02:00:00 and the end switch at 03:00:00 of the resolved day.
constexpr std::uint8_t kStartSwitchHour = 2;
constexpr std::uint8_t kEndSwitchHour = 3;
constexpr std::uint8_t kHoursPerDay = 24;

constexpr std::array<std::uint8_t, 12> kMonthDays = {31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
// Days before each month of a common year; DayNumberOf adds one after February in a leap year.
constexpr std::array<std::uint16_t, 12> kDaysBeforeMonth = {0,   31,  59,  90,  120, 151,
                                                            181, 212, 243, 273, 304, 334};
constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

enum class Field : std::uint8_t {
    kDay,
    kMonth,
    kMonthName,
    kYear2,
    kYear4,
    kHour,
    kMinute,
    kSecond
};

// One text format: its fields in the order they are written. Date fields are separated by '/',
// time fields by ':', and a date from a time by a blank.
struct FormatLayout {
    std::uint8_t format;
    std::uint8_t count;
    std::array<Field, APP_CLOCK_FIELD_COUNT> fields;
};

// Element i serves format i + 1, so LayoutOf indexes directly; for example, format 7 writes
// 05/Mar/2024 14:30 for 5 March 2024 at 14:30.
constexpr std::array<FormatLayout, 9> kLayouts = {{
    {.format = 1, .count = 3, .fields = {Field::kMonthName, Field::kDay, Field::kYear2}},
    {.format = 2, .count = 3, .fields = {Field::kMonth, Field::kDay, Field::kYear2}},
    {.format = 3, .count = 3, .fields = {Field::kYear2, Field::kMonth, Field::kDay}},
    {.format = 4, .count = 3, .fields = {Field::kYear2, Field::kMonthName, Field::kDay}},
    {.format = 5, .count = 3, .fields = {Field::kDay, Field::kMonthName, Field::kYear4}},
    {.format = 6, .count = 2, .fields = {Field::kDay, Field::kMonthName}},
    {.format = 7,
     .count = 5,
     .fields = {Field::kDay, Field::kMonthName, Field::kYear4, Field::kHour, Field::kMinute}},
    {.format = 8, .count = 2, .fields = {Field::kHour, Field::kMinute}},
    {.format = 9, .count = 3, .fields = {Field::kHour, Field::kMinute, Field::kSecond}},
}};

// Compile-time check that the table keeps that order and that no count exceeds the field array.
constexpr bool LayoutsInFormatOrder() {
    for (std::size_t i = 0; i < kLayouts.size(); ++i) {
        if (kLayouts[i].format != i + 1 || kLayouts[i].count > APP_CLOCK_FIELD_COUNT) {
            return false;
        }
    }
    return true;
}
static_assert(LayoutsInFormatOrder());

ClockSettings g_settings = APP_CLOCK_FACTORY_SETTINGS;
AppClockSwitchHook g_switch_hook = nullptr;
bool g_clock_was_reset = false;  // start-up found the clock invalid and reset it
bool g_year_after_2009 = false;  // start-up found a valid clock after 2009
bool g_first_step_done = false;
// Year seen by the last daylight-saving step; it is 0 before the first step, so no year change is
// detected then.
std::uint16_t g_previous_year = 0;

const FormatLayout* LayoutOf(std::uint8_t format);
bool IsLeapYear(std::uint16_t year);
bool IsTimeReadable(const DateTime& date_time);
DateTime FromRuntime(const VtDateTime& record);
std::size_t WriteText(const FormatLayout& layout, const DateTime& date_time, char* out,
                      std::size_t out_size);
std::int32_t LeadingNumber(const char* text, std::size_t length, std::size_t position);
std::uint16_t DayNumberOf(std::uint16_t year, std::uint8_t month, std::uint8_t day);
void ResolveInYear(std::uint16_t year, std::uint8_t month, std::uint8_t day,
                   std::uint8_t* out_month, std::uint8_t* out_day);
std::uint8_t ReadDstFlags();
void StoreDstFlags(std::uint8_t flags);
bool IsSwitchMoment(const DateTime& now, std::uint8_t month, std::uint8_t day, std::uint8_t hour);
void SwitchClock(DateTime now, std::uint8_t hour);

}  // namespace

std::uint8_t APP_CLOCK_IsValidDate(const DateTime* date_time) {
    if (date_time == nullptr || date_time->year < APP_CLOCK_MIN_YEAR ||
        date_time->year > APP_CLOCK_MAX_YEAR || date_time->month < 1 || date_time->month > 12) {
        return 0;
    }
    const std::uint8_t days = APP_CLOCK_DaysInMonth(date_time->month - 1, date_time->year);
    return date_time->day >= 1 && date_time->day <= days ? 1 : 0;
}

std::uint8_t APP_CLOCK_DaysInMonth(std::uint8_t month_index, std::uint16_t year) {
    // An index of 12 or more gives 0 days; February (index 1) has 29 days in a leap year.
    if (month_index >= kMonthDays.size()) {
        return 0;
    }
    return month_index == 1 && IsLeapYear(year) ? 29 : kMonthDays[month_index];
}

std::uint16_t APP_CLOCK_DateToDayNumber(const DateTime* date_time) {
    // A null pointer or a month outside 1-12 gives 0, which is also the day number of 1 January
    // 1998; the day is not checked.
    if (date_time == nullptr || date_time->month < 1 || date_time->month > 12) {
        return 0;
    }
    return DayNumberOf(date_time->year, date_time->month, date_time->day);
}

// Splits off whole four-year cycles from 1998, subtracts year lengths inside the cycle, then walks
// the months. For example, 790: 1998 and 1999 take 730, leaving 60 in leap year 2000. Day of year
// 61, less one for the leap day, is 60; taking away 31 and 28 leaves 1 March 2000.
std::uint8_t APP_CLOCK_DayNumberToDate(std::uint32_t day_number, DateTime* out) {
    if (out == nullptr) {
        return 0;
    }
    std::uint32_t year = kDayNumberFirstYear + 4 * (day_number / kDaysPerFourYears);
    std::uint32_t rest = day_number % kDaysPerFourYears;
    for (std::uint32_t length = (year % 4 == 0) ? 366 : 365; rest >= length;
         length = (year % 4 == 0) ? 366 : 365) {
        rest -= length;
        ++year;
    }
    std::uint32_t month = 1;
    std::uint32_t day = 0;
    // Offset 59 in a leap year is 29 February; later days are moved back one so that the
    // common-year month table fits.
    if (year % 4 == 0 && rest == 59) {
        month = 2;
        day = 29;
    } else {
        std::uint32_t day_of_year = rest + 1;
        if (year % 4 == 0 && day_of_year > 60) {
            --day_of_year;
        }
        while (month < 12 && day_of_year > kMonthDays[month - 1]) {
            day_of_year -= kMonthDays[month - 1];
            ++month;
        }
        day = day_of_year;
    }
    // Starts from *out so its time fields survive; only the date and weekday change.
    DateTime result = *out;
    result.year = static_cast<std::uint16_t>(year);
    result.month = static_cast<std::uint8_t>(month);
    result.day = static_cast<std::uint8_t>(day);
    result.weekday = APP_CLOCK_WeekdayOf(day_number);
    // A year past APP_CLOCK_MAX_YEAR, or a date that is not valid, leaves out at the default date
    // and time and gives 0.
    if (year > APP_CLOCK_MAX_YEAR || APP_CLOCK_IsValidDate(&result) == 0) {
        *out = APP_CLOCK_DEFAULT_DATE_TIME;
        return 0;
    }
    *out = result;
    return 1;
}

std::size_t APP_CLOCK_FormatDateTime(std::uint8_t format, char* out, std::size_t out_size,
                                     const DateTime* date_time) {
    if (out == nullptr || out_size == 0) {
        return 0;
    }
    out[0] = '\0';
    const FormatLayout* layout = LayoutOf(format);
    if (layout == nullptr || date_time == nullptr) {
        return 0;
    }
    return WriteText(*layout, *date_time, out, out_size);
}

// Hours are capped at 23, but the minutes still come from minutes % 60; for example, 1505 gives
// hour 23 and minute 5.
std::size_t APP_CLOCK_FormatMinutes(std::uint32_t minutes, char* out, std::size_t out_size) {
    DateTime time = APP_CLOCK_DEFAULT_DATE_TIME;
    const std::uint32_t hours = minutes / 60;
    time.hour = static_cast<std::uint8_t>(hours > 23 ? 23 : hours);
    time.minute = static_cast<std::uint8_t>(minutes % 60);
    return APP_CLOCK_FormatDateTime(APP_CLOCK_FORMAT_HHMM, out, out_size, &time);
}

// Reads the fields at fixed positions. Each field is 2 characters wide (4 for a four-digit year, 3
// for a matched month name), plus one separator of any kind. For example, format 7 on "05/Mar/2024
// 14:30" gives 5, 3, 2024, 14 and 30. Elements beyond the layout's count are not written.
void APP_CLOCK_ParseFields(std::uint8_t format, const char* text,
                           std::int32_t fields[APP_CLOCK_FIELD_COUNT]) {
    const FormatLayout* layout = LayoutOf(format);
    if (layout == nullptr || text == nullptr || fields == nullptr) {
        return;
    }
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    std::size_t position = 0;
    for (std::uint8_t i = 0; i < layout->count; ++i) {
        const Field field = layout->fields[i];
        std::size_t width = field == Field::kYear4 ? 4 : 2;
        // Month names match on their first three letters, case-sensitive; when none matches, the
        // field is read as a two-character number.
        if (field == Field::kMonthName) {
            fields[i] = 0;
            for (std::size_t m = 0; m < kMonthNames.size(); ++m) {
                const char* name = kMonthNames[m];
                if (position + 3 <= length && text[position] == name[0] &&
                    text[position + 1] == name[1] && text[position + 2] == name[2]) {
                    fields[i] = static_cast<std::int32_t>(m + 1);
                    width = 3;
                    break;
                }
            }
            if (width != 3) {
                fields[i] = LeadingNumber(text, length, position);
            }
        } else {
            // LeadingNumber reads every digit from here on, so a field longer than its width gives
            // a larger value, while the next field's position stays fixed.
            fields[i] = LeadingNumber(text, length, position);
        }
        position += width + 1;
    }
}

// Writes only the fields the layout has, so all other fields of out keep their values; each value
// is narrowed to its field's type without a range check.
void APP_CLOCK_ParseDateTime(std::uint8_t format, const char* text, DateTime* out) {
    const FormatLayout* layout = LayoutOf(format);
    if (layout == nullptr || text == nullptr || out == nullptr) {
        return;
    }
    std::int32_t fields[APP_CLOCK_FIELD_COUNT] = {};
    APP_CLOCK_ParseFields(format, text, fields);
    for (std::uint8_t i = 0; i < layout->count; ++i) {
        const auto value = static_cast<std::uint32_t>(fields[i]);
        switch (layout->fields[i]) {
            case Field::kDay:
                out->day = static_cast<std::uint8_t>(value);
                break;
            case Field::kMonth:
            case Field::kMonthName:
                out->month = static_cast<std::uint8_t>(value);
                break;
            case Field::kYear2:
                out->year = static_cast<std::uint16_t>(value + 2000);
                break;
            case Field::kYear4:
                out->year = static_cast<std::uint16_t>(value);
                break;
            case Field::kHour:
                out->hour = static_cast<std::uint8_t>(value);
                break;
            case Field::kMinute:
                out->minute = static_cast<std::uint8_t>(value);
                break;
            case Field::kSecond:
                out->second = static_cast<std::uint8_t>(value);
                break;
        }
    }
    if (format != APP_CLOCK_FORMAT_HHMMSS) {
        out->second = 0;
    }
}

// On an unreadable clock, out still gets the default date and time, so callers can use it either
// way.
std::uint8_t APP_CLOCK_GetNow(DateTime* out) {
    if (out == nullptr) {
        return 0;
    }
    VtDateTime record{};
    VT_RTC_GetClock(&record);
    const DateTime now = FromRuntime(record);
    if (!IsTimeReadable(now)) {
        *out = APP_CLOCK_DEFAULT_DATE_TIME;
        return 0;
    }
    *out = now;
    return 1;
}

std::uint8_t APP_CLOCK_SetRtc(const DateTime* date_time) {
    // IsTimeReadable checks the date, hour and minute, and the second is checked here; the runtime
    // then checks the date again by its own rule.
    if (date_time == nullptr || !IsTimeReadable(*date_time) || date_time->second > 59) {
        return 0;
    }
    const VtDateTime record{
        .date = {.day = date_time->day, .month = date_time->month, .year = date_time->year},
        .time = {.hour = date_time->hour,
                 .minute = date_time->minute,
                 .second = date_time->second,
                 .hundredths = 0}};
    if (!VT_DATE_IsValid(&record.date)) {
        return 0;
    }
    VT_RTC_SetClock(&record);
    return 1;
}

std::uint8_t APP_CLOCK_FormatNow(std::uint8_t format, char* out, std::size_t out_size) {
    DateTime now{};
    const std::uint8_t valid = APP_CLOCK_GetNow(&now);
    const std::size_t length = APP_CLOCK_FormatDateTime(format, out, out_size, &now);
    // An invalid reading is still formatted (as the default), then masked: every character except
    // '/', ' ' and ':' becomes '-', so format 8 gives "--:--".
    if (valid == 0) {
        for (std::size_t i = 0; i < length; ++i) {
            if (out[i] != '/' && out[i] != ' ' && out[i] != ':') {
                out[i] = '-';
            }
        }
    }
    return valid;
}

std::uint8_t APP_CLOCK_ResolveDstDate(std::uint8_t month, std::uint8_t day, std::uint8_t* out_month,
                                      std::uint8_t* out_day) {
    // Resolves month/day in the clock's current year (the default year when the clock is invalid)
    // to the first day on or after it with weekday 0. A day beyond the month's end runs into the
    // next month; for example, 31 April counts as 1 May.
    if (month < 1 || month > 12 || day == 0 || out_month == nullptr || out_day == nullptr) {
        return 0;
    }
    DateTime now{};
    APP_CLOCK_GetNow(&now);
    ResolveInYear(now.year, month, day, out_month, out_day);
    return 1;
}

std::uint8_t APP_CLOCK_IsNotBefore(std::uint8_t month, std::uint8_t day, std::uint8_t hour) {
    DateTime now{};
    APP_CLOCK_GetNow(&now);  // an invalid clock reads as 1 January, hour 0
    // Day x 40 + hour stays below 1600 (at most 31 x 40 + 23 = 1263), so the keys order by month,
    // then day, then hour; for example, 26 March at hour 2 is 5842. The year is ignored.
    const std::uint32_t key = month * 1600u + day * 40u + hour;
    const std::uint32_t now_key = now.month * 1600u + now.day * 40u + now.hour;
    return key >= now_key ? 1 : 0;
}

// Run before the first APP_CLOCK_DaylightSaving. An unreadable clock is set to the default date
// and time and gives 0; a year after 2009 is only noted. Either finding makes that first step
// clear the stored applied flags.
std::uint8_t APP_CLOCK_CheckAtStartup() {
    VtDateTime record{};
    VT_RTC_GetClock(&record);
    const DateTime now = FromRuntime(record);
    if (!IsTimeReadable(now)) {
        g_clock_was_reset = true;
        APP_CLOCK_SetRtc(&APP_CLOCK_DEFAULT_DATE_TIME);
        return 0;
    }
    if (now.year > 2009) {
        g_year_after_2009 = true;
    }
    return 1;
}

ClockSettings* APP_CLOCK_GetSettings() {
    return &g_settings;
}

void APP_CLOCK_SetSwitchHook(AppClockSwitchHook hook) {
    g_switch_hook = hook;
}

// A switch is seen only by a call during second 0 of its switch hour, and each switch fires only
// while its applied flag is clear.
void APP_CLOCK_DaylightSaving() {
    std::uint8_t flags = ReadDstFlags();
    constexpr std::uint8_t kApplied = APP_CLOCK_DST_START_APPLIED | APP_CLOCK_DST_END_APPLIED;
    if (!g_first_step_done) {
        g_first_step_done = true;
        // The start-up findings are used here once: after a reset clock or a year after 2009, both
        // applied flags are cleared so this year's switches can fire.
        if (g_clock_was_reset || g_year_after_2009) {
            flags &= static_cast<std::uint8_t>(~kApplied);
        }
        g_clock_was_reset = false;
        g_year_after_2009 = false;
    }
    DateTime now{};
    APP_CLOCK_GetNow(&now);
    // A year exactly one above the last step's re-arms both switches; a jump by more, or a step
    // back, does not.
    if (g_previous_year != 0 && now.year == g_previous_year + 1) {
        flags &= static_cast<std::uint8_t>(~kApplied);
    }
    g_previous_year = now.year;
    StoreDstFlags(flags);

    const DST_RULE& rule = g_settings.dst;
    if ((flags & APP_CLOCK_DST_START_APPLIED) == 0 &&
        IsSwitchMoment(now, rule.start_month, rule.start_day, kStartSwitchHour)) {
        // For example, shift 1 moves the clock from 02:00 to 03:00; sums past 23 wrap by 24.
        std::uint32_t hour = kStartSwitchHour + rule.shift_hours;
        if (hour > 23) {
            hour -= kHoursPerDay;
        }
        SwitchClock(now, static_cast<std::uint8_t>(hour));
        StoreDstFlags(flags | APP_CLOCK_DST_START_APPLIED);
    } else if ((flags & APP_CLOCK_DST_END_APPLIED) == 0 &&
               IsSwitchMoment(now, rule.end_month, rule.end_day, kEndSwitchHour)) {
        // For example, shift 1 sets 02:00, and shift 5 gives 3 - 5 + 24 = 22 on the same date. An
        // hour that is still negative is passed as 24, which SwitchClock does not apply.
        std::int32_t hour = kEndSwitchHour - rule.shift_hours;
        if (rule.shift_hours > kEndSwitchHour) {
            hour += kHoursPerDay;
        }
        SwitchClock(now, hour < 0 ? kHoursPerDay : static_cast<std::uint8_t>(hour));
        // Needed: after 03:00 goes back to 02:00, the clock reaches 03:00:00 again an hour later,
        // and only this flag stops a second switch.
        StoreDstFlags(flags | APP_CLOCK_DST_END_APPLIED);
    } else {
        return;
    }
    // The hook runs only after a switch; the return above skips it otherwise.
    if (g_switch_hook != nullptr) {
        g_switch_hook();
    }
}

// Returns the daylight-saving state to its start values, so the next step is treated as the first
// again; the stored flags are left as they are.
void APP_CLOCK_Reset_i() {
    g_clock_was_reset = false;
    g_year_after_2009 = false;
    g_first_step_done = false;
    g_previous_year = 0;
}

namespace {

const FormatLayout* LayoutOf(std::uint8_t format) {
    return format >= 1 && format <= kLayouts.size() ? &kLayouts[format - 1] : nullptr;
}

// Full Gregorian rule, so 2000 is a leap year and 2100 is not; the day-number conversions use year
// % 4 alone.
bool IsLeapYear(std::uint16_t year) {
    return year % 4 == 0 && !(year % 100 == 0 && year % 400 != 0);
}

// A reading the application accepts: a valid date, hour below 24, minute below 60.
bool IsTimeReadable(const DateTime& date_time) {
    return APP_CLOCK_IsValidDate(&date_time) != 0 && date_time.hour < 24 && date_time.minute < 60;
}

DateTime FromRuntime(const VtDateTime& record) {
    DateTime result{.year = record.date.year,
                    .reserved = 0,
                    .marker = 1,
                    .month = record.date.month,
                    .day = record.date.day,
                    .weekday = 0,
                    .hour = record.time.hour,
                    .minute = record.time.minute,
                    .second = record.time.second};
    if (APP_CLOCK_IsValidDate(&result) != 0) {
        result.weekday = APP_CLOCK_WeekdayOf(APP_CLOCK_DateToDayNumber(&result));
    }
    return result;
}

// Appends value as digits decimal places, zero-padded; false when it does not fit.
bool AppendNumber(std::uint32_t value, std::size_t digits, char* out, std::size_t out_size,
                  std::size_t* length) {
    // Needs room for the digits and a terminator. Digits are written right to left, so a value
    // wider than digits loses its high digits; for example, 7 with 2 digits gives "07".
    if (*length + digits >= out_size) {
        return false;
    }
    for (std::size_t i = digits; i > 0; --i) {
        out[*length + i - 1] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    *length += digits;
    return true;
}

bool AppendText(const char* text, char* out, std::size_t out_size, std::size_t* length) {
    for (; *text != '\0'; ++text) {
        // Each character must leave room for the terminator; on failure the characters already
        // copied stay, and WriteText then empties the text.
        if (*length + 1 >= out_size) {
            return false;
        }
        out[(*length)++] = *text;
    }
    return true;
}

bool IsTimeField(Field field) {
    return field == Field::kHour || field == Field::kMinute || field == Field::kSecond;
}

bool AppendField(Field field, const DateTime& date_time, char* out, std::size_t out_size,
                 std::size_t* length) {
    switch (field) {
        case Field::kDay:
            return AppendNumber(date_time.day % 100u, 2, out, out_size, length);
        case Field::kMonth:
            return AppendNumber(date_time.month % 100u, 2, out, out_size, length);
        case Field::kMonthName: {
            const bool named = date_time.month >= 1 && date_time.month <= 12;
            return AppendText(named ? kMonthNames[date_time.month - 1] : "---", out, out_size,
                              length);
        }
        case Field::kYear2:
            return AppendNumber(date_time.year % 100u, 2, out, out_size, length);
        case Field::kYear4:
            return AppendNumber(date_time.year % 10000u, 4, out, out_size, length);
        case Field::kHour:
            return AppendNumber(date_time.hour % 100u, 2, out, out_size, length);
        case Field::kMinute:
            return AppendNumber(date_time.minute % 100u, 2, out, out_size, length);
        case Field::kSecond:
            return AppendNumber(date_time.second % 100u, 2, out, out_size, length);
    }
    return false;
}

std::size_t WriteText(const FormatLayout& layout, const DateTime& date_time, char* out,
                      std::size_t out_size) {
    std::size_t length = 0;
    for (std::uint8_t i = 0; i < layout.count; ++i) {
        const Field field = layout.fields[i];
        if (i > 0) {
            const bool time = IsTimeField(field);
            // The separator before a field is ':' between two time fields, ' ' before the first
            // time field after a date field, and '/' before any date field.
            const char* separator = time ? (IsTimeField(layout.fields[i - 1]) ? ":" : " ") : "/";
            if (!AppendText(separator, out, out_size, &length)) {
                out[0] = '\0';
                return 0;
            }
        }
        if (!AppendField(field, date_time, out, out_size, &length)) {
            out[0] = '\0';
            return 0;
        }
    }
    out[length] = '\0';
    return length;
}

// The value of the decimal digits at position, after blanks and an optional sign; saturates at
// the 32-bit limits. 0 at or beyond the end of the text.
std::int32_t LeadingNumber(const char* text, std::size_t length, std::size_t position) {
    auto is_blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (position < length && is_blank(text[position])) {
        ++position;
    }
    bool negative = false;
    if (position < length && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    std::int64_t value = 0;
    for (; position < length && text[position] >= '0' && text[position] <= '9'; ++position) {
        value = value * 10 + (text[position] - '0');
        if (value > INT32_MAX) {
            value = INT32_MAX;
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Precondition: month 1-12, since it indexes kDaysBeforeMonth. (year - 1997) / 4 counts the leap
// days of earlier years from 2000, and the current year's leap day is added after February. For
// example, 1 March 2000 gives 730 + 59 + 0 + 1 + 0 = 790.
std::uint16_t DayNumberOf(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
    std::int32_t number = static_cast<std::int32_t>(year) * 365 - kDayNumberYearBase +
                          kDaysBeforeMonth[month - 1] +
                          (static_cast<std::int32_t>(year) - 1997) / 4;
    if (month > 2 && year % 4 == 0) {
        ++number;
    }
    number += static_cast<std::int32_t>(day) - 1;
    return static_cast<std::uint16_t>(number);
}

// Moves forward from month/day to the next day whose weekday is 0; for example, weekday 3 adds 4
// days, and a day already at 0 stays. Only the month and day are written back.
void ResolveInYear(std::uint16_t year, std::uint8_t month, std::uint8_t day,
                   std::uint8_t* out_month, std::uint8_t* out_day) {
    std::uint32_t number = DayNumberOf(year, month, day);
    const std::uint8_t weekday = APP_CLOCK_WeekdayOf(number);
    if (weekday != 0) {
        number = number - weekday + 7;
    }
    DateTime sunday = APP_CLOCK_DEFAULT_DATE_TIME;
    APP_CLOCK_DayNumberToDate(number, &sunday);
    *out_month = sunday.month;
    *out_day = sunday.day;
}

std::uint8_t ReadDstFlags() {
    std::uint8_t flags = 0;
    APP_CONFDATA_GetParam(PARAM_DST_FLAGS, APP_CONFDATA_ELEMENT_SINGLE, &flags, sizeof flags);
    return flags;
}

// Stores the flags when they changed, and asks for a commit.
void StoreDstFlags(std::uint8_t flags) {
    if (flags == ReadDstFlags()) {
        return;
    }
    APP_CONFDATA_SetParam(PARAM_DST_FLAGS, APP_CONFDATA_ELEMENT_SINGLE, &flags, sizeof flags);
    APP_CONFDATA_SetSettingsDirty(1);
}

// True only at hour:00:00 on the rule's date resolved in now's year; an unset rule (month outside
// 1-12, or day 0) never matches.
bool IsSwitchMoment(const DateTime& now, std::uint8_t month, std::uint8_t day, std::uint8_t hour) {
    if (now.hour != hour || now.minute != 0 || now.second != 0 || month < 1 || month > 12 ||
        day == 0) {
        return false;
    }
    std::uint8_t switch_month = 0;
    std::uint8_t switch_day = 0;
    ResolveInYear(now.year, month, day, &switch_month, &switch_day);
    return now.month == switch_month && now.day == switch_day;
}

// Sets the clock to the same date at hour:00:00; an hour outside 0-23 leaves the clock.
void SwitchClock(DateTime now, std::uint8_t hour) {
    now.hour = hour;
    now.minute = 0;
    now.second = 0;
    APP_CLOCK_SetRtc(&now);
}

}  // namespace

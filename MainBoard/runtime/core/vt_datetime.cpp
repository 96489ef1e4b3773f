/*
 * Implements the date and time functions over caller-owned records, using two constant tables
 * whose order a static_assert checks so that a month or weekday number can index them directly. A
 * date becomes a day count through a March-based day-number formula, and the reverse walks years
 * and months forward from 1970. Every ToString variant ends in FormatPattern, which writes through
 * a vantor::BoundedText and hands each "%" field to PutField; PatternValues decides which letters
 * apply.
 */
#include "vt_datetime.h"

#include <iterator>
#include <string_view>

#include "vt_format_private.h"

namespace {

constexpr std::uint16_t kFirstYear = 1970;
constexpr std::uint16_t kLastYear = 2099;
constexpr std::uint32_t kSecondsPerDay = 86400;
// 31 December 2099 23:59:59: 47482 days from 1970 to 2100 (130 years, 32 of them leap years).
constexpr std::int64_t kLastSecond = std::int64_t{47482} * kSecondsPerDay - 1;
constexpr std::int32_t kDaysBeforeEpoch = 719499;  // day-number formula's value of 1 January 1970

// One row per month, indexed by month - 1; days is the common-year length, and MonthLength adds
// the leap day.
struct MonthRow {
    std::uint8_t month;
    const char* name;
    std::uint8_t days;  // February: 29 in leap years
};

struct WeekdayRow {
    std::uint8_t weekday;
    const char* name;
};

// Which pattern letters a ToString function knows.
struct PatternValues {
    const VtDate* date;  // null: date letters are copied as they stand
    const VtTime* time;  // null: time letters are copied as they stand
};

constexpr MonthRow kMonths[] = {
    {1, "Jan", 31}, {2, "Feb", 28},  {3, "Mar", 31},  {4, "Apr", 30},
    {5, "May", 31}, {6, "Jun", 30},  {7, "Jul", 31},  {8, "Aug", 31},
    {9, "Sep", 30}, {10, "Oct", 31}, {11, "Nov", 30}, {12, "Dec", 31},
};

constexpr WeekdayRow kWeekdays[] = {
    {0, "Mon"}, {1, "Tue"}, {2, "Wed"}, {3, "Thu"}, {4, "Fri"}, {5, "Sat"}, {6, "Sun"},
};

// Checks at compile time that each row sits at index month - 1 or at its weekday number, because
// the lookups index the tables without searching.
constexpr bool RowsInOrder() {
    for (std::size_t i = 0; i < std::size(kMonths); ++i) {
        if (kMonths[i].month != i + 1) {
            return false;
        }
    }
    for (std::size_t i = 0; i < std::size(kWeekdays); ++i) {
        if (kWeekdays[i].weekday != i) {
            return false;
        }
    }
    return true;
}
static_assert(std::size(kMonths) == 12 && std::size(kWeekdays) == 7 && RowsInOrder());

bool IsLeapYear(std::uint32_t year);
std::uint32_t MonthLength(std::uint32_t month, std::uint32_t year);
std::int32_t FloorMod(std::int32_t value, std::int32_t modulus);
std::size_t FormatPattern(char* buffer, std::size_t size, const char* pattern,
                          PatternValues values);

}  // namespace

// All fields are stored before the check, so invalid input still overwrites the record and only
// the return value tells the caller.
bool VT_DATETIME_Set(VtDateTime* record, std::uint8_t day, std::uint8_t month, std::uint16_t year,
                     std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
                     std::uint8_t hundredths) {
    if (record == nullptr) {
        return false;
    }
    *record = {{day, month, year}, {hour, minute, second, hundredths}};
    return VT_DATETIME_IsValid(record);
}

void VT_DATETIME_SetBeginOfUNIX(VtDateTime* record) {
    if (record != nullptr) {
        *record = {{1, 1, kFirstYear}, {0, 0, 0, 0}};
    }
}

bool VT_DATETIME_IsValid(const VtDateTime* record) {
    return record != nullptr && VT_DATE_IsValid(&record->date) && VT_TIME_IsValid(&record->time);
}

std::size_t VT_DATETIME_ToString(char* buffer, const VtDateTime* record, const char* pattern,
                                 std::size_t size) {
    if (record == nullptr) {
        // A null record becomes a null pattern, which FormatPattern answers with the empty text
        // and 0.
        return FormatPattern(buffer, size, nullptr, {});
    }
    return FormatPattern(buffer, size, pattern, {&record->date, &record->time});
}

std::uint32_t VT_DATETIME_ToSeconds(const VtDateTime* record) {
    if (record == nullptr) {
        return 0;
    }
    return VT_DATE_ToSeconds(&record->date) + VT_TIME_ToSeconds(&record->time);
}

void VT_DATETIME_SecondsTo(std::uint32_t seconds, VtDateTime* record) {
    if (record == nullptr) {
        return;
    }
    // Worked example: 90061 seconds leave rest 3661, which gives 01:01:01, and 1 whole day, which
    // the loops below turn into 2 January 1970.
    std::uint32_t rest = seconds % kSecondsPerDay;
    record->time.hour = static_cast<std::uint8_t>(rest / 3600);
    rest %= 3600;
    record->time.minute = static_cast<std::uint8_t>(rest / 60);
    record->time.second = static_cast<std::uint8_t>(rest % 60);
    record->time.hundredths = 0;

    std::uint32_t days = seconds / kSecondsPerDay;
    std::uint32_t year = kFirstYear;
    for (std::uint32_t length = IsLeapYear(year) ? 366 : 365; days >= length;
         length = IsLeapYear(year) ? 366 : 365) {
        days -= length;
        ++year;
    }
    std::uint32_t month = 1;
    // days is now below the year's length, so this walk ends by December; what remains is the
    // zero-based day of the month.
    while (days >= MonthLength(month, year)) {
        days -= MonthLength(month, year);
        ++month;
    }
    record->date = {static_cast<std::uint8_t>(days + 1), static_cast<std::uint8_t>(month),
                    static_cast<std::uint16_t>(year)};
}

std::int32_t VT_DATETIME_Compare(const VtDateTime* a, const VtDateTime* b) {
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    const std::uint32_t seconds_a = VT_DATETIME_ToSeconds(a);
    const std::uint32_t seconds_b = VT_DATETIME_ToSeconds(b);
    if (seconds_a != seconds_b) {
        return seconds_a < seconds_b ? -1 : 1;
    }
    if (a->time.hundredths != b->time.hundredths) {
        return a->time.hundredths < b->time.hundredths ? -1 : 1;
    }
    return 0;
}

bool VT_DATETIME_AddSeconds(VtDateTime* record, std::int32_t seconds) {
    if (!VT_DATETIME_IsValid(record)) {
        return false;
    }
    // The sum is taken in 64 bits so that no move can wrap. For example, 1 January 1970 00:00:00
    // moved by -1 gives -1, and the function returns false with the record untouched.
    const std::int64_t moved = std::int64_t{VT_DATETIME_ToSeconds(record)} + seconds;
    if (moved < 0 || moved > kLastSecond) {
        return false;
    }
    VT_DATETIME_SecondsTo(static_cast<std::uint32_t>(moved), record);
    return true;
}

bool VT_TIME_Set(VtTime* time, std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
                 std::uint8_t hundredths) {
    if (time == nullptr) {
        return false;
    }
    *time = {hour, minute, second, hundredths};
    return VT_TIME_IsValid(time);
}

void VT_TIME_SetBeginOfUNIX(VtTime* time) {
    if (time != nullptr) {
        *time = {0, 0, 0, 0};
    }
}

bool VT_TIME_IsValid(const VtTime* time) {
    return time != nullptr && time->hour <= 23 && time->minute <= 59 && time->second <= 59 &&
           time->hundredths <= 99;
}

std::size_t VT_TIME_ToString(char* buffer, const VtTime* time, const char* pattern,
                             std::size_t size) {
    // Date letters stay as they stand because the date slot is null; a null time also nulls the
    // pattern, which gives the empty result.
    return FormatPattern(buffer, size, time == nullptr ? nullptr : pattern, {nullptr, time});
}

std::uint32_t VT_TIME_ToSeconds(const VtTime* time) {
    if (time == nullptr) {
        return 0;
    }
    return time->hour * 3600u + time->minute * 60u + time->second;
}

bool VT_DATE_Set(VtDate* date, std::uint8_t day, std::uint8_t month, std::uint16_t year) {
    if (date == nullptr) {
        return false;
    }
    *date = {day, month, year};
    return VT_DATE_IsValid(date);
}

void VT_DATE_SetBeginOfUNIX(VtDate* date) {
    if (date != nullptr) {
        *date = {1, 1, kFirstYear};
    }
}

bool VT_DATE_IsValid(const VtDate* date) {
    // The month test comes before MonthLength, which indexes kMonths by month - 1; && stops on a
    // month outside 1..12 first.
    return date != nullptr && date->year >= kFirstYear && date->year <= kLastYear &&
           date->month >= 1 && date->month <= 12 && date->day >= 1 &&
           date->day <= MonthLength(date->month, date->year);
}

std::size_t VT_DATE_ToString(char* buffer, const VtDate* date, const char* pattern,
                             std::size_t size) {
    return FormatPattern(buffer, size, date == nullptr ? nullptr : pattern, {date, nullptr});
}

std::uint32_t VT_DATE_ToDays(const VtDate* date) {
    if (date == nullptr) {
        return 0;
    }
    // The year starts in March, so the leap day falls at its end.
    const bool early = date->month <= 2;
    // Worked example for 1 January 1970: y = 1969 and m = 11, so 1 + 492 - 19 + 4 + 718685 + 336 =
    // 719499, and subtracting kDaysBeforeEpoch gives 0. For 1 March 1970, y = 1970 and m = 1,
    // which gives 59.
    const std::int32_t y = std::int32_t{date->year} - (early ? 1 : 0);
    const std::int32_t m = std::int32_t{date->month} + (early ? 10 : -2);
    const std::int32_t days =
        date->day + y / 4 - y / 100 + y / 400 + 365 * y + 367 * m / 12 - kDaysBeforeEpoch;
    return static_cast<std::uint32_t>(days);
}

std::uint32_t VT_DATE_ToSeconds(const VtDate* date) {
    // For valid dates the product fits in 32 bits: the last day, 47481, times 86400 is 4102358400.
    return VT_DATE_ToDays(date) * kSecondsPerDay;
}

const char* VT_DATE_GetMonthString(const VtDate* date) {
    // Only the month is checked, not the whole date, so a date with a bad day or year still gets
    // its month name.
    if (date == nullptr || date->month < 1 || date->month > 12) {
        return "";
    }
    return kMonths[date->month - 1].name;
}

const char* VT_DATE_GetWeekdayString(const VtDate* date) {
    if (!VT_DATE_IsValid(date)) {
        return "";
    }
    return kWeekdays[VT_DATE_GetWeekday(date)].name;
}

std::int32_t VT_DATE_GetWeekday(const VtDate* date) {
    if (date == nullptr) {
        return 0;
    }
    // Zeller's congruence (0 = Saturday) with the year starting in March. The sum can be negative
    // (-2 * century), so both remainders are taken non-negative.
    const bool early = date->month <= 2;
    const std::int32_t y = std::int32_t{date->year} - (early ? 1 : 0);
    const std::int32_t month = std::int32_t{date->month} + (early ? 12 : 0);
    const std::int32_t year_of_century = y % 100;
    const std::int32_t century = y / 100;
    // Worked example for 1 January 1970: y = 1969 and month = 13, so 69 + 17 + 36 + 4 + 1 - 38 =
    // 89, which gives h = 5, Thursday in Zeller's count.
    const std::int32_t h = FloorMod(year_of_century + year_of_century / 4 + 26 * (month + 1) / 10 +
                                        century / 4 + date->day - 2 * century,
                                    7);
    // Adding 5 moves Zeller's Saturday = 0 onto the Monday = 0 scale, so the example's 5 becomes
    // 3, Thursday.
    return FloorMod(h + 5, 7);
}

bool VT_DATE_IsDateEqual(std::uint32_t a, std::uint32_t b) {
    return a == b;
}

namespace {

// Every fourth year: the range 1970..2099 holds no century exception.
bool IsLeapYear(std::uint32_t year) {
    return year % 4 == 0;
}

std::uint32_t MonthLength(std::uint32_t month, std::uint32_t year) {
    const std::uint32_t days = kMonths[month - 1].days;
    return month == 2 && IsLeapYear(year) ? days + 1 : days;
}

std::int32_t FloorMod(std::int32_t value, std::int32_t modulus) {
    // The C++ remainder keeps the sign of the value, so -23 % 7 is -2, which is lifted to 5.
    const std::int32_t remainder = value % modulus;
    return remainder < 0 ? remainder + modulus : remainder;
}

// Copies at most limit characters of the name, or all of it for npos or for a limit above its
// length; when upper is set, only a..z are raised.
void PutUpperOrAsIs(vantor::BoundedText& out, std::string_view name, bool upper,
                    std::size_t limit) {
    for (const char c : name.substr(0, limit)) {
        out.Put(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
}

// Writes the field of letter at p[0] (reading an optional limit digit at p[1]); returns the number
// of pattern characters used, or 0 when the letter has no meaning for the given values.
std::size_t PutField(vantor::BoundedText& out, const char* p, PatternValues values) {
    const VtDate* date = values.date;
    const VtTime* time = values.time;
    const char letter = p[0];
    const bool upper = letter >= 'A' && letter <= 'Z';
    // Date letters are tried only when a date is present. Otherwise they fall through to the time
    // switch, match nothing there and return 0, so FormatPattern copies them as they stand.
    if (date != nullptr) {
        switch (letter) {
            case 'D':
            case 'd':
                vantor::PutDecimal(out, date->day, upper ? 2 : 1);
                return 1;
            case 'B':
            case 'b':
                vantor::PutDecimal(out, date->month, upper ? 2 : 1);
                return 1;
            case 'N':
            case 'n':
            case 'W':
            case 'w': {
                // p[1] is at worst the terminator, because p[0] is a letter. "%N3" gives "JAN" and
                // uses two pattern characters, while "%n0" writes nothing.
                const bool has_limit = p[1] >= '0' && p[1] <= '9';
                const std::size_t limit =
                    has_limit ? static_cast<std::size_t>(p[1] - '0') : std::string_view::npos;
                const bool month = letter == 'N' || letter == 'n';
                PutUpperOrAsIs(
                    out, month ? VT_DATE_GetMonthString(date) : VT_DATE_GetWeekdayString(date),
                    upper, limit);
                return has_limit ? 2 : 1;
            }
            case 'Y':
                vantor::PutDecimal(out, date->year);
                return 1;
            case 'y':
                vantor::PutDecimal(out, date->year % 100u, 2);
                return 1;
            default:
                break;
        }
    }
    if (time != nullptr) {
        switch (letter) {
            case 'H':
            case 'h':
                vantor::PutDecimal(out, time->hour, upper ? 2 : 1);
                return 1;
            case 'M':
            case 'm':
                vantor::PutDecimal(out, time->minute, upper ? 2 : 1);
                return 1;
            case 'S':
            case 's':
                vantor::PutDecimal(out, time->second, upper ? 2 : 1);
                return 1;
            case 'R':
            case 'r': {
                // Hours 0 and 12 both give 12; 13 gives 1 and 23 gives 11.
                const std::uint32_t hour12 = time->hour % 12u == 0 ? 12u : time->hour % 12u;
                vantor::PutDecimal(out, hour12, upper ? 2 : 1);
                return 1;
            }
            case 'T':
                out.Put(time->hour < 12 ? "AM" : "PM");
                return 1;
            default:
                break;
        }
    }
    return 0;
}

std::size_t FormatPattern(char* buffer, std::size_t size, const char* pattern,
                          PatternValues values) {
    vantor::BoundedText out(buffer, size);
    if (pattern == nullptr) {
        // A null pattern is treated as text that does not fit, which gives the header's empty
        // result and 0.
        out.MarkOverflowed();
        return out.Finish();
    }
    for (const char* p = pattern; *p != '\0' && !out.Overflowed(); ++p) {
        // A lone "%" at the end is copied as a plain character, so p[1] is never read past the
        // terminator.
        if (*p != '%' || p[1] == '\0') {
            out.Put(*p);
        } else if (p[1] == '%') {
            out.Put('%');
            ++p;
        } else if (const std::size_t used = PutField(out, p + 1, values); used > 0) {
            p += used;
        } else {
            out.Put('%');
            out.Put(p[1]);
            ++p;
        }
    }
    return out.Finish();
}

}  // namespace

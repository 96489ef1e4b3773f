/*
 * Converts between the wall clock, local calendar fields and seconds since 1970 through the C
 * library. WallClockMs reads CLOCK_REALTIME, and the two conversions map CalendarTime's human
 * numbers (full year, month from 1) to and from struct tm's offsets (years since 1900, month from
 * 0).
 */
#include "plat_calendar.h"

#include <time.h>

namespace plat {

std::int64_t WallClockMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Sub-millisecond nanoseconds are truncated: tv_sec 5 with tv_nsec 999999999 gives 5999.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool LocalCalendarToEpochSeconds(const CalendarTime& local, std::int64_t* seconds) {
    if (seconds == nullptr) {
        return false;
    }
    tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    // -1 lets mktime decide from the zone rules whether daylight saving applies on that date.
    fields.tm_isdst = -1;
    // mktime reports failure as -1, which is also 31 Dec 1969 23:59:59 UTC; tm_wday tells them
    // apart (mktime leaves it alone on failure).
    fields.tm_wday = -1;
    const time_t converted = mktime(&fields);
    if (converted == static_cast<time_t>(-1) && fields.tm_wday == -1) {
        return false;
    }
    *seconds = static_cast<std::int64_t>(converted);
    return true;
}

bool EpochSecondsToLocalCalendar(std::int64_t seconds, CalendarTime* local) {
    if (local == nullptr) {
        return false;
    }
    const time_t value = static_cast<time_t>(seconds);
    tm fields{};
    // localtime_r fills the caller's tm rather than a shared static one, so conversions on
    // different threads do not overwrite each other.
    if (localtime_r(&value, &fields) == nullptr) {
        return false;
    }
    *local = CalendarTime{.year = fields.tm_year + 1900,
                          .month = fields.tm_mon + 1,
                          .day = fields.tm_mday,
                          .hour = fields.tm_hour,
                          .minute = fields.tm_min,
                          .second = fields.tm_sec};
    return true;
}

}  // namespace plat

// The PC's wall clock and its local calendar time: what the runtime's real-time clock reads.
// Local time follows the process's time-zone setting (TZ), daylight saving decided by the C
// library.
#pragma once

#include <cstdint>

namespace plat {

// A broken-down calendar time: the usual human numbers, not the C library's offsets.
struct CalendarTime {
    int year;    // e.g. 2030
    int month;   // 1..12
    int day;     // 1..31
    int hour;    // 0..23
    int minute;  // 0..59
    int second;  // 0..60
};

// Milliseconds since 1 January 1970 00:00:00 UTC by the wall clock (CLOCK_REALTIME). Any thread.
std::int64_t WallClockMs();

// Converts a local calendar time to seconds since 1970 UTC (mktime with the daylight-saving flag
// left to the library; out-of-range fields are normalised as mktime does). False when the C
// library cannot represent it. Any thread.
bool LocalCalendarToEpochSeconds(const CalendarTime& local, std::int64_t* seconds);

// Converts seconds since 1970 UTC to local calendar time (localtime_r). False when the C library
// cannot convert it. Any thread.
bool EpochSecondsToLocalCalendar(std::int64_t seconds, CalendarTime* local);

}  // namespace plat

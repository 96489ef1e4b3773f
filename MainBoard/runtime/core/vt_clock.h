// The calendar clock: checked date and time access on top of the real-time clock (vt_rtc.h).
// Results: 0 done, 1 invalid argument, 2 the clock failed (never on the desktop, whose clock
// cannot fail).
#pragma once

#include <cstdint>

#include "vt_datetime.h"

inline constexpr std::int32_t VT_CLOCK_OK = 0;
inline constexpr std::int32_t VT_CLOCK_INVALID = 1;
inline constexpr std::int32_t VT_CLOCK_FAILED = 2;

// Does nothing.
void VT_CLOCK_Initialize();
// 1 when the record is none, its date is invalid (VT_DATE_IsValid) or hour > 23, minute > 59,
// second > 59 or hundredths > 99; else sets the clock: 0, or 2 when that fails. Any thread.
std::int32_t VT_CLOCK_SetActualDateTime(const VtDateTime* date_time);
// Reads the clock: 0; on failure 1 January 2000 00:00:00.00 and 2 (2 also for none).
std::int32_t VT_CLOCK_GetActualDateTime(VtDateTime* date_time);
// Invalid date (or none): 1; else reads the clock, replaces its date and sets it.
std::int32_t VT_CLOCK_SetActualDate(const VtDate* date);
// The date part: 0; on failure 1 January 2000 and 2 (2 also for none).
std::int32_t VT_CLOCK_GetActualDate(VtDate* date);
// Time out of range (or none): 1; else reads the clock, replaces its time and sets it.
std::int32_t VT_CLOCK_SetActualTime(const VtTime* time);
// The time part: 0; on failure 00:00:00.00 and 2 (2 also for none).
std::int32_t VT_CLOCK_GetActualTime(VtTime* time);

// The real-time clock: the PC's local time plus an offset in whole seconds that setting the clock
// stores, so the instrument keeps its own date and time without touching the PC's. Local time
// follows the process's time-zone setting, daylight saving as the C library decides it.
#pragma once

#include <cstdint>

#include "vt_datetime.h"

// Takes the time-zone setting of the process environment. Library start-up.
void VT_RTC_Initialize();
// Sets the clock to the record's local date and time (hundredths ignored): offset := that time
// - now, in whole seconds; 0 when the C library cannot convert the record. A null record changes
// nothing. Returns 0. Any thread.
std::int32_t VT_RTC_SetClock(const VtDateTime* date_time);
// Fills the record with now + offset as local date and time, hundredths from the milliseconds;
// 1 January 2000 00:00:00.00 when the conversion fails. Returns 0 (a null record: nothing). Any
// thread.
std::int32_t VT_RTC_GetClock(VtDateTime* date_time);

// Test back door: the wall clock the RTC reads, in milliseconds since 1970 UTC (none: the PC's).
using VtRtcWallClock = std::int64_t (*)();
void VT_RTC_SetWallClock_i(VtRtcWallClock clock);
// The stored offset in seconds.
std::int64_t VT_RTC_GetOffset_i();

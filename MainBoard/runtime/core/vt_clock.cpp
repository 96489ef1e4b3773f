/*
 * Checks date and time arguments and passes them to the real-time clock through VT_RTC_SetClock
 * and VT_RTC_GetClock, which report success as 0. Setting only the date or only the time reads the
 * whole clock, replaces that part and writes the record back, so the other part keeps the clock's
 * current value. The partial getters go through VT_CLOCK_GetActualDateTime and so share its
 * fallback record on failure.
 */
#include "vt_clock.h"

#include "vt_rtc.h"

namespace {

bool TimeInRange(const VtTime& time);

}  // namespace

void VT_CLOCK_Initialize() {}

std::int32_t VT_CLOCK_SetActualDateTime(const VtDateTime* date_time) {
    if (date_time == nullptr || !VT_DATE_IsValid(&date_time->date) ||
        !TimeInRange(date_time->time)) {
        return VT_CLOCK_INVALID;
    }
    return VT_RTC_SetClock(date_time) == 0 ? VT_CLOCK_OK : VT_CLOCK_FAILED;
}

std::int32_t VT_CLOCK_GetActualDateTime(VtDateTime* date_time) {
    if (date_time == nullptr) {
        return VT_CLOCK_FAILED;
    }
    // On failure, whatever the clock left in the caller's record is replaced by 1 January 2000 at
    // midnight.
    if (VT_RTC_GetClock(date_time) != 0) {
        *date_time = VtDateTime{.date = {.day = 1, .month = 1, .year = 2000}, .time = {}};
        return VT_CLOCK_FAILED;
    }
    return VT_CLOCK_OK;
}

std::int32_t VT_CLOCK_SetActualDate(const VtDate* date) {
    if (date == nullptr || !VT_DATE_IsValid(date)) {
        return VT_CLOCK_INVALID;
    }
    VtDateTime now{};
    // A failed read returns before any write, so the clock is never set with a time part that was
    // not read from it.
    if (VT_RTC_GetClock(&now) != 0) {
        return VT_CLOCK_FAILED;
    }
    now.date = *date;
    return VT_RTC_SetClock(&now) == 0 ? VT_CLOCK_OK : VT_CLOCK_FAILED;
}

std::int32_t VT_CLOCK_GetActualDate(VtDate* date) {
    if (date == nullptr) {
        return VT_CLOCK_FAILED;
    }
    VtDateTime now{};
    // The date is copied even on failure; it is then the fallback 1 January 2000.
    const std::int32_t result = VT_CLOCK_GetActualDateTime(&now);
    *date = now.date;
    return result;
}

std::int32_t VT_CLOCK_SetActualTime(const VtTime* time) {
    if (time == nullptr || !TimeInRange(*time)) {
        return VT_CLOCK_INVALID;
    }
    VtDateTime now{};
    if (VT_RTC_GetClock(&now) != 0) {
        return VT_CLOCK_FAILED;
    }
    now.time = *time;
    return VT_RTC_SetClock(&now) == 0 ? VT_CLOCK_OK : VT_CLOCK_FAILED;
}

std::int32_t VT_CLOCK_GetActualTime(VtTime* time) {
    if (time == nullptr) {
        return VT_CLOCK_FAILED;
    }
    VtDateTime now{};
    const std::int32_t result = VT_CLOCK_GetActualDateTime(&now);
    *time = result == VT_CLOCK_OK ? now.time : VtTime{};
    return result;
}

namespace {

bool TimeInRange(const VtTime& time) {
    return time.hour <= 23 && time.minute <= 59 && time.second <= 59 && time.hundredths <= 99;
}

}  // namespace

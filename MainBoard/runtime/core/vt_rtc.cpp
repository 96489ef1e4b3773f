/*
 * Keeps the clock as a whole-second offset g_offset_s added to a millisecond wall clock, which is
 * the test hook g_clock when set and plat::WallClockMs otherwise. Setting stores target minus now;
 * reading converts now plus offset back to local calendar fields through plat.
 */
#include "vt_rtc.h"

#include <atomic>

#include "plat_calendar.h"
#include "plat_time.h"

namespace {

constexpr std::int64_t kMsPerSecond = 1000;

std::atomic<std::int64_t> g_offset_s{0};
std::atomic<VtRtcWallClock> g_clock{nullptr};

std::int64_t NowMs();
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor);
void SetFallback(VtDateTime* date_time);

}  // namespace

void VT_RTC_Initialize() {
    plat::LoadTimeZone();
}

std::int32_t VT_RTC_SetClock(const VtDateTime* date_time) {
    if (date_time == nullptr) {
        return 0;
    }
    const plat::CalendarTime local{.year = date_time->date.year,
                                   .month = date_time->date.month,
                                   .day = date_time->date.day,
                                   .hour = date_time->time.hour,
                                   .minute = date_time->time.minute,
                                   .second = date_time->time.second};
    std::int64_t seconds = 0;
    if (!plat::LocalCalendarToEpochSeconds(local, &seconds)) {
        // A record that cannot be converted drops the offset, so the clock reads PC local time
        // again.
        g_offset_s.store(0);
        return 0;
    }
    // Now is floored to whole seconds, so reading right away returns the set time plus now's
    // sub-second part. With now 10,500 ms and target second 1,000, the offset is 990; GetClock
    // then gives 1,000,500 ms, which is second 1,000 and 50 hundredths.
    g_offset_s.store(seconds - FloorDiv(NowMs(), kMsPerSecond));
    return 0;
}

std::int32_t VT_RTC_GetClock(VtDateTime* date_time) {
    if (date_time == nullptr) {
        return 0;
    }
    const std::int64_t ms = NowMs() + g_offset_s.load() * kMsPerSecond;
    const std::int64_t seconds = FloorDiv(ms, kMsPerSecond);
    const auto milliseconds = static_cast<std::uint32_t>(ms - seconds * kMsPerSecond);
    plat::CalendarTime local{};
    if (!plat::EpochSecondsToLocalCalendar(seconds, &local) || local.year < 0 ||
        local.year > 0xFFFF) {
        SetFallback(date_time);
        return 0;
    }
    date_time->date = VtDate{.day = static_cast<std::uint8_t>(local.day),
                             .month = static_cast<std::uint8_t>(local.month),
                             .year = static_cast<std::uint16_t>(local.year)};
    date_time->time = VtTime{.hour = static_cast<std::uint8_t>(local.hour),
                             .minute = static_cast<std::uint8_t>(local.minute),
                             .second = static_cast<std::uint8_t>(local.second),
                             .hundredths = static_cast<std::uint8_t>(milliseconds / 10)};
    return 0;
}

void VT_RTC_SetWallClock_i(VtRtcWallClock clock) {
    g_clock.store(clock);
}

std::int64_t VT_RTC_GetOffset_i() {
    return g_offset_s.load();
}

namespace {

std::int64_t NowMs() {
    const VtRtcWallClock clock = g_clock.load();
    return clock != nullptr ? clock() : plat::WallClockMs();
}

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    // Rounds toward minus infinity where C++ division truncates: -1,500 / 1,000 gives -2, so the
    // millisecond part in GetClock stays in 0 to 999 for times before 1970 too.
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

void SetFallback(VtDateTime* date_time) {
    date_time->date = VtDate{.day = 1, .month = 1, .year = 2000};
    date_time->time = VtTime{.hour = 0, .minute = 0, .second = 0, .hundredths = 0};
}

}  // namespace

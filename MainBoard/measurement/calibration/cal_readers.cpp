/*
 * Implements the helpers every measuring strategy shares: the averaged inputs, the device-wide
 * stability ring, the two reference-item rules and the clock stamps. On each pass a reader calls
 * CAL_SetStabilityWindow and then CAL_PutStabilitySample, so the sample lands in the slot that
 * IsStable later reads with the same window and pass count. CAL_SyncReference runs before
 * CAL_FollowProcessReference. The strategy interface's default TakeEnteredReference is a
 * CAL_SyncReference on a later pass, which copies the edited reference into the shown one.
 */
#include "cal_readers.h"

#include "app_clock.h"
#include "app_filter.h"
#include "mea_private.h"

float CalStabilityRing[CAL_STABILITY_RING_SIZE] = {};

namespace {

constexpr std::uint8_t kTenSamples = 3;  // averaging mode of the 10 newest samples

}  // namespace

void CAL_SetStabilityWindow(std::uint8_t window) {
    mea::SetB(CAL_ITEM_STABILITY_WINDOW, 0, window);
}

void CAL_PutStabilitySample(float sample) {
    const std::uint8_t window = mea::GetB(CAL_ITEM_STABILITY_WINDOW, 0);
    // The same bounds IsStable checks: with window 0 the modulo below would divide by zero, and a
    // window above 60 would index past the ring.
    if (window == 0 || window > CAL_STABILITY_RING_SIZE) {
        return;
    }
    // Each window slot is reused every `window` passes. Example: window 20 and pass 47 write slot
    // 7, and pass 67 overwrites it.
    CalStabilityRing[mea::GetW(CAL_ITEM_PASS_COUNT, 0) % window] = sample;
}

float CAL_AveragedInput(std::uint8_t channel, std::uint8_t ring) {
    return APP_FILTER_GetAverage(APP_FILTER_GetRingA(channel, ring), kTenSamples, 0);
}

void CAL_SyncReference(std::uint32_t start_flag) {
    // The start pass shows the stored reference for editing. Every later pass makes the user's
    // edit the reference.
    if (start_flag != 0) {
        mea::SetF(CAL_ITEM_REFERENCE_EDIT, 0, mea::GetF(CAL_ITEM_REFERENCE, 0));
    } else {
        mea::SetF(CAL_ITEM_REFERENCE, 0, mea::GetF(CAL_ITEM_REFERENCE_EDIT, 0));
    }
}

void CAL_FollowProcessReference() {
    if (mea::GetB(CAL_ITEM_POINTS_MODE, 0) != CAL_MODE_PROCESS) {
        return;
    }
    const bool valid = mea::GetB(CAL_ITEM_VALUE_STATUS, 0) == MEA_STATUS_OK;
    mea::SetF(CAL_ITEM_REFERENCE_EDIT, 0, valid ? mea::GetF(CAL_ITEM_VALUE, 0) : 0.0f);
}

// Used by strategies that keep no references of their own: the edited reference becomes the shown
// one.
void CalMea_Sensor_Strategy_Interface::TakeEnteredReference(std::uint8_t) {
    CAL_SyncReference(0);
}

CalClock CAL_ReadClock() {
    DateTime now{};
    APP_CLOCK_GetNow(&now);  // the default 2009-01-01 00:00 when the clock is not readable
    // Minutes of the day are hour x 60 + minute. Example: 14:35 gives 875.
    return CalClock{APP_CLOCK_DateToDayNumber(&now),
                    static_cast<std::uint16_t>(now.hour * 60u + now.minute)};
}

CalClock CAL_StampDateTime() {
    const CalClock clock = CAL_ReadClock();
    mea::Set<std::uint16_t>(CAL_ITEM_DATE, 0, clock.day_number);
    mea::Set<std::uint16_t>(CAL_ITEM_TIME, 0, clock.minutes);
    return clock;
}

void CAL_StampDateTimeTexts(DataItemId date_text, DataItemId time_text) {
    const CalClock clock = CAL_ReadClock();
    DateTime date{};
    APP_CLOCK_DayNumberToDate(clock.day_number, &date);
    char text[APP_CLOCK_TEXT_SIZE] = {};
    APP_CLOCK_FormatDateTime(APP_CLOCK_FORMAT_YY_MM_DD, text, sizeof text, &date);
    APP_DATA_SetString(date_text, 0, text);
    char time[APP_CLOCK_TEXT_SIZE] = {};
    APP_CLOCK_FormatMinutes(clock.minutes, time, sizeof time);
    APP_DATA_SetString(time_text, 0, time);
}

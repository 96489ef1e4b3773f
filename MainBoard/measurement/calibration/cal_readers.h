// What every measuring strategy of the sensor calibration shares: the averaged inputs of a
// channel, the device-wide stability sample ring, the two reference items and their rules, and
// the date and time stamps of a calibration.
//
// Application task, inside a main-loop pass (the items and the ring are touched by no other
// thread).
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_data.h"
#include "cal_items.h"

// Reference items: C:float:5 the reference shown, C:float:6 the one the screens let the user edit.
inline constexpr DataItemId CAL_ITEM_REFERENCE = cal::CalF(5);
inline constexpr DataItemId CAL_ITEM_REFERENCE_EDIT = cal::CalF(6);
inline constexpr DataItemId CAL_ITEM_VALUE = cal::CalF(4);  // the current reading, calibration unit
inline constexpr DataItemId CAL_ITEM_VALUE_STATUS = cal::CalB(8);
// Date of the calculation as a day number from 1998-01-01, and its time as minutes of the day.
inline constexpr DataItemId CAL_ITEM_DATE = cal::CalW(4);
inline constexpr DataItemId CAL_ITEM_TIME = cal::CalW(5);

// ---- Stability samples ------------------------------------------------------------------------

// One ring for the whole device, large enough for the largest window. Never cleared: by the time
// a point is first judged, every slot of its window was written during that point.
inline constexpr std::size_t CAL_STABILITY_RING_SIZE = 60;
extern float CalStabilityRing[CAL_STABILITY_RING_SIZE];

// Sets CAL_ITEM_STABILITY_WINDOW (a reader sets it before its sample, so both use the same
// window).
void CAL_SetStabilityWindow(std::uint8_t window);
// Stores the pass's sample at CAL_ITEM_PASS_COUNT modulo CAL_ITEM_STABILITY_WINDOW; a window of
// 0 (left by an earlier calibration or screen) or above the ring stores nothing.
void CAL_PutStabilitySample(float sample);

// ---- Inputs -----------------------------------------------------------------------------------

// Mean of the newest 10 samples (fewer when it holds fewer) of measurement ring `ring` of channel.
// 0 for an empty ring or one that does not exist.
float CAL_AveragedInput(std::uint8_t channel, std::uint8_t ring);

// ---- Reference rules --------------------------------------------------------------------------

// For strategies without references of their own: on the start pass (start_flag 1) the shown
// reference goes into the edited one, on every later pass the edited one into the shown one.
void CAL_SyncReference(std::uint32_t start_flag);
// In a Process calibration the edited reference follows the reading: CAL_ITEM_VALUE, or 0 when
// CAL_ITEM_VALUE_STATUS is not 0. Nothing in other points modes. Call after CAL_SyncReference.
void CAL_FollowProcessReference();

// ---- Date and time ----------------------------------------------------------------------------

struct CalClock {
    std::uint16_t day_number;  // from 1998-01-01
    std::uint16_t minutes;     // of the day
};
// The real-time clock as day number and minutes; an invalid date, an hour of 24 or more or a
// minute of 60 or more gives 2009-01-01 00:00.
CalClock CAL_ReadClock();
// Writes CAL_ReadClock into CAL_ITEM_DATE and CAL_ITEM_TIME; returns what it wrote.
CalClock CAL_StampDateTime();
// Command sensors: the clock as two texts of the calibration context, the date in format 3
// (yy/mm/dd) and the time of day as hh:mm.
void CAL_StampDateTimeTexts(DataItemId date_text, DataItemId time_text);

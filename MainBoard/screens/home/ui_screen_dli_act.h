// The lifetime indicators of a digital pH sensor on the first channel: the Dynamic Lifetime
// Indicator (DLI, remaining sensor lifetime in days) and the Adaptive Calibration Timer (ACT,
// days until a calibration is advised), as the DLI/ACT popup shows them. The values come from
// the sensor block's float items 9 (hours since the indicators started), 59 (DLI) and 63 (ACT)
// of channel 0, and count only while that channel has a connected digital sensor of type 0.
//
// Threads: application task (inside the UI step).
#pragma once

#include <cstdint>

inline constexpr std::uint8_t UI_DLI_ACT_DLI = 0;  // the popup's argument: which indicator
inline constexpr std::uint8_t UI_DLI_ACT_ACT = 1;
inline constexpr std::uint16_t UI_DLI_ACT_TEXT_NONE = 0;  // no unit

// What the popup shows for one indicator: the value text ("%.0f", locale free; empty with the
// value hidden), its unit text id (0 none), whether "Left" shows, and the message text id.
struct DliActReading {
    char value[8];
    std::uint16_t unit;
    bool left;
    std::uint16_t message;
};

// The reading of indicator (UI_DLI_ACT_DLI or UI_DLI_ACT_ACT) from the values given:
// - no connected digital pH sensor: "----" "days" with the indicator's own message;
// - hours below 24 (the indicators still start up): the whole hours left, "hour"/"hours",
//   "Left", "Initialization ongoing:";
// - DLI not above 0 (a value that is not a number included): "Sensor exchange required" for
//   both indicators, no value and no unit;
// - ACT not above 0 (or not a number): "Sensor calibration required";
// - else the days with "day" (the printed value reads exactly 1) or "days".
// A value whose printed text does not fit shows "----" with no unit.
DliActReading UI_DliAct_Reading(std::uint8_t indicator, bool sensor, float hours, float dli,
                                float act);
// The same from the channel and the data dictionary, read now.
DliActReading UI_DliAct_Read(std::uint8_t indicator);

// Display lines: the toolkit's view of the instrument's measured values. Channel c and measurement
// slot m (0-3) form display line 4c + m; DisplayLineTable holds one record per line with the value
// and status, the line's measurement entry (unit, range setting, decimals) and the value scaled for
// showing. The measurement screens bring the records up to date on every UI tick; the CSV logger
// and the print log read them through the logger's display-line hook, which
// UI_DisplayLine_RegisterServices installs.
//
// Threads: application task and the start-up before it; no lock.
#pragma once

#include <cstdint>

#include "app_settings_channel.h"
#include "ui_codes.h"

inline constexpr std::uint8_t UI_DISPLAY_LINE_MAX = 4 * APP_SETTINGS_CHANNELS;
inline constexpr std::uint8_t UI_DISPLAY_LINE_NAME_SIZE = 8;

// One display line. The spare words are not used by the toolkit.
struct DisplayLine {
    std::uint32_t line;                    // n = 4 x channel + slot
    char name[UI_DISPLAY_LINE_NAME_SIZE];  // "Ch1_M1" ... "Ch2_M4", zero-padded
    const MeasurementEntry* entry;         // the slot's active entry, or the PID output's
    std::uint8_t spare_byte;
    std::uint8_t status;  // 0 valid, 1 over, 2 under range, 3 invalid
    std::uint16_t spare_half;
    float value;             // in the stored unit of the entry's UnitCode
    float diagnostic_value;  // sensor lifetime units: percent 0-100
    float display_value;     // value scaled to the shown prefix
    std::uint32_t spare_word;
};

// The records; line n at index n. Only the first UI_DisplayLine_Count() are in use. They hold
// their start values from the program's start.
extern DisplayLine DisplayLineTable[UI_DISPLAY_LINE_MAX];

// Sets the start values of every record again: its number and name, status 3, the slot's active
// measurement entry (APP_SETTINGS_GetActiveMeasurement(n / 4, n % 4)), and demonstration values
// that the first refresh replaces. Start-up.
void UI_DisplayLine_Initialize();

// Lines in use: 4 x the channel count of the board topology, at most UI_DISPLAY_LINE_MAX.
std::uint8_t UI_DisplayLine_Count();

// Line n, or none when n is not in use.
DisplayLine* UI_DisplayLine_Get(std::uint32_t n);

// Installs the display-line hook of the CSV logger and print log (its own entry of the logger's
// hook table; the others stay). Programs call it before the start.
void UI_DisplayLine_RegisterServices();

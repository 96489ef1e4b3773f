// The current input (0/4-20 mA). So far its calibration records that the settings loaders fill
// (app_settings_output.h); the input scaling builds on them.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_AIN_CAL_RECORDS = 2;

// One input calibration record (parameters 22-25 and 26-29).
struct AinCalRecord {
    float gain;
    float offset;
    float current_low;   // mA
    float current_high;  // mA
};

// Calibration record 0 or 1; none for another index. The records live for the program.
// Application task.
AinCalRecord* APP_AIN_GetCalibration(std::uint8_t index);

// The simulated input current in mA (0-22), written by the front end's dialog thread. Any thread.
void APP_AIN_SetInputCurrent(float milliamps);
float APP_AIN_GetInputCurrent();
// Scales current input (index below CurrentInputCount) from its current and calibration into its
// measurement; the main loop runs it on the periodic trigger.
void APP_AIN_Scale(std::uint8_t input);

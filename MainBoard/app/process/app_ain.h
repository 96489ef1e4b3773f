// The current input (0/4-20 mA): its calibration records, which the settings loaders fill
// (app_settings_output.h), the input current that the front end sets, and the scaling of the
// current into the compensation value (in practice a process pressure) of the oxygen channels.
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

// The factory calibration of an input record: gain 1, offset 0, points 4 and 20 mA.
inline constexpr AinCalRecord APP_AIN_FACTORY_CAL = {
    .gain = 1.0f, .offset = 0.0f, .current_low = 4.0f, .current_high = 20.0f};

// Calibration record 0 or 1; none for another index. The records live for the program.
// Application task.
AinCalRecord* APP_AIN_GetCalibration(std::uint8_t index);

// The simulated input current in mA (0-22), written by the front end's dialog thread. Any thread.
void APP_AIN_SetInputCurrent(float milliamps);
float APP_AIN_GetInputCurrent();
// Scales the input current through input's calibration record {gain, offset} into the
// compensation value of every channel that uses the input (index below CurrentInputCount): the
// current and the calibrated current are each clamped to 0-23 mA, then mapped linearly from
// 4-20 mA onto the channel's configured values at 4 and 20 mA; a negative result is 0. Channels
// of sensor types 1-3 and 15 (amperometric O2, O2 in gas) read the input number (0 none, else
// input + 1), the value at 4 mA and at 20 mA from configuration items byte 18 and floats 32, 33
// and get the value in sensor item float 50 with byte 42 set to 0; type 12 (optical O2) uses
// byte 27, floats 50, 51 and sensor items float 53, byte 52. Other types, other inputs and
// digital channels that are not ready are skipped; so is everything for an input without a
// calibration record. The main loop runs it on the periodic trigger. Application task.
void APP_AIN_Scale(std::uint8_t input);

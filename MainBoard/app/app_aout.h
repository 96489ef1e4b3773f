// Current outputs: the four 0/4-20 mA outputs. So far the output settings and calibration that the
// settings loaders fill (app_settings_output.h); the output update builds on them.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_AOUT_COUNT = 4;
inline constexpr std::uint8_t APP_AOUT_RANGE_COUNT = 2;
inline constexpr std::uint8_t APP_AOUT_SOURCE_NONE = 0xFF;

// AoutRangeType: how a value maps to a current.
enum AoutRangeType : std::uint8_t {
    AOUT_RANGE_LINEAR = 0,
    AOUT_RANGE_BILINEAR = 1,
    AOUT_RANGE_TWO_RANGES = 2,  // with a range relay
    AOUT_RANGE_LOGARITHMIC = 3,
};

// One output's settings (parameters 293-303, element = output 0-3); its relay is the relay
// assignment of slot 7 + output (app_relay.h, parameter 304).
struct AoutConfig {
    std::uint8_t source;      // 293: channel x 4 + measurement slot; 0xFF none
    std::uint8_t alarm_mode;  // 295: 0 none, 1 alarm current 3.6 mA, 2 alarm current 22.0 mA
    std::uint8_t range_type;  // 298: AoutRangeType
    std::uint8_t four_to_20;  // 294: 1 4-20 mA, 0 0-20 mA
    std::uint8_t decades;     // 303: decades - 1 (0-3), logarithmic type
    std::uint8_t hold_mode;   // 296: 0 follow the value, 1 keep the last current, 2 fixed current
    float hold_current;       // 297: mA while held with mode 2, 0-22.0001
    float min;                // 299: value at the low current
    float max;                // 300: value at 20 mA (first range of type 2)
    float mid;                // 301: value at the mid current (type 1)
    float max1;               // 302: end of the second range (type 2)
};

// An output's calibration of one current range (four floats, parameters 30 + 16 x range + 4 x
// output onwards); the first two turn a current into a PWM duty.
struct AoutCalRecord {
    float gain;
    float offset;
    float point_low;
    float point_high;
};

// The output's settings (output 0-3); none for another output. The records live for the program.
// Application task.
AoutConfig* APP_AOUT_GetConfig(std::uint8_t output);
// The output's calibration of range 0 or 1; none for another output or range. Application task.
AoutCalRecord* APP_AOUT_GetCalibration(std::uint8_t output, std::uint8_t range);

// The output current of output 0-3 in mA, read by the front end's dialog thread; 0 for another
// output (Set ignores it). Any thread.
void APP_AOUT_SetCurrent(std::uint8_t output, float milliamps);
float APP_AOUT_GetCurrent(std::uint8_t output);
// Updates outputs 1-4 in order from their sources, hold state and calibration; the main loop
// runs it in every pass unless the analog-output test screen is open.
void APP_AOUT_Update();

// Current outputs: the four 0/4-20 mA outputs. Each follows one measurement of a channel and maps
// it to a current (linear, bi-linear, two ranges with a range relay, logarithmic over decades),
// with fixed currents for an invalid, under- or over-range measurement or a missing source, an
// alarm current when the diagnostics flag an error and a fixed or frozen current while its channel
// is held. A written current also sets the output's PWM duty from its calibration.
//
// Threads: application task and the start-up before it, except where a function says otherwise.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_AOUT_COUNT = 4;
inline constexpr std::uint8_t APP_AOUT_RANGE_COUNT = 2;
inline constexpr std::uint8_t APP_AOUT_SOURCE_NONE = 0xFF;
// The range whose calibration record turns a current into a PWM duty (parameters 46 + 4 x output).
inline constexpr std::uint8_t APP_AOUT_DUTY_RANGE = 1;

// Currents in mA.
inline constexpr float AOUT_ALARM_LOW_MA = 3.6f;    // alarm mode 1
inline constexpr float AOUT_ALARM_HIGH_MA = 22.0f;  // alarm mode 2
inline constexpr float AOUT_LOWEST_4_20_MA = 3.8f;  // lowest current in 4-20 mode, under range
inline constexpr float AOUT_HIGHEST_MA = 20.5f;     // highest current, over range
inline constexpr float AOUT_INVALID_MA = 22.0f;     // invalid measurement, missing source or unit
inline constexpr float AOUT_SPAN_END_MA = 20.0f;

// Positions of the diagnostics' output-alarm flags.
enum AoutAlarmPosition : std::uint8_t {
    AOUT_ALARM_GENERAL = 0,
    AOUT_ALARM_CHANNEL_1 = 1,  // + channel 0-1
    AOUT_ALARM_POSITIONS = 3,
};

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

// The calibration an output has from the factory (every range): also what a start-up without
// stored values and the calibration reset give.
inline constexpr AoutCalRecord APP_AOUT_FACTORY_CAL = {
    .gain = 0.04295053f, .offset = 0.0f, .point_low = 8000.0f, .point_high = 45000.0f};

// The output's settings (output 0-3); none for another output. The records live for the program.
// Application task.
AoutConfig* APP_AOUT_GetConfig(std::uint8_t output);
// The output's calibration of range 0 or 1; none for another output or range. Application task.
AoutCalRecord* APP_AOUT_GetCalibration(std::uint8_t output, std::uint8_t range);

// The output current of output 0-3 in mA, read by the front end's dialog thread; 0 for another
// output (Set ignores it). Any thread.
void APP_AOUT_SetCurrent(std::uint8_t output, float milliamps);
float APP_AOUT_GetCurrent(std::uint8_t output);
// The PWM duty of output 0-3, 0..1: clamp(1 - (current x gain + offset), 0, 1) with the gain and
// offset of the output's calibration of APP_AOUT_DUTY_RANGE at the time the current was written;
// 0 for another output. Any thread.
float APP_AOUT_GetDuty(std::uint8_t output);
// Writes the current of output 0-3 and its PWM duty (the current as given, no clamp). Nothing for
// another output.
void APP_AOUT_WriteCurrent(std::uint8_t output, float milliamps);

// Updates outputs 1-4 in order: skips an output whose test or calibration flag is set or that the
// controller drives (analog output 1 or 2 of its settings); a held output with hold mode 2 shows
// its hold current, with another non-zero hold mode it keeps its current; an output-alarm flag
// (general, or of the source's channel) with alarm mode 1 or 2 gives 3.6 or 22.0 mA; a missing
// source, unit code 0 or an invalid status 22.0 mA, under range 3.8 mA (4-20) or 0 (0-20), over
// range 20.5 mA; a valid value APP_AOUT_ComputeCurrent. The range relay of a two-range output
// (relay slot 7 + output) goes off for low currents and on for high ones (see ComputeCurrent), and
// for the alarm currents off with 3.6 and on with 22.0 mA, never while the relay test is open. The
// main loop runs it in every pass unless the analog-output test screen is open.
void APP_AOUT_Update();
// The current in mA for value on config's range: the segment of the range type from (Min, 4 or 0)
// to (Max, 20.0), bi-linear through (Mid, the middle current), two ranges up to min(Max, Max1)
// and beyond it up to max(Max, Max1), logarithmic over decades + 1 decades below Max. A zero
// span or a non-finite result gives 20.5; a logarithmic ratio value / Max that is not positive
// (or a Max within +-1e-12) gives 0 in 0-20 mode and in 4-20 mode 20.5 for alarm mode 1, else
// 3.8. Then clamped to at most 20.5 and at least 3.8 (4-20) or 0 (0-20). For the two-range type
// relay (1-4, 0 none) is switched off for a value up to the first range end and on above it,
// through the relay driver's get and set state (on is 0 for an inverted relay), unless the relay
// test is open or the relay already reads that state. 20.5 for none.
float APP_AOUT_ComputeCurrent(std::uint8_t relay, float value, const AoutConfig* config);

// Inputs of the update that their owners write: the test flag of output 0-3 (1 while the
// analog-output test screen drives it) and the diagnostics' output-alarm flags (AoutAlarmPosition;
// 1 while the position has an error). Get gives 0 and Set ignores another output or position.
// The start-up clears them.
void APP_AOUT_SetTestFlag(std::uint8_t output, std::uint8_t flag);
std::uint8_t APP_AOUT_GetTestFlag(std::uint8_t output);
void APP_AOUT_SetAlarmFlag(std::uint8_t position, std::uint8_t flag);
std::uint8_t APP_AOUT_GetAlarmFlag(std::uint8_t position);
// Start values: test, calibration and output-alarm flags 0. Start-up.
void APP_AOUT_Initialize();

// ---- Output calibration ----
// The generator count that drives an output: 0..APP_AOUT_FULL_COUNT over the PWM period.
inline constexpr float APP_AOUT_FULL_COUNT = 50000.0f;
// The calibration flag of output 0-3: 1 while the output calibration drives it; the update then
// leaves it alone. Get gives 0 and Set ignores another output. The start-up clears them.
void APP_AOUT_SetCalActive(std::uint8_t output, std::uint8_t flag);
std::uint8_t APP_AOUT_GetCalActive(std::uint8_t output);
// Drives output 0-3 with generator count c: duty 1 - c / 50000, and the current the rest of the
// system shows, (c / 50000 - offset) / gain with the output's calibration of APP_AOUT_DUTY_RANGE,
// limited to 0..22 mA (a record without gain gives no number: 0 mA). Nothing for another output.
void APP_AOUT_DriveCount(std::uint8_t output, float count);

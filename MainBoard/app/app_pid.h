// PID control: one controller on a measurement of a channel, driving relays or current outputs.
// So far the controller settings that the settings loaders fill (app_settings_output.h); the
// controller builds on them.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_PID_OUTPUTS = 2;

// PidSettings (parameters 349-367, single values; the pairs are elements 0 and 1). The relays of
// the two controller outputs are also the relay assignments of slots 24 and 25 (parameter 354).
struct PidSettings {
    std::uint8_t source;                // 349: channel x 4 + slot; 0xFF none
    std::uint8_t display_line;          // 350: not used by the controller
    std::uint8_t hold_behaviour;        // 351: 0 output 0 while held, 1 keep the last output
    std::uint8_t mode;                  // 352: 0 automatic, 1 manual
    std::uint8_t output_type;           // 353: 0 pulse length, 1 pulse frequency, 2 analog
    std::uint16_t pulse_period_s;       // 355
    std::uint16_t max_pulse_frequency;  // 356: pulses per minute
    std::uint8_t split;                 // 357
    std::uint8_t analog_output[APP_PID_OUTPUTS];  // 358: output number 1-4, 0 none
    std::uint8_t analog_range[APP_PID_OUTPUTS];   // 359: 1 4-20 mA, 0 0-20 mA
    float gain;                                   // 360
    float tn_min;                                 // 361: reset time
    float tv_min;                                 // 362: rate time
    float set_point;                              // 363
    float dead_band;                              // 364
    float low_limit;                              // 365 element 0: L1
    float high_limit;                             // 365 element 1: H1
    float low_corner;                             // 366 element 0: L2
    float high_corner;                            // 366 element 1: H2
    float low_output_percent;                     // 367 element 0: P1
    float high_output_percent;                    // 367 element 1: P2
    std::uint8_t relay[APP_PID_OUTPUTS];  // 354: relay 1-4 of each controller output, 0 none
};

// The controller's stored settings; the record lives for the program. Application task.
PidSettings* APP_PID_GetSettings();

// The output value |y| of the controller (0 only; 0..1, the share of full output), set by the
// controller run and by the main loop when the input is lost. Get gives 0 for another controller,
// Set ignores it.
void APP_PID_SetOutputValue(std::uint8_t controller, float value);
float APP_PID_GetOutputValue(std::uint8_t controller);
// Start values: the controller's records and variables cleared (no output, integral 0, error ring
// empty) and the pulse outputs idle. Start-up.
void APP_PID_Initialize();
// One controller run with the measured value of its source: writes the direction state, the
// selected output and the output value.
void APP_PID_Run(std::uint8_t controller, float measured);
// Drives the controller's relays (pulse length or pulse frequency) and analog outputs from the
// output value and the output side; the main loop runs it on the periodic trigger.
void APP_PID_PulseOutputs();

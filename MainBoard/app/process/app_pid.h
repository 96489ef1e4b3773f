// PID control: one controller on a measurement of a channel, driving relays or current outputs.
// Its error passes a non-linear gain with a dead band and corner points, then a PID law whose
// integral and derivative work on a ring of past errors. The output, a share of full output in
// [-1, 1], drives up to two controller outputs: relays pulsed by pulse length or pulse frequency
// (app_pulse.h), or current outputs. Manual and automatic mode switch bumplessly; a hold either
// zeroes or keeps the output.
//
// Threads: application task and the start-up before it.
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
                                          // (any other number counts as none)
};

// PidRecord: the controller's state over one set of settings.
struct PidRecord {
    std::int32_t direction_state;  // -1 no output, 0 positive output, 1 negative output
    std::uint8_t selected_output;  // 0 both or none, 1 or 2 the only controller output set
    std::uint8_t output_side;      // the side the last output acted on: 1, 2 (0 none)
    const PidSettings* settings;
};

// The controller's stored settings; the record lives for the program. Application task.
PidSettings* APP_PID_GetSettings();

// The output value |y| of the controller (0 only; 0..1, the share of full output), set by the
// controller run and by the main loop when the input is lost. Get gives 0 for another controller,
// Set ignores it.
void APP_PID_SetOutputValue(std::uint8_t controller, float value);
float APP_PID_GetOutputValue(std::uint8_t controller);
// The controller's record (its working copy of the settings, which each run takes over from the
// stored ones). Tests read it.
const PidRecord* APP_PID_GetRecord();
// The manual output value (0..1, the output in manual mode; a switch to manual copies the output
// value into it). Set by the controller screens.
void APP_PID_SetManualValue(float value);
float APP_PID_GetManualValue();
// The run-time side byte (PidRecord::output_side: 0 none, 1 first output, 2 second), set by the
// manual adjustment of an output that acts on both sides. Values above 2 are ignored.
void APP_PID_SetOutputSide(std::uint8_t side);

// Start values: direction state 0, no output, integral 0, error ring empty, the working copy of the
// settings cleared and the pulse bookkeeping of the four relays reset (the pulse outputs themselves
// are reset by APP_PULSE_Initialize). Start-up.
void APP_PID_Initialize();
// The relative error e in [-1, 1] of measured against the working settings: full output (+-1)
// beyond the limits L1/H1, the corner percentages P1/P2 at L2/H2, linear in between and towards
// the dead band, 0 inside it. Inconsistent limits (L1 not below SP - |DB|, H1 not above SP + |DB|)
// give 0 and direction state -1; otherwise the direction state becomes 0.
float APP_PID_Gain(float measured);
// One run of controller 0 with the measured value of its source: takes over the stored settings
// (a changed selection of outputs restarts the controller; with unchanged limits a switch to manual
// copies the output into the manual value and a switch to automatic restarts the integral from
// it), then computes the output (hold, manual or the PID law with anti-windup), its side and the
// direction state, and stores |output| as the output value. Nothing for another controller.
void APP_PID_Run(std::uint8_t controller, float measured);
// Drives the controller's relays (pulse length or pulse frequency, by the pulse outputs) and
// current outputs from the output value (the manual value in manual mode) and the output side,
// per the stored settings: relays are controller relays only with a source and a relay output
// type, and every pulse output stops while the relay test is open; the current outputs are left
// alone while the analog-output test is open or their test flag is set. With two controller
// outputs (or split current outputs) each acts only for its side. A pulse-frequency maximum of 0
// stops the output. The main loop runs it on the periodic trigger.
void APP_PID_PulseOutputs();

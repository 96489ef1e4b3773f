/*
 * Drives four PWM channels through the desktop port from a fixed table giving each channel's
 * frequency, resolution, start duty and polarity. VT_PWM_Initialize writes each row's settings
 * once. Both duty setters clamp to the channel's resolution and go through WriteDuty, which
 * inverts the step count when the row's polarity is 0.
 */
#include "vt_pwm.h"

#include <algorithm>

#include "vt_win32_value.h"

namespace {

struct PwmChannelRow {
    std::uint32_t port;
    std::uint32_t pin;
    std::uint32_t selection[2];  // hardware function selections
    std::uint32_t frequency;     // Hz
    std::uint32_t resolution;    // steps of a period
    std::uint32_t initial_duty;
    std::uint32_t polarity;  // 1: the duty cycle is the high time
};

// Rows are indexed by channel number. All four run at 50 Hz with 10000 steps, so one step is
// 1/10000 of a period.
constexpr PwmChannelRow kPwmTable[VT_PWM_CHANNELS] = {
    {.port = 0,
     .pin = 30,
     .selection = {0, 9},
     .frequency = 50,
     .resolution = 10000,
     .initial_duty = 0,
     .polarity = 1},
    {.port = 2,
     .pin = 2,
     .selection = {0, 6},
     .frequency = 50,
     .resolution = 10000,
     .initial_duty = 0,
     .polarity = 1},
    {.port = 1,
     .pin = 18,
     .selection = {0, 5},
     .frequency = 50,
     .resolution = 10000,
     .initial_duty = 0,
     .polarity = 1},
    {.port = 3,
     .pin = 20,
     .selection = {0, 7},
     .frequency = 50,
     .resolution = 10000,
     .initial_duty = 0,
     .polarity = 1},
};

void WriteDuty(std::uint32_t channel, std::uint32_t steps);

}  // namespace

void VT_PWM_Initialize() {
    for (std::uint32_t channel = 0; channel < VT_PWM_CHANNELS; ++channel) {
        const PwmChannelRow& row = kPwmTable[channel];
        VT_WIN32_PWM_SetChannelFrequency(channel, row.frequency);
        VT_WIN32_PWM_SetChannelResolution(channel, row.resolution);
        VT_WIN32_PWM_SetChannelDutycycle(channel, row.initial_duty);
    }
}

void VT_PWM_SetDutyCycle(std::uint32_t channel, std::uint32_t duty) {
    if (channel < VT_PWM_CHANNELS) {
        // Example: 12000 on a channel of resolution 10000 is clamped to 10000, which is full duty.
        WriteDuty(channel, std::min(duty, kPwmTable[channel].resolution));
    }
}

void VT_PWM_SetFloatDutyCycle(std::uint32_t channel, float fraction) {
    if (channel >= VT_PWM_CHANNELS) {
        return;
    }
    const std::uint32_t resolution = kPwmTable[channel].resolution;
    // Single precision, as the firmware computes it (0.7 gives 7000, not 6999).
    const float steps = static_cast<float>(resolution) * fraction;
    // Converting a negative, too large or NaN number to an integer is undefined: clamp first.
    std::uint32_t duty = 0;
    // NaN fails both comparisons and so gives 0, as does any negative fraction.
    if (steps >= static_cast<float>(resolution)) {
        duty = resolution;
    } else if (steps > 0.0f) {
        duty = static_cast<std::uint32_t>(steps);
    }
    WriteDuty(channel, duty);
}

namespace {

void WriteDuty(std::uint32_t channel, std::uint32_t steps) {
    const PwmChannelRow& row = kPwmTable[channel];
    // With polarity 0 the written value is the low time: 2500 requested of 10000 writes 7500.
    // steps never exceeds resolution here, so the subtraction cannot wrap.
    VT_WIN32_PWM_SetChannelDutycycle(channel, row.polarity != 0 ? steps : row.resolution - steps);
}

}  // namespace

// PWM outputs: four channels whose frequency, resolution and duty cycle are simulation values
// (vt_win32_value.h). The channel table also names the port pin and the hardware selections of
// each channel, which the desktop does not use.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t VT_PWM_CHANNELS = 4;

// Writes frequency, resolution and initial duty cycle of each channel into the simulation values.
// Library start-up.
void VT_PWM_Initialize();
// v = min(duty, resolution); the simulation gets v when the channel's polarity flag is set, else
// resolution - v. Channels above 3 are ignored. Any thread outside interrupt context.
void VT_PWM_SetDutyCycle(std::uint32_t channel, std::uint32_t duty);
// v = min(resolution x fraction truncated, resolution) (a negative fraction or NaN counts as 0),
// then the same polarity rule. Channels above 3 are ignored. Any thread outside interrupt context.
void VT_PWM_SetFloatDutyCycle(std::uint32_t channel, float fraction);

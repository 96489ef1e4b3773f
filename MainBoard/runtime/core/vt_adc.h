// Analog inputs: two ADC channels read from the simulation values (vt_win32_value.h) and scaled to
// 10 bits by the channel table {minimum 0.0 V, maximum 3.3 V, initial 0.3 V}. A sampler converts
// the channels in turn every 5 ticks into a sample array that nothing in the system reads.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t VT_ADC_CHANNELS = 2;
inline constexpr std::uint32_t VT_ADC_FULL_SCALE = 1023;

// Writes minimum, maximum and initial value of both channels into the simulation values, clears
// the samples and starts the sampler (an interrupt-level timer, every 5 ticks). Library start-up.
void VT_ADC_Initialize();
// The channel's simulated value divided by the table's (maximum - minimum), times 1023, truncated
// and kept within 0..1023 (a value outside the range counts as its nearer end, NaN as 0); 0 for a
// channel above 1. Any context.
std::uint32_t VT_ADC_GetValue(std::uint32_t channel);
// The channel's simulated value divided by the table's (maximum - minimum); 0 for a channel above
// 1. Any context.
float VT_ADC_GetFloatValue(std::uint32_t channel);
// 1023.
std::uint32_t VT_ADC_GetMaxValue();

// Test back door: the channel's last sample (0 for a channel above 1).
std::uint32_t VT_ADC_GetSample_i(std::uint32_t channel);

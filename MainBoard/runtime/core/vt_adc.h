// Analog inputs: two ADC channels read from the simulation values (vt_win32_value.h) and scaled to
// 10 bits by the channel table {minimum 0.0 V, maximum 3.3 V, initial 0.3 V}. A sampler converts
// the channels in turn every 5 ticks into a sample array that nothing in the system reads.
//
// The sampler's 5-tick grid is fixed at start-up. Its timer element is armed only while a sample
// may differ from the one it replaces: once every channel has been converted since the latest
// input change, the element is disarmed (so an idle tick may sleep); the next input change
// re-arms it for the first grid tick after the change, with the turn advanced past the grid ticks
// that were left out. Every sample taken is the one taken with the element always armed, and the
// array holds the same values at every tick: a sample left out would have repeated the value
// already there.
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
// Test back door: times the sampler's element was armed (start-up and re-arms) since start.
std::uint64_t VT_ADC_GetSamplerArmings_i();
// Test back door: the sampler's element is armed.
bool VT_ADC_IsSamplerArmed_i();

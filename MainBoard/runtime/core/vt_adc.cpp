#include "vt_adc.h"

#include <atomic>
#include <cmath>

#include "vt_timer.h"
#include "vt_win32_value.h"

namespace {

constexpr std::uint32_t kSampleTicks = 5;

struct AdcChannelRow {
    double minimum;  // volts
    double maximum;
    double initial;
};

constexpr AdcChannelRow kAdcTable[VT_ADC_CHANNELS] = {
    {.minimum = 0.0, .maximum = 3.3, .initial = 0.3},
    {.minimum = 0.0, .maximum = 3.3, .initial = 0.3},
};

// Written by the sampler in the tick, read by tests on other threads.
std::atomic<std::uint32_t> g_samples[VT_ADC_CHANNELS];
std::uint32_t g_turn = 0;  // sampler only
VtTimerElement g_sampler;

void Sample();

}  // namespace

void VT_ADC_Initialize() {
    for (std::uint32_t channel = 0; channel < VT_ADC_CHANNELS; ++channel) {
        VT_WIN32_ADC_SetChannelMinimum(channel, kAdcTable[channel].minimum);
        VT_WIN32_ADC_SetChannelMaximum(channel, kAdcTable[channel].maximum);
        VT_WIN32_ADC_SetChannelValue(channel, kAdcTable[channel].initial);
        g_samples[channel].store(0);
    }
    g_turn = 0;
    VT_TIMER_SetTimeout(&g_sampler, Sample, kSampleTicks, true, true);
}

std::uint32_t VT_ADC_GetValue(std::uint32_t channel) {
    if (channel >= VT_ADC_CHANNELS) {
        return 0;
    }
    const AdcChannelRow& row = kAdcTable[channel];
    const double scaled =
        VT_WIN32_ADC_GetChannelValue(channel) / (row.maximum - row.minimum) * VT_ADC_FULL_SCALE;
    // A front end may send any number; the conversion of one outside the range is undefined.
    if (!(scaled > 0.0)) {
        return 0;
    }
    if (scaled >= VT_ADC_FULL_SCALE) {
        return VT_ADC_FULL_SCALE;
    }
    return static_cast<std::uint32_t>(scaled);
}

float VT_ADC_GetFloatValue(std::uint32_t channel) {
    if (channel >= VT_ADC_CHANNELS) {
        return 0.0f;
    }
    const AdcChannelRow& row = kAdcTable[channel];
    return static_cast<float>(VT_WIN32_ADC_GetChannelValue(channel) / (row.maximum - row.minimum));
}

std::uint32_t VT_ADC_GetMaxValue() {
    return VT_ADC_FULL_SCALE;
}

std::uint32_t VT_ADC_GetSample_i(std::uint32_t channel) {
    return channel < VT_ADC_CHANNELS ? g_samples[channel].load() : 0;
}

namespace {

// Interrupt level: one channel per expiry, in turn.
void Sample() {
    g_samples[g_turn].store(VT_ADC_GetValue(g_turn));
    g_turn = (g_turn + 1) % VT_ADC_CHANNELS;
}

}  // namespace

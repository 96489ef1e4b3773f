#include "vt_adc.h"

#include <atomic>
#include <cmath>
#include <thread>

#include "vt_timer.h"
#include "vt_win32_section.h"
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

// Who may touch the sampler's element: a writer's thread that finds it disarmed claims it
// (kDisarmed -> kArming) before arming it, so two writers, or a writer and a start-up, never arm
// it at once; the tick disarms it only from kArmed.
enum class SamplerState : std::uint8_t { kDisarmed, kArming, kArmed };

// Written by the sampler in the tick, read by tests on other threads.
std::atomic<std::uint32_t> g_samples[VT_ADC_CHANNELS];
// Input changes so far: bumped by the writer after the new value is stored.
std::atomic<std::uint32_t> g_changes{0};
std::atomic<SamplerState> g_state{SamplerState::kDisarmed};
std::atomic<std::uint64_t> g_armings{0};
// Sampler bookkeeping: the tick, or the thread that holds the element (kArming) inside the global
// critical section.
std::uint32_t g_turn = 0;
std::uint32_t g_last_grid = 0;  // serviced tick of the last grid point (a sample or the start)
std::uint32_t g_sampled_change[VT_ADC_CHANNELS] = {};  // g_changes at the channel's last sample
VtTimerElement g_sampler;

void Sample();
void OnInputChanged(std::uint32_t channel);

// Waits until no writer is arming the element, then holds it. Start-up thread.
void ClaimSampler() {
    for (;;) {
        SamplerState state = g_state.load();
        if (state != SamplerState::kArming &&
            g_state.compare_exchange_weak(state, SamplerState::kArming)) {
            return;
        }
        std::this_thread::yield();
    }
}

}  // namespace

void VT_ADC_Initialize() {
    ClaimSampler();
    VT_TIMER_CancelTimeout(&g_sampler);
    VT_WIN32_ADC_SetValueChangeHook(OnInputChanged);
    for (std::uint32_t channel = 0; channel < VT_ADC_CHANNELS; ++channel) {
        VT_WIN32_ADC_SetChannelMinimum(channel, kAdcTable[channel].minimum);
        VT_WIN32_ADC_SetChannelMaximum(channel, kAdcTable[channel].maximum);
        VT_WIN32_ADC_SetChannelValue(channel, kAdcTable[channel].initial);
        g_samples[channel].store(0);
    }
    {
        vantor::GlobalCriticalSection lock;
        // Every channel is converted at least once, whatever changes.
        const std::uint32_t changes = g_changes.load();
        for (std::uint32_t& sampled : g_sampled_change) {
            sampled = changes - 1;
        }
        g_turn = 0;
        g_last_grid = VT_TIMER_GetServicedTicks();
        VT_TIMER_SetTimeout(&g_sampler, Sample, kSampleTicks, true, true);
        g_armings.fetch_add(1);
        g_state.store(SamplerState::kArmed);
    }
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

std::uint64_t VT_ADC_GetSamplerArmings_i() {
    return g_armings.load();
}

bool VT_ADC_IsSamplerArmed_i() {
    return g_state.load() == SamplerState::kArmed;
}

namespace {

// Interrupt level: one channel per expiry, in turn; disarms once every channel holds a sample
// taken after the latest input change.
void Sample() {
    // The count before the value: a change that lands in between is converted again later.
    const std::uint32_t changes = g_changes.load();
    g_samples[g_turn].store(VT_ADC_GetValue(g_turn));
    g_sampled_change[g_turn] = changes;
    g_turn = (g_turn + 1) % VT_ADC_CHANNELS;
    g_last_grid = VT_TIMER_GetServicedTicks();
    for (std::uint32_t sampled : g_sampled_change) {
        if (sampled != changes) {
            return;
        }
    }
    SamplerState armed = SamplerState::kArmed;
    if (g_state.compare_exchange_strong(armed, SamplerState::kDisarmed)) {
        VT_TIMER_CancelTimeout(&g_sampler);
    }
}

// The value store's change hook, on the writer's thread: counts the change and, when the sampler
// rests, arms it for the first grid tick after now. Ticks whose time has come but that the ticker
// still holds back count as past: their samples were due before the change.
void OnInputChanged(std::uint32_t /*channel*/) {
    g_changes.fetch_add(1);
    vantor::GlobalCriticalSection lock;
    SamplerState disarmed = SamplerState::kDisarmed;
    if (!g_state.compare_exchange_strong(disarmed, SamplerState::kArming)) {
        return;  // armed: the next expiry sees the new count
    }
    const std::uint32_t serviced = VT_TIMER_GetServicedTicks();
    const std::uint32_t now = VT_TIMER_GetSystemTime();
    const std::uint32_t steps = (now - g_last_grid) / kSampleTicks + 1;
    const std::uint32_t next = g_last_grid + steps * kSampleTicks;
    // The grid ticks left out each took a channel in turn.
    g_turn = (g_turn + (steps - 1) % VT_ADC_CHANNELS) % VT_ADC_CHANNELS;
    VT_TIMER_SetPeriodicTimeoutFrom(&g_sampler, Sample, next - serviced, kSampleTicks);
    g_armings.fetch_add(1);
    g_state.store(SamplerState::kArmed);
}

}  // namespace

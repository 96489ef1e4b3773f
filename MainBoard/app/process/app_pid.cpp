/*
 * Runs one closed-loop controller (index 0) and drives its pulse relays and current outputs.
 * APP_PID_Run first copies the stored settings into the working copy, either handing over or
 * starting over when they changed. It then finds y from one of three sources: the hold behaviour,
 * the manual value, or APP_PID_Gain's piecewise-linear error fed through the law in
 * APP_PID_Update. After anti-windup it maps y onto the selected output side and keeps |y| in
 * output_value. APP_PID_PulseOutputs reads that value and the side together with the stored
 * settings, and turns them into APP_PULSE on/off lengths per relay or into currents for the analog
 * outputs. APP_PID_Initialize has to run first, because it points both records at their settings.
 */
#include "app_pid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app_aout.h"
#include "app_filter.h"
#include "app_hold.h"
#include "app_main_services.h"
#include "app_pulse.h"
#include "app_relay.h"

namespace {

constexpr std::uint8_t kSourceNone = 0xFF;
constexpr std::uint8_t kModeManual = 1;
constexpr std::uint8_t kTypePulseLength = 0;
constexpr std::uint8_t kTypePulseFrequency = 1;
constexpr std::uint8_t kTypeAnalog = 2;
constexpr std::uint8_t kHoldZero = 0;
constexpr std::uint8_t kHoldKeep = 1;
constexpr std::int32_t kNoOutput = -1;
constexpr std::int32_t kPositiveOutput = 0;
constexpr std::int32_t kNegativeOutput = 1;
// A gain below this turns the law off: APP_PID_Update returns 0 and sets no output direction.
constexpr float kGainOff = 9e-5f;
constexpr float kNoIntegral = 0.009f;  // |Tn| below: no integral
// A span shorter than this counts as a zero-length segment in APP_PID_Gain.
constexpr float kSegmentEpsilon = 1e-29f;
// |y| at or below this counts as no output.
constexpr float kOutputEpsilon = 5e-4f;
constexpr float kPercentEpsilon = 1e-12f;
constexpr float kSecondsPerMinute = 60.0f;
// Number of samples the derivative trend uses once the ring holds them, and also the count from
// which the integral stops re-summing the ring.
constexpr std::uint32_t kLawSamples = 7;
constexpr float kPulseOnMs = 250.0f;  // pulse-frequency on time
// The pulse-frequency run counter goes from this value back to 2, never to 1, so it configures
// only on the first pass after a stop.
constexpr std::uint32_t kRunCounterWrap = 10000;
constexpr std::uint32_t kRunCounterRestart = 2;
constexpr float kAnalogSpan420 = 16.0f;
constexpr float kAnalogSpan020 = 20.0f;
constexpr float kAnalogLow420 = 4.0f;
constexpr float kMaxTicks = 4.0e9f;  // below 2^32

struct Controller {
    // Copy of g_settings, taken on each run after comparing the two.
    PidSettings working;
    // Its settings point at working, and comparison's at g_settings, so running SelectOutput on
    // both compares the old and the new output choice.
    PidRecord record;      // over the working copy
    PidRecord comparison;  // over the stored settings
    // Committed integral; tentative holds this run's candidate, which is adopted only when
    // anti-windup allows it.
    float integral;
    float tentative;
    float segment_span;
    float output_value;  // |y|
    float manual_value;
    // The error that seeds the integral on the next reset, so the first automatic output matches
    // the last manual one.
    float bumpless_preset;
    // When non-zero, APP_PID_Update empties the ring and seeds the integral.
    std::uint8_t reset;
    FilterRing errors;
};

// What the pulse outputs of relay 1-4 were last given.
struct RelayPulseState {
    // c as last driven; it decides between configure, change and doing nothing.
    float percent;
    float period_s;
    std::uint32_t run_counter;
};

Controller g_pid;
PidSettings g_settings;
RelayPulseState g_pulse_state[APP_RELAY_COUNT];

std::uint8_t RelayOf(const PidSettings& settings, std::uint8_t output);
std::uint8_t APP_PID_SelectOutput(PidRecord& record);
void APP_PID_SyncSettings();
bool LimitsUnchanged(const PidSettings& a, const PidSettings& b);
float APP_PID_Update(float error);
float Newest(std::uint32_t age);
float SplitInverse(float y);
float BackMappedError(float magnitude);
float ApplySide(float y, std::uint8_t selected);
bool RelayTestActive();
void DriveRelay(const PidSettings& settings, std::uint8_t relay);
void DriveAnalogOutputs(const PidSettings& settings);

}  // namespace

PidSettings* APP_PID_GetSettings() {
    return &g_settings;
}

// Only controller 0 exists; any other number is ignored.
void APP_PID_SetOutputValue(std::uint8_t controller, float value) {
    if (controller == 0) {
        g_pid.output_value = value;
    }
}

float APP_PID_GetOutputValue(std::uint8_t controller) {
    return controller == 0 ? g_pid.output_value : 0.0f;
}

const PidRecord* APP_PID_GetRecord() {
    return &g_pid.record;
}

void APP_PID_SetManualValue(float value) {
    g_pid.manual_value = value;
}

float APP_PID_GetManualValue() {
    return g_pid.manual_value;
}

void APP_PID_SetOutputSide(std::uint8_t side) {
    // Sides are 0 none, 1 and 2; larger values are ignored.
    if (side <= 2) {
        g_pid.record.output_side = side;
    }
}

void APP_PID_Initialize() {
    g_pid.working = PidSettings{};
    g_pid.record = {.direction_state = kPositiveOutput,
                    .selected_output = 0,
                    .output_side = 0,
                    .settings = &g_pid.working};
    g_pid.comparison = {.direction_state = kPositiveOutput,
                        .selected_output = 0,
                        .output_side = 0,
                        .settings = &g_settings};
    g_pid.integral = 0.0f;
    g_pid.tentative = 0.0f;
    g_pid.segment_span = 0.0f;
    g_pid.output_value = 0.0f;
    g_pid.manual_value = 0.0f;
    g_pid.bumpless_preset = 0.0f;
    g_pid.reset = 0;
    APP_FILTER_ResetRing(&g_pid.errors);
    for (RelayPulseState& state : g_pulse_state) {
        // period_s starts at -1, so a first pulse-length pass with a non-negative period differs
        // and configures.
        state = {.percent = 0.0f, .period_s = -1.0f, .run_counter = 0};
    }
}

// Maps measurement x to an error in -1..1. It is 0 inside the dead band around the set point.
// Below the band it rises linearly to low_output_percent / 100 at the low corner and to 1 at the
// low limit, and is clamped beyond that. The high side reaches high_output_percent / 100 at its
// corner and -1 at the high limit. Example: set point 7, dead band 0.1, low corner 6, low limit 5,
// low percent 50: x 6.45 gives 0.25 and x 5.5 gives 0.75.
float APP_PID_Gain(float x) {
    const PidSettings& s = g_pid.working;
    const float low_band = s.set_point - std::fabs(s.dead_band);
    const float high_band = s.set_point + std::fabs(s.dead_band);
    std::int32_t& direction = g_pid.record.direction_state;
    float e = 0.0f;
    float span = 0.0f;
    if (x < low_band) {
        // A limit inside the band leaves no room for a segment, which gives no output direction
        // and error 0.
        if (low_band <= s.low_limit) {
            direction = kNoOutput;
            return 0.0f;
        }
        if (x < s.low_corner) {
            span = s.low_corner - s.low_limit;
            // For a degenerate span the outer segment gives the full error and the inner one gives
            // 0.
            e = std::fabs(span) < kSegmentEpsilon
                    ? 1.0f
                    : (s.low_output_percent * 0.01f - 1.0f) * (x - s.low_limit) / span + 1.0f;
        } else {
            span = s.low_corner - low_band;
            e = std::fabs(span) < kSegmentEpsilon
                    ? 0.0f
                    : (x - low_band) * s.low_output_percent * 0.01f / span;
        }
    } else if (x > high_band) {
        if (s.high_limit <= high_band) {
            direction = kNoOutput;
            return 0.0f;
        }
        if (x > s.high_corner) {
            span = s.high_corner - s.high_limit;
            e = std::fabs(span) < kSegmentEpsilon
                    ? -1.0f
                    : (s.high_output_percent * 0.01f + 1.0f) * (x - s.high_limit) / span - 1.0f;
        } else {
            span = s.high_corner - high_band;
            e = std::fabs(span) < kSegmentEpsilon
                    ? 0.0f
                    : (x - high_band) * s.high_output_percent * 0.01f / span;
        }
    }
    // Every other case, the dead band included, sets the positive direction even for a negative
    // error. Here it only lets APP_PID_Update run the law; Run later sets the direction from the
    // sign of y.
    direction = kPositiveOutput;
    g_pid.segment_span = std::fabs(span);
    return std::min(std::max(e, -1.0f), 1.0f);
}

void APP_PID_Run(std::uint8_t controller, float measured) {
    if (controller != 0) {
        return;
    }
    // The sync runs first, so this run uses the stored settings and the record's fresh selection.
    APP_PID_SyncSettings();
    const PidSettings& s = g_pid.working;
    PidRecord& record = g_pid.record;
    const bool manual = s.mode == kModeManual;
    // In manual mode b keeps the selection the sync made from the working copy as it was before
    // the copy; automatic mode selects again from the new settings.
    const std::uint8_t b = manual ? record.selected_output : APP_PID_SelectOutput(record);
    const float last_output = g_pid.output_value;
    float y = 0.0f;
    // Under hold, hold-zero clears the integral, the ring and the manual value and leaves y at 0.
    // Hold-keep finds the y that ApplySide turns back into the last output, requests a reset and
    // puts the matching error into the ring. Any other behaviour gives y 0 with nothing cleared.
    if (APP_HOLD_GetPidFlag() != 0) {
        if (s.hold_behaviour == kHoldZero) {
            g_pid.integral = 0.0f;
            APP_FILTER_ResetRing(&g_pid.errors);
            if (manual) {
                g_pid.manual_value = 0.0f;
            }
        } else if (s.hold_behaviour == kHoldKeep) {
            // The output before the side is applied that gives the last output again.
            const float signed_output = record.output_side == 2 ? -last_output : last_output;
            y = SplitInverse(signed_output);
            g_pid.reset = 1;
            const FilterSample sample{
                .noise_floor = 0.0f, .value = BackMappedError(last_output), .flag = 1, .mode = 0};
            APP_FILTER_AddSample(&g_pid.errors, &sample);
        }
    } else if (manual) {
        y = g_pid.manual_value;
        g_pid.output_value = 0.0f;
        // output_value is overwritten with |y| at the end anyway; the preset makes the later
        // switch back to automatic bumpless.
        g_pid.bumpless_preset = BackMappedError(g_pid.manual_value);
    } else {
        const float u = APP_PID_Update(APP_PID_Gain(measured));
        y = record.direction_state == kNoOutput ? 0.0f : u * s.gain;
        // Anti-windup: the tentative integral is adopted only when |y| is not above 1 and y does
        // not push against a single selected side. With split set, pushing against the side does
        // not block it.
        const bool against_side = (record.selected_output == 2 && y >= 0.0f) ||
                                  (record.selected_output == 1 && y <= 0.0f);
        if (std::fabs(y) <= 1.0f && !(against_side && s.split == 0)) {
            g_pid.integral = g_pid.tentative;
        }
    }
    // A Tn below 0.009 min means no integral at all, whichever branch ran.
    if (std::fabs(s.tn_min) < kNoIntegral) {
        g_pid.integral = 0.0f;
    }
    // Example: with output 1 selected and split current, y 0.5 becomes 0.75.
    y = ApplySide(std::min(std::max(y, -1.0f), 1.0f), record.selected_output);
    // A result within ±0.0005 counts as no output: y becomes 0 and the selection reverts to b.
    if (y > kOutputEpsilon) {
        record.direction_state = kPositiveOutput;
    } else if (y < -kOutputEpsilon) {
        record.direction_state = kNegativeOutput;
    } else {
        record.direction_state = kNoOutput;
        record.selected_output = b;
        y = 0.0f;
    }
    g_pid.output_value = std::fabs(y);
}

void APP_PID_PulseOutputs() {
    // Uses the stored settings, not the working copy that Run keeps.
    const PidSettings& s = g_settings;
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        DriveRelay(s, relay);
    }
    DriveAnalogOutputs(s);
}

namespace {

// Relay 1-4 of controller output 0-1; 0 for none or a stored number outside 1-4.
std::uint8_t RelayOf(const PidSettings& settings, std::uint8_t output) {
    const std::uint8_t relay = settings.relay[output];
    return relay >= 1 && relay <= APP_RELAY_COUNT ? relay : 0;
}

// 1 or 2 when exactly that controller output is set for the output type, else 0.
std::uint8_t APP_PID_SelectOutput(PidRecord& record) {
    const PidSettings& s = *record.settings;
    // only(a, b) is true when output a is set and b is not, looking at the analog outputs for the
    // analog type and at the relays for the two pulse types. Both set or neither set gives 0.
    const auto only = [&](std::uint8_t a, std::uint8_t b) {
        return (s.analog_output[a] != 0 && s.analog_output[b] == 0 &&
                s.output_type == kTypeAnalog) ||
               (RelayOf(s, a) != 0 && RelayOf(s, b) == 0 &&
                (s.output_type == kTypePulseLength || s.output_type == kTypePulseFrequency));
    };
    record.selected_output = only(0, 1) ? 1 : only(1, 0) ? 2 : 0;
    return record.selected_output;
}

void APP_PID_SyncSettings() {
    // Selections from the old working copy and from the stored settings; both calls also write the
    // records' selected_output.
    const std::uint8_t working = APP_PID_SelectOutput(g_pid.record);
    const std::uint8_t stored = APP_PID_SelectOutput(g_pid.comparison);
    if (working == stored) {
        // A mode switch on its own hands over: into manual the manual value starts at the last
        // output, and into automatic the next update reseeds the integral from the preset. A
        // changed selection instead starts the controller over from zero.
        if (LimitsUnchanged(g_pid.working, g_settings) && g_pid.working.mode != g_settings.mode) {
            if (g_settings.mode == kModeManual) {
                g_pid.manual_value = g_pid.output_value;
            } else {
                g_pid.reset = 1;
            }
        }
    } else {
        g_pid.integral = 0.0f;
        g_pid.output_value = 0.0f;
        APP_FILTER_ResetRing(&g_pid.errors);
    }
    g_pid.working = g_settings;
}

bool LimitsUnchanged(const PidSettings& a, const PidSettings& b) {
    return a.set_point == b.set_point && a.dead_band == b.dead_band && a.low_limit == b.low_limit &&
           a.high_limit == b.high_limit && a.low_corner == b.low_corner &&
           a.high_corner == b.high_corner && a.low_output_percent == b.low_output_percent &&
           a.high_output_percent == b.high_output_percent && a.split == b.split;
}

// The PID law on the error ring; the tentative integral waits for the run's anti-windup.
float APP_PID_Update(float e) {
    const PidSettings& s = g_pid.working;
    if (s.gain < kGainOff) {
        g_pid.record.direction_state = kNoOutput;
        return 0.0f;
    }
    if (g_pid.record.direction_state == kNoOutput) {
        return 0.0f;
    }
    // Tn converted from minutes to seconds.
    const float reset_s = s.tn_min * kSecondsPerMinute;
    if (g_pid.reset != 0) {
        APP_FILTER_ResetRing(&g_pid.errors);
        g_pid.reset = 0;
        // Seeded so that the first update returns the preset. With one sample the candidate equals
        // this seed, and Newest(0) + (preset - e) = preset. Example: preset 0.4, error 0.1, Tn 2
        // min: the integral is 0.3 x 120 = 36, and 0.1 + 36 / 120 = 0.4, plus the derivative term.
        g_pid.integral = (g_pid.bumpless_preset - e) * reset_s;
    }
    const FilterSample sample{.noise_floor = 0.0f, .value = e, .flag = 1, .mode = 0};
    APP_FILTER_AddSample(&g_pid.errors, &sample);
    const std::uint32_t n = g_pid.errors.count;
    g_pid.tentative = g_pid.integral;
    float trend = 0.0f;
    // While fewer than 7 samples are held, the candidate adds the samples of ages 0 to n - 2, all
    // but the oldest. From 7 on only the newest error is added, and the trend uses the 7 newest
    // samples.
    if (n < kLawSamples) {
        for (std::uint32_t age = 0; n > 1 && age + 1 < n; ++age) {
            g_pid.tentative += Newest(age);
        }
        trend = APP_FILTER_GetTrend(&g_pid.errors, n);
    } else {
        g_pid.tentative += e;
        trend = APP_FILTER_GetTrend(&g_pid.errors, kLawSamples);
    }
    // Derivative term: the ring's trend times Tv converted from minutes to seconds.
    const float rate = trend * s.tv_min * kSecondsPerMinute;
    // Without integral action the integral is cleared, so the later anti-windup adopts 0.
    if (std::fabs(s.tn_min) < kNoIntegral) {
        g_pid.integral = 0.0f;
        g_pid.tentative = 0.0f;
        return Newest(0) + rate;
    }
    return Newest(0) + g_pid.tentative / reset_s + rate;
}

// The error ring's sample of the given age (0 newest); 0 beyond what it holds.
float Newest(std::uint32_t age) {
    const FilterRing& ring = g_pid.errors;
    if (age >= ring.count) {
        return 0.0f;
    }
    // write_index is the next slot to be written, so age 0 is the slot before it, wrapping round
    // the ring.
    const std::uint32_t index =
        (ring.write_index + FILTER_RING_SAMPLES - 1 - age) % FILTER_RING_SAMPLES;
    return ring.samples[index];
}

// The controller output before a split current output maps it onto its side.
float SplitInverse(float y) {
    const PidSettings& s = g_pid.working;
    if (s.output_type != kTypeAnalog || s.split == 0) {
        return y;
    }
    // Inverse of ApplySide's split map: side 1 maps v to 2v - 1 and side 2 maps v to 2v + 1.
    // Example: 0.75 on side 1 gives 0.5, which ApplySide turns back into 0.75.
    if (g_pid.record.selected_output == 2) {
        return y * 2.0f + 1.0f;
    }
    if (g_pid.record.selected_output == 1) {
        return y * 2.0f - 1.0f;
    }
    return y;
}

// The error that reproduces an output of this magnitude on the current side.
float BackMappedError(float magnitude) {
    const PidSettings& s = g_pid.working;
    if (s.gain < kGainOff) {
        return 0.0f;
    }
    // Side 2 outputs are negative; dividing by the gain undoes u x gain, and the result is clamped
    // to the error range.
    const float signed_output = g_pid.record.output_side == 2 ? -magnitude : magnitude;
    return std::min(std::max(SplitInverse(signed_output) / s.gain, -1.0f), 1.0f);
}

// Maps y onto the side of the selected output and records the side.
float ApplySide(float y, std::uint8_t selected) {
    const bool split = g_pid.working.output_type == kTypeAnalog && g_pid.working.split != 0;
    PidRecord& record = g_pid.record;
    if (selected == 2) {
        record.output_side = 2;
        // With split, -1..1 is mapped onto -1..0 for side 2 or 0..1 for side 1; without split the
        // wrong sign is cut to 0.
        return split ? (y - 1.0f) * 0.5f : std::min(y, 0.0f);
    }
    if (selected == 1) {
        record.output_side = 1;
        return split ? (y + 1.0f) * 0.5f : std::max(y, 0.0f);
    }
    // With no selection the side follows the sign of y, and is 0 for exactly 0.
    record.output_side = y < 0.0f ? 2 : y == 0.0f ? 0 : 1;
    return y;
}

bool RelayTestActive() {
    const auto active = APP_MAIN_GetServices().relay_test_is_active;
    // A missing service counts as no test running.
    return active != nullptr && active() == 1;
}

// The percentage 0..100 for the controller output `which` (0 or 1): with both outputs in use
// (or split) each acts only for its side.
float OutputPercent(const PidSettings& s, bool both, std::uint8_t which) {
    // With both outputs in use, output 0 gives 0 while the side is 2 and output 1 gives 0 while
    // the side is 1.
    if (both) {
        const std::uint8_t side = g_pid.record.output_side;
        if ((which == 0 && side == 2) || (which == 1 && side == 1)) {
            return 0.0f;
        }
    }
    const float value = s.mode == kModeManual ? g_pid.manual_value : g_pid.output_value;
    // Example: an output of 0.5 gives 50.
    return std::min(std::max(100.0f * value, 0.0f), 100.0f);
}

struct PulseLengths {
    std::uint32_t on_ticks;
    std::uint32_t off_ticks;
};

// The whole part of ms, within 0..kMaxTicks (a period of a tiny frequency would not fit).
std::uint32_t WholeTicks(float ms) {
    // This test also catches NaN, since every comparison with NaN is false.
    if (!(ms > 0.0f)) {
        return 0;
    }
    return ms >= kMaxTicks ? static_cast<std::uint32_t>(kMaxTicks) : static_cast<std::uint32_t>(ms);
}

// Lengths in 1 ms ticks of one period. A pulse-frequency pulse of 250 ms that would not be shorter
// than the period takes half of it instead, so the pulses keep their frequency.
PulseLengths Lengths(std::uint8_t type, float duty, float period_s) {
    const std::uint32_t period_ticks = WholeTicks(period_s * 1000.0f);
    std::uint32_t on_ticks = WholeTicks(duty * period_s * 1000.0f);
    // Example: at 5 pulses/s the period is 200 ms; duty 1.25 would give 250 ms on, so on and off
    // become 100 ms each.
    if (type == kTypePulseFrequency && on_ticks >= period_ticks) {
        on_ticks = period_ticks / 2;
    }
    // Keeps the off ticks from going below zero.
    on_ticks = std::min(on_ticks, period_ticks);
    return {.on_ticks = on_ticks, .off_ticks = period_ticks - on_ticks};
}

void StopPulses(std::uint8_t relay) {
    // Relay numbers 1-4 map to pulse outputs 0-3; resetting the counter makes the next
    // pulse-frequency pass configure again.
    APP_PULSE_Disable(static_cast<std::uint8_t>(relay - 1));
    g_pulse_state[relay - 1].run_counter = 0;
}

void DriveRelay(const PidSettings& s, std::uint8_t relay) {
    const std::uint8_t relay_1 = RelayOf(s, 0);
    const std::uint8_t relay_2 = RelayOf(s, 1);
    // Only a pulse-type controller with a source drives the relays it names; every other relay is
    // stopped on each pass.
    const bool controller_relay = s.source != kSourceNone && s.output_type != kTypeAnalog &&
                                  (relay_1 == relay || relay_2 == relay);
    if (!controller_relay || RelayTestActive() ||
        (s.output_type == kTypePulseFrequency && s.max_pulse_frequency == 0)) {
        StopPulses(relay);
        return;
    }
    // which is 0 for the first controller relay and 1 otherwise; both counts only when both relays
    // are set.
    const float c = OutputPercent(s, relay_1 != 0 && relay_2 != 0, relay_1 == relay ? 0 : 1);
    float duty = c / 100.0f;
    float period_s = static_cast<float>(s.pulse_period_s);
    if (s.output_type == kTypePulseFrequency) {
        // The maximum rate per minute, converted to pulses per second and scaled by c. Example:
        // 120 /min at c 50 gives 1 Hz, a 1 s period with 250 ms on and 750 ms off. At c 0 the
        // period is that of the full rate and the duty is 0.
        float f = static_cast<float>(s.max_pulse_frequency) / kSecondsPerMinute;
        if (std::fabs(c) <= kPercentEpsilon) {
            duty = 0.0f;
        } else {
            f = c / 100.0f * f;
            duty = kPulseOnMs / (1000.0f / f);
        }
        period_s = 1.0f / f;
    }
    const PulseLengths lengths = Lengths(s.output_type, duty, period_s);
    const auto output = static_cast<std::uint8_t>(relay - 1);
    RelayPulseState& state = g_pulse_state[output];
    // Pulse length: the output is reconfigured when the period changed and retimed when only c
    // changed.
    if (s.output_type == kTypePulseLength) {
        state.run_counter = 0;
        if (period_s != state.period_s) {
            APP_PULSE_Configure(output, lengths.on_ticks, lengths.off_ticks);
        } else if (c != state.percent) {
            APP_PULSE_Change(output, lengths.on_ticks, lengths.off_ticks);
        }
    } else {
        // Pulse frequency: the output is configured on the first pass after a stop (counter 1),
        // then retimed whenever c or the period changes.
        state.run_counter =
            state.run_counter >= kRunCounterWrap ? kRunCounterRestart : state.run_counter + 1;
        if (state.run_counter == 1) {
            APP_PULSE_Configure(output, lengths.on_ticks, lengths.off_ticks);
        } else if (c != state.percent || period_s != state.period_s) {
            APP_PULSE_Change(output, lengths.on_ticks, lengths.off_ticks);
        }
    }
    const RelayConfig* config = APP_RELAY_GetConfig(relay);
    // Enabled on every pass with the relay's inversion, which is 0 when the relay has no
    // configuration.
    APP_PULSE_Enable(output, config != nullptr ? config->inverted : 0);
    state.percent = c;
    state.period_s = period_s;
}

void DriveAnalogOutputs(const PidSettings& s) {
    if (s.output_type != kTypeAnalog || s.source == kSourceNone) {
        return;
    }
    const auto aout_test = APP_MAIN_GetServices().aout_test_is_active;
    if (aout_test != nullptr && aout_test() == 1) {
        return;
    }
    // With split set, both counts even with a single output, so each output acts only for its
    // side.
    const bool both = (s.analog_output[0] != 0 && s.analog_output[1] != 0) || s.split != 0;
    for (std::uint8_t number = 1; number <= APP_AOUT_COUNT; ++number) {
        const std::uint8_t output = number - 1;
        if (APP_AOUT_GetTestFlag(output) != 0) {
            continue;
        }
        // The first controller output that names this analog output wins.
        for (std::uint8_t which = 0; which < APP_PID_OUTPUTS; ++which) {
            if (s.analog_output[which] != number) {
                continue;
            }
            const float c = OutputPercent(s, both, which);
            // A range byte other than 0 counts as 4-20 mA.
            const float current = s.analog_range[which] == 0
                                      ? c * 0.01f * kAnalogSpan020
                                      : c * 0.01f * kAnalogSpan420 + kAnalogLow420;
            // Example: c 50 gives 10 mA for range 0 and 12 mA for any other range.
            APP_AOUT_WriteCurrent(output, current);
            break;
        }
    }
}

}  // namespace

/*
 * Drives the analog outputs. APP_AOUT_Update runs UpdateOutput for each output; it picks a current
 * from the test, calibration, controller, hold, alarm and measurement state. APP_AOUT_WriteCurrent
 * then turns that current into a duty through the output's duty-range calibration record. The
 * current and duty are kept in atomics so the front end can read them from its own thread. In
 * two-range mode, the value range in use is signalled by switching the relay assigned to the
 * output. APP_AOUT_Initialize clears the test, calibration and alarm flags.
 */
#include "app_aout.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "app_data.h"
#include "app_hold.h"
#include "app_main_services.h"
#include "app_pid.h"
#include "app_relay.h"

namespace {

// A source number packs a channel and a slot: the channel is source / 4 and the slot is source %
// 4, so source 6 is channel 1, slot 2.
constexpr std::uint8_t kSlotsPerChannel = 4;
constexpr std::uint8_t kAlarmModeNone = 0;
constexpr std::uint8_t kAlarmModeLow = 1;
constexpr std::uint8_t kHoldFollow = 0;
constexpr std::uint8_t kHoldFixedCurrent = 2;
constexpr float kLowCurrent420 = 4.0f;
// A max within this distance of zero counts as zero, and the output falls back to a fixed current
// instead of using the ratio.
constexpr float kLogMaxEpsilon = 1e-12f;
constexpr float kMostDrivenCurrent = 22.0f;  // the current a driven count shows at most

AoutConfig g_config[APP_AOUT_COUNT];
// Indexed [range][output], while APP_AOUT_GetCalibration takes its arguments in the order (output,
// range).
AoutCalRecord g_calibration[APP_AOUT_RANGE_COUNT][APP_AOUT_COUNT];
// Read by the front end's dialog thread.
std::atomic<float> g_currents[APP_AOUT_COUNT];
std::atomic<float> g_duties[APP_AOUT_COUNT];
std::uint8_t g_test_flags[APP_AOUT_COUNT];
std::uint8_t g_cal_active[APP_AOUT_COUNT];
std::uint8_t g_alarm_flags[AOUT_ALARM_POSITIONS];

enum class RangeRelay : std::uint8_t { kOff, kOn };

bool RelayTestActive();
void SwitchRangeRelay(std::uint8_t relay, RangeRelay want);
bool ControllerDrives(std::uint8_t number);
bool AlarmFlagged(const AoutConfig& config);
void UpdateOutput(std::uint8_t output);
float LogarithmicCurrent(float value, const AoutConfig& config, float low_current);

}  // namespace

AoutConfig* APP_AOUT_GetConfig(std::uint8_t output) {
    return output < APP_AOUT_COUNT ? &g_config[output] : nullptr;
}

AoutCalRecord* APP_AOUT_GetCalibration(std::uint8_t output, std::uint8_t range) {
    return output < APP_AOUT_COUNT && range < APP_AOUT_RANGE_COUNT ? &g_calibration[range][output]
                                                                   : nullptr;
}

void APP_AOUT_SetCurrent(std::uint8_t output, float milliamps) {
    if (output < APP_AOUT_COUNT) {
        g_currents[output].store(milliamps, std::memory_order_relaxed);
    }
}

float APP_AOUT_GetCurrent(std::uint8_t output) {
    return output < APP_AOUT_COUNT ? g_currents[output].load(std::memory_order_relaxed) : 0.0f;
}

float APP_AOUT_GetDuty(std::uint8_t output) {
    return output < APP_AOUT_COUNT ? g_duties[output].load(std::memory_order_relaxed) : 0.0f;
}

void APP_AOUT_WriteCurrent(std::uint8_t output, float milliamps) {
    if (output >= APP_AOUT_COUNT) {
        return;
    }
    const AoutCalRecord& cal = g_calibration[APP_AOUT_DUTY_RANGE][output];
    // The duty falls as the current rises: with gain 0.04 and offset 0, 10 mA gives 1 - 0.4 = 0.6.
    // The duty is clamped to 0-1, but the requested current is stored as given.
    const float duty = std::min(std::max(1.0f - (milliamps * cal.gain + cal.offset), 0.0f), 1.0f);
    g_currents[output].store(milliamps, std::memory_order_relaxed);
    g_duties[output].store(duty, std::memory_order_relaxed);
}

void APP_AOUT_Update() {
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        UpdateOutput(output);
    }
}

// Maps a measured value onto the output's current range. With no config, the highest current is
// returned. The result is always held between the mode's lowest current and AOUT_HIGHEST_MA.
float APP_AOUT_ComputeCurrent(std::uint8_t relay, float value, const AoutConfig* config) {
    if (config == nullptr) {
        return AOUT_HIGHEST_MA;
    }
    const float low_current = config->four_to_20 != 0 ? kLowCurrent420 : 0.0f;
    float current = 0.0f;
    if (config->range_type == AOUT_RANGE_LOGARITHMIC) {
        current = LogarithmicCurrent(value, *config, low_current);
    } else {
        float v_low = config->min;
        float i_low = low_current;
        float v_high = config->max;
        float i_high = AOUT_SPAN_END_MA;
        // Bilinear mode splits the range at mid. The mid current is halfway along the span: 12 mA
        // when the span runs from 4 to 20. Values below mid map from min to mid, and the rest map
        // from mid to max.
        if (config->range_type == AOUT_RANGE_BILINEAR) {
            const float mid_current = (low_current + AOUT_SPAN_END_MA) * 0.5f;
            if (config->mid > value) {
                v_high = config->mid;
                i_high = mid_current;
            } else {
                v_low = config->mid;
                i_low = mid_current;
            }
        } else if (config->range_type == AOUT_RANGE_TWO_RANGES) {
            // The first range ends at the smaller of max and max1, and the second range uses the
            // larger one from the same min. For example, with max 10 and max1 100, a value of 50
            // scales against 100 and the relay is switched on.
            const float first_end = std::min(config->max, config->max1);
            if (value <= first_end) {
                v_high = first_end;
                SwitchRangeRelay(relay, RangeRelay::kOff);
            } else {
                v_high = std::max(config->max, config->max1);
                SwitchRangeRelay(relay, RangeRelay::kOn);
            }
        }
        const float span = v_high - v_low;
        // A zero span would divide by zero, so it yields the highest current instead.
        current =
            span == 0.0f ? AOUT_HIGHEST_MA : i_low + (i_high - i_low) * (value - v_low) / span;
    }
    // Catches a NaN or infinite result, for example one caused by a non-finite input value.
    if (!std::isfinite(current)) {
        current = AOUT_HIGHEST_MA;
    }
    current = std::min(current, AOUT_HIGHEST_MA);
    return std::max(current, config->four_to_20 != 0 ? AOUT_LOWEST_4_20_MA : 0.0f);
}

void APP_AOUT_SetTestFlag(std::uint8_t output, std::uint8_t flag) {
    if (output < APP_AOUT_COUNT) {
        g_test_flags[output] = flag;
    }
}

std::uint8_t APP_AOUT_GetTestFlag(std::uint8_t output) {
    return output < APP_AOUT_COUNT ? g_test_flags[output] : 0;
}

void APP_AOUT_SetAlarmFlag(std::uint8_t position, std::uint8_t flag) {
    if (position < AOUT_ALARM_POSITIONS) {
        g_alarm_flags[position] = flag;
    }
}

std::uint8_t APP_AOUT_GetAlarmFlag(std::uint8_t position) {
    return position < AOUT_ALARM_POSITIONS ? g_alarm_flags[position] : 0;
}

void APP_AOUT_Initialize() {
    std::fill(std::begin(g_test_flags), std::end(g_test_flags), 0);
    std::fill(std::begin(g_cal_active), std::end(g_cal_active), 0);
    std::fill(std::begin(g_alarm_flags), std::end(g_alarm_flags), 0);
}

void APP_AOUT_SetCalActive(std::uint8_t output, std::uint8_t flag) {
    if (output < APP_AOUT_COUNT) {
        g_cal_active[output] = flag;
    }
}

std::uint8_t APP_AOUT_GetCalActive(std::uint8_t output) {
    return output < APP_AOUT_COUNT ? g_cal_active[output] : 0;
}

void APP_AOUT_DriveCount(std::uint8_t output, float count) {
    if (output >= APP_AOUT_COUNT) {
        return;
    }
    const AoutCalRecord& cal = g_calibration[APP_AOUT_DUTY_RANGE][output];
    const float share = count / APP_AOUT_FULL_COUNT;
    // The inverse of APP_AOUT_WriteCurrent: the count's share of full scale becomes share =
    // mA*gain+offset, and this solves for mA.
    float current = (share - cal.offset) / cal.gain;
    if (std::isnan(current)) {
        current = 0.0f;  // a record without gain (0 / 0)
    }
    // A zero gain with a nonzero numerator gives an infinite current, which the clamp reduces to 0
    // or 22.
    current = std::min(std::max(current, 0.0f), kMostDrivenCurrent);
    g_currents[output].store(current, std::memory_order_relaxed);
    g_duties[output].store(1.0f - share, std::memory_order_relaxed);
}

namespace {

bool RelayTestActive() {
    // A services table without the hook counts as no relay test running.
    const auto active = APP_MAIN_GetServices().relay_test_is_active;
    return active != nullptr && active() == 1;
}

// The range relay reads "on" as 1, or as 0 when it is inverted; only a relay that reads the other
// state is switched.
void SwitchRangeRelay(std::uint8_t relay, RangeRelay want) {
    const RelayConfig* config = APP_RELAY_GetConfig(relay);
    if (config == nullptr || RelayTestActive()) {
        return;
    }
    const std::uint8_t on = config->inverted != 0 ? 0 : 1;
    const auto target = static_cast<std::uint8_t>(want == RangeRelay::kOn ? on : 1 - on);
    const RelayDriverOps* ops = APP_RELAY_GetDriverOps();
    // The state is read first, so the driver is told to switch only when the relay actually has to
    // change.
    if (ops->get_state(relay, APP_RELAY_GetRecords()) != target) {
        ops->set_state(relay, target, APP_RELAY_GetRecords());
    }
}

bool ControllerDrives(std::uint8_t number) {
    const PidSettings* pid = APP_PID_GetSettings();
    // The PID settings name outputs by number starting at 1, so UpdateOutput passes output + 1.
    return std::find(std::begin(pid->analog_output), std::end(pid->analog_output), number) !=
           std::end(pid->analog_output);
}

bool AlarmFlagged(const AoutConfig& config) {
    // The general flag puts every output into alarm, whatever its source.
    if (g_alarm_flags[AOUT_ALARM_GENERAL] != 0) {
        return true;
    }
    if (config.source == APP_AOUT_SOURCE_NONE) {
        return false;
    }
    // Each channel has its own alarm position after AOUT_ALARM_CHANNEL_1. A position past the end
    // of the array counts as unflagged.
    const std::uint32_t position = AOUT_ALARM_CHANNEL_1 + config.source / kSlotsPerChannel;
    return position < AOUT_ALARM_POSITIONS && g_alarm_flags[position] != 0;
}

void UpdateOutput(std::uint8_t output) {
    const AoutConfig& config = g_config[output];
    // Under test, calibration or controller drive, the output is not written here, so the last
    // current written elsewhere stays in effect.
    if (g_test_flags[output] != 0 || g_cal_active[output] != 0 ||
        ControllerDrives(static_cast<std::uint8_t>(output + 1))) {
        return;
    }
    // Hold mode kHoldFollow ignores hold. Any other hold mode stops the update; only
    // kHoldFixedCurrent writes hold_current, and the rest keep the last current.
    if (APP_HOLD_GetAoutFlag(output) != 0 && config.hold_mode != kHoldFollow) {
        if (config.hold_mode == kHoldFixedCurrent) {
            APP_AOUT_WriteCurrent(output, config.hold_current);
        }
        return;
    }
    const std::uint8_t relay = APP_RELAY_GetAssignment(RELAY_SLOT_AOUT + output);
    const bool two_ranges =
        config.range_type == AOUT_RANGE_TWO_RANGES && config.source != APP_AOUT_SOURCE_NONE;
    // Only an output in two-range mode that has a source moves its relay.
    const auto switch_range = [&](RangeRelay want) {
        if (two_ranges) {
            SwitchRangeRelay(relay, want);
        }
    };
    // A low alarm drives AOUT_ALARM_LOW_MA with the relay in its first-range state; any other
    // alarm mode drives AOUT_ALARM_HIGH_MA with the relay on.
    if (config.alarm_mode != kAlarmModeNone && AlarmFlagged(config)) {
        const bool low = config.alarm_mode == kAlarmModeLow;
        APP_AOUT_WriteCurrent(output, low ? AOUT_ALARM_LOW_MA : AOUT_ALARM_HIGH_MA);
        switch_range(low ? RangeRelay::kOff : RangeRelay::kOn);
        return;
    }
    if (config.source == APP_AOUT_SOURCE_NONE) {
        APP_AOUT_WriteCurrent(output, AOUT_INVALID_MA);
        return;
    }
    const std::uint8_t channel = config.source / kSlotsPerChannel;
    const std::uint32_t slot = config.source % kSlotsPerChannel;
    std::uint8_t status = MEA_STATUS_INVALID;
    // The slot is ORed into the item id to select that slot's status; the same is done for the
    // unit and value items below.
    APP_DATA_Get(MEA_ITEM_STATUS | slot, channel, &status, sizeof status);
    switch (status) {
        case MEA_STATUS_OK: {
            std::uint32_t unit = 0;
            float value = 0.0f;
            APP_DATA_Get(MEA_ITEM_UNIT | slot, channel, &unit, sizeof unit);
            APP_DATA_Get(MEA_ITEM_VALUE | slot, channel, &value, sizeof value);
            // A unit of 0 is treated as no valid measurement.
            APP_AOUT_WriteCurrent(output, unit == 0
                                              ? AOUT_INVALID_MA
                                              : APP_AOUT_ComputeCurrent(relay, value, &config));
            break;
        }
        case MEA_STATUS_UNDER_RANGE:
            APP_AOUT_WriteCurrent(output, config.four_to_20 != 0 ? AOUT_LOWEST_4_20_MA : 0.0f);
            switch_range(RangeRelay::kOff);
            break;
        case MEA_STATUS_OVER_RANGE:
            APP_AOUT_WriteCurrent(output, AOUT_HIGHEST_MA);
            switch_range(RangeRelay::kOn);
            break;
        default:  // invalid, or a status byte out of its range
            APP_AOUT_WriteCurrent(output, AOUT_INVALID_MA);
            switch_range(RangeRelay::kOn);
            break;
    }
}

// A ratio without a logarithm: 0 in 0-20 mode; in 4-20 mode 20.5 for alarm mode 1, else 3.8.
float LogarithmicCurrent(float value, const AoutConfig& config, float low_current) {
    const float ratio = value / config.max;
    if (std::fabs(config.max) <= kLogMaxEpsilon || ratio <= 0.0f) {
        if (config.four_to_20 == 0) {
            return 0.0f;
        }
        return config.alarm_mode == kAlarmModeLow ? AOUT_HIGHEST_MA : AOUT_LOWEST_4_20_MA;
    }
    // The range covers decades + 1 decades. With a stored 1 there are 2 decades: ratio 1 gives the
    // span end, 0.1 drops half the span, and 0.01 reaches low_current.
    const auto decades = static_cast<float>(config.decades + 1);
    return AOUT_SPAN_END_MA + std::log10(ratio) / decades * (AOUT_SPAN_END_MA - low_current);
}

}  // namespace

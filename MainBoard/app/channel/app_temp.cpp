/*
 * Turns a channel's measured resistance into a temperature and a status, counts CIP and SIP
 * heating cycles, and tracks the highest temperature. APP_TEMP_UpdateChannel reads the resistance
 * and the configured source and calls APP_TEMP_FromResistance, which uses an NTC or RTD curve, a
 * fixed value or the other channel. The result goes to the sensor temperature and status items,
 * which APP_TEMP_CountCycle and APP_TEMP_TrackMaximum read later. The cycle counting steps one
 * detector each for CIP and SIP per call, and keeps locks, step counters and the pending CIP count
 * in the shared g_statistics arrays indexed by channel.
 */
#include "app_temp.h"

#include <cmath>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_clock.h"
#include "app_data.h"
#include "app_data_items.h"
#include "app_settings_channel.h"
#include "app_topology.h"
#include "sensor_type.h"

namespace {

using dd::InfoF;

constexpr std::uint16_t kResistanceItem = 1;     // sensor float
constexpr std::uint16_t kBoardStatusItem = 1;    // sensor byte
constexpr std::uint16_t kElementClassItem = 10;  // sensor byte
constexpr std::uint16_t kTemperatureItem = 10;   // sensor float
constexpr std::uint16_t kTempStatusItem = 18;    // sensor byte
constexpr std::uint16_t kMaximumItem = 20;       // sensor float
constexpr std::uint16_t kMaximumDayItem = 6;     // sensor 16-bit
constexpr std::uint16_t kCipCountItem = 0;       // sensor 16-bit
constexpr std::uint16_t kSipCountItem = 1;       // sensor 16-bit
constexpr std::uint16_t kSourceItem = 0;         // configuration byte
constexpr std::uint16_t kNtcOffsetItem = 2;      // sensor information
constexpr std::uint16_t kRtdFactorItem = 5;      // sensor information
constexpr std::uint16_t kRtdOffsetItem = 6;      // sensor information
constexpr std::uint16_t kCalKindItem = 6;        // calibration-context byte

constexpr float kRtdLimit = 2000.0f;  // ohms: below it an RTD may be found
constexpr float kPt100Limit = 500.0f;
constexpr float kOpenLimit = 350000.0f;  // ohms: an open input
// Returned for an open RTD input, together with status high.
constexpr float kOpenTemperature = 200.0f;
constexpr std::uint8_t kStatusOk = 0;
constexpr std::uint8_t kStatusHigh = 1;
constexpr std::uint8_t kStatusLow = 2;
// An invalid status also makes APP_TEMP_CountCycle skip the channel.
constexpr std::uint8_t kStatusInvalid = 3;
// Held in max_changed while a raised pH maximum waits for its next report.
constexpr std::uint32_t kMaximumChanged = 2;
constexpr std::uint32_t kMaximumWriteTicks = 60;

TempStatistics g_statistics{};

std::uint8_t FindElementClass(float resistance, std::uint8_t stored);
float Ntc(std::uint8_t channel, float resistance, std::uint8_t* status);
float Rtd(std::uint8_t channel, float resistance, std::uint8_t* status);
float ByClass(std::uint8_t channel, float resistance, std::uint8_t element, std::uint8_t* status);
bool CalibrationMeasuresElement(std::uint8_t channel);
float OtherChannel(std::uint8_t channel, std::uint8_t* status);
std::uint32_t PendingCipStep(std::uint8_t channel);
void StampMaximumDate(std::uint8_t channel);

}  // namespace

void APP_TEMP_Initialize() {
    g_statistics = TempStatistics{};
}

// Callers get the shared instance, which the functions of this file read and write without a lock.
TempStatistics* APP_TEMP_GetStatistics() {
    return &g_statistics;
}

void APP_TEMP_ResetStatistics(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    TempStatistics& s = g_statistics;
    // The list holds the per-channel arrays, which decay to pointers, so each word[channel] clears
    // that channel's entry inside g_statistics.
    for (std::uint32_t* word : {s.cip_state, s.cip_step_counter, s.max_tick_counter, s.cip_pending,
                                s.sip_locked, s.ozone_step_counter, s.sip_step_counter,
                                s.cip_counted, s.cip_locked, s.ozone_locked, s.max_changed}) {
        word[channel] = 0;
    }
}

void APP_TEMP_UpdateChannel(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    const float resistance =
        APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kResistanceItem, channel);
    const auto source =
        APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, kSourceItem, channel);
    std::uint8_t status = kStatusOk;
    const float temperature = APP_TEMP_FromResistance(channel, resistance, source, &status);
    APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kTemperatureItem, channel, temperature);
    APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kTempStatusItem, channel, status);
}

float APP_TEMP_FromResistance(std::uint8_t channel, float resistance, std::uint8_t source,
                              std::uint8_t* status) {
    std::uint8_t local_status = kStatusOk;
    // A null status pointer is redirected to a local, so the conversions below can always write
    // out.
    std::uint8_t& out = status != nullptr ? *status : local_status;
    out = kStatusOk;
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        out = kStatusInvalid;
        return 0.0f;
    }
    const auto board =
        APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kBoardStatusItem, channel);
    const auto stored =
        APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kElementClassItem, channel);
    // The element class is detected and stored again on every call, so a changed element is picked
    // up with the next reading.
    const std::uint8_t element = FindElementClass(resistance, stored);
    APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kElementClassItem, channel, element);

    // During a calibration of kind 3 or 4, a fixed or other-channel source is overridden so that
    // the channel's own element is measured.
    if ((source == TEMP_SOURCE_FIXED || source == TEMP_SOURCE_OTHER_CHANNEL) &&
        CalibrationMeasuresElement(channel)) {
        source = TEMP_SOURCE_AUTO;
    }
    // For sources numbered up to TEMP_SOURCE_NTC22K, a nonzero board status becomes the
    // temperature status and 0 is returned without any conversion.
    if (source <= TEMP_SOURCE_NTC22K && board != 0) {
        out = board;
        return 0.0f;
    }
    switch (source) {
        case TEMP_SOURCE_AUTO:
            return ByClass(channel, resistance, element, &out);
        case TEMP_SOURCE_PT100:
        case TEMP_SOURCE_PT1000: {
            // A Pt100 resistance is scaled by 10 so the Pt1000 curve applies, and the open test
            // uses the scaled value: 35000 ohms on a Pt100 already counts as open.
            const float r = source == TEMP_SOURCE_PT100 ? 10.0f * resistance : resistance;
            if (r >= kOpenLimit) {
                out = kStatusHigh;
                return kOpenTemperature;
            }
            return Rtd(channel, r, &out);
        }
        case TEMP_SOURCE_NTC22K:
            return Ntc(channel, resistance, &out);
        case TEMP_SOURCE_FIXED:
            return APP_SETTINGS_GetTempSources()->fixed_temperature[channel];
        case TEMP_SOURCE_OTHER_CHANNEL:
            return OtherChannel(channel, &out);
        default:
            // An unknown source returns 0 with status OK.
            return 0.0f;
    }
}

void APP_TEMP_CycleStep(const CycleDetector* d) {
    if (d == nullptr || d->count == nullptr || d->locked == nullptr || d->step_counter == nullptr) {
        return;
    }
    std::uint32_t& locked = *d->locked;
    std::uint32_t& steps = *d->step_counter;
    // A disabled detector clears its lock and its counter on every call.
    if (d->enabled == 0) {
        locked = 0;
        steps = 0;
        return;
    }
    // While locked, the counter counts lock-out steps and releases the lock after lockout × 60 of
    // them. It restarts at 1, not 0, so that on the next call a value above the low threshold
    // continues a run.
    if (locked != 0) {
        ++steps;
        if (steps > static_cast<std::uint32_t>(d->lockout) * 60) {
            locked = 0;
            steps = 1;
        }
        return;
    }
    // Comparisons with a NaN are false: such a value is never above a threshold.
    if (d->value > d->threshold || (steps > 0 && d->value > d->low_threshold)) {
        ++steps;
        if (steps >= static_cast<std::uint32_t>(d->duration) * 60) {
            locked = 1;
            steps = 0;
            if (*d->count < d->maximum) {
                ++*d->count;
            }
        }
        return;
    }
    // A value at or below the low threshold, or below the threshold with no run, drops the run.
    steps = 0;
}

void APP_TEMP_CountCycle(const TempCycleSettings* settings) {
    if (settings == nullptr || settings->channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    const std::uint8_t c = settings->channel;
    const float temperature =
        APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kTemperatureItem, c);
    // A channel with an invalid temperature is skipped entirely, so its counters and locks stay as
    // they are.
    if (APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kTempStatusItem, c) ==
        kStatusInvalid) {
        return;
    }
    TempStatistics& s = g_statistics;

    // The CIP count is kept in a local copy and reaches the data dictionary only when
    // PendingCipStep confirms the cycle.
    const auto old_cip =
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, kCipCountItem, c);
    std::uint16_t cip = old_cip;
    const CycleDetector cip_detector{
        .value = temperature,
        .enabled = settings->cip_limit,
        .maximum = APP_TEMP_CYCLE_COUNT_MAX,
        .count = &cip,
        .threshold = settings->cip_threshold,
        .low_threshold = settings->cip_threshold - settings->cip_hysteresis,
        .lockout = APP_TEMP_LOCKOUT_MINUTES,
        .duration = settings->cip_duration,
        .locked = &s.cip_locked[c],
        .step_counter = &s.cip_step_counter[c],
    };
    APP_TEMP_CycleStep(&cip_detector);
    // A new CIP cycle is marked counted, added to the pending total and given state 1, meaning
    // pending.
    if (cip != old_cip) {
        s.cip_counted[c] = 1;
        ++s.cip_pending[c];
        s.cip_state[c] = 1;
    }
    // The counted mark lasts only while the CIP detector stays locked.
    if (s.cip_locked[c] == 0) {
        s.cip_counted[c] = 0;
    }
    if (settings->cip_limit == 0) {
        s.cip_state[c] = 0;
    }

    const auto old_sip =
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, kSipCountItem, c);
    std::uint16_t sip = old_sip;
    const CycleDetector sip_detector{
        .value = temperature,
        .enabled = settings->sip_limit,
        .maximum = APP_TEMP_CYCLE_COUNT_MAX,
        .count = &sip,
        .threshold = settings->sip_threshold,
        .low_threshold = settings->sip_threshold - settings->sip_hysteresis,
        .lockout = APP_TEMP_LOCKOUT_MINUTES,
        .duration = settings->sip_duration,
        .locked = &s.sip_locked[c],
        .step_counter = &s.sip_step_counter[c],
    };
    APP_TEMP_CycleStep(&sip_detector);

    // Runs after the SIP detector has stepped, so PendingCipStep sees this call's SIP lock and
    // counter.
    s.cip_state[c] = PendingCipStep(c);
    if (s.cip_state[c] == 2) {
        // State 2 stores the old count plus the pending cycles and requests a statistics job. The
        // state and the pending total then restart.
        APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_U16, kCipCountItem, c,
                         static_cast<std::uint16_t>(old_cip + s.cip_pending[c]));
        APP_CHANNEL_RequestStatisticsJob(c);
        s.cip_state[c] = 0;
        s.cip_pending[c] = 0;
    }
    // A SIP cycle is stored at once, without a pending stage.
    if (sip != old_sip) {
        APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_U16, kSipCountItem, c, sip);
        APP_CHANNEL_RequestStatisticsJob(c);
    }
}

void APP_TEMP_TrackMaximum(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    const float temperature =
        APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kTemperatureItem, channel);
    const float maximum =
        APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kMaximumItem, channel);
    // A NaN temperature never raises the maximum. The maximum value itself is always written at
    // once, and only the date stamp and the job request may wait.
    const bool raised = temperature > maximum;
    if (raised) {
        APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kMaximumItem, channel, temperature);
    }
    // For types other than pH/ORP, a raise is stamped and reported on the same call.
    if (APP_CHANNEL_GetConfiguredType(channel) != SENSOR_TYPE_PH_ORP) {
        if (raised) {
            StampMaximumDate(channel);
            APP_CHANNEL_RequestStatisticsJob(channel);
        }
        return;
    }
    // A pH sensor's maximum goes out at most once a minute.
    TempStatistics& s = g_statistics;
    if (raised) {
        s.max_changed[channel] = kMaximumChanged;
    }
    // For pH the counter runs up to 60 calls. On the call after that, a raise seen in the window
    // is stamped and reported, and both counters restart. Example: a raise on call 10 is reported
    // on call 61.
    if (s.max_tick_counter[channel] < kMaximumWriteTicks) {
        ++s.max_tick_counter[channel];
        return;
    }
    if (s.max_changed[channel] == kMaximumChanged) {
        StampMaximumDate(channel);
        APP_CHANNEL_RequestStatisticsJob(channel);
    }
    s.max_changed[channel] = 0;
    s.max_tick_counter[channel] = 0;
}

namespace {

std::uint8_t FindElementClass(float resistance, std::uint8_t stored) {
    // A resistance below 2000 ohms counts as an RTD only while the stored class is at most
    // TEMP_ELEMENT_PT1000. Otherwise the element is taken as NTC, or as none from 350000 ohms up.
    // Example: with an RTD class stored, 400 ohms gives Pt100 and 1100 ohms gives Pt1000.
    if (resistance < kRtdLimit && stored <= TEMP_ELEMENT_PT1000) {
        return resistance < kPt100Limit ? TEMP_ELEMENT_PT100 : TEMP_ELEMENT_PT1000;
    }
    return resistance >= kOpenLimit ? TEMP_ELEMENT_NONE : TEMP_ELEMENT_NTC22K;
}

// 22 kilohm NTC, Steinhart-Hart; each stated step rounded to single precision.
float Ntc(std::uint8_t channel, float resistance, std::uint8_t* status) {
    // Example: at 22000 ohms ln R is about 10.0 and the denominator about 0.003354, giving about
    // 298.15 K, that is 25 °C before the offset. A negative resistance gives NaN and is reported
    // invalid.
    const float l = static_cast<float>(std::log(static_cast<double>(resistance)));
    const double ld = l;
    const float d =
        static_cast<float>(1.22679e-7 * ld * ld * ld + 0.000237746501 * ld + 0.000854202339);
    const float inverse = 1.0f / d;
    const float t = static_cast<float>(static_cast<double>(inverse) - 273.15 +
                                       static_cast<double>(InfoF(kNtcOffsetItem, channel)));
    if (!std::isfinite(t)) {
        *status = kStatusInvalid;
    } else if (t < -30.0f) {
        *status = kStatusLow;
    } else if (t > 140.0f) {
        *status = kStatusHigh;
    } else {
        *status = kStatusOk;
    }
    return t;
}

// Pt1000 curve (a Pt100's resistance already multiplied by 10), single precision.
float Rtd(std::uint8_t channel, float resistance, std::uint8_t* status) {
    // u is the corrected resistance minus 1000 ohms, the Pt1000 resistance at 0 °C, and the cubic
    // in u gives the temperature. Example: factor 1, offset 0 and 1100 ohms give u = 100 and t ≈
    // 25.59 + 0.097 + 0.0008 ≈ 25.7 °C.
    const float u =
        resistance * InfoF(kRtdFactorItem, channel) + InfoF(kRtdOffsetItem, channel) - 1000.0f;
    const float t = ((7.8947e-10f * u + 9.6795e-6f) * u + 0.2558993f) * u;
    if (!std::isfinite(t)) {
        *status = kStatusInvalid;
    } else if (t < -40.0f) {
        *status = kStatusLow;
    } else if (t > 200.0f) {
        *status = kStatusHigh;
    } else {
        *status = kStatusOk;
    }
    return t;
}

float ByClass(std::uint8_t channel, float resistance, std::uint8_t element, std::uint8_t* status) {
    // Any class other than the two RTDs, none included, is converted with the NTC curve.
    switch (element) {
        case TEMP_ELEMENT_PT1000:
            return Rtd(channel, resistance, status);
        case TEMP_ELEMENT_PT100:
            return Rtd(channel, 10.0f * resistance, status);
        default:
            return Ntc(channel, resistance, status);
    }
}

// Calibrations of kinds 3 and 4 measure the element whatever the source.
bool CalibrationMeasuresElement(std::uint8_t channel) {
    if (CalRunningFlags[channel] == 0) {
        return false;
    }
    // The calibration kind is read from the calibration context at index 0, whichever channel
    // asks.
    const auto kind =
        APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, kCalKindItem, 0);
    return kind == 3 || kind == 4;
}

float OtherChannel(std::uint8_t channel, std::uint8_t* status) {
    const std::uint8_t other = channel == 0 ? 1 : 0;
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(other, &config);
    const float last =
        APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kTemperatureItem, other);
    // With sensor mode 1, the other channel's stored temperature is used as it is. Its status is
    // taken only when that channel is ready; otherwise the status is invalid.
    if (config.sensor_mode == 1) {
        if (APP_CHANNEL_IsReady(other) != 0) {
            *status = APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kTempStatusItem,
                                                     other);
        } else {
            *status = kStatusInvalid;
        }
        return last;
    }
    const auto source =
        APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, kSourceItem, other);
    if (source == TEMP_SOURCE_OTHER_CHANNEL) {
        // Both channels take the other's temperature: nothing measures one.
        *status = kStatusInvalid;
        return last;
    }
    const float resistance =
        APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kResistanceItem, other);
    // Converts the other channel's resistance with that channel's own source, which also detects
    // and stores its element class. That source is never the other-channel source here, so this
    // goes at most one call deeper.
    return APP_TEMP_FromResistance(other, resistance, source, status);
}

// The pending CIP cycle's next state: a CIP cycle is kept only when no SIP cycle starts during
// its lock-out, because a SIP cycle heats above the CIP threshold too.
std::uint32_t PendingCipStep(std::uint8_t c) {
    TempStatistics& s = g_statistics;
    const bool sip_locked = s.sip_locked[c] == 1;
    // State 1 with counted set means the CIP detector is still in its lock-out. A SIP lock, or a
    // SIP counter of 1 without a lock, discards the pending cycles; otherwise the cycle stays
    // pending.
    if (s.cip_counted[c] == 1 && s.cip_state[c] == 1) {
        if (sip_locked || (s.sip_locked[c] == 0 && s.sip_step_counter[c] == 1)) {
            s.cip_pending[c] = 0;
            return 0;
        }
        return 1;
    }
    // State 1 after the CIP lock-out has ended is confirmed (2), unless SIP is locked with a
    // counter of 0, as on the call where it locked.
    if (s.cip_state[c] == 1) {
        if (sip_locked && s.sip_step_counter[c] == 0) {
            s.cip_pending[c] = 0;
            return 0;
        }
        return 2;
    }
    // Any other state clears the pending cycles and returns 0.
    s.cip_pending[c] = 0;
    return 0;
}

void StampMaximumDate(std::uint8_t channel) {
    DateTime now{};
    APP_CLOCK_GetNow(&now);  // an unset clock reads as the default date, 2009-01-01 00:00:00
    // Stores the date as a day number in the sensor maximum-day item of the channel.
    APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_U16, kMaximumDayItem, channel,
                     APP_CLOCK_DateToDayNumber(&now));
}

}  // namespace

// UI_ScreenQdxSetup_Apply: the saved copy, the parameters and configuration items, then per
// connected digital sensor the sensor items and jobs of its type.
#include <cmath>
#include <cstdint>
#include <iterator>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_channel_setup.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_data_items.h"
#include "app_queue.h"
#include "app_topology.h"
#include "sensor_sync.h"
#include "ui_edit_copy.h"
#include "ui_qdx_common.h"
#include "ui_qdx_setup.h"

namespace {

using namespace dd;

// Two values differ, and a value counts as set, by more than this (compared in double).
constexpr double kEpsilon = 1e-9;
// The SAN settings count as changed by more than this.
constexpr double kSanTolerance = 0.1;
// Number of entries in kApplyByType; a configured type at or above it has no step.
constexpr std::uint8_t kSensorTypes = 22;

// The SAN settings of a channel before the apply: configuration byte 23 and 16-bit 17-19.
struct SanSettings {
    // Configuration byte 23, read before the saved copy is written over, so ApplyO3 can see
    // whether it changed.
    std::uint8_t cycles;
    // Configuration 16-bit items 17, 18 and 19, in that order.
    std::uint16_t values[3];
};

// What a sensor type's step asks for.
struct Jobs {
    // When set, the caller requests a parameter write for the channel once, after the type's step
    // returns.
    bool write = false;
    // When set, the caller requests the statistics job for the channel once, after the step.
    bool statistics = false;
};

using Requests = const std::uint8_t (&)[QDX_RESET_REQUESTS];
using ApplyFn = void (*)(std::uint8_t channel, Requests requests, const QdxSetupRecord& record,
                         const SanSettings& kept, Jobs& jobs);

// The topology count is capped at APP_SETTINGS_CHANNELS, so indices into the per-channel arrays
// stay in range.
std::uint8_t ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return count < APP_SETTINGS_CHANNELS ? count : APP_SETTINGS_CHANNELS;
}

// A float plus 0.5, cut to 16 bits (0 for a value that is not a number or below 0).
std::uint16_t Rounded16(float value) {
    // Adds 0.5 and truncates, which rounds non-negative values half up: 12.4 gives 12 and 12.5
    // gives 13. The negated test also catches NaN, and -0.3 gives 0. Values from 65536 to below
    // 2^32 keep only the low 16 bits, so 70000.2 gives 4464.
    const double rounded = static_cast<double>(value) + 0.5;
    if (!(rounded >= 0.0) || rounded >= 4294967296.0) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(rounded));
}

// Writes request's value into sensor byte index; a 1 sets flag.
void RequestByte(std::uint16_t index, std::uint8_t channel, std::uint8_t request, bool& flag) {
    // The byte is written for every request value, so 0 clears it; only 1 asks for a write.
    SetSensorB(index, channel, request);
    if (request == 1) {
        flag = true;
    }
}

// A requested counter reset clears the sensor's counter and asks for the statistics job.
void ResetCounter(std::uint16_t index, std::uint8_t channel, std::uint8_t request, Jobs& jobs) {
    // Only a request of 1 acts; any other value leaves the counter and the jobs alone.
    if (request == 1) {
        SetSensorH(index, channel, 0);
        jobs.statistics = true;
    }
}

// A configured initial value (sensor float configured) above 0 that differs from the sensor's
// (sensor float current) is written into the sensor.
void InitialValue(std::uint16_t current, std::uint16_t configured, std::uint8_t channel,
                  Jobs& jobs) {
    // Both items are read as floats for the same channel. A wanted value of 0 or below, or a NaN
    // difference, never writes. Example: sensor 5.0 and configured 7.0 write 7.0 and set
    // jobs.write.
    const float sensor = SensorF(current, channel);
    const float wanted = SensorF(configured, channel);
    const double difference = static_cast<double>(sensor) - static_cast<double>(wanted);
    if (std::fabs(difference) > kEpsilon && static_cast<double>(wanted) > kEpsilon) {
        SetSensorF(current, channel, wanted);
        jobs.write = true;
    }
}
// Copies configured item 12 into current item 13 and configured item 14 into current item 15, each
// only under InitialValue's rule.
void InitialValues(std::uint8_t channel, Jobs& jobs) {
    InitialValue(13, 12, channel, jobs);  // TTM
    InitialValue(15, 14, channel, jobs);  // ACT
}

// Handles the pH steps: the stress value, byte 72, request 0 into byte 21, and the initial values.
void ApplyPh(std::uint8_t channel, Requests requests, const QdxSetupRecord&, const SanSettings&,
             Jobs& jobs) {
    constexpr std::uint8_t kStressValues[] = {4, 8, 12};
    std::uint8_t changed = 0;
    if (UI_Qdx_FirmwareAbove7(channel) != 0) {
        // A level of 3 or more falls back to index 2. Example: a level of 1 wants 8, and a level
        // of 5 wants 12.
        const std::uint8_t level = requests[1] < std::size(kStressValues) ? requests[1] : 2;
        const std::uint8_t wanted = kStressValues[level];
        if (SensorB(71, channel) != wanted) {
            SetSensorB(71, channel, wanted);
            jobs.write = true;
            changed = 1;
        }
    }
    // Byte 72 is written on every apply, so it is 1 only when byte 71 changed in this apply.
    SetSensorB(72, channel, changed);
    RequestByte(21, channel, requests[0], jobs.write);
    InitialValues(channel, jobs);
}

// Requests 3 and 2 go to bytes 21 and 20; requests 7, 8 and 11 reset counters 0, 1 and 2.
void ApplyAmperometricO2(std::uint8_t channel, Requests requests, const QdxSetupRecord&,
                         const SanSettings&, Jobs& jobs) {
    RequestByte(21, channel, requests[3], jobs.write);
    RequestByte(20, channel, requests[2], jobs.write);
    InitialValues(channel, jobs);
    ResetCounter(0, channel, requests[7], jobs);
    ResetCounter(1, channel, requests[8], jobs);
    ResetCounter(2, channel, requests[11], jobs);
}

// Always asks for a write. Bytes 28 and 29 become 1 only when p222 or p224 is exactly 1, and
// either of them also asks for statistics.
void ApplyDigitalCond(std::uint8_t channel, Requests requests, const QdxSetupRecord& record,
                      const SanSettings&, Jobs& jobs) {
    ResetCounter(0, channel, requests[13], jobs);
    ResetCounter(1, channel, requests[14], jobs);
    const std::uint8_t high_temperature = record.p222 == 1 ? 1 : 0;
    const std::uint8_t high_conductivity = record.p224 == 1 ? 1 : 0;
    SetSensorB(28, channel, high_temperature);
    SetSensorB(29, channel, high_conductivity);
    if (high_temperature != 0 || high_conductivity != 0) {
        jobs.statistics = true;
    }
    SetSensorB(30, channel, 0);
    SetSensorB(31, channel, 0);
    // Only the low 16 bits of p225 reach sensor item 22.
    SetSensorH(22, channel, static_cast<std::uint16_t>(record.p225 & 0xFFFFu));
    SetSensorB(33, channel, 1);
    jobs.write = true;
}

// Resets counters only, so this type never asks for a parameter write.
void ApplyCond(std::uint8_t channel, Requests requests, const QdxSetupRecord&, const SanSettings&,
               Jobs& jobs) {
    ResetCounter(0, channel, requests[15], jobs);
    ResetCounter(1, channel, requests[16], jobs);
}

void ApplyOpticalO2(std::uint8_t channel, Requests requests, const QdxSetupRecord&,
                    const SanSettings&, Jobs& jobs) {
    // These three bytes mirror requests 4, 9 and 10 on every apply; any value other than 1 gives
    // 0.
    SetSensorB(58, channel, requests[4] == 1 ? 1 : 0);
    SetSensorB(59, channel, requests[9] == 1 ? 1 : 0);
    SetSensorB(60, channel, requests[10] == 1 ? 1 : 0);
    if (requests[12] == 1) {
        // Byte 67 is only ever set here, never cleared.
        SetSensorB(67, channel, 1);
        jobs.statistics = true;
    }
    SetSensorB(57, channel, 1);
    SetSensorB(62, channel, 0);
    const std::uint16_t act = ConfigH(23, channel);
    // Byte 61 is 1 only when configuration item 23 is nonzero and differs from sensor item 12.
    // Example: config 0 gives 0, whatever the sensor holds.
    SetSensorB(61, channel, SensorH(12, channel) != act && act != 0 ? 1 : 0);
    // Configuration floats 47 and 48 are rounded into sensor items 10 and 14 through Rounded16.
    SetSensorH(10, channel, Rounded16(ConfigF(47, channel)));
    SetSensorH(14, channel, Rounded16(ConfigF(48, channel)));
    SetSensorH(3, channel, ConfigH(20, channel));
    SetSensorH(4, channel, ConfigH(21, channel));
    SetSensorH(5, channel, ConfigH(22, channel));
    SetSensorB(63, channel, ConfigB(32, channel));
    SetSensorF(16, channel, ConfigF(54, channel));
    SetSensorF(17, channel, ConfigF(55, channel));
    jobs.write = true;
}

void ApplyO3(std::uint8_t channel, Requests requests, const QdxSetupRecord&,
             const SanSettings& kept, Jobs& jobs) {
    RequestByte(21, channel, requests[6], jobs.write);
    RequestByte(20, channel, requests[5], jobs.write);
    InitialValues(channel, jobs);
    // Read after the apply stored the new settings and compared with the value kept before, so any
    // change of at least 1 exceeds kSanTolerance.
    const double cycles = ConfigB(23, channel);
    if (std::fabs(cycles - kept.cycles) > kSanTolerance) {
        jobs.write = true;
    }
    for (std::uint16_t i = 0; i < std::size(kept.values); ++i) {
        const double now = ConfigH(static_cast<std::uint16_t>(17 + i), channel);
        // A value that changed to 0 does not ask for a write. Example: kept 100 and now 0 gives no
        // write from this check.
        if (std::fabs(now - kept.values[i]) > kSanTolerance && now > kEpsilon) {
            jobs.write = true;
        }
    }
    // Requests 6 and 5 also went to bytes 21 and 20 above; any of 17, 6 or 5 clears sensor item
    // 11.
    if (requests[17] == 1 || requests[6] == 1 || requests[5] == 1) {
        SetSensorH(11, channel, 0);
        jobs.statistics = true;
    }
}

void ApplyCo2(std::uint8_t channel, Requests requests, const QdxSetupRecord&, const SanSettings&,
              Jobs& jobs) {
    // Byte 72 is cleared on every CO2 apply.
    SetSensorB(72, channel, 0);
    RequestByte(21, channel, requests[18], jobs.write);
    InitialValues(channel, jobs);
    ResetCounter(0, channel, requests[19], jobs);
    ResetCounter(1, channel, requests[20], jobs);
    ResetCounter(2, channel, requests[21], jobs);
}

// The CO2 hi and TDL operations request their parameter write themselves.
void ApplyCo2Hi(std::uint8_t channel, Requests requests, const QdxSetupRecord& record,
                const SanSettings&, Jobs&) {
    // Requests 24, 22 and 23 become flags a, b and c. jobs is left untouched, so the caller
    // requests nothing for this channel.
    const SensorCo2HiSetup setup{.flag_a = requests[24],
                                 .flag_b = requests[22],
                                 .flag_c = requests[23],
                                 .item3 = record.p97,
                                 .item4 = record.p98,
                                 .item11 = record.p96,
                                 .item36 = record.p99,
                                 .item37 = record.p100};
    SENSOR_SEQ_ApplyCo2HiSetup(channel, &setup);
}

void ApplyTdl(std::uint8_t channel, Requests requests, const QdxSetupRecord& record,
              const SanSettings&, Jobs&) {
    // Requests 25 and 26 and record item p127 are handed over. jobs stays false, so no write or
    // statistics request follows.
    const SensorTdlSetup setup{
        .flag_a = requests[25], .flag_b = requests[26], .item14 = record.p127};
    SENSOR_SEQ_ApplyTdlSetup(channel, &setup);
}

// By configured digital sensor type 0-21; none: nothing.
constexpr ApplyFn kApplyByType[] = {
    ApplyPh,              // 0 pH/ORP
    ApplyAmperometricO2,  // 1
    ApplyAmperometricO2,  // 2
    ApplyAmperometricO2,  // 3
    nullptr,              // 4
    ApplyDigitalCond,     // 5
    ApplyDigitalCond,     // 6
    ApplyCond,            // 7
    ApplyCond,            // 8
    nullptr,              // 9
    nullptr,              // 10
    nullptr,              // 11
    ApplyOpticalO2,       // 12
    ApplyO3,              // 13
    ApplyPh,              // 14 pH/pNa
    ApplyAmperometricO2,  // 15 O2 in gas
    ApplyCo2,             // 16
    ApplyCo2Hi,           // 17
    nullptr,              // 18
    nullptr,              // 19
    nullptr,              // 20
    ApplyTdl,             // 21
};
// Ties the table's length to kSensorTypes, so any type below 22 indexes inside the table.
static_assert(std::size(kApplyByType) == kSensorTypes);

}  // namespace

// Steps run in a fixed order. The SAN values are kept first, then the edit copies become the saved
// copies, then digital channels store them. After that the settings are marked dirty, a hold
// update is queued, and each connected sensor runs its type step.
void UI_ScreenQdxSetup_Apply() {
    // Zero-filled; entries past ChannelCount stay zero and are never read, since the apply loop
    // uses the same bound.
    SanSettings kept[APP_SETTINGS_CHANNELS] = {};
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        kept[channel].cycles = ConfigB(23, channel);
        for (std::uint16_t i = 0; i < std::size(kept[channel].values); ++i) {
            kept[channel].values[i] = ConfigH(static_cast<std::uint16_t>(17 + i), channel);
        }
    }
    // Every settings channel gets its edit copy, including those beyond the current channel count.
    for (std::uint8_t channel = 0; channel < APP_SETTINGS_CHANNELS; ++channel) {
        *APP_SETTINGS_GetSensorMonitorSaved(channel) = UiEditCopies.qdx_setup[channel];
    }
    // Only digital channels store the saved copy and push it into their measurement configuration.
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        if (APP_CHANNEL_IsDigital(channel) != 0) {
            const QdxSetupRecord* saved = APP_SETTINGS_GetSensorMonitorSaved(channel);
            APP_SETTINGS_SaveSensorMonitor(saved, channel);
            APP_SETTINGS_SetMeasConfig(saved, channel);
        }
    }
    APP_CONFDATA_SetSettingsDirty(1);
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        if (APP_CHANNEL_IsSensorConnected(channel) == 0) {
            continue;
        }
        // Types 4, 9-11 and 18-20, and any type of 22 or more, have no step. Example: type 13 runs
        // ApplyO3.
        const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
        const ApplyFn apply = type < kSensorTypes ? kApplyByType[type] : nullptr;
        if (apply == nullptr) {
            continue;
        }
        // Fresh per channel, so one channel's requests never trigger another's jobs.
        Jobs jobs;
        // The record passed is the saved copy just written for this channel, and the reset flags
        // are this channel's row.
        apply(channel, QdxResetFlags[channel], *APP_SETTINGS_GetSensorMonitorSaved(channel),
              kept[channel], jobs);
        if (jobs.write) {
            APP_CHANNEL_RequestParamsWrite(channel);
        }
        if (jobs.statistics) {
            APP_CHANNEL_RequestStatisticsJob(channel);
        }
    }
}

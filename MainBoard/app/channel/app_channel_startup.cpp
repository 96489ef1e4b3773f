// The channel's own start-up steps 1-4, their step callback and step timer, and the channels'
// per-pass checks.
#include <cstdint>
#include <cstring>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_private.h"
#include "app_channel_sensor.h"
#include "app_clock.h"
#include "app_cond.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_data_items.h"
#include "app_diag.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_queue.h"
#include "app_settings_channel.h"
#include "app_timer.h"
#include "sensor_type.h"

namespace {

using namespace dd;

using namespace channel_machine;

// Element 2 x channel + 1 is the digital set, element 2 x channel the analog set; for example,
// digital channel 1 reads element 3.
constexpr std::uint32_t kParamPhKind = 87;  // element 2 x channel + mode
// The amperometric zero and slope parameters are written only for a newly fitted O2 sensor, always
// into the digital element 2 x channel + 1.
constexpr std::uint32_t kParamAmpZero = 273;
constexpr std::uint32_t kParamAmpSlope = 274;
// A PH_PNA sensor always gets kind 10. Any other pH sensor whose stored kind is 10 is put back to
// kind 1, and every other stored kind is kept.
constexpr std::uint8_t kPhKindPhNa = 10;
// One day in seconds. APP_CHANNEL_InitStartupState loads it into each channel's high_temp_seconds.
constexpr std::uint32_t kHighTempStartSeconds = 86400;
// Sensor 16-bit item 2 is raised only while it is below this value, so it stops at 254. For
// example, 253 becomes 254, and 254 stays 254.
constexpr std::uint16_t kCycleCounterLimit = 254;
// The status condition that holds a CO2 sensor's channel.
constexpr std::uint32_t kCo2HoldCondition = 35;

// Holds the day number that TodayDayNumber returns.
constexpr DataItemId kItemInstallDate = APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_U16, 32);
// String 6 of an eight-character list: the text the selection writer puts into the sensor's
// installation page together with the date above.
constexpr DataItemId kItemDesignation = APP_DATA_StringId(DD_BLOCK_SENSORINFO, 1, 6);

// The transmitter designation stamped into a sensor's first installation, by board variant.
constexpr const char* kDesignations[] = {"K720-4T1", "K720-4T2", "K720-4T3", "K720-T1i",
                                         "K720-T2i"};

// Which tick the channel's step timer runs.
enum class StepTick : std::uint8_t { None, CycleCounter, Polarization };
// The step-timer callback dispatches on this value. It is zero-initialised to None, set by
// ArmStepTimer and cleared by StopStepTimer.
StepTick g_step_tick[APP_CHANNEL_CHANNEL_MAX] = {};

// The timer callback takes no channel, so each channel has its own entry point. ArmStepTimer needs
// their addresses before they are defined.
void StepTimerTick0();
void StepTimerTick1();

// RunStep takes STEP_DONE as the signal to run the channel's next list row.
void StepDone(std::uint8_t channel) {
    APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_STEP_DONE);
}

// Requests job_memory or job_command for the channel's position by its protocol kind.
void RequestByKind(std::uint8_t channel, std::uint16_t job_memory, std::uint16_t job_command) {
    // With no connected position, or a protocol kind that is neither memory-page nor command,
    // nothing is requested.
    const std::uint8_t key = APP_CHANNEL_GetSensorIndex(channel);
    if (key == APP_CHANNEL_RECORD_KEY_NONE) {
        return;
    }
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    if (sensor->protocol_kind == LINK_KIND_MEMORY_SENSOR) {
        APP_LINK_QueueRequest(APP_LINK_MakeRequest(job_memory, LINK_KIND_MEMORY_SENSOR, key));
    } else if (sensor->protocol_kind == LINK_KIND_COMMAND_SENSOR) {
        APP_LINK_QueueRequest(APP_LINK_MakeRequest(job_command, LINK_KIND_COMMAND_SENSOR, key));
    }
}

void ArmStepTimer(std::uint8_t channel, StepTick tick) {
    g_step_tick[channel] = tick;
    // The tick kind is stored before the timer starts, so the first callback already finds it.
    // Channel 0 gets StepTimerTick0 and every other channel gets StepTimerTick1.
    APP_TIMER_Start(APP_TIMER_SlotOfId(kStepTimerId + channel), 1, 1,
                    channel == 0 ? StepTimerTick0 : StepTimerTick1, 0);
}

void StopStepTimer(std::uint8_t channel) {
    // The tick is cleared before the stop. A callback that still arrives then finds None and only
    // stops the timer again.
    g_step_tick[channel] = StepTick::None;
    APP_TIMER_Stop(APP_TIMER_SlotOfId(kStepTimerId + channel));
}

// Today's day number; an implausible clock gives 1 January 2009.
std::uint16_t TodayDayNumber() {
    // The fallback date is used when the clock read fails, when the date is invalid, or when hour
    // or minute is out of range.
    DateTime now{};
    if (APP_CLOCK_GetNow(&now) == 1 && APP_CLOCK_IsValidDate(&now) == 1 && now.hour < 24 &&
        now.minute < 60) {
        return APP_CLOCK_DateToDayNumber(&now);
    }
    const DateTime fallback{.year = 2009,
                            .reserved = 0,
                            .marker = 1,
                            .month = 1,
                            .day = 1,
                            .weekday = 4,
                            .hour = 0,
                            .minute = 0,
                            .second = 0};
    return APP_CLOCK_DateToDayNumber(&fallback);
}

// The unit code that RedefaultWithoutOrp looks for among a channel's active measurements.
constexpr std::uint32_t kUnitOrp = 23;

// A memory-page pH sensor of a family that measures no redox potential: installation block
// source 1 with A = 1, B = 4, C = 1 on a sensor reporting type 0, or source 2 with A = 1, B = 1 or
// 4 and bit 2 of the ninth byte clear.
bool NeedsPhDefaults(const SensorRecord& sensor) {
    const std::uint8_t* install = sensor.installation;
    if (install[0] == 1) {
        return sensor.sensor_type == SENSOR_TYPE_PH_ORP && install[1] == 1 && install[2] == 4 &&
               install[4] == 1;
    }
    return install[0] == 2 && install[1] == 1 && (install[2] == 1 || install[2] == 4) &&
           (install[8] & 0x04) == 0;
}

// A redox measurement left on such a sensor's channel (from a sensor connected before) cannot be
// served: the channel gets the pH type's default measurements again.
void RedefaultWithoutOrp(std::uint8_t channel) {
    // The scan stops at the first redox measurement, and the defaults are set and reapplied once.
    // If no slot holds one, the settings are left as they are.
    for (std::uint8_t slot = 0; slot < APP_SETTINGS_MEASUREMENTS; ++slot) {
        const MeasurementEntry* entry = APP_SETTINGS_GetActiveMeasurement(channel, slot);
        if (entry != nullptr && entry->unit_code == kUnitOrp) {
            APP_SETTINGS_SetMeasurementDefaults(channel, 0);
            APP_SETTINGS_ReapplyMeasurements(channel);
            return;
        }
    }
}

// The sensor link's parameter set-up of step 1 for the types that have one.
void Step1Params(std::uint8_t channel, std::uint8_t type) {
    // The handler table is all null until a table is set, and again after a null table is set.
    const auto set_up = APP_CHANNEL_GetSequenceHandlers().step1_params;
    if (set_up != nullptr) {
        set_up(channel, type);
    }
}

// The pH class's part of step 1 (types 0 and 14).
void Step1PhKind(std::uint8_t channel, std::uint8_t type, const SensorRecord& sensor) {
    const std::uint32_t element = 2u * channel + (IsDigital(channel) ? 1u : 0u);
    std::uint8_t kind = 0;
    APP_CONFDATA_GetParam(kParamPhKind, element, &kind, sizeof kind);
    // For example, a stored kind of 10 on a type 0 sensor becomes 1, while a PH_PNA sensor with
    // stored kind 1 becomes 10.
    std::uint8_t wanted = kind;
    if (type == SENSOR_TYPE_PH_PNA) {
        wanted = kPhKindPhNa;
    } else if (kind == kPhKindPhNa) {
        wanted = 1;
    }
    // The parameter store is written, and the settings marked dirty, only when the kind changes.
    if (wanted != kind) {
        kind = wanted;
        APP_CONFDATA_SetParam(kParamPhKind, element, &kind, sizeof kind);
        APP_CONFDATA_SetSettingsDirty(1);
    }
    // Configuration byte item 1 mirrors the kind in every case, including when it is unchanged.
    APP_DATA_SetItem(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 1, channel, kind);
    Step1Params(channel, type);

    // This covers only digital PH_ORP sensors. A PH_PNA sensor keeps its measurements here.
    if (type == SENSOR_TYPE_PH_ORP && IsDigital(channel) && NeedsPhDefaults(sensor)) {
        RedefaultWithoutOrp(channel);
    }
    const std::uint8_t* install = sensor.installation;
    // This block runs for both pH types and, unlike NeedsPhDefaults, ignores the ninth byte. It
    // clears sensor byte 77, stamps the designation and today's day number into the sensor-info
    // items, then requests the update job.
    if (IsDigital(channel) && install[0] == 2 && install[1] == 1 &&
        (install[2] == 1 || install[2] == 4)) {
        SetSensorB(77, channel, 0);
        const std::uint8_t variant = APP_CHANNEL_GetBoardVariant();
        // A board variant outside the list falls back to the first designation.
        APP_DATA_SetString(kItemDesignation, channel,
                           kDesignations[variant < std::size(kDesignations) ? variant : 0]);
        const std::uint16_t today = TodayDayNumber();
        APP_DATA_Set(kItemInstallDate, channel, &today, sizeof today);
        APP_CHANNEL_RequestUpdateJob(channel);
    }
}

// The value synchronisation of step 1 (types 0-3 and 12-16).
void Step1Values(std::uint8_t channel, std::uint8_t type, const SensorRecord& sensor) {
    // Comparison 0 or 1 is treated as the same model, so values are synced both ways. Any other
    // result treats the sensor as new, and its items 13 and 15 simply overwrite items 12 and 14.
    const std::uint8_t comparison = Runtime(channel).comparison;
    const bool same_model = comparison == 0 || comparison == 1;
    if (same_model) {
        APP_CHANNEL_SyncSensorPair(channel, 12, 13);
        APP_CHANNEL_SyncSensorPair(channel, 14, 15);
    } else {
        APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 12, channel, SensorF(13, channel));
        APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 14, channel, SensorF(15, channel));
    }
    // For a new amperometric O2 sensor, the zero comes from sensor item 47. The slope is fixed by
    // type: -800 for the gas-ppm type and -674 otherwise. Both go into configuration items 34 and
    // 41 and into the parameter store.
    if (IsAmperometricO2(type)) {
        if (!same_model) {
            const float zero = SensorF(47, channel);
            const float slope = type == SENSOR_TYPE_O2_GAS_PPM ? -800.0f : -674.0f;
            APP_DATA_SetItem(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 34, channel, zero);
            APP_DATA_SetItem(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 41, channel, slope);
            float stored = zero;
            APP_CONFDATA_SetParam(kParamAmpZero, 2u * channel + 1, &stored, sizeof stored);
            stored = slope;
            APP_CONFDATA_SetParam(kParamAmpSlope, 2u * channel + 1, &stored, sizeof stored);
            APP_CONFDATA_SetSettingsDirty(1);
        }
        // For a new sensor, configuration item 34 was just set to sensor item 47, so the delta in
        // sensor item 48 comes out as 0.
        APP_CHANNEL_UpdateAmpDelta(channel);
        APP_CHANNEL_RequestUpdateJob(channel);
    } else if (type == SENSOR_TYPE_O3) {
        if (same_model) {
            APP_CHANNEL_SyncO3Params(channel);
        } else {
            // For a new O3 sensor, its 16-bit items 13-15 are copied straight into configuration
            // items 17-19, with no 1e-9 comparison.
            for (std::uint16_t i = 0; i < 3; ++i) {
                APP_DATA_SetItem(
                    DD_BLOCK_CONFIG, DD_TYPE_U16, static_cast<std::uint16_t>(17 + i), channel,
                    APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16,
                                                    static_cast<std::uint16_t>(13 + i), channel));
            }
        }
    }
    // This runs after the syncs and copies above, so the stored settings carry the values just
    // chosen.
    APP_CHANNEL_StoreSensorSettings(channel);
    // This tests the record's own type, not the detected one. Flag 1 makes
    // APP_CHANNEL_PeriodicChecks hold the channel, and it is the first state the polarisation
    // ticks act on.
    if (sensor.sensor_type == SENSOR_TYPE_O3 && sensor.sub_kind == 2) {
        APP_CHANNEL_GetSensorState(channel)->startup_flag = 1;
    }
    // Optical O2 gets its link parameter set-up only after its values are synced.
    if (type == SENSOR_TYPE_O2_OPT) {
        Step1Params(channel, type);
    }
}

void CycleCounterTick(std::uint8_t channel) {
    // The timer stops itself once the channel has left STARTING, so it does not outlive the
    // start-up.
    if (CHANNEL_STATE[channel] != CHANNEL_STATE_STARTING) {
        StopStepTimer(channel);
        return;
    }
    // Each tick during the cycle question requests job 35 or 52 again.
    RequestByKind(channel, 35, 52);
}

void PolarizationTick(std::uint8_t channel) {
    if (CHANNEL_STATE[channel] != CHANNEL_STATE_STARTING) {
        StopStepTimer(channel);
        return;
    }
    std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, &key);
    // On a position that is not memory-page, the timer keeps running and only checks again on the
    // next tick.
    if (key == APP_CHANNEL_RECORD_KEY_NONE || sensor->protocol_kind != LINK_KIND_MEMORY_SENSOR) {
        return;
    }
    const std::uint8_t flag = APP_CHANNEL_GetSensorState(channel)->startup_flag;
    std::uint16_t job = 0;
    // Flag 0 ends the polarisation step: the timer stops and STEP_DONE is posted. Flag 2 requests
    // job 36, flags 3 and 4 request job 37, and flags 1 and 5 request job 35.
    switch (flag) {
        case 0:
            StopStepTimer(channel);
            StepDone(channel);
            return;
        case 2:
            job = 36;
            break;
        case 3:
        case 4:
            job = 37;
            break;
        case 1:
        case 5:
            job = 35;
            break;
        default:
            job = 0;
            break;
    }
    APP_LINK_QueueRequest(APP_LINK_MakeRequest(job, LINK_KIND_MEMORY_SENSOR, key));
}

void StepTimerTick(std::uint8_t channel) {
    switch (g_step_tick[channel]) {
        case StepTick::CycleCounter:
            CycleCounterTick(channel);
            break;
        case StepTick::Polarization:
            PolarizationTick(channel);
            break;
        case StepTick::None:
            StopStepTimer(channel);
            break;
    }
}

void StepTimerTick0() {
    StepTimerTick(0);
}

void StepTimerTick1() {
    StepTimerTick(1);
}

// These are the types whose cycle counter (sensor item 2) is raised on answer A to prompt 4. The
// check is made against the configured type.
bool CountsCycles(std::uint8_t type) {
    return IsPhClass(type) || IsAmperometricO2(type) || type == SENSOR_TYPE_O2_OPT;
}

void SetHold(std::uint8_t category, std::uint8_t channel, bool on) {
    // The current mask is read first, so APP_HOLD_Set or APP_HOLD_Clear is called only when the
    // hold actually changes.
    const bool set = (APP_HOLD_GetCategoryMask(category) & ChannelBit(channel)) != 0;
    if (on && !set) {
        APP_HOLD_Set(category, ChannelBit(channel));
    } else if (!on && set) {
        APP_HOLD_Clear(category, ChannelBit(channel));
    }
}

}  // namespace

void APP_CHANNEL_StartupStep1(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    const std::uint8_t type = Runtime(channel).detected_type;
    // The record is copied here, and the step helpers below all work on that copy.
    const SensorRecord sensor = *APP_CHANNEL_GetSensorRecord(channel, nullptr);
    // Every step 1 clears startup_flag, so only Step1Values can set it to 1 again within the same
    // start-up.
    SetSensorB(20, channel, 0);
    SetSensorB(21, channel, 0);
    APP_CHANNEL_GetSensorState(channel)->startup_flag = 0;
    if (type == SENSOR_TYPE_PH_ORP || type == SENSOR_TYPE_PH_PNA) {
        APP_DIAG_ClearPhLatches(channel);
        Step1PhKind(channel, type, sensor);
    }
    // For pH types this runs after Step1PhKind, so the kind and its link set-up are in place
    // before the values are synced.
    if (IsPhClass(type) || IsAmperometricO2(type) || type == SENSOR_TYPE_O2_OPT ||
        type == SENSOR_TYPE_O3) {
        Step1Values(channel, type, sensor);
    }
    if (type == SENSOR_TYPE_CO2_HI || type == SENSOR_TYPE_TDL) {
        Step1Params(channel, type);
    }
    // TDL gets its parameter set-up from the block above. Here it also sets sensor bytes 49 = 0
    // and 48 = 1 and pushes them with an update job.
    if (type == SENSOR_TYPE_TDL) {
        SetSensorB(49, channel, 0);
        SetSensorB(48, channel, 1);
        APP_CHANNEL_RequestUpdateJob(channel);
    }
    // Every type finishes step 1 by requesting job 38 (memory-page) or 53 (command).
    RequestByKind(channel, 38, 53);
}

void APP_CHANNEL_StartupStep2(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        RequestByKind(channel, 21, 43);
    }
}

void APP_CHANNEL_StartupStep3(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    ChannelSensorState& state = *APP_CHANNEL_GetSensorState(channel);
    // first_start is read and then cleared, so it is nonzero only at the first step 3 since
    // APP_CHANNEL_InitStartupState.
    const std::uint8_t first_start = state.first_start;
    state.first_start = 0;
    const std::uint8_t type = Runtime(channel).detected_type;
    const SensorRecord& sensor = *APP_CHANNEL_GetSensorRecord(channel, nullptr);
    // Every type except TOC can get the question. Optical O2 gets it only when bit 2 of variant[0]
    // is set and sub_kind is not 19.
    const bool cycle_question_type =
        type != SENSOR_TYPE_TOC &&
        (type != SENSOR_TYPE_O2_OPT || ((sensor.variant[0] & 0x04) != 0 && sensor.sub_kind != 19));
    // Prompt 4 is asked when sensor item 5 is nonzero and either the comparison is not 0 or this
    // is not the first start. For example, a first start with comparison 0 skips it. No STEP_DONE
    // is posted here; it comes from the prompt's answer in APP_CHANNEL_StepCallback.
    if (cycle_question_type && (Runtime(channel).comparison != 0 || first_start == 0) &&
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 5, channel) != 0) {
        APP_CHANNEL_PostPrompt(channel, 4);
        ArmStepTimer(channel, StepTick::CycleCounter);
        return;
    }
    StepDone(channel);
}

void APP_CHANNEL_StartupStep4(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    const SensorRecord& sensor = *APP_CHANNEL_GetSensorRecord(channel, nullptr);
    // The step ends only when a polarisation tick finds startup_flag at 0.
    if (sensor.sensor_type == SENSOR_TYPE_O3 && sensor.sub_kind == 2) {
        APP_CHANNEL_PostPrompt(channel, 18);
        ArmStepTimer(channel, StepTick::Polarization);
        return;
    }
    StepDone(channel);
}

void APP_CHANNEL_StepCallback(std::uint8_t channel, const AppEvent& event) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    ChannelSensorState& state = *APP_CHANNEL_GetSensorState(channel);
    switch (event.code) {
        // Answer A counts one more cycle for counted types below the limit. Optical O2 also sets
        // sensor byte 67 to 2. The statistics job is requested only when a count was added, while
        // STEP_DONE is posted in every case.
        case CHANNEL_EVENT_P4_A: {
            StopStepTimer(channel);
            const std::uint8_t type = Runtime(channel).configured_type;
            const auto counter =
                APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 2, channel);
            if (CountsCycles(type) && counter < kCycleCounterLimit) {
                APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_U16, 2, channel,
                                 static_cast<std::uint16_t>(counter + 1));
                if (type == SENSOR_TYPE_O2_OPT) {
                    SetSensorB(67, channel, 2);
                }
                APP_CHANNEL_RequestStatisticsJob(channel);
            }
            StepDone(channel);
            break;
        }
        // Answer B ends the step without counting.
        case CHANNEL_EVENT_P4_B:
            StopStepTimer(channel);
            StepDone(channel);
            break;
        // No STEP_DONE is posted here. Flags 2 and 5 only change which job the polarisation ticks
        // request.
        case CHANNEL_EVENT_P18_A:
            APP_CHANNEL_PostPrompt(channel, 19);
            state.startup_flag = 2;
            break;
        case CHANNEL_EVENT_P18_B:
            APP_CHANNEL_PostPrompt(channel, 20);
            state.startup_flag = 5;
            break;
        default:
            break;
    }
}

void APP_CHANNEL_InitStartupState() {
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        // Start-up state is loaded for every channel up to the maximum, not only for the
        // configured count.
        APP_CHANNEL_GetPhPollRecord(channel)->high_temp_seconds = kHighTempStartSeconds;
        ChannelSensorState& state = *APP_CHANNEL_GetSensorState(channel);
        state.startup_flag = 0;
        state.first_start = 1;
        CalRunningFlags[channel] = 0;
    }
}

void APP_CHANNEL_PeriodicChecks() {
    // The configured count is clamped so the per-channel arrays are never indexed past their size.
    std::uint8_t channels = APP_CHANNEL_GetCounts().ChannelCount;
    if (channels > APP_CHANNEL_CHANNEL_MAX) {
        channels = APP_CHANNEL_CHANNEL_MAX;
    }
    for (std::uint8_t channel = 0; channel < channels; ++channel) {
        ChannelSensorState& state = *APP_CHANNEL_GetSensorState(channel);
        const ChannelRuntime& runtime = Runtime(channel);
        const bool connected = runtime.connection_state == CHANNEL_CONNECTION_ACCEPTED;
        // Optical O2 mode. During a calibration the sensor keeps its mode; the last sent mode is
        // marked as none of the requests, so the request goes out again once it ends.
        if (connected && CHANNEL_STATE[channel] == CHANNEL_STATE_RUNNING &&
            APP_QUEUE_Count(&ChannelEventRing[channel]) == 0 &&
            runtime.configured_type == SENSOR_TYPE_O2_OPT &&
            APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 33, channel) == 0) {
            if (CalRunningFlags[channel] != 0) {
                state.opt_o2_mode_sent = 2;
            } else if (state.opt_o2_mode_request != state.opt_o2_mode_sent) {
                // Mode request 1 writes 6 into sensor item 17, and any other request writes 5.
                // Because sent is compared first, each change goes out once. After a calibration,
                // sent is 2, so the current request is resent.
                state.opt_o2_mode_sent = state.opt_o2_mode_request;
                APP_DATA_SetItem(
                    DD_BLOCK_SENSOR, DD_TYPE_U16, 17, channel,
                    static_cast<std::uint16_t>(state.opt_o2_mode_request == 1 ? 6 : 5));
                APP_CHANNEL_RequestUpdateJob(channel);
            }
        }
        if (connected && runtime.configured_type == SENSOR_TYPE_CO2_HI) {
            // The hold of a connected CO2-high channel follows status condition 35.
            SetHold(HOLD_CO2_CONDITION, channel, APP_COND_Any(&kCo2HoldCondition, 1, channel) != 0);
        }
        if (!connected) {
            // A disconnected channel loses its start-up flag, so the hold on the next line is
            // released.
            state.startup_flag = 0;
        }
        SetHold(HOLD_SENSOR_STARTUP, channel, state.startup_flag != 0);
    }
}

/*
 * Starts and polls the sensor of each channel once the channel sequence reaches the steps this
 * file serves; SENSOR_SEQ_RegisterHandlers puts these handlers into the channel sequence table.
 * The step 0 handlers prepare data-dictionary items and queue a sensor kind's first jobs (memory,
 * command or analog). The step 6 handlers queue the first measurement job and install a
 * per-channel poll that RunPoll calls from a repeating one-second timer. Each poll checks that the
 * channel still runs and that the position's interface matches the configured one, then queues the
 * cyclic job by sensor type; the memory-sensor polls also count toward an hourly job. Separate
 * per-channel timers end the optical O2 mode step after 16 s and count down the ozone start-up.
 */
#include "sensor_seq.h"
#include "sensor_sync.h"

#include <algorithm>

#include "app_alarm_post.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_data_items.h"
#include "app_link.h"
#include "app_settings_sensor.h"
#include "app_timer.h"
#include "app_topology.h"
#include "sensor_mem.h"
#include "sensor_type.h"

namespace {

using Handler = void (*)(std::uint8_t channel);

// The memory-page polls run once a second, so a counter at this value means the hourly job 24 is
// due.
constexpr std::uint32_t kHourSeconds = 3600;
// When the O2 sensor's U16 item 7 is 1, the counter is raised to this value, so job 24 comes 20
// polls later instead of up to 3600.
constexpr std::uint16_t kO2FastCounter = 3580;
// The high-temperature counter refreshes once it passes this limit, i.e. after 86400 counted
// seconds.
constexpr std::uint32_t kHighTempLimit = 86399;
// Starting one above the limit makes the first counted hot second (86401 > 86399) refresh at once.
constexpr std::uint32_t kHighTempStart = 86400;
// Compared with the temperature in sensor float item 9; seconds at or above it are counted.
constexpr float kHighTemperature = 24.0f;
constexpr std::uint32_t kOptO2ModeSeconds = 16;
constexpr std::uint32_t kOzoneStartupSeconds = 300;
// Written to sensor float item 8 when a pH or conductivity analog sensor starts.
constexpr float kAnalogNoValue = -675.0f;
// Configuration parameters copied for a CO2 sensor on a pH analog start, read at index 2 *
// channel.
constexpr std::uint32_t kParamPhAnalogA = 213;
constexpr std::uint32_t kParamPhAnalogB = 214;

// Interface of a position: 1 digital, 0 analog or none, 255 board functions.
constexpr std::uint8_t kInterfaceBoard = 255;

// Poll handler of each channel, run by the channel's poll timer; cleared when the channel stops
// running.
Handler g_poll[APP_CHANNEL_CHANNEL_MAX] = {};
// Optional; a nonzero answer for a channel keeps the TDL poll from queuing its measurement job.
SensorDownloadQuery g_download_query = nullptr;

// Gives each channel a function without arguments, the form the timer callbacks take, that calls
// Function with that channel.
template <std::uint8_t Channel, void (*Function)(std::uint8_t)>
void Bound() {
    Function(Channel);
}

// The handler can have been cleared by PollMayRun, so a null entry does nothing.
void RunPoll(std::uint8_t channel) {
    if (g_poll[channel] != nullptr) {
        g_poll[channel](channel);
    }
}

// Each timer kind owns one slot per channel, at its base plus the channel.
std::uint8_t SlotOf(std::uint8_t base, std::uint8_t channel) {
    return static_cast<std::uint8_t>(base + channel);
}

std::uint8_t DetectedType(std::uint8_t channel) {
    return APP_CHANNEL_GetRuntime(channel)->detected_type;
}

// Requests job with kind for the channel's connected position; 0 when none is connected.
std::uint8_t Request(std::uint8_t channel, std::uint16_t job, std::uint8_t kind) {
    const std::uint8_t key = APP_CHANNEL_GetSensorIndex(channel);
    if (key == APP_CHANNEL_RECORD_KEY_NONE) {
        return 0;
    }
    // The result is the queue's answer; CountHour treats 1 as queued.
    return APP_LINK_QueueRequest(APP_LINK_MakeRequest(job, kind, key));
}

std::uint8_t LinkKind(std::uint8_t channel) {
    const std::uint8_t key = APP_CHANNEL_GetSensorIndex(channel);
    // With no connected position the kind is LINK_KIND_NONE, which PositionInterface maps to 0.
    return key == APP_CHANNEL_RECORD_KEY_NONE ? std::uint8_t{LINK_KIND_NONE}
                                              : APP_CHANNEL_GetSensorKind(key);
}

// Maps the link kind to the interface codes above so it can be compared with the configured
// sensor_mode.
std::uint8_t PositionInterface(std::uint8_t channel) {
    switch (LinkKind(channel)) {
        case LINK_KIND_COMMAND_SENSOR:
        case LINK_KIND_MEMORY_SENSOR:
            return 1;
        case LINK_KIND_BOARD:
            return kInterfaceBoard;
        default:
            return 0;
    }
}

std::uint8_t ConfiguredInterface(std::uint8_t channel) {
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    return config.sensor_mode;
}

// Clears the memory dirty state even when no job is queued; with check_kind the jobs are queued
// only when the sensor record's protocol is the memory sensor.
void MemoryStart(std::uint8_t channel, bool check_kind) {
    SENSOR_MEM_ClearDirty(channel);
    if (check_kind &&
        APP_CHANNEL_GetSensorRecord(channel, nullptr)->protocol_kind != LINK_KIND_MEMORY_SENSOR) {
        return;
    }
    // Jobs are queued in this order, one request per job.
    for (const std::uint16_t job : {32, 33, 38}) {
        Request(channel, job, LINK_KIND_MEMORY_SENSOR);
    }
}

void CommandStart(std::uint8_t channel) {
    // The TDL start queues the same jobs but may add job 64 between 49 and 50.
    for (const std::uint16_t job : {48, 49, 50, 53}) {
        Request(channel, job, LINK_KIND_COMMAND_SENSOR);
    }
}

enum class AnalogKind : std::uint8_t { Ph, O2, O3, Cond };

// The stored calibration of an analog electrode reaches the sensor information only (slope item
// 49, offset item 51); the pH unit measures with block-1 items 57 and 55. They get the stored
// values, with the slope in per cent (58) and the zero point (56), as a save of a calibration
// writes them; without this the electrode measured with slope 0 until its first calibration.
void MirrorStoredPhCalibration(std::uint8_t channel) {
    // Example: a stored slope of -59.16 mV gives 100 per cent in item 58.
    constexpr float kNominalSlope = -59.16f;  // mV per pH at 25 degC
    constexpr float kNoZeroPoint = -9999.0f;
    const float slope = dd::InfoF(49, channel);
    const float offset = dd::InfoF(51, channel);
    // Example: iso pH 7 with offset 0 gives zero point 7; with slope -59.16 and offset 59.16 it
    // gives 8.
    const float iso_ph = std::clamp(dd::ConfigF(0, channel), -2.0f, 20.0f);
    dd::SetSensorF(57, channel, slope);
    dd::SetSensorF(55, channel, offset);
    dd::SetSensorF(58, channel, slope / kNominalSlope * 100.0f);
    // A zero slope would divide by zero, so the zero point gets -9999 instead.
    dd::SetSensorF(56, channel, slope == 0.0f ? kNoZeroPoint : iso_ph - offset / slope);
}

void AnalogStart(std::uint8_t channel, AnalogKind kind) {
    // Loads the stored calibration first, so the mirror below reads the stored slope and offset.
    APP_SETTINGS_LoadCalData(channel);
    if (kind == AnalogKind::Ph) {
        MirrorStoredPhCalibration(channel);
    }
    // Any configured interface other than digital posts the value check alarm.
    if (ConfiguredInterface(channel) != 1) {
        AlarmPostHook(ALARM_CMD_CHECK_VALUES, channel);
    }
    const std::uint8_t type = DetectedType(channel);
    if (kind == AnalogKind::Ph && type == SENSOR_TYPE_CO2) {
        // Parameter 213 goes to sensor float item 65, parameter 214 to item 66.
        for (const auto& [param, item] : {std::pair{kParamPhAnalogA, std::uint16_t{65}},
                                          std::pair{kParamPhAnalogB, std::uint16_t{66}}}) {
            float value = 0;
            APP_CONFDATA_GetParam(param, 2u * channel, &value, sizeof value);
            APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, item, channel, value);
        }
    }
    if (kind == AnalogKind::O3) {
        // Written in order to sensor float items 21 to 28.
        constexpr float kO3Defaults[] = {-0.44f, -0.028f, -1.5f, 1.5f,
                                         -0.28f, -0.036f, -1.0f, 1.0f};
        std::uint16_t item = 21;
        for (const float value : kO3Defaults) {
            APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, item++, channel, value);
        }
    }
    if (kind == AnalogKind::O2 || kind == AnalogKind::O3) {
        // Only the O2 and ozone electrodes update the amplifier delta.
        APP_CHANNEL_UpdateAmpDelta(channel);
    }
    // Sensor byte item 13 gets the detected sensor type.
    APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 13, channel, type);
    // Job 19 is queued before job 16.
    Request(channel, 19, LINK_KIND_ANALOG);
    Request(channel, 16, LINK_KIND_ANALOG);
    if (kind == AnalogKind::Ph || kind == AnalogKind::Cond) {
        APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 8, channel, kAnalogNoValue);
    }
}

// Stores the handler before starting the timer, so the first tick already finds it; the timer
// repeats every second.
void InstallPoll(std::uint8_t channel, Handler poll) {
    g_poll[channel] = poll;
    APP_TIMER_Start(SlotOf(APP_TIMER_SLOT_SENSOR_POLL, channel), 1, 1,
                    channel == 0 ? Bound<0, RunPoll> : Bound<1, RunPoll>, 0);
}

// Step 6: the first job when the position's link kind is kind (any kind when check is false).
void Step6(std::uint8_t channel, std::uint16_t job, std::uint8_t kind, bool check, Handler poll) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    if (!check || LinkKind(channel) == kind) {
        Request(channel, job, kind);
    }
    InstallPoll(channel, poll);
}

// Poll steps 1 and 2: false when the poll does nothing this second.
bool PollMayRun(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return false;
    }
    if (CHANNEL_STATE[channel] != CHANNEL_STATE_RUNNING) {
        g_poll[channel] = nullptr;
        APP_TIMER_Stop(SlotOf(APP_TIMER_SLOT_SENSOR_POLL, channel));
        return false;
    }
    return PositionInterface(channel) == ConfiguredInterface(channel);
}

// The hourly rule of the memory-page polls. Returns true when the hourly job was queued.
bool CountHour(std::uint8_t channel, std::uint16_t& counter) {
    if (counter == kHourSeconds) {
        if (Request(channel, 24, LINK_KIND_MEMORY_SENSOR) == 1) {
            counter = 0;
            return true;
        }
        Request(channel, 22, LINK_KIND_MEMORY_SENSOR);
        return false;
    }
    ++counter;
    // Below the hour, job 22 is queued only while the position is a memory sensor.
    if (LinkKind(channel) == LINK_KIND_MEMORY_SENSOR) {
        Request(channel, 22, LINK_KIND_MEMORY_SENSOR);
    }
    return false;
}

void CountHighTemperature(std::uint8_t channel) {
    PhPollRecord& record = *APP_CHANNEL_GetPhPollRecord(channel);
    const float temperature = APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 9, channel);
    // A cooler reading leaves the count as it is rather than resetting it.
    if (APP_CHANNEL_CompareValues(temperature, kHighTemperature) < 0) {
        return;
    }
    // Sets both refresh flags of the pH poll record and restarts the count.
    if (++record.high_temp_seconds > kHighTempLimit) {
        record.high_temp_seconds = 0;
        record.refresh[0] = 1;
        record.refresh[1] = 1;
    }
}

// Per-channel callbacks without arguments for the one-shot and ozone timers.
void OptO2Timeout0() {
    SENSOR_SEQ_OptO2ModeTimeout(0);
}
void OptO2Timeout1() {
    SENSOR_SEQ_OptO2ModeTimeout(1);
}
void StateTimeout0() {
    SENSOR_SEQ_StateTimeoutTick(0);
}
void StateTimeout1() {
    SENSOR_SEQ_StateTimeoutTick(1);
}

}  // namespace

void SENSOR_SEQ_Step0PhMemory(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    PhPollRecord& record = *APP_CHANNEL_GetPhPollRecord(channel);
    // Together with both refresh flags this makes the first hot second refresh at once.
    record.high_temp_seconds = kHighTempStart;
    record.refresh[0] = 1;
    record.refresh[1] = 1;
    MemoryStart(channel, true);
}

void SENSOR_SEQ_Step0Memory(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        MemoryStart(channel, true);
    }
}

void SENSOR_SEQ_Step0CondMemory(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        MemoryStart(channel, false);
    }
}

void SENSOR_SEQ_Step0Command(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        CommandStart(channel);
    }
}

void SENSOR_SEQ_Step0Co2Hi(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        // Sensor byte item 29 is cleared before the command start jobs are queued.
        APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 29, channel, std::uint8_t{0});
        CommandStart(channel);
    }
}

void SENSOR_SEQ_Step0Tdl(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    // Sensor byte item 39 is cleared before the jobs.
    APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 39, channel, std::uint8_t{0});
    Request(channel, 48, LINK_KIND_COMMAND_SENSOR);
    Request(channel, 49, LINK_KIND_COMMAND_SENSOR);
    const SensorRecord& sensor = *APP_CHANNEL_GetSensorRecord(channel, nullptr);
    // Job 64 is added only for a TDL record whose installation byte 8 has bit 0 set.
    if (sensor.sensor_type == SENSOR_TYPE_TDL && (sensor.installation[8] & 0x01) != 0) {
        Request(channel, 64, LINK_KIND_COMMAND_SENSOR);
    }
    Request(channel, 50, LINK_KIND_COMMAND_SENSOR);
    Request(channel, 53, LINK_KIND_COMMAND_SENSOR);
}

void SENSOR_SEQ_Step0PhAnalog(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        AnalogStart(channel, AnalogKind::Ph);
    }
}
void SENSOR_SEQ_Step0O2Analog(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        AnalogStart(channel, AnalogKind::O2);
    }
}
void SENSOR_SEQ_Step0O3Analog(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        AnalogStart(channel, AnalogKind::O3);
    }
}
void SENSOR_SEQ_Step0CondAnalog(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        AnalogStart(channel, AnalogKind::Cond);
    }
}

void SENSOR_SEQ_Step5OptO2(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    ChannelSensorState& state = *APP_CHANNEL_GetSensorState(channel);
    // Resets the mode-sent and mode-request markers; the step ends only when the 16-second
    // one-shot timer calls OptO2ModeTimeout.
    state.opt_o2_mode_sent = 0;
    state.opt_o2_mode_request = 0;
    APP_TIMER_Start(SlotOf(APP_TIMER_SLOT_OPT_O2_STEP, channel), kOptO2ModeSeconds, 0,
                    channel == 0 ? OptO2Timeout0 : OptO2Timeout1, 0);
}

void SENSOR_SEQ_OptO2ModeTimeout(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    const auto mode = APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 33, channel);
    // Config byte 33: 1 gives mode 6, 2 gives 7, any other value 5; the result goes to sensor U16
    // item 17.
    const std::uint16_t sensor_mode = mode == 1 ? 6 : mode == 2 ? 7 : 5;
    APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_U16, 17, channel, sensor_mode);
    // The update job is requested before the step is reported done to the channel machine.
    APP_CHANNEL_RequestUpdateJob(channel);
    APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_STEP_DONE);
}

void SENSOR_SEQ_Step6OptO2(std::uint8_t channel) {
    Step6(channel, 44, LINK_KIND_COMMAND_SENSOR, true, SENSOR_SEQ_PollOptO2);
}
void SENSOR_SEQ_Step6Co2Hi(std::uint8_t channel) {
    Step6(channel, 44, LINK_KIND_COMMAND_SENSOR, true, SENSOR_SEQ_PollCo2Hi);
}
void SENSOR_SEQ_Step6CondCommand(std::uint8_t channel) {
    Step6(channel, 44, LINK_KIND_COMMAND_SENSOR, true, SENSOR_SEQ_PollCond);
}
void SENSOR_SEQ_Step6Tdl(std::uint8_t channel) {
    Step6(channel, 44, LINK_KIND_COMMAND_SENSOR, true, SENSOR_SEQ_PollTdl);
}
void SENSOR_SEQ_Step6PhMemory(std::uint8_t channel) {
    Step6(channel, 22, LINK_KIND_MEMORY_SENSOR, true, SENSOR_SEQ_PollPh);
}
void SENSOR_SEQ_Step6O2Memory(std::uint8_t channel) {
    Step6(channel, 22, LINK_KIND_MEMORY_SENSOR, true, SENSOR_SEQ_PollO2);
}
void SENSOR_SEQ_Step6CondMemory(std::uint8_t channel) {
    Step6(channel, 22, LINK_KIND_MEMORY_SENSOR, true, SENSOR_SEQ_PollCond);
}
void SENSOR_SEQ_Step6O3Memory(std::uint8_t channel) {
    Step6(channel, 22, LINK_KIND_MEMORY_SENSOR, true, SENSOR_SEQ_PollO3);
}
void SENSOR_SEQ_Step6PhAnalog(std::uint8_t channel) {
    Step6(channel, 11, LINK_KIND_ANALOG, false, SENSOR_SEQ_PollPh);
}
void SENSOR_SEQ_Step6O2Analog(std::uint8_t channel) {
    Step6(channel, 11, LINK_KIND_ANALOG, false, SENSOR_SEQ_PollO2);
}
void SENSOR_SEQ_Step6CondAnalog(std::uint8_t channel) {
    Step6(channel, 11, LINK_KIND_ANALOG, false, SENSOR_SEQ_PollCond);
}
void SENSOR_SEQ_Step6O3Analog(std::uint8_t channel) {
    Step6(channel, 11, LINK_KIND_ANALOG, false, SENSOR_SEQ_PollO3);
}

void SENSOR_SEQ_PollPh(std::uint8_t channel) {
    if (!PollMayRun(channel)) {
        return;
    }
    const std::uint8_t type = DetectedType(channel);
    if (type != SENSOR_TYPE_PH_ORP && type != SENSOR_TYPE_PH_PNA && type != SENSOR_TYPE_CO2) {
        return;
    }
    // An analog configuration queues job 11 every running second and skips the counters.
    if (ConfiguredInterface(channel) == 0) {
        Request(channel, 11, LINK_KIND_ANALOG);
        return;
    }
    // Only the pH/ORP type counts high-temperature seconds; all three types count hours.
    if (type == SENSOR_TYPE_PH_ORP) {
        CountHighTemperature(channel);
    }
    CountHour(channel, APP_CHANNEL_GetPhPollRecord(channel)->poll_counter);
}

void SENSOR_SEQ_PollO2(std::uint8_t channel) {
    if (!PollMayRun(channel)) {
        return;
    }
    const std::uint8_t type = DetectedType(channel);
    // An oxygen sensor in gas is read like the dissolved ones.
    if (!IsAmperometricO2(type)) {
        return;
    }
    if (ConfiguredInterface(channel) == 0) {
        Request(channel, 11, LINK_KIND_ANALOG);
        return;
    }
    std::uint16_t& counter = APP_CHANNEL_GetSensorState(channel)->o2_poll_counter;
    CountHour(channel, counter);
    // Checked after CountHour, so while item 7 stays 1 job 24 repeats every 21 polls: a reset to 0
    // is raised to 3580 in the same poll, then 20 polls reach 3600.
    if (APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 7, channel) == 1 &&
        counter < kO2FastCounter) {
        counter = kO2FastCounter;
    }
}

void SENSOR_SEQ_PollO3(std::uint8_t channel) {
    if (!PollMayRun(channel) || DetectedType(channel) != SENSOR_TYPE_O3) {
        return;
    }
    if (ConfiguredInterface(channel) == 0) {
        Request(channel, 11, LINK_KIND_ANALOG);
        return;
    }
    CountHour(channel, APP_CHANNEL_GetSensorState(channel)->o3_poll_counter);
}

void SENSOR_SEQ_PollCond(std::uint8_t channel) {
    if (!PollMayRun(channel)) {
        return;
    }
    const std::uint8_t type = DetectedType(channel);
    // Conductivity has no hourly counter: command types queue 44, cell types 22 on a digital or 11
    // on an analog interface.
    if (IsCommandConductivity(type)) {
        Request(channel, 44, LINK_KIND_COMMAND_SENSOR);
    } else if (IsCellConductivity(type)) {
        if (ConfiguredInterface(channel) == 1) {
            Request(channel, 22, LINK_KIND_MEMORY_SENSOR);
        } else {
            Request(channel, 11, LINK_KIND_ANALOG);
        }
    }
}

void SENSOR_SEQ_PollOptO2(std::uint8_t channel) {
    if (PollMayRun(channel) && DetectedType(channel) == SENSOR_TYPE_O2_OPT) {
        Request(channel, 44, LINK_KIND_COMMAND_SENSOR);
    }
}

void SENSOR_SEQ_PollCo2Hi(std::uint8_t channel) {
    if (PollMayRun(channel) && DetectedType(channel) == SENSOR_TYPE_CO2_HI) {
        Request(channel, 44, LINK_KIND_COMMAND_SENSOR);
    }
}

void SENSOR_SEQ_PollTdl(std::uint8_t channel) {
    if (PollMayRun(channel) && DetectedType(channel) == SENSOR_TYPE_TDL &&
        (g_download_query == nullptr || g_download_query(channel) == 0)) {
        Request(channel, 44, LINK_KIND_COMMAND_SENSOR);
    }
}

void SENSOR_SEQ_ArmStateTimeout(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    // 300 one-second ticks before the start-up flag is cleared.
    APP_CHANNEL_GetSensorState(channel)->ozone_countdown = kOzoneStartupSeconds;
    APP_TIMER_Start(SlotOf(APP_TIMER_SLOT_OZONE_STARTUP, channel), 1, 1,
                    channel == 0 ? StateTimeout0 : StateTimeout1, 0);
}

void SENSOR_SEQ_StateTimeoutTick(std::uint8_t channel) {
    // A tick for a slot no longer in use is ignored.
    if (channel >= APP_CHANNEL_CHANNEL_MAX ||
        APP_TIMER_IsUsed(SlotOf(APP_TIMER_SLOT_OZONE_STARTUP, channel)) == 0) {
        return;
    }
    ChannelSensorState& state = *APP_CHANNEL_GetSensorState(channel);
    if (state.ozone_countdown > 0) {
        --state.ozone_countdown;
    }
    // A countdown that is already 0 clears the start-up flag and stops the timer on the first
    // tick.
    if (state.ozone_countdown == 0) {
        state.startup_flag = 0;
        APP_TIMER_Stop(SlotOf(APP_TIMER_SLOT_OZONE_STARTUP, channel));
    }
}

void SENSOR_SEQ_SetDownloadQuery(SensorDownloadQuery query) {
    g_download_query = query;
}

void SENSOR_SEQ_RegisterHandlers() {
    // Works on a copy of the table; entries not set here keep the values read and are written back
    // with it.
    ChannelSequenceTable table = APP_CHANNEL_GetSequenceHandlers();
    auto& h = table.handlers;
    h[CHANNEL_SEQ_STEP0_COMMAND] = SENSOR_SEQ_Step0Command;
    h[CHANNEL_SEQ_STEP0_PH_MEMORY] = SENSOR_SEQ_Step0PhMemory;
    h[CHANNEL_SEQ_STEP0_PH_ANALOG] = SENSOR_SEQ_Step0PhAnalog;
    h[CHANNEL_SEQ_STEP0_CO2_HI] = SENSOR_SEQ_Step0Co2Hi;
    h[CHANNEL_SEQ_STEP0_O2_ANALOG] = SENSOR_SEQ_Step0O2Analog;
    h[CHANNEL_SEQ_STEP0_MEMORY] = SENSOR_SEQ_Step0Memory;
    h[CHANNEL_SEQ_STEP0_COND_MEMORY] = SENSOR_SEQ_Step0CondMemory;
    h[CHANNEL_SEQ_STEP0_COND_ANALOG] = SENSOR_SEQ_Step0CondAnalog;
    h[CHANNEL_SEQ_STEP0_TDL] = SENSOR_SEQ_Step0Tdl;
    h[CHANNEL_SEQ_STEP0_O3_ANALOG] = SENSOR_SEQ_Step0O3Analog;
    h[CHANNEL_SEQ_STEP5_OPT_O2] = SENSOR_SEQ_Step5OptO2;
    h[CHANNEL_SEQ_STEP6_OPT_O2] = SENSOR_SEQ_Step6OptO2;
    h[CHANNEL_SEQ_STEP6_PH_MEMORY] = SENSOR_SEQ_Step6PhMemory;
    h[CHANNEL_SEQ_STEP6_PH_ANALOG] = SENSOR_SEQ_Step6PhAnalog;
    h[CHANNEL_SEQ_STEP6_CO2_HI] = SENSOR_SEQ_Step6Co2Hi;
    h[CHANNEL_SEQ_STEP6_O2_ANALOG] = SENSOR_SEQ_Step6O2Analog;
    h[CHANNEL_SEQ_STEP6_O2_MEMORY] = SENSOR_SEQ_Step6O2Memory;
    // PollCond serves the command, memory and analog conductivity steps alike, choosing the job by
    // type.
    h[CHANNEL_SEQ_STEP6_COND_COMMAND] = SENSOR_SEQ_Step6CondCommand;
    h[CHANNEL_SEQ_STEP6_COND_MEMORY] = SENSOR_SEQ_Step6CondMemory;
    h[CHANNEL_SEQ_STEP6_COND_ANALOG] = SENSOR_SEQ_Step6CondAnalog;
    h[CHANNEL_SEQ_STEP6_TDL] = SENSOR_SEQ_Step6Tdl;
    h[CHANNEL_SEQ_STEP6_O3_ANALOG] = SENSOR_SEQ_Step6O3Analog;
    h[CHANNEL_SEQ_STEP6_O3_MEMORY] = SENSOR_SEQ_Step6O3Memory;
    table.step1_params = SENSOR_SEQ_InitStep1Params;
    APP_CHANNEL_SetSequenceHandlers(&table);
}

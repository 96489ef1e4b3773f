// The measurement set-up apply: writes the channel set-up copies of every channel back, in three
// passes over the channels, then re-derives the output groups whose measurement changed and
// tells the process control and the CONFIG menu.
#include <cstdint>

#include "app_channel.h"
#include "app_channel_setup.h"
#include "app_diag.h"
#include "app_link.h"
#include "app_main_services.h"
#include "app_queue.h"
#include "app_timer.h"
#include "sensor_type.h"
#include "ui_edit_copy.h"
#include "ui_edit_copy_private.h"
#include "ui_screen_helpers.h"

namespace {

using namespace edit_copy;

// Per-channel soft timers stopped on a mode change: the poll, step and start-up step timers.
constexpr std::uint8_t kChannelTimerIds[] = {39, 42, 45};
constexpr std::uint32_t kModeChangedSeconds = 1;
constexpr std::uint8_t kInterfaceDigital = 1;
constexpr std::uint8_t kPhBufferTablePna = 10;
constexpr std::uint8_t kPhBufferTableDefault = 1;

std::uint8_t ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return count < APP_SETTINGS_CHANNELS ? count : APP_SETTINGS_CHANNELS;
}

std::uint8_t TypeOf(const ChannelConfig& config) {
    return config.sensor_mode == APP_SETTINGS_MODE_DIGITAL ? config.sensor_type_digital
                                                           : config.sensor_type_analog;
}

void PostTypeChanged(std::uint8_t channel) {
    APP_QUEUE_TryPut(&ChannelEventRing[channel], AppEvent{.code = CHANNEL_EVENT_TYPE_CHANGED});
}

// The sensor position that carries channel in its active mode: the first of its positions whose
// sensor record is of that mode, else position 0.
std::uint8_t CarryingPosition(std::uint8_t channel, std::uint8_t mode) {
    for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
        const SensorRecord* sensor = APP_CHANNEL_GetPositionRecord(record.key);
        if (record.channel == channel && sensor != nullptr && sensor->mode == mode) {
            return record.key;
        }
    }
    return 0;
}

// The current record takes the edited mode; the channel's link work, refresh and timers stop and
// the state machine hears of it once the mode-changed timer runs.
void ChangeMode(std::uint8_t channel, ChannelConfig& current, std::uint8_t mode) {
    current.sensor_mode = mode;
    APP_CHANNEL_SetConfig(channel, current);
    APP_LINK_DiscardPositionRequests(CarryingPosition(channel, mode));
    const AppMainServices& services = APP_MAIN_GetServices();
    if (services.clear_sensor_refresh_pending != nullptr) {
        services.clear_sensor_refresh_pending(channel);
    }
    for (const std::uint8_t id : kChannelTimerIds) {
        APP_TIMER_Stop(APP_TIMER_SlotOfId(static_cast<std::uint8_t>(id + channel)));
    }
    APP_TIMER_Start(APP_TIMER_SLOT_MODE_CHANGED, kModeChangedSeconds, 0,
                    APP_CHANNEL_PostModeChanged, 1);
    if (CHANNEL_STATE[channel] != CHANNEL_STATE_STARTING &&
        CHANNEL_STATE[channel] != CHANNEL_STATE_RUNNING) {
        PostTypeChanged(channel);
    }
}

// Pass 1: mode, measurement entries and active measurements.
void FirstPass(std::uint8_t channel, bool* mode_changed, bool* type_changed) {
    ChannelSetupCopy& edit = UiEditCopies.channels[channel];
    ChannelConfig current = CurrentConfig(channel);
    if (edit.config.sensor_mode != current.sensor_mode) {
        ChangeMode(channel, current, edit.config.sensor_mode);
        *mode_changed = true;
    }
    *type_changed = edit.config.sensor_type_analog != current.sensor_type_analog;
    for (std::uint8_t index = 0; index < UI_EDIT_COPY_ENTRIES; ++index) {
        MeasurementEntry* entry = APP_SETTINGS_GetMeasurementEntry(channel, index);
        *entry = edit.entries[index];
        APP_SETTINGS_SaveMeasDisplay(entry, channel * 8u + index);
    }
    APP_SETTINGS_ActivateEntries(channel);
    if (*mode_changed) {
        APP_CHANNEL_SetMode(channel, edit.config.sensor_mode);
    }
}

// Pass 2: sensor type and interface byte, set-up, gas record, polarization and the optical O2
// mode input.
void SecondPass(std::uint8_t channel, bool mode_changed, bool type_changed) {
    ChannelSetupCopy& edit = UiEditCopies.channels[channel];
    const ChannelConfig current = CurrentConfig(channel);
    if (!mode_changed &&
        (edit.config.option != current.option || TypeOf(current) != TypeOf(edit.config))) {
        if (edit.config.option == kInterfaceDigital &&
            edit.config.sensor_mode == APP_SETTINGS_MODE_DIGITAL) {
            // A digital sensor brings its own type: the edit of the type is dropped.
            edit.config.sensor_mode = current.sensor_mode;
            edit.config.sensor_type_analog = current.sensor_type_analog;
            edit.config.sensor_type_digital = current.sensor_type_digital;
            APP_CHANNEL_SetSensorType(channel, TypeOf(current), 1, 0);
        }
        PostTypeChanged(channel);
    }
    APP_CHANNEL_SetConfig(channel, edit.config);
    APP_SETTINGS_PublishChannelLabels();
    APP_SETTINGS_SaveChannelSetup(edit.config, channel);

    if (TdlGasRecord* gas = APP_SETTINGS_GetTdlGas(channel); gas != nullptr) {
        *gas = edit.gas;
        APP_SETTINGS_SaveTdlGas(channel);
    }
    if (type_changed) {
        APP_SETTINGS_DefaultPolarization(channel);
        APP_DIAG_Request(APP_CHANNEL_DIAG_MODE_CHANGED, channel);
    }
    DigitalInputAssignment& actions = APP_DIGIN_GetSettings()->channels[channel];
    if (APP_CHANNEL_GetConfiguredType(channel) != SENSOR_TYPE_O2_OPT &&
        actions.mode_switch_input != 0) {
        const std::uint8_t input = actions.mode_switch_input;
        actions.mode_switch_input = 0;
        UiEditCopies.digin_actions[channel].mode_switch_input = 0;
        SetParam<std::uint8_t>(kParamModeSwitchInput, channel, 0);
        APP_DIGIN_Unregister(input, channel, DIGIN_ACTION_MODE_SWITCH);
    }
}

// Pass 3: the pH buffer table of pH (1, never 10) and pH/pNa channels (always 10).
void ThirdPass(std::uint8_t channel) {
    const ChannelConfig& edit = UiEditCopies.channels[channel].config;
    const std::uint8_t type = TypeOf(edit);
    if (type != SENSOR_TYPE_PH_ORP && type != SENSOR_TYPE_PH_PNA) {
        return;
    }
    const std::uint32_t element = channel * 2u + edit.sensor_mode;
    const auto stored = GetParam<std::uint8_t>(kParamPhBufferTable, element);
    std::uint8_t value = stored;
    if (type == SENSOR_TYPE_PH_ORP && stored == kPhBufferTablePna) {
        value = kPhBufferTableDefault;
    } else if (type == SENSOR_TYPE_PH_PNA) {
        value = kPhBufferTablePna;
    }
    if (value != stored) {
        SetParam(kParamPhBufferTable, element, value);
        SetItem(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 1, channel, value);
    }
}

}  // namespace

void UI_EditCopy_ApplyMeasurementSetup() {
    const std::uint8_t count = ChannelCount();
    bool mode_changed[APP_SETTINGS_CHANNELS] = {};
    bool type_changed[APP_SETTINGS_CHANNELS] = {};
    for (std::uint8_t channel = 0; channel < count; ++channel) {
        FirstPass(channel, &mode_changed[channel], &type_changed[channel]);
    }
    for (std::uint8_t channel = 0; channel < count; ++channel) {
        SecondPass(channel, mode_changed[channel], type_changed[channel]);
    }
    for (std::uint8_t channel = 0; channel < count; ++channel) {
        ThirdPass(channel);
    }

    std::uint8_t outputs = 0;
    for (std::uint8_t row = 0; row < APP_AOUT_COUNT; ++row) {
        outputs |= UI_EditCopy_SetAoutDefaultRange(row);
    }
    if (outputs != 0) {
        UI_EditCopy_ApplyAout();
    }
    if (UI_EditCopy_SetSetpointDefaults() != 0) {
        UI_EditCopy_ApplySetpoints();
    }
    if (UI_EditCopy_SetPidDefaults() != 0) {
        UI_EditCopy_ApplyPid();
    }

    APP_CONFDATA_SetSettingsDirty(1);
    if (APP_TIMER_IsActive(APP_TIMER_SLOT_MODE_CHANGED) == 0) {
        APP_QUEUE_Put(&ControllerConfigQueue, AppEvent{.code = CONFIG_CHANGED});
    }
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
    UI_EditCopy_RefreshConfigMenu(UI_Channel_AnyQdxIdle(0));
}

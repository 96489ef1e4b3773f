/*
 * Fills the menus' working copies in UiEditCopies from the live records, the data dictionary and
 * the parameter store, and keeps the screens' hook table. UI_EditCopy_LoadAll empties the relay
 * source lists and then calls the group loaders in a fixed order. The loaders copy live records,
 * and those of relay-driven groups also fill a RelaySourceTable slot with {source code, the slot's
 * current relay}. Only after every slot is filled does it call UI_EditCopy_RebuildRelayLists and
 * load the custom key. Channel and set-point loops use the topology's counts clamped to the copy
 * arrays, and every function writes the one global copy without a lock.
 */
#include "ui_edit_copy.h"

#include <cstring>

#include "app_relay.h"
#include "app_settings.h"
#include "ui_edit_copy_private.h"
#include "ui_relay_sources.h"
#include "ui_relay_users.h"

// The one instance that the screens, the loaders here and the applies all read and write.
MenuEditCopies UiEditCopies{};

namespace {

using namespace edit_copy;

// Value-initialized, so the refresh hook is null and UI_EditCopy_RefreshConfigMenu does nothing
// until UI_EditCopy_SetHooks installs one.
UiEditCopyHooks g_hooks{};

// Copied together with its terminating NUL, because sizeof counts it.
constexpr char kConcDefaultName[] = "%Conc.";

// Clamps the topology's count to the copy arrays, so a topology reporting more channels than
// APP_SETTINGS_CHANNELS still stops the loops at the last array row.
std::uint8_t ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return count < APP_SETTINGS_CHANNELS ? count : APP_SETTINGS_CHANNELS;
}

std::uint8_t SetpointCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().SetPointCount;
    return count < APP_SETPOINT_MAX ? count : APP_SETPOINT_MAX;
}

// Narrows the 32-bit unit code to the byte the remembered-unit arrays hold; an unassigned source
// gives 0, which equals UI_EDIT_COPY_UNIT_NONE.
std::uint8_t RememberedUnit(std::uint8_t index) {
    return static_cast<std::uint8_t>(MeasurementUnit(index));
}

// GetParam value-initializes, so the key is 0 when the store leaves it unwritten. A load also
// overwrites the live alarm settings' custom key with the stored value, not only the two copy
// fields.
void LoadCustomKey() {
    const auto value = GetParam<std::uint8_t>(kParamCustomKey, 0);
    APP_RELAY_GetAlarmSettings()->custom_key_function = value;
    UiEditCopies.custom_key = value;
    UiEditCopies.custom_key_shown = value;
}

}  // namespace

namespace edit_copy {

// The index is channel times APP_SETTINGS_SLOTS plus slot; with 4 slots, index 5 reads channel 1,
// slot 1.
std::uint32_t MeasurementUnit(std::uint8_t index) {
    // Returns before the lookup, which would otherwise split the unassigned code into a channel
    // and slot.
    if (index == APP_AOUT_SOURCE_NONE) {
        return 0;
    }
    const MeasurementEntry* entry =
        APP_SETTINGS_GetActiveMeasurement(index / APP_SETTINGS_SLOTS, index % APP_SETTINGS_SLOTS);
    // A missing record (an index beyond the records) also yields unit 0.
    return entry != nullptr ? entry->unit_code : 0;
}

// Zero-initialized, so fields that APP_CHANNEL_GetConfig does not fill stay 0.
ChannelConfig CurrentConfig(std::uint8_t channel) {
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    return config;
}

}  // namespace edit_copy

// The struct is copied; a null pointer resets every hook to null.
void UI_EditCopy_SetHooks(const UiEditCopyHooks* hooks) {
    g_hooks = hooks != nullptr ? *hooks : UiEditCopyHooks{};
}

UiEditCopyHooks UI_EditCopy_GetHooks() {
    return g_hooks;
}

// The CONFIG menu's refresh after the measurement set-up apply (ui_edit_copy_setup.cpp).
void UI_EditCopy_RefreshConfigMenu(std::uint8_t digital_setup) {
    if (g_hooks.refresh_config_menu != nullptr) {
        g_hooks.refresh_config_menu(digital_setup);
    }
}

void UI_EditCopy_LoadAll() {
    MenuEditCopies& copies = UiEditCopies;
    // Relays are numbered from 1 to APP_RELAY_COUNT.
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        UI_Relay_ClearSources(relay, 1);
    }
    UI_ScreenRelayConflict_ResetRelays();
    LoadSource(RELAY_SLOT_GENERAL_ALARM, kCodeGeneralAlarm);
    const AlarmRelaySettings& alarm = *APP_RELAY_GetAlarmSettings();
    // Only the copy's two bytes are taken from the alarm record.
    std::memcpy(copies.general_events, alarm.general_events, sizeof copies.general_events);
    UI_EditCopy_LoadSensorEvents();
    UI_EditCopy_LoadChannelHoldRelays();
    UI_EditCopy_LoadChannels();
    UI_EditCopy_LoadAout();
    UI_EditCopy_LoadSensorParams();
    copies.temp_sources = *APP_SETTINGS_GetTempSources();
    LoadSource(RELAY_SLOT_CLEAN, kCodeClean);
    copies.clean = *APP_CLEAN_GetConfig();
    const DigitalInputSettings& digin = *APP_DIGIN_GetSettings();
    std::memcpy(copies.digin_levels, digin.polarity, sizeof copies.digin_levels);
    copies.logger = *APP_LOG_GetSettings();
    copies.logger_counters = *APP_LOG_GetCounters();
    std::memcpy(copies.digin_actions, digin.channels, sizeof copies.digin_actions);
    UI_EditCopy_LoadQdxSetup();
    UI_EditCopy_LoadPid();
    UI_EditCopy_LoadServiceValues();
    copies.display = *APP_BACKLIGHT_GetSettings();
    copies.conc = *APP_SETTINGS_GetConcTable();
    // Only the copy gets the default name; the live table keeps its empty name until an apply
    // writes the copy back.
    if (copies.conc.name[0] == '\0') {
        std::memcpy(copies.conc.name, kConcDefaultName, sizeof kConcDefaultName);
    }
    UI_EditCopy_LoadSetpoints();
    copies.layout = *APP_SETTINGS_GetDisplayLayout();
    std::memset(copies.aout_conflict, 0, sizeof copies.aout_conflict);
    copies.users = *APP_SETTINGS_GetUserTable();
    // Runs after every loader that fills RelaySourceTable slots, so the rebuild sees all of them.
    UI_EditCopy_RebuildRelayLists();
    LoadCustomKey();
    APP_DIGIN_Reconfigure();
}

void UI_EditCopy_LoadChannels() {
    // Channels at or beyond the clamped count keep whatever their copies held before.
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        ChannelSetupCopy& copy = UiEditCopies.channels[channel];
        // With no gas record the copy's previous gas stays.
        if (const TdlGasRecord* gas = APP_SETTINGS_GetTdlGas(channel); gas != nullptr) {
            copy.gas = *gas;
        }
        APP_CHANNEL_GetConfig(channel, &copy.config);
        // Covers both modes' entries; a missing entry leaves its earlier copy.
        for (std::uint8_t index = 0; index < UI_EDIT_COPY_ENTRIES; ++index) {
            if (const MeasurementEntry* entry = APP_SETTINGS_GetMeasurementEntry(channel, index);
                entry != nullptr) {
                copy.entries[index] = *entry;
            }
        }
    }
}

std::uint8_t UI_EditCopy_LoadSensorEvents() {
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        if (const std::uint8_t* mask = APP_RELAY_GetSensorEventMask(channel); mask != nullptr) {
            std::memcpy(UiEditCopies.sensor_events[channel], mask, UI_EDIT_COPY_EVENT_BYTES);
        }
        // For channel 1 this fills slot RELAY_SLOT_CHANNEL_ALARM + 1 with code 3 and that slot's
        // relay.
        LoadSource(static_cast<std::uint8_t>(RELAY_SLOT_CHANNEL_ALARM + channel),
                   static_cast<std::uint8_t>(kCodeChannelAlarm + channel));
    }
    // Always 1, whatever the masks returned.
    return 1;
}

std::uint8_t UI_EditCopy_LoadChannelHoldRelays() {
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        LoadSource(static_cast<std::uint8_t>(RELAY_SLOT_CHANNEL_HOLD + channel),
                   static_cast<std::uint8_t>(kCodeChannelHold + channel));
    }
    return 1;
}

// Runs over all APP_AOUT_COUNT outputs, independent of the topology.
void UI_EditCopy_LoadAout() {
    for (std::uint8_t n = 0; n < APP_AOUT_COUNT; ++n) {
        UiEditCopies.aout[n] = *APP_AOUT_GetConfig(n);
        LoadSource(static_cast<std::uint8_t>(RELAY_SLOT_AOUT + n),
                   static_cast<std::uint8_t>(kCodeAout + n));
        // Remembers the unit at load, so the default-range rule fires only after the user picks a
        // measurement with a different unit.
        UiEditCopies.aout_unit[n] = RememberedUnit(UiEditCopies.aout[n].source);
    }
}

void UI_EditCopy_LoadPid() {
    UiEditCopies.pid = *APP_PID_GetSettings();
    LoadSource(RELAY_SLOT_PID, kCodePid);
    // The controller's two outputs use codes 50 and 51.
    LoadSource(RELAY_SLOT_PID + 1, kCodePid + 1);
    UiEditCopies.pid_unit = RememberedUnit(UiEditCopies.pid.source);
}

void UI_EditCopy_LoadSetpoints() {
    for (std::uint8_t i = 0; i < SetpointCount(); ++i) {
        UiEditCopies.setpoints[i] = *APP_SETPOINT_GetConfig(i);
        LoadSource(static_cast<std::uint8_t>(RELAY_SLOT_SETPOINT + i),
                   static_cast<std::uint8_t>(kCodeSetpoint + i));
        UiEditCopies.setpoint_unit[i] = RememberedUnit(UiEditCopies.setpoints[i].source);
    }
}

void UI_EditCopy_LoadQdxSetup() {
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        // Starts from the saved record; for a channel whose live mode is digital, the
        // configuration-item fields then overwrite it.
        UiEditCopies.qdx_setup[channel] = *APP_SETTINGS_GetSensorMonitorSaved(channel);
        if (CurrentConfig(channel).sensor_mode == APP_SETTINGS_MODE_DIGITAL) {
            APP_SETTINGS_GetMeasConfig(&UiEditCopies.qdx_setup[channel], channel);
        }
    }
}

void UI_EditCopy_LoadServiceValues() {
    ServiceValuesCopy& copy = UiEditCopies.service;
    // Guarantees the record holds every channel's two floats plus the SI units mode byte after
    // them.
    static_assert(sizeof copy.channel_values + 1 <= sizeof copy.record);
    std::memcpy(copy.channel_values, copy.record, sizeof copy.channel_values);
    copy.si_units_mode = APP_SETTINGS_GetUnitVariant() != 0 ? 1 : 0;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        // The live configuration decides here, not the edited copy's mode.
        if (CurrentConfig(channel).sensor_mode == APP_SETTINGS_MODE_DIGITAL) {
            float* values = UiEditCopies.service.channel_values[channel];
            values[0] = Item<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 26, channel);
            values[1] = Item<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 27, channel);
        }
    }
}

void UI_EditCopy_StoreServiceRecord() {
    ServiceValuesCopy& copy = UiEditCopies.service;
    // Reverses the load's layout: the floats first, then the mode byte at offset sizeof
    // channel_values, which is 16 with two channels.
    std::memcpy(copy.record, copy.channel_values, sizeof copy.channel_values);
    copy.record[sizeof copy.channel_values] = copy.si_units_mode;
}

std::uint8_t UI_EditCopy_SensorType(std::uint8_t channel) {
    if (channel >= APP_SETTINGS_CHANNELS) {
        return 255;
    }
    const ChannelConfig& config = UiEditCopies.channels[channel].config;
    // Mode 1 picks the digital type entry; any other mode picks the analog one.
    return config.sensor_mode == 1 ? config.sensor_type_digital : config.sensor_type_analog;
}

void UI_EditCopy_RegisterServices() {
    // Starts from the services in force, so only these five entries change.
    AppSettingsServices services = APP_SETTINGS_GetServices();
    services.edit_copy_load_all = UI_EditCopy_LoadAll;
    services.pid_bind_display_line = UI_Pid_RestoreDisplayLine;
    services.edit_copy_set_aout_default_range = UI_EditCopy_SetAoutDefaultRange;
    services.edit_copy_set_setpoint_defaults = UI_EditCopy_SetSetpointDefaults;
    services.edit_copy_set_pid_defaults = UI_EditCopy_SetPidDefaults;
    APP_SETTINGS_SetServices(&services);
}

// Settings groups: the instrument's settings live in the parameter store (app_confdata.h), grouped
// by the module that uses them. Each group has a saver, a loader that fills its module record or
// data items, and factory defaults. This header holds the operations on all groups at once; the
// groups themselves are in app_settings_channel.h (channel set-up and measurements),
// app_settings_sensor.h (sensor parameters, stored calibration data), app_settings_output.h
// (outputs, control, display, clock, inputs) and app_settings_users.h (users, instrument).
//
// Results: savers and loaders return the AND of the store's per-value results (1 accepted or
// valid, 0 not). A default out of its parameter's range is not stored and gives 0; a loader hands
// over an invalid stored value as the nearer bound.
//
// Services: some steps of the settings code act on modules that are not part of it (the menus'
// edit copies, the message list, holds, diagnostics, the channels' sensors). They are reached
// through one table that the start-up registers; a missing entry is skipped, as documented at
// each entry.
//
// Threads: application task ("T_ApplMain") and the start-up before it; no lock.
#pragma once

#include <cstdint>

struct SensorRecord;
struct SensorMonitorRecord;

struct AppSettingsServices {
    // Menus (UI): copy the loaded settings into the edit buffers; re-bind the PID output's
    // display line; the edit-copy default rules after a measurement changed (non-zero when they
    // changed the record: output 0-3, set points, PID).
    void (*edit_copy_load_all)();
    void (*pid_bind_display_line)();
    std::uint8_t (*edit_copy_set_aout_default_range)(std::uint8_t output);
    std::uint8_t (*edit_copy_set_setpoint_defaults)();
    std::uint8_t (*edit_copy_set_pid_defaults)();
    // Run-time texts of the UI: a channel's label, and the TDL unit texts 0xFFE3-0xFFE6.
    void (*publish_channel_label)(std::uint8_t channel, const char* label);
    void (*set_runtime_text)(std::uint16_t text_id, const char* text);
    // Touch calibration: register the loaded corners with the graphics engine.
    void (*apply_touch_calibration)();
    // Message list: restore the persisted history (1 when every read was valid).
    std::uint8_t (*alarm_initialize)();
    // Digital inputs: re-register the channels' inputs after their settings changed.
    void (*digin_reconfigure)();
    // Diagnostics request {kind, argument}; kind 2 takes a pointer to the old channel alarm
    // relays (one byte per channel).
    void (*diag_request)(std::uint32_t kind, std::uintptr_t argument);
    // Holds: clear category for the channel mask (the hold module's result; 3 when not held).
    std::uint8_t (*hold_clear)(std::uint8_t category, std::uint8_t mask);
    // Set points: release a channel's set points.
    void (*setpoint_release)(std::uint8_t channel);
    // Maintenance screen: clear a channel's hand-hold flag after its sensor mode changed.
    void (*clear_manual_hold_flag)(std::uint8_t channel);
    // Channel state: 1 when the channel's digital sensor is connected; the SensorRecord of the
    // channel's sensor position (none when unknown); clear the optical-O2 mode byte last sent.
    std::uint8_t (*is_connected)(std::uint8_t channel);
    SensorRecord* (*sensor_record)(std::uint8_t channel);
    void (*reset_opt_o2_mode)(std::uint8_t channel);
    // Channel values: the amperometric delta update, and the copy of configuration values into
    // the sensor block after the measurement configuration changed.
    void (*update_amp_delta)(std::uint8_t channel);
    void (*copy_sensor_values)(std::uint8_t channel);
    // The monitoring values a connected sensor reports, written into the record's fields that
    // come from the sensor (the fixed defaults stay).
    void (*monitor_from_sensor)(std::uint8_t channel, SensorMonitorRecord* record);
    // UI language: set from the stored language parameter (the UI maps 10 or more to 0).
    void (*set_language)(std::uint16_t param335);
};

// Registers the services (the table is copied); none clears them all. Start-up.
void APP_SETTINGS_SetServices(const AppSettingsServices* services);
// The registered services (every entry none before registration).
const AppSettingsServices& APP_SETTINGS_GetServices();

// The first-start defaults: writes the factory defaults of every group into the store, in this
// order: channel set-up, measurement entries (applied to the measurement block), identity texts
// and TDL gas set-up per channel; sensor parameters (reset kind 0); stored calibration data of
// each board endpoint the store has room for (two); channel sources; analog outputs (source 4 x
// output when that measurement exists, else none); set points and monitoring (reset kind 0);
// clean cycle; relays; print and output; logger counters; display; users; digital inputs; unit
// variant; PID; favourites; concentration table; relay sources and sensor-event masks; message
// history; daylight-saving flags and clock; instrument. Sets SettingsDirty. Returns 1 when every
// value was accepted.
std::uint8_t APP_SETTINGS_InitDefaults();

// The start-up load: every group into its module record, in this order: channel set-up,
// measurements, sensor parameters, monitoring, channel sources, analog outputs, input and output
// calibration, clean cycle, print and output, relays, display, concentration table, set points,
// clock, users, digital inputs, unit variant, PID, relay sources, the message history (service),
// HART mode, touch corners (re-defaulted and read again when any is out of 0..1024) and their
// calibration (service), then the menus' edit copies (service), and last the UI language from
// parameter 335 (service; a stored value out of range is passed as 10). Returns the AND of all
// reads.
std::uint8_t APP_SETTINGS_LoadAll();

// The user's reset of all settings. scope 1 also resets the digital-sensor specific defaults and
// takes the unit variant for the default measurement units. Unbinds the PID display line
// (service), resets the groups (APP_SETTINGS_ResetGroups), reads the channel set-up back and
// reloads every reset group, the unit variant and the menus' edit copies (service); then posts
// CONFIG_CHANGED into ControllerConfigQueue, re-registers the digital inputs and sends the
// diagnostics requests {1, general alarm relay before the reset} and {2, channel alarm relays
// before the reset} (services). SettingsDirty stays set, so the next pass commits.
void APP_SETTINGS_FactoryReset(std::uint8_t scope);

// The group resets of the factory reset: channel labels and default measurement entries; sensor
// parameters (reset kind 1 when scope is 1); channel sources; relays; monitoring (reset kind 1);
// PID with its relays; analog outputs (source 4 x output when that measurement exists, the range
// of the source measurement's unit) and their relays; clean cycle; print and output; relay
// sources and sensor-event masks; set points (reset kind 1); clock; digital inputs; display;
// favourites; concentration table. Users, stored calibration data, the message history, the
// instrument and channel identities, calibrations, the TDL gas set-up, sensor modes and types,
// HART mode, unit variant and logger counters are kept. Sets SettingsDirty. Returns the AND of
// the writes.
std::uint8_t APP_SETTINGS_ResetGroups(std::uint8_t scope);

// RAM flags of single parameters, set by the loaders: HART mode (parameter 328, non-zero = on)
// and the unit variant (parameter 343: while set the default unit codes 8, 41 and 42 become 0,
// 45 and 46).
std::uint8_t APP_SETTINGS_GetHartMode();
std::uint8_t APP_SETTINGS_GetUnitVariant();
// Reads parameter 328 into the HART flag / parameter 343 into the unit-variant flag; the read's
// result.
std::uint8_t APP_SETTINGS_LoadHartMode();
std::uint8_t APP_SETTINGS_LoadUnitVariant();

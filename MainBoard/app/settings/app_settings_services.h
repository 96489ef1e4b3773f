// The hook table of the settings code: the steps of other modules (menus' edit copies, message
// list, holds, diagnostics, the channels' sensors, UI texts and language) that loading, saving and
// resetting settings call. Modules that only fill or call the table include this header, not
// app_settings.h. A missing entry is skipped, as documented at each entry.
//
// Threads: registered at start-up; called from the application task ("T_ApplMain") and the
// start-up before it.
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

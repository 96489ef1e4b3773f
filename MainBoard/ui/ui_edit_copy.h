// The menus' edit copies of the settings. The configuration screens never edit the live
// settings: every settings group has a working copy in UiEditCopies. UI_EditCopy_LoadAll fills
// all of them (start-up, factory reset, EVT_BACK of modes 5 and 6, the menus); a screen edits its
// copy and, on confirm, an apply writes the copy back into the live record, the data dictionary
// and the parameter store, sets SettingsDirty and posts the events that make the process control
// re-read its settings. A screen left without confirming loads its group again, which throws the
// edits away.
//
// Applies do not check the edited values: the parameter store refuses a value out of its range
// (app_confdata.h) and the applies set SettingsDirty all the same.
//
// The relay of each relay source is edited in RelaySourceTable (ui_relay_sources.h); the loads
// here fill its slots and the output applies write the relays back.
//
// Threads: application task (the settings code and the UI step); no lock.
#pragma once

#include <cstdint>

#include "app_aout.h"
#include "app_backlight.h"
#include "app_clean.h"
#include "app_digin.h"
#include "app_log.h"
#include "app_pid.h"
#include "app_setpoint.h"
#include "app_settings_channel.h"
#include "app_settings_sensor.h"
#include "app_settings_users.h"
#include "app_topology.h"

inline constexpr std::uint8_t UI_EDIT_COPY_ENTRIES = 2 * APP_SETTINGS_SLOTS;  // both modes
inline constexpr std::uint8_t UI_EDIT_COPY_UNIT_NONE = 0;  // remembered unit: unassigned
inline constexpr std::uint8_t UI_EDIT_COPY_EVENT_BYTES = 32;
inline constexpr std::uint8_t UI_EDIT_COPY_COND_SLOTS = 4;
inline constexpr std::uint8_t UI_EDIT_COPY_SERVICE_BYTES = 20;

// Channel set-up: the channel's ChannelConfig, gas record and its eight measurement display
// entries (mode x 4 + slot).
struct ChannelSetupCopy {
    ChannelConfig config;
    TdlGasRecord gas;
    MeasurementEntry entries[UI_EDIT_COPY_ENTRIES];
};

// Conductivity sensor settings of one mode (sensor types 5-8): per slot j a byte setting
// (configuration byte item 8 + j, parameter 205), value A (float item 16 + j, 206) and value B
// (float item 10 + j, 207).
struct CondSettingsCopy {
    std::uint8_t setting[UI_EDIT_COPY_COND_SLOTS];
    float value_a[UI_EDIT_COPY_COND_SLOTS];
    float value_b[UI_EDIT_COPY_COND_SLOTS];
};

// One channel's sensor parameters. Only the record of the channel's edited sensor type is loaded
// and applied: pH 0 and 14; amperometric O2 1, 2, 3 and 15; conductivity 5-8; optical O2 12;
// O3 13; CO2 of the pH class 16 (p213 and p214 are the sensor floats 65 and 66, analog mode
// only); CO2 hi 17; TDL 21.
// The calibration data edit's hand-typed constants of one channel (ozone slope in nA/ppb and
// offset in nA, temperature slope and offset). Only that screen reads and writes them; the loads
// and applies of the sensor parameters leave them alone.
struct CalDataEditValues {
    float ozone_slope;
    float ozone_offset;
    float temp_slope;
    float temp_offset;
};

struct SensorParamsCopy {
    PhParams ph;
    O2Params o2;
    CondSettingsCopy cond;
    OptO2Params opt_o2;
    Group287Params o3;
    CalDataEditValues cal_edit;  // behind the three ozone settings
    Group209Params co2;
    Group92Params co2_hi;
    Group124Params tdl;
};

// Service values: the applied record (per channel the temperature excursion limit in degC and the
// conductivity excursion limit in uS/cm as 32-bit floats, then the SI units mode byte) and the
// edited values of the same layout, which take configuration floats 26 and 27 of each digital
// channel when loaded.
struct ServiceValuesCopy {
    std::uint8_t record[UI_EDIT_COPY_SERVICE_BYTES];
    float channel_values[APP_SETTINGS_CHANNELS][2];
    std::uint8_t si_units_mode;  // 0 off, 1 on
};

// MenuEditCopies, in the order in which UI_EditCopy_LoadAll fills the groups.
struct MenuEditCopies {
    std::uint8_t general_events[2];                                               // 371
    std::uint8_t sensor_events[APP_SETTINGS_CHANNELS][UI_EDIT_COPY_EVENT_BYTES];  // 373
    ChannelSetupCopy channels[APP_SETTINGS_CHANNELS];
    AoutConfig aout[APP_AOUT_COUNT];
    SensorParamsCopy sensor[APP_SETTINGS_CHANNELS];
    TempSourceTable temp_sources;                                 // 144, 145
    CleanConfig clean;                                            // 316, 317, 321, 329
    std::uint8_t digin_levels[APP_DIGIN_INPUTS];                  // 344
    LoggerSettings logger;                                        // 322-327
    LoggerCounters logger_counters;                               // 396, 397
    DigitalInputAssignment digin_actions[APP_DIGIN_CHANNEL_MAX];  // 345-348
    SensorMonitorRecord qdx_setup[APP_SETTINGS_CHANNELS];
    PidSettings pid;  // 349-367; its relays are RelaySourceTable slots 24 and 25
    ServiceValuesCopy service;
    DisplaySettings display;  // 330-334
    ConcCurveTable conc;      // 137-140
    SetpointConfig setpoints[APP_SETPOINT_MAX];
    DisplayLayout layout;           // 81, 82, 86
    std::uint8_t aout_conflict[3];  // state of the analog output conflict popup
    UserTable users;                // 336, 374-376
    std::uint8_t custom_key;        // the custom key set-up's edit value (369)
    std::uint8_t custom_key_shown;  // the value the custom key set-up's page shows
    // Remembered unit codes: the UnitCode each output was last defaulted for (0 unassigned).
    std::uint8_t aout_unit[APP_AOUT_COUNT];
    std::uint8_t setpoint_unit[APP_SETPOINT_MAX];
    std::uint8_t pid_unit;
};
extern MenuEditCopies UiEditCopies;

// Hooks of the screens the applies call. A missing entry does nothing.
struct UiEditCopyHooks {
    // The CONFIG menu after a measurement set-up apply: digital_setup 1 makes the digital-sensor
    // set-up row active, 0 makes it and the TDL file transfer row inactive; then the menu's
    // visible list is rebuilt.
    void (*refresh_config_menu)(std::uint8_t digital_setup);
};
// Registers the hooks (copied; none clears them). Before the firmware starts. A layer fills its
// own entries: it reads the hooks in force (UI_EditCopy_GetHooks), sets them and writes back.
void UI_EditCopy_SetHooks(const UiEditCopyHooks* hooks);
UiEditCopyHooks UI_EditCopy_GetHooks();

// ---- Loading ----------------------------------------------------------------------------------

// Fills every group, in this order: the relay lists emptied and the relay records reset; general
// alarm relay (source slot 0) and events; sensor events; channel holds; channel set-up; analog
// outputs; sensor parameters; temperature sources; clean relay (slot 15) and cycle; digital input
// levels; data logger output; digital input actions; digital-sensor set-up; PID; service values;
// display; concentration table; set points; display layout; the output conflict state cleared;
// users; the relay lists rebuilt; the custom key. Then APP_DIGIN_Reconfigure. Also the settings
// services' edit_copy_load_all.
void UI_EditCopy_LoadAll();

// Copies, for the topology's channel count, each channel's gas record, ChannelConfig and stored
// measurement entries; the other channels' copies stay.
void UI_EditCopy_LoadChannels();
// Sensor events of each channel (32 bytes) and source slot 1 + channel {2 + channel, its relay}.
// Returns 1.
std::uint8_t UI_EditCopy_LoadSensorEvents();
// Source slot 28 + channel {61 + channel, its relay}. Returns 1.
std::uint8_t UI_EditCopy_LoadChannelHoldRelays();
// The four output records, slots 7 + n {41 + n, relay}, remembered unit codes.
void UI_EditCopy_LoadAout();
// The PID settings, slots 24 {50, relay} and 25 {51, relay}, remembered unit code.
void UI_EditCopy_LoadPid();
// The set-point records (SetPointCount), slots 16 + i {21 + i, relay}, remembered unit codes.
void UI_EditCopy_LoadSetpoints();
// Digital-sensor set-up: each channel's saved copy (APP_SETTINGS_GetSensorMonitorSaved), then
// for each channel in mode 1 the fields with a configuration item from that item
// (APP_SETTINGS_GetMeasConfig).
void UI_EditCopy_LoadQdxSetup();
// Service values: the edited limits from the applied record, then configuration floats 26 and 27
// of each channel in mode 1; the edited SI units mode from the unit variant (parameter 343).
void UI_EditCopy_LoadServiceValues();
// The edited limits and SI units mode become the applied record.
void UI_EditCopy_StoreServiceRecord();
// Each channel's sensor parameters by its edited sensor type, from the data dictionary (and the
// store for the conductivity settings).
void UI_EditCopy_LoadSensorParams();

// The configured sensor type of channel in the copy (the type entry of the copy's mode); 255 for
// a channel outside the copy.
std::uint8_t UI_EditCopy_SensorType(std::uint8_t channel);

// ---- Applies ----------------------------------------------------------------------------------

// The channel set-up of every channel: mode changes (with the one-second mode-changed timer,
// slot APP_TIMER_SLOT_MODE_CHANGED, instead of CONFIG_CHANGED), measurement entries, sensor type
// and interface byte, gas record, pH buffer table rule; then the output default rules with their
// applies, SettingsDirty, the posts and the CONFIG menu refresh (hook).
void UI_EditCopy_ApplyMeasurementSetup();
// Each channel's sensor parameters by its edited sensor type, with the offset, polarization,
// optical O2 and CO2 rules; SettingsDirty and an all-zero event into HoldUpdateQueue.
void UI_EditCopy_ApplySensorParams();
// Outputs: live record, relay assignment 7 + n from RelaySourceTable, saved, parameter 304.
void UI_EditCopy_ApplyAout();
// Set points: the same with slots 16 + i and parameter 312.
void UI_EditCopy_ApplySetpoints();
// PID: relay assignments 24 and 25, live record, saved, parameter 354 and the record's relays.
void UI_EditCopy_ApplyPid();

// ---- Default rules ----------------------------------------------------------------------------

// Output row (0-3) whose measurement changed unit: both ranges take the unit's default range
// (APP_SETTINGS_AoutDefaultRange); unassigned: 0-100. Returns 1 when the row was defaulted, 0 for
// an unchanged unit or a row above 3.
std::uint8_t UI_EditCopy_SetAoutDefaultRange(std::uint8_t row);
// Set points whose unit changed (unassigned ones always): limits, factor and type reset, the
// hysteresis 0.0 for units 7, 8, 21, 22 else 5.0. Returns 1 when any was reset.
std::uint8_t UI_EditCopy_SetSetpointDefaults();
// PID whose unit changed or which is unassigned: set point 7.0 and limits 0-14 for pH (21), else
// 0; output range 100 / -100. Returns 1 when defaulted.
std::uint8_t UI_EditCopy_SetPidDefaults();
// Points the display line that shows the PID output back at its measurement, when the live PID
// settings show the output on a line (display line 1-4, a source, a relay or analog output of its
// kind). Also the settings services' pid_bind_display_line (the factory reset's first step);
// also known as UI_Pid_BindDisplayLine.
void UI_Pid_RestoreDisplayLine();

// Fills AppSettingsServices::edit_copy_load_all, pid_bind_display_line and the three default-rule
// entries, keeping the other entries. Before the firmware starts.
void UI_EditCopy_RegisterServices();

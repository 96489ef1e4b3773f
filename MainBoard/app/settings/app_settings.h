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
// through one table (app_settings_services.h) that the start-up registers; a missing entry is
// skipped, as documented at each entry.
//
// Threads: application task ("T_ApplMain") and the start-up before it; no lock.
#pragma once

#include <cstdint>

#include "app_settings_services.h"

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

// Channel and measurement settings: each channel's set-up (sensor mode, label, sensor type per
// mode; ChannelConfig of app_topology.h), its eight measurement entries (four per mode: what the
// channel's four measurement slots show), the display mode, the TDL gas set-up, the temperature
// source, and the default entries by sensor type. The entries of a channel's active mode are
// written into the measurement block of the data dictionary (MEA_ITEM_*), from which the
// measurement set-up builds its units.
//
// Elements: channel set-up parameters per channel (79: channel x 2 + mode); entries channel x 8 +
// mode x 4 + slot; display lines and names per measurement (channel x 4 + slot).
//
// Threads: application task and start-up; no lock. Results as in app_settings.h.
#pragma once

#include <cstdint>

#include "app_settings_entry.h"
#include "app_topology.h"

inline constexpr std::uint8_t APP_SETTINGS_CHANNELS = APP_CHANNEL_CHANNEL_MAX;
inline constexpr std::uint8_t APP_SETTINGS_SLOTS = 4;
inline constexpr std::uint8_t APP_SETTINGS_ENTRIES = 8;  // per channel: both modes
inline constexpr std::uint8_t APP_SETTINGS_MEASUREMENTS = APP_CHANNEL_MEASUREMENT_MAX;
inline constexpr std::uint8_t APP_SETTINGS_SENSOR_TYPES = 22;  // 0..21
inline constexpr std::uint8_t APP_SETTINGS_MODE_ANALOG = 0;
inline constexpr std::uint8_t APP_SETTINGS_MODE_DIGITAL = 1;
inline constexpr std::uint8_t APP_SETTINGS_SLOT_NONE = 0xFF;

// DisplayLayout: the display mode and, per measurement, its display line and name (7
// characters).
struct DisplayLayout {
    std::uint8_t mode;                              // 81: 0-3
    std::uint8_t lines[APP_SETTINGS_MEASUREMENTS];  // 82: 0-7
    char names[APP_SETTINGS_MEASUREMENTS][8];       // 86: printable text, zero-terminated
};

// TdlGasRecord: a TDL gas analyser channel's gases (parameters 399, 400, 401, 402, 398).
struct TdlGasRecord {
    char gas1_name[5];        // 399: up to 4 characters, zero-terminated
    char gas2_name[5];        // 400
    std::uint8_t gas1_unit;   // 401: 1 = %V, 0 = ppm
    std::uint8_t gas2_unit;   // 402
    std::uint8_t second_gas;  // 398: 1 = the sensor measures a second gas
};

// TempSourceTable: each channel's temperature source and fixed temperature.
struct TempSourceTable {
    std::uint8_t source[APP_SETTINGS_CHANNELS];      // 144: TEMP_SOURCE 0-5
    float fixed_temperature[APP_SETTINGS_CHANNELS];  // 145: degrees Celsius, -40..200
};

// The identity of the sensor a channel accepted last, as loaded (parameters 393 and 394).
struct AcceptedSensorIdentity {
    char serial[17];  // 393
    char model[18];   // 394
};

// Run-time texts of the TDL units: "ppm" and "%V" followed by the first or second gas name.
inline constexpr std::uint16_t APP_SETTINGS_TEXT_GAS2_PERCENT = 0xFFE3;
inline constexpr std::uint16_t APP_SETTINGS_TEXT_GAS1_PERCENT = 0xFFE4;
inline constexpr std::uint16_t APP_SETTINGS_TEXT_GAS2_PPM = 0xFFE5;
inline constexpr std::uint16_t APP_SETTINGS_TEXT_GAS1_PPM = 0xFFE6;

// ---- Records (application task; the records live for the program) ----------------------------

// The stored entry index (mode x 4 + slot, 0-7) of channel; none for another channel or index.
MeasurementEntry* APP_SETTINGS_GetMeasurementEntry(std::uint8_t channel, std::uint8_t index);
// (The active record of a slot: APP_SETTINGS_GetActiveMeasurement, app_settings_entry.h.)
DisplayLayout* APP_SETTINGS_GetDisplayLayout();
TdlGasRecord* APP_SETTINGS_GetTdlGas(std::uint8_t channel);
TempSourceTable* APP_SETTINGS_GetTempSources();
const AcceptedSensorIdentity* APP_SETTINGS_GetAcceptedIdentity(std::uint8_t channel);

// ---- Channel set-up ---------------------------------------------------------------------------

// For each channel (ChannelCount): reads 77, 78, 80, 393, 394, 398-402 and 79 of both modes into
// its ChannelConfig, identity and TDL gas record, builds the TDL run-time texts (service), then
// APP_SETTINGS_PublishChannelLabels. Returns the AND of the reads.
std::uint8_t APP_SETTINGS_LoadChannelSetup();
// Saves config of channel (0-1): 77, 78, 79 of both modes, 80. Returns the AND; 0 with nothing
// saved for a channel above 1.
std::uint8_t APP_SETTINGS_SaveChannelSetup(const ChannelConfig& config, std::uint8_t channel);
// Saves a channel's TDL gas record: 398-402. Returns the AND; 0 for a channel above 1.
std::uint8_t APP_SETTINGS_SaveTdlGas(std::uint8_t channel);
// Builds the four TDL unit texts of channel's gases (service). Nothing for a channel above 1.
void APP_SETTINGS_BuildGasTexts(std::uint8_t channel);
// Hands each channel's label to the UI's run-time texts (service).
void APP_SETTINGS_PublishChannelLabels();

// ---- Measurement entries ----------------------------------------------------------------------

// For each channel: reads the eight entries (a digital channel of digital type 0 has a stored
// unit code 27 of its digital entries replaced by 0 and saved); the active mode's four become the
// active records and are applied to the measurement block; then 81, and per measurement 82 and 86
// (a name whose first character is not printable is replaced by "Ch<c>_M<s>" and saved). Returns
// the AND of the reads (the replaced values count as read).
std::uint8_t APP_SETTINGS_LoadMeasurements();
// Saves entry as element (channel x 8 + index) and sets SettingsDirty. The AND of the writes; 0
// for an element above 15 or none.
std::uint8_t APP_SETTINGS_SaveMeasDisplay(const MeasurementEntry* entry, std::uint32_t element);
// Writes entry into slot (0-3) of channel's measurement block: when MEA_ITEM_UNIT differs from the
// entry's unit code, MEA_ITEM_UNIT_CHANGED = 1 and MEA_ITEM_UNIT_RESET = 0; then MEA_ITEM_UNIT,
// MEA_ITEM_AVG_MODE and MEA_ITEM_AVG_DEPTH. Returns 1, 0 for a bad argument.
std::uint8_t APP_SETTINGS_ApplyMeasAssignment(const MeasurementEntry* entry, std::uint8_t slot,
                                              std::uint8_t channel);
// Makes the stored entries of channel's active mode its active records (operands resolved with
// APP_CHANNEL_MeasCodeToIndex) and applies each to the measurement block. Nothing for a channel
// above 1.
void APP_SETTINGS_ActivateEntries(std::uint8_t channel);
// The same without writing the measurement block.
void APP_SETTINGS_RefreshActiveRecords(std::uint8_t channel);
// Fills the four stored entries of channel's active mode with the defaults of sensor_type (HART
// columns while the HART flag is set, unit variant while its flag is set; TDL units for type 21
// in digital mode). RAM only. Returns 1; 0 for a channel above 1 or a type above 21.
std::uint8_t APP_SETTINGS_SetMeasurementDefaults(std::uint8_t channel, std::uint8_t sensor_type);
// The unit code a factory line takes while the unit-variant flag is set (8 -> 0, 41 -> 45,
// 42 -> 46; others unchanged). Pure.
std::uint32_t APP_SETTINGS_UnitVariantCode(std::uint32_t unit_code);
// After a sensor type change of channel: saves its eight entries, makes the active mode's four
// the active records and applies them, saves 79 of the active mode and the TDL gas record; lets
// the menus' default rules reset outputs, set points and PID whose measurement changed (services;
// each then saved with a post into HoldUpdateQueue); clears and saves the mode-switch input (347)
// of a channel whose type is not 12 and re-registers the inputs (service); sets SettingsDirty.
// Returns the AND of the writes.
std::uint8_t APP_SETTINGS_ReapplyMeasurements(std::uint8_t channel);
// For each channel: label "CHAN_<c + 1>" (78) and the four default entries of its active mode
// (HART-off unit codes with the second codes of the current HART flag; unit variant when scope
// is 1), each saved. Returns the AND.
std::uint8_t APP_SETTINGS_SetChannelLabels(std::uint8_t scope);
// Default unit code of slot (0-3) of a TDL gas channel from its TdlGasRecord: slot 0 113 (first
// gas in %V) or 111; with a second gas: slot 1 114 or 112, slot 2 115, slot 3 7; without: 115, 7,
// 0. Nothing for a slot above 3, a channel above 1 or none.
void APP_SETTINGS_DefaultMeasurementKind(std::uint8_t channel, std::uint8_t slot,
                                         std::uint32_t* out);
// The factory entry of slot (0-3) of sensor_type (0-21) in mode (0 analog, 1 digital), from the
// default tables: unit codes of the HART column when hart is set, second codes of the HART column
// when hart_second is set, averaging mode 4, depth 1, last byte 1, the rest 0 (no TDL or unit
// variant rule). Returns 1, 0 with nothing written for a bad argument.
std::uint8_t APP_SETTINGS_DefaultEntry(std::uint8_t sensor_type, std::uint8_t mode,
                                       std::uint8_t slot, bool hart, bool hart_second,
                                       MeasurementEntry* out);
// The unit code of measurement (channel x 4 + slot) as stored for the channel's active mode; 0
// for a measurement beyond the channels.
std::uint32_t APP_SETTINGS_StoredUnitCode(std::uint8_t measurement);

// ---- Display mode -----------------------------------------------------------------------------

// Saves 81, then 82 and 86 of every measurement (MeasurementCount). Returns the AND; 0 for none.
std::uint8_t APP_SETTINGS_SaveDisplayMode(const DisplayLayout* layout);
// Display-mode defaults: mode 0, line i of measurement i, and no names, so that the next load
// writes the default names "Ch1_M1".."Ch2_M4". Saved; the AND.
std::uint8_t APP_SETTINGS_DisplayModeDefaults();

// ---- Temperature sources ------------------------------------------------------------------------

// For each channel: 144 and 145 into TempSourceTable; the source also into configuration byte item
// 0, and the sensor byte item 10 (the element class found) becomes 0. Returns the AND.
std::uint8_t APP_SETTINGS_LoadChannelSource();
// Saves 144 and 145 of every channel. Returns the AND; 0 for none.
std::uint8_t APP_SETTINGS_SaveChannelSource(const TempSourceTable* table);
// Every channel: source 0 (automatic), 25.0 degrees Celsius; saved. Returns the AND.
std::uint8_t APP_SETTINGS_ChannelSourceDefaults();

// ---- Channel defaults of the first start ------------------------------------------------------

// For each channel: its factory set-up (digital mode, "CHAN_<c + 1>", type 0 in both modes, option
// 1) saved and set; the eight default entries saved and the active four applied; identity texts
// 393 = "000000", 394 = "0000", 403 = 0; the TDL gas record {"O2", "O2", 1, 1, 0} saved. Returns
// the AND.
std::uint8_t APP_SETTINGS_ChannelDefaults();

/*
 * Holds the channel-side settings in RAM and moves them between the parameter store, the channel
 * module and the measurement data items. Each channel has one measurement entry per slot and mode
 * (index mode * slots + slot, store element channel * 8 + index). `g_active` holds copies of the
 * current mode's entries, with operands turned into indexes, and is pushed into the data items.
 * Defaults come from a table indexed by sensor type, with HART columns and the unit-variant
 * replacements applied on top. The channel set-up must be loaded before the measurements, because
 * the mode and sensor-type checks read the channel module's configuration.
 */
#include "app_settings_channel.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "app_aout.h"
#include "app_channel_setup.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_digin.h"
#include "app_pid.h"
#include "app_queue.h"
#include "app_setpoint.h"
#include "app_settings.h"
#include "app_settings_output.h"
#include "app_settings_private.h"
#include "sensor_type.h"

namespace {

// Parameter numbers in the store. Their element index depends on the parameter: per channel, per
// measurement entry (channel * 8 + index), per channel and mode (channel * 2 + mode) or per
// displayed measurement.
constexpr std::uint16_t kParamUnit = 70;
constexpr std::uint16_t kParamSecondCode = 71;
constexpr std::uint16_t kParamDisplay = 72;
constexpr std::uint16_t kParamAvgMode = 73;
constexpr std::uint16_t kParamOperandA = 74;
constexpr std::uint16_t kParam75 = 75;
constexpr std::uint16_t kParamOperandB = 76;
constexpr std::uint16_t kParamMode = 77;
constexpr std::uint16_t kParamLabel = 78;
constexpr std::uint16_t kParamOption = 80;
constexpr std::uint16_t kParamDisplayMode = 81;
constexpr std::uint16_t kParamDisplayLine = 82;
constexpr std::uint16_t kParam83 = 83;
constexpr std::uint16_t kParamAvgDepth = 84;
constexpr std::uint16_t kParam85 = 85;
constexpr std::uint16_t kParamName = 86;
constexpr std::uint16_t kParamSource = 144;
constexpr std::uint16_t kParamFixedTemperature = 145;
constexpr std::uint16_t kParamMinput = 347;
constexpr std::uint16_t kParamSerial = 393;
constexpr std::uint16_t kParamVariant = 403;
constexpr std::uint16_t kParamGas1Name = 399;
constexpr std::uint16_t kParamGas2Name = 400;
constexpr std::uint16_t kParamGas1Unit = 401;
constexpr std::uint16_t kParamGas2Unit = 402;

constexpr std::uint8_t kDefaultAvgMode = 4;
constexpr std::uint8_t kDefaultAvgDepth = 1;
constexpr std::uint8_t kDefaultP85 = 1;
// `p85` is valid from 1 to 24; the loader replaces 0 or anything above 24 with 1 in RAM only.
constexpr std::uint8_t kP85Max = 24;
constexpr std::uint32_t kUnitTtm = 27;  // replaced by 0 for a digital pH sensor
constexpr std::uint8_t kMaxMeasCode = 15;
constexpr float kDefaultFixedTemperature = 25.0f;
// First-start gas set-up: one gas (`second_gas` 0), both names "O2" and both unit selectors 1, so
// the TDL defaults pick codes 113 and 114.
constexpr TdlGasRecord kDefaultTdlGas = {
    .gas1_name = "O2", .gas2_name = "O2", .gas1_unit = 1, .gas2_unit = 1, .second_gas = 0};

// Default entries by sensor type, slots 0-3: unit codes of the analog and the digital mode, the
// second codes and display bytes, and the columns that replace them while HART is on.
struct DefaultEntryRow {
    // Must equal the row's index in `kDefaultEntries`, which the static_assert below checks.
    std::uint8_t type;
    // Unit codes per slot in analog mode; `digital` holds those of digital mode, `second` the
    // second codes and `display` the display bytes.
    std::array<std::uint8_t, 4> analog;
    std::array<std::uint8_t, 4> digital;
    std::array<std::uint8_t, 4> second;
    std::array<std::uint8_t, 4> display;
    // The `_hart` columns are read by `APP_SETTINGS_DefaultEntry` instead of the plain ones when
    // its HART arguments are true.
    std::array<std::uint8_t, 4> analog_hart;
    std::array<std::uint8_t, 4> digital_hart;
    std::array<std::uint8_t, 4> second_hart;
};

// Builds a row whose HART columns copy the plain ones, so a type that is the same under HART needs
// no further data.
constexpr DefaultEntryRow Row(std::uint8_t type, std::array<std::uint8_t, 4> analog,
                              std::array<std::uint8_t, 4> digital,
                              std::array<std::uint8_t, 4> second,
                              std::array<std::uint8_t, 4> display) {
    return {.type = type,
            .analog = analog,
            .digital = digital,
            .second = second,
            .display = display,
            .analog_hart = analog,
            .digital_hart = digital,
            .second_hart = second};
}
// Takes the row by value and replaces all three HART columns; the plain columns stay as they were.
constexpr DefaultEntryRow WithHart(DefaultEntryRow row, std::array<std::uint8_t, 4> analog,
                                   std::array<std::uint8_t, 4> digital,
                                   std::array<std::uint8_t, 4> second) {
    row.analog_hart = analog;
    row.digital_hart = digital;
    row.second_hart = second;
    return row;
}
// For types where HART changes only the second codes; the HART unit columns keep the plain unit
// codes.
constexpr DefaultEntryRow WithHartSecond(DefaultEntryRow row, std::array<std::uint8_t, 4> second) {
    return WithHart(row, row.analog, row.digital, second);
}

// A slot with no unit code, second code or display byte.
constexpr std::array<std::uint8_t, 4> kZero = {0, 0, 0, 0};
// Type 0. Under HART only slot 2's second code changes, from 0 to 4; the digital mode adds unit 26
// in slot 3.
constexpr DefaultEntryRow kPh = WithHartSecond(
    Row(0, {21, 7, 22, 0}, {21, 7, 22, 26}, {3, 3, 0, 3}, {2, 1, 0, 0}), {3, 3, 4, 3});
// Shared by types 2 and 3; type 3 is a copy renumbered by `Typed`.
constexpr DefaultEntryRow kO2Lo =
    Row(2, {29, 7, 0, 0}, {29, 7, 26, 27}, {8, 3, 3, 3}, {0, 1, 0, 0});
// Base row of types 5 to 8; each of them gets its own HART second codes (slot 0 becomes 4, or 5
// for type 7).
constexpr DefaultEntryRow kCond = Row(5, {3, 7, 2, 8}, {3, 7, 2, 8}, {0, 3, 0, 3}, {2, 1, 2, 1});
// Types 9 to 11. While HART is on, every unit code in both modes becomes 0 and every second code
// 3.
constexpr DefaultEntryRow kFlow =
    WithHart(Row(9, {41, 42, 43, 47}, {41, 42, 43, 47}, {3, 0, 3, 0}, {2, 2, 2, 2}), kZero, kZero,
             {3, 3, 3, 3});

// Copies a row under another type number, so a shared row still passes the type-order check.
constexpr DefaultEntryRow Typed(DefaultEntryRow row, std::uint8_t type) {
    row.type = type;
    return row;
}

// One row per sensor type, from 0 to 21. A row left out would be zero-filled with type 0 and fail
// the static_assert, so the table stays full.
constexpr std::array<DefaultEntryRow, APP_SETTINGS_SENSOR_TYPES> kDefaultEntries = {{
    kPh,
    Row(1, {20, 7, 0, 0}, {20, 7, 26, 27}, {3, 3, 3, 3}, {1, 1, 0, 0}),
    kO2Lo,
    Typed(kO2Lo, 3),
    WithHartSecond(Row(4, {1, 7, 3, 2}, {1, 7, 3, 2}, {8, 3, 0, 0}, {0, 1, 2, 2}), {8, 3, 4, 3}),
    WithHartSecond(kCond, {4, 3, 3, 3}),
    WithHartSecond(Typed(kCond, 6), {4, 3, 3, 3}),
    WithHartSecond(Typed(kCond, 7), {5, 3, 3, 3}),
    WithHartSecond(Typed(kCond, 8), {4, 3, 3, 3}),
    kFlow,
    Typed(kFlow, 10),
    Typed(kFlow, 11),
    Row(12, {29, 7, 26, 28}, {29, 7, 26, 28}, {8, 3, 3, 3}, {0, 1, 0, 1}),
    Row(13, {53, 7, 0, 0}, {53, 7, 26, 27}, {8, 3, 3, 3}, {1, 1, 0, 1}),
    WithHartSecond(Row(14, {21, 7, 22, 26}, {21, 7, 22, 26}, {3, 3, 0, 3}, {2, 1, 0, 0}),
                   {3, 3, 4, 3}),
    WithHart(Row(15, {29, 7, 26, 27}, {29, 7, 26, 27}, {8, 3, 3, 3}, {0, 1, 0, 0}), {29, 7, 0, 0},
             {29, 7, 26, 27}, {8, 3, 3, 3}),
    WithHartSecond(Row(16, {73, 7, 22, 0}, {73, 7, 22, 26}, {3, 3, 0, 3}, {0, 1, 0, 0}),
                   {3, 3, 4, 3}),
    Row(17, {78, 7, 0, 0}, {78, 7, 26, 28}, {3, 3, 3, 3}, {0, 1, 0, 1}),
    WithHart(Row(18, kZero, {83, 84, 85, 87}, {3, 3, 3, 3}, kZero), kZero, kZero, {3, 3, 3, 3}),
    WithHart(Row(19, kZero, {96, 97, 98, 0}, {3, 3, 3, 3}, {2, 2, 2, 2}), kZero, kZero,
             {3, 3, 3, 3}),
    Row(20, {109, 0, 0, 0}, {109, 0, 0, 0}, {3, 3, 3, 3}, {2, 2, 2, 2}),
    Row(21, {113, 115, 7, 0}, {113, 115, 7, 0}, {3, 3, 3, 3}, {1, 1, 1, 1}),
}};

// Checked at compile time, so `DefaultEntry` can index the table by sensor type without searching
// it.
constexpr bool DefaultEntriesInTypeOrder() {
    for (std::size_t i = 0; i < kDefaultEntries.size(); ++i) {
        if (kDefaultEntries[i].type != i) {
            return false;
        }
    }
    return true;
}
static_assert(DefaultEntriesInTypeOrder());

// The unit variant's replacements of default unit codes.
struct UnitVariantRow {
    std::uint32_t from;
    std::uint32_t to;
};
// The first matching `from` wins and codes not listed pass unchanged. For example, 41 becomes 45
// and 29 stays 29.
constexpr std::array<UnitVariantRow, 3> kUnitVariant = {{{8, 0}, {41, 45}, {42, 46}}};

// Field-to-parameter map of a measurement entry, used by `LoadRecord` and `SaveRecord` with the
// element channel * 8 + index. The operands are stored as measurement codes; only the active
// copies hold them converted.
constexpr settings::FieldRow kEntryRows[] = {
    settings::Field<&MeasurementEntry::unit_code>(kParamUnit),
    settings::Field<&MeasurementEntry::second_code>(kParamSecondCode),
    settings::Field<&MeasurementEntry::display>(kParamDisplay),
    settings::Field<&MeasurementEntry::avg_mode>(kParamAvgMode),
    settings::Field<&MeasurementEntry::p83>(kParam83),
    settings::Field<&MeasurementEntry::source_channel>(kParam75),
    settings::Field<&MeasurementEntry::operand_a>(kParamOperandA),
    settings::Field<&MeasurementEntry::operand_b>(kParamOperandB),
    settings::Field<&MeasurementEntry::avg_depth>(kParamAvgDepth),
    settings::Field<&MeasurementEntry::p85>(kParam85),
};

// Field map of a channel's TDL gas record; each parameter's element is the channel number.
constexpr settings::FieldRow kTdlRows[] = {
    settings::Field<&TdlGasRecord::second_gas>(PARAM_TDL_CHANNEL_MODE),
    settings::Field<&TdlGasRecord::gas1_name>(kParamGas1Name),
    settings::Field<&TdlGasRecord::gas2_name>(kParamGas2Name),
    settings::Field<&TdlGasRecord::gas1_unit>(kParamGas1Unit),
    settings::Field<&TdlGasRecord::gas2_unit>(kParamGas2Unit),
};

// Both modes' entries of each channel, analog or digital by mode * slots + slot. The menus edit
// them through `APP_SETTINGS_GetMeasurementEntry`.
MeasurementEntry g_entries[APP_SETTINGS_CHANNELS][APP_SETTINGS_ENTRIES];
// The current mode's entries with `operand_a`/`operand_b` converted to indexes. They are rebuilt
// only by `RefreshActiveRecords` and must not be saved back.
MeasurementEntry g_active[APP_SETTINGS_CHANNELS][APP_SETTINGS_SLOTS];
// Display mode plus one line number and name per measurement, indexed by measurement number across
// all channels.
DisplayLayout g_layout;
TdlGasRecord g_tdl[APP_SETTINGS_CHANNELS];
TempSourceTable g_sources;
// Serial and model texts read from the store by the channel set-up load; the first-start defaults
// write only the store.
AcceptedSensorIdentity g_identity[APP_SETTINGS_CHANNELS];

std::uint8_t ChannelCount();
std::uint8_t ModeOf(std::uint8_t channel);
std::uint8_t ActiveTypeOf(std::uint8_t channel);
std::uint32_t ApplyUnitVariant(std::uint32_t unit_code);
void MakeLabel(std::uint8_t channel, char (&label)[8]);
void MakeName(std::uint8_t measurement, char (&name)[8]);
std::uint8_t LoadOneChannelSetup(std::uint8_t channel);
void BuildGasTexts(const TdlGasRecord& gases);
std::uint8_t SaveChannelEntries(std::uint8_t channel);
std::uint8_t ResetDependentRecords();
std::uint8_t ClearModeSwitchInput(std::uint8_t channel);

}  // namespace

// ---- Records -----------------------------------------------------------------------------------

MeasurementEntry* APP_SETTINGS_GetMeasurementEntry(std::uint8_t channel, std::uint8_t index) {
    // Returns null out of range. Writes through the pointer reach the store only after
    // `APP_SETTINGS_SaveMeasDisplay` or `APP_SETTINGS_ReapplyMeasurements`.
    return channel < APP_SETTINGS_CHANNELS && index < APP_SETTINGS_ENTRIES
               ? &g_entries[channel][index]
               : nullptr;
}

// Read-only, because the active copy is regenerated from `g_entries` on every activation and
// changes to it would be lost.
const MeasurementEntry* APP_SETTINGS_GetActiveMeasurement(std::uint8_t channel, std::uint8_t slot) {
    return channel < APP_SETTINGS_CHANNELS && slot < APP_SETTINGS_SLOTS ? &g_active[channel][slot]
                                                                        : nullptr;
}

DisplayLayout* APP_SETTINGS_GetDisplayLayout() {
    return &g_layout;
}

TdlGasRecord* APP_SETTINGS_GetTdlGas(std::uint8_t channel) {
    return channel < APP_SETTINGS_CHANNELS ? &g_tdl[channel] : nullptr;
}

TempSourceTable* APP_SETTINGS_GetTempSources() {
    return &g_sources;
}

const AcceptedSensorIdentity* APP_SETTINGS_GetAcceptedIdentity(std::uint8_t channel) {
    return channel < APP_SETTINGS_CHANNELS ? &g_identity[channel] : nullptr;
}

// ---- Channel set-up ---------------------------------------------------------------------------

std::uint8_t APP_SETTINGS_LoadChannelSetup() {
    // Loads only the channels the channel module reports, capped at the array size; one failing
    // channel makes the result 0 but the others still load.
    std::uint8_t result = 1;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        result &= LoadOneChannelSetup(channel);
    }
    // Published after every channel is loaded, so the labels passed on are the stored texts.
    APP_SETTINGS_PublishChannelLabels();
    return result;
}

std::uint8_t APP_SETTINGS_SaveChannelSetup(const ChannelConfig& config, std::uint8_t channel) {
    if (channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    // One byte longer than the label and zero-filled, so the stored text ends even when all bytes
    // of `config.label` are used.
    char label[sizeof config.label + 1] = {};
    std::memcpy(label, config.label, sizeof config.label);
    std::uint8_t result = settings::Set(kParamMode, channel, config.sensor_mode);
    result &= settings::SetText(kParamLabel, channel, label);
    // Sensor types are stored per channel and mode: element channel * 2 for analog and channel * 2
    // + 1 for digital, so channel 1 uses elements 2 and 3.
    result &= settings::Set(PARAM_SENSOR_TYPE, channel * 2u, config.sensor_type_analog);
    result &= settings::Set(PARAM_SENSOR_TYPE, channel * 2u + 1, config.sensor_type_digital);
    result &= settings::Set(kParamOption, channel, config.option);
    return result;
}

// Saves the RAM record; callers change it through `APP_SETTINGS_GetTdlGas` before calling this.
std::uint8_t APP_SETTINGS_SaveTdlGas(std::uint8_t channel) {
    if (channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    return settings::SaveRecord(&g_tdl[channel], kTdlRows, channel);
}

void APP_SETTINGS_BuildGasTexts(std::uint8_t channel) {
    if (channel < APP_SETTINGS_CHANNELS) {
        BuildGasTexts(g_tdl[channel]);
    }
}

// Without the service nothing happens. The labels come from the channel module's configuration,
// not from the store.
void APP_SETTINGS_PublishChannelLabels() {
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    if (services.publish_channel_label == nullptr) {
        return;
    }
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(channel, &config);
        services.publish_channel_label(channel, config.label);
    }
}

// ---- Measurement entries ----------------------------------------------------------------------

std::uint8_t APP_SETTINGS_LoadMeasurements() {
    // Needs the channel set-up loaded first, since the digital pH check and the activation read
    // the channel module's mode and type.
    std::uint8_t result = 1;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        for (std::uint8_t index = 0; index < APP_SETTINGS_ENTRIES; ++index) {
            MeasurementEntry& entry = g_entries[channel][index];
            // For example, channel 1, index 5 is element 13.
            result &= settings::LoadRecord(&entry, kEntryRows, channel * 8u + index);
            // Corrected in RAM only; the store keeps the invalid value until the entry is next
            // saved.
            if (entry.p85 == 0 || entry.p85 > kP85Max) {
                entry.p85 = kDefaultP85;
            }
        }
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(channel, &config);
        // A digital pH/ORP sensor may not keep unit 27 in its digital slots. Such a slot is set to
        // 0 and saved back at once, which also sets SettingsDirty.
        if (config.sensor_mode == APP_SETTINGS_MODE_DIGITAL &&
            config.sensor_type_digital == SENSOR_TYPE_PH_ORP) {
            for (std::uint8_t slot = 0; slot < APP_SETTINGS_SLOTS; ++slot) {
                // Digital entries follow the analog ones, from index `APP_SETTINGS_SLOTS` on.
                MeasurementEntry& entry = g_entries[channel][APP_SETTINGS_SLOTS + slot];
                if (entry.unit_code == kUnitTtm) {
                    entry.unit_code = 0;
                    APP_SETTINGS_SaveMeasDisplay(&entry, channel * 8u + APP_SETTINGS_SLOTS + slot);
                }
            }
        }
        // Activated after the correction above, so the data items receive the corrected units.
        APP_SETTINGS_ActivateEntries(channel);
    }
    result &= settings::Get(kParamDisplayMode, APP_CONFDATA_ELEMENT_SINGLE, &g_layout.mode);
    for (std::uint8_t m = 0; m < APP_CHANNEL_GetCounts().MeasurementCount; ++m) {
        result &= settings::Get(kParamDisplayLine, m, &g_layout.lines[m]);
        // A name the store does not return is replaced by the generated default, written back and
        // flagged dirty. This path does not enter the returned result, so a missing name does not
        // make the load fail.
        if (settings::GetText(kParamName, m, g_layout.names[m], sizeof g_layout.names[m]) == 0) {
            MakeName(m, g_layout.names[m]);
            settings::SetText(kParamName, m, g_layout.names[m]);
            APP_CONFDATA_SetSettingsDirty(1);
        }
    }
    return result;
}

std::uint8_t APP_SETTINGS_SaveMeasDisplay(const MeasurementEntry* entry, std::uint32_t element) {
    // Sets SettingsDirty even when the store rejects a value, and returns the AND of the field
    // writes.
    if (entry == nullptr || element >= APP_SETTINGS_CHANNELS * APP_SETTINGS_ENTRIES) {
        return 0;
    }
    const std::uint8_t result = settings::SaveRecord(entry, kEntryRows, element);
    APP_CONFDATA_SetSettingsDirty(1);
    return result;
}

// Pushes one active entry into the measurement data items of its channel; the slot is ORed into
// each item id. It returns 1 for valid arguments and ignores the data module's results.
std::uint8_t APP_SETTINGS_ApplyMeasAssignment(const MeasurementEntry* entry, std::uint8_t slot,
                                              std::uint8_t channel) {
    if (entry == nullptr || slot >= APP_SETTINGS_SLOTS || channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    std::uint32_t unit = 0;
    // The old unit must be read before the new one is written, otherwise a change could never be
    // detected.
    APP_DATA_Get(MEA_ITEM_UNIT | slot, channel, &unit, sizeof unit);
    // On a change, the unit-changed item is set to 1 and 0 is written into the unit-reset item
    // before the new unit goes in.
    if (unit != entry->unit_code) {
        const std::uint8_t changed = 1;
        const std::uint32_t reset = 0;
        APP_DATA_Set(MEA_ITEM_UNIT_CHANGED | slot, channel, &changed, sizeof changed);
        APP_DATA_Set(MEA_ITEM_UNIT_RESET | slot, channel, &reset, sizeof reset);
    }
    APP_DATA_Set(MEA_ITEM_UNIT | slot, channel, &entry->unit_code, sizeof entry->unit_code);
    APP_DATA_Set(MEA_ITEM_AVG_MODE | slot, channel, &entry->avg_mode, sizeof entry->avg_mode);
    APP_DATA_Set(MEA_ITEM_AVG_DEPTH | slot, channel, &entry->avg_depth, sizeof entry->avg_depth);
    return 1;
}

void APP_SETTINGS_ActivateEntries(std::uint8_t channel) {
    if (channel >= APP_SETTINGS_CHANNELS) {
        return;
    }
    // Refreshing first makes the copies follow the current mode. Each slot is applied from a local
    // copy of its active record.
    APP_SETTINGS_RefreshActiveRecords(channel);
    for (std::uint8_t slot = 0; slot < APP_SETTINGS_SLOTS; ++slot) {
        MeasurementEntry active = g_active[channel][slot];
        APP_SETTINGS_ApplyMeasAssignment(&active, slot, channel);
    }
}

void APP_SETTINGS_RefreshActiveRecords(std::uint8_t channel) {
    if (channel >= APP_SETTINGS_CHANNELS) {
        return;
    }
    const std::uint8_t mode = ModeOf(channel);
    for (std::uint8_t slot = 0; slot < APP_SETTINGS_SLOTS; ++slot) {
        // The mode picks the half of the entries: in digital mode slot 2 reads entry
        // `APP_SETTINGS_SLOTS` + 2.
        MeasurementEntry active = g_entries[channel][mode * APP_SETTINGS_SLOTS + slot];
        // The operands are converted through the channel module; the stored entries keep the
        // codes.
        active.operand_a = APP_CHANNEL_MeasCodeToIndex(active.operand_a);
        active.operand_b = APP_CHANNEL_MeasCodeToIndex(active.operand_b);
        g_active[channel][slot] = active;
    }
}

// Replaces only the current mode's RAM entries and saves nothing;
// `APP_SETTINGS_ReapplyMeasurements` commits and activates them. The HART flag picks both the unit
// and the second-code columns.
std::uint8_t APP_SETTINGS_SetMeasurementDefaults(std::uint8_t channel, std::uint8_t sensor_type) {
    if (channel >= APP_SETTINGS_CHANNELS || sensor_type >= APP_SETTINGS_SENSOR_TYPES) {
        return 0;
    }
    const std::uint8_t mode = ModeOf(channel);
    const bool hart = APP_SETTINGS_GetHartMode() != 0;
    for (std::uint8_t slot = 0; slot < APP_SETTINGS_SLOTS; ++slot) {
        MeasurementEntry entry{};
        APP_SETTINGS_DefaultEntry(sensor_type, mode, slot, hart, hart, &entry);
        // A digital TDL channel takes its unit codes from the gas set-up instead of the table.
        if (sensor_type == SENSOR_TYPE_TDL && mode == APP_SETTINGS_MODE_DIGITAL) {
            APP_SETTINGS_DefaultMeasurementKind(channel, slot, &entry.unit_code);
        }
        // The variant runs last, so it also covers codes set by the TDL rule; codes 111 to 115 are
        // not in its table.
        if (APP_SETTINGS_GetUnitVariant() != 0) {
            entry.unit_code = ApplyUnitVariant(entry.unit_code);
        }
        g_entries[channel][mode * APP_SETTINGS_SLOTS + slot] = entry;
    }
    return 1;
}

std::uint32_t APP_SETTINGS_UnitVariantCode(std::uint32_t unit_code) {
    return ApplyUnitVariant(unit_code);
}

// The order matters. Both modes' entries are saved, then the data items updated, then the active
// type stored under the current mode's element (channel * 2 + mode). Then the gas set-up is saved
// and the menus' rules run for outputs, set points and PID that depend on the measurements.
std::uint8_t APP_SETTINGS_ReapplyMeasurements(std::uint8_t channel) {
    if (channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    std::uint8_t result = SaveChannelEntries(channel);
    APP_SETTINGS_ActivateEntries(channel);
    const std::uint8_t mode = ModeOf(channel);
    result &= settings::Set(PARAM_SENSOR_TYPE, channel * 2u + mode, ActiveTypeOf(channel));
    result &= APP_SETTINGS_SaveTdlGas(channel);
    result &= ResetDependentRecords();
    // Any type other than optical O2 loses its mode-switch input.
    if (ActiveTypeOf(channel) != SENSOR_TYPE_O2_OPT) {
        result &= ClearModeSwitchInput(channel);
    }
    APP_CONFDATA_SetSettingsDirty(1);
    return result;
}

// Regenerates each channel's label and its current mode's default entries, and saves them. The
// unit codes always come from the plain columns, while the HART flag still picks the second codes.
std::uint8_t APP_SETTINGS_SetChannelLabels(std::uint8_t scope) {
    std::uint8_t result = 1;
    const bool hart = APP_SETTINGS_GetHartMode() != 0;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(channel, &config);
        MakeLabel(channel, config.label);
        APP_CHANNEL_SetConfig(channel, config);
        result &= settings::SetText(kParamLabel, channel, config.label);
        const std::uint8_t mode = config.sensor_mode;
        const std::uint8_t type = ActiveTypeOf(channel);
        for (std::uint8_t slot = 0; slot < APP_SETTINGS_SLOTS; ++slot) {
            MeasurementEntry entry{};
            if (APP_SETTINGS_DefaultEntry(type, mode, slot, false, hart, &entry) == 0) {
                continue;  // a stored type beyond the tables has no defaults
            }
            if (type == SENSOR_TYPE_TDL && mode == APP_SETTINGS_MODE_DIGITAL) {
                APP_SETTINGS_DefaultMeasurementKind(channel, slot, &entry.unit_code);
            }
            // With scope 1 the replacements apply whatever the stored unit-variant flag is; other
            // scopes never apply them.
            if (scope == 1) {
                entry.unit_code = ApplyUnitVariant(entry.unit_code);
            }
            const std::uint8_t index = mode * APP_SETTINGS_SLOTS + slot;
            g_entries[channel][index] = entry;
            result &= APP_SETTINGS_SaveMeasDisplay(&entry, channel * 8u + index);
        }
    }
    return result;
}

// Unit codes of a digital TDL channel. Slot 0 is 113 or 111 by `gas1_unit`. With a second gas,
// slot 1 is 114 or 112 by `gas2_unit` and slots 2-3 are 115 and 7. With one gas, slots 1-3 are
// 115, 7 and 0. For example, `second_gas` 1 and `gas2_unit` 0 give 112 in slot 1. Bad arguments
// leave `*out` as it was.
void APP_SETTINGS_DefaultMeasurementKind(std::uint8_t channel, std::uint8_t slot,
                                         std::uint32_t* out) {
    if (out == nullptr || channel >= APP_SETTINGS_CHANNELS || slot >= APP_SETTINGS_SLOTS) {
        return;
    }
    const TdlGasRecord& gases = g_tdl[channel];
    // Entries 0 and 1 are never read, because slots 0 and 1 are decided above.
    constexpr std::uint32_t kTwoGases[APP_SETTINGS_SLOTS] = {0, 0, 115, 7};
    constexpr std::uint32_t kOneGas[APP_SETTINGS_SLOTS] = {0, 115, 7, 0};
    if (slot == 0) {
        *out = gases.gas1_unit != 0 ? 113 : 111;
    } else if (gases.second_gas != 0) {
        *out = slot == 1 ? (gases.gas2_unit != 0 ? 114 : 112) : kTwoGases[slot];
    } else {
        *out = kOneGas[slot];
    }
}

// Builds a default entry from the type's row. `hart` picks the unit columns and `hart_second` the
// second-code columns, independently. Averaging and `p85` get their defaults; all other fields are
// zero. On rejection it returns 0 and leaves `*out` unchanged.
std::uint8_t APP_SETTINGS_DefaultEntry(std::uint8_t sensor_type, std::uint8_t mode,
                                       std::uint8_t slot, bool hart, bool hart_second,
                                       MeasurementEntry* out) {
    if (sensor_type >= APP_SETTINGS_SENSOR_TYPES || mode > APP_SETTINGS_MODE_DIGITAL ||
        slot >= APP_SETTINGS_SLOTS || out == nullptr) {
        return 0;
    }
    const DefaultEntryRow& row = kDefaultEntries[sensor_type];
    // `mode` is already limited to at most digital; every value other than digital uses the analog
    // columns.
    const auto& units = mode == APP_SETTINGS_MODE_DIGITAL ? (hart ? row.digital_hart : row.digital)
                                                          : (hart ? row.analog_hart : row.analog);
    *out = MeasurementEntry{.unit_code = units[slot],
                            .second_code = hart_second ? row.second_hart[slot] : row.second[slot],
                            .display = row.display[slot],
                            .avg_mode = kDefaultAvgMode,
                            .avg_depth = kDefaultAvgDepth,
                            .p85 = kDefaultP85};
    return 1;
}

// Reads the unit code from the store, not from RAM, for the channel's current mode. With four
// slots per mode, measurement 6 is channel 1, slot 2; in digital mode that is element 8 + 4 + 2 =
// 14. A measurement beyond the channels gives 0.
std::uint32_t APP_SETTINGS_StoredUnitCode(std::uint8_t measurement) {
    const std::uint8_t channel = measurement / APP_SETTINGS_SLOTS;
    if (channel >= ChannelCount()) {
        return 0;
    }
    std::uint32_t unit = 0;
    const std::uint32_t element =
        channel * 8u + ModeOf(channel) * APP_SETTINGS_SLOTS + measurement % APP_SETTINGS_SLOTS;
    settings::Get(kParamUnit, element, &unit);
    return unit;
}

// ---- Display mode -----------------------------------------------------------------------------

std::uint8_t APP_SETTINGS_SaveDisplayMode(const DisplayLayout* layout) {
    if (layout == nullptr) {
        return 0;
    }
    // All line numbers are written before all names; both loops cover the measurement count the
    // channel module reports.
    const std::uint8_t count = APP_CHANNEL_GetCounts().MeasurementCount;
    std::uint8_t result =
        settings::Set(kParamDisplayMode, APP_CONFDATA_ELEMENT_SINGLE, layout->mode);
    for (std::uint8_t m = 0; m < count; ++m) {
        result &= settings::Set(kParamDisplayLine, m, layout->lines[m]);
    }
    for (std::uint8_t m = 0; m < count; ++m) {
        result &= settings::SetText(kParamName, m, layout->names[m]);
    }
    return result;
}

std::uint8_t APP_SETTINGS_DisplayModeDefaults() {
    // Mode 0 and each measurement shown on its own line number (line m for measurement m).
    std::uint8_t result = settings::Set(kParamDisplayMode, APP_CONFDATA_ELEMENT_SINGLE, 0);
    for (std::uint8_t m = 0; m < APP_CHANNEL_GetCounts().MeasurementCount; ++m) {
        result &= settings::Set(kParamDisplayLine, m, m);
        // No name: the next load finds none printable and writes the default name.
        result &= settings::SetText(kParamName, m, "");
    }
    return result;
}

// ---- Temperature sources ------------------------------------------------------------------------

std::uint8_t APP_SETTINGS_LoadChannelSource() {
    std::uint8_t result = 1;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        result &= settings::Get(kParamSource, channel, &g_sources.source[channel]);
        result &=
            settings::Get(kParamFixedTemperature, channel, &g_sources.fixed_temperature[channel]);
        // Pushes the loaded source into byte item 0 of the configuration block and 0 into byte
        // item 10 of the sensor block, on every load and per channel, whether the reads succeeded
        // or not.
        const std::uint8_t element_class = 0;
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 0), channel,
                     &g_sources.source[channel], 1);
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 10), channel, &element_class,
                     1);
    }
    return result;
}

std::uint8_t APP_SETTINGS_SaveChannelSource(const TempSourceTable* table) {
    if (table == nullptr) {
        return 0;
    }
    std::uint8_t result = 1;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        result &= settings::Set(kParamSource, channel, table->source[channel]);
        result &= settings::Set(kParamFixedTemperature, channel, table->fixed_temperature[channel]);
    }
    return result;
}

std::uint8_t APP_SETTINGS_ChannelSourceDefaults() {
    // Every source is 0 and every fixed temperature 25.0; only the channels the channel module
    // reports are saved.
    TempSourceTable table{};
    for (std::uint8_t channel = 0; channel < APP_SETTINGS_CHANNELS; ++channel) {
        table.fixed_temperature[channel] = kDefaultFixedTemperature;
    }
    return APP_SETTINGS_SaveChannelSource(&table);
}

// ---- Channel defaults of the first start ------------------------------------------------------

std::uint8_t APP_SETTINGS_ChannelDefaults() {
    // Needs the HART and unit-variant flags set beforehand. Each channel gets digital mode, both
    // sensor types 0, option 1 and a generated label, written into both the channel module and the
    // store.
    std::uint8_t result = 1;
    const bool hart = APP_SETTINGS_GetHartMode() != 0;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        ChannelConfig config{.sensor_type_analog = 0,
                             .sensor_type_digital = 0,
                             .sensor_mode = APP_SETTINGS_MODE_DIGITAL,
                             .option = 1};
        MakeLabel(channel, config.label);
        APP_CHANNEL_SetConfig(channel, config);
        result &= APP_SETTINGS_SaveChannelSetup(config, channel);
        for (std::uint8_t index = 0; index < APP_SETTINGS_ENTRIES; ++index) {
            MeasurementEntry& entry = g_entries[channel][index];
            // `index / APP_SETTINGS_SLOTS` gives the mode whose columns fill that entry, matching
            // the mode * slots + slot layout; every entry takes the type 0 row.
            APP_SETTINGS_DefaultEntry(0, index / APP_SETTINGS_SLOTS, index % APP_SETTINGS_SLOTS,
                                      hart, hart, &entry);
            if (APP_SETTINGS_GetUnitVariant() != 0) {
                entry.unit_code = ApplyUnitVariant(entry.unit_code);
            }
            result &= APP_SETTINGS_SaveMeasDisplay(&entry, channel * 8u + index);
        }
        // Runs after the channel module was set to digital, so the digital entries reach the data
        // items.
        APP_SETTINGS_ActivateEntries(channel);
        // Identity texts and the variant are written only to the store; `g_identity` changes at
        // the next channel set-up load.
        result &= settings::SetText(kParamSerial, channel, "000000");
        result &= settings::SetText(PARAM_SENSOR_MODEL_TEXT, channel, "0000");
        result &= settings::Set(kParamVariant, channel, 0);
        g_tdl[channel] = kDefaultTdlGas;
        result &= APP_SETTINGS_SaveTdlGas(channel);
    }
    return result;
}

namespace {

std::uint8_t ChannelCount() {
    // Capped at the array size, so every loop bounded by it stays inside the per-channel arrays.
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return count < APP_SETTINGS_CHANNELS ? count : APP_SETTINGS_CHANNELS;
}

std::uint8_t ModeOf(std::uint8_t channel) {
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    // Any stored mode value other than digital is treated as analog, which keeps entry indexes
    // inside the two halves.
    return config.sensor_mode == APP_SETTINGS_MODE_DIGITAL ? APP_SETTINGS_MODE_DIGITAL
                                                           : APP_SETTINGS_MODE_ANALOG;
}

std::uint8_t ActiveTypeOf(std::uint8_t channel) {
    return APP_CHANNEL_GetConfiguredType(channel);
}

std::uint32_t ApplyUnitVariant(std::uint32_t unit_code) {
    for (const UnitVariantRow& row : kUnitVariant) {
        if (row.from == unit_code) {
            return row.to;
        }
    }
    return unit_code;
}

// "CHAN_1", "CHAN_2": channels are numbered from 1 with one digit.
void MakeLabel(std::uint8_t channel, char (&label)[8]) {
    std::memcpy(label, "CHAN_", 5);
    // `% 9` keeps one digit: channel 0 gives "CHAN_1", and channel 9 would give "CHAN_1" again.
    label[5] = static_cast<char>('1' + channel % 9);
    // Both trailing bytes are cleared, so the label is terminated even when the caller reads all 8
    // bytes.
    label[6] = '\0';
    label[7] = '\0';
}

// "Ch1_M1" .. "Ch2_M4".
void MakeName(std::uint8_t measurement, char (&name)[8]) {
    // Copies the template with its terminator, then sets the channel and slot digits. With four
    // slots, measurement 5 gives "Ch2_M2".
    std::memcpy(name, "Ch1_M1", 7);
    name[2] = static_cast<char>('1' + (measurement / APP_SETTINGS_SLOTS) % 9);
    name[5] = static_cast<char>('1' + measurement % APP_SETTINGS_SLOTS);
}

std::uint8_t LoadOneChannelSetup(std::uint8_t channel) {
    // Starts from the channel module's current configuration, so fields this load does not read
    // keep their values when it is written back.
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    std::uint8_t result = settings::Get(kParamMode, channel, &config.sensor_mode);
    result &= settings::GetText(kParamLabel, channel, config.label, sizeof config.label);
    result &= settings::Get(kParamOption, channel, &config.option);
    AcceptedSensorIdentity& identity = g_identity[channel];
    result &= settings::GetText(kParamSerial, channel, identity.serial, sizeof identity.serial);
    result &=
        settings::GetText(PARAM_SENSOR_MODEL_TEXT, channel, identity.model, sizeof identity.model);
    result &= settings::LoadRecord(&g_tdl[channel], kTdlRows, channel);
    result &= settings::Get(PARAM_SENSOR_TYPE, channel * 2u, &config.sensor_type_analog);
    result &= settings::Get(PARAM_SENSOR_TYPE, channel * 2u + 1, &config.sensor_type_digital);
    APP_CHANNEL_SetConfig(channel, config);
    // The gas texts are rebuilt from the record just loaded, even when some reads failed.
    BuildGasTexts(g_tdl[channel]);
    return result;
}

// The unit texts of the TDL gases: "ppm" and "%V" followed by the gas name.
void BuildGasTexts(const TdlGasRecord& gases) {
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    if (services.set_runtime_text == nullptr) {
        return;
    }
    struct GasText {
        std::uint16_t id;
        const char* unit;
        const char* gas;
    };
    const GasText texts[] = {{APP_SETTINGS_TEXT_GAS1_PPM, "ppm", gases.gas1_name},
                             {APP_SETTINGS_TEXT_GAS1_PERCENT, "%V", gases.gas1_name},
                             {APP_SETTINGS_TEXT_GAS2_PPM, "ppm", gases.gas2_name},
                             {APP_SETTINGS_TEXT_GAS2_PERCENT, "%V", gases.gas2_name}};
    for (const GasText& text : texts) {
        char buffer[16];
        // The 16-byte buffer truncates a long result. For example, "ppm" and "O2" give "ppmO2".
        std::snprintf(buffer, sizeof buffer, "%s%s", text.unit, text.gas);
        services.set_runtime_text(text.id, buffer);
    }
}

// Saves both modes' entries, not only the active half, and sets SettingsDirty through each save.
std::uint8_t SaveChannelEntries(std::uint8_t channel) {
    std::uint8_t result = 1;
    for (std::uint8_t index = 0; index < APP_SETTINGS_ENTRIES; ++index) {
        result &= APP_SETTINGS_SaveMeasDisplay(&g_entries[channel][index], channel * 8u + index);
    }
    return result;
}

// The menus' default rules for outputs, set points and PID whose measurement changed; each group
// that a rule changed is saved and the holds are told to re-apply.
std::uint8_t ResetDependentRecords() {
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    const AppEvent reapply{.code = HOLD_UPDATE_REAPPLY_ALL};
    std::uint8_t result = 1;
    bool outputs_changed = false;
    // Every output's rule runs before anything is saved. If any output changed, all of them are
    // saved and one re-apply event is queued.
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        if (services.edit_copy_set_aout_default_range != nullptr &&
            services.edit_copy_set_aout_default_range(output) != 0) {
            outputs_changed = true;
        }
    }
    if (outputs_changed) {
        for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
            result &= APP_SETTINGS_SaveAout(APP_AOUT_GetConfig(output), output);
        }
        APP_QUEUE_Put(&HoldUpdateQueue, reapply);
    }
    if (services.edit_copy_set_setpoint_defaults != nullptr &&
        services.edit_copy_set_setpoint_defaults() != 0) {
        // Set points and PID are handled the same way, so up to three re-apply events can be
        // queued in one call; the results of `APP_QUEUE_Put` are not checked.
        for (std::uint8_t setpoint = 0; setpoint < APP_CHANNEL_GetCounts().SetPointCount;
             ++setpoint) {
            result &= APP_SETTINGS_SaveSetpoint(APP_SETPOINT_GetConfig(setpoint), setpoint);
        }
        APP_QUEUE_Put(&HoldUpdateQueue, reapply);
    }
    if (services.edit_copy_set_pid_defaults != nullptr &&
        services.edit_copy_set_pid_defaults() != 0) {
        result &= APP_SETTINGS_SavePid(APP_PID_GetSettings());
        APP_QUEUE_Put(&HoldUpdateQueue, reapply);
    }
    return result;
}

// Only an optical O2 sensor has a mode to switch: the input assigned to it is released.
std::uint8_t ClearModeSwitchInput(std::uint8_t channel) {
    // The channel is not checked here; the only caller, `APP_SETTINGS_ReapplyMeasurements`, has
    // already checked it.
    DigitalInputAssignment& assignment = APP_DIGIN_GetSettings()->channels[channel];
    // An input already at 0 writes nothing and returns 1.
    if (assignment.mode_switch_input == 0) {
        return 1;
    }
    assignment.mode_switch_input = 0;
    // Cleared in RAM and in the store before the inputs are reconfigured. The result is that of
    // the store write only.
    const std::uint8_t result = settings::Set(kParamMinput, channel, 0);
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    if (services.digin_reconfigure != nullptr) {
        services.digin_reconfigure();
    }
    return result;
}

}  // namespace

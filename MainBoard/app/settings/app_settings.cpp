/*
 * Holds the settings services table and the RAM copies of the HART mode and unit variant. Drives
 * the whole-settings operations: writing every group's defaults, loading every group, and the
 * factory reset that resets and reloads a subset of groups. Each step returns 1 or 0, and the
 * results are ANDed, so one failure makes the total 0 while later steps still run. The settings
 * namespace provides the shared helpers. They convert numbers and text to and from the raw element
 * bytes of the configuration store, using each parameter's descriptor. They also convert numbers
 * to and from data items, using the type byte in the item id, and run record loops over field-row
 * tables.
 */
#include "app_settings.h"

#include <algorithm>
#include <cstring>

#include "app_confdata.h"
#include "app_queue.h"
#include "app_relay.h"
#include "app_settings_channel.h"
#include "app_settings_output.h"
#include "app_settings_private.h"
#include "app_settings_sensor.h"
#include "app_settings_users.h"
#include "app_topology.h"

namespace {

// The four history parameters are indexed by entry: element = entry 0-99.
constexpr std::uint16_t kParamHistoryRecord = 404;
constexpr std::uint16_t kParamHistoryStamp = 405;
constexpr std::uint16_t kParamHistoryState = 406;
constexpr std::uint16_t kParamHistoryValue = 407;
constexpr std::uint16_t kHistoryEntries = 100;
// Record number that marks an unused history entry.
constexpr std::uint16_t kHistoryEmpty = 0xFFFF;
// The calibration defaults cover at most two endpoints: 3 board endpoints still get only records 0
// and 1.
constexpr std::uint8_t kCalRecordsInStore = 2;  // parameters 146-259 hold two records
constexpr std::uint32_t kDiagGeneralRelayChanged = 1;
constexpr std::uint32_t kDiagChannelRelaysChanged = 2;
constexpr std::uint16_t kParamLanguage = 335;
// Any language value of 10 or more selects the first language.
constexpr std::uint16_t kLanguageInvalid = 10;

// All members are empty until APP_SETTINGS_SetServices. Every caller checks each member for null
// before calling it.
AppSettingsServices g_services{};
// RAM copies filled only by APP_SETTINGS_LoadHartMode and APP_SETTINGS_LoadUnitVariant.
std::uint8_t g_hart_mode = 0;
std::uint8_t g_unit_variant = 0;
// The channel alarm relays before a factory reset, handed to the diagnostics by pointer.
std::uint8_t g_old_channel_relays[APP_SETTINGS_CHANNELS];

std::uint8_t HistoryDefaults();
std::uint8_t ReloadResetGroups();

}  // namespace

void APP_SETTINGS_SetServices(const AppSettingsServices* services) {
    // The table is copied by value, so the caller's struct need not outlive the call. A null
    // pointer empties the table, and every service is then skipped.
    g_services = services != nullptr ? *services : AppSettingsServices{};
}

const AppSettingsServices& APP_SETTINGS_GetServices() {
    return g_services;
}

// Writes defaults into the store only; the RAM copies are filled by a later APP_SETTINGS_LoadAll.
// The dirty flag is set at the end even when a step failed.
std::uint8_t APP_SETTINGS_InitDefaults() {
    std::uint8_t result = APP_SETTINGS_ChannelDefaults();
    result &= APP_SETTINGS_SensorDefaults(0, 0);
    const std::uint8_t endpoints =
        std::min(APP_CHANNEL_GetCounts().BoardEndpointCount, kCalRecordsInStore);
    for (std::uint8_t endpoint = 0; endpoint < endpoints; ++endpoint) {
        result &= APP_SETTINGS_DefaultCalData(endpoint);
    }
    result &= APP_SETTINGS_ChannelSourceDefaults();
    result &= APP_SETTINGS_AoutDefaults(false);
    result &= APP_SETTINGS_SetpointDefaults(0);
    result &= APP_SETTINGS_MonitorDefaults(0);
    result &= APP_SETTINGS_CleanCycleDefaults();
    result &= APP_SETTINGS_RelayDefaults();
    result &= APP_SETTINGS_PrintOutputDefaults();
    result &= APP_SETTINGS_LoggerCounterDefaults();
    result &= APP_SETTINGS_DisplayDefaults();
    result &= APP_SETTINGS_SetDefaultUsers();
    result &= APP_SETTINGS_DiginPolarityDefaults();
    result &= APP_SETTINGS_DiginActionDefaults();
    // The SI-units mode is written here, but g_unit_variant keeps its value until
    // APP_SETTINGS_LoadUnitVariant runs.
    result &= settings::Set(PARAM_SI_UNITS_MODE, APP_CONFDATA_ELEMENT_SINGLE, 0);
    result &= APP_SETTINGS_PidDefaults();
    result &= APP_SETTINGS_FavouritesDefaults();
    result &= APP_SETTINGS_ConcTableDefaults();
    result &= APP_SETTINGS_SensorEventDefaults();
    result &= HistoryDefaults();
    result &= settings::Set(PARAM_DST_FLAGS, APP_CONFDATA_ELEMENT_SINGLE, 0);
    result &= APP_SETTINGS_ClockDefaults();
    result &= APP_SETTINGS_InstrumentDefaults();
    APP_CONFDATA_SetSettingsDirty(1);
    return result;
}

std::uint8_t APP_SETTINGS_LoadAll() {
    std::uint8_t result = APP_SETTINGS_LoadChannelSetup();
    result &= APP_SETTINGS_LoadMeasurements();
    result &= APP_SETTINGS_LoadSensorParams();
    result &= APP_SETTINGS_LoadSensorMonitor();
    result &= APP_SETTINGS_LoadChannelSource();
    result &= APP_SETTINGS_LoadAouts();
    result &= APP_SETTINGS_LoadAinCal();
    result &= APP_SETTINGS_LoadAoutCal();
    result &= APP_SETTINGS_LoadCleanCycle();
    result &= APP_SETTINGS_LoadPrintOutput();
    result &= APP_SETTINGS_LoadRelays();
    result &= APP_SETTINGS_LoadDisplay();
    result &= APP_SETTINGS_LoadConcTable();
    result &= APP_SETTINGS_LoadSetpoints();
    result &= APP_SETTINGS_LoadClock();
    result &= APP_SETTINGS_LoadUsers();
    result &= APP_SETTINGS_LoadDiginPolarity();
    result &= APP_SETTINGS_LoadDiginActions();
    result &= APP_SETTINGS_LoadUnitVariant();
    result &= APP_SETTINGS_LoadPid();
    result &= APP_SETTINGS_LoadRelaySources();
    result &= APP_SETTINGS_LoadAlarmRelays();
    result &= APP_SETTINGS_LoadSensorEventMasks();
    // The alarm initialisation runs after the relay, alarm-relay and event-mask loads, and its
    // result joins the total.
    if (g_services.alarm_initialize != nullptr) {
        result &= g_services.alarm_initialize();
    }
    result &= APP_SETTINGS_LoadHartMode();
    // Only the touch corners are re-initialised when a stored value is invalid: a wrong
    // calibration would leave the user no way to touch the calibration page.
    if (APP_SETTINGS_LoadTouchCal() == 0) {
        // The total becomes 0 once the touch calibration fails. The result of the second load is
        // not checked.
        result = 0;
        APP_SETTINGS_DefaultTouchCal();
        APP_SETTINGS_LoadTouchCal();
    }
    if (g_services.apply_touch_calibration != nullptr) {
        // Applied whether the stored or the default calibration was loaded.
        g_services.apply_touch_calibration();
    }
    result &= APP_SETTINGS_LoadFavourites();
    result &= APP_SETTINGS_LoadInstrument();
    if (g_services.edit_copy_load_all != nullptr) {
        g_services.edit_copy_load_all();
    }
    // Parameter 335 is also the language. A stored value out of range (above 9) reads as its
    // bound with result 0; the language then falls back to the first one.
    if (g_services.set_language != nullptr) {
        std::uint8_t language = 0;
        const std::uint8_t valid =
            settings::Get(kParamLanguage, APP_CONFDATA_ELEMENT_SINGLE, &language);
        // A failed read passes 10, which selects the first language, not the clamped value read.
        g_services.set_language(valid != 0 ? language : kLanguageInvalid);
    }
    return result;
}

// The general and channel alarm relay assignments are captured before the reset. The diagnostics
// are then handed the assignments as they were. The results of the reset and the reload are
// discarded.
void APP_SETTINGS_FactoryReset(std::uint8_t scope) {
    if (g_services.pid_bind_display_line != nullptr) {
        g_services.pid_bind_display_line();
    }
    const std::uint8_t old_general_relay = APP_RELAY_GetAssignment(RELAY_SLOT_GENERAL_ALARM);
    for (std::uint8_t channel = 0; channel < APP_SETTINGS_CHANNELS; ++channel) {
        g_old_channel_relays[channel] = APP_RELAY_GetAssignment(RELAY_SLOT_CHANNEL_ALARM + channel);
    }
    APP_SETTINGS_ResetGroups(scope);
    // The RAM copies are reloaded before the copy services, the configuration event and the
    // diagnostics run, so these see the reset values.
    ReloadResetGroups();
    if (g_services.edit_copy_load_all != nullptr) {
        g_services.edit_copy_load_all();
    }
    APP_QUEUE_Put(&ControllerConfigQueue, AppEvent{.code = CONFIG_CHANGED});
    if (g_services.digin_reconfigure != nullptr) {
        g_services.digin_reconfigure();
    }
    if (g_services.diag_request != nullptr) {
        g_services.diag_request(kDiagGeneralRelayChanged, old_general_relay);
        // The static array's address is passed as an integer. The array stays valid after return
        // and is overwritten by the next factory reset.
        g_services.diag_request(kDiagChannelRelaysChanged,
                                reinterpret_cast<std::uintptr_t>(g_old_channel_relays));
    }
}

// Resets a subset of the default groups: users, calibration data, history, logger counters,
// instrument, SI-unit and DST settings are not touched. Channel labels are reset here and not in
// APP_SETTINGS_InitDefaults. Monitor, analog-output and set-point defaults get their reset variant
// (1 or true) where the init passes 0 or false.
std::uint8_t APP_SETTINGS_ResetGroups(std::uint8_t scope) {
    std::uint8_t result = APP_SETTINGS_SetChannelLabels(scope);
    // Scope 1 passes 1 as the first argument; every other scope passes 0. The scope itself goes
    // through unchanged.
    result &= APP_SETTINGS_SensorDefaults(scope == 1 ? 1 : 0, scope);
    result &= APP_SETTINGS_ChannelSourceDefaults();
    result &= APP_SETTINGS_RelayDefaults();
    result &= APP_SETTINGS_MonitorDefaults(1);
    result &= APP_SETTINGS_PidDefaults();
    result &= APP_SETTINGS_AoutDefaults(true);
    result &= APP_SETTINGS_CleanCycleDefaults();
    result &= APP_SETTINGS_PrintOutputDefaults();
    result &= APP_SETTINGS_SensorEventDefaults();
    result &= APP_SETTINGS_SetpointDefaults(1);
    result &= APP_SETTINGS_ClockDefaults();
    result &= APP_SETTINGS_DiginPolarityDefaults();
    result &= APP_SETTINGS_DiginActionDefaults();
    result &= APP_SETTINGS_DisplayDefaults();
    result &= APP_SETTINGS_FavouritesDefaults();
    result &= APP_SETTINGS_ConcTableDefaults();
    APP_CONFDATA_SetSettingsDirty(1);
    return result;
}

std::uint8_t APP_SETTINGS_GetHartMode() {
    return g_hart_mode;
}

std::uint8_t APP_SETTINGS_GetUnitVariant() {
    return g_unit_variant;
}

std::uint8_t APP_SETTINGS_LoadHartMode() {
    std::uint8_t value = 0;
    const std::uint8_t result = settings::Get(PARAM_HART_MODE, APP_CONFDATA_ELEMENT_SINGLE, &value);
    // Any non-zero stored value reads as 1.
    g_hart_mode = value != 0 ? 1 : 0;
    return result;
}

std::uint8_t APP_SETTINGS_LoadUnitVariant() {
    // Reads straight into the RAM copy, with no range check here.
    return settings::Get(PARAM_SI_UNITS_MODE, APP_CONFDATA_ELEMENT_SINGLE, &g_unit_variant);
}

namespace {

// The message history empty: every entry {record 0xFFFF, stamp 0, value 0.0, state 0}.
std::uint8_t HistoryDefaults() {
    std::uint8_t result = 1;
    // 100 entries x 4 parameters = 400 writes. Every write runs even after one fails.
    for (std::uint16_t entry = 0; entry < kHistoryEntries; ++entry) {
        result &= settings::Set(kParamHistoryRecord, entry, kHistoryEmpty);
        result &= settings::Set(kParamHistoryStamp, entry, 0);
        result &= settings::Set(kParamHistoryState, entry, 0);
        result &= settings::Set(kParamHistoryValue, entry, 0.0f);
    }
    return result;
}

// What the factory reset reads back into the RAM copies after the group resets.
std::uint8_t ReloadResetGroups() {
    // The loaders of APP_SETTINGS_LoadAll without the groups a reset leaves alone: no analog-input
    // or analog-output calibration, users, HART mode, touch calibration, instrument or alarm
    // initialisation.
    std::uint8_t result = APP_SETTINGS_LoadChannelSetup();
    result &= APP_SETTINGS_LoadMeasurements();
    result &= APP_SETTINGS_LoadSensorParams();
    result &= APP_SETTINGS_LoadChannelSource();
    result &= APP_SETTINGS_LoadAouts();
    result &= APP_SETTINGS_LoadCleanCycle();
    result &= APP_SETTINGS_LoadPrintOutput();
    result &= APP_SETTINGS_LoadRelaySources();
    result &= APP_SETTINGS_LoadAlarmRelays();
    result &= APP_SETTINGS_LoadSensorEventMasks();
    result &= APP_SETTINGS_LoadClock();
    result &= APP_SETTINGS_LoadRelays();
    result &= APP_SETTINGS_LoadDiginPolarity();
    result &= APP_SETTINGS_LoadDiginActions();
    result &= APP_SETTINGS_LoadSensorMonitor();
    result &= APP_SETTINGS_LoadPid();
    result &= APP_SETTINGS_LoadDisplay();
    result &= APP_SETTINGS_LoadConcTable();
    result &= APP_SETTINGS_LoadSetpoints();
    result &= APP_SETTINGS_LoadFavourites();
    result &= APP_SETTINGS_LoadUnitVariant();
    return result;
}

}  // namespace

// ---- Shared helpers of the settings files ------------------------------------------------------

namespace settings {

namespace {

// Every element is read into and written from a buffer of one page, zero-filled first.
constexpr std::size_t kMaxElement = APP_CONFDATA_PAGE_SIZE;

const ParamDescriptor* RowOf(std::uint32_t id) {
    return APP_CONFDATA_GetDescriptor(id);
}

}  // namespace

// Reads the whole element, then takes its leading bytes as the descriptor's value type. *value is
// set from the buffer whatever the store read returned.
std::uint8_t GetNumber(std::uint32_t id, std::uint32_t element, double* value) {
    const ParamDescriptor* row = RowOf(id);
    std::uint8_t bytes[kMaxElement] = {};
    if (row == nullptr || value == nullptr) {
        return 0;
    }
    const std::uint8_t result = APP_CONFDATA_GetParam(id, element, bytes, sizeof bytes);
    switch (row->value_type) {
        case ParamValueType::kFloat: {
            float f = 0.0f;
            std::memcpy(&f, bytes, sizeof f);
            *value = f;
            break;
        }
        case ParamValueType::kU16: {
            std::uint16_t u = 0;
            std::memcpy(&u, bytes, sizeof u);
            *value = u;
            break;
        }
        case ParamValueType::kU32: {
            std::uint32_t u = 0;
            std::memcpy(&u, bytes, sizeof u);
            *value = u;
            break;
        }
        case ParamValueType::kByte:
            *value = bytes[0];
            break;
    }
    return result;
}

std::uint8_t SetNumber(std::uint32_t id, std::uint32_t element, double value) {
    const ParamDescriptor* row = RowOf(id);
    std::uint8_t bytes[kMaxElement] = {};
    if (row == nullptr) {
        return 0;
    }
    // Integers are cut towards zero through 64 bits, so that no conversion is undefined.
    const auto whole = static_cast<std::uint32_t>(
        value == value && value > -4.0e9 && value < 4.3e9 ? static_cast<std::int64_t>(value) : 0);
    switch (row->value_type) {
        case ParamValueType::kFloat: {
            const auto f = static_cast<float>(value);
            std::memcpy(bytes, &f, sizeof f);
            break;
        }
        case ParamValueType::kU16: {
            const auto u = static_cast<std::uint16_t>(whole);
            std::memcpy(bytes, &u, sizeof u);
            break;
        }
        case ParamValueType::kU32:
            std::memcpy(bytes, &whole, sizeof whole);
            break;
        case ParamValueType::kByte:
            bytes[0] = static_cast<std::uint8_t>(whole);
            break;
    }
    // The whole zero-padded page goes to the store, so bytes past the value are written as 0.
    return APP_CONFDATA_SetParam(id, element, bytes, sizeof bytes);
}

std::uint8_t GetText(std::uint32_t id, std::uint32_t element, char* text, std::size_t text_size) {
    const ParamDescriptor* row = RowOf(id);
    if (row == nullptr || text == nullptr || text_size == 0) {
        return 0;
    }
    std::uint8_t bytes[kMaxElement] = {};
    const std::uint8_t result = APP_CONFDATA_GetParam(id, element, bytes, sizeof bytes);
    // At most text_size - 1 bytes are copied, and the text is always terminated: a 12-byte element
    // with an 8-byte buffer gives 7 characters. Zero bytes inside the element are copied too.
    const std::size_t length = std::min<std::size_t>(row->element_size, text_size - 1);
    std::memcpy(text, bytes, length);
    text[length] = '\0';
    return result;
}

std::uint8_t SetText(std::uint32_t id, std::uint32_t element, const char* text) {
    const ParamDescriptor* row = RowOf(id);
    if (row == nullptr || text == nullptr) {
        return 0;
    }
    std::uint8_t bytes[kMaxElement] = {};
    // Stops at the terminator or at element_size. A text as long as the element is stored without
    // a terminator; a longer one is cut.
    for (std::size_t i = 0; i < row->element_size && text[i] != '\0'; ++i) {
        bytes[i] = static_cast<std::uint8_t>(text[i]);
    }
    return APP_CONFDATA_SetParam(id, element, bytes, sizeof bytes);
}

// The item's value type is bits 16-23 of its id. An unknown type returns 0 without writing.
// Integers are cut the same way as in SetNumber.
std::uint8_t SetItem(DataItemId item, std::uint8_t channel, double value) {
    const auto whole = static_cast<std::uint32_t>(
        value == value && value > -4.0e9 && value < 4.3e9 ? static_cast<std::int64_t>(value) : 0);
    switch (static_cast<std::uint8_t>(item >> 16)) {
        case DD_TYPE_FLOAT: {
            const auto f = static_cast<float>(value);
            return APP_DATA_Set(item, channel, &f, sizeof f);
        }
        case DD_TYPE_BYTE: {
            const auto b = static_cast<std::uint8_t>(whole);
            return APP_DATA_Set(item, channel, &b, sizeof b);
        }
        case DD_TYPE_U16: {
            const auto h = static_cast<std::uint16_t>(whole);
            return APP_DATA_Set(item, channel, &h, sizeof h);
        }
        case DD_TYPE_U32:
            return APP_DATA_Set(item, channel, &whole, sizeof whole);
        default:
            return 0;
    }
}

// The read's result is ignored, and an unknown item type reads as 0.0.
double GetItem(DataItemId item, std::uint8_t channel) {
    switch (static_cast<std::uint8_t>(item >> 16)) {
        case DD_TYPE_FLOAT: {
            float f = 0.0f;
            APP_DATA_Get(item, channel, &f, sizeof f);
            return f;
        }
        case DD_TYPE_BYTE: {
            std::uint8_t b = 0;
            APP_DATA_Get(item, channel, &b, sizeof b);
            return b;
        }
        case DD_TYPE_U16: {
            std::uint16_t h = 0;
            APP_DATA_Get(item, channel, &h, sizeof h);
            return h;
        }
        case DD_TYPE_U32: {
            std::uint32_t w = 0;
            APP_DATA_Get(item, channel, &w, sizeof w);
            return w;
        }
        default:
            return 0.0;
    }
}

std::uint8_t LoadRecord(void* record, std::span<const FieldRow> rows, std::uint32_t base) {
    std::uint8_t result = 1;
    for (const FieldRow& row : rows) {
        // Each field's element is base + its step. Every row runs even after a failure.
        result &= row.load(record, row.param, base + row.step);
    }
    return result;
}

std::uint8_t SaveRecord(const void* record, std::span<const FieldRow> rows, std::uint32_t base) {
    std::uint8_t result = 1;
    for (const FieldRow& row : rows) {
        result &= row.save(record, row.param, base + row.step);
    }
    return result;
}

// Copies the record's fields into their data items for channel. Rows with kNoItem are skipped, and
// the SetItem results are discarded.
void ApplyRecord(const void* record, std::span<const FieldRow> rows, std::uint8_t channel) {
    for (const FieldRow& row : rows) {
        if (row.item != kNoItem) {
            SetItem(row.item, channel, row.read(record));
        }
    }
}

// The inverse of ApplyRecord: each data item's current value is written back into the record's
// field.
void FetchRecord(void* record, std::span<const FieldRow> rows, std::uint8_t channel) {
    for (const FieldRow& row : rows) {
        if (row.item != kNoItem) {
            row.write(record, GetItem(row.item, channel));
        }
    }
}

// Copies at most size - 1 characters and always terminates. A null text gives an empty string.
void CopyText(char* out, std::size_t size, const char* text) {
    if (out == nullptr || size == 0) {
        return;
    }
    std::size_t i = 0;
    for (; text != nullptr && i + 1 < size && text[i] != '\0'; ++i) {
        out[i] = text[i];
    }
    out[i] = '\0';
}

}  // namespace settings

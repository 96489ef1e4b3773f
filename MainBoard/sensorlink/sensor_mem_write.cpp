#include "sensor_mem_write.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_clock.h"
#include "app_data.h"
#include "app_data_items.h"
#include "app_settings_users.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_log_items.h"
#include "sensor_services.h"
#include "sensor_type.h"

using namespace sensor_mem_log;

namespace {

using namespace dd;

constexpr std::uint8_t kEntries = SENSOR_MAP_LOG_ENTRIES;
constexpr float kPhLogHigh = 819.1f;
constexpr float kPhLogAllOnes = 819.2f;  // the 14-bit field's all-ones value: read back invalid
constexpr float kPhLogLow = -819.1f;

// ---- data dictionary ---------------------------------------------------------------------

// String information item table << 8 | string.
void SetInfoText(std::uint8_t channel, std::uint16_t item, const char* text) {
    APP_DATA_SetString(APP_DATA_StringId(DD_BLOCK_SENSORINFO, static_cast<std::uint8_t>(item >> 8),
                                         static_cast<std::uint8_t>(item)),
                       channel, text);
}
void InfoText(std::uint8_t channel, std::uint16_t item, char (&text)[9]) {
    std::memset(text, 0, sizeof text);
    APP_DATA_GetString(APP_DATA_StringId(DD_BLOCK_SENSORINFO, static_cast<std::uint8_t>(item >> 8),
                                         static_cast<std::uint8_t>(item)),
                       channel, text, sizeof text);
}
float ContextFloat(std::uint16_t index) {
    return APP_DATA_GetItem<float>(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, index, 0);
}
std::uint8_t ContextByte(std::uint16_t index) {
    return APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, index, 0);
}
std::uint16_t ContextU16(std::uint16_t index) {
    return APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_CALCONTEXT, DD_TYPE_U16, index, 0);
}
std::uint8_t LogMode() {
    return ContextByte(11);
}

// ---- encoding ----------------------------------------------------------------------------

bool IsFloatKind(std::uint8_t kind) {
    return kind == SENSOR_KIND_SCALED || kind == SENSOR_KIND_SIGNED16 ||
           kind == SENSOR_KIND_SWAPPED || kind == SENSOR_KIND_FLOAT;
}

// An integer into a field of an integer kind, narrowed to the field's program width.
std::uint32_t EncodeInteger(std::uint8_t channel, const SensorFieldDescriptor& row,
                            std::uint64_t value) {
    std::uint8_t bytes[8] = {};
    std::memcpy(bytes, &value, sizeof bytes);
    const std::size_t width = SENSOR_VALUE_Width(row.kind, row.bit_length);
    return SENSOR_MEM_EncodeField(channel, row, bytes, width);
}
// A float into a float field; a value that is not a number is not written (result 1). Integer
// fields take the value's whole part.
std::uint32_t EncodeFloat(std::uint8_t channel, const SensorFieldDescriptor& row, float value) {
    if (std::isnan(value))
        return 1;
    if (IsFloatKind(row.kind))
        return SENSOR_MEM_EncodeField(channel, row, &value, sizeof value);
    return EncodeInteger(channel, row, static_cast<std::uint64_t>(std::max(value, 0.0f)));
}
std::uint32_t EncodeText(std::uint8_t channel, const SensorFieldDescriptor& row, const char* text) {
    char buffer[SENSOR_VALUE_MAX_TEXT + 1] = {};
    std::strncpy(buffer, text, SENSOR_VALUE_MAX_TEXT);
    return SENSOR_MEM_EncodeField(channel, row, buffer, sizeof buffer);
}

template <std::size_t N>
std::uint32_t PutFloat(std::uint8_t channel, const std::array<SensorFieldDescriptor, N>& table,
                       std::uint8_t index, float value) {
    const SensorFieldDescriptor* row = SENSOR_MAP_FindRow(table, index);
    return row != nullptr ? EncodeFloat(channel, *row, value) : 0;
}
template <std::size_t N>
std::uint32_t PutInteger(std::uint8_t channel, const std::array<SensorFieldDescriptor, N>& table,
                         std::uint8_t index, std::uint64_t value) {
    const SensorFieldDescriptor* row = SENSOR_MAP_FindRow(table, index);
    return row != nullptr ? EncodeInteger(channel, *row, value) : 0;
}
template <std::size_t N>
std::uint32_t PutText(std::uint8_t channel, const std::array<SensorFieldDescriptor, N>& table,
                      std::uint8_t index, const char* text) {
    const SensorFieldDescriptor* row = SENSOR_MAP_FindRow(table, index);
    return row != nullptr ? EncodeText(channel, *row, text) : 0;
}

// Adopts a pending value (float pending -> float current) when they differ by more than 1e-9 and
// the pending value is above 1e-9; returns the current value.
float Adopt(std::uint8_t channel, std::uint16_t pending_item, std::uint16_t current_item) {
    const float pending = SensorF(pending_item, channel);
    float current = SensorF(current_item, channel);
    if (APP_CHANNEL_CompareValues(pending, current) != 0 &&
        APP_CHANNEL_CompareValues(pending, 0.0f) > 0) {
        current = pending;
        SetSensorF(current_item, channel, current);
    }
    return current;
}
std::uint16_t DaysToHours(float days) {
    return static_cast<std::uint16_t>(days * 24.0f + 0.5f);
}

// Date and time of a new oxygen, ozone or conductivity entry: the clock, or 1 January 2009,
// 00:00 for a clock that is not set (APP_CLOCK_GetNow gives that date then).
void ClockStamp(std::uint16_t* date, std::uint16_t* time) {
    DateTime now{};
    APP_CLOCK_GetNow(&now);
    *date = APP_CLOCK_DateToDayNumber(&now);
    *time = static_cast<std::uint16_t>(now.hour * 60 + now.minute);
}

void StampUserAndSerial(std::uint8_t channel, std::uint16_t text_item) {
    char name[SENSOR_USER_NAME_LENGTH + 1];
    SENSOR_LINK_UserName(name);
    SetInfoText(channel, text_item, name);
    SetInfoU32(0, channel, APP_SETTINGS_DeviceSerialNumber());
}

// ---- logs --------------------------------------------------------------------------------

// The log item maps are shared with the readers (sensor_mem_log_items.h).

constexpr std::uint8_t kO3Fields = 14;
constexpr std::uint8_t kO3BFields = 12;
constexpr std::uint8_t kO3Header = 3;

constexpr std::uint8_t kPhFields = 28;
constexpr std::uint8_t kPhHeader = 4;
constexpr std::uint8_t kO2Fields = 25;
constexpr std::uint8_t kO2Header = 4;
constexpr std::uint8_t kCondFields = 16;
constexpr std::uint8_t kCondHeader = 3;

template <std::size_t N>
const SensorFieldDescriptor& EntryRow(const std::array<SensorFieldDescriptor, N>& table,
                                      std::size_t header, std::size_t fields, std::uint8_t entry,
                                      std::uint8_t k) {
    return table[header + fields * entry + k];
}

// Field k of an entry into its row: date and time, text, floats, integers.
std::uint32_t EncodeEntryField(std::uint8_t channel, const SensorFieldDescriptor& row,
                               std::uint8_t k, const SensorMemLogEntry& entry, float value) {
    if (k == 0)
        return EncodeInteger(channel, row, entry.date);
    if (k == 1)
        return EncodeInteger(channel, row, entry.time);
    if (row.kind == SENSOR_KIND_TEXT)
        return EncodeText(channel, row, entry.text);
    if (IsFloatKind(row.kind))
        return EncodeFloat(channel, row, value);
    return EncodeInteger(channel, row, entry.integer[k]);
}

// Reads field k of entry e from its information items into slot.
void LoadEntryField(std::uint8_t channel, const LogItems& map, std::uint8_t e, std::uint8_t k,
                    SensorMemLogEntry* slot, float scale) {
    const std::uint16_t index = map.items[e];
    switch (map.type) {
        case DD_TYPE_FLOAT: {
            float value = InfoF(index, channel);
            if (scale != 1.0f && value < SENSOR_VALUE_INVALID_FROM)
                value /= scale;
            slot->value[k] = value;
            break;
        }
        case DD_TYPE_BYTE:
            slot->integer[k] = InfoB(index, channel);
            break;
        case DD_TYPE_U16: {
            const std::uint16_t word = InfoH(index, channel);
            if (k == 0)
                slot->date = word;
            else if (k == 1)
                slot->time = word;
            else
                slot->integer[k] = word;
            break;
        }
        case DD_TYPE_U32:
            slot->integer[k] = InfoU32(index, channel);
            break;
        case DD_TYPE_STRING: {
            char text[9];
            InfoText(channel, index, text);
            std::memcpy(slot->text, text, sizeof slot->text);
            slot->text[8] = '\0';
            break;
        }
        default:
            break;
    }
}

// Writes entry into entry e's information items by map (the log store's rule).
void StoreEntryItems(std::uint8_t channel, const SensorMemLogEntry& entry, std::uint8_t e,
                     const LogItems* items, std::size_t fields, const float* scale) {
    for (std::uint8_t k = 0; k < fields; ++k) {
        const LogItems& map = items[k];
        const std::uint16_t index = map.items[e];
        switch (map.type) {
            case DD_TYPE_FLOAT: {
                float value = entry.value[k];
                if (scale != nullptr && value < SENSOR_VALUE_INVALID_FROM)
                    value *= scale[k];
                SetInfoF(index, channel, value);
                break;
            }
            case DD_TYPE_BYTE:
                SetInfoB(index, channel, static_cast<std::uint8_t>(entry.integer[k]));
                break;
            case DD_TYPE_U16:
                SetInfoH(index, channel,
                         static_cast<std::uint16_t>(k == 0   ? entry.date
                                                    : k == 1 ? entry.time
                                                             : entry.integer[k]));
                break;
            case DD_TYPE_U32:
                SetInfoU32(index, channel, entry.integer[k]);
                break;
            case DD_TYPE_STRING:
                SetInfoText(channel, index, entry.text);
                break;
            default:
                break;
        }
    }
    SetInfoB(kValidFlagItems[e], channel, SENSOR_MEM_IsValidLogEntry(entry.date, entry.time));
}

// pH fields by sensor type, as the log reader reads them.
bool PhLogHas(std::uint8_t sensor_type, std::uint8_t k) {
    switch (k) {
        case 18:
            return sensor_type != SENSOR_TYPE_PH_PNA;
        case 24:
            return sensor_type == SENSOR_TYPE_PH_PNA;
        case 25:
        case 26:
            return sensor_type == SENSOR_TYPE_CO2;
        case 16:
        case 27:
            return sensor_type == SENSOR_TYPE_PH_ORP;
        default:
            return true;
    }
}

std::uint32_t EncodePhEntry(std::uint8_t channel, std::uint8_t e, const SensorMemLogEntry& entry,
                            std::uint8_t sensor_type) {
    std::uint32_t ok = 1;
    for (std::uint8_t k = 0; k < kPhFields; ++k) {
        if (!PhLogHas(sensor_type, k))
            continue;
        float value = entry.value[k];
        if (k == 3 || k == 7 || k == 11) {
            if (value > kPhLogHigh)
                value = kPhLogAllOnes;
            else if (value < kPhLogLow)
                value = kPhLogLow;
        }
        if (k == 26)
            value = -value;
        ok &= EncodeEntryField(channel, EntryRow(SensorMapPhLog, kPhHeader, kPhFields, e, k), k,
                               entry, value);
    }
    return ok;
}

// Oxygen: type 15 keeps fields 3, 5 and 11 in the rows of fields 22, 23 and 24.
std::uint32_t EncodeO2Entry(std::uint8_t channel, std::uint8_t e, const SensorMemLogEntry& entry) {
    const bool gas = SENSOR_MEM_GetChannelType(channel) == SENSOR_TYPE_O2_GAS_PPM;
    std::uint32_t ok = 1;
    for (std::uint8_t k = 0; k < kO2Fields; ++k) {
        const bool gas_field = k >= 22;
        if (gas_field != gas && (k >= 22 || k == 3 || k == 5 || k == 11))
            continue;
        const std::uint8_t place = k == 22 ? 3 : k == 23 ? 5 : k == 24 ? 11 : k;
        float value = entry.value[place];
        if (k == 2 && value < SENSOR_VALUE_INVALID_FROM)
            value *= 1000.0f;
        SensorMemLogEntry shifted = entry;
        shifted.integer[k] = entry.integer[place];
        ok &= EncodeEntryField(channel, EntryRow(SensorMapO2Log, kO2Header, kO2Fields, e, k), k,
                               shifted, value);
    }
    return ok;
}

std::uint32_t EncodeCondEntry(std::uint8_t channel, std::uint8_t e,
                              const SensorMemLogEntry& entry) {
    std::uint32_t ok = 1;
    for (std::uint8_t k = 0; k < kCondFields; ++k) {
        ok &= EncodeEntryField(channel, EntryRow(SensorMapCondLog, kCondHeader, kCondFields, e, k),
                               k, entry, entry.value[k]);
    }
    return ok;
}

std::uint32_t EncodeO3Entry(std::uint8_t channel, std::uint8_t e, const SensorMemLogEntry& entry) {
    std::uint32_t ok = 1;
    for (std::uint8_t k = 0; k < kO3Fields; ++k) {
        ok &= EncodeEntryField(channel, EntryRow(SensorMapO3Log, kO3Header, kO3Fields, e, k), k,
                               entry, entry.value[k]);
    }
    return ok;
}

std::uint32_t EncodeO3EntryB(std::uint8_t channel, std::uint8_t e, const SensorMemLogEntry& entry) {
    std::uint32_t ok = 1;
    for (std::uint8_t k = 0; k < kO3BFields; ++k) {
        ok &= EncodeEntryField(channel, EntryRow(SensorMapO3LogB, kO3Header, kO3BFields, e, k), k,
                               entry, entry.value[k]);
    }
    return ok;
}

// The shift of a log of entries entries (the new calibration is in entry 0's items): slots 2 ..
// entries - 2 from entries 3 .. entries - 1 and the last slot from entry 0; log mode 1 writes
// entry 0 and the history 2 .. entries - 1 and fills entry 1 while it is invalid (unless
// fill_entry1 is false); log mode 2 writes the history only.
template <typename Load, typename Encode>
std::uint32_t Rotate(std::uint8_t channel, Load load, Encode encode, bool fill_entry1,
                     std::uint8_t entries = kEntries) {
    SensorMemLogRecord log{};
    for (std::uint8_t slot = 2; slot + 1 < entries; ++slot)
        load(static_cast<std::uint8_t>(slot + 1), slot, &log);
    load(0, static_cast<std::uint8_t>(entries - 1), &log);
    std::uint32_t ok = 1;
    const std::uint8_t mode = LogMode();
    if (mode == 1) {
        load(0, 0, &log);
        ok &= encode(0, log.entry[0]);
    }
    if (mode == 1 || mode == 2) {
        for (std::uint8_t e = 2; e < entries; ++e)
            ok &= encode(e, log.entry[e]);
    }
    if (mode == 1 && fill_entry1 && InfoB(kValidFlagItems[1], channel) == 0) {
        load(0, 1, &log);
        ok &= encode(1, log.entry[1]);
    }
    return ok;
}

// Oxygen entry cleared by a counter reset: no date, every float invalid, the text dashes.
SensorMemLogEntry ClearedO2Entry() {
    SensorMemLogEntry entry{};
    for (float& value : entry.value)
        value = SENSOR_VALUE_INVALID;
    entry.value[2] = 0.0f;
    std::memcpy(entry.text, "--------", 9);
    entry.integer[9] = 2047;
    entry.integer[15] = 2047;
    return entry;
}

// Ozone entry cleared by a counter reset; its 8-bit field (field byte_field) is 1.
SensorMemLogEntry ClearedO3Entry(std::uint8_t byte_field) {
    SensorMemLogEntry entry{};
    for (float& value : entry.value)
        value = SENSOR_VALUE_INVALID;
    entry.value[2] = 0.0f;
    std::memcpy(entry.text, "--------", 9);
    entry.integer[byte_field] = 1;
    return entry;
}

bool IsClass18(std::uint8_t channel) {
    const SensorRecord* record = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    return record != nullptr && record->sub_kind == 2;
}

// ---- pH tables of the writers ------------------------------------------------------------

// Page 34 of extended pH sensors: rows 5-18 of the user-data table (rows 8 and 9 are never
// written).
constexpr std::array<SensorFieldDescriptor, 14> kPhPage34 = {{
    SensorMapRow(5, 34, 1, 0, 16, 2),
    SensorMapRow(6, 34, 3, 0, 12, 2),
    SensorMapRow(7, 34, 4, 4, 4, 3),
    SensorMapRow(8, 34, 5, 0, 14, 1, 0.0011f, -2.0f),
    SensorMapRow(9, 34, 6, 6, 14, 1, 0.1f, -819.1f),
    SensorMapRow(10, 34, 8, 4, 12, 1, 0.1f, -50.0f),
    SensorMapRow(11, 34, 10, 0, 12, 1, 0.1f, -50.0f),
    SensorMapRow(12, 34, 11, 4, 12, 1, 0.01f, -20.48f),
    SensorMapRow(13, 34, 13, 0, 16, 1, 1.0f, -2000.0f),
    SensorMapRow(14, 34, 15, 0, 40, 9),
    SensorMapRow(15, 34, 20, 0, 56, 7),
    SensorMapRow(16, 34, 27, 0, 8, 2),
    SensorMapRow(17, 34, 28, 0, 8, 2),
    SensorMapRow(18, 34, 29, 0, 8, 2),
}};
// The selection of extended pH sensors: the page-66 text and word, and two fields of page 64.
constexpr std::array<SensorFieldDescriptor, 2> kPhSelection66 = {{
    SensorMapRow(0, 66, 1, 0, 56, 7),
    SensorMapRow(1, 66, 8, 0, 16, 2),
}};
constexpr std::array<SensorFieldDescriptor, 2> kPhSelection64 = {{
    SensorMapRow(0, 64, 30, 0, 6, 3),
    SensorMapRow(1, 64, 31, 1, 1, 3),
}};

std::uint8_t MapContextMode(std::uint8_t value) {
    switch (value) {
        case 0:
            return 14;
        case 1:
            return 2;
        case 2:
            return 1;
        default:
            return 0;
    }
}

// Fields 19 and 16 of entry e from information byte and float items.
std::uint32_t EncodePhPartial(std::uint8_t channel, std::uint8_t e, std::uint8_t byte_value,
                              float float_value) {
    std::uint32_t ok =
        EncodeInteger(channel, EntryRow(SensorMapPhLog, kPhHeader, kPhFields, e, 19), byte_value);
    ok &= EncodeFloat(channel, EntryRow(SensorMapPhLog, kPhHeader, kPhFields, e, 16), float_value);
    return ok;
}

std::uint32_t SENSOR_MEM_RotatePhLogPartial(std::uint8_t channel) {
    const std::uint8_t mode = LogMode();
    const std::uint8_t new_byte = InfoB(10, channel);
    const float new_float = InfoF(48, channel);
    const std::uint8_t byte3 = InfoB(19, channel);
    const float float3 = InfoF(111, channel);
    const std::uint8_t byte4 = InfoB(22, channel);
    const float float4 = InfoF(132, channel);
    std::uint32_t ok = 1;
    if (mode == 1)
        ok &= EncodePhPartial(channel, 0, new_byte, new_float);
    if (mode == 1 || mode == 2) {
        ok &= EncodePhPartial(channel, 2, byte3, float3);
        ok &= EncodePhPartial(channel, 3, byte4, float4);
        ok &= EncodePhPartial(channel, 4, new_byte, new_float);
    }
    return ok;
}

// Reads fields 19 and 16 of the five entries back; entries 0, 2, 3, 4 go into their items.
std::uint32_t StorePhPartialEntries(std::uint8_t channel) {
    std::uint8_t bytes[kEntries] = {};
    float values[kEntries] = {};
    std::uint32_t ok = 1;
    for (std::uint8_t e = 0; e < kEntries; ++e) {
        ok &= SENSOR_MEM_DecodeField(channel, EntryRow(SensorMapPhLog, kPhHeader, kPhFields, e, 19),
                                     &bytes[e], sizeof bytes[e], nullptr);
        ok &= SENSOR_MEM_DecodeField(channel, EntryRow(SensorMapPhLog, kPhHeader, kPhFields, e, 16),
                                     &values[e], sizeof values[e], nullptr);
    }
    if (ok == 0)
        return 0;
    for (std::uint8_t e : {0, 2, 3, 4}) {
        SetInfoB(kPhLogItems[19].items[e], channel, bytes[e]);
        SetInfoF(kPhLogItems[16].items[e], channel, values[e]);
    }
    return 1;
}

// Reads the whole log back; entries 0, 2, 3, 4 (valid flags and fields, no header) go into their
// items.
std::uint32_t StorePhEntriesWithoutHeader(std::uint8_t channel, std::uint8_t sensor_type) {
    SensorMemLogRecord log;
    if (SENSOR_MEM_ReadPhLogInto(channel, sensor_type, &log) == 0)
        return 0;
    LogItems items[kPhFields];
    for (std::uint8_t k = 0; k < kPhFields; ++k) {
        items[k] = kPhLogItems[k];
        // The store writes what the reader read (field 16 for every type).
        const bool read = k == 16 || PhLogHas(sensor_type, k);
        if (!read)
            items[k].type = kNone;
    }
    for (std::uint8_t e : {0, 2, 3, 4})
        StoreEntryItems(channel, log.entry[e], e, items, kPhFields, nullptr);
    return 1;
}

}  // namespace

// ---- log entries -------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_WritePhLogEntry(std::uint8_t channel, std::uint8_t entry,
                                         SensorMemLogRecord* log, std::uint8_t sensor_type) {
    if (log == nullptr || entry >= kEntries)
        return 0;
    return EncodePhEntry(channel, entry, log->entry[entry], sensor_type);
}

std::uint32_t SENSOR_MEM_WriteO2LogEntry(std::uint8_t channel, std::uint8_t entry,
                                         SensorMemLogRecord* log) {
    if (log == nullptr || entry >= kEntries)
        return 0;
    return EncodeO2Entry(channel, entry, log->entry[entry]);
}

std::uint32_t SENSOR_MEM_WriteCondLogEntry(std::uint8_t channel, std::uint8_t entry,
                                           SensorMemLogRecord* log) {
    if (log == nullptr || entry >= kEntries)
        return 0;
    return EncodeCondEntry(channel, entry, log->entry[entry]);
}

void SENSOR_MEM_LoadPhLogEntry(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                               SensorMemLogRecord* log, std::uint8_t sensor_type) {
    if (log == nullptr || entry >= kEntries || slot >= SENSOR_MEM_LOG_MAX_ENTRIES)
        return;
    SensorMemLogEntry& target = log->entry[slot];
    for (std::uint8_t k = 0; k < kPhFields; ++k) {
        if (PhLogHas(sensor_type, k))
            LoadEntryField(channel, kPhLogItems[k], entry, k, &target, 1.0f);
    }
}

void SENSOR_MEM_LoadO2LogEntry(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                               SensorMemLogRecord* log) {
    if (log == nullptr || entry >= kEntries || slot >= SENSOR_MEM_LOG_MAX_ENTRIES)
        return;
    for (std::uint8_t k = 0; k < std::size(kO2LogItems); ++k)
        LoadEntryField(channel, kO2LogItems[k], entry, k, &log->entry[slot], 1.0f);
}

void SENSOR_MEM_LoadCondLogEntry(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                                 SensorMemLogRecord* log) {
    if (log == nullptr || entry >= kEntries || slot >= SENSOR_MEM_LOG_MAX_ENTRIES)
        return;
    for (std::uint8_t k = 0; k < kCondFields; ++k)
        LoadEntryField(channel, kCondLogItems[k], entry, k, &log->entry[slot], kCondLogScale[k]);
}

// ---- pH ----------------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_WritePhParams(std::uint8_t channel, std::uint8_t sensor_type) {
    const bool type16 = sensor_type == SENSOR_TYPE_CO2;
    const float value = Adopt(channel, 12, 13);
    std::uint32_t ok = PutFloat(channel, SensorMapPhCalData, type16 ? 10 : 5, value);
    if (SensorB(21, channel) == 1) {
        const float written = type16 ? value : value * 24.0f;
        ok &= PutFloat(channel, SensorMapPhCalData, type16 ? 13 : 3, written);
        SetSensorF(26, channel, written);
        ok &= PutFloat(channel, SensorMapPhCalData, 6, 1.0f);
        ok &= PutFloat(channel, SensorMapPhCalData, 4, 1.0f);
        SetSensorF(27, channel, 1.0f);
    }
    const std::uint16_t hours = DaysToHours(Adopt(channel, 14, 15));
    ok &= PutInteger(channel, SensorMapPhCalData, type16 ? 11 : 8, hours);
    SetSensorH(9, channel, hours);
    if (type16) {
        ok &= PutFloat(channel, SensorMapPhData, 6, SensorF(65, channel));
        ok &= PutFloat(channel, SensorMapPhData, 7, SensorF(66, channel));
    } else if (SensorB(72, channel) == 1) {
        ok &= PutInteger(channel, SensorMapPhData, 5, SensorB(71, channel));
    }
    return ok;
}

void SENSOR_MEM_NewPhLogEntry(std::uint8_t channel, std::uint8_t sensor_type) {
    const bool plain = sensor_type == SENSOR_TYPE_PH_ORP;
    const bool type16 = sensor_type == SENSOR_TYPE_CO2;
    StampUserAndSerial(channel, 0x100);
    SetInfoB(10, channel, ContextByte(23));
    SetInfoF(42, channel, ContextFloat(10));
    SetInfoF(43, channel, ContextFloat(31));
    SetInfoF(44, channel, plain ? ContextFloat(22) : 25.0f);
    SetInfoH(7, channel, ContextU16(0));
    SetInfoF(45, channel, ContextFloat(11));
    SetInfoF(46, channel, ContextFloat(32));
    SetInfoF(47, channel, plain ? ContextFloat(23) : 25.0f);
    SetInfoH(8, channel, ContextU16(1));
    SetInfoF(53, channel, ContextFloat(27));
    SetInfoF(54, channel, ContextFloat(25));
    SetInfoF(55, channel, plain ? ContextFloat(38) : 25.0f);
    SetInfoH(9, channel, plain ? ContextU16(2) : 0);
    const float configured = APP_DATA_GetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 0, channel);
    SetInfoF(56, channel, type16 ? 7.0f : configured);
    SetInfoF(57, channel, type16 ? 0.0f : (7.0f - configured) * 59.16f);
    if (type16) {
        SetInfoF(59, channel, ContextFloat(16));
        SetInfoF(58, channel, ContextFloat(17));
    }
    SetInfoF(60, channel, ContextFloat(28));
    SetInfoF(61, channel, ContextFloat(29));
    SetInfoB(12, channel, MapContextMode(ContextByte(0)));
    if (plain)
        SetInfoF(62, channel, SensorF(9, channel));
    SetInfoH(0, channel, ContextU16(4));
    SetInfoH(1, channel, ContextU16(5));
}

void SENSOR_MEM_NewPhLogEntryShort(std::uint8_t channel) {
    StampUserAndSerial(channel, 0x100);
    SetInfoB(10, channel, ContextByte(23));
    SetInfoH(7, channel, ContextU16(0));
    SetInfoH(8, channel, ContextU16(1));
    SetInfoH(9, channel, ContextU16(2));
    SetInfoF(60, channel, ContextFloat(28));
    SetInfoF(61, channel, ContextFloat(29));
    SetInfoB(12, channel, MapContextMode(ContextByte(0)));
    SetInfoF(48, channel, ContextFloat(9));
    SetInfoF(62, channel, SensorF(9, channel));
    SetInfoH(0, channel, ContextU16(4));
    SetInfoH(1, channel, ContextU16(5));
}

std::uint32_t SENSOR_MEM_RotatePhLog(std::uint8_t channel, std::uint8_t sensor_type) {
    const bool full = ContextByte(6) != 2;  // a calibration of kind 2 only shifts the history
    std::uint32_t ok = Rotate(
        channel,
        [&](std::uint8_t entry, std::uint8_t slot, SensorMemLogRecord* log) {
            SENSOR_MEM_LoadPhLogEntry(channel, entry, slot, log, sensor_type);
        },
        [&](std::uint8_t entry, const SensorMemLogEntry& e) {
            return EncodePhEntry(channel, entry, e, sensor_type);
        },
        full);
    if (!full)
        return ok;
    float hours = static_cast<float>(SensorH(9, channel));
    if (sensor_type == SENSOR_TYPE_PH_ORP) {
        hours = std::min(hours, SensorF(24, channel));
        ok &= PutFloat(channel, SensorMapPhCalData, 7, hours);
        const float days = hours / 24.0f;
        SetSensorF(63, channel, days);
        SetSensorF(64, channel, APP_CHANNEL_CompareValues(days, 0.0f) <= 0 ? 100.0f : 0.0f);
    } else {
        ok &= PutFloat(channel, SensorMapPhCalData, 7, hours);
    }
    return ok;
}

std::uint32_t SENSOR_MEM_WritePhLogPartial(std::uint8_t channel, std::uint8_t sensor_type) {
    if (sensor_type == SENSOR_TYPE_PH_PNA || sensor_type == SENSOR_TYPE_CO2) {
        SetInfoB(10, channel, ContextByte(23));
        SetInfoF(48, channel, ContextFloat(9));
        const std::uint32_t ok = SENSOR_MEM_RotatePhLogPartial(channel);
        return ok & StorePhPartialEntries(channel);
    }
    SENSOR_MEM_NewPhLogEntryShort(channel);
    const std::uint32_t ok = SENSOR_MEM_RotatePhLog(channel, sensor_type);
    return ok & StorePhEntriesWithoutHeader(channel, sensor_type);
}

std::uint32_t SENSOR_MEM_WritePhUserData(std::uint8_t channel) {
    char name[SENSOR_USER_NAME_LENGTH + 1];
    SENSOR_LINK_UserName(name);
    SetInfoText(channel, 0x100, name);
    SetInfoText(channel, 0x105, name);
    const std::uint16_t date = ContextU16(4);
    const std::uint16_t time = ContextU16(5);
    SetInfoH(30, channel, date);
    SetInfoH(31, channel, time);
    float first = ContextFloat(5);
    float second = ContextFloat(2);
    if (ContextByte(6) == 4) {  // degrees Fahrenheit
        first = (first - 32.0f) / 1.8f;
        second = second / 1.8f;
    }
    SetInfoF(147, channel, first);
    SetInfoF(148, channel, second);
    std::uint32_t ok = PutInteger(channel, SensorMapPhUserData, 0, date);
    ok &= PutInteger(channel, SensorMapPhUserData, 1, time);
    ok &= PutText(channel, SensorMapPhUserData, 2, name);
    ok &= PutFloat(channel, SensorMapPhUserData, 3, first);
    ok &= PutFloat(channel, SensorMapPhUserData, 4, second);
    SetInfoB(29, channel, SENSOR_MEM_IsValidLogEntry(date, time));
    return ok;
}

std::uint32_t SENSOR_MEM_WritePhPage34(std::uint8_t channel, std::uint8_t mode) {
    std::uint32_t ok = PutInteger(channel, kPhPage34, 5, InfoH(32, channel));
    ok &= PutInteger(channel, kPhPage34, 6, InfoH(33, channel));
    ok &= PutInteger(channel, kPhPage34, 7, InfoB(25, channel));
    const std::uint64_t serial = std::uint64_t{InfoU32(6, channel)} << 32 | InfoU32(5, channel);
    ok &= PutInteger(channel, kPhPage34, 14, serial);
    char text[9];
    InfoText(channel, 0x106, text);
    ok &= PutText(channel, kPhPage34, 15, text);
    ok &= PutInteger(channel, kPhPage34, 16, InfoB(26, channel));
    ok &= PutInteger(channel, kPhPage34, 17, InfoB(27, channel));
    ok &= PutInteger(channel, kPhPage34, 18, InfoB(28, channel));
    if (mode == 4) {
        ok &= PutFloat(channel, kPhPage34, 10, InfoF(151, channel));
        ok &= PutFloat(channel, kPhPage34, 13, InfoF(154, channel));
    } else if (mode == 5) {
        ok &= PutFloat(channel, kPhPage34, 11, InfoF(152, channel));
        ok &= PutFloat(channel, kPhPage34, 12, InfoF(153, channel));
    }
    return ok;
}

std::uint32_t SENSOR_MEM_WritePhSelection(std::uint8_t channel) {
    switch (SensorB(77, channel)) {
        case 0: {
            char text[9];
            InfoText(channel, 0x106, text);
            std::uint32_t ok = PutText(channel, kPhSelection66, 0, text);
            return ok & PutInteger(channel, kPhSelection66, 1, InfoH(32, channel));
        }
        case 1:
            return PutInteger(channel, kPhSelection64, 0, SensorB(75, channel) & 0x3Fu);
        case 2:
            return PutInteger(channel, kPhSelection64, 1, (SensorB(76, channel) >> 1) & 1u);
        default:
            return 1;
    }
}

std::uint32_t SENSOR_MEM_WritePhCalibration(std::uint8_t channel, std::uint8_t sensor_type) {
    const std::uint8_t kind = ContextByte(6);
    std::uint8_t mode = 0;
    if (kind == 1 || (kind >= 37 && kind <= 41)) {
        switch (ContextByte(3)) {
            case 0:
                mode = 1;
                break;
            case 1:
                mode = 2;
                break;
            case 2:
                mode = 3;
                break;
            case 4:
                mode = 6;
                break;
            default:
                return 0;
        }
    } else if (kind == 2) {
        mode = 4;
    } else if (kind == 3 || kind == 4) {
        mode = 5;
    }
    APP_DATA_SetItem(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 19, 0, mode);
    switch (mode) {
        case 1:
        case 3:
            SetInfoB(11, channel, 0);
            break;
        case 6:
            SetInfoB(11, channel, 2);
            break;
        case 0:
        case 2:
            SetInfoB(11, channel, 1);
            break;
        default:
            break;
    }
    std::uint32_t ok = 1;
    switch (mode) {
        case 1:
        case 2:
        case 3:
        case 6:
            SENSOR_MEM_NewPhLogEntry(channel, sensor_type);
            ok = SENSOR_MEM_RotatePhLog(channel, sensor_type);
            ok &= SENSOR_MEM_ReadPhLog(channel, sensor_type);
            break;
        case 4:
            ok = SENSOR_MEM_WritePhLogPartial(channel, sensor_type);
            break;
        case 5:
            ok = SENSOR_MEM_WritePhUserData(channel);
            break;
        default:
            break;
    }
    if (SENSOR_MEM_IsExtendedPh(channel) != 0) {
        ok &= SENSOR_MEM_WritePhPage34(channel, mode);
        SetSensorB(77, channel, 1);
        SetSensorB(75, channel, static_cast<std::uint8_t>(SensorB(75, channel) | 0x10u));
        ok &= SENSOR_MEM_WritePhSelection(channel);
    }
    return ok;
}

// ---- oxygen ------------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_ClearO2LogEntry(std::uint8_t channel, std::uint8_t entry) {
    if (entry >= kEntries)
        return 0;
    const SensorMemLogEntry cleared = ClearedO2Entry();
    StoreEntryItems(channel, cleared, entry, kO2LogItems, std::size(kO2LogItems), nullptr);
    return EncodeO2Entry(channel, entry, cleared);
}

std::uint32_t SENSOR_MEM_WriteO2Params(std::uint8_t channel) {
    const std::uint8_t reset_all = SensorB(20, channel);
    const float value = Adopt(channel, 12, 13);
    std::uint32_t ok = PutFloat(channel, SensorMapO2CalData, 6, value);
    if (reset_all == 1) {
        const float slope = SensorF(32, channel);
        ok &= PutFloat(channel, SensorMapO2CalData, 0, slope);
        SetSensorF(30, channel, slope);
        ok &= PutFloat(channel, SensorMapO2CalData, 1, 1.0f);
        ok &= PutFloat(channel, SensorMapO2CalData, 3, 1.0f);
        SetSensorF(31, channel, 1.0f);
    }
    if (SensorB(21, channel) == 1 || reset_all == 1) {
        for (std::uint16_t counter : {0, 1, 2})
            SetSensorH(counter, channel, 0);
        for (std::uint8_t row : {3, 2, 4})
            ok &= PutInteger(channel, SensorMapO2Data, row, 0);
        ok &= PutFloat(channel, SensorMapO2CalData, 4, value);
        SetSensorF(33, channel, value);
        ok &= PutFloat(channel, SensorMapO2CalData, 7, 1.0f);
        ok &= PutFloat(channel, SensorMapO2CalData, 5, 1.0f);
        SetSensorF(36, channel, 1.0f);
        SetSensorF(34, channel, 1.0f);
        ok &= PutFloat(channel, SensorMapO2CalData, 8, 0.0f);
        for (std::uint8_t entry = 1; entry < kEntries; ++entry)
            ok &= SENSOR_MEM_ClearO2LogEntry(channel, entry);
    }
    const std::uint16_t hours = DaysToHours(Adopt(channel, 14, 15));
    SetSensorH(9, channel, hours);
    ok &= PutInteger(channel, SensorMapO2CalData, 9, hours);
    return ok;
}

void SENSOR_MEM_NewO2LogEntry(std::uint8_t channel) {
    StampUserAndSerial(channel, 0x401);
    const std::uint8_t selector = ContextByte(21);
    SetInfoB(6, channel, selector);
    SetInfoF(39, channel, ContextFloat(0));
    SetInfoF(38, channel, ContextFloat(2));
    const bool history_only = LogMode() == 2;
    // The new values go into the second set (selector above 4) or the first; in log mode 2 the
    // other set keeps entry 4's values.
    const bool second = selector > 4;
    const std::uint16_t target = second ? 45 : 40;
    const std::uint16_t other = second ? 40 : 45;
    SetInfoF(target, channel, ContextFloat(11));
    SetInfoF(static_cast<std::uint16_t>(target + 1), channel, ContextFloat(9));
    SetInfoF(static_cast<std::uint16_t>(target + 2), channel, ContextFloat(10));
    SetInfoF(static_cast<std::uint16_t>(target + 3), channel, ContextFloat(12));
    SetInfoF(static_cast<std::uint16_t>(target + 4), channel, ContextFloat(15) * 100.0f);
    SetInfoH(second ? 4 : 3, channel, ContextU16(0));
    if (history_only) {
        for (std::uint16_t i = 0; i < 5; ++i) {
            SetInfoF(static_cast<std::uint16_t>(other + i), channel,
                     InfoF(static_cast<std::uint16_t>(other + 60 + i), channel));
        }
        SetInfoH(second ? 3 : 4, channel, InfoH(second ? 17 : 18, channel));
    }
    const std::uint8_t kind = ContextByte(20);
    if (kind == 2 || kind == 4)
        SetInfoF(50, channel, ContextFloat(18));
    SetInfoF(51, channel, ContextFloat(17));
    SetInfoF(52, channel, ContextFloat(13));
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    ClockStamp(&date, &time);
    SetInfoH(0, channel, date);
    SetInfoH(1, channel, time);
}

std::uint32_t SENSOR_MEM_RotateO2Log(std::uint8_t channel) {
    std::uint32_t ok = Rotate(
        channel,
        [&](std::uint8_t entry, std::uint8_t slot, SensorMemLogRecord* log) {
            SENSOR_MEM_LoadO2LogEntry(channel, entry, slot, log);
        },
        [&](std::uint8_t entry, const SensorMemLogEntry& e) {
            return EncodeO2Entry(channel, entry, e);
        },
        true);
    ok &= PutFloat(channel, SensorMapO2CalData, 8, static_cast<float>(SensorH(9, channel)));
    return ok;
}

// ---- conductivity ------------------------------------------------------------------------------

namespace {

// 1 / value x 10^6 in single precision; a value of magnitude 1e-29 or less stays as it is.
float Inverse(float value) {
    if (std::fabs(value) <= 1e-29f)
        return value;
    return 1.0f / value * 1000.0f * 1000.0f;
}

}  // namespace

void SENSOR_MEM_NewCondLogEntry(std::uint8_t channel) {
    StampUserAndSerial(channel, 0x300);
    SetInfoB(6, channel, 1);
    const std::uint8_t points = ContextByte(3);
    const std::uint8_t d = points != 0 && points != 2 ? 2 : 1;
    SetInfoB(11, channel, d);
    SetInfoF(40, channel, ContextFloat(27));
    SetInfoF(41, channel, ContextFloat(19));
    SetInfoF(42, channel, Inverse(ContextFloat(16)));
    SetInfoH(3, channel, ContextU16(0));
    if (d == 2) {
        SetInfoF(43, channel, ContextFloat(28));
        SetInfoF(44, channel, ContextFloat(20));
        SetInfoF(45, channel, Inverse(ContextFloat(17)));
        SetInfoH(4, channel, ContextU16(1));
    } else if (LogMode() == 2) {
        SetInfoF(43, channel, InfoF(75, channel));
        SetInfoF(44, channel, InfoF(76, channel));
        SetInfoF(45, channel, InfoF(77, channel));
        SetInfoH(4, channel, InfoH(18, channel));
    }
    SetInfoF(39, channel, ContextFloat(0));
    SetInfoF(38, channel, ContextFloat(2));
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    ClockStamp(&date, &time);
    SetInfoH(0, channel, date);
    SetInfoH(1, channel, time);
}

std::uint32_t SENSOR_MEM_WriteCondCalibration(std::uint8_t channel) {
    SENSOR_MEM_NewCondLogEntry(channel);
    std::uint32_t ok = Rotate(
        channel,
        [&](std::uint8_t entry, std::uint8_t slot, SensorMemLogRecord* log) {
            SENSOR_MEM_LoadCondLogEntry(channel, entry, slot, log);
        },
        [&](std::uint8_t entry, const SensorMemLogEntry& e) {
            return EncodeCondEntry(channel, entry, e);
        },
        true);
    return ok & SENSOR_MEM_ReadCondLog(channel);
}

// ---- ozone -------------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_WriteO3CalGroup(std::uint8_t channel, std::uint8_t group) {
    if (group >= SENSOR_MAP_O3B_GROUPS)
        return 0;
    const auto row = [](std::uint8_t g, std::uint8_t field) -> const SensorFieldDescriptor& {
        return SensorMapO3LogB[SENSOR_MAP_O3B_FIRST_GROUP_ROW + 4 * g + field];
    };
    const std::uint8_t next = static_cast<std::uint8_t>((group + 1) % SENSOR_MAP_O3B_GROUPS);
    std::uint32_t ok = EncodeInteger(channel, row(group, 0), 0);
    ok &= EncodeInteger(channel, row(next, 0), 1);
    ok &= EncodeFloat(channel, row(next, 1), std::max(InfoF(57, channel), -2.5f));
    ok &= EncodeFloat(channel, row(next, 2), std::clamp(InfoF(56, channel), -6.25f, 6.25f));
    ok &= EncodeFloat(channel, row(next, 3), std::min(InfoF(85, channel), 4094.0f));
    return ok;
}

// ---- counters ----------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_WriteSensorData(std::uint8_t channel, std::uint8_t sensor_type) {
    const float temperature = SensorF(20, channel);
    const std::uint16_t word6 = SensorH(6, channel);
    const auto low = [&](std::uint16_t item) { return SensorH(item, channel) & 0xFFu; };
    switch (sensor_type) {
        case SENSOR_TYPE_PH_ORP:
        case SENSOR_TYPE_PH_PNA:
        case SENSOR_TYPE_CO2:
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O2_GAS_PPM: {
            // pH and oxygen keep their counters in the same rows.
            const auto write = [&](const auto& table) {
                std::uint32_t ok = PutFloat(channel, table, 0, temperature);
                ok &= PutInteger(channel, table, 1, word6);
                ok &= PutInteger(channel, table, 3, low(0));
                ok &= PutInteger(channel, table, 2, low(1));
                ok &= PutInteger(channel, table, 4, low(2));
                return ok;
            };
            const bool ph = IsPhClass(sensor_type);
            return ph ? write(SensorMapPhData) : write(SensorMapO2Data);
        }
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E: {
            std::uint32_t ok = PutFloat(channel, SensorMapCondData, 0, temperature);
            ok &= PutInteger(channel, SensorMapCondData, 1, word6);
            ok &= PutInteger(channel, SensorMapCondData, 3, SensorH(0, channel));
            ok &= PutInteger(channel, SensorMapCondData, 2, SensorH(1, channel));
            return ok;
        }
        case SENSOR_TYPE_O3: {
            std::uint32_t ok = PutFloat(channel, SensorMapO3Data, 0, temperature);
            ok &= PutInteger(channel, SensorMapO3Data, 1, word6);
            ok &= PutInteger(channel, SensorMapO3Data, 3, low(11));
            return ok;
        }
        default:
            return 0;
    }
}

// ---- front end ---------------------------------------------------------------------------------

namespace {

void Limit(float* value, float low, float high) {
    if (!std::isnan(*value))
        *value = std::clamp(*value, low, high);
}
void LimitPhCal(SensorMemPhCal* record) {
    Limit(&record->value[1], -4095.0f, 4095.0f);
    Limit(&record->value[2], -50.0f, 327.0f);
    Limit(&record->value[3], -4096.0f, 4096.0f);
    Limit(&record->value[4], -32767.0f, 32767.0f);
    Limit(&record->value[5], -32767.0f, 32767.0f);
}

}  // namespace

std::uint32_t SENSOR_MEM_WritePhCal(std::uint8_t sensor_type, std::uint8_t channel,
                                    SensorMemPhCal* record) {
    if (record == nullptr)
        return 0;
    LimitPhCal(record);
    std::uint32_t ok = PutFloat(channel, SensorMapPhCalA, 4, record->value[1]);
    ok &= PutFloat(channel, SensorMapPhCalA, 5, record->value[2]);
    ok &= PutFloat(channel, SensorMapPhCalA, 2, record->value[3]);
    ok &= PutFloat(channel, SensorMapPhCalA, 1, record->value[4]);
    ok &= PutFloat(channel, SensorMapPhCalA, 3, record->value[5]);
    if (sensor_type == SENSOR_TYPE_CO2)
        ok &= PutFloat(channel, SensorMapPhCalA, 6, record->value[7]);
    else if (sensor_type == SENSOR_TYPE_PH_ORP)
        ok &= PutFloat(channel, SensorMapPhCalA, 7, record->value[8]);
    return ok;
}

std::uint32_t SENSOR_MEM_WritePhCalB(std::uint8_t channel, std::uint8_t flag,
                                     SensorMemPhCal* record) {
    if (record == nullptr)
        return 0;
    LimitPhCal(record);
    const auto pattern = [](float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    };
    std::uint32_t ok = 1;
    const std::uint8_t rows[6] = {0, 0, 3, 1, 4, 5};  // value n -> row
    for (std::uint8_t n = 1; n <= 5; ++n) {
        if (!std::isnan(record->value[n]))
            ok &= PutInteger(channel, SensorMapPhCalB, rows[n], pattern(record->value[n]));
    }
    if (flag == 0) {
        if (!std::isnan(record->value[8]))
            ok &= PutInteger(channel, SensorMapPhCalB, 2, pattern(record->value[8]));
        for (std::uint8_t byte = 1; byte <= 9; ++byte) {
            ok &= PutInteger(channel, SensorMapPhCalB, static_cast<std::uint8_t>(5 + byte),
                             record->bytes[byte]);
        }
    }
    return ok;
}

// ---- ozone log ---------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_WriteO3LogEntry(std::uint8_t channel, std::uint8_t entry,
                                         SensorMemLogRecord* log) {
    if (log == nullptr || entry >= kEntries)
        return 0;
    return EncodeO3Entry(channel, entry, log->entry[entry]);
}

std::uint32_t SENSOR_MEM_WriteO3LogEntryB(std::uint8_t channel, std::uint8_t entry,
                                          SensorMemLogRecord* log) {
    if (log == nullptr || entry >= SENSOR_MAP_O3B_ENTRIES)
        return 0;
    return EncodeO3EntryB(channel, entry, log->entry[entry]);
}

void SENSOR_MEM_LoadO3LogEntry(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                               SensorMemLogRecord* log) {
    if (log == nullptr || entry >= kEntries || slot >= SENSOR_MEM_LOG_MAX_ENTRIES)
        return;
    for (std::uint8_t k = 0; k < kO3Fields; ++k)
        LoadEntryField(channel, kO3LogItems[k], entry, k, &log->entry[slot], 1.0f);
}

void SENSOR_MEM_LoadO3LogEntryB(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                                SensorMemLogRecord* log) {
    if (log == nullptr || entry >= SENSOR_MAP_O3B_ENTRIES || slot >= SENSOR_MEM_LOG_MAX_ENTRIES)
        return;
    for (std::uint8_t k = 0; k < kO3BFields; ++k)
        LoadEntryField(channel, kO3BLogItems[k], entry, k, &log->entry[slot], 1.0f);
}

std::uint32_t SENSOR_MEM_ClearO3LogEntry(std::uint8_t channel, std::uint8_t entry) {
    if (entry >= kEntries)
        return 0;
    const SensorMemLogEntry cleared = ClearedO3Entry(10);
    StoreEntryItems(channel, cleared, entry, kO3LogItems, kO3Fields, nullptr);
    return EncodeO3Entry(channel, entry, cleared);
}

std::uint32_t SENSOR_MEM_ClearO3LogEntryB(std::uint8_t channel, std::uint8_t entry) {
    if (entry >= SENSOR_MAP_O3B_ENTRIES)
        return 0;
    const SensorMemLogEntry cleared = ClearedO3Entry(7);
    StoreEntryItems(channel, cleared, entry, kO3BLogItems, kO3BFields, nullptr);
    return EncodeO3EntryB(channel, entry, cleared);
}

std::uint32_t SENSOR_MEM_WriteO3Params(std::uint8_t channel) {
    const bool class18 = IsClass18(channel);
    const std::uint8_t reset_all = SensorB(20, channel);
    std::uint32_t ok = 1;
    if (reset_all == 1) {
        const float slope = SensorF(44, channel);
        SetSensorF(42, channel, slope);
        ok &= PutFloat(channel, SensorMapO3CalData, 0, slope);
        ok &= PutFloat(channel, SensorMapO3CalData, 1, 1.0f);
        SetSensorF(43, channel, 1.0f);
        ok &= PutFloat(channel, SensorMapO3CalData, 3, 1.0f);
    }
    const float value = Adopt(channel, 12, 13);
    ok &= PutFloat(channel, SensorMapO3CalData, 6, value);
    if (SensorB(21, channel) == 1 || reset_all == 1) {
        ok &= PutFloat(channel, SensorMapO3CalData, 4, value);
        SetSensorF(45, channel, value);
        if (class18)
            ok &= PutInteger(channel, SensorMapO3CalData, 12, 3);
        ok &= PutFloat(channel, SensorMapO3CalData, 7, 1.0f);
        ok &= PutFloat(channel, SensorMapO3CalData, 5, 1.0f);
        SetSensorF(48, channel, 1.0f);
        SetSensorF(46, channel, 1.0f);
        ok &= PutFloat(channel, SensorMapO3CalData, 8, 0.0f);
        const std::uint8_t entries = class18 ? SENSOR_MAP_O3B_ENTRIES : kEntries;
        for (std::uint8_t entry = 1; entry < entries; ++entry) {
            ok &= class18 ? SENSOR_MEM_ClearO3LogEntryB(channel, entry)
                          : SENSOR_MEM_ClearO3LogEntry(channel, entry);
        }
    }
    const float days = Adopt(channel, 14, 15);
    const float whole_days = std::isnan(days) ? 0.0f : std::trunc(std::max(days, 0.0f));
    const auto hours = static_cast<std::uint16_t>(whole_days * 24.0f);
    SetSensorH(9, channel, hours);
    if (class18)
        ok &= PutFloat(channel, SensorMapO3CalData, 13, days);
    else
        ok &= PutInteger(channel, SensorMapO3CalData, 9, hours);
    ok &= PutInteger(channel, SensorMapO3Data, 2, SensorH(12, channel));
    for (std::uint8_t i = 0; i < 3; ++i) {
        const std::uint16_t word = SensorH(static_cast<std::uint16_t>(13 + i), channel);
        if (word != 0)
            ok &= PutFloat(channel, SensorMapO3Data, static_cast<std::uint8_t>(4 + i), word);
    }
    return ok;
}

void SENSOR_MEM_NewO3LogEntry(std::uint8_t channel) {
    const bool class18 = IsClass18(channel);
    const bool history_only = LogMode() == 2;
    StampUserAndSerial(channel, 0x500);
    const std::uint8_t kind = ContextByte(20);
    SetInfoB(6, channel, kind);
    SetInfoF(39, channel, ContextFloat(0));
    SetInfoF(38, channel, ContextFloat(2));
    const auto copy = [&](std::uint16_t first, std::uint16_t from) {
        for (std::uint16_t i = 0; i < 3; ++i) {
            SetInfoF(static_cast<std::uint16_t>(first + i), channel,
                     InfoF(static_cast<std::uint16_t>(from + i), channel));
        }
    };
    if (kind == 2 || kind == 3) {
        if (class18) {
            SetInfoF(40, channel, 0.0f);
            SetInfoF(41, channel, ContextFloat(9) * 1000.0f);
            SetInfoF(42, channel, ContextFloat(10));
        } else {
            SetInfoF(43, channel, ContextFloat(11));
            SetInfoF(44, channel, ContextFloat(9) * 1000.0f);
            SetInfoF(45, channel, ContextFloat(10));
            if (history_only)
                copy(40, 76);
        }
    } else if (kind >= 4) {
        for (std::uint16_t first : {40, 43}) {
            SetInfoF(first, channel, ContextFloat(11));
            SetInfoF(static_cast<std::uint16_t>(first + 1), channel, ContextFloat(9));
            SetInfoF(static_cast<std::uint16_t>(first + 2), channel, ContextFloat(10));
        }
    } else {
        SetInfoF(40, channel, ContextFloat(11));
        SetInfoF(41, channel, ContextFloat(9) * 1000.0f);
        SetInfoF(42, channel, ContextFloat(10));
        if (!class18 && history_only)
            copy(43, 79);
    }
    SetInfoF(46, channel, ContextFloat(12));
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    ClockStamp(&date, &time);
    SetInfoH(0, channel, date);
    SetInfoH(1, channel, time);
    if (class18) {
        float slope = 0.0f;
        if (SENSOR_MEM_DecodeField(channel, SensorMapO3CalData[0], &slope, sizeof slope, nullptr) !=
            0)
            SetInfoF(83, channel, slope);
    }
}

std::uint32_t SENSOR_MEM_RotateO3Log(std::uint8_t channel) {
    std::uint32_t ok = Rotate(
        channel,
        [&](std::uint8_t entry, std::uint8_t slot, SensorMemLogRecord* log) {
            SENSOR_MEM_LoadO3LogEntry(channel, entry, slot, log);
        },
        [&](std::uint8_t entry, const SensorMemLogEntry& e) {
            return EncodeO3Entry(channel, entry, e);
        },
        true);
    ok &= PutFloat(channel, SensorMapO3CalData, 8, static_cast<float>(SensorH(9, channel)));
    return ok;
}

std::uint32_t SENSOR_MEM_RotateO3LogB(std::uint8_t channel) {
    std::uint32_t ok = Rotate(
        channel,
        [&](std::uint8_t entry, std::uint8_t slot, SensorMemLogRecord* log) {
            SENSOR_MEM_LoadO3LogEntryB(channel, entry, slot, log);
        },
        [&](std::uint8_t entry, const SensorMemLogEntry& e) {
            return EncodeO3EntryB(channel, entry, e);
        },
        true, SENSOR_MAP_O3B_ENTRIES);
    ok &= PutFloat(channel, SensorMapO3CalData, 8, static_cast<float>(SensorH(9, channel)));
    ok &= SENSOR_MEM_WriteO3CalGroup(channel, InfoB(15, channel));
    return ok;
}

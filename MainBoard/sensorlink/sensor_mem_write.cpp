/*
 * Encodes values into the rows of the memory-page sensor's map through SENSOR_MEM_EncodeField, and
 * keeps the oxygen and conductivity calibration logs. The helpers in sensor_mem_write read and
 * write data-dictionary items of the channel's sensor-info block and of the device's single
 * calibration context. A calibration first fills entry 0's information items (New*LogEntry, from
 * the context and the clock). Rotate then reads each entry with a Load* function and encodes it
 * again with the matching Write*LogEntry. Parameter and counter writers put sensor items straight
 * into the calibration-data and sensor-data rows, and every result is the AND of the encodes.
 */
#include "sensor_mem_write.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_clock.h"
#include "app_data.h"
#include "app_settings_users.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_write_private.h"
#include "sensor_services.h"
#include "sensor_type.h"

using namespace sensor_mem_write;

namespace sensor_mem_write {

// ---- data dictionary ---------------------------------------------------------------------

// String information item table << 8 | string.
void SetInfoText(std::uint8_t channel, std::uint16_t item, const char* text) {
    // The item's high byte selects the string table and its low byte the string; for example 0x401
    // is table 4, string 1.
    APP_DATA_SetString(APP_DATA_StringId(DD_BLOCK_SENSORINFO, static_cast<std::uint8_t>(item >> 8),
                                         static_cast<std::uint8_t>(item)),
                       channel, text);
}
void InfoText(std::uint8_t channel, std::uint16_t item, char (&text)[9]) {
    // Zeroed first, so any bytes the read leaves unwritten stay 0 and the 9-byte buffer is always
    // terminated.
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
    // Rows of these kinds take the raw float bytes; every other kind goes through EncodeInteger as
    // a whole number.
    return kind == SENSOR_KIND_SCALED || kind == SENSOR_KIND_SIGNED16 ||
           kind == SENSOR_KIND_SWAPPED || kind == SENSOR_KIND_FLOAT;
}

// An integer into a field of an integer kind, narrowed to the field's program width.
std::uint32_t EncodeInteger(std::uint8_t channel, const SensorFieldDescriptor& row,
                            std::uint64_t value) {
    std::uint8_t bytes[8] = {};
    // The 8 bytes of the value's memory representation are copied, and only the first width bytes
    // (by kind and bit length) are handed to the encoder.
    std::memcpy(bytes, &value, sizeof bytes);
    const std::size_t width = SENSOR_VALUE_Width(row.kind, row.bit_length);
    return SENSOR_MEM_EncodeField(channel, row, bytes, width);
}
// A float into a float field; a value that is not a number is not written (result 1). Integer
// fields take the value's whole part.
std::uint32_t EncodeFloat(std::uint8_t channel, const SensorFieldDescriptor& row, float value) {
    // Result 1 leaves a caller's ANDed result unchanged, so a skipped NaN does not count as a
    // failure.
    if (std::isnan(value))
        return 1;
    if (IsFloatKind(row.kind))
        return SENSOR_MEM_EncodeField(channel, row, &value, sizeof value);
    // Negative values become 0 before the conversion, because converting a negative float below -1
    // to an unsigned type is undefined; for example -3.7 gives 0 and 12.9 gives 12.
    return EncodeInteger(channel, row, static_cast<std::uint64_t>(std::max(value, 0.0f)));
}
std::uint32_t EncodeText(std::uint8_t channel, const SensorFieldDescriptor& row, const char* text) {
    // One byte longer than the longest text and zero-filled, so strncpy cuts a longer text at
    // SENSOR_VALUE_MAX_TEXT and the copy still ends in a terminator.
    char buffer[SENSOR_VALUE_MAX_TEXT + 1] = {};
    std::strncpy(buffer, text, SENSOR_VALUE_MAX_TEXT);
    return SENSOR_MEM_EncodeField(channel, row, buffer, sizeof buffer);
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
SensorMemLogEntry ClearedEntry() {
    SensorMemLogEntry entry{};
    for (float& value : entry.value)
        value = SENSOR_VALUE_INVALID;
    // Field 2 is the only value not marked invalid.
    entry.value[2] = 0.0f;
    // Copies eight dashes plus the terminator.
    std::memcpy(entry.text, "--------", 9);
    return entry;
}
std::uint16_t DaysToHours(float days) {
    // Rounds to the nearest hour; for example 1.5 days gives 36.5, stored as 36, and 0.03 days
    // gives 1.22, stored as 1.
    return static_cast<std::uint16_t>(days * 24.0f + 0.5f);
}

// Date and time of a new oxygen, ozone or conductivity entry: the clock, or 1 January 2009,
// 00:00 for a clock that is not set (APP_CLOCK_GetNow gives that date then).
void ClockStamp(std::uint16_t* date, std::uint16_t* time) {
    // Zero-initialised before the clock fills it; the time becomes minutes since midnight, so
    // 14:35 gives 875.
    DateTime now{};
    APP_CLOCK_GetNow(&now);
    *date = APP_CLOCK_DateToDayNumber(&now);
    *time = static_cast<std::uint16_t>(now.hour * 60 + now.minute);
}

void StampUserAndSerial(std::uint8_t channel, std::uint16_t text_item) {
    char name[SENSOR_USER_NAME_LENGTH + 1];
    SENSOR_LINK_UserName(name);
    SetInfoText(channel, text_item, name);
    // The device serial number goes into information 32-bit item 0 of the channel.
    SetInfoU32(0, channel, APP_SETTINGS_DeviceSerialNumber());
}

// Field k of an entry into its row: date and time, text, floats, integers.
std::uint32_t EncodeEntryField(std::uint8_t channel, const SensorFieldDescriptor& row,
                               std::uint8_t k, const SensorMemLogEntry& entry, float value) {
    // Fields 0 and 1 are always the date and time, whatever the row's kind.
    if (k == 0)
        return EncodeInteger(channel, row, entry.date);
    if (k == 1)
        return EncodeInteger(channel, row, entry.time);
    if (row.kind == SENSOR_KIND_TEXT)
        return EncodeText(channel, row, entry.text);
    // The float comes in as a separate argument so that callers can pass a scaled or moved value
    // without changing the entry.
    if (IsFloatKind(row.kind))
        return EncodeFloat(channel, row, value);
    return EncodeInteger(channel, row, entry.integer[k]);
}

}  // namespace sensor_mem_write

namespace {

// The field count and header size of each log layout; EntryRow uses them with the entry and field
// index to pick the map row.
constexpr std::uint8_t kO2Fields = 25;
constexpr std::uint8_t kO2Header = 4;
constexpr std::uint8_t kCondFields = 16;
constexpr std::uint8_t kCondHeader = 3;

// Oxygen entry cleared by a counter reset.
SensorMemLogEntry ClearedO2Entry() {
    SensorMemLogEntry entry = ClearedEntry();
    // Integer fields 9 and 15 are set to 2047 instead of the cleared default.
    entry.integer[9] = 2047;
    entry.integer[15] = 2047;
    return entry;
}
}  // namespace

// ---- log entries -------------------------------------------------------------------------------

// Oxygen: type 15 keeps fields 3, 5 and 11 in the rows of fields 22, 23 and 24.
std::uint32_t SENSOR_MEM_WriteO2LogEntry(std::uint8_t channel, std::uint8_t entry,
                                         SensorMemLogRecord* log) {
    // A null log or an entry past kEntries encodes nothing and returns 0.
    if (log == nullptr || entry >= kEntries)
        return 0;
    const SensorMemLogEntry& written = log->entry[entry];
    const bool gas = SENSOR_MEM_GetChannelType(channel) == SENSOR_TYPE_O2_GAS_PPM;
    std::uint32_t ok = 1;
    for (std::uint8_t k = 0; k < kO2Fields; ++k) {
        // For a gas sensor (type 15), fields 3, 5 and 11 are skipped and rows 22-24 are written
        // instead; any other oxygen type skips rows 22-24.
        const bool gas_field = k >= 22;
        if (gas_field != gas && (k >= 22 || k == 3 || k == 5 || k == 11))
            continue;
        // Rows 22, 23 and 24 take the values of fields 3, 5 and 11; for example a gas sensor at k
        // = 22 encodes value[3] and integer[3].
        const std::uint8_t place = k == 22 ? 3 : k == 23 ? 5 : k == 24 ? 11 : k;
        float value = written.value[place];
        // Only valid values are scaled, so an invalid marker stays invalid; 0.25 is written as
        // 250.
        if (k == 2 && value < SENSOR_VALUE_INVALID_FROM)
            value *= 1000.0f;
        // A copy gets the moved integer because EncodeEntryField reads integer[k]; the caller's
        // log stays unchanged.
        SensorMemLogEntry shifted = written;
        shifted.integer[k] = written.integer[place];
        ok &= EncodeEntryField(channel, EntryRow(SensorMapO2Log, kO2Header, kO2Fields, entry, k), k,
                               shifted, value);
    }
    return ok;
}

std::uint32_t SENSOR_MEM_WriteCondLogEntry(std::uint8_t channel, std::uint8_t entry,
                                           SensorMemLogRecord* log) {
    if (log == nullptr || entry >= kEntries)
        return 0;
    std::uint32_t ok = 1;
    for (std::uint8_t k = 0; k < kCondFields; ++k) {
        ok &= EncodeEntryField(channel,
                               EntryRow(SensorMapCondLog, kCondHeader, kCondFields, entry, k), k,
                               log->entry[entry], log->entry[entry].value[k]);
    }
    return ok;
}

void SENSOR_MEM_LoadO2LogEntry(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                               SensorMemLogRecord* log) {
    // The slot is checked against the record's capacity, separately from the entry's range.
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

// ---- oxygen ------------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_ClearO2LogEntry(std::uint8_t channel, std::uint8_t entry) {
    if (entry >= kEntries)
        return 0;
    const SensorMemLogEntry cleared = ClearedO2Entry();
    // The cleared entry goes into the information items first and then into the page, so the
    // dictionary and the cached page agree.
    StoreEntry(channel, cleared, entry, kO2LogItems, std::size(kO2LogItems), nullptr);
    SensorMemLogRecord log = OneEntryLog(entry, cleared);
    return SENSOR_MEM_WriteO2LogEntry(channel, entry, &log);
}

std::uint32_t SENSOR_MEM_WriteO2Params(std::uint8_t channel) {
    // Read before anything is written; a full reset (8-bit item 20 = 1) also triggers the counter
    // reset below.
    const std::uint8_t reset_all = SensorB(20, channel);
    // The adopted value goes into row 6 on every call, reset or not.
    const float value = Adopt(channel, 12, 13);
    std::uint32_t ok = PutFloat(channel, SensorMapO2CalData, 6, value);
    if (reset_all == 1) {
        // A full reset copies float 32 into row 0 and float 30, and sets rows 1 and 3 and float 31
        // to 1.
        const float slope = SensorF(32, channel);
        ok &= PutFloat(channel, SensorMapO2CalData, 0, slope);
        SetSensorF(30, channel, slope);
        ok &= PutFloat(channel, SensorMapO2CalData, 1, 1.0f);
        ok &= PutFloat(channel, SensorMapO2CalData, 3, 1.0f);
        SetSensorF(31, channel, 1.0f);
    }
    if (SensorB(21, channel) == 1 || reset_all == 1) {
        // Zeroes 16-bit items 0-2 and data rows 3, 2 and 4, the rows WriteSensorData fills from
        // the low bytes of those same items.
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
        // Entry 0 is kept; only entries 1 to kEntries - 1 are cleared.
        for (std::uint8_t entry = 1; entry < kEntries; ++entry)
            ok &= SENSOR_MEM_ClearO2LogEntry(channel, entry);
    }
    // For example 30 days gives 720 hours in both 16-bit item 9 and row 9.
    const std::uint16_t hours = DaysToHours(Adopt(channel, 14, 15));
    SetSensorH(9, channel, hours);
    ok &= PutInteger(channel, SensorMapO2CalData, 9, hours);
    return ok;
}

void SENSOR_MEM_NewO2LogEntry(std::uint8_t channel) {
    StampUserAndSerial(channel, 0x401);
    // Stored as information 8-bit item 6; it also picks which of the two five-float sets gets the
    // new values.
    const std::uint8_t selector = ContextByte(21);
    SetInfoB(6, channel, selector);
    SetInfoF(39, channel, ContextFloat(0));
    SetInfoF(38, channel, ContextFloat(2));
    const bool history_only = LogMode() == 2;
    // The new values go into the second set (selector above 4) or the first; in log mode 2 the
    // other set keeps entry 4's values.
    const bool second = selector > 4;
    // Selector 5, for example, writes items 45-49 and leaves 40-44 as the other set.
    const std::uint16_t target = second ? 45 : 40;
    const std::uint16_t other = second ? 40 : 45;
    SetInfoF(target, channel, ContextFloat(11));
    SetInfoF(static_cast<std::uint16_t>(target + 1), channel, ContextFloat(9));
    SetInfoF(static_cast<std::uint16_t>(target + 2), channel, ContextFloat(10));
    SetInfoF(static_cast<std::uint16_t>(target + 3), channel, ContextFloat(12));
    // Context float 15 is stored multiplied by 100.
    SetInfoF(static_cast<std::uint16_t>(target + 4), channel, ContextFloat(15) * 100.0f);
    SetInfoH(second ? 4 : 3, channel, ContextU16(0));
    if (history_only) {
        // The other set is copied from 60 items higher (100-104 or 105-109), and its 16-bit item
        // from 17 or 18.
        for (std::uint16_t i = 0; i < 5; ++i) {
            SetInfoF(static_cast<std::uint16_t>(other + i), channel,
                     InfoF(static_cast<std::uint16_t>(other + 60 + i), channel));
        }
        SetInfoH(second ? 3 : 4, channel, InfoH(second ? 17 : 18, channel));
    }
    const std::uint8_t kind = ContextByte(20);
    // Information float 50 changes only for calibration kinds 2 and 4; for other kinds it keeps
    // its previous value.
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
    // Rotate drives the loader and the encoder for each entry, using entry 0 as just filled by
    // SENSOR_MEM_NewO2LogEntry.
    std::uint32_t ok = Rotate(
        channel,
        [&](std::uint8_t entry, std::uint8_t slot, SensorMemLogRecord* log) {
            SENSOR_MEM_LoadO2LogEntry(channel, entry, slot, log);
        },
        [&](std::uint8_t entry, SensorMemLogRecord* log) {
            return SENSOR_MEM_WriteO2LogEntry(channel, entry, log);
        },
        true);
    // The hours from 16-bit item 9 (set by SENSOR_MEM_WriteO2Params) go into calibration-data row
    // 8 as a float.
    ok &= PutFloat(channel, SensorMapO2CalData, 8, static_cast<float>(SensorH(9, channel)));
    return ok;
}

// ---- conductivity ------------------------------------------------------------------------------

namespace {

// 1 / value x 10^6 in single precision; a value of magnitude 1e-29 or less stays as it is.
float Inverse(float value) {
    // Avoids dividing by a value near zero; otherwise, for example, 2000 gives 1 / 2000 x 10^6 =
    // 500.
    if (std::fabs(value) <= 1e-29f)
        return value;
    return 1.0f / value * 1000.0f * 1000.0f;
}

}  // namespace

void SENSOR_MEM_NewCondLogEntry(std::uint8_t channel) {
    // Item 0x300 is string table 3, string 0.
    StampUserAndSerial(channel, 0x300);
    SetInfoB(6, channel, 1);
    const std::uint8_t points = ContextByte(3);
    // Context 8-bit item 3 set to 0 or 2 gives one point set; any other value gives two.
    const std::uint8_t d = points != 0 && points != 2 ? 2 : 1;
    SetInfoB(11, channel, d);
    SetInfoF(40, channel, ContextFloat(27));
    SetInfoF(41, channel, ContextFloat(19));
    SetInfoF(42, channel, Inverse(ContextFloat(16)));
    SetInfoH(3, channel, ContextU16(0));
    // With one point set, items 43-45 and 16-bit item 4 are copied from 75-77 and 18 in log mode
    // 2, and are left untouched in any other mode.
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
    // Must run before Rotate, because the rotation loads entry 0 from the information items this
    // fills.
    SENSOR_MEM_NewCondLogEntry(channel);
    std::uint32_t ok = Rotate(
        channel,
        [&](std::uint8_t entry, std::uint8_t slot, SensorMemLogRecord* log) {
            SENSOR_MEM_LoadCondLogEntry(channel, entry, slot, log);
        },
        [&](std::uint8_t entry, SensorMemLogRecord* log) {
            return SENSOR_MEM_WriteCondLogEntry(channel, entry, log);
        },
        true);
    // The log is read back after the rotation, and its result is ANDed in.
    return ok & SENSOR_MEM_ReadCondLog(channel);
}

// ---- counters ----------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_WriteSensorData(std::uint8_t channel, std::uint8_t sensor_type) {
    const float temperature = SensorF(20, channel);
    const std::uint16_t word6 = SensorH(6, channel);
    // Keeps only the low byte of a 16-bit item; for example 0x0123 gives 0x23.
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
            // Conductivity writes whole 16-bit words rather than low bytes, and has no row 4.
            ok &= PutInteger(channel, SensorMapCondData, 3, SensorH(0, channel));
            ok &= PutInteger(channel, SensorMapCondData, 2, SensorH(1, channel));
            return ok;
        }
        case SENSOR_TYPE_O3: {
            std::uint32_t ok = PutFloat(channel, SensorMapO3Data, 0, temperature);
            ok &= PutInteger(channel, SensorMapO3Data, 1, word6);
            // Ozone writes only the low byte of item 11, into row 3.
            ok &= PutInteger(channel, SensorMapO3Data, 3, low(11));
            return ok;
        }
        default:
            // Unknown types write nothing and return 0.
            return 0;
    }
}

/*
 * Writes a pH sensor's calibration results, log entries, user data and extended-page fields into
 * its memory pages, using the shared encoders and the Rotate log shift.
 * SENSOR_MEM_WritePhCalibration turns the calibration kind into a mode and stores it in the
 * context block. By mode, it fills entry 0's information items and rotates the log, writes only
 * part of the log, or writes the user data; extended sensors then also get page 34 and a selection
 * written. Each writer returns 1 on success and joins results with bitwise AND, so one failed
 * field makes the result 0 while the remaining fields are still written. The front-end writers
 * clamp a calibration record in place before encoding it.
 */
#include "sensor_mem_write.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_data.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_write_private.h"
#include "sensor_services.h"
#include "sensor_type.h"

using namespace sensor_mem_write;

namespace {

// Limits that SENSOR_MEM_WritePhLogEntry applies to log fields 3, 7 and 11: a value above
// kPhLogHigh is written as kPhLogAllOnes, and one below kPhLogLow is raised to kPhLogLow.
constexpr float kPhLogHigh = 819.1f;
constexpr float kPhLogAllOnes = 819.2f;  // the 14-bit field's all-ones value: read back invalid
constexpr float kPhLogLow = -819.1f;

// Fields per log entry; with kPhHeader it is passed to EntryRow to find field k of entry e in
// SensorMapPhLog, and it bounds every per-field loop in this file.
constexpr std::uint8_t kPhFields = 28;
constexpr std::uint8_t kPhHeader = 4;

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
// SENSOR_MEM_WritePhSelection masks its values to 6 bits for row 0 and to 1 bit for row 1 before
// writing these rows.
constexpr std::array<SensorFieldDescriptor, 2> kPhSelection64 = {{
    SensorMapRow(0, 64, 30, 0, 6, 3),
    SensorMapRow(1, 64, 31, 1, 1, 3),
}};

// Turns context byte 0 into the value of information byte 12: 0 gives 14, 1 gives 2, 2 gives 1,
// and any other value gives 0.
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
    // Because the results are joined with &= rather than an early return, field 16 is still
    // written when field 19 fails.
    std::uint32_t ok =
        EncodeInteger(channel, EntryRow(SensorMapPhLog, kPhHeader, kPhFields, e, 19), byte_value);
    ok &= EncodeFloat(channel, EntryRow(SensorMapPhLog, kPhHeader, kPhFields, e, 16), float_value);
    return ok;
}

// Rewrites only fields 19 and 16 of the log entries. Log mode 1 writes entry 0 from the new
// values; modes 1 and 2 write entries 2 and 3 from the older items and entry 4 from the new
// values. Entry 1 is never touched, and any other mode writes nothing and returns 1.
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
    // Works on a local copy so the shared kPhLogItems table keeps its types for other sensor types
    // and later calls.
    LogItems items[kPhFields];
    for (std::uint8_t k = 0; k < kPhFields; ++k) {
        items[k] = kPhLogItems[k];
        // The store writes what the reader read (field 16 for every type).
        if (!PhLogReads(sensor_type, k))
            items[k].type = kNone;
    }
    for (std::uint8_t e : {0, 2, 3, 4})
        StoreEntry(channel, log.entry[e], e, items, kPhFields, nullptr);
    return 1;
}

}  // namespace

// ---- log entries -------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_WritePhLogEntry(std::uint8_t channel, std::uint8_t entry,
                                         SensorMemLogRecord* log, std::uint8_t sensor_type) {
    // A null log or an entry index at or above kEntries writes nothing and returns 0.
    if (log == nullptr || entry >= kEntries)
        return 0;
    const SensorMemLogEntry& written = log->entry[entry];
    std::uint32_t ok = 1;
    for (std::uint8_t k = 0; k < kPhFields; ++k) {
        if (!PhLogWrites(sensor_type, k))
            continue;
        float value = written.value[k];
        // For example, 900.0 becomes 819.2 and -1000.0 becomes -819.1. A NaN fails both
        // comparisons, so it reaches the encoder unchanged.
        if (k == 3 || k == 7 || k == 11) {
            if (value > kPhLogHigh)
                value = kPhLogAllOnes;
            else if (value < kPhLogLow)
                value = kPhLogLow;
        }
        // Field 26 is stored negated; for example, a value of 5.0 is encoded as -5.0.
        if (k == 26)
            value = -value;
        ok &= EncodeEntryField(channel, EntryRow(SensorMapPhLog, kPhHeader, kPhFields, entry, k), k,
                               written, value);
    }
    return ok;
}

// The entry index is checked against kEntries and the slot against SENSOR_MEM_LOG_MAX_ENTRIES;
// either bound fails silently. Only fields that PhLogWrites allows for the sensor type are loaded,
// with a scale of 1.0.
void SENSOR_MEM_LoadPhLogEntry(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                               SensorMemLogRecord* log, std::uint8_t sensor_type) {
    if (log == nullptr || entry >= kEntries || slot >= SENSOR_MEM_LOG_MAX_ENTRIES)
        return;
    SensorMemLogEntry& target = log->entry[slot];
    for (std::uint8_t k = 0; k < kPhFields; ++k) {
        if (PhLogWrites(sensor_type, k))
            LoadEntryField(channel, kPhLogItems[k], entry, k, &target, 1.0f);
    }
}

// ---- pH ----------------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_WritePhParams(std::uint8_t channel, std::uint8_t sensor_type) {
    const bool type16 = sensor_type == SENSOR_TYPE_CO2;
    // Adopt moves the pending sensor float 12 into the current float 13 when they differ and
    // returns the current value.
    const float value = Adopt(channel, 12, 13);
    std::uint32_t ok = PutFloat(channel, SensorMapPhCalData, type16 ? 10 : 5, value);
    if (SensorB(21, channel) == 1) {
        // For types other than CO2, the value is multiplied by 24 before it goes into row 3 and
        // sensor float 26; for example, 2.5 becomes 60.0.
        const float written = type16 ? value : value * 24.0f;
        ok &= PutFloat(channel, SensorMapPhCalData, type16 ? 13 : 3, written);
        SetSensorF(26, channel, written);
        ok &= PutFloat(channel, SensorMapPhCalData, 6, 1.0f);
        ok &= PutFloat(channel, SensorMapPhCalData, 4, 1.0f);
        SetSensorF(27, channel, 1.0f);
    }
    // DaysToHours rounds to whole hours; for example, 1.5 days gives 36. The result is also kept
    // in sensor half 9, which SENSOR_MEM_RotatePhLog reads later.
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

// Fills entry 0's information items for a new calibration from the context block, where Rotate
// loads them from. "plain" is true only for PH_ORP sensors; other types get a fixed 25.0 in
// information floats 44, 47 and 55, and 0 in half 9.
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
    // For example, a configured value of 4.0 gives (7.0 - 4.0) * 59.16 = 177.48, and 7.0 gives 0.
    // CO2 sensors always get 7.0 and 0.0.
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

// Sets only the items that the partial-log path needs. Unlike SENSOR_MEM_NewPhLogEntry, it sets
// float 48 from context float 9, and it sets float 62 for every sensor type.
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
    // "full" is passed to Rotate as fill_entry1, so a kind-2 calibration never fills entry 1, and
    // it also returns before the row-7 update below.
    const bool full = ContextByte(6) != 2;  // a calibration of kind 2 only shifts the history
    std::uint32_t ok = Rotate(
        channel,
        [&](std::uint8_t entry, std::uint8_t slot, SensorMemLogRecord* log) {
            SENSOR_MEM_LoadPhLogEntry(channel, entry, slot, log, sensor_type);
        },
        [&](std::uint8_t entry, SensorMemLogRecord* log) {
            return SENSOR_MEM_WritePhLogEntry(channel, entry, log, sensor_type);
        },
        full);
    if (!full)
        return ok;
    // Reads the hours that SENSOR_MEM_WritePhParams stored. For PH_ORP sensors, the value is
    // capped at sensor float 24. For example, 500 hours with a cap of 480 gives 480 hours, 20 days
    // and a float 64 of 0. Zero or negative days give 100.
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
    // PNA and CO2 sensors take the field-only path: new byte 10 and float 48 come from the
    // context, fields 19 and 16 are rotated, and they are read back into the items. The bitwise &
    // means the read-back still runs when the rotation failed.
    if (sensor_type == SENSOR_TYPE_PH_PNA || sensor_type == SENSOR_TYPE_CO2) {
        SetInfoB(10, channel, ContextByte(23));
        SetInfoF(48, channel, ContextFloat(9));
        const std::uint32_t ok = SENSOR_MEM_RotatePhLogPartial(channel);
        return ok & StorePhPartialEntries(channel);
    }
    // All other sensor types get the short new entry and a full rotation, then entries 0, 2, 3 and
    // 4 are read back into their items.
    SENSOR_MEM_NewPhLogEntryShort(channel);
    const std::uint32_t ok = SENSOR_MEM_RotatePhLog(channel, sensor_type);
    return ok & StorePhEntriesWithoutHeader(channel, sensor_type);
}

// The user's name goes into string items 0x100 and 0x105 and page row 2. The date and time come
// from context halves 4 and 5.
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
    // The first value is shifted and scaled, while the second is only scaled. For example, 77
    // becomes 25 and 9 becomes 5.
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
    // Information byte 29 records whether the written date and time form a valid log entry.
    SetInfoB(29, channel, SENSOR_MEM_IsValidLogEntry(date, time));
    return ok;
}

std::uint32_t SENSOR_MEM_WritePhPage34(std::uint8_t channel, std::uint8_t mode) {
    std::uint32_t ok = PutInteger(channel, kPhPage34, 5, InfoH(32, channel));
    ok &= PutInteger(channel, kPhPage34, 6, InfoH(33, channel));
    ok &= PutInteger(channel, kPhPage34, 7, InfoB(25, channel));
    // Joins two 32-bit information items: item 6 is the upper word and item 5 the lower word.
    const std::uint64_t serial = std::uint64_t{InfoU32(6, channel)} << 32 | InfoU32(5, channel);
    ok &= PutInteger(channel, kPhPage34, 14, serial);
    char text[9];
    InfoText(channel, 0x106, text);
    ok &= PutText(channel, kPhPage34, 15, text);
    ok &= PutInteger(channel, kPhPage34, 16, InfoB(26, channel));
    ok &= PutInteger(channel, kPhPage34, 17, InfoB(27, channel));
    ok &= PutInteger(channel, kPhPage34, 18, InfoB(28, channel));
    // Mode 4 writes rows 10 and 13, mode 5 writes rows 11 and 12, and other modes write neither.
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
    // Sensor byte 77 selects what is written; any value other than 0, 1 and 2 writes nothing and
    // returns 1. SENSOR_MEM_WritePhCalibration sets it to 1 first, so that call path always takes
    // case 1.
    switch (SensorB(77, channel)) {
        case 0: {
            char text[9];
            InfoText(channel, 0x106, text);
            std::uint32_t ok = PutText(channel, kPhSelection66, 0, text);
            return ok & PutInteger(channel, kPhSelection66, 1, InfoH(32, channel));
        }
        case 1:
            // Only the low 6 bits of byte 75 are written; for example, 0x55 gives 0x15.
            return PutInteger(channel, kPhSelection64, 0, SensorB(75, channel) & 0x3Fu);
        case 2:
            return PutInteger(channel, kPhSelection64, 1, (SensorB(76, channel) >> 1) & 1u);
        default:
            return 1;
    }
}

// Kind 1 or kinds 37 to 41 take the mode from context byte 3: 0 gives 1, 1 gives 2, 2 gives 3 and
// 4 gives 6. Any other value, including 3, returns 0 before anything is written. Kind 2 gives mode
// 4, kinds 3 and 4 give mode 5, and any other kind gives mode 0.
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
    // The chosen mode is stored in calibration-context byte 19 before any page is written.
    APP_DATA_SetItem(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 19, 0, mode);
    // Information byte 11 becomes 0 for modes 1 and 3, 2 for mode 6, and 1 for modes 0 and 2.
    // Modes 4 and 5 leave it unchanged.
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
            // The order matters: the new entry's items must be filled before Rotate loads entry 0
            // from them, and the log is read back only after the rotation has written it.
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
        // Setting bit 0x10 of byte 75 falls inside the 0x3F mask of case 1, so the selection
        // written next carries that bit.
        SetSensorB(75, channel, static_cast<std::uint8_t>(SensorB(75, channel) | 0x10u));
        ok &= SENSOR_MEM_WritePhSelection(channel);
    }
    return ok;
}

// ---- front end ---------------------------------------------------------------------------------

namespace {

// A NaN is skipped and stays NaN, so the encoders can later recognise it as no value.
void Limit(float* value, float low, float high) {
    if (!std::isnan(*value))
        *value = std::clamp(*value, low, high);
}
// Clamps values 1 to 5 of the caller's record in place. Values 0, 6, 7 and 8 are not limited.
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
    // Values 1 to 5 go into rows 4, 5, 2, 1 and 3. CO2 sensors also write value 7 into row 6, and
    // PH_ORP sensors write value 8 into row 7.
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
    // Copies the float's IEEE bit pattern into an integer, so that PutInteger stores the raw bits
    // unchanged.
    const auto pattern = [](float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    };
    std::uint32_t ok = 1;
    // Index 0 is unused; values 1 to 5 map to rows 0, 3, 1, 4 and 5.
    const std::uint8_t rows[6] = {0, 0, 3, 1, 4, 5};  // value n -> row
    for (std::uint8_t n = 1; n <= 5; ++n) {
        if (!std::isnan(record->value[n]))
            ok &= PutInteger(channel, SensorMapPhCalB, rows[n], pattern(record->value[n]));
    }
    // Only flag 0 also writes value 8 into row 2 and bytes 1 to 9 into rows 6 to 14; for example,
    // byte 1 goes to row 6 and byte 9 to row 14.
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

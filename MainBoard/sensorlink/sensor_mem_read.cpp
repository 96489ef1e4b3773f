/*
 * Decodes rows of the sensor memory map for oxygen, conductivity and pH sensors from a channel's
 * cached pages and writes them into the channel's sensor and information items. Most readers AND
 * every DecodeFloat and DecodeInteger result into one flag and write items only when it stays 1,
 * so one failed row leaves that group of items untouched. Each log reader has two steps: a ...Into
 * step fills a SensorMemLogRecord without writing items, and a Store step writes that record
 * through StoreLog or StoreEntry. The plain Read...Log functions run the two steps in that order.
 * The data readers finish by running the matching calibration-data reader.
 */
#include "sensor_mem_read.h"

#include <cmath>
#include <cstring>

#include "app_channel_machine.h"
#include "app_data.h"
#include "app_format.h"
#include "app_topology.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_read_private.h"
#include "sensor_type.h"

using namespace sensor_mem_read;

namespace {

// Shared bounds of both date checks below: the entry check accepts the lower bound itself, the
// header check does not.
constexpr std::uint16_t kFirstValidDate = 3652;
constexpr std::uint16_t kLastValidDate = 37254;
// Lower clamps for the dissolved-oxygen slope; kO2SlopeLimitType3 applies to SENSOR_TYPE_O2_TRACE
// only.
constexpr float kO2SlopeLimit = -900000.0f;
constexpr float kO2SlopeLimitType3 = -9999000.0f;
// A cell value above this gets status 1, but the value itself is still stored.
constexpr float kCellStatusHigh = 1e8f;

// ---- oxygen ------------------------------------------------------------------------------

constexpr std::uint8_t kO2Fields = 25;
// Rows ahead of the first entry; EntryRow gets this together with kO2Fields to locate field k of
// entry e.
constexpr std::uint8_t kO2Header = 4;

// Rows 0-8 are floats and row 9 is the hour counter. Row 3 is decoded but stored nowhere, and row
// 6 goes to both item 35 and item 13. The hours are cut to 16 bits for item H9, while item F15
// gets them as days: 36 hours gives 1.5.
std::uint32_t SENSOR_MEM_ReadO2CalData(std::uint8_t channel, bool with_row10) {
    float values[11] = {};
    std::uint32_t hours = 0;
    std::uint32_t ok = 1;
    // The &= keeps decoding after a failure, so every row is still attempted and ok records
    // whether any of them failed.
    for (std::uint8_t row = 0; row <= 8; ++row) {
        ok &= DecodeFloat(channel, SensorMapO2CalData, row, &values[row]);
    }
    ok &= DecodeInteger(channel, SensorMapO2CalData, 9, &hours);
    if (with_row10)
        ok &= DecodeFloat(channel, SensorMapO2CalData, 10, &values[10]);
    // This is the only check, and it comes before any SetSensor call, so the items are written all
    // together or not at all.
    if (ok == 0)
        return 0;
    SetSensorF(30, channel, values[0]);
    SetSensorF(31, channel, values[1]);
    SetSensorF(32, channel, values[2]);
    SetSensorF(33, channel, values[4]);
    SetSensorF(34, channel, values[5]);
    SetSensorF(35, channel, values[6]);
    SetSensorF(13, channel, values[6]);
    SetSensorF(36, channel, values[7]);
    SetSensorF(37, channel, values[8]);
    SetSensorH(9, channel, static_cast<std::uint16_t>(hours));
    SetSensorF(15, channel, static_cast<float>(hours) / 24.0f);
    // Row 10 is read and stored only on the calibration-load path (SENSOR_MEM_LoadO2Cal).
    if (with_row10)
        SetSensorF(9, channel, values[10]);
    return 1;
}

// ---- conductivity ------------------------------------------------------------------------

constexpr std::uint8_t kCondFields = 16;
constexpr std::uint8_t kCondHeader = 3;

// Callers use this result only to decide whether to store item 9; it never enters their own
// result.
std::uint32_t DecodeCondPage13(std::uint8_t channel, float* value) {
    return DecodeFloat(channel, SensorMapCondPage13, 0, value);
}

}  // namespace

namespace sensor_mem_read {

// ---- decoding ----------------------------------------------------------------------------

std::uint32_t DecodeRowInteger(std::uint8_t channel, const SensorFieldDescriptor& row,
                               std::uint32_t* value) {
    // The field is decoded into a zeroed 8-byte buffer, copied into a 64-bit word in host byte
    // order, then masked to the field's byte width. For example, width 2 keeps only the low 16
    // bits. The value is finally narrowed to 32 bits.
    std::uint8_t bytes[8] = {};
    if (SENSOR_MEM_DecodeField(channel, row, bytes, sizeof bytes, nullptr) == 0)
        return 0;
    std::uint64_t wide = 0;
    std::memcpy(&wide, bytes, sizeof wide);
    const std::size_t width = SENSOR_VALUE_Width(row.kind, row.bit_length);
    // The guard avoids a 64-bit shift, which C++ leaves undefined; widths of 8 or more keep the
    // whole word.
    if (width < 8)
        wide &= (std::uint64_t{1} << (8 * width)) - 1;
    *value = static_cast<std::uint32_t>(wide);
    return 1;
}

// Picks the target by the row's kind: text goes into entry->text, scaled and signed-16 kinds into
// value[k], every other kind into integer[k].
std::uint32_t DecodeEntryField(std::uint8_t channel, const SensorFieldDescriptor& row,
                               std::uint8_t k, SensorMemLogEntry* entry) {
    if (row.kind == SENSOR_KIND_TEXT) {
        char text[SENSOR_VALUE_MAX_TEXT + 1] = {};
        if (SENSOR_MEM_DecodeField(channel, row, text, sizeof text, nullptr) == 0)
            return 0;
        // Only the first 8 characters are kept, and a terminator is always written, whatever the
        // decoded text's length.
        std::memcpy(entry->text, text, sizeof entry->text - 1);
        entry->text[sizeof entry->text - 1] = '\0';
        return 1;
    }
    if (row.kind == SENSOR_KIND_SCALED || row.kind == SENSOR_KIND_SIGNED16) {
        return SENSOR_MEM_DecodeField(channel, row, &entry->value[k], sizeof(float), nullptr);
    }
    return DecodeRowInteger(channel, row, &entry->integer[k]);
}

// Writes header[1] and header[2], the date and its validity byte, then each of the first `entries`
// entries with the item table and the optional per-field scale table. header[0] is never stored.
void StoreLog(std::uint8_t channel, const SensorMemLogRecord& log, std::uint8_t entries,
              const LogItems* items, std::size_t fields, const float* scale_by_field) {
    SetInfoF(36, channel, log.header[1]);
    SetInfoF(37, channel, log.header[2]);
    SetInfoH(2, channel, log.date);
    SetInfoB(5, channel, SENSOR_MEM_IsValidHeaderDate(log.date));
    for (std::uint8_t e = 0; e < entries; ++e) {
        StoreEntry(channel, log.entry[e], e, items, fields, scale_by_field);
    }
}

// Writes a 16-bit zero into the date row and then the time row of one entry in the channel's page
// cache. Both writes are skipped while the image flag is set.
void ClearEntryInPages(std::uint8_t channel, const SensorFieldDescriptor& date_row,
                       const SensorFieldDescriptor& time_row) {
    if (SENSOR_MEM_GetUseSimImage() != 0)
        return;
    const std::uint16_t zero = 0;
    SENSOR_MEM_EncodeField(channel, date_row, &zero, sizeof zero);
    SENSOR_MEM_EncodeField(channel, time_row, &zero, sizeof zero);
}

}  // namespace sensor_mem_read

// Examples: (3652, 0) is invalid, (3652, 1) is valid, and (37255, any time) is invalid.
std::uint8_t SENSOR_MEM_IsValidLogEntry(std::uint16_t date, std::uint16_t time) {
    return date >= kFirstValidDate && date <= kLastValidDate &&
           !(date == kFirstValidDate && time == 0);
}

// A date of 3652 is invalid here, although an entry with that date and a nonzero time passes
// SENSOR_MEM_IsValidLogEntry.
std::uint8_t SENSOR_MEM_IsValidHeaderDate(std::uint16_t date) {
    return date > kFirstValidDate && date <= kLastValidDate;
}

// The class test comes first, so NaN and infinities return 3 before any comparison. Example: (250,
// -40, 200) gives 1 and (-50, -40, 200) gives 2.
std::uint8_t SENSOR_MEM_ValueStatus(float value, float low, float high) {
    const int value_class = FMT_FloatClass(value);
    if (value_class != FMT_FLOAT_NORMAL && value_class != FMT_FLOAT_ZERO)
        return 3;
    if (value < low)
        return 2;
    if (value > high)
        return 1;
    return 0;
}

// ---- oxygen ------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_ReadO2Cal(std::uint8_t channel, SensorMemO2Cal* record) {
    // A null record returns 0 before anything is decoded.
    if (record == nullptr)
        return 0;
    const bool gas = SENSOR_MEM_GetChannelType(channel) == SENSOR_TYPE_O2_GAS_PPM;
    std::uint32_t range = 0;
    std::uint32_t value16 = 0;
    std::uint32_t flag = 0;
    // Row 10 (the range) picks the slope row for non-gas types: nonzero reads row 0, zero reads
    // row 1. The gas type ignores it and reads row 2, scaled by 1e12, with the second value from
    // row 4 instead of row 3.
    std::uint32_t ok = DecodeInteger(channel, SensorMapO2Cal, 10, &range);
    ok &= DecodeInteger(channel, SensorMapO2Cal, 11, &flag);
    ok &= DecodeInteger(channel, SensorMapO2Cal, 6, &value16);
    float slope = 0.0f;
    float second = 0.0f;
    float temperature = 0.0f;
    if (gas) {
        ok &= DecodeFloat(channel, SensorMapO2Cal, 2, &slope);
        slope *= 1e12f;
        ok &= DecodeFloat(channel, SensorMapO2Cal, 4, &second);
    } else {
        ok &= DecodeFloat(channel, SensorMapO2Cal, range != 0 ? 0 : 1, &slope);
        ok &= DecodeFloat(channel, SensorMapO2Cal, 3, &second);
    }
    ok &= DecodeFloat(channel, SensorMapO2Cal, 5, &temperature);
    // The record is filled even when some decodes failed; valid carries the combined result, so
    // callers must check it before using the other members.
    record->slope = slope;
    record->second = second;
    record->temperature = temperature;
    record->range_bit = static_cast<std::uint8_t>(range);
    record->value16 = static_cast<std::uint16_t>(value16);
    record->flag_bit = static_cast<std::uint8_t>(flag);
    record->valid = ok;
    return ok;
}

// Row 6 is decoded into a discarded variable, but its result still counts toward ok. A failure
// here returns 0 before the calibration data is read at all.
std::uint32_t SENSOR_MEM_ReadO2Data(std::uint8_t channel) {
    float temperature = 0.0f;
    float value47 = 0.0f;
    float unused = 0.0f;
    std::uint32_t words[5] = {};
    std::uint32_t ok = DecodeFloat(channel, SensorMapO2Data, 0, &temperature);
    for (std::uint8_t row = 1; row <= 4; ++row) {
        ok &= DecodeInteger(channel, SensorMapO2Data, row, &words[row]);
    }
    ok &= DecodeFloat(channel, SensorMapO2Data, 5, &value47);
    ok &= DecodeFloat(channel, SensorMapO2Data, 6, &unused);
    if (ok == 0)
        return 0;
    SetSensorF(20, channel, temperature);
    SetSensorH(6, channel, static_cast<std::uint16_t>(words[1]));
    SetSensorH(1, channel, static_cast<std::uint16_t>(words[2]));
    SetSensorH(0, channel, static_cast<std::uint16_t>(words[3]));
    SetSensorH(2, channel, static_cast<std::uint16_t>(words[4]));
    SetSensorF(47, channel, value47);
    // The calibration data is read without row 10; its result becomes this function's result.
    return SENSOR_MEM_ReadO2CalData(channel, false);
}

// The record is zeroed first, so every field skipped for this type reads 0. The gas type takes
// header[1] from row 3 instead of row 1.
std::uint32_t SENSOR_MEM_ReadO2LogInto(std::uint8_t channel, SensorMemLogRecord* log) {
    if (log == nullptr)
        return 0;
    *log = {};
    const bool gas = SENSOR_MEM_GetChannelType(channel) == SENSOR_TYPE_O2_GAS_PPM;
    std::uint32_t date = 0;
    std::uint32_t ok = DecodeInteger(channel, SensorMapO2Log, 0, &date);
    log->date = static_cast<std::uint16_t>(date);
    ok &= DecodeFloat(channel, SensorMapO2Log, gas ? 3 : 1, &log->header[1]);
    ok &= DecodeFloat(channel, SensorMapO2Log, 2, &log->header[2]);
    if (!IsInvalid(log->header[2]))
        log->header[2] *= 0.001f;
    for (std::uint8_t e = 0; e < SENSOR_MAP_LOG_ENTRIES; ++e) {
        SensorMemLogEntry& entry = log->entry[e];
        for (std::uint8_t k = 0; k < kO2Fields; ++k) {
            // Type 15 reads fields 22, 23 and 24 into the places of 3, 5 and 11.
            const bool gas_field = k >= 22;
            // Trace: for the gas type, k=3 gives gas_field false, which differs from gas, so it is
            // skipped, and k=22 is read into place 3. For other types, k=22..24 are skipped and
            // k=3, 5 and 11 are read in place.
            if (gas_field != gas && (k >= 22 || k == 3 || k == 5 || k == 11))
                continue;
            const std::uint8_t place = k == 22 ? 3 : k == 23 ? 5 : k == 24 ? 11 : k;
            ok &= DecodeEntryField(channel, EntryRow(SensorMapO2Log, kO2Header, kO2Fields, e, k),
                                   place, &entry);
        }
        // Fields 0 and 1 of every entry are the integer date and time.
        entry.date = static_cast<std::uint16_t>(entry.integer[0]);
        entry.time = static_cast<std::uint16_t>(entry.integer[1]);
        if (!IsInvalid(entry.value[2]))
            entry.value[2] *= 0.001f;
        // An invalid key value (field 3) clears date and time in the record only; this oxygen path
        // never encodes anything into the pages.
        if (IsInvalid(entry.value[3])) {
            entry.date = 0;
            entry.time = 0;
        }
    }
    return ok;
}

void SENSOR_MEM_StoreO2Log(std::uint8_t channel, const SensorMemLogRecord& log) {
    // The field count comes from the item table's size, and no scale table is passed.
    StoreLog(channel, log, SENSOR_MAP_LOG_ENTRIES, kO2LogItems, std::size(kO2LogItems), nullptr);
}

std::uint32_t SENSOR_MEM_ReadO2Log(std::uint8_t channel) {
    // The record needs no initialiser: SENSOR_MEM_ReadO2LogInto zeroes it before decoding.
    SensorMemLogRecord log;
    if (SENSOR_MEM_ReadO2LogInto(channel, &log) == 0)
        return 0;
    SENSOR_MEM_StoreO2Log(channel, log);
    return 1;
}

// Row 0 is the flag byte. Row 5 is decoded only for its result. Rows 1-4, 6 and 7 are floats, each
// with its own validity flag.
std::uint32_t SENSOR_MEM_ReadO2GasData(std::uint8_t channel) {
    std::uint32_t flag = 0;
    std::uint32_t unused = 0;
    float values[8] = {};
    std::uint32_t valid[8] = {};
    std::uint32_t ok = DecodeInteger(channel, SensorMapO2GasData, 0, &flag);
    ok &= DecodeInteger(channel, SensorMapO2GasData, 5, &unused);
    for (std::uint8_t row : {1, 2, 3, 4, 6, 7}) {
        ok &= DecodeFloat(channel, SensorMapO2GasData, row, &values[row], &valid[row]);
    }
    if (ok == 0)
        return 0;
    // Rows 3 and 4 are scaled by 0.001 only when their validity flag is set, so invalid markers
    // are stored unscaled.
    for (std::uint8_t row : {3, 4}) {
        if (valid[row] != 0)
            values[row] *= 0.001f;
    }
    // Byte item 24 and float item 24 are separate items of different kinds.
    SetSensorB(24, channel, static_cast<std::uint8_t>(flag));
    SetSensorF(24, channel, values[1]);
    SetSensorF(25, channel, values[2]);
    SetSensorF(26, channel, values[3]);
    SetSensorF(27, channel, values[4]);
    SetSensorF(28, channel, values[6]);
    SetSensorF(29, channel, values[7]);
    return 1;
}

// The page-16 record is stored only when it decodes, but the function returns only the
// calibration-data result, so a failed record does not change the return value.
std::uint32_t SENSOR_MEM_LoadO2Cal(std::uint8_t channel, std::uint8_t sensor_type) {
    SensorMemO2Cal record{};
    if (SENSOR_MEM_ReadO2Cal(channel, &record) != 0) {
        SetSensorF(10, channel, record.temperature);
        SetSensorB(18, channel, SENSOR_MEM_ValueStatus(record.temperature, -40.0f, 200.0f));
        float slope = record.slope;
        // Clamp example: a type-3 slope of -1e7 becomes -9999000, another dissolved type's -1e6
        // becomes -900000, and any positive slope becomes 0. Types rejected by
        // IsAmperometricO2Dissolved keep the raw slope.
        if (IsAmperometricO2Dissolved(sensor_type)) {
            const float limit =
                sensor_type == SENSOR_TYPE_O2_TRACE ? kO2SlopeLimitType3 : kO2SlopeLimit;
            if (slope > 0.0f)
                slope = 0.0f;
            if (slope < limit)
                slope = limit;
        }
        SetSensorF(45, channel, slope);
        // Each stored value has its status byte reset to 0 beside it.
        SetSensorB(44, channel, 0);
        SetSensorF(38, channel, record.second);
        SetSensorB(34, channel, 0);
        // The 16-bit value is stored in tenths: 253 becomes 25.3.
        SetSensorF(49, channel, static_cast<float>(record.value16) * 0.1f);
        SetSensorB(35, channel, 0);
        SetSensorH(7, channel, record.flag_bit);
        SetSensorH(8, channel, 0);
    }
    return SENSOR_MEM_ReadO2CalData(channel, true);
}

// ---- conductivity ------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_ReadCondData(std::uint8_t channel) {
    // The data items need row 0 and rows 1-3 to decode. The page-13 value is stored separately and
    // never changes the returned 1.
    float temperature = 0.0f;
    std::uint32_t words[4] = {};
    std::uint32_t ok = DecodeFloat(channel, SensorMapCondData, 0, &temperature);
    for (std::uint8_t row = 1; row <= 3; ++row) {
        ok &= DecodeInteger(channel, SensorMapCondData, row, &words[row]);
    }
    if (ok == 0)
        return 0;
    SetSensorF(20, channel, temperature);
    SetSensorH(6, channel, static_cast<std::uint16_t>(words[1]));
    SetSensorH(1, channel, static_cast<std::uint16_t>(words[2]));
    SetSensorH(0, channel, static_cast<std::uint16_t>(words[3]));
    float page13 = 0.0f;
    if (DecodeCondPage13(channel, &page13) != 0)
        SetSensorF(9, channel, page13);
    return 1;
}

// All 16 fields of every entry are read, with no filter by type.
std::uint32_t SENSOR_MEM_ReadCondLogInto(std::uint8_t channel, SensorMemLogRecord* log) {
    if (log == nullptr)
        return 0;
    *log = {};
    std::uint32_t date = 0;
    std::uint32_t ok = DecodeInteger(channel, SensorMapCondLog, 0, &date);
    log->date = static_cast<std::uint16_t>(date);
    ok &= DecodeFloat(channel, SensorMapCondLog, 1, &log->header[1]);
    ok &= DecodeFloat(channel, SensorMapCondLog, 2, &log->header[2]);
    for (std::uint8_t e = 0; e < SENSOR_MAP_LOG_ENTRIES; ++e) {
        SensorMemLogEntry& entry = log->entry[e];
        for (std::uint8_t k = 0; k < kCondFields; ++k) {
            ok &= DecodeEntryField(
                channel, EntryRow(SensorMapCondLog, kCondHeader, kCondFields, e, k), k, &entry);
        }
        entry.date = static_cast<std::uint16_t>(entry.integer[0]);
        entry.time = static_cast<std::uint16_t>(entry.integer[1]);
        // An entry with an invalid field 3 is cleared in the record and also in the cached pages,
        // through the rows of its fields 0 and 1.
        if (IsInvalid(entry.value[3])) {
            entry.date = 0;
            entry.time = 0;
            ClearEntryInPages(channel, EntryRow(SensorMapCondLog, kCondHeader, kCondFields, e, 0),
                              EntryRow(SensorMapCondLog, kCondHeader, kCondFields, e, 1));
        }
    }
    return ok;
}

void SENSOR_MEM_StoreCondLog(std::uint8_t channel, const SensorMemLogRecord& log) {
    // Fields are scaled by kCondLogScale.
    StoreLog(channel, log, SENSOR_MAP_LOG_ENTRIES, kCondLogItems, kCondFields, kCondLogScale);
}

std::uint32_t SENSOR_MEM_ReadCondLog(std::uint8_t channel) {
    SensorMemLogRecord log;
    if (SENSOR_MEM_ReadCondLogInto(channel, &log) == 0)
        return 0;
    SENSOR_MEM_StoreCondLog(channel, log);
    return 1;
}

// Each of the four groups is stored as soon as its own row decodes, independently of the others.
std::uint32_t SENSOR_MEM_LoadCondCal(std::uint8_t channel) {
    float cell = 0.0f;
    float temperature = 0.0f;
    std::uint32_t flags = 0;
    float page13 = 0.0f;
    const std::uint32_t cell_ok = DecodeFloat(channel, SensorMapCondCal, 0, &cell);
    if (cell_ok != 0) {
        std::uint8_t status = 0;
        // NaN gets status 3. A negative value, including negative infinity, is stored as 0 with
        // status 0. Anything above 1e8, including positive infinity, keeps its value with status
        // 1.
        if (std::isnan(cell)) {
            status = 3;
        } else if (cell < 0.0f) {
            cell = 0.0f;
        } else if (cell > kCellStatusHigh) {
            status = 1;
        }
        SetSensorF(24, channel, cell);
        SetSensorB(24, channel, status);
    }
    const std::uint32_t temperature_ok = DecodeFloat(channel, SensorMapCondCal, 1, &temperature);
    if (temperature_ok != 0) {
        SetSensorF(10, channel, temperature);
        SetSensorB(18, channel, SENSOR_MEM_ValueStatus(temperature, -40.0f, 200.0f));
    }
    const std::uint32_t flags_ok = DecodeInteger(channel, SensorMapCondCal, 2, &flags);
    if (flags_ok != 0) {
        // Bits 12, 11 and 10 add 1, 0x10 and 4. The sums never collide; for example, bits 12 and
        // 10 give 5.
        std::uint16_t word = 0;
        if ((flags & 1u << 12) != 0)
            word = static_cast<std::uint16_t>(word + 1);
        if ((flags & 1u << 11) != 0)
            word = static_cast<std::uint16_t>(word + 0x10);
        if ((flags & 1u << 10) != 0)
            word = static_cast<std::uint16_t>(word + 4);
        SetSensorH(8, channel, word);
        SetSensorH(7, channel, 0);
    }
    if (DecodeCondPage13(channel, &page13) != 0)
        SetSensorF(9, channel, page13);
    // The page-13 decode is not part of this result.
    return cell_ok & temperature_ok & flags_ok;
}

// ---- pH ----------------------------------------------------------------------------------

namespace {

constexpr std::uint8_t kPhFields = 28;
constexpr std::uint8_t kPhHeader = 4;
// The identity version byte from which item 71 is read from row 5 instead of the default.
constexpr std::uint8_t kVersionReadsPage18 = 7;
constexpr std::uint8_t kDefaultItem71 = 4;
// Stored as item 66 when row 7 decodes as invalid.
constexpr float kInvalidItem66 = 0.255f;
// Written into field 15 of the first entry for the CO2 type when the log is stored.
constexpr float kType16Entry0Field15 = 7.0f;

// Fills with blanks from the current terminator to 8 characters and terminates at 8, so the text
// must already be terminated within its 9 bytes. Example: "pH7" becomes "pH7" followed by five
// blanks.
void PadText(char (&text)[9]) {
    std::size_t length = std::strlen(text);
    while (length < 8)
        text[length++] = ' ';
    text[8] = '\0';
}

}  // namespace

std::uint8_t SENSOR_MEM_IsExtendedPh(std::uint8_t channel) {
    const std::uint8_t* block = nullptr;
    // A read context, when set, supplies the installation block; otherwise it comes from the
    // channel's SensorRecord, and a missing record returns 0.
    if (const SensorMemSimContext* context = SENSOR_MEM_GetSimImageContext()) {
        block = context->installation;
    } else {
        const SensorRecord* record = APP_CHANNEL_GetSensorRecord(channel, nullptr);
        if (record == nullptr)
            return 0;
        block = record->installation;
    }
    return block[0] == 2 && block[1] == 1 && (block[2] == 1 || block[2] == 4);
}

// Rows 0, 4, 6 and 7 are read for every type. CO2 takes the counter, values[5], the hours and
// values[3] from rows 9, 10, 11 and 13, and has no row 1. Other types use rows 1, 2, 3, 5 and 8,
// and SENSOR_TYPE_PH_ORP also reads row 14.
std::uint32_t SENSOR_MEM_ReadStorePhCalData(std::uint8_t channel, std::uint8_t sensor_type,
                                            std::uint8_t with_row12) {
    const bool type16 = sensor_type == SENSOR_TYPE_CO2;
    float values[15] = {};
    std::uint32_t counter = 0;
    std::uint32_t hours = 0;
    std::uint32_t ok = 1;
    for (std::uint8_t row : {0, 4, 6, 7}) {
        ok &= DecodeFloat(channel, SensorMapPhCalData, row, &values[row]);
    }
    if (type16) {
        ok &= DecodeInteger(channel, SensorMapPhCalData, 9, &counter);
        ok &= DecodeFloat(channel, SensorMapPhCalData, 10, &values[5]);
        ok &= DecodeInteger(channel, SensorMapPhCalData, 11, &hours);
        ok &= DecodeFloat(channel, SensorMapPhCalData, 13, &values[3]);
    } else {
        ok &= DecodeFloat(channel, SensorMapPhCalData, 1, &values[1]);
        ok &= DecodeInteger(channel, SensorMapPhCalData, 2, &counter);
        ok &= DecodeFloat(channel, SensorMapPhCalData, 3, &values[3]);
        ok &= DecodeFloat(channel, SensorMapPhCalData, 5, &values[5]);
        ok &= DecodeInteger(channel, SensorMapPhCalData, 8, &hours);
        if (sensor_type == SENSOR_TYPE_PH_ORP)
            ok &= DecodeFloat(channel, SensorMapPhCalData, 14, &values[14]);
    }
    if (with_row12 != 0)
        ok &= DecodeFloat(channel, SensorMapPhCalData, 12, &values[12]);
    if (ok == 0)
        return 0;
    SetSensorF(24, channel, values[0]);
    if (!type16)
        SetSensorF(25, channel, values[1]);
    SetSensorU32(0, channel, counter);
    SetSensorF(26, channel, values[3]);
    SetSensorF(27, channel, values[4]);
    SetSensorF(28, channel, values[5]);
    // values[5] goes to both item 28 and item 13.
    SetSensorF(13, channel, values[5]);
    SetSensorF(29, channel, values[6]);
    SetSensorF(30, channel, values[7]);
    SetSensorH(9, channel, static_cast<std::uint16_t>(hours));
    SetSensorF(15, channel, static_cast<float>(hours) / 24.0f);
    if (sensor_type == SENSOR_TYPE_PH_ORP)
        SetSensorF(39, channel, values[14]);
    if (with_row12 != 0)
        SetSensorF(9, channel, values[12]);
    return 1;
}

std::uint32_t SENSOR_MEM_ReadPhData(std::uint8_t channel) {
    const std::uint8_t sensor_type = SENSOR_MEM_GetChannelType(channel);
    const bool type16 = sensor_type == SENSOR_TYPE_CO2;
    float temperature = 0.0f;
    std::uint32_t words[6] = {};
    std::uint32_t ok = DecodeFloat(channel, SensorMapPhData, 0, &temperature);
    for (std::uint8_t row = 1; row <= 4; ++row) {
        ok &= DecodeInteger(channel, SensorMapPhData, row, &words[row]);
    }
    std::uint8_t version = 0;
    // A failed decode of the version byte counts as an old version, so item 71 keeps the default;
    // it does not fail the read.
    const bool versioned = SENSOR_MEM_DecodeField(channel, SensorMapIdentity[5], &version,
                                                  sizeof version, nullptr) != 0 &&
                           version >= kVersionReadsPage18;
    words[5] = kDefaultItem71;
    if (versioned && !type16)
        ok &= DecodeInteger(channel, SensorMapPhData, 5, &words[5]);
    float value65 = 0.0f;
    float value66 = 0.0f;
    // Starts at 1, so item 66 keeps the decoded value unless row 7 itself reports invalid.
    std::uint32_t valid66 = 1;
    if (type16) {
        ok &= DecodeFloat(channel, SensorMapPhData, 6, &value65);
        ok &= DecodeFloat(channel, SensorMapPhData, 7, &value66, &valid66);
    }
    if (ok == 0)
        return 0;
    SetSensorF(20, channel, temperature);
    SetSensorH(6, channel, static_cast<std::uint16_t>(words[1]));
    SetSensorH(1, channel, static_cast<std::uint16_t>(words[2]));
    SetSensorH(0, channel, static_cast<std::uint16_t>(words[3]));
    SetSensorH(2, channel, static_cast<std::uint16_t>(words[4]));
    SetSensorB(71, channel, static_cast<std::uint8_t>(words[5]));
    if (type16) {
        SetSensorF(65, channel, value65);
        SetSensorF(66, channel, valid66 != 0 ? value66 : kInvalidItem66);
    }
    // For sensors that are not extended, the calibration-data result is returned. For extended
    // sensors it is replaced by the page-30 result: page 30 decoding fully returns 1 even if the
    // calibration data failed.
    const std::uint32_t result = SENSOR_MEM_ReadStorePhCalData(channel, sensor_type, 0);
    if (SENSOR_MEM_IsExtendedPh(channel) == 0)
        return result;
    float page30[4] = {};
    std::uint32_t page30_ok = 1;
    for (std::uint8_t row = 0; row < 4; ++row) {
        page30_ok &= DecodeFloat(channel, SensorMapPhPage30, row, &page30[row]);
    }
    if (page30_ok == 0)
        return 0;
    for (std::uint8_t row = 0; row < 4; ++row) {
        // Rows 0-3 go to items 67-70.
        SetSensorF(static_cast<std::uint16_t>(67 + row), channel, page30[row]);
    }
    return 1;
}

std::uint32_t SENSOR_MEM_ReadPhLogInto(std::uint8_t channel, std::uint8_t sensor_type,
                                       SensorMemLogRecord* log) {
    if (log == nullptr)
        return 0;
    *log = {};
    std::uint32_t date = 0;
    std::uint32_t ok = DecodeInteger(channel, SensorMapPhLog, 0, &date);
    log->date = static_cast<std::uint16_t>(date);
    ok &= DecodeFloat(channel, SensorMapPhLog, 1, &log->header[1]);
    // Row 1 of the header is stored negated.
    log->header[1] = -log->header[1];
    ok &= DecodeFloat(channel, SensorMapPhLog, 2, &log->header[2]);
    if (SENSOR_MEM_IsExtendedPh(channel) != 0) {
        ok &= DecodeFloat(channel, SensorMapPhLog, 3, &log->header[3]);
    }
    for (std::uint8_t e = 0; e < SENSOR_MAP_LOG_ENTRIES; ++e) {
        SensorMemLogEntry& entry = log->entry[e];
        for (std::uint8_t k = 0; k < kPhFields; ++k) {
            // PhLogReads picks the fields this type carries; skipped fields stay 0 from the
            // earlier clearing.
            if (!PhLogReads(sensor_type, k))
                continue;
            ok &= DecodeEntryField(channel, EntryRow(SensorMapPhLog, kPhHeader, kPhFields, e, k), k,
                                   &entry);
        }
        // Field 26 is negated for every type; a field left unread just becomes -0.
        entry.value[26] = -entry.value[26];
        entry.date = static_cast<std::uint16_t>(entry.integer[0]);
        entry.time = static_cast<std::uint16_t>(entry.integer[1]);
        PadText(entry.text);
    }
    return ok;
}

// Unlike StoreLog, header[1] goes to item 38 and the date to 16-bit item 6; extended sensors also
// store header[3].
void SENSOR_MEM_StorePhLog(std::uint8_t channel, const SensorMemLogRecord& log,
                           std::uint8_t sensor_type) {
    SetInfoF(38, channel, log.header[1]);
    SetInfoF(37, channel, log.header[2]);
    SetInfoH(6, channel, log.date);
    SetInfoB(5, channel, SENSOR_MEM_IsValidHeaderDate(log.date));
    if (SENSOR_MEM_IsExtendedPh(channel) != 0)
        SetInfoF(41, channel, log.header[3]);
    LogItems items[kPhFields];
    for (std::uint8_t k = 0; k < kPhFields; ++k) {
        items[k] = kPhLogItems[k];
        // Fields this type does not read are marked kNone in a local copy of the table, so
        // kPhLogItems itself is left unchanged.
        if (!PhLogReads(sensor_type, k))
            items[k].type = kNone;
    }
    for (std::uint8_t e = 0; e < SENSOR_MAP_LOG_ENTRIES; ++e) {
        // The entry is copied, so the CO2 overwrite of field 15 never reaches the caller's record.
        SensorMemLogEntry entry = log.entry[e];
        if (e == 0 && sensor_type == SENSOR_TYPE_CO2)
            entry.value[15] = kType16Entry0Field15;
        StoreEntry(channel, entry, e, items, kPhFields, nullptr);
    }
}

std::uint32_t SENSOR_MEM_ReadPhLog(std::uint8_t channel, std::uint8_t sensor_type) {
    SensorMemLogRecord log;
    if (SENSOR_MEM_ReadPhLogInto(channel, sensor_type, &log) == 0)
        return 0;
    SENSOR_MEM_StorePhLog(channel, log, sensor_type);
    return 1;
}

std::uint32_t SENSOR_MEM_ReadPhUserData(std::uint8_t channel) {
    // For sensors that are not extended, nothing is read and the result is 1.
    if (SENSOR_MEM_IsExtendedPh(channel) == 0)
        return 1;
    std::uint32_t date = 0;
    std::uint32_t time = 0;
    char text[SENSOR_VALUE_MAX_TEXT + 1] = {};
    float value147 = 0.0f;
    float value148 = 0.0f;
    std::uint32_t ok = DecodeInteger(channel, SensorMapPhUserData, 0, &date);
    ok &= DecodeInteger(channel, SensorMapPhUserData, 1, &time);
    // The text decode's result is ANDed like the others, so a failed text also keeps every item
    // unwritten.
    ok &= SENSOR_MEM_DecodeField(channel, SensorMapPhUserData[2], text, sizeof text, nullptr);
    ok &= DecodeFloat(channel, SensorMapPhUserData, 3, &value147);
    ok &= DecodeFloat(channel, SensorMapPhUserData, 4, &value148);
    if (ok == 0)
        return 0;
    // The stored byte is the validity of the decoded date and time pair, both cut to 16 bits.
    SetInfoB(29, channel,
             SENSOR_MEM_IsValidLogEntry(static_cast<std::uint16_t>(date),
                                        static_cast<std::uint16_t>(time)));
    SetInfoH(30, channel, static_cast<std::uint16_t>(date));
    SetInfoH(31, channel, static_cast<std::uint16_t>(time));
    text[9] = '\0';  // the string item takes the text's first 9 bytes
    APP_DATA_SetString(APP_DATA_StringId(DD_BLOCK_SENSORINFO, 1, 5), channel, text);
    SetInfoF(147, channel, value147);
    SetInfoF(148, channel, value148);
    return 1;
}

/*
 * Reads the ozone sensor's memory map for one channel and copies the decoded values into the data
 * dictionary's sensor and information items. Each public reader decodes fields by row index from a
 * SensorMap table through the shared DecodeFloat and DecodeInteger helpers. It ANDs every decode
 * into one result, and most readers store only when that result is nonzero. Classes 14 and 18
 * differ in which rows are read and which items are set. IsClass18 chooses between them from the
 * read context or the position record, so read-all must set the record's type and sub-kind before
 * these readers run. The log readers fill a SensorMemLogRecord first and hand it to StoreLog
 * afterwards.
 */
#include "sensor_mem_read.h"

#include <algorithm>
#include <cmath>

#include "app_data.h"
#include "app_topology.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_read_private.h"
#include "sensor_type.h"

using namespace sensor_mem_read;

namespace {

// Sub-kind value that read-all writes into the SensorRecord for class 18; IsClass18 compares
// against it when no image context is active.
constexpr std::uint8_t kSubKindClass18 = 2;
constexpr std::uint8_t kClass18 = 18;  // identity class of the class-18 ozone sensor
constexpr std::uint8_t kO3Header = 3;
constexpr std::uint8_t kO3Fields = 14;
constexpr std::uint8_t kO3BFields = 12;
constexpr float kInvalidWide = 1020.0f;   // data rows 4 and 5 when invalid
constexpr float kInvalidNarrow = 510.0f;  // data row 6 when invalid
constexpr float kMaxHours = 65535.0f;     // the 16-bit hours item

struct SlopeLimits {
    float low;
    float high;
};
// Clamp range for the calibration slope before it is scaled into item 57; class 18 accepts a wider
// range on both sides.
constexpr SlopeLimits kSlopeClass14 = {-900000.0f, 24000.0f};
constexpr SlopeLimits kSlopeClass18 = {-8000000.0f, 140000.0f};

// Measurement rows of each class: the sensor item each read row goes to (0: read, not stored
// by this table; row 0 goes to item 29 scaled).
struct MeasTarget {
    std::uint8_t row;
    std::uint8_t item;
};
// Class 14 maps rows 1 to 17 straight onto items, skipping item 29. Each entry is both decoded in
// ReadO3MeasData and stored in ReadO3Meas, so a row added here takes part in both.
constexpr MeasTarget kMeasClass14[] = {
    {1, 21},  {2, 22},  {3, 23},  {4, 24},  {5, 25},  {6, 26},  {7, 27},  {8, 28},  {9, 30},
    {10, 31}, {11, 32}, {12, 33}, {13, 34}, {14, 35}, {15, 37}, {16, 38}, {17, 39},
};
// Class 18 takes items 21, 22, 25, 26 and 38 from rows 21 to 24 and 20, and adds rows 18 and 19
// for items 40 and 41. Rows 1, 2, 5, 6 and 16 are not read for this class.
constexpr MeasTarget kMeasClass18[] = {
    {21, 21}, {22, 22}, {3, 23},  {4, 24},  {23, 25}, {24, 26}, {7, 27},
    {8, 28},  {9, 30},  {10, 31}, {11, 32}, {12, 33}, {13, 34}, {14, 35},
    {15, 37}, {20, 38}, {17, 39}, {18, 40}, {19, 41},
};
constexpr std::uint8_t kMeasItem29Row = 0;

// A thread that reads an image takes the class from its read context.
bool IsClass18(const SensorRecord* record) {
    // An active image context wins over the record, so a thread reading the front end's image
    // classifies by the image's class byte. Without a context, a null record counts as class 14.
    if (const SensorMemSimContext* context = SENSOR_MEM_GetSimImageContext())
        return context->sensor_type == SENSOR_TYPE_O3 && context->class_byte == kClass18;
    return record != nullptr && record->sensor_type == SENSOR_TYPE_O3 &&
           record->sub_kind == kSubKindClass18;
}

// A non-negative value's whole part as a 16-bit item (saturating at 65535).
std::uint16_t WholePart(float value) {
    // The negated comparison also sends NaN, zero and negatives to 0. Larger values are floored
    // and capped: 37.8 gives 37 and 70000.4 gives 65535.
    if (!(value > 0.0f))
        return 0;
    return static_cast<std::uint16_t>(std::min(std::floor(value), kMaxHours));
}

// value[6] goes to both items 47 and 13. Item 15 is the hours as days, e.g. 36 hours gives 1.5.
void StoreO3CalData(std::uint8_t channel, const SensorMemO3CalData& data) {
    SetSensorF(42, channel, data.value[0]);
    SetSensorF(43, channel, data.value[1]);
    SetSensorF(44, channel, data.value[2]);
    SetSensorF(45, channel, data.value[4]);
    SetSensorF(46, channel, data.value[5]);
    SetSensorF(47, channel, data.value[6]);
    SetSensorF(13, channel, data.value[6]);
    SetSensorF(48, channel, data.value[7]);
    SetSensorF(49, channel, data.value[8]);
    SetSensorH(9, channel, data.hours);
    SetSensorF(15, channel, static_cast<float>(data.hours) / 24.0f);
}

// Reads and stores the calibration data; its result.
std::uint32_t ReadStoreO3CalData(std::uint8_t channel, bool class18) {
    SensorMemO3CalData data{};
    // On a failed read nothing is stored, so the items keep their earlier values.
    if (SENSOR_MEM_ReadO3CalData(channel, &data, class18 ? 1 : 0) == 0)
        return 0;
    StoreO3CalData(channel, data);
    return 1;
}

template <std::size_t N>
std::uint32_t ReadO3CalWith(std::uint8_t channel, const std::array<SensorFieldDescriptor, N>& table,
                            SensorMemO3Cal* record) {
    if (record == nullptr)
        return 0;
    std::uint32_t range = 0;
    // Row 8 is a range flag that picks the slope row, so it must be decoded first: nonzero takes
    // row 0, zero takes row 1.
    std::uint32_t ok = DecodeInteger(channel, table, 8, &range);
    float slope = 0.0f;
    float second = 0.0f;
    float temperature = 0.0f;
    ok &= DecodeFloat(channel, table, range != 0 ? 0 : 1, &slope);
    ok &= DecodeFloat(channel, table, 2, &second);
    ok &= DecodeFloat(channel, table, 3, &temperature);
    // The record is filled even when a decode failed; valid carries the AND so callers can tell.
    record->slope = slope;
    record->second = second;
    record->temperature = temperature;
    record->range_bit = static_cast<std::uint8_t>(range);
    record->valid = ok;
    return ok;
}

std::uint32_t LoadO3CalWith(std::uint8_t channel, bool class18) {
    SensorMemO3Cal record{};
    const std::uint32_t read = class18 ? SENSOR_MEM_ReadO3CalType18(channel, &record)
                                       : SENSOR_MEM_ReadO3Cal(channel, &record);
    if (read != 0) {
        SetSensorF(10, channel, record.temperature);
        // Item 18 holds SENSOR_MEM_ValueStatus of the temperature against the range -40 to 200.
        SetSensorB(18, channel, SENSOR_MEM_ValueStatus(record.temperature, -40.0f, 200.0f));
        const SlopeLimits limits = class18 ? kSlopeClass18 : kSlopeClass14;
        // A class 14 slope of 30000 is clamped to 24000 and stored as 24.0. A class 18 slope of
        // 30000 passes unchanged and is stored as 30.0.
        const float slope = std::clamp(record.slope, limits.low, limits.high);
        SetSensorF(57, channel, slope * 0.001f);
        // 8-bit items 39 and 32 are written 0 each time the slope and the second value are stored.
        SetSensorB(39, channel, 0);
        SetSensorF(50, channel, record.second);
        SetSensorB(32, channel, 0);
    }
    // The calibration data is read even when the calibration record failed. Only its outcome is
    // returned, so a failed record read with good data still reports 1.
    return ReadStoreO3CalData(channel, class18);
}

// Entry e's key value invalid: date and time 0 in the record, and (unless the thread reads the
// front end's image) in the cached pages. only_when_set: leave pages whose date and time are 0
// already.
void ClearO3Entry(std::uint8_t channel, SensorMemLogEntry* entry,
                  const SensorFieldDescriptor& date_row, const SensorFieldDescriptor& time_row,
                  bool only_when_set) {
    // Whether the entry had a date or time must be taken before both are zeroed.
    const bool set = entry->date != 0 || entry->time != 0;
    entry->date = 0;
    entry->time = 0;
    // With only_when_set false the cached pages are cleared every time. With true, an entry
    // already at date and time 0 leaves its pages untouched.
    if (set || !only_when_set)
        ClearEntryInPages(channel, date_row, time_row);
}

template <std::size_t N>
std::uint32_t ReadO3Header(std::uint8_t channel, const std::array<SensorFieldDescriptor, N>& table,
                           SensorMemLogRecord* log) {
    std::uint32_t date = 0;
    // Row 0 is the header date, narrowed to 16 bits. Rows 1 and 2 fill header[1] and header[2],
    // and header[0] keeps whatever the caller left there.
    std::uint32_t ok = DecodeInteger(channel, table, 0, &date);
    log->date = static_cast<std::uint16_t>(date);
    ok &= DecodeFloat(channel, table, 1, &log->header[1]);
    ok &= DecodeFloat(channel, table, 2, &log->header[2]);
    return ok;
}

}  // namespace

std::uint32_t SENSOR_MEM_ReadO3Cal(std::uint8_t channel, SensorMemO3Cal* record) {
    return ReadO3CalWith(channel, SensorMapO3Cal, record);
}

std::uint32_t SENSOR_MEM_ReadO3CalType18(std::uint8_t channel, SensorMemO3Cal* record) {
    return ReadO3CalWith(channel, SensorMapO3CalClass18, record);
}

std::uint32_t SENSOR_MEM_ReadO3CalData(std::uint8_t channel, SensorMemO3CalData* data,
                                       std::uint8_t class18) {
    if (data == nullptr)
        return 0;
    SensorMemO3CalData read{};
    std::uint32_t ok = 1;
    // Rows 0 to 8 fill value[0] to value[8] one to one; a failed row clears ok but the remaining
    // rows are still decoded.
    for (std::uint8_t row = 0; row <= 8; ++row) {
        ok &= DecodeFloat(channel, SensorMapO3CalData, row, &read.value[row]);
    }
    if (class18 != 0) {
        // Days with one decimal: the whole days in hours.
        float days = 0.0f;
        ok &= DecodeFloat(channel, SensorMapO3CalData, 13, &days);
        // 12.7 days floors to 12 and gives 288 hours. More than 2730 whole days saturates at
        // 65535.
        read.hours = WholePart(std::floor(days) * 24.0f);
    } else {
        std::uint32_t hours = 0;
        ok &= DecodeInteger(channel, SensorMapO3CalData, 9, &hours);
        read.hours = static_cast<std::uint16_t>(hours);
    }
    // The struct is copied out on failure too, with valid 0 telling callers not to trust it.
    read.valid = ok;
    *data = read;
    return ok;
}

std::uint32_t SENSOR_MEM_ReadO3MeasData(std::uint8_t channel, SensorMemO3Meas* meas,
                                        std::uint8_t class18) {
    if (meas == nullptr)
        return 0;
    SensorMemO3Meas read{};
    // Row 0 is decoded apart from the tables because ReadO3Meas scales it before storing it as
    // item 29. The value array is indexed by row number, not by table position.
    std::uint32_t ok =
        DecodeFloat(channel, SensorMapO3Meas, kMeasItem29Row, &read.value[kMeasItem29Row]);
    const MeasTarget* targets = class18 != 0 ? kMeasClass18 : kMeasClass14;
    const std::size_t count = class18 != 0 ? std::size(kMeasClass18) : std::size(kMeasClass14);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t row = targets[i].row;
        ok &= DecodeFloat(channel, SensorMapO3Meas, row, &read.value[row]);
    }
    read.valid = ok;
    *meas = read;
    return ok;
}

std::uint32_t SENSOR_MEM_ReadO3Data(std::uint8_t channel, std::uint8_t key) {
    // The class is taken from the position record of key, not from channel, so the caller must
    // pass the key whose record read-all filled.
    const bool class18 = IsClass18(APP_CHANNEL_GetPositionRecord(key));
    float temperature = 0.0f;
    std::uint32_t words[4] = {};
    float whole[7] = {};
    std::uint32_t valid[7] = {1, 1, 1, 1, 1, 1, 1};
    float value59 = 0.0f;
    float value60 = 0.0f;
    // Every row is decoded before anything is stored, so a single failed decode leaves all items
    // untouched. value60 is decoded for both classes but stored only for class 18.
    std::uint32_t ok = DecodeFloat(channel, SensorMapO3Data, 0, &temperature);
    for (std::uint8_t row = 1; row <= 3; ++row) {
        // words[0] stays unused so that the index matches the row.
        ok &= DecodeInteger(channel, SensorMapO3Data, row, &words[row]);
    }
    for (std::uint8_t row = 4; row <= 6; ++row) {
        // Rows 4 to 6 also return a per-field valid flag, which decides below whether the decoded
        // value or an invalid marker is stored.
        ok &= DecodeFloat(channel, SensorMapO3Data, row, &whole[row], &valid[row]);
    }
    ok &= DecodeFloat(channel, SensorMapO3Data, 7, &value59);
    ok &= DecodeFloat(channel, SensorMapO3Data, 8, &value60);
    if (ok == 0)
        return 0;
    SetSensorF(20, channel, temperature);
    SetSensorH(6, channel, static_cast<std::uint16_t>(words[1]));
    SetSensorH(12, channel, static_cast<std::uint16_t>(words[2]));
    SetSensorH(11, channel, static_cast<std::uint16_t>(words[3]));
    for (std::uint8_t row = 4; row <= 6; ++row) {
        // Rows 4, 5 and 6 go to 16-bit items 13, 14 and 15. A valid row 5 of 37.8 stores 37 in
        // item 14, and an invalid row 6 stores 510 in item 15.
        const float invalid = row == 6 ? kInvalidNarrow : kInvalidWide;
        SetSensorH(static_cast<std::uint16_t>(13 + row - 4), channel,
                   WholePart(valid[row] != 0 ? whole[row] : invalid));
    }
    SetSensorF(59, channel, value59);
    if (class18)
        SetSensorF(60, channel, value60);
    // After a successful data read, the result is that of the calibration-data read and store.
    return ReadStoreO3CalData(channel, class18);
}

std::uint32_t SENSOR_MEM_ReadO3Meas(std::uint8_t channel, std::uint8_t key) {
    const bool class18 = IsClass18(APP_CHANNEL_GetPositionRecord(key));
    SensorMemO3Meas meas{};
    if (SENSOR_MEM_ReadO3MeasData(channel, &meas, class18 ? 1 : 0) == 0)
        return 0;
    float item29 = meas.value[kMeasItem29Row];
    // Invalid values pass through unscaled so the invalid marker stays recognisable; a valid 2500
    // becomes 2.5.
    if (!IsInvalid(item29))
        item29 *= 0.001f;
    SetSensorF(29, channel, item29);
    const MeasTarget* targets = class18 ? kMeasClass18 : kMeasClass14;
    const std::size_t count = class18 ? std::size(kMeasClass18) : std::size(kMeasClass14);
    for (std::size_t i = 0; i < count; ++i) {
        // ReadO3MeasData put each row into value[row], so this loop must use the same class table
        // as that read.
        SetSensorF(targets[i].item, channel, meas.value[targets[i].row]);
    }
    return 1;
}

std::uint32_t SENSOR_MEM_ReadO3LogInto(std::uint8_t channel, SensorMemLogRecord* log) {
    if (log == nullptr)
        return 0;
    *log = {};
    // The record was zeroed first, so header[0], groups and any entry fields that were not decoded
    // stay 0.
    std::uint32_t ok = ReadO3Header(channel, SensorMapO3Log, log);
    for (std::uint8_t e = 0; e < SENSOR_MAP_LOG_ENTRIES; ++e) {
        SensorMemLogEntry& entry = log->entry[e];
        for (std::uint8_t k = 0; k < kO3Fields; ++k) {
            // EntryRow places entry e's field k after the 3 header rows, in blocks of 14 fields.
            // Fields 0 and 1 become the entry's date and time.
            ok &= DecodeEntryField(channel, EntryRow(SensorMapO3Log, kO3Header, kO3Fields, e, k), k,
                                   &entry);
        }
        entry.date = static_cast<std::uint16_t>(entry.integer[0]);
        entry.time = static_cast<std::uint16_t>(entry.integer[1]);
        // An entry whose field 3 is invalid has its date and time zeroed in the record. With
        // only_when_set false, it is also zeroed in the cache on every read.
        if (IsInvalid(entry.value[3])) {
            ClearO3Entry(channel, &entry, EntryRow(SensorMapO3Log, kO3Header, kO3Fields, e, 0),
                         EntryRow(SensorMapO3Log, kO3Header, kO3Fields, e, 1), false);
        }
    }
    return ok;
}

void SENSOR_MEM_StoreO3Log(std::uint8_t channel, const SensorMemLogRecord& log) {
    // Uses the 14-field item map with no per-field scaling.
    StoreLog(channel, log, SENSOR_MAP_LOG_ENTRIES, kO3LogItems, kO3Fields, nullptr);
}

std::uint32_t SENSOR_MEM_ReadO3Log(std::uint8_t channel) {
    SensorMemLogRecord log;
    // Nothing is stored when any header row or any entry field failed to decode.
    if (SENSOR_MEM_ReadO3LogInto(channel, &log) == 0)
        return 0;
    SENSOR_MEM_StoreO3Log(channel, log);
    return 1;
}

std::uint32_t SENSOR_MEM_ReadO3LogBInto(std::uint8_t channel, SensorMemLogRecord* log) {
    if (log == nullptr)
        return 0;
    *log = {};
    std::uint32_t ok = ReadO3Header(channel, SensorMapO3LogB, log);
    for (std::uint8_t e = 0; e < SENSOR_MAP_O3B_ENTRIES; ++e) {
        SensorMemLogEntry& entry = log->entry[e];
        for (std::uint8_t k = 0; k < kO3BFields; ++k) {
            ok &= DecodeEntryField(channel, EntryRow(SensorMapO3LogB, kO3Header, kO3BFields, e, k),
                                   k, &entry);
        }
        entry.date = static_cast<std::uint16_t>(entry.integer[0]);
        entry.time = static_cast<std::uint16_t>(entry.integer[1]);
        // Log B passes only_when_set true, so entries already at date and time 0 do not write the
        // cache again.
        if (IsInvalid(entry.value[3])) {
            ClearO3Entry(channel, &entry, EntryRow(SensorMapO3LogB, kO3Header, kO3BFields, e, 0),
                         EntryRow(SensorMapO3LogB, kO3Header, kO3BFields, e, 1), true);
        }
    }
    for (std::uint8_t g = 0; g < SENSOR_MAP_O3B_GROUPS; ++g) {
        std::uint32_t active = 0;
        // Each group's active flag sits four rows after the previous group's, starting at
        // SENSOR_MAP_O3B_FIRST_GROUP_ROW. A nonzero flag sets bit g, e.g. groups 1 and 2 active
        // give 0b110.
        ok &= DecodeRowInteger(channel, SensorMapO3LogB[SENSOR_MAP_O3B_FIRST_GROUP_ROW + 4 * g],
                               &active);
        if (active != 0)
            log->groups = static_cast<std::uint16_t>(log->groups | 1u << g);
    }
    return ok;
}

void SENSOR_MEM_StoreO3LogB(std::uint8_t channel, const SensorMemLogRecord& log) {
    StoreLog(channel, log, SENSOR_MAP_O3B_ENTRIES, kO3BLogItems, kO3BFields, nullptr);
    std::uint8_t first = 0;
    // Finds the lowest set group bit: groups 0b0110 give 1. With no bit set, first stays 0, the
    // same as group 0 alone.
    for (std::uint8_t g = 0; g < SENSOR_MAP_O3B_GROUPS; ++g) {
        if ((log.groups & 1u << g) != 0) {
            first = g;
            break;
        }
    }
    // Information byte 15 receives that index on every store.
    SetInfoB(15, channel, first);
}

std::uint32_t SENSOR_MEM_ReadO3LogB(std::uint8_t channel) {
    SensorMemLogRecord log;
    if (SENSOR_MEM_ReadO3LogBInto(channel, &log) == 0)
        return 0;
    SENSOR_MEM_StoreO3LogB(channel, log);
    return 1;
}

std::uint32_t SENSOR_MEM_LoadO3Cal(std::uint8_t channel) {
    return LoadO3CalWith(channel, false);
}

std::uint32_t SENSOR_MEM_LoadO3CalB(std::uint8_t channel) {
    return LoadO3CalWith(channel, true);
}

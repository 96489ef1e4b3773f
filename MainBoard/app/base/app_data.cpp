/*
 * Keeps the device-data blocks, per-channel records for the config, sensor, sensor-info and
 * measurement blocks plus one calibration-context record, and gives typed access to them through
 * item ids. An id carries the block in its top byte and the type in the next. A numeric id carries
 * its item index in the low 16 bits and is routed through a per-block table of accessor rows
 * (RowOf, then the row's set or get). A string id carries a list number and a string number in the
 * low bytes, and PlaceOf turns them into an offset and length inside the block's text area.
 * APP_DATA_Initialize sets every record and its tag, and the clear functions reset parts of a
 * channel while keeping settings.
 */
#include "app_data.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace {

constexpr std::size_t kMaxStringsInList = 20;
constexpr std::uint8_t kStringListCount = 11;
// The measurement record has no text member, so its four-byte string area is borrowed from the
// upper half of its eight byte items; ClearChannel therefore zeroes only bytes 0-3.
constexpr std::size_t kMeaStringAreaOffset = 4;  // block 4's text lies in its byte items 4-7

// Records of blocks 0-3: tag word, then the typed areas in this order.
template <std::size_t Floats, std::size_t Words, std::size_t Halves, std::size_t Bytes,
          std::size_t Text>
struct TypedRecord {
    // Holds the block constant the record belongs to, set by Initialize and kept by every clear.
    std::uint32_t tag;
    float f32[Floats];
    std::uint32_t u32[Words];
    std::uint16_t u16[Halves];
    std::uint8_t u8[Bytes];
    char text[Text];
};
using ConfigRecord = TypedRecord<60, 1, 28, 40, 1>;
using SensorRecordDd = TypedRecord<71, 6, 23, 78, 92>;
using CalContextRecord = TypedRecord<39, 11, 8, 27, 47>;
using SensorInfoRecord = TypedRecord<161, 7, 38, 30, 176>;

struct MeasurementRecord {
    std::uint32_t tag;
    // The type numbers in these comments are the row positions in kMeasurementRows, which the
    // static_assert below checks against the row order.
    float value[10];               // type 0
    std::uint32_t unit[20];        // type 5
    std::uint32_t u32[10];         // type 3
    std::uint16_t u16[4];          // type 2
    std::uint8_t status[10];       // type 4
    std::uint8_t u8[8];            // type 1; bytes 4-7 are the block's string area
    std::uint8_t avg_mode[4];      // type 6
    std::uint8_t unit_changed[4];  // type 7
    std::uint8_t avg_depth[6];     // type 8
    std::uint32_t unit_reset[10];  // type 9
};

// A list of string lengths; a string starts where the lengths before it in its list end, so every
// list of a block places its strings from the start of the block's string area.
struct DataStringTable {
    std::uint8_t table;
    std::uint8_t block;
    std::uint8_t count;
    // Only the first count entries are used; the rest stay 0 from Lengths.
    std::array<std::uint8_t, kMaxStringsInList> lengths;
};

ConfigRecord g_config[DD_CHANNEL_COUNT];
SensorRecordDd g_sensor[DD_CHANNEL_COUNT];
CalContextRecord g_calcontext[1];
SensorInfoRecord g_sensorinfo[DD_CHANNEL_COUNT];
MeasurementRecord g_measurement[DD_CHANNEL_COUNT];

// The record of channel; a one-record block ignores the channel.
template <auto& Records>
auto* RecordOf(std::uint8_t channel) {
    // The array extent of the block's record array decides, at compile time, whether the channel
    // is checked or ignored.
    constexpr std::size_t kRecords = std::extent_v<std::remove_reference_t<decltype(Records)>>;
    if constexpr (kRecords == 1) {
        return &Records[0];
    } else {
        return channel < kRecords ? &Records[channel] : nullptr;
    }
}

template <auto& Records, auto Member>
void* Locate(std::uint16_t index, std::uint8_t channel) {
    auto* record = RecordOf<Records>(channel);
    // The bound is the extent of the addressed member array, so an index past one typed area
    // returns none instead of reaching the next.
    if (record == nullptr || index >= std::size(record->*Member)) {
        return nullptr;
    }
    return &(record->*Member)[index];
}

template <auto& Records, auto Member>
using ItemOf = std::remove_reference_t<decltype((Records[0].*Member)[0])>;

template <auto& Records, auto Member>
std::uint8_t SetItem(std::uint16_t index, std::uint8_t channel, const void* value,
                     std::size_t value_size) {
    // The item width comes from the member's element type: 4 for f32 and u32, 2 for u16, 1 for u8.
    constexpr std::size_t kWidth = sizeof(ItemOf<Records, Member>);
    void* item = Locate<Records, Member>(index, channel);
    // A caller buffer smaller than the item is refused with 0, and nothing is written; a larger
    // one is accepted and only the item's width is copied.
    if (item == nullptr || value == nullptr || value_size < kWidth) {
        return 0;
    }
    // The value is copied through memcpy, so the caller's buffer needs no particular alignment.
    std::memcpy(item, value, kWidth);
    return 1;
}

template <auto& Records, auto Member>
std::uint8_t GetItem(std::uint16_t index, std::uint8_t channel, void* value,
                     std::size_t value_size) {
    constexpr std::size_t kWidth = sizeof(ItemOf<Records, Member>);
    const void* item = Locate<Records, Member>(index, channel);
    if (item == nullptr || value == nullptr || value_size < kWidth) {
        return 0;
    }
    std::memcpy(value, item, kWidth);
    return 1;
}

template <auto& Records, auto Member>
constexpr DataAccessorRow Row(std::uint8_t type) {
    using Area = std::remove_reference_t<decltype(Records[0].*Member)>;
    // Each row binds one typed area: its type number, item width, item count (the array extent)
    // and the instantiated set and get functions.
    return DataAccessorRow{.type = type,
                           .width = sizeof(ItemOf<Records, Member>),
                           .count = static_cast<std::uint16_t>(std::extent_v<Area>),
                           .set = SetItem<Records, Member>,
                           .get = GetItem<Records, Member>};
}

// Rows of a block of types 0-3, in type order.
template <auto& Records>
constexpr std::array<DataAccessorRow, 4> TypedRows() {
    using Record = std::remove_reference_t<decltype(Records[0])>;
    // The block's typed areas get types 0-3 in this order: float, byte, 16-bit, 32-bit. The
    // static_assert below proves DD_TYPE_FLOAT..DD_TYPE_U32 are 0..3, because RowOf indexes these
    // rows by the type byte directly.
    return {{Row<Records, &Record::f32>(DD_TYPE_FLOAT), Row<Records, &Record::u8>(DD_TYPE_BYTE),
             Row<Records, &Record::u16>(DD_TYPE_U16), Row<Records, &Record::u32>(DD_TYPE_U32)}};
}

constexpr auto kConfigRows = TypedRows<g_config>();
constexpr auto kSensorRows = TypedRows<g_sensor>();
constexpr auto kCalContextRows = TypedRows<g_calcontext>();
constexpr auto kSensorInfoRows = TypedRows<g_sensorinfo>();
// All ten measurement areas are reachable by type 0-9; the order must follow the type numbers,
// because RowOf indexes by type.
constexpr std::array<DataAccessorRow, 10> kMeasurementRows{{
    Row<g_measurement, &MeasurementRecord::value>(0),
    Row<g_measurement, &MeasurementRecord::u8>(1),
    Row<g_measurement, &MeasurementRecord::u16>(2),
    Row<g_measurement, &MeasurementRecord::u32>(3),
    Row<g_measurement, &MeasurementRecord::status>(4),
    Row<g_measurement, &MeasurementRecord::unit>(5),
    Row<g_measurement, &MeasurementRecord::avg_mode>(6),
    Row<g_measurement, &MeasurementRecord::unit_changed>(7),
    Row<g_measurement, &MeasurementRecord::avg_depth>(8),
    Row<g_measurement, &MeasurementRecord::unit_reset>(9),
}};

template <std::size_t N>
constexpr bool RowsInTypeOrder(const std::array<DataAccessorRow, N>& rows) {
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].type != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInTypeOrder(kConfigRows) && RowsInTypeOrder(kSensorRows) &&
              RowsInTypeOrder(kCalContextRows) && RowsInTypeOrder(kSensorInfoRows) &&
              RowsInTypeOrder(kMeasurementRows));

constexpr std::array<std::uint8_t, kMaxStringsInList> Lengths(
    std::initializer_list<std::uint8_t> leading, std::size_t repeat, std::uint8_t length) {
    std::array<std::uint8_t, kMaxStringsInList> lengths{};
    std::size_t i = 0;
    for (std::uint8_t l : leading) {
        lengths[i++] = l;
    }
    for (std::size_t r = 0; r < repeat; ++r) {
        lengths[i++] = length;
    }
    return lengths;
}

// Each list's number must equal its position, which StringTablesFit checks. Table 9 totals
// 7+8+5+9x8 = 92 bytes, the whole area allowed for block 1.
constexpr std::array<DataStringTable, kStringListCount> kStringTables{{
    {.table = 0, .block = 3, .count = 2, .lengths = Lengths({}, 2, 8)},
    {.table = 1, .block = 3, .count = 7, .lengths = Lengths({}, 7, 8)},
    {.table = 2, .block = 2, .count = 7, .lengths = Lengths({8, 8, 5, 8, 5, 8, 5}, 0, 0)},
    {.table = 3, .block = 3, .count = 20, .lengths = Lengths({}, 20, 8)},
    {.table = 4, .block = 3, .count = 6, .lengths = Lengths({}, 6, 8)},
    {.table = 5, .block = 3, .count = 7, .lengths = Lengths({}, 7, 8)},
    {.table = 6, .block = 1, .count = 2, .lengths = Lengths({7, 7}, 0, 0)},
    {.table = 7, .block = 3, .count = 6, .lengths = Lengths({}, 6, 8)},
    {.table = 8, .block = 3, .count = 6, .lengths = Lengths({}, 6, 8)},
    {.table = 9, .block = 1, .count = 12, .lengths = Lengths({7, 8, 5}, 9, 8)},
    {.table = 10, .block = 3, .count = 8, .lengths = Lengths({}, 8, 8)},
}};

constexpr std::size_t StringAreaSize(std::uint8_t block) {
    switch (block) {
        case DD_BLOCK_CONFIG:
            return sizeof(ConfigRecord::text);
        case DD_BLOCK_SENSOR:
            return sizeof(SensorRecordDd::text);
        case DD_BLOCK_CALCONTEXT:
            return sizeof(CalContextRecord::text);
        case DD_BLOCK_SENSORINFO:
            return sizeof(SensorInfoRecord::text);
        case DD_BLOCK_MEASUREMENT:
            // Eight byte items minus the four in front of the string area leaves four bytes.
            return sizeof(MeasurementRecord::u8) - kMeaStringAreaOffset;
        default:
            return 0;
    }
}

constexpr bool StringTablesFit() {
    for (std::size_t i = 0; i < kStringTables.size(); ++i) {
        const DataStringTable& t = kStringTables[i];
        std::size_t total = 0;
        for (std::size_t s = 0; s < t.count; ++s) {
            total += t.lengths[s];
        }
        // Fails the build when a list is out of place, has more than 20 strings, or has lengths
        // that sum past its block's string area.
        if (t.table != i || t.count > kMaxStringsInList || total > StringAreaSize(t.block)) {
            return false;
        }
    }
    return true;
}
static_assert(StringTablesFit(), "string lists in table order and inside their block's area");
static_assert(StringAreaSize(DD_BLOCK_SENSOR) == 92 && StringAreaSize(DD_BLOCK_SENSORINFO) == 176);

// Place of a string item inside its block's string area.
struct StringPlace {
    std::size_t offset;
    // Length 0 is also how every lookup failure is reported, so callers test only this field.
    std::size_t length;  // 0: no such string item
};

StringPlace PlaceOf(DataItemId id);
const DataAccessorRow* RowOf(DataItemId id);
template <typename Record>
void ClearFrom(Record& record, std::size_t floats, std::size_t halves, std::size_t bytes);

}  // namespace

std::span<const DataAccessorRow> APP_DATA_GetAccessors(std::uint8_t block) {
    switch (block) {
        case DD_BLOCK_CONFIG:
            // The spans view constexpr arrays of static storage, so they stay valid after return.
            // An unknown block gives an empty span, which makes RowOf return none.
            return kConfigRows;
        case DD_BLOCK_SENSOR:
            return kSensorRows;
        case DD_BLOCK_CALCONTEXT:
            return kCalContextRows;
        case DD_BLOCK_SENSORINFO:
            return kSensorInfoRows;
        case DD_BLOCK_MEASUREMENT:
            return kMeasurementRows;
        default:
            return {};
    }
}

std::uint8_t APP_DATA_Set(DataItemId id, std::uint8_t channel, const void* value,
                          std::size_t value_size) {
    const DataAccessorRow* row = RowOf(id);
    if (row == nullptr) {
        return 0;
    }
    // The low 16 bits of the id are the item index inside the typed area; bounds are checked by
    // the row's Locate.
    return row->set(static_cast<std::uint16_t>(id & 0xFFFF), channel, value, value_size);
}

std::uint8_t APP_DATA_Get(DataItemId id, std::uint8_t channel, void* value,
                          std::size_t value_size) {
    const DataAccessorRow* row = RowOf(id);
    if (row == nullptr) {
        return 0;
    }
    return row->get(static_cast<std::uint16_t>(id & 0xFFFF), channel, value, value_size);
}

std::size_t APP_DATA_StringLength(DataItemId id) {
    return PlaceOf(id).length;
}

std::uint8_t APP_DATA_SetString(DataItemId id, std::uint8_t channel, const char* text) {
    const StringPlace place = PlaceOf(id);
    const std::span<char> area =
        APP_DATA_GetStringArea(channel, static_cast<std::uint8_t>(id >> 24));
    if (place.length == 0 || area.empty() || text == nullptr) {
        return 0;
    }
    char* target = area.data() + place.offset;
    std::size_t copied = 0;
    while (copied < place.length && text[copied] != '\0') {
        target[copied] = text[copied];
        ++copied;
    }
    // A text that fills the whole place is stored without a terminator, so readers must stop at
    // the place's length, as GetString does.
    if (copied < place.length) {
        target[copied] = '\0';
    }
    return 1;
}

std::size_t APP_DATA_GetString(DataItemId id, std::uint8_t channel, char* buffer,
                               std::size_t buffer_size) {
    const StringPlace place = PlaceOf(id);
    const std::span<char> area =
        APP_DATA_GetStringArea(channel, static_cast<std::uint8_t>(id >> 24));
    if (place.length == 0 || area.empty() || buffer == nullptr || buffer_size == 0) {
        return 0;
    }
    const char* source = area.data() + place.offset;
    // One byte of the buffer is kept for the terminator. For example, a buffer of 5 with a string
    // place of 8 copies at most 4 characters.
    const std::size_t limit = std::min(place.length, buffer_size - 1);
    std::size_t copied = 0;
    while (copied < limit && source[copied] != '\0') {
        buffer[copied] = source[copied];
        ++copied;
    }
    // The result is always terminated when anything was accepted, and the return value is the
    // number of characters copied, without the terminator.
    buffer[copied] = '\0';
    return copied;
}

std::span<char> APP_DATA_GetStringArea(std::uint8_t channel, std::uint8_t block) {
    switch (block) {
        case DD_BLOCK_CONFIG:
            return channel < DD_CHANNEL_COUNT ? std::span<char>(g_config[channel].text)
                                              : std::span<char>();
        case DD_BLOCK_SENSOR:
            return channel < DD_CHANNEL_COUNT ? std::span<char>(g_sensor[channel].text)
                                              : std::span<char>();
        case DD_BLOCK_CALCONTEXT:
            // The calibration context has a single record, so the channel is not checked here.
            return std::span<char>(g_calcontext[0].text);
        case DD_BLOCK_SENSORINFO:
            return channel < DD_CHANNEL_COUNT ? std::span<char>(g_sensorinfo[channel].text)
                                              : std::span<char>();
        case DD_BLOCK_MEASUREMENT:
            if (channel >= DD_CHANNEL_COUNT) {
                return {};
            }
            // The measurement string area is the bytes after kMeaStringAreaOffset in the u8 items,
            // viewed as chars.
            return std::span<char>(
                reinterpret_cast<char*>(g_measurement[channel].u8) + kMeaStringAreaOffset,
                StringAreaSize(DD_BLOCK_MEASUREMENT));
        default:
            return {};
    }
}

void APP_DATA_Initialize() {
    for (std::uint8_t channel = 0; channel < DD_CHANNEL_COUNT; ++channel) {
        // Value-initialising each record zeroes every area and text; only the tag is set.
        g_config[channel] = ConfigRecord{.tag = DD_BLOCK_CONFIG};
        g_sensor[channel] = SensorRecordDd{.tag = DD_BLOCK_SENSOR};
        g_sensorinfo[channel] = SensorInfoRecord{.tag = DD_BLOCK_SENSORINFO};
        MeasurementRecord& measurement = g_measurement[channel];
        measurement = MeasurementRecord{.tag = DD_BLOCK_MEASUREMENT};
        // Every slot starts as invalid, with its unit-changed and unit-reset markers raised.
        for (std::size_t slot = 0; slot < DD_MEA_SLOT_COUNT; ++slot) {
            measurement.status[slot] = MEA_STATUS_INVALID;
            measurement.unit_changed[slot] = 1;
            measurement.unit_reset[slot] = 1;
        }
    }
    g_calcontext[0] = CalContextRecord{.tag = DD_BLOCK_CALCONTEXT};
}

// Returns 0 for a channel out of range and changes nothing; otherwise clears the channel's
// measured values and the sensor blocks' upper items, and returns 1.
std::uint8_t APP_DATA_ClearChannel(std::uint8_t channel) {
    if (channel >= DD_CHANNEL_COUNT) {
        return 0;
    }
    MeasurementRecord& measurement = g_measurement[channel];
    // Values, the status, the lower four byte items, and the 16- and 32-bit items are cleared. The
    // unit, averaging and unit-marker areas and the string bytes 4-7 keep their contents.
    std::fill(std::begin(measurement.value), std::end(measurement.value), 0.0f);
    std::fill(std::begin(measurement.status), std::end(measurement.status), MEA_STATUS_INVALID);
    std::fill(measurement.u8, measurement.u8 + kMeaStringAreaOffset, 0);
    std::fill(std::begin(measurement.u16), std::end(measurement.u16), 0);
    std::fill(std::begin(measurement.u32), std::end(measurement.u32), 0);
    // The lower items of the sensor blocks hold settings that outlive the sensor.
    ClearFrom(g_sensor[channel], 24, 9, 24);
    ClearFrom(g_sensorinfo[channel], 36, 6, 10);
    return 1;
}

void APP_DATA_ClearCalContext() {
    // Resets the whole record, text included, keeping only the tag.
    g_calcontext[0] = CalContextRecord{.tag = DD_BLOCK_CALCONTEXT};
}

namespace {

StringPlace PlaceOf(DataItemId id) {
    const std::uint8_t block = static_cast<std::uint8_t>(id >> 24);
    const std::uint8_t type = static_cast<std::uint8_t>(id >> 16);
    const std::uint8_t table = static_cast<std::uint8_t>(id >> 8);
    const std::uint8_t string = static_cast<std::uint8_t>(id);
    // Only string-type ids of blocks numbered below DD_BLOCK_MEASUREMENT, with a known list, are
    // accepted; the list must also belong to the id's block.
    if (id > DD_ITEM_ID_LAST || block >= DD_BLOCK_MEASUREMENT || type != DD_TYPE_STRING ||
        table >= kStringTables.size()) {
        return {};
    }
    const DataStringTable& list = kStringTables[table];
    if (list.block != block || string >= list.count) {
        return {};
    }
    std::size_t offset = 0;
    // The offset is the sum of the lengths before the string. For example, table 2 string 3 starts
    // at 8+8+5 = 21 and is 8 long.
    for (std::size_t i = 0; i < string; ++i) {
        offset += list.lengths[i];
    }
    return {.offset = offset, .length = list.lengths[string]};
}

// The accessor row of a non-string item id, or none.
const DataAccessorRow* RowOf(DataItemId id) {
    if (id > DD_ITEM_ID_LAST) {
        return nullptr;
    }
    const std::uint8_t block = static_cast<std::uint8_t>(id >> 24);
    const std::uint8_t type = static_cast<std::uint8_t>(id >> 16);
    const std::span<const DataAccessorRow> rows = APP_DATA_GetAccessors(block);
    // The type byte indexes the block's rows directly; a type past the last row gives none.
    return type < rows.size() ? &rows[type] : nullptr;
}

template <typename Record>
void ClearFrom(Record& record, std::size_t floats, std::size_t halves, std::size_t bytes) {
    // Items below the given counts are kept in each area. The 32-bit words are always cleared in
    // full, and the text is left alone.
    std::fill(std::begin(record.f32) + floats, std::end(record.f32), 0.0f);
    std::fill(std::begin(record.u32), std::end(record.u32), 0);
    std::fill(std::begin(record.u16) + halves, std::end(record.u16), 0);
    std::fill(std::begin(record.u8) + bytes, std::end(record.u8), 0);
}

}  // namespace

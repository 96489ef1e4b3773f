/*
 * Maps numbered parameters to byte ranges in the RAM records of the EEPROM image and copies values
 * in and out of them. BuildTable fills the table at compile time: first the seven byte-string rows
 * from a fixed list, then one four-byte float row after another starting at record 5. The
 * static_asserts pin the rows where the float sets begin and end. Locate turns a row and an
 * element into a position in ee.records, and every getter and setter goes through it. Setters also
 * mark the touched record dirty; getters do not. The float wrappers convert between a float and
 * four little-endian bytes around the byte setter and getter.
 */
#include "slave_param.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::size_t kFirstFloatRecord = 5;
constexpr std::size_t kFloatSize = 4;

// Records 8 and 20 take six floats and every other float record four, so the 100 float rows end at
// record 28, offset 12, as the asserts below check.
constexpr std::size_t FloatsInRecord(std::size_t record) {
    return record == 8 || record == 20 ? 6 : 4;
}

constexpr std::array<SlaveParamRow, SLAVE_PARAM_ROW_COUNT> BuildTable() {
    std::array<SlaveParamRow, SLAVE_PARAM_ROW_COUNT> table{};
    const SlaveParamRow strings[] = {
        {.type = SLAVE_PARAM_BYTES, .record = 0, .offset = 6, .length = 2},
        {.type = SLAVE_PARAM_BYTES, .record = 0, .offset = 10, .length = 1},
        {.type = SLAVE_PARAM_BYTES, .record = 0, .offset = 13, .length = 1},
        {.type = SLAVE_PARAM_BYTES, .record = 1, .offset = 0, .length = 17},
        {.type = SLAVE_PARAM_BYTES, .record = 2, .offset = 0, .length = 11},
        {.type = SLAVE_PARAM_BYTES, .record = 3, .offset = 0, .length = 12},
        {.type = SLAVE_PARAM_BYTES, .record = 4, .offset = 0, .length = 12},
    };
    std::size_t row = 0;
    for (const SlaveParamRow& string_row : strings) {
        table[row++] = string_row;
    }
    std::size_t record = kFirstFloatRecord;
    std::size_t slot = 0;
    for (; row < SLAVE_PARAM_ROW_COUNT; ++row) {
        table[row] = {.type = SLAVE_PARAM_FLOAT,
                      .record = static_cast<std::uint8_t>(record),
                      .offset = static_cast<std::uint8_t>(slot * kFloatSize),
                      .length = kFloatSize};
        // slot counts floats within the current record and wraps to the next record when it
        // reaches the record's count. So row 7 is record 5 offset 0, row 19 is record 8 offset 0,
        // and row 24 is record 8 offset 20.
        if (++slot == FloatsInRecord(record)) {
            slot = 0;
            ++record;
        }
    }
    for (std::size_t i = 0; i < SLAVE_PARAM_ROW_COUNT; ++i) {
        table[i].id = static_cast<std::uint16_t>(i + 1 < SLAVE_PARAM_ROW_COUNT ? i + 1 : 0);
    }
    return table;
}

constexpr std::array<SlaveParamRow, SLAVE_PARAM_ROW_COUNT> kTable = BuildTable();
static_assert(kTable[56].record == 16 && kTable[56].offset == 12);
static_assert(kTable[57].record == 17 && kTable[57].offset == 0);
static_assert(kTable[106].record == 28 && kTable[106].offset == 12);

// Offset of the element in the RAM records, or nothing when it does not fit the record's data.
bool Locate(std::uint16_t row, std::uint8_t element, std::size_t* at, std::size_t* length) {
    if (row >= SLAVE_PARAM_ROW_COUNT) {
        return false;
    }
    const SlaveParamRow& entry = kTable[row];
    // Example: row 7 (offset 0, length 4) with element 2 gives in_record 8, while
    // SLAVE_PARAM_WHOLE keeps the row's own offset.
    const std::size_t in_record =
        entry.offset + (element == SLAVE_PARAM_WHOLE ? 0 : std::size_t{element} * entry.length);
    // The bound is the record's data size, not the row's width, so an element may reach into the
    // bytes of later rows in the same record.
    if (in_record + entry.length > SLAVE_EE_DATA_SIZE) {
        return false;
    }
    *at = std::size_t{entry.record} * SLAVE_EE_RECORD_SIZE + in_record;
    *length = entry.length;
    return true;
}

}  // namespace

const std::array<SlaveParamRow, SLAVE_PARAM_ROW_COUNT> SlaveParamTable = kTable;

std::uint8_t SLAVE_PARAM_Set(SlaveEeprom& ee, std::uint16_t row, std::uint8_t element,
                             std::span<const std::uint8_t> source) {
    std::size_t at = 0;
    std::size_t length = 0;
    if (!Locate(row, element, &at, &length) || source.size() < length) {
        return 0;
    }
    std::copy_n(source.begin(), length, ee.records.begin() + static_cast<std::ptrdiff_t>(at));
    SLAVE_EE_MarkDirty(ee, kTable[row].record);
    return 1;
}

std::uint8_t SLAVE_PARAM_Get(const SlaveEeprom& ee, std::uint16_t row, std::uint8_t element,
                             std::span<std::uint8_t> destination) {
    std::size_t at = 0;
    std::size_t length = 0;
    if (!Locate(row, element, &at, &length) || destination.size() < length) {
        return 0;
    }
    std::copy_n(ee.records.begin() + static_cast<std::ptrdiff_t>(at), length, destination.begin());
    return 1;
}

std::uint8_t SLAVE_PARAM_SetFloat(SlaveEeprom& ee, std::uint16_t row, float value) {
    if (row >= SLAVE_PARAM_ROW_COUNT || kTable[row].type != SLAVE_PARAM_FLOAT) {
        return 0;
    }
    // Example: 1.0f has bits 0x3F800000 and is stored as the bytes 00 00 80 3F.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint8_t bytes[kFloatSize] = {
        static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
        static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    return SLAVE_PARAM_Set(ee, row, SLAVE_PARAM_WHOLE, bytes);
}

std::uint8_t SLAVE_PARAM_GetFloat(const SlaveEeprom& ee, std::uint16_t row, float* value) {
    std::uint8_t bytes[kFloatSize] = {};
    if (value == nullptr || row >= SLAVE_PARAM_ROW_COUNT || kTable[row].type != SLAVE_PARAM_FLOAT ||
        SLAVE_PARAM_Get(ee, row, SLAVE_PARAM_WHOLE, bytes) == 0) {
        return 0;
    }
    const std::uint32_t bits = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                               std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    *value = std::bit_cast<float>(bits);
    return 1;
}

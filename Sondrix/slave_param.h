// The sensor board's parameter table: 107 rows, each naming a record, an offset and a length in
// the RAM records of the EEPROM image (slave_ee.h), and the getter and setter over them.
//
// Rows 0-6 are byte strings: 0 the mark "TU" of an initialised image (record 0, offset 6), 1 and 2
// two board bytes (record 0, offsets 10 and 13), 3 the serial (record 1, 17 bytes), 4 the product
// number (record 2, 11 bytes), 5 the firmware version (record 3, 12 bytes), 6 the hardware
// revision (record 4, 12 bytes). Rows 7-106 are floats of 4 bytes filled record by record from
// record 5: records 8 and 20 hold six floats, the others four. Rows 7-56 are records 5-16 (set 0),
// rows 57-106 records 17-28 (set 1); a row of set 1 is the row of set 0 plus 50.
//
// Floats are stored little-endian, as the board's processor keeps them in memory, so that the
// records and their checks are those of a real board's image. Worker thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "slave_ee.h"

enum SlaveParamType : std::uint8_t {
    SLAVE_PARAM_FLOAT = 0,
    SLAVE_PARAM_BYTES = 1,
    SLAVE_PARAM_U16 = 2,
    SLAVE_PARAM_U32 = 3,
};

struct SlaveParamRow {
    std::uint8_t type;
    std::uint8_t record;
    std::uint8_t offset;
    std::uint8_t length;
    std::uint8_t check;  // 0: none (no row uses another kind)
    float minimum;       // unused: 0 in every row
    float maximum;
    std::uint16_t id;  // row + 1 (0 in the last row); not used by the board
};

inline constexpr std::size_t SLAVE_PARAM_ROW_COUNT = 107;
// The element that addresses a row's whole value.
inline constexpr std::uint8_t SLAVE_PARAM_WHOLE = 255;

inline constexpr std::uint16_t SLAVE_PARAM_ROW_MARK = 0;
inline constexpr std::uint16_t SLAVE_PARAM_ROW_SERIAL = 3;
inline constexpr std::uint16_t SLAVE_PARAM_ROW_PRODUCT = 4;
inline constexpr std::uint16_t SLAVE_PARAM_ROW_VERSION = 5;
inline constexpr std::uint16_t SLAVE_PARAM_ROW_REVISION = 6;
inline constexpr std::uint16_t SLAVE_PARAM_ROW_FIRST_FLOAT = 7;
inline constexpr std::uint16_t SLAVE_PARAM_SET_ROWS = 50;  // row of set 1 = row of set 0 + 50

extern const std::array<SlaveParamRow, SLAVE_PARAM_ROW_COUNT> SlaveParamTable;

// SLAVE_PARAM_Set: copies the row's length in bytes from source into the RAM record at the row's
// offset (plus element x length unless element is SLAVE_PARAM_WHOLE) and marks the record dirty.
// No clamping: every row's limits are 0. Result 1; 0 with nothing changed when row is beyond the
// table, source is shorter than the row's length, or the element lies outside the record's data.
std::uint8_t SLAVE_PARAM_Set(SlaveEeprom& ee, std::uint16_t row, std::uint8_t element,
                             std::span<const std::uint8_t> source);
// SLAVE_PARAM_Get: copies the row's length in bytes out of the RAM record into destination.
// Result 1, or 0 with nothing written for the reasons of SLAVE_PARAM_Set.
std::uint8_t SLAVE_PARAM_Get(const SlaveEeprom& ee, std::uint16_t row, std::uint8_t element,
                             std::span<std::uint8_t> destination);

// A float row's value through the setter or getter (little-endian bytes). Result as above; also
// 0 for a row that is not a float row (Get then leaves *value unchanged).
std::uint8_t SLAVE_PARAM_SetFloat(SlaveEeprom& ee, std::uint16_t row, float value);
std::uint8_t SLAVE_PARAM_GetFloat(const SlaveEeprom& ee, std::uint16_t row, float* value);

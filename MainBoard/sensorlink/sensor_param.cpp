/*
 * Moves single fields between a command's data and the data dictionary, and maps pH calibration
 * methods to method codes and text ids. Both field functions decode or fetch into a zeroed local
 * staging buffer first. They write the caller's offset, value and (on reading) the dictionary item
 * only after the codec call succeeds, so a refused field leaves these as they were. The method
 * mapping rests on two constant tables: a point-mode-by-method grid of codes and a code-indexed
 * list of text ids.
 */
#include "sensor_param.h"

#include <array>
#include <cstring>

namespace {

// One byte more than the longest byte field, so that a string item always finds a zero.
using Staging = std::array<char, SENSOR_FIELD_STAGING_SIZE + 1>;

struct MethodText {
    std::uint8_t code;
    std::uint16_t text_id;
};
// Row i must hold code i, which the static_assert below checks together with the count of 14, so
// SENSOR_PhCalMethodTextId can index by code without a search.
constexpr MethodText kMethodTexts[] = {
    {0, 1912}, {1, 1913}, {2, 1914}, {3, 1915},  {4, 1916},  {5, 1917},  {6, 1918},
    {7, 1919}, {8, 1920}, {9, 1921}, {10, 1922}, {11, 1923}, {12, 1926}, {13, 1927},
};
static_assert([] {
    for (std::size_t i = 0; i < std::size(kMethodTexts); ++i) {
        if (kMethodTexts[i].code != i) {
            return false;
        }
    }
    return std::size(kMethodTexts) == 14;
}());

// Method code by point mode (rows) and method (columns) after ORP and process ORP.
constexpr std::uint8_t kNo = SENSOR_PH_CAL_NO_METHOD;
// Columns 4 and 6 are never read, because SENSOR_PhCalMethodCode answers ORP and process ORP
// before the lookup; beyond point mode 0 only automatic and manual have codes. Example: manual (1)
// with three linear (2) reads row 2, column 1, giving code 5.
constexpr std::uint8_t kMethodCodes[4][8] = {
    {0, 3, 10, 6, kNo, 9, kNo, 11},
    {1, 4, kNo, kNo, kNo, kNo, kNo, kNo},
    {2, 5, kNo, kNo, kNo, kNo, kNo, kNo},
    {12, 13, kNo, kNo, kNo, kNo, kNo, kNo},
};

}  // namespace

std::uint8_t SENSOR_ReadFieldToParam(std::uint8_t channel, DataItemId item, std::uint8_t type,
                                     void* value, std::size_t value_size, const std::uint8_t* data,
                                     std::size_t data_size, std::uint16_t* offset,
                                     std::uint8_t length) {
    if (offset == nullptr) {
        return 0;
    }
    std::uint16_t at = *offset;
    if (type == SENSOR_FIELD_BYTES) {
        // The codec is given one byte less than the buffer holds, so the last zero always ends the
        // string that APP_DATA_SetString receives; value must hold length bytes.
        Staging staging{};
        if (value == nullptr || value_size < length ||
            SENSOR_ReadField(type, staging.data(), SENSOR_FIELD_STAGING_SIZE, data, data_size, &at,
                             length) == 0) {
            return 0;
        }
        APP_DATA_SetString(item, channel, staging.data());
        std::memcpy(value, staging.data(), length);
    } else {
        std::array<std::uint8_t, 4> decoded{};
        const std::size_t width = SENSOR_FieldWidth(type, length);
        if (value == nullptr || value_size < width ||
            SENSOR_ReadField(type, decoded.data(), decoded.size(), data, data_size, &at, length) ==
                0) {
            return 0;
        }
        APP_DATA_Set(item, channel, decoded.data(), width);
        std::memcpy(value, decoded.data(), width);
    }
    *offset = at;
    return 1;
}

std::uint8_t SENSOR_WriteFieldFromParam(std::uint8_t channel, DataItemId item, std::uint8_t type,
                                        void* value, std::size_t value_size, std::uint8_t* buffer,
                                        std::size_t buffer_size, std::uint16_t* offset,
                                        std::uint8_t length) {
    // The offset is read only when present, so a null offset falls into the shared refusal below.
    // A byte field over the staging size is refused before APP_DATA_GetString asks for length + 1
    // bytes that would not fit.
    std::uint16_t at = offset != nullptr ? *offset : 0;
    const std::size_t width = SENSOR_FieldWidth(type, length);
    if (offset == nullptr || value == nullptr || value_size < width ||
        (type == SENSOR_FIELD_BYTES && length > SENSOR_FIELD_STAGING_SIZE)) {
        return 0;
    }
    Staging staging{};
    if (type == SENSOR_FIELD_BYTES) {
        APP_DATA_GetString(item, channel, staging.data(), std::size_t{length} + 1);
    } else if (width != 0) {
        APP_DATA_Get(item, channel, staging.data(), width);
    }
    if (SENSOR_WriteField(type, staging.data(), staging.size(), buffer, buffer_size, &at, length) ==
        0) {
        return 0;
    }
    std::memcpy(value, staging.data(), width);
    *offset = at;
    return 1;
}

// ORP (4) and process ORP (6) give codes 7 and 8 whatever the point mode; any other method or
// point mode outside the grid gives SENSOR_PH_CAL_NO_METHOD.
std::uint8_t SENSOR_PhCalMethodCode(std::uint8_t method, std::uint8_t point_mode) {
    if (method == 4) {
        return 7;
    }
    if (method == 6) {
        return 8;
    }
    if (method >= 8 || point_mode >= 4) {
        return SENSOR_PH_CAL_NO_METHOD;
    }
    return kMethodCodes[point_mode][method];
}

std::uint16_t SENSOR_PhCalMethodTextId(std::uint8_t code) {
    return code < std::size(kMethodTexts) ? kMethodTexts[code].text_id : 0;
}

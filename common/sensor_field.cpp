/*
 * Codes one big-endian field at a time at a 16-bit offset the caller owns. SENSOR_ReadField and
 * SENSOR_WriteField both get the width from SENSOR_FieldWidth. Each refuses a bad call in one
 * combined test, covering type, pointers, value size and FieldFits, before it touches memory. They
 * then convert between host values and most-significant-first bytes through ReadBigEndian or
 * WriteBigEndian and add the width to the offset. Floats travel as their 32-bit pattern, so F32
 * and U32 share the same byte handling.
 */
#include "sensor_field.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

std::uint32_t ReadBigEndian(const std::uint8_t* bytes, std::size_t width);
void WriteBigEndian(std::uint32_t value, std::uint8_t* bytes, std::size_t width);
bool FieldFits(std::size_t at, std::size_t width, std::size_t size);

}  // namespace

// F32 and U32 share the 4-byte width. A byte field's width is its length, so a length of 0 gives
// width 0: such a call codes nothing, leaves the offset as it is and still returns 1.
std::size_t SENSOR_FieldWidth(std::uint8_t type, std::uint8_t length) {
    switch (type) {
        case SENSOR_FIELD_F32:
        case SENSOR_FIELD_U32:
            return 4;
        case SENSOR_FIELD_U8:
            return 1;
        case SENSOR_FIELD_U16:
            return 2;
        case SENSOR_FIELD_BYTES:
            return length;
        default:
            return 0;
    }
}

std::uint8_t SENSOR_ReadField(std::uint8_t type, void* value, std::size_t value_size,
                              const std::uint8_t* data, std::size_t data_size,
                              std::uint16_t* offset, std::uint8_t length) {
    const std::size_t width = SENSOR_FieldWidth(type, length);
    // An unknown type gives width 0, which FieldFits accepts, so the type bound has to be tested
    // on its own.
    if (type > SENSOR_FIELD_BYTES || value == nullptr || data == nullptr || offset == nullptr ||
        value_size < width || !FieldFits(*offset, width, data_size) ||
        (type == SENSOR_FIELD_BYTES && length > SENSOR_FIELD_STAGING_SIZE)) {
        return 0;
    }
    const std::uint8_t* at = data + *offset;
    switch (type) {
        case SENSOR_FIELD_F32: {
            // The four bytes are assembled most significant first and reinterpreted bit for bit,
            // so 3F 80 00 00 gives 1.0f.
            const float number = std::bit_cast<float>(ReadBigEndian(at, 4));
            std::memcpy(value, &number, sizeof number);
            break;
        }
        case SENSOR_FIELD_U8:
            std::memcpy(value, at, 1);
            break;
        case SENSOR_FIELD_U16: {
            const auto number = static_cast<std::uint16_t>(ReadBigEndian(at, 2));
            std::memcpy(value, &number, sizeof number);
            break;
        }
        case SENSOR_FIELD_U32: {
            const std::uint32_t number = ReadBigEndian(at, 4);
            std::memcpy(value, &number, sizeof number);
            break;
        }
        default: {
            // The staging array is zeroed and holds 40 bytes; the length test above keeps both
            // copies within it.
            std::array<std::uint8_t, SENSOR_FIELD_STAGING_SIZE> staging{};
            std::memcpy(staging.data(), at, length);
            std::memcpy(value, staging.data(), length);
            break;
        }
    }
    *offset = static_cast<std::uint16_t>(*offset + width);
    return 1;
}

std::uint8_t SENSOR_WriteField(std::uint8_t type, const void* value, std::size_t value_size,
                               std::uint8_t* buffer, std::size_t buffer_size, std::uint16_t* offset,
                               std::uint8_t length) {
    const std::size_t width = SENSOR_FieldWidth(type, length);
    if (type > SENSOR_FIELD_BYTES || value == nullptr || buffer == nullptr || offset == nullptr ||
        value_size < width || !FieldFits(*offset, width, buffer_size)) {
        return 0;
    }
    std::uint8_t* at = buffer + *offset;
    switch (type) {
        case SENSOR_FIELD_F32: {
            float number;
            std::memcpy(&number, value, sizeof number);
            WriteBigEndian(std::bit_cast<std::uint32_t>(number), at, 4);
            break;
        }
        case SENSOR_FIELD_U8:
            std::memcpy(at, value, 1);
            break;
        case SENSOR_FIELD_U16: {
            std::uint16_t number;
            std::memcpy(&number, value, sizeof number);
            WriteBigEndian(number, at, 2);
            break;
        }
        case SENSOR_FIELD_U32: {
            std::uint32_t number;
            std::memcpy(&number, value, sizeof number);
            WriteBigEndian(number, at, 4);
            break;
        }
        default:
            // memmove lets value overlap the target bytes. Unlike reading, a byte field has no
            // 40-byte limit here.
            std::memmove(at, value, length);
            break;
    }
    *offset = static_cast<std::uint16_t>(*offset + width);
    return 1;
}

namespace {

// Builds the value most significant byte first, so {0x12, 0x34} with width 2 gives 0x1234; callers
// pass width 2 or 4.
std::uint32_t ReadBigEndian(const std::uint8_t* bytes, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// Fills bytes from the last one backwards, taking the low 8 bits each time, so 0x1234 with width 2
// gives {0x12, 0x34}; bits above width bytes are dropped.
void WriteBigEndian(std::uint32_t value, std::uint8_t* bytes, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) {
        bytes[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

bool FieldFits(std::size_t at, std::size_t width, std::size_t size) {
    // Compares width with the room left after at instead of computing at + width, so a large
    // offset cannot wrap around; at 10 with width 4 and size 13 fails because only 3 bytes remain.
    return at <= size && width <= size - at;
}

}  // namespace

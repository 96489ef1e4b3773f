// Big-endian field codec of the digital sensors' byte layouts: command data, board-message
// payloads, packed blocks. A layout is an ordered list of fields coded at a running 16-bit offset
// that the caller owns; each call codes one field at the offset and advances it by the field's
// width. Shared by the main board and the sensor board. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

enum SensorFieldType : std::uint8_t {
    SENSOR_FIELD_F32 = 0,    // IEEE 754 single, most significant byte first (4 bytes)
    SENSOR_FIELD_U8 = 1,     // one byte
    SENSOR_FIELD_U16 = 2,    // unsigned, most significant byte first
    SENSOR_FIELD_U32 = 3,    // unsigned, most significant byte first
    SENSOR_FIELD_BYTES = 4,  // length bytes copied unchanged; texts are not terminated
};

// Byte fields that pass through a staging buffer are at most this long.
inline constexpr std::size_t SENSOR_FIELD_STAGING_SIZE = 40;

// Width in bytes of a field of type on the wire (length for byte fields); 0 for an unknown type.
std::size_t SENSOR_FieldWidth(std::uint8_t type, std::uint8_t length);

// Decodes the field of type at data[*offset] (data_size bytes, the caller's) into value (a float,
// std::uint8_t, std::uint16_t or std::uint32_t, or length bytes; value_size bytes, the caller's)
// and advances *offset by its width (modulo 65,536). Byte fields pass through a zeroed 40-byte
// staging buffer, so length is at most 40. Result 1, or 0 with nothing written and the offset
// unchanged: an unknown type, a missing pointer, a field running past data_size, a value_size
// below the field's width, or a byte field longer than 40.
std::uint8_t SENSOR_ReadField(std::uint8_t type, void* value, std::size_t value_size,
                              const std::uint8_t* data, std::size_t data_size,
                              std::uint16_t* offset, std::uint8_t length);

// Encodes value (as for SENSOR_ReadField; a byte field copies length bytes straight from value)
// at buffer[*offset] (buffer_size bytes, the caller's) and advances *offset. Result 1, or 0 with
// nothing written and the offset unchanged, for the reasons of SENSOR_ReadField (a byte field
// may be up to 255 bytes here).
std::uint8_t SENSOR_WriteField(std::uint8_t type, const void* value, std::size_t value_size,
                               std::uint8_t* buffer, std::size_t buffer_size, std::uint16_t* offset,
                               std::uint8_t length);

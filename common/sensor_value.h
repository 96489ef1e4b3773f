// Value codec of the memory-page sensors: typed values packed at any bit of a byte buffer (a
// 32-byte sensor memory page, or a packed data block), and the page check byte. Bit p of a buffer
// is bit p mod 8 of byte p / 8; a field of n bits at position p holds value bit k in buffer bit
// p + k, so multi-byte values are little-endian. Shared by the main board's page cache and the
// sensor-image builder; no state. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// A sensor memory page; all but pages 14, 16, 64 and 65 carry a check byte in byte 0 that makes
// the page's 32 bytes sum to 0 modulo 256.
inline constexpr std::size_t SENSOR_MEM_PAGE_SIZE = 32;
// The longest field in bits, and the longest text in characters.
inline constexpr std::uint8_t SENSOR_VALUE_MAX_BITS = 128;
inline constexpr std::size_t SENSOR_VALUE_MAX_TEXT = 16;
// Kind 1: a raw value of all ones decodes to this and clears the valid flag; values from
// SENSOR_VALUE_INVALID_FROM up encode to all ones.
inline constexpr float SENSOR_VALUE_INVALID = 1e20f;
inline constexpr float SENSOR_VALUE_INVALID_FROM = 9.9e19f;

// Value kinds; the program type of each (float, unsigned integer of a width, text).
enum SensorValueKind : std::uint8_t {
    SENSOR_KIND_SCALED = 1,    // float = raw * scale + offset; all ones: invalid
    SENSOR_KIND_UNSIGNED = 2,  // 8-, 16- or 32-bit integer by bit length (up to 8, 16, above)
    SENSOR_KIND_BYTE = 3,      // 8-bit integer
    SENSOR_KIND_SIGNED16 = 4,  // float = signed 16-bit raw * scale + offset
    SENSOR_KIND_SWAPPED = 5,   // float whose 16-bit halves are stored swapped
    SENSOR_KIND_FLOAT = 6,     // float bit pattern
    SENSOR_KIND_TEXT = 7,      // 7-bit characters, a '/' ends the text
    SENSOR_KIND_PATTERN = 8,   // 32-bit integer holding a bit pattern
    SENSOR_KIND_WIDE = 9,      // 8-, 16-, 32- or 64-bit integer by bit length
};

// One field within a buffer: kind, first bit, bit count, and the scale and offset of kinds 1
// and 4.
struct SensorBitField {
    std::uint8_t kind;
    std::uint16_t bit_position;
    std::uint8_t bit_length;
    float scale;
    float offset;
};

// One field of sensor memory as the record tables give it. limit is recorded, not coded.
struct SensorFieldDescriptor {
    std::uint8_t index;
    std::uint8_t kind;
    std::uint8_t page;
    std::uint8_t bit_position;
    std::uint8_t bit_length;
    float scale;
    float offset;
    float limit;
};

// The descriptor's field within its page.
constexpr SensorBitField SENSOR_VALUE_FieldOf(const SensorFieldDescriptor& field) {
    return {field.kind, field.bit_position, field.bit_length, field.scale, field.offset};
}

// Bytes of the program value of a field: 4 for kinds 1, 4, 5, 6, 8; 1, 2 or 4 for kind 2 and 1,
// 2, 4 or 8 for kind 9 by bit length; 1 for kind 3; characters + 1 (ceil(n / 7) + 1) for kind 7.
// 0 for another kind.
std::size_t SENSOR_VALUE_Width(std::uint8_t kind, std::uint8_t bit_length);

// Decodes field from bytes (bytes_size, the caller's) into value (value_size, at least
// SENSOR_VALUE_Width). *valid (optional) is set to 1, and to 0 for an invalid kind-1 field, which
// decodes to 1e20. Result 1, or 0 with value and *valid untouched for an unknown kind, a bit
// length of 0 or above 128, a field running past bytes_size, a missing pointer or a short value.
std::uint8_t SENSOR_VALUE_Decode(const SensorBitField& field, const std::uint8_t* bytes,
                                 std::size_t bytes_size, void* value, std::size_t value_size,
                                 std::uint32_t* valid);

// Encodes value (value_size bytes; a kind-7 text is read up to its zero, value_size or
// floor(n / 7) characters) into the field's bits of bytes; every other bit keeps its value.
// Float to integer: kind 1 (value - offset) / scale + 0.5 truncated through a saturated 64-bit
// integer (not a number gives 0), low n bits kept; kind 4 (value - offset) / scale rounded half
// away from zero and saturated to -32768..32767. Results as SENSOR_VALUE_Decode; on 0 nothing
// is written. The page check byte is not touched (see SENSOR_VALUE_EncodePage).
std::uint8_t SENSOR_VALUE_Encode(const SensorBitField& field, std::uint8_t* bytes,
                                 std::size_t bytes_size, const void* value, std::size_t value_size);

// The kind-7 text of bit_length bits from bits (one entry 0 or 1 per bit, bits_size entries):
// ceil(n / 7) characters of 7 bits, least significant bit first, up to a '/' (not kept), then a
// zero. destination holds destination_size bytes (at least characters + 1). Result 1, or 0 with
// nothing written when bits_size or destination_size is short, or bit_length is above 112.
std::uint8_t SENSOR_MEM_DecodeText(const std::uint8_t* bits, std::size_t bits_size,
                                   char* destination, std::size_t destination_size,
                                   std::uint8_t bit_length);

// True when page carries a check byte (all pages but 14, 16, 64 and 65).
bool SENSOR_VALUE_PageHasCheck(std::uint16_t page);
// The check byte of a page: (256 - (sum of bytes 1-31) mod 256) mod 256.
std::uint8_t SENSOR_VALUE_CheckByte(const std::uint8_t (&bytes)[SENSOR_MEM_PAGE_SIZE]);
// True when page needs no check or its 32 bytes sum to 0 modulo 256.
bool SENSOR_VALUE_PageIsValid(std::uint16_t page,
                              const std::uint8_t (&bytes)[SENSOR_MEM_PAGE_SIZE]);

// Page form: decodes descriptor's field from the 32 bytes of its page; 0 (value untouched) also
// when the page fails its check.
std::uint8_t SENSOR_VALUE_DecodePage(const SensorFieldDescriptor& descriptor,
                                     const std::uint8_t (&bytes)[SENSOR_MEM_PAGE_SIZE], void* value,
                                     std::size_t value_size, std::uint32_t* valid);
// Page form: encodes into the page's bytes and rewrites the check byte of a checked page. Result
// 0 with nothing written when the page fails its check before, or for SENSOR_VALUE_Encode's
// reasons.
std::uint8_t SENSOR_VALUE_EncodePage(const SensorFieldDescriptor& descriptor,
                                     std::uint8_t (&bytes)[SENSOR_MEM_PAGE_SIZE], const void* value,
                                     std::size_t value_size);

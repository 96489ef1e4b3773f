/*
 * Decodes and encodes bit fields packed lowest bit first in byte buffers. The raw bits can become
 * a scaled float, a plain or half-swapped float, a host-order integer or a 7-bit text. Each
 * direction first checks the field with FieldIsUsable and then works through a zeroed scratch
 * buffer. Decoding has ExtractBits copy the field's bits out before the kind interprets them.
 * Encoding builds the bits by kind, and InsertBits writes exactly bit_length of them, leaving
 * neighbouring bits untouched. The page wrappers add a check byte at byte 0 for pages that carry
 * one: it is verified before decoding or encoding and recomputed after encoding.
 */
#include "sensor_value.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// Integer kinds are copied through memcpy as the low bytes of a 64-bit word, which holds the
// value's low bits only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "integers are copied in host order");

namespace {

constexpr std::size_t kValueBytes = SENSOR_VALUE_MAX_BITS / 8;
constexpr std::uint8_t kCharBits = 7;
// A decoded text stops at the first '/' character, which is not copied.
constexpr char kTextEnd = '/';

using ValueBytes = std::array<std::uint8_t, kValueBytes>;

bool FieldIsUsable(const SensorBitField& field, const void* bytes, std::size_t bytes_size,
                   const void* value, std::size_t value_size, std::size_t value_width);
ValueBytes ExtractBits(const std::uint8_t* bytes, std::uint16_t position, std::uint8_t length);
void InsertBits(std::uint8_t* bytes, std::uint16_t position, std::uint8_t length,
                const ValueBytes& value);
std::uint64_t LowWord(const ValueBytes& value);
ValueBytes FromWord(std::uint64_t word);
std::size_t IntegerWidth(std::uint8_t bit_length, bool wide);
std::int64_t SaturatedInteger(float value);
std::uint32_t SwapHalves(std::uint32_t pattern);
void StoreFloat(float number, void* value);
float LoadFloat(const void* value);

}  // namespace

std::size_t SENSOR_VALUE_Width(std::uint8_t kind, std::uint8_t bit_length) {
    switch (kind) {
        case SENSOR_KIND_SCALED:
        case SENSOR_KIND_SIGNED16:
        case SENSOR_KIND_SWAPPED:
        case SENSOR_KIND_FLOAT:
        case SENSOR_KIND_PATTERN:
            return 4;
        case SENSOR_KIND_UNSIGNED:
            return IntegerWidth(bit_length, false);
        case SENSOR_KIND_BYTE:
            return 1;
        case SENSOR_KIND_TEXT:
            // Texts take one byte per started 7-bit character plus a terminating zero: 56 bits
            // give 8 + 1 = 9 bytes, and 50 bits also give 8 + 1.
            return (bit_length + kCharBits - 1) / kCharBits + 1;
        case SENSOR_KIND_WIDE:
            return IntegerWidth(bit_length, true);
        default:
            return 0;
    }
}

// Checks the field, copies its bits into a zeroed scratch buffer and lets the kind decide how they
// become value. *valid is written only on success and is 0 only for a scaled field whose bits are
// all ones.
std::uint8_t SENSOR_VALUE_Decode(const SensorBitField& field, const std::uint8_t* bytes,
                                 std::size_t bytes_size, void* value, std::size_t value_size,
                                 std::uint32_t* valid) {
    if (!FieldIsUsable(field, bytes, bytes_size, value, value_size,
                       SENSOR_VALUE_Width(field.kind, field.bit_length))) {
        return 0;
    }
    const ValueBytes raw_bytes = ExtractBits(bytes, field.bit_position, field.bit_length);
    const std::uint64_t raw = LowWord(raw_bytes);
    std::uint32_t field_valid = 1;
    switch (field.kind) {
        case SENSOR_KIND_SCALED: {
            // This is a mask of bit_length ones; the test for 64 avoids a shift by 64, which is
            // undefined.
            const std::uint64_t all_ones =
                field.bit_length >= 64 ? ~0ull : (1ull << field.bit_length) - 1;
            if ((raw & all_ones) == all_ones) {
                StoreFloat(SENSOR_VALUE_INVALID, value);
                field_valid = 0;
            } else {
                // Only the low 32 bits of the raw value feed the scale: with scale 0.5 and offset
                // -20, a raw 100 gives 30.0.
                const float number = static_cast<float>(static_cast<std::uint32_t>(raw));
                StoreFloat(number * field.scale + field.offset, value);
            }
            break;
        }
        case SENSOR_KIND_SIGNED16: {
            // The low 16 bits are read as two's complement, so a raw 0xFFFE gives -2 before scale
            // and offset.
            const auto number = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw));
            StoreFloat(static_cast<float>(number) * field.scale + field.offset, value);
            break;
        }
        case SENSOR_KIND_SWAPPED:
            // The two 16-bit halves are exchanged before the pattern is read as a float, so a
            // stored 0x00003F80 becomes 0x3F800000, which is 1.0f.
            StoreFloat(std::bit_cast<float>(SwapHalves(static_cast<std::uint32_t>(raw))), value);
            break;
        case SENSOR_KIND_FLOAT:
            StoreFloat(std::bit_cast<float>(static_cast<std::uint32_t>(raw)), value);
            break;
        case SENSOR_KIND_TEXT: {
            std::array<std::uint8_t, SENSOR_VALUE_MAX_BITS> bits{};
            for (std::size_t k = 0; k < field.bit_length; ++k) {
                bits[k] = (raw_bytes[k / 8] >> (k % 8)) & 1;
            }
            // The field bits are spread one per byte, as SENSOR_MEM_DecodeText expects. Bits past
            // bit_length stay 0, which pads the last character when bit_length is not a multiple
            // of 7.
            if (SENSOR_MEM_DecodeText(bits.data(), bits.size(), static_cast<char*>(value),
                                      value_size, field.bit_length) == 0) {
                return 0;
            }
            break;
        }
        default: {
            // Integers: the low bytes of the raw value in the width of the kind.
            const std::size_t width = SENSOR_VALUE_Width(field.kind, field.bit_length);
            // Masks to the width of 1, 2, 4 or 8 bytes; width 8 is tested on its own because a
            // shift by 64 is undefined. PATTERN fields, with width 4, also land in this branch.
            const std::uint64_t number = width == 8 ? raw : raw & ((1ull << (8 * width)) - 1);
            std::memcpy(value, &number, width);
            break;
        }
    }
    if (valid != nullptr) {
        *valid = field_valid;
    }
    return 1;
}

// Builds the field's bits by kind in a zeroed scratch buffer, then writes exactly bit_length of
// them at bit_position; bits around the field keep their values.
std::uint8_t SENSOR_VALUE_Encode(const SensorBitField& field, std::uint8_t* bytes,
                                 std::size_t bytes_size, const void* value,
                                 std::size_t value_size) {
    // A text is read up to its zero, so one byte is enough.
    const std::size_t width = SENSOR_VALUE_Width(field.kind, field.bit_length);
    const std::size_t needed = field.kind == SENSOR_KIND_TEXT ? 1 : width;
    if (!FieldIsUsable(field, bytes, bytes_size, value, value_size, needed)) {
        return 0;
    }
    ValueBytes encoded{};
    switch (field.kind) {
        case SENSOR_KIND_SCALED: {
            const float number = LoadFloat(value);
            // Values at or above the threshold are stored as all ones, the pattern that Decode
            // reports as invalid.
            if (number >= SENSOR_VALUE_INVALID_FROM) {
                encoded.fill(0xFF);
            } else {
                // Adding 0.5 before truncation rounds halves up for non-negative results: 30 with
                // scale 0.5 and offset -20 gives 100.5, which is stored as 100.
                const float scaled = (number - field.offset) / field.scale + 0.5f;
                encoded = FromWord(static_cast<std::uint64_t>(SaturatedInteger(scaled)));
            }
            break;
        }
        case SENSOR_KIND_SIGNED16: {
            // Rounds half away from zero and clamps to the 16-bit signed range; only the 16-bit
            // two's-complement pattern is kept.
            const float scaled = std::round((LoadFloat(value) - field.offset) / field.scale);
            const std::int64_t number = std::min<std::int64_t>(
                std::max<std::int64_t>(SaturatedInteger(scaled), -32768), 32767);
            encoded = FromWord(static_cast<std::uint16_t>(number));
            break;
        }
        case SENSOR_KIND_SWAPPED:
            encoded = FromWord(SwapHalves(std::bit_cast<std::uint32_t>(LoadFloat(value))));
            break;
        case SENSOR_KIND_FLOAT:
            encoded = FromWord(std::bit_cast<std::uint32_t>(LoadFloat(value)));
            break;
        case SENSOR_KIND_TEXT: {
            const char* text = static_cast<const char*>(value);
            // Only whole characters are written: 50 bits take 7 characters, and the leftover bit
            // stays 0.
            const std::size_t characters = field.bit_length / kCharBits;
            bool ended = false;
            for (std::size_t i = 0; i < characters; ++i) {
                // Once the text's zero or the end of value_size is reached, every later character
                // is written as 0.
                ended = ended || i >= value_size || text[i] == '\0';
                const unsigned character = ended ? 0u : static_cast<unsigned char>(text[i]) & 0x7Fu;
                for (unsigned b = 0; b < kCharBits; ++b) {
                    const std::size_t k = i * kCharBits + b;
                    encoded[k / 8] |= static_cast<std::uint8_t>(((character >> b) & 1u) << (k % 8));
                }
            }
            break;
        }
        default: {
            std::uint64_t number = 0;
            // The integer is read in the kind's width into a zeroed word, so its upper bytes stay
            // 0.
            std::memcpy(&number, value, width);
            encoded = FromWord(number);
            break;
        }
    }
    InsertBits(bytes, field.bit_position, field.bit_length, encoded);
    return 1;
}

// Rebuilds each character from 7 stored bits, lowest first, up to the first '/', and always
// terminates the destination. It refuses before writing anything when a pointer is missing, when
// the text exceeds SENSOR_VALUE_MAX_TEXT characters or when either buffer is too small.
std::uint8_t SENSOR_MEM_DecodeText(const std::uint8_t* bits, std::size_t bits_size,
                                   char* destination, std::size_t destination_size,
                                   std::uint8_t bit_length) {
    const std::size_t characters = (bit_length + kCharBits - 1) / kCharBits;
    if (bits == nullptr || destination == nullptr || characters > SENSOR_VALUE_MAX_TEXT ||
        bits_size < characters * kCharBits || destination_size < characters + 1) {
        return 0;
    }
    std::size_t length = 0;
    for (std::size_t i = 0; i < characters; ++i) {
        unsigned character = 0;
        for (unsigned b = 0; b < kCharBits; ++b) {
            character |= (bits[i * kCharBits + b] & 1u) << b;
        }
        if (character == static_cast<unsigned>(kTextEnd)) {
            break;
        }
        destination[length++] = static_cast<char>(character);
    }
    destination[length] = '\0';
    return 1;
}

// Pages 14, 16, 64 and 65 carry no check byte; every other page does.
bool SENSOR_VALUE_PageHasCheck(std::uint16_t page) {
    return page != 14 && page != 16 && page != 64 && page != 65;
}

// Byte 0 holds the check: the negated sum of bytes 1 onward, modulo 256, so that all bytes add up
// to 0 modulo 256. A sum of 0x1234 gives 0xCC, since 0x34 + 0xCC = 0x100.
std::uint8_t SENSOR_VALUE_CheckByte(const std::uint8_t (&bytes)[SENSOR_MEM_PAGE_SIZE]) {
    unsigned sum = 0;
    for (std::size_t i = 1; i < SENSOR_MEM_PAGE_SIZE; ++i) {
        sum += bytes[i];
    }
    return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

bool SENSOR_VALUE_PageIsValid(std::uint16_t page,
                              const std::uint8_t (&bytes)[SENSOR_MEM_PAGE_SIZE]) {
    return !SENSOR_VALUE_PageHasCheck(page) || SENSOR_VALUE_CheckByte(bytes) == bytes[0];
}

// Refuses a page whose check byte does not match, before decoding the described field from it.
std::uint8_t SENSOR_VALUE_DecodePage(const SensorFieldDescriptor& descriptor,
                                     const std::uint8_t (&bytes)[SENSOR_MEM_PAGE_SIZE], void* value,
                                     std::size_t value_size, std::uint32_t* valid) {
    if (!SENSOR_VALUE_PageIsValid(descriptor.page, bytes)) {
        return 0;
    }
    return SENSOR_VALUE_Decode(SENSOR_VALUE_FieldOf(descriptor), bytes, SENSOR_MEM_PAGE_SIZE, value,
                               value_size, valid);
}

std::uint8_t SENSOR_VALUE_EncodePage(const SensorFieldDescriptor& descriptor,
                                     std::uint8_t (&bytes)[SENSOR_MEM_PAGE_SIZE], const void* value,
                                     std::size_t value_size) {
    // The stored check is verified before the page is changed, so a page whose check already fails
    // is never resealed with a fresh check.
    if (!SENSOR_VALUE_PageIsValid(descriptor.page, bytes) ||
        SENSOR_VALUE_Encode(SENSOR_VALUE_FieldOf(descriptor), bytes, SENSOR_MEM_PAGE_SIZE, value,
                            value_size) == 0) {
        return 0;
    }
    if (SENSOR_VALUE_PageHasCheck(descriptor.page)) {
        bytes[0] = SENSOR_VALUE_CheckByte(bytes);
    }
    return 1;
}

namespace {

bool FieldIsUsable(const SensorBitField& field, const void* bytes, std::size_t bytes_size,
                   const void* value, std::size_t value_size, std::size_t value_width) {
    // The sum is computed in size_t so that position plus length cannot wrap. The bytes needed are
    // rounded up: position 10 with length 12 ends at bit 22 and needs 3 bytes.
    const std::size_t end_bit = std::size_t{field.bit_position} + field.bit_length;
    const bool text_fits =
        field.kind != SENSOR_KIND_TEXT || field.bit_length <= SENSOR_VALUE_MAX_TEXT * kCharBits;
    return bytes != nullptr && value != nullptr && value_width != 0 && value_size >= value_width &&
           text_fits && field.bit_length != 0 && field.bit_length <= SENSOR_VALUE_MAX_BITS &&
           (end_bit + 7) / 8 <= bytes_size;
}

// Bit n of the buffer is bit n % 8 of byte n / 8. Field bit k lands in the same place of the
// scratch buffer, so position 10 starts at bit 2 of byte 1.
ValueBytes ExtractBits(const std::uint8_t* bytes, std::uint16_t position, std::uint8_t length) {
    ValueBytes value{};
    for (std::size_t k = 0; k < length; ++k) {
        const std::size_t bit = position + k;
        const unsigned set = (bytes[bit / 8] >> (bit % 8)) & 1u;
        value[k / 8] |= static_cast<std::uint8_t>(set << (k % 8));
    }
    return value;
}

// Sets or clears each of the length bits from the scratch buffer and leaves every other bit of
// bytes as it was.
void InsertBits(std::uint8_t* bytes, std::uint16_t position, std::uint8_t length,
                const ValueBytes& value) {
    for (std::size_t k = 0; k < length; ++k) {
        const std::size_t bit = position + k;
        const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
        if (((value[k / 8] >> (k % 8)) & 1u) != 0) {
            bytes[bit / 8] |= mask;
        } else {
            bytes[bit / 8] &= static_cast<std::uint8_t>(~mask);
        }
    }
}

// Reads the first 8 scratch bytes as a little-endian word, so field bits 0 to 63 become bits 0 to
// 63 of the result.
std::uint64_t LowWord(const ValueBytes& value) {
    std::uint64_t word = 0;
    for (std::size_t i = 8; i-- > 0;) {
        word = word << 8 | value[i];
    }
    return word;
}

ValueBytes FromWord(std::uint64_t word) {
    ValueBytes value{};
    for (std::size_t i = 0; i < 8; ++i) {
        value[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
    return value;
}

// Fields of up to 8 bits take 1 byte, up to 16 bits take 2, and longer fields take 4, except that
// a wide field above 32 bits takes 8.
std::size_t IntegerWidth(std::uint8_t bit_length, bool wide) {
    if (bit_length <= 8) {
        return 1;
    }
    if (bit_length <= 16) {
        return 2;
    }
    return wide && bit_length > 32 ? 8 : 4;
}

// Converting NaN or a float outside the int64 range is undefined, so NaN gives 0 and values beyond
// ±2^63 give the nearest limit before the cast.
std::int64_t SaturatedInteger(float value) {
    constexpr float kLimit = 9223372036854775808.0f;  // 2^63, exact in single precision
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value < -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

std::uint32_t SwapHalves(std::uint32_t pattern) {
    return pattern >> 16 | pattern << 16;
}

void StoreFloat(float number, void* value) {
    std::memcpy(value, &number, sizeof number);
}

float LoadFloat(const void* value) {
    float number;
    std::memcpy(&number, value, sizeof number);
    return number;
}

}  // namespace

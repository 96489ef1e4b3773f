// Value codec of the memory-page sensors: the known answers below were worked by hand from the
// bit numbering (bit p = bit p mod 8 of byte p / 8); round trips of every kind at many positions
// and lengths check that the codec touches the field's bits and no other.
#include "sensor_value.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Page = std::uint8_t[SENSOR_MEM_PAGE_SIZE];

// Each row decodes its bytes, then encodes a value into a copy of them.
struct Known {
    const char* what;
    // Rows use it as {kind, bit position, bit length, scale, offset}, a decoded number being raw x
    // scale + offset: 8 bits 0xFF with scale 1 and offset 2 give 257.
    SensorBitField field;
    std::vector<std::uint8_t> bytes;  // from byte 0 of the buffer
    // Kinds 5 and 6 read 32 bits as a float: kind 6 in the byte order a little-endian host stores
    // 1.0f (0x3F800000), kind 5 with the 16-bit halves swapped, so 0.5f arrives as 00 3F 00 00.
    float decoded;
    std::uint32_t valid;
    float encode;
    // In the 12-bit row, 0x123 puts its low nibble 3 into the high nibble of byte 5 (0xA5 becomes
    // 0x35) and 0x12 into byte 6, mirroring the decode of 0x3CA = 970.
    std::vector<std::uint8_t> encoded;
};

TEST(SensorValue, KnownFloatFields) {
    const float kNan = std::numeric_limits<float>::quiet_NaN();
    // A 16-bit kind 4 field is signed little-endian: 0xFE 0xFF is -2, x 0.125 = -0.25, and -0.1875
    // / 0.125 = -1.5 encodes as -2; it saturates at 0x7FFF and 0x8000, and kind 1 turns NaN into
    // 0.
    const Known kCases[] = {
        {"kind 1, 8 bits all ones", {1, 0, 8, 1.0f, 0.0f}, {0xFF}, 1e20f, 0, 9.9e19f, {0xFF}},
        {"kind 1, scale -0.002", {1, 0, 8, -0.002f, 0.0f}, {25}, -0.05f, 1, -0.05f, {25}},
        {"kind 4, scale 0.125; -1.5 rounds away from zero",
         {4, 0, 16, 0.125f, 0.0f},
         {0xFE, 0xFF},
         -0.25f,
         1,
         -0.1875f,
         {0xFE, 0xFF}},
        {"kind 1, 12 bits at byte 5 bit 4: the low nibble of byte 5 stays",
         {1, 44, 12, 1.0f, 0.0f},
         {0, 0, 0, 0, 0, 0xA5, 0x3C},
         970.0f,  // 0x3CA: high nibble of byte 5 low, byte 6 high
         1,
         0x123,
         {0, 0, 0, 0, 0, 0x35, 0x12}},
        {"kind 5, halves swapped",
         {5, 0, 32, 1, 0},
         {0x00, 0x3F, 0x00, 0x00},
         0.5f,
         1,
         0.5f,
         {0x00, 0x3F, 0x00, 0x00}},
        {"kind 6, pattern as is",
         {6, 0, 32, 1, 0},
         {0x00, 0x00, 0x80, 0x3F},
         1.0f,
         1,
         -2.0f,
         {0x00, 0x00, 0x00, 0xC0}},
        {"kind 4, 8 bits zero-extended", {4, 0, 8, 1.0f, 2.0f}, {0xFF}, 257.0f, 1, 257.0f, {0xFF}},
        {"kind 4 saturates high",
         {4, 0, 16, 1.0f, 0},
         {0xFF, 0x7F},
         32767.0f,
         1,
         40000.0f,
         {0xFF, 0x7F}},
        {"kind 4 saturates low",
         {4, 0, 16, 1.0f, 0},
         {0x00, 0x80},
         -32768.0f,
         1,
         -1e9f,
         {0x00, 0x80}},
        {"kind 1 keeps the low bits", {1, 0, 8, 1.0f, 0}, {0x34}, 52.0f, 1, 0x1234, {0x34}},
        {"kind 1, not a number encodes 0", {1, 0, 8, 1.0f, 0}, {0x55}, 85.0f, 1, kNan, {0x00}},
    };
    for (const Known& c : kCases) {
        SCOPED_TRACE(c.what);
        // Preset to values no row expects, so a Decode that skips writing them fails the checks.
        float value = -1;
        std::uint32_t valid = 7;
        ASSERT_EQ(SENSOR_VALUE_Decode(c.field, c.bytes.data(), c.bytes.size(), &value, sizeof value,
                                      &valid),
                  1);
        EXPECT_FLOAT_EQ(value, c.decoded);
        EXPECT_EQ(valid, c.valid);
        std::vector<std::uint8_t> bytes = c.bytes;
        ASSERT_EQ(
            SENSOR_VALUE_Encode(c.field, bytes.data(), bytes.size(), &c.encode, sizeof c.encode),
            1);
        EXPECT_EQ(bytes, c.encoded);
    }
}

// 'A' (0x41), 'B' (0x42), '/' and five 'Z' in 56 bits; the text ends at the slash.
TEST(SensorValue, TextEndsAtSlashAndEncodesZerosAfterItsEnd) {
    std::array<std::uint8_t, 7> bytes{};
    const std::string packed = "AB/ZZZZZ";
    // Packs character i, low bit first, into bits 7i to 7i + 6, eight characters filling all 56
    // bits.
    for (std::size_t i = 0; i < 8; ++i) {
        for (unsigned b = 0; b < 7; ++b) {
            const std::size_t k = i * 7 + b;
            bytes[k / 8] |= static_cast<std::uint8_t>(((packed[i] >> b) & 1) << (k % 8));
        }
    }
    const SensorBitField field{7, 0, 56, 1, 0};
    // Eight characters and a zero; filled with 'x' so text that Decode leaves unended shows.
    char text[9];
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(SENSOR_VALUE_Decode(field, bytes.data(), bytes.size(), text, sizeof text, nullptr),
              1);
    EXPECT_STREQ(text, "AB");

    // Size 3 holds "AB" and its zero: 'A' 0x41 fills bits 0-6 and 'B' 0x42 bits 7-13, so byte 1 is
    // 0x42 >> 1 = 0x21, and later characters encode as zero.
    ASSERT_EQ(SENSOR_VALUE_Encode(field, bytes.data(), bytes.size(), "AB", 3), 1);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 7>{0x41, 0x21, 0, 0, 0, 0, 0}));
    ASSERT_EQ(SENSOR_VALUE_Decode(field, bytes.data(), bytes.size(), text, sizeof text, nullptr),
              1);
    EXPECT_STREQ(text, "AB");  // the zero characters end it as a C string

    // Too small a destination for eight characters and the zero.
    EXPECT_EQ(SENSOR_VALUE_Decode(field, bytes.data(), bytes.size(), text, 8, nullptr), 0);
}

// Every kind at a spread of positions and lengths: encoding into a page leaves every bit outside
// the field as it was (on a zero page and on one of ones), and decoding gives the value back.
TEST(SensorValue, EveryKindRoundTripsAndTouchesOnlyItsBits) {
    struct Shape {
        std::uint8_t kind;
        std::uint8_t lengths[4];
    };
    // Kinds 4, 5, 6 and 8 are tried at one length each; kind 7 lengths are multiples of seven, up
    // to 16 characters.
    constexpr Shape kShapes[] = {
        {1, {1, 7, 12, 32}},   {2, {3, 8, 16, 32}},   {3, {1, 5, 8, 8}},
        {4, {16, 16, 16, 16}}, {5, {32, 32, 32, 32}}, {6, {32, 32, 32, 32}},
        {7, {7, 35, 56, 112}}, {8, {32, 32, 32, 32}}, {9, {9, 24, 40, 64}},
    };
    // At, just past and across byte edges; the farthest field ends at bit 212 of 256.
    constexpr std::uint16_t kPositions[] = {0, 1, 7, 8, 13, 61, 100};
    for (const Shape& shape : kShapes) {
        for (std::uint8_t length : shape.lengths) {
            for (std::uint16_t position : kPositions) {
                // A zero and an all-ones page, so both a stray set bit and a stray cleared bit
                // outside the field are caught.
                for (std::uint8_t background : {0x00, 0xFF}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "kind " << int{shape.kind} << " length " << int{length}
                                 << " at " << position << " on " << int{background});
                    const SensorBitField field{shape.kind, position, length, 0.5f, -10.0f};
                    std::array<std::uint8_t, 32> page;
                    page.fill(background);
                    // A value that the field can hold: raw 0x5A5A... cut to the length
                    // (kind 1 keeps below all ones).
                    std::array<std::uint8_t, 24> value{};
                    std::array<std::uint8_t, 24> back{};
                    const std::uint64_t raw =
                        0x1A2B3C4D5E6F7A8Bull & (length >= 64 ? ~0ull : (1ull << length) - 1);
                    switch (shape.kind) {
                        case 1: {
                            // The number that scale 0.5 and offset -10 encode back to raw >> 1;
                            // halving keeps raw below the all-ones pattern, which decodes as not
                            // valid.
                            const float number = static_cast<float>(raw >> 1) * 0.5f - 10.0f;
                            std::memcpy(value.data(), &number, 4);
                            break;
                        }
                        case 4: {
                            const float number =
                                static_cast<float>(static_cast<std::int16_t>(raw)) * 0.5f - 10.0f;
                            std::memcpy(value.data(), &number, 4);
                            break;
                        }
                        case 7:
                            // length / 7 characters; the zeroed rest of value ends the text, and
                            // Encode is given one byte more for that zero.
                            std::memcpy(value.data(), "K9-z.QRSTUVWXYZa", length / 7);
                            break;
                        default:
                            std::memcpy(value.data(), &raw, 8);
                            break;
                    }
                    // The byte size of the decoded value for this kind and length; Decode into
                    // back must match that many bytes.
                    const std::size_t width = SENSOR_VALUE_Width(shape.kind, length);
                    ASSERT_EQ(SENSOR_VALUE_Encode(field, page.data(), page.size(), value.data(),
                                                  shape.kind == 7 ? length / 7 + 1 : width),
                              1);
                    for (std::size_t bit = 0; bit < 256; ++bit) {
                        // Every bit of the page outside [position, position + length) must still
                        // equal the background.
                        if (bit < position || bit >= std::size_t{position} + length) {
                            ASSERT_EQ((page[bit / 8] >> (bit % 8)) & 1, background & 1)
                                << "bit " << bit;
                        }
                    }
                    std::uint32_t valid = 0;
                    ASSERT_EQ(SENSOR_VALUE_Decode(field, page.data(), page.size(), back.data(),
                                                  back.size(), &valid),
                              1);
                    EXPECT_EQ(valid, 1u);
                    EXPECT_EQ(0, std::memcmp(back.data(), value.data(), width));
                }
            }
        }
    }
}

TEST(SensorValue, RefusedFields) {
    std::array<std::uint8_t, 32> page{};
    page[3] = 0x77;
    float value = 3;
    std::uint32_t valid = 9;
    struct Case {
        const char* what;
        SensorBitField field;
        std::size_t value_size;
    };
    // Kinds outside 1-9, length 0, bits 250-281 past the page's 256, a 3-byte value for a float,
    // and 17 characters though 40 bytes would hold them.
    const Case kCases[] = {
        {"kind 0", {0, 0, 8, 1, 0}, 4},       {"kind 10", {10, 0, 8, 1, 0}, 4},
        {"length 0", {2, 0, 0, 1, 0}, 4},     {"past the buffer", {6, 250, 32, 1, 0}, 4},
        {"short value", {6, 0, 32, 1, 0}, 3}, {"text of 17 characters", {7, 0, 119, 1, 0}, 40},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::array<std::uint8_t, 40> buffer{};
        // The buffer carries the float 3 for Encode; a refused call must leave valid at 9 and page
        // byte 3 at 0x77.
        std::memcpy(buffer.data(), &value, 4);
        EXPECT_EQ(SENSOR_VALUE_Decode(c.field, page.data(), page.size(), buffer.data(),
                                      c.value_size, &valid),
                  0);
        EXPECT_EQ(valid, 9u);
        EXPECT_EQ(
            SENSOR_VALUE_Encode(c.field, page.data(), page.size(), buffer.data(), c.value_size), 0);
        EXPECT_EQ(page[3], 0x77);
    }
}

TEST(SensorValue, PageCheckByteRule) {
    struct Case {
        std::uint8_t page;
        bool checked;
    };
    constexpr Case kCases[] = {{0, true},  {3, true},   {14, false}, {15, true}, {16, false},
                               {33, true}, {64, false}, {65, false}, {66, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.page});
        EXPECT_EQ(SENSOR_VALUE_PageHasCheck(c.page), c.checked);
        Page bytes = {};
        // Byte 5 makes the page sum 0x10, not 0 mod 256, so a checked page is refused while an
        // unchecked one is not judged.
        bytes[5] = 0x10;
        const SensorFieldDescriptor descriptor{0, 2, c.page, 16, 8, 1, 0, 0};
        const std::uint8_t value = 0xC3;
        std::uint8_t back = 0;
        // A page whose bytes do not sum to 0 fails a checked page's decode and encode.
        EXPECT_EQ(SENSOR_VALUE_DecodePage(descriptor, bytes, &back, 1, nullptr), c.checked ? 0 : 1);
        EXPECT_EQ(SENSOR_VALUE_EncodePage(descriptor, bytes, &value, 1), c.checked ? 0 : 1);
        EXPECT_EQ(bytes[2], c.checked ? 0 : 0xC3);

        // Byte 0 is set so the page sums to 0 mod 256, after which even a checked page is valid.
        bytes[0] = SENSOR_VALUE_CheckByte(bytes);
        const std::uint8_t check_before = bytes[0];
        ASSERT_TRUE(SENSOR_VALUE_PageIsValid(c.page, bytes));
        const std::uint8_t other = 0x3C;
        // On a checked page Encode must update the check byte so the sum stays 0 mod 256; on an
        // unchecked one byte 0 is plain data and stays.
        ASSERT_EQ(SENSOR_VALUE_EncodePage(descriptor, bytes, &other, 1), 1);
        unsigned sum = 0;
        for (std::uint8_t b : bytes) {
            sum += b;
        }
        if (c.checked) {
            EXPECT_EQ(sum % 256, 0u);
        } else {
            EXPECT_EQ(bytes[0], check_before);  // all 32 bytes are data
        }
        ASSERT_EQ(SENSOR_VALUE_DecodePage(descriptor, bytes, &back, 1, nullptr), 1);
        EXPECT_EQ(back, 0x3C);
    }
}

}  // namespace

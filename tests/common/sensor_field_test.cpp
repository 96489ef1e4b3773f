// Big-endian field codec: known bytes, layout offsets, unknown types, and refusal of fields that
// run past the caller's buffer (buffers of exactly their size, so a read past the end trips the
// address sanitizer).
#include "sensor_field.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// 0x12 0x34 reads as 0x1234, high byte first, and 1.0f writes as its IEEE 754 single bytes 3F 80
// 00 00. Each call moves offset past the field.
TEST(SensorField, KnownBytes) {
    const std::uint8_t data[] = {0x12, 0x34};
    std::uint16_t value = 0;
    std::uint16_t offset = 0;
    ASSERT_EQ(
        SENSOR_ReadField(SENSOR_FIELD_U16, &value, sizeof value, data, sizeof data, &offset, 0), 1);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(offset, 2);

    std::array<std::uint8_t, 4> out{};
    const float one = 1.0f;
    offset = 0;
    ASSERT_EQ(
        SENSOR_WriteField(SENSOR_FIELD_F32, &one, sizeof one, out.data(), out.size(), &offset, 0),
        1);
    EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0x3F, 0x80, 0x00, 0x00}));
}

// A float, a byte, a 16-bit and a 32-bit integer and a 7-byte text: written, then read back
// with the offsets advancing by 4, 1, 2, 4 and 7.
TEST(SensorField, LayoutRoundTripAdvancesByEachWidth) {
    struct Field {
        std::uint8_t type;
        std::uint8_t length;
        std::uint16_t offset_after;
    };
    // Length is 0 for the fixed-width types, which take their width from the type; it gives the
    // count only for the byte field.
    constexpr Field kLayout[] = {{SENSOR_FIELD_F32, 0, 4},
                                 {SENSOR_FIELD_U8, 0, 5},
                                 {SENSOR_FIELD_U16, 0, 7},
                                 {SENSOR_FIELD_U32, 0, 11},
                                 {SENSOR_FIELD_BYTES, 7, 18}};
    const float f = -2.5f;
    const std::uint8_t b = 0xA7;
    const std::uint16_t h = 0xBEEF;
    const std::uint32_t w = 0x01020304;
    const char text[8] = "ABCDEFG";
    const void* values[] = {&f, &b, &h, &w, text};
    const std::size_t sizes[] = {4, 1, 2, 4, 7};

    // Exactly 18 bytes, the sum of the widths, so the last field must end on the buffer end.
    std::vector<std::uint8_t> buffer(18);
    std::uint16_t offset = 0;
    for (std::size_t i = 0; i < std::size(kLayout); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(SENSOR_WriteField(kLayout[i].type, values[i], sizes[i], buffer.data(),
                                    buffer.size(), &offset, kLayout[i].length),
                  1);
        EXPECT_EQ(offset, kLayout[i].offset_after);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 11, buffer.end()),
              std::vector<std::uint8_t>(text, text + 7));
    EXPECT_EQ(buffer[5], 0xBE);  // most significant byte first

    float f2 = 0;
    std::uint8_t b2 = 0;
    std::uint16_t h2 = 0;
    std::uint32_t w2 = 0;
    // Zero-filled with one byte more than is read, so the seven bytes read back stay terminated
    // for EXPECT_STREQ.
    char text2[8] = {};
    void* back[] = {&f2, &b2, &h2, &w2, text2};
    offset = 0;
    for (std::size_t i = 0; i < std::size(kLayout); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(SENSOR_ReadField(kLayout[i].type, back[i], sizes[i], buffer.data(), buffer.size(),
                                   &offset, kLayout[i].length),
                  1);
        EXPECT_EQ(offset, kLayout[i].offset_after);
    }
    EXPECT_EQ(f2, f);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(h2, h);
    EXPECT_EQ(w2, w);
    EXPECT_STREQ(text2, text);
}

// Both the reader and the writer must refuse each case without moving offset or touching the value
// (filled with 0xEE). The data, filled with 0x5A in a heap block of exactly data_size, must also
// stay unchanged.
TEST(SensorField, RefusedFieldsChangeNothing) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::size_t data_size;
        std::uint16_t offset;
        std::size_t value_size;
        std::uint8_t length;
    };
    // Worked bounds: a 32-bit field at offset 5 needs bytes 5 to 8 of an 8-byte buffer. A 7-byte
    // field at offset 2 would end at 9. Offset 9 is past the end, and 4 bytes do not fit a 3-byte
    // value.
    constexpr Case kCases[] = {
        {"unknown type 5", 5, 8, 0, 8, 1},
        {"32-bit field one byte short", SENSOR_FIELD_U32, 8, 5, 4, 0},
        {"offset past the end", SENSOR_FIELD_U8, 8, 9, 1, 0},
        {"16-bit into a one-byte value", SENSOR_FIELD_U16, 8, 0, 1, 0},
        {"bytes longer than the data", SENSOR_FIELD_BYTES, 8, 2, 40, 7},
        {"bytes into a short value", SENSOR_FIELD_BYTES, 8, 0, 3, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto data = std::make_unique<std::uint8_t[]>(c.data_size);
        std::memset(data.get(), 0x5A, c.data_size);
        std::array<std::uint8_t, 40> value;
        value.fill(0xEE);
        std::uint16_t offset = c.offset;
        EXPECT_EQ(SENSOR_ReadField(c.type, value.data(), c.value_size, data.get(), c.data_size,
                                   &offset, c.length),
                  0);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(value[0], 0xEE);
        // The write reuses offset, which the refused read had to leave at c.offset.
        EXPECT_EQ(SENSOR_WriteField(c.type, value.data(), c.value_size, data.get(), c.data_size,
                                    &offset, c.length),
                  0);
        EXPECT_EQ(offset, c.offset);
        for (std::size_t i = 0; i < c.data_size; ++i) {
            EXPECT_EQ(data[i], 0x5A);
        }
    }
}

// Reads pass through the 40-byte staging buffer; writes copy straight from the caller.
TEST(SensorField, ByteFieldsReadUpToTheStagingSize) {
    std::vector<std::uint8_t> data(64, 0x31);
    std::array<std::uint8_t, 64> value{};
    std::uint16_t offset = 0;
    // Forty bytes read from offset 0 leave offset at 40.
    EXPECT_EQ(SENSOR_ReadField(SENSOR_FIELD_BYTES, value.data(), value.size(), data.data(),
                               data.size(), &offset, 40),
              1);
    EXPECT_EQ(offset, 40);
    // This read starts at offset 40, where the first read left it.
    EXPECT_EQ(SENSOR_ReadField(SENSOR_FIELD_BYTES, value.data(), value.size(), data.data(),
                               data.size(), &offset, 41),
              0);
    // The write starts again from 0 and copies all 64 bytes, more than either read here.
    offset = 0;
    EXPECT_EQ(SENSOR_WriteField(SENSOR_FIELD_BYTES, value.data(), value.size(), data.data(),
                                data.size(), &offset, 64),
              1);
}

}  // namespace

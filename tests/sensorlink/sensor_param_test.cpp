// Field codec with the data dictionary, and the method code of a pH calibration.
#include "sensor_param.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// A 16-bit item and a float item of the sensor block, a string item of the sensor-information
// block.
constexpr DataItemId kU16Item = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 3);
// The float item sits in the same sensor block as kU16Item; only the type tag and the index
// differ.
constexpr DataItemId kFloatItem = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 30);
// The string item is a raw identifier. SevenByteTextArrivesFollowedByZeros first checks that its
// stored string can hold at least 8 characters.
constexpr DataItemId kTextItem = 0x3040701;

class SensorParam : public ::testing::Test {
  protected:
    // Resetting the data dictionary before each test matters because the channel-2 checks expect
    // untouched records still to read 0.
    void SetUp() override { APP_DATA_Initialize(); }
};

TEST_F(SensorParam, ReadStoresIntoTheItemAndTheCallersVariable) {
    // The field codec reads most significant byte first. 0x12,0x34 gives 0x1234, and
    // 0x40,0x20,0x00,0x00 is the IEEE-754 single 0x40200000, which is 2.5.
    const std::vector<std::uint8_t> data = {0x12, 0x34, 0x40, 0x20, 0x00, 0x00};
    std::uint16_t offset = 0;
    std::uint16_t half = 0;
    // The last argument is a byte length used by SENSOR_FIELD_BYTES and is 0 for fixed-size
    // fields. The shared offset advances by the field size: 0 to 2 here, then 2 to 6 after the
    // float.
    ASSERT_EQ(SENSOR_ReadFieldToParam(1, kU16Item, SENSOR_FIELD_U16, &half, sizeof half,
                                      data.data(), data.size(), &offset, 0),
              1);
    float number = 0;
    ASSERT_EQ(SENSOR_ReadFieldToParam(1, kFloatItem, SENSOR_FIELD_F32, &number, sizeof number,
                                      data.data(), data.size(), &offset, 0),
              1);
    EXPECT_EQ(offset, 6);
    EXPECT_EQ(half, 0x1234);
    EXPECT_EQ(number, 2.5f);
    std::uint16_t stored_half = 0;
    float stored_number = 0;
    // The readback goes to channel 1, the record named by the read above, so the value reached
    // both the dictionary and the caller.
    ASSERT_EQ(APP_DATA_Get(kU16Item, 1, &stored_half, sizeof stored_half), 1);
    ASSERT_EQ(APP_DATA_Get(kFloatItem, 1, &stored_number, sizeof stored_number), 1);
    EXPECT_EQ(stored_half, 0x1234);
    EXPECT_EQ(stored_number, 2.5f);

    // Channel 2 names no per-channel record: nothing is stored, the caller still gets the value.
    offset = 0;
    half = 0;
    ASSERT_EQ(SENSOR_ReadFieldToParam(2, kU16Item, SENSOR_FIELD_U16, &half, sizeof half,
                                      data.data(), data.size(), &offset, 0),
              1);
    EXPECT_EQ(half, 0x1234);
    // Channel 0 still holds its initial 0, so the channel-2 read did not fall back to another
    // record.
    ASSERT_EQ(APP_DATA_Get(kU16Item, 0, &stored_half, sizeof stored_half), 1);
    EXPECT_EQ(stored_half, 0);
}

TEST_F(SensorParam, SevenByteTextArrivesFollowedByZeros) {
    ASSERT_GE(APP_DATA_StringLength(kTextItem), 8u);
    // The slot is pre-filled with a longer text so the next check can show that a shorter read
    // replaces the whole string, not just its first bytes.
    ASSERT_EQ(APP_DATA_SetString(kTextItem, 0, "ZZZZZZZZZZZZZZZ"), 1);
    // The buffer has 8 bytes but the field length is 7. The trailing 'X' must stay unread, which
    // is why the offset ends at 7.
    const std::vector<std::uint8_t> data = {'S', 'N', '-', '4', '2', '0', '7', 'X'};
    std::uint16_t offset = 0;
    // It has no room for a terminator, so it is checked with memcmp rather than as a C string.
    char text[7];
    ASSERT_EQ(SENSOR_ReadFieldToParam(0, kTextItem, SENSOR_FIELD_BYTES, text, sizeof text,
                                      data.data(), data.size(), &offset, 7),
              1);
    EXPECT_EQ(offset, 7);
    EXPECT_EQ(std::memcmp(text, "SN-4207", 7), 0);
    char stored[32] = {};
    ASSERT_EQ(APP_DATA_GetString(kTextItem, 0, stored, sizeof stored), 7u);
    EXPECT_STREQ(stored, "SN-4207");  // the older, longer text is gone
}

TEST_F(SensorParam, WriteTakesTheItemOrZerosWhenRefused) {
    const std::uint16_t half = 0xBEEF;
    // The item is primed with 0xBEEF and the text with "ABC" so the writes below have known
    // sources to encode.
    ASSERT_EQ(APP_DATA_Set(kU16Item, 0, &half, sizeof half), 1);
    ASSERT_EQ(APP_DATA_SetString(kTextItem, 0, "ABC"), 1);
    std::array<std::uint8_t, 8> buffer;
    // The 0xEE fill marks bytes the writes never reach; buffer[7] keeps it because the fields end
    // at offset 7.
    buffer.fill(0xEE);
    std::uint16_t offset = 0;
    std::uint16_t value = 0;
    // A write both encodes the item into the buffer and hands its value back to the caller,
    // big-endian: 0xBE then 0xEF.
    ASSERT_EQ(SENSOR_WriteFieldFromParam(0, kU16Item, SENSOR_FIELD_U16, &value, sizeof value,
                                         buffer.data(), buffer.size(), &offset, 0),
              1);
    EXPECT_EQ(value, 0xBEEF);
    char text[5];
    // The 5-byte text field takes "ABC" and pads it with two zero bytes, moving the offset from 2
    // to 7.
    ASSERT_EQ(SENSOR_WriteFieldFromParam(0, kTextItem, SENSOR_FIELD_BYTES, text, sizeof text,
                                         buffer.data(), buffer.size(), &offset, 5),
              1);
    EXPECT_EQ(offset, 7);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 8>{0xBE, 0xEF, 'A', 'B', 'C', 0, 0, 0xEE}));

    // A field that does not fit the buffer is refused whole; a refused item encodes zeros.
    EXPECT_EQ(SENSOR_WriteFieldFromParam(0, kU16Item, SENSOR_FIELD_U16, &value, sizeof value,
                                         buffer.data(), buffer.size(), &offset, 0),
              0);
    EXPECT_EQ(offset, 7);
    offset = 0;
    // Channel 2 has no record, yet the call still succeeds. It writes zeros into both the buffer
    // and the caller's variable.
    ASSERT_EQ(SENSOR_WriteFieldFromParam(2, kU16Item, SENSOR_FIELD_U16, &value, sizeof value,
                                         buffer.data(), buffer.size(), &offset, 0),
              1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST(SensorPhCal, MethodCodesAndTexts) {
    struct Case {
        std::uint8_t method;
        std::uint8_t point_mode;
        std::uint8_t code;
    };
    // Each row maps a method and point mode to its expected code. The pairs that are not served in
    // these rows, including out-of-range bytes like 255, all give 16.
    constexpr Case kCases[] = {
        {1, 3, 13}, {5, 1, 16}, {4, 2, 7},  {6, 3, 8},  {0, 0, 0},  {1, 0, 3},      {2, 0, 10},
        {3, 0, 6},  {5, 0, 9},  {7, 0, 11}, {0, 1, 1},  {1, 1, 4},  {0, 2, 2},      {1, 2, 5},
        {0, 3, 12}, {2, 1, 16}, {8, 0, 16}, {0, 4, 16}, {7, 3, 16}, {255, 255, 16},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << int{c.method} << "," << int{c.point_mode});
        EXPECT_EQ(SENSOR_PhCalMethodCode(c.method, c.point_mode), c.code);
    }
    // The text ids are 1912 for code 0 and 1923 for code 11, but 1926 and 1927 for codes 12 and
    // 13. Codes 14 and 16 give 0.
    EXPECT_EQ(SENSOR_PhCalMethodTextId(0), 1912);
    EXPECT_EQ(SENSOR_PhCalMethodTextId(11), 1923);
    EXPECT_EQ(SENSOR_PhCalMethodTextId(12), 1926);
    EXPECT_EQ(SENSOR_PhCalMethodTextId(13), 1927);
    EXPECT_EQ(SENSOR_PhCalMethodTextId(14), 0);
    EXPECT_EQ(SENSOR_PhCalMethodTextId(16), 0);
}

}  // namespace

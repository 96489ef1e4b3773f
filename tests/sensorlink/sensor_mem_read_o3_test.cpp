// Memory-page readers of the ozone sensors (type 13, classes 14 and 18): sensor and measurement
// data by class, whole parts and their invalid values, the calibration loads' slope limits, both
// calibration logs with their cleared entries and the groups of page 22. Sensor images are built
// through the memory map and loaded into the page cache.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app_data.h"
#include "app_topology.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_read.h"

namespace {

constexpr std::uint8_t kChannel = 1;
constexpr std::uint8_t kKey = 4;
constexpr std::uint8_t kSensor = DD_BLOCK_SENSOR;
constexpr std::uint8_t kInfo = DD_BLOCK_SENSORINFO;

class SensorMemReadO3 : public ::testing::Test {
  protected:
    void SetUp() override {
        APP_DATA_Initialize();
        SENSOR_MEM_Initialize();
        SENSOR_MEM_SetChannelType(kChannel, 13);
        image_.fill(0);
        record_ = APP_CHANNEL_GetPositionRecord(kKey);
        ASSERT_NE(record_, nullptr);
        *record_ = SensorRecord{};
        record_->sensor_type = 13;
        record_->sub_kind = 1;
    }
    void Class18() { record_->sub_kind = 2; }
    void Load() {
        for (std::uint16_t page = 0; page < SENSOR_MEM_MAIN_PAGES; ++page) {
            ASSERT_EQ(
                SENSOR_MEM_StorePage(kChannel, page, image_.data() + page * SENSOR_MEM_PAGE_SIZE,
                                     SENSOR_MEM_PAGE_SIZE),
                1);
        }
        SENSOR_MEM_ClearDirty(kChannel);
    }
    void PutFloat(const SensorFieldDescriptor& row, float value) {
        ASSERT_EQ(SENSOR_IMAGE_PutFloat(image_.data(), image_.size(), row, value), 1)
            << "page " << int{row.page} << " bit " << int{row.bit_position};
    }
    void PutInteger(const SensorFieldDescriptor& row, std::uint64_t value) {
        ASSERT_EQ(SENSOR_IMAGE_PutInteger(image_.data(), image_.size(), row, value), 1);
    }
    template <typename T>
    T Item(std::uint8_t block, std::uint8_t type, std::uint16_t index) {
        T value{};
        EXPECT_EQ(APP_DATA_Get(APP_DATA_ItemId(block, type, index), kChannel, &value, sizeof value),
                  1);
        return value;
    }
    float Float(std::uint8_t block, std::uint16_t index) {
        return Item<float>(block, DD_TYPE_FLOAT, index);
    }
    std::uint16_t U16(std::uint8_t block, std::uint16_t index) {
        return Item<std::uint16_t>(block, DD_TYPE_U16, index);
    }
    std::uint8_t Byte(std::uint8_t block, std::uint16_t index) {
        return Item<std::uint8_t>(block, DD_TYPE_BYTE, index);
    }
    std::vector<std::uint16_t> Dirty() {
        std::array<std::uint16_t, SENSOR_MEM_DIRTY_FLAGS> pages{};
        std::uint8_t count = 0;
        SENSOR_MEM_ListDirtyPages(kChannel, &count, pages.data(), pages.size());
        return {pages.begin(), pages.begin() + count};
    }
    std::array<std::uint8_t, SENSOR_IMAGE_BYTES> image_{};
    SensorRecord* record_ = nullptr;
};

// Rows 4-6 of the sensor data give whole parts (1020, 1020, 510 when invalid); the class decides
// item 60 and where the hours come from: class 14 row 9 as an integer, class 18 the same 12 bits
// as days with a decimal (raw 127: 12.7 days, 12 whole days, 288 hours).
TEST_F(SensorMemReadO3, SensorDataByClass) {
    struct Case {
        bool class18;
        bool invalid;  // rows 4-6 and the hours field all ones
        std::uint16_t item13, item14, item15;
        std::uint16_t hours;
    };
    const Case kCases[] = {
        {false, false, 100, 252, 74, 127},
        {true, false, 100, 252, 74, 288},
        {false, true, 1020, 1020, 510, 4095},
        {true, true, 1020, 1020, 510, 65535},  // 409.5 days do not fit: saturated
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.class18 ? "class 18" : "class 14") +
                     (c.invalid ? " invalid" : ""));
        SetUp();
        if (c.class18)
            Class18();
        PutFloat(SensorMapO3Data[0], 21.5f);
        PutInteger(SensorMapO3Data[1], 0xCAFE);
        PutInteger(SensorMapO3Data[2], 12);
        PutInteger(SensorMapO3Data[3], 11);
        PutFloat(SensorMapO3Data[4], c.invalid ? 1e20f : 100.0f);
        PutFloat(SensorMapO3Data[5], c.invalid ? 1e20f : 252.0f);
        PutFloat(SensorMapO3Data[6], c.invalid ? 1e20f : 74.0f);
        PutFloat(SensorMapO3Data[7], -2.0f);
        PutFloat(SensorMapO3Data[8], 30.0f);
        PutFloat(SensorMapO3CalData[0], 1111.0f);
        PutFloat(SensorMapO3CalData[6], 64.0f);
        PutFloat(SensorMapO3CalData[8], 999.0f);
        PutInteger(SensorMapO3CalData[9], c.invalid ? 4095 : 127);
        Load();
        ASSERT_EQ(SENSOR_MEM_ReadO3Data(kChannel, kKey), 1);
        EXPECT_FLOAT_EQ(Float(kSensor, 20), 21.5f);
        EXPECT_EQ(U16(kSensor, 6), 0xCAFE);
        EXPECT_EQ(U16(kSensor, 12), 12);
        EXPECT_EQ(U16(kSensor, 11), 11);
        EXPECT_EQ(U16(kSensor, 13), c.item13);
        EXPECT_EQ(U16(kSensor, 14), c.item14);
        EXPECT_EQ(U16(kSensor, 15), c.item15);
        EXPECT_FLOAT_EQ(Float(kSensor, 59), -2.0f);
        EXPECT_FLOAT_EQ(Float(kSensor, 60), c.class18 ? 30.0f : 0.0f);
        EXPECT_FLOAT_EQ(Float(kSensor, 42), 1111.0f);
        EXPECT_FLOAT_EQ(Float(kSensor, 47), 64.0f);
        EXPECT_FLOAT_EQ(Float(kSensor, 13), 64.0f);
        EXPECT_FLOAT_EQ(Float(kSensor, 49), 999.0f);
        EXPECT_EQ(U16(kSensor, 9), c.hours);
        EXPECT_FLOAT_EQ(Float(kSensor, 15), c.hours / 24.0f);
        EXPECT_TRUE(Dirty().empty());
    }
}

// A failing data page stores nothing; a failing calibration-data page keeps the sensor data and
// gives 0.
TEST_F(SensorMemReadO3, SensorDataFailures) {
    PutFloat(SensorMapO3Data[0], 21.5f);
    PutFloat(SensorMapO3CalData[0], 1111.0f);
    image_[10 * SENSOR_MEM_PAGE_SIZE + 3] ^= 1;  // page 10 fails its check
    Load();
    EXPECT_EQ(SENSOR_MEM_ReadO3Data(kChannel, kKey), 0);
    EXPECT_FLOAT_EQ(Float(kSensor, 20), 0.0f);
    EXPECT_FLOAT_EQ(Float(kSensor, 42), 0.0f);

    SetUp();
    PutFloat(SensorMapO3Data[0], 21.5f);
    PutFloat(SensorMapO3CalData[2], 1110.0f);
    image_[13 * SENSOR_MEM_PAGE_SIZE + 30] ^= 1;  // page 13 fails its check
    Load();
    EXPECT_EQ(SENSOR_MEM_ReadO3Data(kChannel, kKey), 0);
    EXPECT_FLOAT_EQ(Float(kSensor, 20), 21.5f);
    EXPECT_FLOAT_EQ(Float(kSensor, 44), 0.0f) << "calibration data stored only when whole";
}

// Rows that share bits read with the scale of the class: page 1 bytes 2 and 6 (rows 1 and 5 of
// class 14, 21 and 23 of class 18) and page 0 byte 27 (row 16, class 18 row 20). Row 0 and row
// 17 are one field: item 29 takes it x 0.001 unless it is invalid.
TEST_F(SensorMemReadO3, MeasurementDataByClass) {
    struct Case {
        bool class18;
        bool row0_invalid;
        float item21, item25, item38, item29, item39, item40;
    };
    const Case kCases[] = {
        {false, false, -0.1f, -0.2f, 800.0f, 0.2f, 200.0f, 0.0f},
        {true, false, -0.5f, -1.0f, 8.0f, 0.2f, 200.0f, 12.5f},
        {false, true, -0.1f, -0.2f, 800.0f, 1e20f, 1e20f, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.class18 ? "class 18" : "class 14") +
                     (c.row0_invalid ? " row 0 invalid" : ""));
        SetUp();
        if (c.class18)
            Class18();
        PutInteger(SensorMapIdentity[8], 0);
        image_[1 * SENSOR_MEM_PAGE_SIZE + 2] = 50;   // raw 50
        image_[1 * SENSOR_MEM_PAGE_SIZE + 6] = 100;  // raw 100
        image_[0 * SENSOR_MEM_PAGE_SIZE + 27] = 40;  // raw 40
        image_[0 * SENSOR_MEM_PAGE_SIZE + 28] = c.row0_invalid ? 0xFF : 10;
        SENSOR_IMAGE_Seal(image_.data(), image_.size());
        PutFloat(SensorMapO3Meas[3], 1.0f);
        PutFloat(SensorMapO3Meas[14], 0.0f);
        PutFloat(SensorMapO3Meas[15], 35.0f);
        PutFloat(SensorMapO3Meas[18], -37.5f);
        Load();
        ASSERT_EQ(SENSOR_MEM_ReadO3Meas(kChannel, kKey), 1);
        EXPECT_NEAR(Float(kSensor, 21), c.item21, 1e-6f);
        EXPECT_NEAR(Float(kSensor, 25), c.item25, 1e-6f);
        EXPECT_FLOAT_EQ(Float(kSensor, 38), c.item38);
        EXPECT_FLOAT_EQ(Float(kSensor, 29), c.item29);
        EXPECT_FLOAT_EQ(Float(kSensor, 39), c.item39);
        EXPECT_NEAR(Float(kSensor, 23), 1.0f, 0.01f);
        EXPECT_NEAR(Float(kSensor, 35), 0.0f, 1e-10f);
        EXPECT_FLOAT_EQ(Float(kSensor, 37), 35.0f);
        EXPECT_FLOAT_EQ(Float(kSensor, 40), c.class18 ? -37.5f : 0.0f);
    }
}

// The slope by range bit and class, limited and x 0.001; temperature with its status; second
// value. Slopes worked from the rows: class 14 range 1 raw 0 = 240000, raw 6000 = -960000;
// class 18 range 1 raw 0 = 2496000, raw 60000 = -9504000; class 18 range 0 raw 1000 = 45920.
TEST_F(SensorMemReadO3, CalibrationLoadLimitsTheSlope) {
    struct Case {
        bool class18;
        std::uint8_t range_bit;
        std::uint16_t raw;
        float item57;
    };
    const Case kCases[] = {
        {false, 1, 0, 24.0f}, {false, 1, 6000, -900.0f},  {false, 0, 100, 22.0f},
        {true, 1, 0, 140.0f}, {true, 1, 60000, -8000.0f}, {true, 0, 1000, 45.92f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.class18 ? "class 18" : "class 14") + " range " +
                     std::to_string(c.range_bit) + " raw " + std::to_string(c.raw));
        SetUp();
        PutInteger(SensorMapO3Cal[8], c.range_bit);
        image_[16 * SENSOR_MEM_PAGE_SIZE + 0] = static_cast<std::uint8_t>(c.raw);
        image_[16 * SENSOR_MEM_PAGE_SIZE + 1] = static_cast<std::uint8_t>(c.raw >> 8);
        PutFloat(SensorMapO3Cal[2], 100.0f);
        PutFloat(SensorMapO3Cal[3], -41.0f);
        PutInteger(SensorMapO3CalData[9], 127);
        Load();
        const std::uint32_t result =
            c.class18 ? SENSOR_MEM_LoadO3CalB(kChannel) : SENSOR_MEM_LoadO3Cal(kChannel);
        EXPECT_EQ(result, 1u);
        EXPECT_NEAR(Float(kSensor, 57), c.item57, 1e-3f);
        EXPECT_FLOAT_EQ(Float(kSensor, 50), 100.0f);
        EXPECT_FLOAT_EQ(Float(kSensor, 10), -41.0f);
        EXPECT_EQ(Byte(kSensor, 18), 2);
        EXPECT_EQ(U16(kSensor, 9), c.class18 ? 288 : 127) << "calibration data of the class";
    }
}

// Class 14: entries 0 (page 3) and 1 (pages 4 and 5) set byte by byte, worked by hand from the
// bit numbering; entry 3's key value all ones clears it in the items and in page 7, which becomes
// dirty; the other entries and the header reach their items.
TEST_F(SensorMemReadO3, Class14LogClearsEntriesWithoutKeyValue) {
    std::uint8_t* page3 = image_.data() + 3 * SENSOR_MEM_PAGE_SIZE;
    std::uint8_t* page4 = image_.data() + 4 * SENSOR_MEM_PAGE_SIZE;
    std::uint8_t* page5 = image_.data() + 5 * SENSOR_MEM_PAGE_SIZE;
    page3[1] = 0x88;  // entry 0 date 5000 (0x1388) at 3:1.0
    page3[2] = 0x13;
    page3[3] = 0x2D;   // time 45 at 3:3.0
    page3[24] = 0xDC;  // field 6, raw 1500 (0x5DC) at 3:24.0: 100.0 after x0.1 - 50
    page3[25] = 0x05;
    page4[9] = 0x40;    // entry 1 date 3653 (0xE45) from 4:9.6: low two bits 01 at bits 6-7
    page4[10] = 0x91;   // next eight bits 0x91
    page4[11] = 0x03;   // top bits 0b11
    page4[11] |= 0x40;  // time 1 from 4:11.6
    page5[18] = 0x50;   // field 10 value 5 (4 bits) at 5:18.4
    SENSOR_IMAGE_Seal(image_.data(), image_.size());
    const auto& log = SensorMapO3Log;
    PutInteger(log[3 + 14 * 3], 7000);
    PutInteger(log[3 + 14 * 3 + 1], 600);
    PutFloat(log[3 + 14 * 3 + 3], 1e20f);
    PutInteger(log[3 + 14 * 4], 7001);
    PutInteger(log[3 + 14 * 4 + 1], 601);
    PutFloat(log[3 + 14 * 4 + 11], 77.0f);
    PutInteger(log[0], 4000);
    PutFloat(log[1], -0.5f);
    PutFloat(log[2], 1.0f);
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadO3Log(kChannel), 1);
    EXPECT_EQ(U16(kInfo, 0), 5000);
    EXPECT_EQ(U16(kInfo, 1), 45);
    EXPECT_EQ(Byte(kInfo, 4), 1);
    EXPECT_FLOAT_EQ(Float(kInfo, 42), 100.0f);
    EXPECT_EQ(U16(kInfo, 3), 3653);
    EXPECT_EQ(U16(kInfo, 4), 1);
    EXPECT_EQ(Byte(kInfo, 0), 1);
    EXPECT_EQ(Byte(kInfo, 7), 5);
    EXPECT_EQ(U16(kInfo, 7), 0) << "entry 3 cleared";
    EXPECT_EQ(U16(kInfo, 8), 0);
    EXPECT_EQ(Byte(kInfo, 2), 0);
    EXPECT_EQ(U16(kInfo, 9), 7001);
    EXPECT_EQ(Byte(kInfo, 3), 1);
    EXPECT_FLOAT_EQ(Float(kInfo, 82), 77.0f);
    EXPECT_EQ(U16(kInfo, 2), 4000);
    EXPECT_EQ(Byte(kInfo, 5), 1);
    EXPECT_NEAR(Float(kInfo, 36), -0.5f, 1e-5f);
    EXPECT_NEAR(Float(kInfo, 37), 1.0f, 1e-3f);
    EXPECT_EQ(Dirty(), (std::vector<std::uint16_t>{7}));
    std::uint16_t date = 1;
    std::uint16_t time = 1;
    ASSERT_EQ(SENSOR_MEM_DecodeField(kChannel, log[3 + 14 * 3], &date, sizeof date, nullptr), 1u);
    ASSERT_EQ(SENSOR_MEM_DecodeField(kChannel, log[3 + 14 * 3 + 1], &time, sizeof time, nullptr),
              1u);
    EXPECT_EQ(date, 0);
    EXPECT_EQ(time, 0);

    // A failing page stores nothing.
    APP_DATA_Initialize();
    image_[6 * SENSOR_MEM_PAGE_SIZE + 7] ^= 1;
    Load();
    EXPECT_EQ(SENSOR_MEM_ReadO3Log(kChannel), 0);
    EXPECT_EQ(U16(kInfo, 0), 0);
}

// Class 18: seven entries on pages 3-9; a cleared entry dirties its page only when its date or
// time was set; the first active group of page 22 goes to information item 15.
TEST_F(SensorMemReadO3, Class18LogEntriesAndGroups) {
    Class18();
    const auto& log = SensorMapO3LogB;
    auto row = [&](std::uint8_t e, std::uint8_t k) -> const SensorFieldDescriptor& {
        return log[3 + 12 * e + k];
    };
    for (std::uint8_t e = 0; e < 7; ++e) {
        if (e == 6)
            continue;  // entry 6 stays dated 0
        PutInteger(row(e, 0), 6000 + e);
        PutInteger(row(e, 1), 100 + e);
    }
    PutFloat(row(5, 3), 1e20f);  // entry 5 (page 8): set, cleared in the page
    PutFloat(row(6, 3), 1e20f);  // entry 6 (page 9): already 0, the page stays clean
    PutFloat(row(4, 11), 123.0f);
    PutFloat(row(6, 11), 321.0f);
    PutInteger(row(6, 7), 9);
    ASSERT_EQ(SENSOR_IMAGE_PutText(image_.data(), image_.size(), row(6, 9), "LAST"), 1);
    PutInteger(row(2, 10), 0xABCDEF);
    PutInteger(log[SENSOR_MAP_O3B_FIRST_GROUP_ROW + 4 * 3], 1);
    PutInteger(log[SENSOR_MAP_O3B_FIRST_GROUP_ROW + 4 * 6], 1);
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadO3LogB(kChannel), 1);
    EXPECT_EQ(Dirty(), (std::vector<std::uint16_t>{8}));
    EXPECT_EQ(U16(kInfo, 11), 0) << "entry 5 cleared";
    EXPECT_EQ(Byte(kInfo, 11), 0);
    EXPECT_EQ(U16(kInfo, 9), 6004);
    EXPECT_EQ(Byte(kInfo, 3), 1);
    EXPECT_FLOAT_EQ(Float(kInfo, 87), 123.0f);
    EXPECT_FLOAT_EQ(Float(kInfo, 101), 321.0f);
    EXPECT_EQ(Byte(kInfo, 14), 9);
    EXPECT_EQ(Byte(kInfo, 12), 0);
    EXPECT_EQ(Item<std::uint32_t>(kInfo, DD_TYPE_U32, 2), 0xABCDEFu);
    char text[16] = {};
    APP_DATA_GetString(APP_DATA_StringId(kInfo, 5, 6), kChannel, text, sizeof text);
    EXPECT_STREQ(text, "LAST");
    EXPECT_EQ(Byte(kInfo, 15), 3);

    SetUp();
    Class18();
    PutInteger(log[SENSOR_MAP_O3B_FIRST_GROUP_ROW + 4 * 8], 1);
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadO3LogB(kChannel), 1);
    EXPECT_EQ(Byte(kInfo, 15), 8);
    EXPECT_TRUE(Dirty().empty());

    SetUp();
    Class18();
    image_[22 * SENSOR_MEM_PAGE_SIZE + 9] ^= 1;  // the groups' page fails: nothing stored
    PutInteger(row(0, 0), 6000);
    Load();
    EXPECT_EQ(SENSOR_MEM_ReadO3LogB(kChannel), 0);
    EXPECT_EQ(U16(kInfo, 0), 0);
}

}  // namespace

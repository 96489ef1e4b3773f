// Read-all of the memory-page sensors: the sensor type from identity, class and installation
// block, the SensorRecord fill, and the per-type dispatchers; sensor images built through the
// memory map.
#include "sensor_mem_readall.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "app_data.h"
#include "app_topology.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_type.h"

namespace {

constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kKey = 2;

class SensorMemReadAll : public ::testing::Test {
  protected:
    void SetUp() override {
        APP_DATA_Initialize();
        SENSOR_MEM_Initialize();
        image_.fill(0);
        record_ = APP_CHANNEL_GetPositionRecord(kKey);
        ASSERT_NE(record_, nullptr);
        *record_ = SensorRecord{};
    }
    void Load() {
        for (std::uint16_t page = 0; page < SENSOR_MEM_MAIN_PAGES; ++page) {
            ASSERT_EQ(
                SENSOR_MEM_StorePage(kChannel, page, image_.data() + page * SENSOR_MEM_PAGE_SIZE,
                                     SENSOR_MEM_PAGE_SIZE),
                1);
        }
        for (std::uint16_t page : {33, 34, 64, 65, 66}) {
            ASSERT_EQ(
                SENSOR_MEM_StorePage(kChannel, page, image_.data() + page * SENSOR_MEM_PAGE_SIZE,
                                     SENSOR_MEM_PAGE_SIZE),
                1);
        }
        SENSOR_MEM_ClearDirty(kChannel);
    }
    void Put(const SensorFieldDescriptor& row, std::uint64_t value) {
        ASSERT_EQ(SENSOR_IMAGE_PutInteger(image_.data(), image_.size(), row, value), 1);
    }
    void PutText(const SensorFieldDescriptor& row, const char* text) {
        ASSERT_EQ(SENSOR_IMAGE_PutText(image_.data(), image_.size(), row, text), 1);
    }
    // A readable sensor of class and identity field 3.
    void Sensor(std::uint8_t sensor_class, std::uint8_t range = 0) {
        Put(SensorMapIdentity[0], sensor_class);
        Put(SensorMapIdentity[2], 4242);
        Put(SensorMapIdentity[3], range);
        PutText(SensorMapIdentity[1], "PROBE");
    }
    // A checked page whose check byte no longer fits.
    void Break(std::uint16_t page) { image_[page * SENSOR_MEM_PAGE_SIZE + 5] ^= 0x01; }
    std::uint8_t ReadAll() { return SENSOR_MEM_ReadAll(kChannel, kKey); }

    std::array<std::uint8_t, SENSOR_IMAGE_BYTES> image_{};
    SensorRecord* record_ = nullptr;
};

// Class and identity field 3 decide the type; a class without readers yields the unsupported type.
TEST_F(SensorMemReadAll, TypeByClass) {
    struct Case {
        std::uint8_t sensor_class;
        std::uint8_t range;
        std::uint8_t variant;  // identity field 8
        std::uint8_t type;
        std::uint8_t sub_kind;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0},   {1, 0, 13, 14, 0}, {3, 0, 0, 1, 0},    {3, 1, 0, 2, 0},
        {3, 2, 0, 3, 0},   {5, 0, 0, 8, 0},   {9, 0, 0, 16, 0},   {14, 0, 0, 13, 1},
        {18, 0, 0, 13, 2}, {16, 0, 0, 15, 0}, {3, 3, 0, 0xE1, 0}, {7, 0, 0, 0xE0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        Sensor(c.sensor_class, c.range);
        Put(SensorMapIdentity[8], c.variant);
        Load();
        EXPECT_EQ(ReadAll(), 1) << "class " << int{c.sensor_class};
        EXPECT_EQ(record_->sensor_type, c.type) << "class " << int{c.sensor_class};
        EXPECT_EQ(SENSOR_MEM_GetChannelType(kChannel), c.type);
        EXPECT_EQ(record_->sub_kind, c.sub_kind);
    }
}

// A record that fails its read on a class path makes the sensor unreadable; the record is filled.
TEST_F(SensorMemReadAll, FailedRecordReadGivesUnreadable) {
    Sensor(3);
    Break(10);
    Load();
    EXPECT_EQ(ReadAll(), 0);
    EXPECT_EQ(record_->sensor_type, SENSOR_TYPE_UNREADABLE);
    EXPECT_EQ(SENSOR_MEM_GetChannelType(kChannel), SENSOR_TYPE_UNREADABLE);
    EXPECT_STREQ(record_->model, "PROBE");
}

// Unreadable serial text: unsupported with result 0; a failed identity read (page 2 broken under
// a pH class): unsupported with result 1.
TEST_F(SensorMemReadAll, UnreadableIdentity) {
    Load();  // a zero image: serial text "0" is readable, class 0 has no readers
    EXPECT_EQ(ReadAll(), 1);
    EXPECT_EQ(record_->sensor_type, SENSOR_TYPE_UNSUPPORTED);

    SetUp();
    Sensor(1);
    Break(2);
    Load();
    EXPECT_EQ(ReadAll(), 1);
    EXPECT_EQ(record_->sensor_type, SENSOR_TYPE_UNSUPPORTED);
    EXPECT_STREQ(record_->model, "No Name");
}

TEST_F(SensorMemReadAll, FillsRecord) {
    Sensor(1);
    image_[2 * SENSOR_MEM_PAGE_SIZE + 1] = 0xFF;  // first model byte not printable
    SENSOR_IMAGE_Seal(image_.data(), image_.size());
    Put(SensorMapIdentity[4], 123456789);
    Put(SensorMapIdentity[5], 8);
    Put(SensorMapIdentity[6], 12);
    Put(SensorMapIdentity[7], 0x1234);
    Put(SensorMapIdentity[8], 5);
    Put(SensorMapIdentity[9], 0x81);
    PutText(SensorMapIdentity[10], "FIELD-TEN TEXT");
    Load();
    EXPECT_EQ(ReadAll(), 1);
    EXPECT_EQ(record_->sensor_type, 0);
    EXPECT_STREQ(record_->model, "No Name");
    EXPECT_STREQ(record_->serial, "0004242");
    EXPECT_STREQ(record_->text1, "123456789");
    EXPECT_STREQ(record_->version1, "8.0");
    EXPECT_STREQ(record_->version2, "12.0");
    const std::uint8_t head[] = {0x34, 0x12, 5, 0, 0x81};
    EXPECT_EQ(std::memcmp(record_->variant, head, sizeof head), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(record_->variant + 5), "FIELD-TEN TEXT");

    // Below version 8 the field-10 text is not read.
    SetUp();
    Sensor(1);
    Put(SensorMapIdentity[5], 7);
    PutText(SensorMapIdentity[10], "FIELD-TEN TEXT");
    Load();
    EXPECT_EQ(ReadAll(), 1);
    EXPECT_EQ(record_->variant[5], 0);
}

// The installation block decides whether a class-1 sensor is read as pH sensor.
TEST_F(SensorMemReadAll, InstallationBlockOfPhSensor) {
    struct Case {
        std::array<std::uint8_t, 12> block;
        std::uint8_t type;
        std::uint8_t source_after;
        const char* serial;
    };
    const Case cases[] = {
        {{0, 9, 9}, 0, 0, "0004242"},
        {{1, 1, 4, 0, 1}, 0, 1, "0004242"},
        {{1, 1, 1, 0, 1}, SENSOR_TYPE_UNSUPPORTED, 1, "0004242"},
        {{1, 1, 1, 0, 1, 0, 0, 0, 1}, 0, 1, "0004242"},  // E bit
        {{2, 1, 1, 0, 1}, 0, 2, "J000000000"},
        {{2, 1, 4, 0, 2}, 0, 2, "J000000000"},
        {{2, 1, 4, 0, 1}, SENSOR_TYPE_UNSUPPORTED, 2, "0004242"},
        {{2, 1, 7, 0, 1}, SENSOR_TYPE_UNSUPPORTED, 2, "0004242"},
        {{2, 1, 7, 0, 1, 0, 0, 0, 1}, 0, 0, "0004242"},
        {{2, 2, 1, 0, 1, 0, 0, 0, 1}, SENSOR_TYPE_UNSUPPORTED, 2, "0004242"},
        {{3, 1, 4, 0, 1, 0, 0, 0, 1}, SENSOR_TYPE_UNSUPPORTED, 3, "0004242"},
    };
    for (const Case& c : cases) {
        SetUp();
        Sensor(1);
        Put(SensorMapInstallPage[8], 8000000000ull);
        Load();
        std::copy(c.block.begin(), c.block.end(), record_->installation);
        const std::string label = "source " + std::to_string(c.block[0]) + " B " +
                                  std::to_string(c.block[2]) + " E " + std::to_string(c.block[8]);
        EXPECT_EQ(ReadAll(), 1) << label;
        EXPECT_EQ(record_->sensor_type, c.type) << label;
        EXPECT_EQ(record_->installation[0], c.source_after) << label;
        EXPECT_STREQ(record_->serial, c.serial) << label;
    }
}

TEST_F(SensorMemReadAll, Dispatchers) {
    Load();
    EXPECT_EQ(SENSOR_MEM_ReadAll(kChannel, 6), 0);  // no such position
    for (std::uint8_t type : {13, 7, 9, 224}) {
        EXPECT_EQ(SENSOR_MEM_ReadDataByType(kChannel, type, kKey), 1) << int{type};
        EXPECT_EQ(SENSOR_MEM_ReadLogByType(kChannel, type), 1) << int{type};
    }
    for (std::uint8_t type : {224, 225, 226, 13})
        EXPECT_EQ(SENSOR_MEM_LoadCalData(kChannel, type), 1) << int{type};
    for (std::uint8_t type : {4, 9, 17, 227})
        EXPECT_EQ(SENSOR_MEM_LoadCalData(kChannel, type), 0) << int{type};

    // A broken data page fails the data reader of its type only.
    SetUp();
    Break(10);
    Load();
    EXPECT_EQ(SENSOR_MEM_ReadDataByType(kChannel, 1, kKey), 0);
    EXPECT_EQ(SENSOR_MEM_ReadDataByType(kChannel, 15, kKey), 0);
    EXPECT_EQ(SENSOR_MEM_ReadDataByType(kChannel, 8, kKey), 1);
    EXPECT_EQ(SENSOR_MEM_LoadCalData(kChannel, 8), 1);
}

// The pH calibration load stores the calibration record of layout A with its status rule.
TEST_F(SensorMemReadAll, PhCalibrationLoadStoresRecord) {
    for (float value1 : {1000.0f, 2000.0f}) {
        SetUp();
        ASSERT_EQ(SENSOR_IMAGE_PutFloat(image_.data(), image_.size(), SensorMapPhCalA[4], value1),
                  1);
        Load();
        EXPECT_EQ(SENSOR_MEM_LoadCalData(kChannel, 0), 1);
        float stored = 0.0f;
        std::uint8_t status = 9;
        EXPECT_EQ(
            APP_DATA_Get(APP_DATA_ItemId(1, DD_TYPE_FLOAT, 31), kChannel, &stored, sizeof stored),
            1);
        EXPECT_EQ(
            APP_DATA_Get(APP_DATA_ItemId(1, DD_TYPE_BYTE, 31), kChannel, &status, sizeof status),
            1);
        EXPECT_FLOAT_EQ(stored, value1);
        EXPECT_EQ(status, value1 > 1500.0f ? 1 : 0);
    }
}

}  // namespace

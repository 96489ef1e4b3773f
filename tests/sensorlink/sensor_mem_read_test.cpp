// Memory-page readers of the oxygen and conductivity sensors: sensor images built through the
// memory map, loaded into the page cache, read into the data dictionary; log entries worked by
// hand, the calibration loads' limits and status rules, and cleared log entries.
#include "sensor_mem_read.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app_data.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "sensor_mem.h"

namespace {

constexpr std::uint8_t kChannel = 1;
constexpr std::uint16_t kExtraPages[] = {33, 34, 64, 65, 66};

class SensorMemRead : public ::testing::Test {
  protected:
    void SetUp() override {
        APP_DATA_Initialize();
        SENSOR_MEM_Initialize();
        image_.fill(0);
    }
    // The image's pages into the cache, as read-page replies bring them; no page is dirty.
    void Load() {
        for (std::uint16_t page = 0; page < SENSOR_MEM_MAIN_PAGES; ++page)
            ASSERT_EQ(Store(page), 1);
        for (std::uint16_t page : kExtraPages)
            ASSERT_EQ(Store(page), 1);
        SENSOR_MEM_ClearDirty(kChannel);
    }
    std::uint8_t Store(std::uint16_t page) {
        return SENSOR_MEM_StorePage(kChannel, page, image_.data() + page * SENSOR_MEM_PAGE_SIZE,
                                    SENSOR_MEM_PAGE_SIZE);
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
    std::vector<std::uint16_t> Dirty() {
        std::array<std::uint16_t, SENSOR_MEM_DIRTY_FLAGS> pages{};
        std::uint8_t count = 0;
        SENSOR_MEM_ListDirtyPages(kChannel, &count, pages.data(), pages.size());
        return {pages.begin(), pages.begin() + count};
    }
    std::array<std::uint8_t, SENSOR_IMAGE_BYTES> image_{};
};

// A distinct value of a kind-1 field: raw r (below all ones) scaled.
float Scaled(const SensorFieldDescriptor& row, std::uint32_t r) {
    const std::uint32_t all_ones = row.bit_length >= 32 ? 0xFFFFFFFFu : (1u << row.bit_length) - 1;
    return static_cast<float>(r % all_ones) * row.scale + row.offset;
}

// Every field of the oxygen log of a type-1 sensor gets a distinct value; the items named by hand
// receive them (float fields within their resolution).
TEST_F(SensorMemRead, OxygenLogFieldsReachTheirItems) {
    SENSOR_MEM_SetChannelType(kChannel, 1);
    const auto& log = SensorMapO2Log;
    PutInteger(log[0], 5000);
    PutFloat(log[1], Scaled(log[1], 1234));
    PutFloat(log[2], Scaled(log[2], 3000));
    for (std::uint8_t e = 0; e < 5; ++e) {
        for (std::uint8_t k = 0; k < 22; ++k) {
            const SensorFieldDescriptor& row = log[4 + 25 * e + k];
            const std::uint32_t r = 11u * e + 3u * k + 1u;
            if (k == 0) {
                PutInteger(row, 6000 + e);
            } else if (k == 1) {
                PutInteger(row, 60 + e);
            } else if (row.kind == SENSOR_KIND_TEXT) {
                ASSERT_EQ(SENSOR_IMAGE_PutText(image_.data(), image_.size(), row,
                                               ("LOG" + std::to_string(e)).c_str()),
                          1);
            } else if (row.kind == SENSOR_KIND_SCALED) {
                PutFloat(row, Scaled(row, r));
            } else {
                PutInteger(row, r % (1u << std::min<int>(row.bit_length, 16)));
            }
        }
    }
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadO2Log(kChannel), 1);
    EXPECT_TRUE(Dirty().empty());
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 2)), 5000);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 5)), 1);
    EXPECT_NEAR(Float(3, 36), Scaled(log[1], 1234), 0.05);
    EXPECT_NEAR(Float(3, 37), Scaled(log[2], 3000) * 0.001, 1e-6);

    // {entry, field, item type, item index}, from the log's item lists.
    struct Case {
        std::uint8_t e, k, type;
        std::uint16_t item;
    };
    const Case kCases[] = {
        {0, 0, DD_TYPE_U16, 0},     {3, 1, DD_TYPE_U16, 16},    {4, 2, DD_TYPE_FLOAT, 98},
        {1, 3, DD_TYPE_FLOAT, 54},  {2, 5, DD_TYPE_FLOAT, 71},  {1, 9, DD_TYPE_U16, 5},
        {4, 9, DD_TYPE_U16, 17},    {3, 14, DD_TYPE_FLOAT, 94}, {2, 15, DD_TYPE_U16, 10},
        {3, 16, DD_TYPE_BYTE, 9},   {1, 17, DD_TYPE_FLOAT, 65}, {4, 18, DD_TYPE_FLOAT, 111},
        {0, 20, DD_TYPE_FLOAT, 52}, {2, 21, DD_TYPE_U32, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("entry " + std::to_string(c.e) + " field " + std::to_string(c.k));
        const SensorFieldDescriptor& row = log[4 + 25 * c.e + c.k];
        const std::uint32_t r = 11u * c.e + 3u * c.k + 1u;
        switch (c.type) {
            case DD_TYPE_FLOAT: {
                const float expected = Scaled(row, r) * (c.k == 2 ? 0.001f : 1.0f);
                EXPECT_NEAR(Float(3, c.item), expected, std::fabs(row.scale) * 0.5 + 1e-3);
                break;
            }
            case DD_TYPE_U16:
                EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, c.item)), c.k == 0   ? 6000 + c.e
                                                                         : c.k == 1 ? 60 + c.e
                                                                                    : r);
                break;
            case DD_TYPE_BYTE:
                EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, c.item)), r % 16);
                break;
            case DD_TYPE_U32:
                EXPECT_EQ((Item<std::uint32_t>(3, DD_TYPE_U32, c.item)), r);
                break;
        }
    }
    // Every entry valid: flags of entries 0-4 in items 4, 0, 1, 2, 3.
    for (std::uint16_t flag : {4, 0, 1, 2, 3}) {
        EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, flag)), 1) << flag;
    }
}

// Type 15 reads its key value from field 22 (its own scale at the place of field 3); all ones
// there clears the entry, and a failed page leaves every item as it was.
TEST_F(SensorMemRead, OxygenLogKeyValueAndFailedPage) {
    SENSOR_MEM_SetChannelType(kChannel, 15);
    const auto& log = SensorMapO2Log;
    for (std::uint8_t e = 0; e < 5; ++e) {
        PutInteger(log[4 + 25 * e], 6000);
        PutInteger(log[4 + 25 * e + 1], 30);
    }
    PutFloat(log[4 + 25 * 1 + 22], 1e20f);       // entry 1: invalid key value (all ones)
    PutFloat(log[4 + 25 * 2 + 22], -120572.0f);  // entry 2: raw 1000 at x0.5 - 121072
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadO2Log(kChannel), 1);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 7)), 0);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 0)), 0);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 11)), 6000);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 1)), 1);
    EXPECT_FLOAT_EQ(Float(3, 69), -120572.0f) << "type 15's key value in the place of field 3";
    EXPECT_TRUE(Dirty().empty()) << "oxygen entries are cleared in the record only";

    APP_DATA_Initialize();
    image_[7 * SENSOR_MEM_PAGE_SIZE + 5] ^= 1;  // page 7 fails its check
    Load();
    EXPECT_EQ(SENSOR_MEM_ReadO2Log(kChannel), 0);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 11)), 0);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 5)), 0);
}

TEST_F(SensorMemRead, OxygenDataAndGasValues) {
    SENSOR_MEM_SetChannelType(kChannel, 15);
    PutFloat(SensorMapO2Data[0], 25.0f);
    PutInteger(SensorMapO2Data[1], 0xBEEF);
    PutInteger(SensorMapO2Data[2], 7);
    PutInteger(SensorMapO2Data[3], 8);
    PutInteger(SensorMapO2Data[4], 9);
    PutFloat(SensorMapO2Data[5], -2.0f);
    PutFloat(SensorMapO2CalData[2], 120.0f);
    PutFloat(SensorMapO2CalData[6], 64.0f);
    PutInteger(SensorMapO2CalData[9], 480);
    PutInteger(SensorMapO2GasData[0], 1);
    PutFloat(SensorMapO2GasData[1], -500.0f);
    PutFloat(SensorMapO2GasData[3], 200.0f);
    PutFloat(SensorMapO2GasData[4], 1e20f);
    PutFloat(SensorMapO2GasData[7], -3000.0f);
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadO2Data(kChannel), 1);
    ASSERT_EQ(SENSOR_MEM_ReadO2GasData(kChannel), 1);
    EXPECT_FLOAT_EQ(Float(1, 20), 25.0f);
    EXPECT_EQ((Item<std::uint16_t>(1, DD_TYPE_U16, 6)), 0xBEEF);
    EXPECT_EQ((Item<std::uint16_t>(1, DD_TYPE_U16, 1)), 7);
    EXPECT_EQ((Item<std::uint16_t>(1, DD_TYPE_U16, 0)), 8);
    EXPECT_EQ((Item<std::uint16_t>(1, DD_TYPE_U16, 2)), 9);
    EXPECT_FLOAT_EQ(Float(1, 47), -2.0f);
    EXPECT_FLOAT_EQ(Float(1, 32), 120.0f);
    EXPECT_FLOAT_EQ(Float(1, 35), 64.0f);
    EXPECT_FLOAT_EQ(Float(1, 13), 64.0f);
    EXPECT_EQ((Item<std::uint16_t>(1, DD_TYPE_U16, 9)), 480);
    EXPECT_FLOAT_EQ(Float(1, 15), 20.0f);
    EXPECT_EQ((Item<std::uint8_t>(1, DD_TYPE_BYTE, 24)), 1);
    EXPECT_FLOAT_EQ(Float(1, 24), -500.0f);
    EXPECT_FLOAT_EQ(Float(1, 26), 0.2f);
    EXPECT_FLOAT_EQ(Float(1, 27), 1e20f) << "an invalid value is not scaled";
    EXPECT_FLOAT_EQ(Float(1, 29), -3000.0f);
}

// The slope limits of the oxygen calibration load by type, and the temperature's status.
TEST_F(SensorMemRead, OxygenCalibrationLoadLimitsTheSlope) {
    struct Case {
        std::uint8_t type;
        std::uint8_t range_bit;
        float slope;
        float stored;
    };
    const Case kCases[] = {
        {2, 0, 8.0f, 0.0f},
        {2, 1, -1e7f, -900000.0f},
        {3, 1, -1e7f, -9999000.0f},
        {1, 1, -600000.0f, -600000.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " slope " + std::to_string(c.slope));
        SetUp();
        SENSOR_MEM_SetChannelType(kChannel, c.type);
        PutInteger(SensorMapO2Cal[10], c.range_bit);
        PutFloat(SensorMapO2Cal[c.range_bit != 0 ? 0 : 1], c.slope);
        PutFloat(SensorMapO2Cal[5], 250.0f);
        PutInteger(SensorMapO2Cal[6], 123);
        PutInteger(SensorMapO2Cal[11], 1);
        PutFloat(SensorMapO2CalData[10], 77.0f);
        Load();
        EXPECT_EQ(SENSOR_MEM_LoadO2Cal(kChannel, c.type), 1);
        EXPECT_FLOAT_EQ(Float(1, 45), c.stored);
        EXPECT_FLOAT_EQ(Float(1, 10), 250.0f);
        EXPECT_EQ((Item<std::uint8_t>(1, DD_TYPE_BYTE, 18)), 1);
        EXPECT_FLOAT_EQ(Float(1, 49), 12.3f);
        EXPECT_EQ((Item<std::uint16_t>(1, DD_TYPE_U16, 7)), 1);
        EXPECT_FLOAT_EQ(Float(1, 38), 0.0f) << "second value has scale 0";
        EXPECT_FLOAT_EQ(Float(1, 9), 77.0f);
    }
}

TEST(SensorMemStatus, RuleOverClasses) {
    struct Case {
        float value;
        std::uint8_t status;
    };
    const Case kCases[] = {{-41.0f, 2}, {-40.0f, 0},   {0.0f, 0}, {200.0f, 0},
                           {200.5f, 1}, {INFINITY, 3}, {NAN, 3},  {1e-40f, 0}};
    for (const Case& c : kCases) {
        EXPECT_EQ(SENSOR_MEM_ValueStatus(c.value, -40.0f, 200.0f), c.status) << c.value;
    }
}

TEST(SensorMemLogRules, ValidEntriesAndHeaderDates) {
    EXPECT_EQ(SENSOR_MEM_IsValidLogEntry(3652, 0), 0);
    EXPECT_EQ(SENSOR_MEM_IsValidLogEntry(3652, 5), 1);
    EXPECT_EQ(SENSOR_MEM_IsValidLogEntry(3651, 5), 0);
    EXPECT_EQ(SENSOR_MEM_IsValidLogEntry(37254, 0), 1);
    EXPECT_EQ(SENSOR_MEM_IsValidLogEntry(37255, 5), 0);
    EXPECT_EQ(SENSOR_MEM_IsValidHeaderDate(3652), 0);
    EXPECT_EQ(SENSOR_MEM_IsValidHeaderDate(3653), 1);
    EXPECT_EQ(SENSOR_MEM_IsValidHeaderDate(37255), 0);
}

// Conductivity entries 0 (page 3) and 1 (pages 4 and 5) set byte by byte: dates, times and one
// value worked by hand from the bit numbering.
TEST_F(SensorMemRead, ConductivityEntriesWorkedByHand) {
    SENSOR_MEM_SetChannelType(kChannel, 8);
    std::uint8_t* page3 = image_.data() + 3 * SENSOR_MEM_PAGE_SIZE;
    std::uint8_t* page4 = image_.data() + 4 * SENSOR_MEM_PAGE_SIZE;
    page3[1] = 0x45;  // entry 0 date 3653 at 3:1.0
    page3[2] = 0x0E;
    page3[3] = 0x05;   // time 5 at 3:3.0 (12 bits)
    page3[19] = 0xDC;  // field 5, raw 6000 at 3:18.6 (16 bits): 10.0 after x0.01 - 50
    page3[20] = 0x05;
    page4[12] = 0x80;  // entry 1 date 5000 (0x1388) at 4:12.4
    page4[13] = 0x38;
    page4[14] = 0x51;  // date's top nibble 1; time 677 (0x2A5) from 4:14.4
    page4[15] = 0x2A;
    SENSOR_IMAGE_Seal(image_.data(), image_.size());
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadCondLog(kChannel), 1);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 0)), 3653);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 1)), 5);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 4)), 1);
    EXPECT_FLOAT_EQ(Float(3, 41), 10.0f);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 7)), 5000);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 8)), 677);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 0)), 1);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 1)), 0) << "entry 2 has date 0";
    EXPECT_TRUE(Dirty().empty());
}

// An entry whose key value is all ones is cleared in the items and in the cached pages, which
// become dirty; fields 4, 6, 8, 10 are stored x 1000.
TEST_F(SensorMemRead, ConductivityLogClearsEntriesWithoutKeyValue) {
    SENSOR_MEM_SetChannelType(kChannel, 8);
    const auto& log = SensorMapCondLog;
    for (std::uint8_t e = 0; e < 5; ++e) {
        PutInteger(log[3 + 16 * e], 7000);
        PutInteger(log[3 + 16 * e + 1], 600);
    }
    PutFloat(log[3 + 16 * 3 + 3], 1e20f);  // entry 3 (pages 7 and 8)
    PutFloat(log[3 + 16 * 0 + 4], 0.5f);
    PutFloat(log[3 + 16 * 4 + 10], 0.25f);
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadCondLog(kChannel), 1);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 15)), 0);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 16)), 0);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 2)), 0);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 11)), 7000);
    EXPECT_NEAR(Float(3, 40), 500.0f, 0.01f);
    EXPECT_NEAR(Float(3, 77), 250.0f, 0.01f);
    EXPECT_EQ(Dirty(), (std::vector<std::uint16_t>{7}));
    std::uint16_t date = 1;
    ASSERT_EQ(SENSOR_MEM_DecodeField(kChannel, log[3 + 16 * 3], &date, sizeof date, nullptr), 1);
    EXPECT_EQ(date, 0);
}

// On a thread that reads the front end's image the cleared entry stays in the record only: that
// thread never writes the firmware's cache.
TEST_F(SensorMemRead, ConductivityLogWithImageFlagLeavesTheCache) {
    SENSOR_MEM_SetChannelType(kChannel, 8);
    PutInteger(SensorMapCondLog[3 + 16 * 3], 7000);
    PutFloat(SensorMapCondLog[3 + 16 * 3 + 3], 1e20f);
    Load();
    const auto before = image_;
    ASSERT_EQ(SENSOR_MEM_RegisterImageSlot(kChannel, image_.data(), image_.size()), 1);
    SENSOR_MEM_SetUseSimImage(1);
    SensorMemLogRecord log{};
    const std::uint32_t result = SENSOR_MEM_ReadCondLogInto(kChannel, &log);
    SENSOR_MEM_SetUseSimImage(0);
    SENSOR_MEM_RegisterImageSlot(kChannel, nullptr, 0);
    EXPECT_EQ(image_, before);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(log.entry[3].date, 0);
    EXPECT_TRUE(Dirty().empty());
    std::uint16_t date = 0;
    ASSERT_EQ(
        SENSOR_MEM_DecodeField(kChannel, SensorMapCondLog[3 + 16 * 3], &date, sizeof date, nullptr),
        1);
    EXPECT_EQ(date, 7000);
}

TEST_F(SensorMemRead, ConductivityCalibrationLoad) {
    struct Case {
        float cell;
        float stored;
        std::uint8_t status;
    };
    const Case kCases[] = {{-3.0f, 0.0f, 0}, {2.5e8f, 2.5e8f, 1}, {0.48f, 0.48f, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.cell);
        SetUp();
        SENSOR_MEM_SetChannelType(kChannel, 8);
        PutFloat(SensorMapCondCal[0], c.cell);
        PutFloat(SensorMapCondCal[1], -45.0f);
        PutInteger(SensorMapCondCal[2], 1u << 12 | 1u << 10 | 1u);
        PutFloat(SensorMapCondPage13[0], 4321.0f);
        Load();
        EXPECT_EQ(SENSOR_MEM_LoadCondCal(kChannel), 1);
        EXPECT_FLOAT_EQ(Float(1, 24), c.stored);
        EXPECT_EQ((Item<std::uint8_t>(1, DD_TYPE_BYTE, 24)), c.status);
        EXPECT_FLOAT_EQ(Float(1, 10), -45.0f);
        EXPECT_EQ((Item<std::uint8_t>(1, DD_TYPE_BYTE, 18)), 2);
        EXPECT_EQ((Item<std::uint16_t>(1, DD_TYPE_U16, 8)), 5);
        EXPECT_FLOAT_EQ(Float(1, 9), 4321.0f);
    }
}

TEST_F(SensorMemRead, ConductivityDataNeedsEveryRow) {
    SENSOR_MEM_SetChannelType(kChannel, 8);
    PutFloat(SensorMapCondData[0], 21.5f);
    PutInteger(SensorMapCondData[3], 0x0ABC);
    PutFloat(SensorMapCondPage13[0], 99.0f);
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadCondData(kChannel), 1);
    EXPECT_FLOAT_EQ(Float(1, 20), 21.5f);
    EXPECT_EQ((Item<std::uint16_t>(1, DD_TYPE_U16, 0)), 0x0ABC);
    EXPECT_FLOAT_EQ(Float(1, 9), 99.0f);
}

}  // namespace

namespace {

// pH log by type: which of the alternative fields reaches items 61, 58, 62 and entry 0's field
// 15; the entry and header date rules.
TEST_F(SensorMemRead, PhLogFieldsByType) {
    const auto& log = SensorMapPhLog;
    auto row = [&](std::uint8_t e, std::uint8_t k) -> const SensorFieldDescriptor& {
        return log[4 + 28 * e + k];
    };
    struct Case {
        std::uint8_t type;
        float item61;  // field 18 (x0.05) or, type 14, field 24 (x0.5) of raw 100
        float item58;  // field 26, type 16 only, negated
        float item62;  // field 27, type 0 only
        float item56;  // entry 0 field 15: 7 for type 16
    };
    const Case kCases[] = {
        {0, 5.0f, 0.0f, 300.0f, -1.89f},
        {14, 50.0f, 0.0f, 0.0f, -1.89f},
        {16, 5.0f, -23.0f, 0.0f, 7.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        SetUp();
        SENSOR_MEM_SetChannelType(kChannel, c.type);
        PutInteger(log[0], 3652);
        PutInteger(row(0, 0), 3652);  // entry 0: (3652, 0) is no entry
        PutInteger(row(1, 0), 3652);  // entry 1: (3652, 5) is one
        PutInteger(row(1, 1), 5);
        PutFloat(row(0, 18), 5.0f);  // raw 100; field 24 shares its bits
        PutFloat(row(0, 26), 23.0f);
        PutFloat(row(0, 15), -1.89f);
        Load();
        // Field 27 shares bits with 25 and 26: its raw value is what they left.
        float field27 = 0.0f;
        ASSERT_EQ(SENSOR_IMAGE_Get(image_.data(), image_.size(), row(0, 27), &field27,
                                   sizeof field27, nullptr),
                  1);
        ASSERT_EQ(SENSOR_MEM_ReadPhLog(kChannel, c.type), 1);
        EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 5)), 0) << "header date 3652";
        EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 6)), 3652);
        EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 4)), 0) << "entry 0";
        EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 0)), 1) << "entry 1";
        EXPECT_FLOAT_EQ(Float(3, 61), c.item61);
        EXPECT_NEAR(Float(3, 58), c.item58, 0.005f);
        EXPECT_FLOAT_EQ(Float(3, 62), c.type == 0 ? field27 : 0.0f);
        EXPECT_NEAR(Float(3, 56), c.item56, 0.0006f);
        char text[16] = {};
        APP_DATA_GetString(APP_DATA_StringId(3, 1, 0), kChannel, text, sizeof text);
        EXPECT_STREQ(text, "        ") << "an empty text padded with blanks";
    }
}

TEST_F(SensorMemRead, PhDataItem71AndType16Values) {
    struct Case {
        std::uint8_t type;
        std::uint8_t version;
        bool page18_broken;
        std::uint32_t result;
        std::uint8_t item71;
    };
    const Case kCases[] = {
        {0, 6, true, 1, 4},   // below version 7 page 18 is not read
        {0, 7, false, 1, 9},  // read from page 18
        {0, 7, true, 0, 0},   // read and failed: nothing stored
        {16, 8, true, 1, 4},  // type 16 never reads it
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " version " + std::to_string(c.version));
        SetUp();
        SENSOR_MEM_SetChannelType(kChannel, c.type);
        PutInteger(SensorMapIdentity[5], c.version);
        PutInteger(SensorMapPhData[5], 9);
        PutFloat(SensorMapPhData[0], 25.0f);
        PutFloat(SensorMapPhData[6], 12.5f);
        PutFloat(SensorMapPhData[7], 1e20f);
        PutInteger(SensorMapPhCalData[8], 48);
        PutInteger(SensorMapPhCalData[11], 72);
        PutFloat(SensorMapPhCalData[14], 1.5f);
        if (c.page18_broken)
            image_[18 * 32 + 30] ^= 1;
        Load();
        EXPECT_EQ(SENSOR_MEM_ReadPhData(kChannel), c.result);
        EXPECT_EQ((Item<std::uint8_t>(1, DD_TYPE_BYTE, 71)), c.item71);
        if (c.result == 0) {
            EXPECT_FLOAT_EQ(Float(1, 20), 0.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(Float(1, 20), 25.0f);
        EXPECT_FLOAT_EQ(Float(1, 15), c.type == 16 ? 3.0f : 2.0f);
        EXPECT_FLOAT_EQ(Float(1, 39), c.type == 0 ? 1.5f : 0.0f);
        EXPECT_FLOAT_EQ(Float(1, 65), c.type == 16 ? 12.5f : 0.0f);
        EXPECT_FLOAT_EQ(Float(1, 66), c.type == 16 ? 0.255f : 0.0f);
    }
}

}  // namespace

namespace {

TEST(SensorMemPhCalBlock, PackThenUnpackKeepsTheRecord) {
    SensorMemPhCal record{};
    const float kValues[9] = {0, -3.25f, 24.57f, 1e-3f, 1234.0f, -77.0f, 0, 0, 0.512f};
    std::memcpy(record.value, kValues, sizeof kValues);
    record.tail = 99.0f;
    for (std::uint8_t b = 1; b <= 9; ++b)
        record.bytes[b] = static_cast<std::uint8_t>(b * 17);
    std::memset(record.block, 0xEE, sizeof record.block);
    ASSERT_EQ(SENSOR_MEM_PackPhCalBlock(0, &record), 1);
    EXPECT_EQ(record.block[31], 0) << "the unused last byte is cleared";

    std::uint8_t data[40] = {};
    std::memcpy(data + 4, record.block, 32);
    std::uint16_t offset = 4;
    SensorMemPhCal unpacked{};
    ASSERT_EQ(SENSOR_MEM_UnpackPhCalBlock(data, sizeof data, &offset, &unpacked), 1);
    EXPECT_EQ(offset, 36);
    for (std::uint8_t v : {1, 3, 8})
        EXPECT_EQ(unpacked.value[v], kValues[v]) << int{v};
    EXPECT_NEAR(unpacked.value[2], 24.57f, 0.005f);
    EXPECT_FLOAT_EQ(unpacked.value[4], 1234.0f);
    EXPECT_FLOAT_EQ(unpacked.value[5], -77.0f);
    EXPECT_FLOAT_EQ(unpacked.tail, 0.0f) << "the tail row is not sent";
    EXPECT_EQ(std::memcmp(unpacked.bytes, record.bytes, sizeof record.bytes), 0);

    offset = 9;
    EXPECT_EQ(SENSOR_MEM_UnpackPhCalBlock(data, sizeof data, &offset, &unpacked), 0);
    EXPECT_EQ(offset, 9);
    SensorMemPhCal other{};
    other.value[1] = 5.0f;
    EXPECT_EQ(SENSOR_MEM_PackPhCalBlock(16, &other), 1);
    EXPECT_EQ(other.block[0], 0) << "only type 0 packs";
}

TEST_F(SensorMemRead, PhCalibrationStoreStatusAndResult) {
    struct Case {
        std::uint8_t type;
        float value7;
        std::uint8_t status33;
        std::uint8_t result;
    };
    const Case kCases[] = {
        {16, NAN, 3, 4},    {16, INFINITY, 3, 3}, {16, 6553.6f, 1, 1}, {16, 0.0f, 2, 2},
        {16, 100.0f, 0, 1}, {16, -1.0f, 2, 1},    {0, NAN, 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " value7 " + std::to_string(c.value7));
        SetUp();
        SensorMemPhCal record{};
        record.value[1] = 2000.0f;
        record.value[3] = 1600.0f;  // type 0: status 1
        record.value[7] = c.value7;
        EXPECT_EQ(SENSOR_MEM_StorePhCal(kChannel, c.type, record), c.result);
        EXPECT_EQ((Item<std::uint8_t>(1, DD_TYPE_BYTE, 31)), 1);
        EXPECT_EQ((Item<std::uint8_t>(1, DD_TYPE_BYTE, 33)), c.status33);
    }
}

TEST_F(SensorMemRead, PhCalibrationLayouts) {
    SENSOR_MEM_SetChannelType(kChannel, 16);
    PutFloat(SensorMapPhCalA[4], -2.5f);
    PutFloat(SensorMapPhCalA[0], 0.375f);
    PutFloat(SensorMapPhCalA[6], 512.0f);
    const float kPattern = 7.25f;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &kPattern, sizeof bits);
    PutInteger(SensorMapPhCalB[2], bits);
    PutInteger(SensorMapPhCalB[14], 0x99);
    Load();
    SensorMemPhCal record{};
    ASSERT_EQ(SENSOR_MEM_ReadPhCal(kChannel, &record), 1);
    EXPECT_FLOAT_EQ(record.value[1], -2.5f);
    EXPECT_FLOAT_EQ(record.value[6], 0.375f);
    EXPECT_FLOAT_EQ(record.value[7], 512.0f);
    record.tail = 3.0f;
    ASSERT_EQ(SENSOR_MEM_ReadPhCalB(kChannel, &record), 1);
    ASSERT_EQ(SENSOR_MEM_ReadPhCalBTail(kChannel, &record), 1);
    EXPECT_FLOAT_EQ(record.value[8], 7.25f);
    EXPECT_FLOAT_EQ(record.value[6], 0.375f) << "layout B leaves value 6";
    EXPECT_FLOAT_EQ(record.value[7], 512.0f) << "and value 7";
    EXPECT_FLOAT_EQ(record.tail, 0.0f);
    EXPECT_EQ(record.bytes[9], 0x99);
}

}  // namespace

namespace {

// Log entries set byte by byte and decoded into their items, worked by hand from the bit
// numbering (bit 8b + i of a page; a field's least significant bit first): an even and an odd
// entry of the pH and oxygen logs (two entries per three pages), and an entry of the class-18
// ozone log (one per page).
TEST_F(SensorMemRead, LogEntriesWorkedByHand) {
    auto page = [&](std::size_t p) { return image_.data() + p * SENSOR_MEM_PAGE_SIZE; };
    // pH entry 0 (page 3, continued on 4): date 3653 (0x0E45) at 3:1.0, time 61 at 3:3.0,
    // field 20 = 9 at 3:15.0 (field 2 above it raw 0: -2.0), field 12 raw 600 (0x258) at 4:1.0
    // (10.0 after x0.1 - 50).
    page(3)[1] = 0x45;
    page(3)[2] = 0x0E;
    page(3)[3] = 0x3D;
    page(3)[15] = 0x09;
    page(4)[1] = 0x58;
    page(4)[2] = 0x02;
    // pH entry 1 (page 4, continued on 5): date 5000 (0x1388) at 4:16.0, time 720 (0x2D0) at
    // 4:18.0, field 19 = 6 at 4:29.4, field 13 = 0xABC at 5:19.0.
    page(4)[16] = 0x88;
    page(4)[17] = 0x13;
    page(4)[18] = 0xD0;
    page(4)[19] = 0x02;
    page(4)[29] = 0x60;
    page(5)[19] = 0xBC;
    page(5)[20] = 0x0A;
    SENSOR_IMAGE_Seal(image_.data(), image_.size());
    SENSOR_MEM_SetChannelType(kChannel, 0);
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadPhLog(kChannel, 0), 1u);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 0)), 3653);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 1)), 61);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 4)), 1);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 11)), 9);
    EXPECT_FLOAT_EQ(Float(3, 42), -2.0f);
    EXPECT_NEAR(Float(3, 55), 10.0f, 1e-4f);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 13)), 5000);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 14)), 720);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 0)), 1);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 13)), 6);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 12)), 0xABC);

    // Oxygen entry 2 (page 6): date 4000 (0x0FA0), time 1, field 9 = 0x555 from 6:29.7 (its
    // lowest bit at bit 7 of byte 29, the next eight in byte 30, the top two in byte 31).
    // Entry 3 (page 7, continued on 8): date 4001, time 2, field 16 = 0xB at 8:28.2.
    SetUp();
    page(6)[1] = 0xA0;
    page(6)[2] = 0x0F;
    page(6)[3] = 0x01;
    page(6)[29] = 0x80;
    page(6)[30] = 0xAA;
    page(6)[31] = 0x02;
    page(7)[16] = 0xA1;
    page(7)[17] = 0x0F;
    page(7)[18] = 0x02;
    page(8)[28] = 0x2C;
    SENSOR_IMAGE_Seal(image_.data(), image_.size());
    SENSOR_MEM_SetChannelType(kChannel, 1);
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadO2Log(kChannel), 1u);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 11)), 4000);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 12)), 1);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 1)), 1);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 9)), 0x555);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 15)), 4001);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 16)), 2);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 2)), 1);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 9)), 0xB);

    // Class-18 ozone entry 6 (page 9): date 3700 (0x0E74), time 3, field 7 = 5 from 9:26.6
    // (two bits in byte 26, two in byte 27).
    SetUp();
    page(9)[1] = 0x74;
    page(9)[2] = 0x0E;
    page(9)[3] = 0x03;
    page(9)[26] = 0x40;
    page(9)[27] = 0x01;
    SENSOR_IMAGE_Seal(image_.data(), image_.size());
    SENSOR_MEM_SetChannelType(kChannel, 13);
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadO3LogB(kChannel), 1u);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 13)), 3700);
    EXPECT_EQ((Item<std::uint16_t>(3, DD_TYPE_U16, 14)), 3);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 12)), 1);
    EXPECT_EQ((Item<std::uint8_t>(3, DD_TYPE_BYTE, 14)), 5);
}

}  // namespace

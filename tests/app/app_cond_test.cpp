// Status conditions over the channel's status word and the zone conditions over four sensor
// limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "app_cond.h"
#include "app_data.h"

namespace {

// Channel 2 has no data, so its status word reads 0.
constexpr std::uint8_t kChannel = 1;

void SetStatus(std::uint16_t item7, std::uint16_t item8) {
    // Item 7 becomes the low half and item 8 the high half of the word: 0x1234 and 0xABCD give
    // 0xABCD1234.
    APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 7), kChannel, &item7, sizeof item7);
    APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 8), kChannel, &item8, sizeof item8);
}

class AppCond : public ::testing::Test {
  protected:
    // The data store is reinitialised for each test so status and limit items do not carry over
    // between tests.
    void SetUp() override { APP_DATA_Initialize(); }
};

TEST_F(AppCond, TheStatusWordJoinsBothItemsAndIgnoresTheNoneMark) {
    SetStatus(0x1111, 0x0001);
    // Item 7's 0x1111 counts as the none mark and gives a low half of 0. Item 8's bit 0 becomes
    // bit 16, which satisfies id 1 but not id 0.
    EXPECT_EQ(APP_COND_StatusWord(kChannel), 0x00010000u);
    EXPECT_EQ(APP_COND_Holds(APP_COND_StatusWord(kChannel), 1), 1);
    EXPECT_EQ(APP_COND_Holds(APP_COND_StatusWord(kChannel), 0), 0);
    SetStatus(0x1234, 0xABCD);
    EXPECT_EQ(APP_COND_StatusWord(kChannel), 0xABCD1234u);
    EXPECT_EQ(APP_COND_StatusWord(2), 0u) << "no such channel";
}

// Conditions against status words (bits worked from the condition list by hand).
TEST_F(AppCond, EachConditionTestsItsBitsAgainstItsPattern) {
    struct Case {
        std::uint32_t word;
        std::uint32_t id;
        std::uint8_t holds;
    };
    constexpr Case kCases[] = {
        {0x00000040, 15, 1},
        {0x000000C0, 15, 0},
        {0x00000080, 15, 0},
        {0x00000000, 15, 0},
        {0x00000080, 16, 1},
        {0x000000C0, 16, 0},
        {0x00000040, 16, 0},
        {0x00000010, 23, 1},
        {0x00000030, 23, 0},
        {0x00000020, 24, 1},
        {0x08000000, 8, 1},
        {0x10000000, 8, 0},
        {0x10000000, 7, 1},
        {0x00000800, 17, 1},
        {0x00000200, 36, 1},
        {0x00000100, 36, 0},
        {0x00400000, 40, 1},
        {0x08000000, 87, 1},
        {0x00000001, 60, 1},
        {0x00000002, 60, 0},
        // Ids without a row hold whatever the word.
        {0x00000000, 43, 1},
        {0x00000000, 59, 1},
        {0x00000000, 88, 1},
        {0xFFFFFFFF, 1000, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "id " << c.id << " word 0x" << std::hex << c.word);
        EXPECT_EQ(APP_COND_Holds(c.word, c.id), c.holds);
    }
}

TEST_F(AppCond, AnyHoldsForAnUnknownIdAndNotForAnEmptyList) {
    SetStatus(0, 0);
    const std::uint32_t unknown[] = {50};
    const std::uint32_t none_set[] = {0, 1, 27};
    // With count 1 the unknown id 50 holds; with count 0 nothing is examined, so the result is 0.
    EXPECT_EQ(APP_COND_Any(unknown, 1, kChannel), 1);
    EXPECT_EQ(APP_COND_Any(unknown, 0, kChannel), 0);
    EXPECT_EQ(APP_COND_Any(none_set, 3, kChannel), 0);
    // Bit 0 set makes id 0 hold, so the list now has a holding id.
    SetStatus(0x0001, 0);
    EXPECT_EQ(APP_COND_Any(none_set, 3, kChannel), 1);
    EXPECT_EQ(APP_COND_Any(nullptr, 3, kChannel), 0);
}

TEST_F(AppCond, FilterCopiesTheHoldingIdsInOrderUpToItsCapacity) {
    // Ids 27-36 follow bits 0-9: 0x000A sets bits 1 and 3, giving ids 28 and 30. Filter returns
    // how many it wrote, and the ops table's filter_again gives the same count.
    SetStatus(0x000A, 0);
    std::vector<std::uint32_t> in;
    for (std::uint32_t id = 27; id <= 36; ++id) {
        in.push_back(id);
    }
    std::uint32_t out[10] = {};
    const auto count = static_cast<std::uint8_t>(in.size());
    EXPECT_EQ(APP_COND_Filter(out, in.data(), 10, count, kChannel), 2);
    EXPECT_EQ(out[0], 28u);
    EXPECT_EQ(out[1], 30u);
    EXPECT_EQ(StatusConditionOpsTable.filter_again(out, in.data(), 10, count, kChannel), 2);

    std::uint32_t small[2] = {0, 0xDEAD};
    SetStatus(0x03FF, 0);
    // All ten bits set, but capacity 1 writes only the first holding id, 27.
    EXPECT_EQ(APP_COND_Filter(small, in.data(), 1, count, kChannel), 1) << "capacity 1";
    EXPECT_EQ(small[0], 27u);
    EXPECT_EQ(small[1], 0xDEADu) << "nothing beyond the capacity";
}

// Limits L38 = 400, L40 = 1000, L41 = 2000, L39 = 5000; v = sensor-information item 38.
TEST_F(AppCond, ZoneConditionsCompareTheValueWithTheSensorLimits) {
    // Stored in item order 38-41, so L39 = 5000 comes second.
    const float limits[] = {400.0f, 5000.0f, 1000.0f, 2000.0f};  // items 38-41
    for (std::uint16_t i = 0; i < 4; ++i) {
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 38 + i), kChannel, &limits[i],
                     sizeof limits[i]);
    }
    struct Case {
        float v;
        std::vector<std::uint32_t> holding;
    };
    const Case kCases[] = {
        {300.0f, {45}}, {400.0f, {43}}, {1000.0f, {}}, {5000.0f, {44}}, {5001.0f, {46}},
    };
    const std::uint32_t zones[] = {43, 44, 45, 46};
    SetStatus(0, 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.v);
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 38), kChannel, &c.v,
                     sizeof c.v);
        std::uint32_t out[4] = {};
        const std::uint8_t n = APP_COND_FilterWithZones(out, zones, 4, 4, kChannel);
        EXPECT_EQ(std::vector<std::uint32_t>(out, out + n), c.holding);
        EXPECT_EQ(APP_COND_Filter(out, zones, 4, 4, kChannel), 4) << "plain filter: no rows";
    }
    // Other ids go through the table in the zone filter too.
    const std::uint32_t mixed[] = {0, 45, 1};
    SetStatus(0x0001, 0);
    std::uint32_t out[3] = {};
    // With v still 5001, id 45 fails its zone test. Bit 0 makes id 0 hold, and id 1 needs bit 16,
    // so only id 0 is written.
    EXPECT_EQ(APP_COND_FilterWithZones(out, mixed, 3, 3, kChannel), 1);
    EXPECT_EQ(out[0], 0u);
}

}  // namespace

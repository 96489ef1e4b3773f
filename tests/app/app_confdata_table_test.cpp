// The parameter layout: every element of every parameter has bytes of its own inside bytes 0-252
// of a page, ids run page by page, and element positions follow the record rules.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app_confdata.h"

namespace {

constexpr std::size_t kImageBytes = APP_CONFDATA_PAGE_COUNT * APP_CONFDATA_PAGE_SIZE;

std::uint32_t ValueWidth(const ParamDescriptor& row) {
    switch (row.value_type) {
        case ParamValueType::kFloat:
        case ParamValueType::kU32:
            return 4;
        case ParamValueType::kU16:
            return 2;
        case ParamValueType::kByte:
            break;
    }
    return row.element_size;  // byte strings are as long as their element
}

TEST(AppParamTable, IdsRunInPageOrderWithConsistentKinds) {
    for (std::uint32_t id = 0; id < APP_CONFDATA_PARAM_COUNT; ++id) {
        const ParamDescriptor& row = ParamDescriptorTable[id];
        SCOPED_TRACE("parameter " + std::to_string(id));
        EXPECT_EQ(row.id, id);
        EXPECT_LT(row.page, APP_CONFDATA_PAGE_COUNT);
        if (id > 0) {
            EXPECT_GE(row.page, ParamDescriptorTable[id - 1].page);
        }
        EXPECT_EQ(ValueWidth(row), row.element_size);
        EXPECT_GT(row.element_count, 0);
        EXPECT_LE(row.default_count, row.element_count);
        if (row.check_kind == ParamCheckKind::kRange) {
            EXPECT_LE(row.minimum, row.maximum);
            if (row.value_type != ParamValueType::kFloat) {
                EXPECT_GE(row.minimum, 0.0f);  // integer kinds compare the bounds unsigned
            }
        }
        if (row.check_kind == ParamCheckKind::kPrintable) {
            EXPECT_EQ(row.value_type, ParamValueType::kByte);
        }
    }
}

TEST(AppParamTable, EveryElementOwnsItsBytesInsideItsPage) {
    // Byte owner map over the whole image; 381 and 382 share bytes 63-64 of page 63 as stored.
    std::vector<int> owner(kImageBytes, -1);
    for (std::uint32_t id = 0; id < APP_CONFDATA_PARAM_COUNT; ++id) {
        const ParamDescriptor& row = ParamDescriptorTable[id];
        for (std::uint32_t e = 0; e < row.element_count; ++e) {
            std::uint8_t page = 0;
            std::uint8_t offset = 0;
            ASSERT_EQ(APP_CONFDATA_LocateElement(id, e, &page, &offset), 1);
            SCOPED_TRACE("parameter " + std::to_string(id) + " element " + std::to_string(e));
            ASSERT_LT(page, APP_CONFDATA_PAGE_COUNT);
            ASSERT_LE(offset + row.element_size, APP_CONFDATA_PAGE_DATA_SIZE);
            for (std::uint32_t i = 0; i < row.element_size; ++i) {
                int& slot = owner[page * APP_CONFDATA_PAGE_SIZE + offset + i];
                bool shared_pair = (slot == 381 && id == 382);
                EXPECT_TRUE(slot == -1 || shared_pair) << "byte also owned by " << slot;
                slot = static_cast<int>(id);
            }
        }
    }
    EXPECT_EQ(owner[63 * 256 + 63], 382);
    EXPECT_EQ(owner[63 * 256 + 62], 381);
}

TEST(AppParamTable, PageRowCountsAreTheLayoutCounts) {
    // Counted by hand from the layout: page 0 holds 0-21, page 6 holds 87-128, page 63 378-392.
    struct Case {
        std::uint32_t page;
        std::uint8_t rows;
    };
    constexpr Case kCases[] = {{0, 22}, {1, 8},  {6, 42}, {23, 1}, {24, 0},  {63, 15}, {65, 4},
                               {66, 0}, {69, 5}, {78, 2}, {79, 4}, {103, 0}, {104, 0}, {255, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        EXPECT_EQ(APP_CONFDATA_GetPageRowCount(c.page), c.rows);
    }
    std::uint32_t total = 0;
    for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        total += APP_CONFDATA_GetPageRowCount(page);
    }
    EXPECT_EQ(total, APP_CONFDATA_PARAM_COUNT);
}

TEST(AppParamTable, ElementsFollowTheRecordRules) {
    struct Case {
        std::uint32_t id;
        std::uint32_t element;
        int page;  // -1: refused
        int offset;
    };
    // Worked by hand from the record rules: user table records of 22 bytes; message history 23
    // records of 11 bytes a page from page 65; records of 25 bytes, 10 a page, from page 79.
    constexpr Case kCases[] = {
        {404, 30, 66, 77}, {404, 255, 65, 0}, {404, 0, 65, 0},      {407, 22, 65, 249},
        {405, 99, 69, 79}, {404, 100, -1, 0}, {374, 3, 22, 66},     {376, 3, 22, 84},
        {374, 4, -1, 0},   {415, 10, 80, 0},  {418, 249, 103, 240}, {418, 250, -1, 0},
        {140, 34, 7, 193}, {140, 35, -1, 0},  {373, 191, 21, 201},  {373, 243, -1, 0},
        {17, 255, 0, 214}, {17, 1, -1, 0},    {419, 0, -1, 0},      {0, 256, -1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("parameter " + std::to_string(c.id) + " element " + std::to_string(c.element));
        std::uint8_t page = 0xEE;
        std::uint8_t offset = 0xEE;
        std::uint8_t found = APP_CONFDATA_LocateElement(c.id, c.element, &page, &offset);
        if (c.page < 0) {
            EXPECT_EQ(found, 0);
            EXPECT_EQ(page, 0xEE);
        } else {
            ASSERT_EQ(found, 1);
            EXPECT_EQ(page, c.page);
            EXPECT_EQ(offset, c.offset);
        }
    }
}

}  // namespace

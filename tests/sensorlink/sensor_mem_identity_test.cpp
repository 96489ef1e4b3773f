// Identity of the memory-page sensors: a hand-built identity block, the text checks, the serial
// number text, the installation page and the further pages an identity needs, the option bit.
#include "sensor_mem_identity.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "sensor_image.h"
#include "sensor_map.h"
#include "sensor_mem.h"

namespace {

constexpr std::uint8_t kChannel = 0;

class SensorMemIdentityTest : public ::testing::Test {
  protected:
    // Tests call SetUp again inside their case loops, so each case starts with an empty cache and
    // a zeroed image.
    void SetUp() override {
        SENSOR_MEM_Initialize();
        image_.fill(0);
    }
    // Stores only the main pages and leaves the dirty flags as the stores set them.
    void Load() {
        for (std::uint16_t page = 0; page < SENSOR_MEM_MAIN_PAGES; ++page) {
            ASSERT_EQ(
                SENSOR_MEM_StorePage(kChannel, page, image_.data() + page * SENSOR_MEM_PAGE_SIZE,
                                     SENSOR_MEM_PAGE_SIZE),
                1);
        }
    }
    void Put(std::uint8_t field, std::uint64_t value) {
        ASSERT_EQ(
            SENSOR_IMAGE_PutInteger(image_.data(), image_.size(), SensorMapIdentity[field], value),
            1);
    }
    void PutModel(const char* text) {
        ASSERT_EQ(SENSOR_IMAGE_PutText(image_.data(), image_.size(), SensorMapIdentity[1], text),
                  1);
    }
    // A readable sensor of class, variant and version.
    void Sensor(std::uint8_t sensor_class, std::uint8_t variant, std::uint8_t version) {
        // Writes the class, variant and version parameters into identity fields 0, 8 and 5, the
        // value 4242 into field 2 and the model text "PROBE".
        Put(0, sensor_class);
        Put(2, 4242);
        Put(8, variant);
        Put(5, version);
        PutModel("PROBE");
    }
    // The list is preset with one entry, 99, and count 1, so the call must append after existing
    // entries; the returned vector drops the preset entry. If the call adds page 18, count becomes
    // 2 and the vector is {18}.
    std::vector<std::uint16_t> ExtraPages(std::uint8_t* result) {
        std::uint16_t pages[8] = {99};
        std::uint8_t count = 1;
        *result = SENSOR_MEM_ListExtraPages(kChannel, &count, pages, std::size(pages));
        return {pages + 1, pages + count};
    }
    std::array<std::uint8_t, SENSOR_IMAGE_BYTES> image_{};
};

// Pages 0, 1 and 15 set byte by byte from the bit numbering; the model text through the builder.
TEST_F(SensorMemIdentityTest, HandBuiltIdentityReads) {
    std::uint8_t* page0 = image_.data();
    page0[2] = 0x40;  // field 7 = 0x4001 at 0:2.6 (15 bits): bits 0-1 here,
    page0[4] = 0x10;  // bits 10-14 here
    page0[6] = 0x40;  // field 2 = 123456 (0x01E240) at 0:6.0
    page0[7] = 0xE2;
    page0[8] = 0x01;
    // 18 shifted up two bits is 72, which is 0x48.
    page0[9] = 0x48;   // class 18 at 0:9.2: bits 0-5 in bits 2-7
    // 0x78 is 0x70 from 7, the low four bits of 4711, plus 0x08 for sub-range 2 in bits 2-3; the
    // remaining bits of 4711, 0x126, fill byte 11 and the low bit of byte 12.
    page0[10] = 0x78;  // sub-range 2 at bits 2-3; field 4 = 4711 (0x1267) from bit 4
    page0[11] = 0x26;
    page0[12] = 0x01;
    image_[32 + 1] = 0x0D;        // field 8 = 13 at 1:1.0
    image_[15 * 32 + 1] = 8;      // version 8.0
    image_[15 * 32 + 2] = 12;     // second version 12.0
    image_[15 * 32 + 28] = 0x40;  // option byte 1 at 15:28.6
    SENSOR_IMAGE_Seal(image_.data(), image_.size());
    PutModel("PH-SENSOR 200");
    Load();
    SensorMemIdentity identity{};
    ASSERT_EQ(SENSOR_MEM_ReadIdentity(kChannel, &identity), 1);
    EXPECT_EQ(identity.class_byte, 18);
    EXPECT_EQ(identity.sub_range, 2);
    EXPECT_STREQ(identity.serial, "123456");
    EXPECT_STREQ(identity.order, "4711");
    EXPECT_STREQ(identity.version1, "8.0");
    EXPECT_STREQ(identity.version2, "12.0");
    EXPECT_EQ(identity.field7, 0x4001);
    EXPECT_EQ(identity.mem_variant, 13);
    EXPECT_EQ(identity.option_byte, 1);
    EXPECT_STREQ(identity.model, "PH-SENSOR 200");
}

// The order number text holds 9 characters: a 32-bit number printed signed is cut, not written
// past the text.
TEST_F(SensorMemIdentityTest, LongOrderNumberIsCut) {
    // 0x80000000 read as signed is -2147483648, eleven characters; only its first nine,
    // "-21474836", fit.
    Put(4, 0x80000000u);
    Load();
    SensorMemIdentity identity{};
    SENSOR_MEM_ReadIdentity(kChannel, &identity);
    EXPECT_STREQ(identity.order, "-21474836");
}

TEST_F(SensorMemIdentityTest, FailedModelPageMakesTheClassUnreadable) {
    Sensor(1, 0, 8);
    Put(9, 1);
    Load();
    std::uint8_t broken[32];
    // Page 2 is changed in the cache after Load, without a new seal, so only that page fails its
    // check while the other pages still read.
    ASSERT_EQ(SENSOR_MEM_LoadPage(kChannel, 2, broken, sizeof broken), 1);
    broken[3] ^= 0x10;
    ASSERT_EQ(SENSOR_MEM_StorePage(kChannel, 2, broken, sizeof broken), 1);
    SensorMemIdentity identity{};
    EXPECT_EQ(SENSOR_MEM_ReadCheckedIdentity(kChannel, &identity), 1) << "serial text readable";
    EXPECT_EQ(identity.class_byte, SENSOR_MEM_CLASS_UNREADABLE);
    // result is preset to 9, so the expected 0 shows the call wrote it.
    std::uint8_t result = 9;
    EXPECT_TRUE(ExtraPages(&result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(SENSOR_MEM_GetOptionBit(kChannel), 0);
}

TEST_F(SensorMemIdentityTest, ModelTextLosesUnprintableBytes) {
    Sensor(1, 0, 0);
    // The literal is split so that the escape ends at 0x7F; written as one literal, "\x7FCD" would
    // be read as a single hex escape.
    PutModel(
        "AB\x7F"
        "CD");
    Load();
    SensorMemIdentity identity{};
    ASSERT_EQ(SENSOR_MEM_ReadCheckedIdentity(kChannel, &identity), 1);
    // The unprintable byte becomes the terminator in place, so "CD" keeps its offset of 3 in the
    // model text.
    EXPECT_STREQ(identity.model, "AB");
    EXPECT_STREQ(identity.model + 3, "CD");
}

TEST_F(SensorMemIdentityTest, ExtraPagesByIdentity) {
    struct Case {
        std::uint8_t sensor_class, variant, version, sub_range;
        std::uint8_t result;
        std::vector<std::uint16_t> pages;
    };
    // Each case gives class, variant, version, sub-range, the expected result and the pages added:
    // class 1 version 7 adds only page 18, version 8 adds 17, 18, 20 and 30, and version 6,
    // variant 13, class 14 and sub-range 3 each add none and give 0.
    const Case kCases[] = {
        {1, 0, 7, 0, 1, {18}},  {1, 0, 8, 0, 1, {17, 18, 20, 30}},
        {1, 0, 6, 0, 0, {}},    {1, 13, 8, 0, 0, {}},
        {18, 0, 0, 0, 1, {22}}, {14, 0, 8, 0, 0, {}},
        {1, 0, 8, 3, 0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("class " + std::to_string(c.sensor_class) + " version " +
                     std::to_string(c.version) + " range " + std::to_string(c.sub_range));
        SetUp();
        Sensor(c.sensor_class, c.variant, c.version);
        Put(3, c.sub_range);
        Load();
        std::uint8_t result = 9;
        EXPECT_EQ(ExtraPages(&result), c.pages);
        EXPECT_EQ(result, c.result);
    }
    // Pages in the list already are not added again.
    std::uint16_t pages[8] = {18, 30};
    // The first call runs on the last case's cache, sub-range 3, and returns 0 with the list still
    // {18, 30}. After the reset to version 9 the same list gains only 17 and 20, so the entries
    // already present are skipped.
    std::uint8_t count = 2;
    EXPECT_EQ(SENSOR_MEM_ListExtraPages(kChannel, &count, pages, std::size(pages)), 0);
    SetUp();
    Sensor(1, 0, 9);
    Load();
    EXPECT_EQ(SENSOR_MEM_ListExtraPages(kChannel, &count, pages, std::size(pages)), 1);
    EXPECT_EQ(std::vector<std::uint16_t>(pages, pages + count),
              (std::vector<std::uint16_t>{18, 30, 17, 20}));
}

TEST_F(SensorMemIdentityTest, SerialNumberText) {
    struct Case {
        std::uint64_t value;
        const char* text;
    };
    // In these cases the nine digits are the value's last nine decimal digits, and the letter
    // follows the next digit up: 0 gives A, 4 gives E, 8 gives J and 9 gives K. Zero and the
    // 40-bit all-ones value leave the text as preset while the call still returns 1.
    const Case kCases[] = {
        {8000000000ull, "J000000000"}, {9000000001ull, "K000000001"},
        {42ull, "A000000042"},         {1099511627774ull, "K511627774"},
        {0ull, "unchanged"},           {0xFFFFFFFFFFull, "unchanged"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        SetUp();
        ASSERT_EQ(
            SENSOR_IMAGE_PutInteger(image_.data(), image_.size(), SensorMapInstallPage[8], c.value),
            1);
        Load();
        char text[18] = "unchanged";
        EXPECT_EQ(SENSOR_MEM_ReadSerialText(kChannel, text, sizeof text), 1);
        EXPECT_STREQ(text, c.text);
    }
}

// Values of more than 40 bits cannot come from page 29; the text rule holds for them too.
TEST(SensorMemSerial, FormatsBeyondTheField) {
    char text[18] = "unchanged";
    EXPECT_EQ(SENSOR_MEM_FormatSerialNumber(1234567890123ull, text, sizeof text), 1);
    EXPECT_STREQ(text, "E567890123");
    // Ten characters and the terminator need 11 bytes, so a length of 10 fails and the earlier
    // text stays.
    EXPECT_EQ(SENSOR_MEM_FormatSerialNumber(1234, text, 10), 0) << "too short a text";
    EXPECT_STREQ(text, "E567890123");
}

TEST_F(SensorMemIdentityTest, InstallationPage) {
    const std::uint64_t kValues[8] = {1, 4, 0x0102, 0x0304, 5, 6, 7, 8};
    for (std::uint8_t row = 0; row < 8; ++row) {
        ASSERT_EQ(SENSOR_IMAGE_PutInteger(image_.data(), image_.size(), SensorMapInstallPage[row],
                                          kValues[row]),
                  1);
    }
    Load();
    std::uint8_t block[12] = {};
    std::uint16_t pages[8] = {};
    std::uint8_t count = 0;
    ASSERT_EQ(SENSOR_MEM_ReadInstallPage(kChannel, block, &count, pages, std::size(pages)), 1);
    // The second read starts with count already holding the first read's pages, and the list stays
    // {30, 33, 34}, so listed pages are not added twice.
    ASSERT_EQ(SENSOR_MEM_ReadInstallPage(kChannel, block, &count, pages, std::size(pages)), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + 12),
              (std::vector<std::uint8_t>{2, 1, 4, 0, 2, 1, 4, 3, 5, 6, 7, 8}));
    EXPECT_EQ(std::vector<std::uint16_t>(pages, pages + count),
              (std::vector<std::uint16_t>{30, 33, 34}));

    // No installation data: all of A-D zero, or every field all ones.
    for (std::uint8_t fill : {0x00, 0xFF}) {
        SetUp();
        // Writes the fill byte over the 10 bytes from byte 1 of page 29, then seals again so the
        // page still passes its check.
        std::memset(image_.data() + 29 * 32 + 1, fill, 10);
        SENSOR_IMAGE_Seal(image_.data(), image_.size());
        Load();
        // Only the first byte is 9, so an unchanged 9 shows that the failed read wrote nothing
        // into the block.
        std::uint8_t untouched[12] = {9};
        count = 0;
        EXPECT_EQ(SENSOR_MEM_ReadInstallPage(kChannel, untouched, &count, pages, std::size(pages)),
                  0);
        EXPECT_EQ(untouched[0], 9);
        EXPECT_EQ(count, 0);
    }
}

TEST_F(SensorMemIdentityTest, OptionBitByModeAndModel) {
    struct Case {
        const char* model;
        std::uint8_t sensor_class, variant, mode, bit;
    };
    // Every case sets field 9 to 0x03 and version 5. In these cases the bit is 1 only for the
    // first model text in mode 0, or for another model text in mode 1, and a class other than 1 or
    // variant 13 gives 0.
    const Case kCases[] = {
        {"Lumbra", 1, 0, 0, 1}, {"Other", 1, 0, 0, 0},   {"Other", 1, 0, 1, 1},
        {"Lumbra", 1, 0, 2, 0}, {"Lumbra", 1, 13, 1, 0}, {"Lumbra", 3, 0, 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.model) + " mode " + std::to_string(c.mode));
        SetUp();
        Sensor(c.sensor_class, c.variant, 5);
        PutModel(c.model);
        Put(9, 0x03);
        Load();
        EXPECT_EQ(SENSOR_MEM_CheckOptionBit(kChannel, c.mode), c.bit);
    }
}

}  // namespace

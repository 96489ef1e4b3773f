// The parameter image file: creation, extension of a short image, errors of its accesses.
#include "app_eeprom.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "confdata_test_support.h"

namespace {

std::filesystem::path FreshFolder(const std::string& name) {
    std::filesystem::path folder = confdata_test::UniqueFolder("eeprom_" + name);
    EXPECT_FALSE(folder.empty());
    return folder;
}

TEST(AppConfdataEeprom, AccessesFailWithTheirErrorCodes) {
    APP_EEPROM_CloseImage();
    std::array<std::uint8_t, 256> block{};
    std::uint8_t error = 77;
    EXPECT_EQ(APP_EEPROM_WriteBlock(0, block, &error), 0);
    EXPECT_EQ(error, APP_EEPROM_ERROR_NOT_READY);
    EXPECT_EQ(APP_EEPROM_ReadBlock(0, block, &error), 0);
    EXPECT_EQ(error, APP_EEPROM_ERROR_NOT_READY);
    EXPECT_EQ(APP_EEPROM_Sync(nullptr), 0);  // a null error is allowed

    APP_EEPROM_SetFolder(FreshFolder("errors").c_str());
    ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kCreated);
    EXPECT_EQ(APP_EEPROM_ReadBlock(APP_EEPROM_LAST_BLOCK + 1, block, &error), 0);
    EXPECT_EQ(error, APP_EEPROM_ERROR_RANGE);
    std::array<std::uint8_t, 2> two{};
    EXPECT_EQ(APP_EEPROM_WriteBytes(APP_EEPROM_IMAGE_SIZE - 1, two, &error), 0);
    EXPECT_EQ(error, APP_EEPROM_ERROR_RANGE);

    error = 77;
    block.fill(0x5A);
    EXPECT_EQ(APP_EEPROM_WriteBlock(APP_EEPROM_LAST_BLOCK, block, &error), 1);
    EXPECT_EQ(error, 77);  // a successful write leaves the error alone
    std::array<std::uint8_t, 256> back{};
    EXPECT_EQ(APP_EEPROM_ReadBlock(APP_EEPROM_LAST_BLOCK, back, &error), 1);
    EXPECT_EQ(error, APP_EEPROM_ERROR_NONE);  // a successful read clears it
    EXPECT_EQ(back, block);

    APP_EEPROM_FailWritesAfter_i(1);
    EXPECT_EQ(APP_EEPROM_WriteBlock(3, block, &error), 1);
    EXPECT_EQ(APP_EEPROM_WriteBlock(3, block, &error), 0);
    EXPECT_EQ(error, APP_EEPROM_ERROR_IO);
    EXPECT_EQ(APP_EEPROM_Sync(&error), 0);
    APP_EEPROM_FailWritesAfter_i(-1);
    EXPECT_EQ(APP_EEPROM_Sync(&error), 1);
    APP_EEPROM_CloseImage();
    EXPECT_FALSE(APP_EEPROM_IsImageReady());
}

TEST(AppConfdataEeprom, OpeningCreatesExtendsOrKeepsTheImage) {
    struct Case {
        const char* name;
        std::size_t existing;  // bytes of 0x11 in the file before opening; 0: no file
        AppEepromOpenResult result;
        std::size_t size_after;
    };
    constexpr Case kCases[] = {
        {"missing", 0, AppEepromOpenResult::kCreated, 65536},
        {"short", 1000, AppEepromOpenResult::kExtended, 65536},
        {"exact", 65536, AppEepromOpenResult::kOpened, 65536},
        {"long", 70000, AppEepromOpenResult::kOpened, 70000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path folder = FreshFolder(c.name);
        std::filesystem::path path = folder / "MAIN.bin";
        if (c.existing > 0) {
            std::ofstream(path, std::ios::binary) << std::string(c.existing, '\x11');
        }
        APP_EEPROM_SetFolder(folder.c_str());  // without a trailing separator
        EXPECT_EQ(APP_EEPROM_GetImagePath(), path.string());
        EXPECT_EQ(APP_EEPROM_OpenImage(), c.result);
        EXPECT_TRUE(APP_EEPROM_IsImageReady());
        std::vector<std::uint8_t> bytes = confdata_test::ReadFile(path);
        ASSERT_EQ(bytes.size(), c.size_after);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            ASSERT_EQ(bytes[i], i < c.existing ? 0x11 : 0xFF) << "byte " << i;
        }
    }
    APP_EEPROM_SetFolder((FreshFolder("no_folder") / "absent").c_str());
    EXPECT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kFailed);
    EXPECT_FALSE(APP_EEPROM_IsImageReady());
}

TEST(AppConfdataEeprom, ShortReadIsAFailedRead) {
    std::filesystem::path folder = FreshFolder("truncated");
    APP_EEPROM_SetFolder(folder.c_str());
    ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kCreated);
    std::filesystem::resize_file(folder / "MAIN.bin", 300);  // damaged from outside meanwhile
    std::array<std::uint8_t, 256> block{};
    std::uint8_t error = 0;
    EXPECT_EQ(APP_EEPROM_ReadBlock(0, block, &error), 1);
    EXPECT_EQ(APP_EEPROM_ReadBlock(1, block, &error), 0);  // bytes 128-383: only 172 there
    EXPECT_EQ(error, APP_EEPROM_ERROR_IO);
    APP_EEPROM_CloseImage();
}

}  // namespace

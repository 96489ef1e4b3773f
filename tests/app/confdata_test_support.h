// A parameter store on a fresh "MAIN.bin" in a folder of its own, with helpers that read and
// damage the file as a test needs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_crc.h"
#include "app_eeprom.h"
#include "plat_file.h"

namespace confdata_test {

inline constexpr std::uint32_t kBankB = 0x6800;

// Byte offset of page p of a bank ('A' or 'B') in the file.
constexpr std::uint32_t PageOffset(std::uint8_t bank, std::uint32_t page) {
    return (bank == APP_CONFDATA_BANK_A ? 0 : kBankB) + 256 * page;
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

inline void PatchFile(const std::filesystem::path& path, std::uint32_t offset,
                      const std::vector<std::uint8_t>& bytes) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A new folder of this process alone below the temporary folder (two runs of the suites on one
// machine never meet in it); its name begins with name. Empty when it cannot be made.
inline std::filesystem::path UniqueFolder(const std::string& name) {
    return plat::MakeUniqueTempFolder(name + "_");
}

inline void RemoveFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    if (!folder.empty()) {
        std::filesystem::remove_all(folder, ignored);
    }
}

// True when the page at offset of the file carries its check over bytes 0-253, high byte first.
inline bool PageCheckHolds(const std::vector<std::uint8_t>& file, std::uint32_t offset) {
    std::uint16_t check = LinkCrc16(file.data() + offset, 254);
    return file[offset + 254] == (check >> 8) && file[offset + 255] == (check & 0xFF);
}

class StoreOnFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ =
            UniqueFolder(std::string("confdata_") + info->test_suite_name() + "_" + info->name());
        ASSERT_FALSE(folder_.empty());
        // As at a program start: a task an earlier test created ran in that test's kernel, which
        // is gone, and the start state is not yet published.
        APP_CONFDATA_ForgetTask_i();
        APP_CONFDATA_SetStartState(APP_START_STATE_STARTING);
        APP_EEPROM_FailWritesAfter_i(-1);
        APP_EEPROM_SetFolder((folder_.string() + "/").c_str());
        ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kCreated);
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
    }
    void TearDown() override {
        APP_EEPROM_FailWritesAfter_i(-1);
        APP_EEPROM_CloseImage();
        RemoveFolder(folder_);
    }

    std::filesystem::path ImagePath() const { return folder_ / "MAIN.bin"; }
    std::vector<std::uint8_t> File() const { return ReadFile(ImagePath()); }

    // Every page dirty, committed: both banks complete, as after a first start.
    void CommitEveryPage() {
        for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
            APP_CONFDATA_MarkPageDirty(page);
        }
        APP_CONFDATA_SetSettingsDirty(1);
        ASSERT_EQ(APP_CONFDATA_Commit(), 1);
    }

    // What a new start of the program does before it verifies: open, fresh RAM image, states.
    void Restart() {
        APP_EEPROM_CloseImage();
        ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kOpened);
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
    }

    template <typename T>
    std::uint8_t Set(std::uint32_t id, std::uint32_t element, T value) {
        return APP_CONFDATA_SetParam(id, element, &value, sizeof value);
    }
    template <typename T>
    T Get(std::uint32_t id, std::uint32_t element) {
        T value{};
        EXPECT_EQ(APP_CONFDATA_GetParam(id, element, &value, sizeof value), 1);
        return value;
    }

    std::filesystem::path folder_;
};

}  // namespace confdata_test

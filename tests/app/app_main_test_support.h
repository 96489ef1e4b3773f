// The application start-up on "MAIN.bin" in a fresh folder of the test's own, with services that
// record the pages loaded, and checks of the image's banks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app_alarm.h"
#include "app_confdata.h"
#include "app_eeprom.h"
#include "app_main.h"
#include "app_relay.h"
#include "confdata_test_support.h"

namespace app_main_test {

inline std::vector<std::int32_t> g_pages_loaded;

// True when every page of the bank ('A' or 'B') carries its check and is marked 'F'.
inline bool BankGood(const std::vector<std::uint8_t>& file, std::uint8_t bank) {
    if (file.size() != APP_EEPROM_IMAGE_SIZE) {
        return false;
    }
    const std::uint32_t states =
        bank == APP_CONFDATA_BANK_A ? APP_CONFDATA_BANK_A_STATES : APP_CONFDATA_BANK_B_STATES;
    for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        if (file[states + page] != APP_CONFDATA_PAGE_VALID ||
            !confdata_test::PageCheckHolds(file, confdata_test::PageOffset(bank, page))) {
            return false;
        }
    }
    return true;
}

// True when both banks are good and hold the same pages.
inline bool BanksGoodAndEqual(const std::vector<std::uint8_t>& file) {
    return BankGood(file, APP_CONFDATA_BANK_A) && BankGood(file, APP_CONFDATA_BANK_B) &&
           std::memcmp(file.data(), file.data() + confdata_test::kBankB, confdata_test::kBankB) ==
               0;
}

class StartUpFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = confdata_test::UniqueFolder(std::string("app_main_") + info->test_suite_name() +
                                              "_" + info->name());
        ASSERT_FALSE(folder_.empty());
        // A task an earlier test created ran in that test's kernel, which is gone.
        APP_CONFDATA_ForgetTask_i();
        APP_EEPROM_FailWritesAfter_i(-1);
        APP_EEPROM_SetFolder((folder_.string() + "/").c_str());
        g_pages_loaded.clear();
        AppMainServices services{};
        services.gui_load_page = [](std::int32_t page) { g_pages_loaded.push_back(page); };
        APP_MAIN_SetServices(&services);
    }
    void TearDown() override {
        APP_EEPROM_FailWritesAfter_i(-1);
        APP_EEPROM_CloseImage();
        APP_MAIN_SetServices(nullptr);
        APP_RELAY_SetDriverOps_i(nullptr);
        APP_ALARM_SetPostHook(nullptr);
        confdata_test::RemoveFolder(folder_);
    }

    std::filesystem::path ImagePath() const { return folder_ / APP_EEPROM_FILE_NAME; }
    std::vector<std::uint8_t> File() const { return confdata_test::ReadFile(ImagePath()); }

    // The first size bytes of parameter id (element 0) as text.
    static std::string Text(std::uint16_t id, std::size_t size) {
        char text[APP_CONFDATA_PAGE_SIZE] = {};
        APP_CONFDATA_GetParam(id, APP_CONFDATA_ELEMENT_SINGLE, text, sizeof text);
        return std::string(text, size);
    }
    template <typename T>
    static T Get(std::uint16_t id, std::uint32_t element = APP_CONFDATA_ELEMENT_SINGLE) {
        T value{};
        APP_CONFDATA_GetParam(id, element, &value, sizeof value);
        return value;
    }
    template <typename T>
    static void Set(std::uint16_t id, T value) {
        ASSERT_EQ(APP_CONFDATA_SetParam(id, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value), 1);
    }
    // Commits what was set, as the main loop and "ConfData_Task" would.
    static void Commit() {
        APP_CONFDATA_SetSettingsDirty(1);
        ASSERT_EQ(APP_CONFDATA_CommitRetry(), 3);
    }
    // A store of another board configuration: the configuration code in both banks differs.
    static void ChangeConfigurationCode() {
        char code[2] = {'X', 'X'};
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_CONFIG_CODE, 0, code, sizeof code), 1);
        ASSERT_EQ(APP_CONFDATA_StorePageDirect(0), 1);
    }

    std::filesystem::path folder_;
};

}  // namespace app_main_test

// The application start-up on the parameter image: a first start writes a complete store into
// both banks, later starts load it unchanged and repair a damaged bank, a store of another
// configuration gets its defaults again, and memory errors never stop the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "app_aout.h"
#include "app_backlight.h"
#include "app_board.h"
#include "app_main_test_support.h"
#include "app_timer.h"
#include "app_topology.h"

namespace {

using app_main_test::BankGood;
using app_main_test::BanksGoodAndEqual;
using app_main_test::g_pages_loaded;

class AppMain : public app_main_test::StartUpFolder {};

constexpr std::uint16_t kParamAinGain = 22;
constexpr std::uint16_t kParamBrightness = 333;
constexpr std::uint32_t kFactoryBrightness = 32;

bool IsDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(c) != 0; });
}

TEST_F(AppMain, FirstStartInAnEmptyFolderWritesACompleteStoreIntoBothBanks) {
    APP_MAIN_InitApplication();

    const std::vector<std::uint8_t> file = File();
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_TRUE(std::all_of(file.begin() + 0xD000, file.begin() + 0xD0D0,
                            [](std::uint8_t state) { return state == 'F'; }));
    EXPECT_TRUE(BanksGoodAndEqual(file));
    EXPECT_EQ(Text(PARAM_STORE_VERSION, 4), "V003");
    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_INITIALISED);
    EXPECT_TRUE(g_pages_loaded.empty()) << "memory error page loaded";

    // Factory identity in the forms the build settings must have.
    EXPECT_EQ(Text(PARAM_BOARD_CONFIG, 2), "11");
    const std::string serial = Text(PARAM_DEVICE_SERIAL, 10);
    EXPECT_TRUE(std::isupper(serial[0]) && IsDigits(serial.substr(1))) << serial;
    EXPECT_TRUE(IsDigits(Text(PARAM_ORDER_NUMBER, 8)));
    EXPECT_EQ(Text(PARAM_BOARD_IDENTITY, 16), "0000000000000001");
    EXPECT_EQ(Text(PARAM_BOARD_IDENTITY + 2, 16), "0000000000000001");
    EXPECT_TRUE(IsDigits(Text(PARAM_BOARD_IDENTITY + 1, 10)));
    EXPECT_EQ(Text(PARAM_CONFIG_CODE, 2), "CR");
    EXPECT_EQ(Text(PARAM_CAL_INIT_MARK, 2), "AA");

    // The board phase, the topology and the module start values the front end and the loop see.
    EXPECT_EQ(APP_CHANNEL_GetBoardType(), BOARD_TYPE_SENSOR);
    EXPECT_EQ(APP_CHANNEL_GetBoardVariant(), 0);
    EXPECT_EQ(APP_BOARD_GetCheckState(), BOARD_CHECK_IDENTIFYING);
    EXPECT_EQ(Get<float>(kParamAinGain), 1.0f);
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 32);
    EXPECT_EQ(APP_RELAY_GetWord(1), 0u);
    EXPECT_EQ(APP_AOUT_GetCurrent(3), 0.0f);
    for (std::uint8_t slot : {APP_TIMER_SLOT_PERIODIC_TRIGGER, APP_TIMER_SLOT_BOARD_IDENT,
                              APP_TIMER_SLOT_LINK_TIMERS, APP_TIMER_SLOT_LOG_GATE}) {
        EXPECT_EQ(APP_TIMER_IsActive(slot), 1) << "slot " << int(slot);
    }
}

TEST_F(AppMain, SecondStartLoadsTheStoreAndLeavesTheImageAsItWas) {
    APP_MAIN_InitApplication();
    const std::vector<std::uint8_t> first = File();

    APP_MAIN_InitApplication();

    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_LOADED);
    EXPECT_TRUE(File() == first) << "the second start changed the image";
    EXPECT_TRUE(g_pages_loaded.empty());
}

TEST_F(AppMain, ADamagedByteInBankAIsRepairedFromBankB) {
    APP_MAIN_InitApplication();
    const std::vector<std::uint8_t> good = File();
    const std::uint32_t damaged = confdata_test::PageOffset(APP_CONFDATA_BANK_A, 5) + 17;
    confdata_test::PatchFile(ImagePath(), damaged, {static_cast<std::uint8_t>(~good[damaged])});
    ASSERT_FALSE(BankGood(File(), APP_CONFDATA_BANK_A));

    APP_MAIN_InitApplication();

    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_LOADED);
    EXPECT_TRUE(File() == good) << "bank A was not repaired from bank B";
    EXPECT_TRUE(g_pages_loaded.empty());
}

// Settings go back to their defaults; the calibration and the identity stay.
TEST_F(AppMain, AStoreOfAnotherConfigurationGetsItsDefaultsAgain) {
    APP_MAIN_InitApplication();
    Set<float>(kParamAinGain, 1.5f);
    Set<std::uint32_t>(kParamBrightness, 7);
    Commit();
    ChangeConfigurationCode();

    APP_MAIN_InitApplication();

    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_INITIALISED);
    EXPECT_EQ(Text(PARAM_CONFIG_CODE, 2), "CR");
    EXPECT_EQ(Get<std::uint32_t>(kParamBrightness), kFactoryBrightness);
    EXPECT_EQ(Get<float>(kParamAinGain), 1.5f);
    EXPECT_EQ(Text(PARAM_BOARD_IDENTITY, 16), "0000000000000001");
    EXPECT_TRUE(BanksGoodAndEqual(File()));
    APP_MAIN_InitApplication();
    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_LOADED);
}

// A start on a store in order only loads it: nothing is written or flushed, and the store stays
// as it was. A bank that lacks a page is copied over again, with its flushes.
TEST_F(AppMain, ALaterStartOnlyLoadsAStoreInOrder) {
    APP_MAIN_InitApplication();
    const std::vector<std::uint8_t> reference = File();

    AppEepromDiskAccesses before = APP_EEPROM_GetDiskAccesses_i();
    APP_MAIN_InitApplication();
    AppEepromDiskAccesses after = APP_EEPROM_GetDiskAccesses_i();
    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_LOADED);
    EXPECT_EQ(after.writes - before.writes, 0u);
    EXPECT_EQ(after.flushes - before.flushes, 0u);
    EXPECT_TRUE(File() == reference);

    const std::uint32_t bank_b_page_9 = 0x6800 + 256 * 9 + 3;
    confdata_test::PatchFile(ImagePath(), bank_b_page_9,
                             {static_cast<std::uint8_t>(reference[bank_b_page_9] ^ 0x01)});
    before = APP_EEPROM_GetDiskAccesses_i();
    APP_MAIN_InitApplication();
    after = APP_EEPROM_GetDiskAccesses_i();
    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_LOADED);
    EXPECT_GE(after.writes - before.writes, 3u);    // states 'W', the page, states 'F'
    EXPECT_GE(after.flushes - before.flushes, 3u);  // ... each flushed, after the inherited one
    EXPECT_TRUE(File() == reference);
}

TEST_F(AppMain, AnImageThatCannotBeOpenedShowsTheMemoryErrorPageAndStartsOnDefaults) {
    APP_EEPROM_SetFolder((folder_ / "missing" / "").c_str());

    APP_MAIN_InitApplication();

    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_INITIALISED);
    EXPECT_NE(std::find(g_pages_loaded.begin(), g_pages_loaded.end(), APP_MAIN_MEMORY_ERROR_PAGE),
              g_pages_loaded.end());
    EXPECT_EQ(Text(PARAM_STORE_VERSION, 4), "V003");
    EXPECT_EQ(APP_CHANNEL_GetBoardType(), BOARD_TYPE_SENSOR);
}

// The configuration code marks a finished rewrite: after failed writes the next start rewrites.
TEST_F(AppMain, FailedWritesDuringAReconfigurationAreRewrittenByTheNextStart) {
    APP_MAIN_InitApplication();
    Set<std::uint32_t>(kParamBrightness, 7);
    Commit();
    ChangeConfigurationCode();

    APP_EEPROM_FailWritesAfter_i(0);
    APP_MAIN_InitApplication();
    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_INITIALISED);
    EXPECT_NE(std::find(g_pages_loaded.begin(), g_pages_loaded.end(), APP_MAIN_MEMORY_ERROR_PAGE),
              g_pages_loaded.end());

    APP_EEPROM_FailWritesAfter_i(-1);
    g_pages_loaded.clear();
    APP_MAIN_InitApplication();
    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_INITIALISED);
    EXPECT_EQ(Get<std::uint32_t>(kParamBrightness), kFactoryBrightness);
    EXPECT_TRUE(BanksGoodAndEqual(File()));
    EXPECT_TRUE(g_pages_loaded.empty());
}

// Every point at which a first start can stop: after its k-th write (blocks, byte ranges and
// flushes count) every later write fails, which leaves the image as a kill at that moment would.
// The next start must end in the image of an uninterrupted first start.
TEST_F(AppMain, AFirstStartCutShortAfterAnyWriteIsCompletedByTheNextStart) {
    APP_MAIN_InitApplication();
    const std::vector<std::uint8_t> reference = File();
    bool complete = false;
    for (std::int32_t writes = 0; !complete; ++writes) {
        SCOPED_TRACE("cut after " + std::to_string(writes) + " writes");
        std::filesystem::remove(ImagePath());
        g_pages_loaded.clear();
        APP_EEPROM_FailWritesAfter_i(writes);
        APP_MAIN_InitApplication();
        complete = g_pages_loaded.empty() && File() == reference;
        APP_EEPROM_FailWritesAfter_i(-1);
        APP_MAIN_InitApplication();
        ASSERT_TRUE(File() == reference) << "the next start did not complete the store";
        ASSERT_LT(writes, 5000) << "the first start never completes";
    }
}

}  // namespace

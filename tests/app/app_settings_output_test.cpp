// Loaders of the output, control and input records: where each parameter lands, the relay
// sources, the output calibration layout, the default output ranges, and the touch corners that
// are re-defaulted when the image holds one out of range.
#include "app_settings_output.h"

#include <gtest/gtest.h>

#include <string>

#include "app_ain.h"
#include "app_relay.h"
#include "app_settings.h"
#include "app_touch.h"
#include "confdata_test_support.h"
#include "settings_test_support.h"

namespace {

// Adds nothing to the shared settings fixture; the tests below use its Set and Get helpers on the
// store and the module records it sets up.
class AppSettingsOutput : public settings_test::SettingsFixture {};

TEST_F(AppSettingsOutput, RelayNumbersOfEverySourceLandInTheirSlots) {
    struct Case {
        std::uint16_t param;
        std::uint32_t element;
        std::uint8_t slot;
        std::uint8_t relay;
    };
    // Element 255 addresses a single-element parameter. For the others the element is added to the
    // slot base, so element 5 of parameter 312 lands in RELAY_SLOT_SETPOINT + 5.
    const Case cases[] = {
        {370, 255, RELAY_SLOT_GENERAL_ALARM, 2},   {372, 0, RELAY_SLOT_CHANNEL_ALARM, 3},
        {372, 1, RELAY_SLOT_CHANNEL_ALARM + 1, 4}, {304, 2, RELAY_SLOT_AOUT + 2, 1},
        {315, 255, RELAY_SLOT_CLEAN, 4},           {312, 5, RELAY_SLOT_SETPOINT + 5, 2},
        {354, 1, RELAY_SLOT_PID + 1, 3},           {368, 1, RELAY_SLOT_CHANNEL_HOLD + 1, 1},
    };
    for (const Case& c : cases) {
        Set<std::uint8_t>(c.param, c.element, c.relay);
    }
    // Each source's relay parameter is read by a different loader, so all of them run before any
    // slot is checked.
    ASSERT_EQ(APP_SETTINGS_LoadRelaySources(), 1);
    ASSERT_EQ(APP_SETTINGS_LoadAlarmRelays(), 1);
    ASSERT_EQ(APP_SETTINGS_LoadSensorEventMasks(), 1);
    ASSERT_EQ(APP_SETTINGS_LoadAouts(), 1);
    // A return of 0 here does not stop the clean relay from landing: the loop below still expects
    // relay 4 in RELAY_SLOT_CLEAN.
    ASSERT_EQ(APP_SETTINGS_LoadCleanCycle(), 0) << "recovery 0 is below 20";
    ASSERT_EQ(APP_SETTINGS_LoadSetpoints(), 1);
    ASSERT_EQ(APP_SETTINGS_LoadPid(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.param) + "/" + std::to_string(c.element));
        EXPECT_EQ(APP_RELAY_GetAssignment(c.slot), c.relay);
    }
    // The PID loader also copies element 1 of parameter 354 into the PID record's own relay list,
    // next to the slot.
    EXPECT_EQ(APP_PID_GetSettings()->relay[1], 3);

    Set<std::uint8_t>(312, 0, 7);  // no range in the store, but no such relay
    // The refusal shows only in the return value; the slot keeps the 0 it held, because no earlier
    // case wrote element 0 of 312.
    EXPECT_EQ(APP_SETTINGS_LoadSetpoints(), 0);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_SETPOINT), 0) << "left as it was";
}

TEST_F(AppSettingsOutput, CalibrationRecordsOfBothRangesAndTheInput) {
    const AoutCalRecord record = {0.5f, 0.25f, 100.0f, 200.0f};
    // Output 2, range 1. The record's four floats land in consecutive parameters starting at 30 +
    // 16 × range + 4 × output.
    ASSERT_EQ(APP_SETTINGS_SaveAoutCal(&record, 2, 1), 1);
    EXPECT_EQ(Get<float>(30 + 16 + 8, 255), 0.5f) << "range 1, output 2: parameters 54-57";
    EXPECT_EQ(Get<float>(57, 255), 200.0f);
    // Output 4 and range 2 are refused, so outputs run from 0 to 3 and ranges from 0 to 1.
    EXPECT_EQ(APP_SETTINGS_SaveAoutCal(&record, 4, 0), 0);
    EXPECT_EQ(APP_SETTINGS_SaveAoutCal(&record, 0, 2), 0);
    // Parameters 26 and 29 are read back below as the gain and the high current of input 1.
    Set<float>(26, 255, 1.25f);
    Set<float>(29, 255, 20.0f);
    ASSERT_EQ(APP_SETTINGS_LoadAoutCal(), 1);
    ASSERT_EQ(APP_SETTINGS_LoadAinCal(), 1);
    EXPECT_EQ(APP_AOUT_GetCalibration(2, 1)->offset, 0.25f);
    // Range 0 of output 2 was never saved, so its offset stays 0.
    EXPECT_EQ(APP_AOUT_GetCalibration(2, 0)->offset, 0.0f);
    EXPECT_EQ(APP_AIN_GetCalibration(1)->gain, 1.25f);
    EXPECT_EQ(APP_AIN_GetCalibration(1)->current_high, 20.0f);
}

TEST_F(AppSettingsOutput, DefaultRangesByUnit) {
    struct Case {
        std::uint32_t unit;
        float lower;
        float upper;
    };
    const Case cases[] = {{0, 0.0f, 100.0f},   {7, 0.0f, 100.0f},     {8, 0.0f, 200.0f},
                          {21, 2.0f, 12.0f},   {9, 2.0f, 12.0f},      {22, 0.0f, 1.5f},
                          {2, 1.0e7f, 2.0e7f}, {3, 1.0e-7f, 1.0e-5f}, {32, -100.0f, 0.0f},
                          {115, 0.0f, 100.0f}, {200, 0.0f, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // Both bounds start at -1, so each case shows that the function writes them both,
        // including the 0..100 given to units 0, 7, 115 and 200.
        float lower = -1.0f;
        float upper = -1.0f;
        APP_SETTINGS_AoutDefaultRange(c.unit, &lower, &upper);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
    }
}

TEST_F(AppSettingsOutput, ClockSettingsSaveAndLoadInTheirOrder) {
    const ClockSettings clock = {
        .format = 5,
        .dst = {.start_month = 3, .start_day = 8, .end_month = 11, .end_day = 1, .shift_hours = 1}};
    ASSERT_EQ(APP_SETTINGS_SaveClock(&clock), 1);
    // The format sits at 335, and the daylight-saving rule follows at 337-341 in field order:
    // start month, start day, end month, end day, shift hours. So 338 holds the start day 8 and
    // 341 the shift 1.
    EXPECT_EQ(Get<std::uint8_t>(335, 255), 5);
    EXPECT_EQ(Get<std::uint8_t>(338, 255), 8);
    EXPECT_EQ(Get<std::uint8_t>(341, 255), 1);
    EXPECT_EQ(Get<std::uint8_t>(342, 255), 0) << "the spare byte after the rule";
    ASSERT_EQ(APP_SETTINGS_LoadClock(), 1);
    EXPECT_EQ(APP_CLOCK_GetSettings()->dst.end_month, 11);
    EXPECT_EQ(APP_CLOCK_GetSettings()->dst.shift_hours, 1);
}

// The touch corners on an image whose stored corner cannot be set through the store.
class AppSettingsTouch : public confdata_test::StoreOnFile {
  protected:
    // Built on the file-backed store rather than the settings fixture, so the image can be patched
    // on disk and read again after a restart. The steps then repeat the settings set-up in order:
    // topology, data items, queues, recording services.
    void SetUp() override {
        StoreOnFile::SetUp();
        // Static, so the topology object passed to the channel module outlives SetUp.
        static const BoardTopology kTwoChannels = settings_test::TwoChannels();
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&kTwoChannels, 0), 1);
        APP_DATA_Initialize();
        APP_QUEUE_Initialize();
        const AppSettingsServices services = settings_test::RecordingServices();
        APP_SETTINGS_SetServices(&services);
        // Clearing the recorded calls leaves only the test's own calls to check.
        settings_test::g_calls.clear();
    }
    void TearDown() override {
        // The recording services are detached before the store is torn down, so no later test
        // records into them.
        APP_SETTINGS_SetServices(nullptr);
        StoreOnFile::TearDown();
    }
};

TEST_F(AppSettingsTouch, CornerOutOfRangeIsReDefaultedAndReadAgain) {
    ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
    ASSERT_EQ(APP_SETTINGS_DefaultTouchCal(), 1);
    // Parameter 62 is corner 0's raw x. Giving it a value and committing every page puts its page
    // into the file, which is then patched.
    Set<std::uint16_t>(62, 255, 300);
    CommitEveryPage();
    // Corner 0's raw x becomes 2000 in bank A, with the page check mended.
    std::vector<std::uint8_t> file = File();
    // The value sits at the start of page 3 of bank A, low byte first: 2000 gives 208, then 7.
    const std::uint32_t page3 = confdata_test::PageOffset(APP_CONFDATA_BANK_A, 3);
    file[page3] = 2000 & 0xFF;
    file[page3 + 1] = 2000 >> 8;
    // The page check is a CRC over the first 254 bytes, kept high byte first in the last two
    // bytes; keeping it consistent is what lets VerifyBank pass on the patched page.
    const std::uint16_t check = LinkCrc16(file.data() + page3, 254);
    file[page3 + 254] = static_cast<std::uint8_t>(check >> 8);
    file[page3 + 255] = static_cast<std::uint8_t>(check & 0xFF);
    confdata_test::PatchFile(ImagePath(), page3,
                             {file.begin() + page3, file.begin() + page3 + 256});
    // Restart reads the patched image back, so the loaders meet the raw x of 2000.
    Restart();
    ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 1);
    // The touch loader reports the out-of-range corner by returning 0.
    ASSERT_EQ(APP_SETTINGS_LoadTouchCal(), 0);

    EXPECT_EQ(APP_SETTINGS_LoadAll(), 0) << "an invalid value was read";

    const TouchCalCorners& corners = *APP_TOUCH_GetCorners();
    // Factory corners going round the screen: x is 194 or 434, y is 202 or 382.
    const std::uint16_t x[4] = {194, 434, 434, 194};
    const std::uint16_t y[4] = {202, 202, 382, 382};
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(corners.raw_x[corner], x[corner]);
        EXPECT_EQ(corners.raw_y[corner], y[corner]);
    }
    // The default is written back to the store, not only to the touch module.
    EXPECT_EQ(Get<std::uint16_t>(62, 255), 194) << "stored again";
    // The edit-copy load still comes last, even though LoadAll returned 0.
    EXPECT_EQ(settings_test::g_calls.back(), "edit_copy_load_all");
    bool applied = false;
    for (const std::string& call : settings_test::g_calls) {
        applied = applied || call == "apply_touch_calibration";
    }
    EXPECT_TRUE(applied);
}

}  // namespace

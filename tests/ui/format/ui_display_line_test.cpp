// Display lines on the factory settings of a two-channel instrument: their start values, their
// measurement entries, and the logger's reading through the display-line hook.
#include "ui_display_line.h"

#include <gtest/gtest.h>

#include "app_channel_setup.h"
#include "app_log.h"
#include "fmt_number.h"
#include "settings_test_support.h"

namespace {

// Each test starts from the default settings, loaded and then read by UI_DisplayLine_Initialize.
// The lines take their entries from the settings' active measurements, so initializing before the
// settings are loaded would leave them pointing at nothing useful.
class UiDisplayLine : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
        ASSERT_EQ(APP_SETTINGS_LoadAll(), 1);
        UI_DisplayLine_Initialize();
    }
    void TearDown() override {
        APP_LOG_SetDisplayLineHooks(nullptr);
        SettingsFixture::TearDown();
    }
};

TEST_F(UiDisplayLine, StartValuesNameEveryLineAndPointAtItsActiveEntry) {
    constexpr const char* kNames[] = {"Ch1_M1", "Ch1_M2", "Ch1_M3", "Ch1_M4",
                                      "Ch2_M1", "Ch2_M2", "Ch2_M3", "Ch2_M4"};
    ASSERT_EQ(UI_DisplayLine_Count(), 8);
    for (std::uint8_t n = 0; n < 8; ++n) {
        SCOPED_TRACE(int{n});
        const DisplayLine* line = UI_DisplayLine_Get(n);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->line, n);
        EXPECT_STREQ(line->name, kNames[n]);
        // Every name is seven characters long, so byte 7 must be the terminator.
        EXPECT_EQ(line->name[7], '\0');
        EXPECT_EQ(line->status, FMT_STATUS_INVALID);
        EXPECT_EQ(line->entry, APP_SETTINGS_GetActiveMeasurement(n / 4, n % 4));
    }
    // The two start values are compared exactly as floats, so they must be stored as they are
    // written here, without rounding.
    EXPECT_EQ(UI_DisplayLine_Get(0)->value, -98.76f);
    EXPECT_EQ(UI_DisplayLine_Get(7)->value, 23.5f);
    // Index 8 is one past UI_DisplayLine_Count(), and asking for it gives null rather than a
    // record.
    EXPECT_EQ(UI_DisplayLine_Get(8), nullptr);

    // The record follows its entry: a sensor type change shows through it.
    EXPECT_EQ(UI_DisplayLine_Get(0)->entry->unit_code,
              APP_SETTINGS_GetActiveMeasurement(0, 0)->unit_code);
    ASSERT_EQ(APP_CHANNEL_SetSensorType(0, 5, 0, 0), 1);
    EXPECT_EQ(UI_DisplayLine_Get(0)->entry->unit_code, UNIT_CODE_S_PER_CM)
        << "conductivity of type 5";
}

TEST_F(UiDisplayLine, OneChannelUsesFourLines) {
    BoardTopology one = settings_test::TwoChannels();
    one.counts.SensorChannelCount = 1;
    one.counts.ChannelCount = 1;
    one.counts.MeasurementCount = 4;
    ASSERT_EQ(APP_CHANNEL_SetupTopology(&one, 0), 1);
    EXPECT_EQ(UI_DisplayLine_Count(), 4);
    EXPECT_NE(UI_DisplayLine_Get(3), nullptr);
    EXPECT_EQ(UI_DisplayLine_Get(4), nullptr);
}

TEST_F(UiDisplayLine, LoggerReadsTheLineThroughTheHook) {
    // An all-zero hook table is installed first, so read_line starts null and only
    // UI_DisplayLine_RegisterServices can have set it.
    LogDisplayLineHooks before{};
    APP_LOG_SetDisplayLineHooks(&before);
    ASSERT_EQ(APP_LOG_GetDisplayLineHooks().read_line, nullptr);
    UI_DisplayLine_RegisterServices();
    const LogDisplayLineHooks& hooks = APP_LOG_GetDisplayLineHooks();
    ASSERT_NE(hooks.read_line, nullptr);

    // A conductivity line on automatic range with 2 decimals.
    MeasurementEntry entry{};
    entry.unit_code = 3;
    entry.second_code = UNIT_PREFIX_AUTO;
    entry.display = 2;
    DisplayLineTable[5].entry = &entry;
    // With the automatic prefix the reading picks micro, giving display_value 0.0000012 × 10^6 =
    // 1.2, while value keeps the raw number.
    DisplayLineTable[5].value = 0.0000012f;
    DisplayLineTable[5].status = FMT_STATUS_VALID;

    LogLineReading reading{};
    ASSERT_EQ(hooks.read_line(5, &reading), 1);
    EXPECT_EQ(reading.unit_code, UNIT_CODE_S_PER_CM);
    EXPECT_EQ(reading.prefix, UNIT_PREFIX_MICRO);
    EXPECT_EQ(reading.value, 0.0000012f);
    EXPECT_EQ(reading.display_value, 1.2f);
    EXPECT_EQ(reading.decimals, 2);
    EXPECT_EQ(reading.status, FMT_STATUS_VALID);

    // Over range: the status reaches the logger.
    entry.unit_code = 21;
    DisplayLineTable[5].value = 10000.0f;
    ASSERT_EQ(hooks.read_line(5, &reading), 1);
    EXPECT_EQ(reading.status, FMT_STATUS_OVER);
    EXPECT_EQ(reading.decimals, 0);

    reading.unit_code = 0xAAAA;
    EXPECT_EQ(hooks.read_line(8, &reading), 0) << "no line 8";
    EXPECT_EQ(reading.unit_code, 0xAAAAu);
}

}  // namespace

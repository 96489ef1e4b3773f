// The custom key set-up and the trend choice on the real UI step: the offered functions, the
// stored code, leaving untouched, and the trend buttons of the configured value lines.
#include "ui_screen_custom_key.h"

#include <gtest/gtest.h>

#include <vector>

#include "app_log.h"
#include "app_pid.h"
#include "app_relay.h"
#include "gui_softkey.h"
#include "ui_edit_copy.h"
#include "ui_setup_test_support.h"
#include "ui_value_field.h"

namespace {

class CustomKey : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        APP_LOG_GetSettings()->mode = 0;
        APP_PID_GetSettings()->mode = 0;
        Stored(0);
    }
    static void Stored(std::uint8_t value) {
        SetParam<std::uint8_t>(369, value);
        APP_RELAY_GetAlarmSettings()->custom_key_function = value;
        UiEditCopies.custom_key = value;
        UiEditCopies.custom_key_shown = value;
    }
    static std::vector<std::uint16_t> Offered() {
        return {ChoiceList.text_ids, ChoiceList.text_ids + ChoiceList.count};
    }
};

// What the drop-down offers by output mode and PID mode, in the list's order.
TEST_F(CustomKey, OffersDataLogAndPidOnlyWhenTheyCanWork) {
    struct Case {
        std::uint8_t log_mode;
        std::uint8_t pid_mode;
        std::vector<std::uint16_t> texts;
    };
    const Case cases[] = {
        {0, 0, {1897, 1898, 1899, 1900, 1928}},
        {2, 0, {1897, 1898, 1899, 1900, 1928, 1759}},
        {1, 1, {1897, 1898, 1899, 1900, 1928, 1140}},
        {2, 1, {1897, 1898, 1899, 1900, 1928, 1759, 1140}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "log " << int{c.log_mode} << " pid " << int{c.pid_mode});
        APP_LOG_GetSettings()->mode = c.log_mode;
        APP_PID_GetSettings()->mode = c.pid_mode;
        Open(SCREEN_CUSTOM_KEY);
        ASSERT_EQ(Top(), SCREEN_CUSTOM_KEY);
        Tap(WID_CUSTOM_KEY_FUNCTION);
        EXPECT_EQ(Offered(), c.texts);
        Post({EVT_BACK, 1, 3, 0});
        if (Top() == SCREEN_QUESTION) {
            Tap(ITEM_NO);
        }
    }
}

// "Info", the fifth entry, stores its code 6 in all three places; untouched stores nothing.
TEST_F(CustomKey, ChoiceStoresTheOptionCodeAndUntouchedStoresNothing) {
    Stored(3);
    Open(SCREEN_CUSTOM_KEY);
    EXPECT_EQ(*Find(WID_CUSTOM_KEY_FUNCTION)->text_id, 1900);
    Back();
    EXPECT_NE(Top(), SCREEN_QUESTION);
    EXPECT_EQ(Param<std::uint8_t>(369), 3);

    Open(SCREEN_CUSTOM_KEY);
    Tap(WID_CUSTOM_KEY_FUNCTION);
    Choose(WID_CUSTOM_KEY_FUNCTION, 1928, 4);
    EXPECT_EQ(UiEditCopies.custom_key, 6);
    EXPECT_EQ(Param<std::uint8_t>(369), 3) << "nothing stored before the question";
    Back();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_YES);
    EXPECT_EQ(Param<std::uint8_t>(369), 6);
    EXPECT_EQ(APP_RELAY_GetAlarmSettings()->custom_key_function, 6);
    EXPECT_EQ(GUI_GetByteVariable(319), 6);
    EXPECT_EQ(UiBusyFlag, 1);
}

// No takes parameter 369 back; a stored "PID" that is not offered starts the edit on "FAV".
TEST_F(CustomKey, NoRestoresTheStoredFunctionAndUnofferedFallsBack) {
    Stored(5);
    Open(SCREEN_CUSTOM_KEY);
    EXPECT_EQ(UiEditCopies.custom_key, 0);
    EXPECT_EQ(*Find(WID_CUSTOM_KEY_FUNCTION)->text_id, 1897);
    Tap(WID_CUSTOM_KEY_FUNCTION);
    Choose(WID_CUSTOM_KEY_FUNCTION, 1899, 2);
    Back();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_NO);
    EXPECT_EQ(Param<std::uint8_t>(369), 5);
    EXPECT_EQ(UiEditCopies.custom_key, 5);
    EXPECT_EQ(GUI_GetByteVariable(319), 5);
}

// Two configured lines: buttons 12382 and 12383 only, state variables 0, 0, 255, 255.
TEST_F(CustomKey, TrendChoiceHasOneButtonPerConfiguredLine) {
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(0, &config);
    const std::uint8_t mode = config.sensor_mode;
    for (std::uint8_t slot = 0; slot < 4; ++slot) {
        MeasurementEntry& entry =
            *APP_SETTINGS_GetMeasurementEntry(0, static_cast<std::uint8_t>(mode * 4 + slot));
        entry = MeasurementEntry{};
        entry.unit_code = slot < 2 ? 1 : 0;
    }
    APP_SETTINGS_RefreshActiveRecords(0);
    UI_DisplayLine_Initialize();
    UiHomeLines.first_line = 0;
    UiHomeLines.display_mode = 0;
    Open(SCREEN_TREND_CHOICE, SCREEN_HOME_MENU);
    ASSERT_EQ(Top(), SCREEN_TREND_CHOICE);
    const std::uint8_t expected[] = {0, 0, 255, 255};
    for (std::uint8_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "line " << int{k});
        EXPECT_EQ(GUI_GetByteVariable(static_cast<std::uint16_t>(560 + k)), expected[k]);
        EXPECT_EQ(Find(WID_TREND_CHOICE_FIRST + k) != nullptr, k < 2);
    }
}

// A button runs the home menu screen's trend key of its line: the trend screen opens.
TEST_F(CustomKey, TrendButtonOpensTheLinesTrend) {
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(0, &config);
    APP_SETTINGS_GetMeasurementEntry(0, static_cast<std::uint8_t>(config.sensor_mode * 4))
        ->unit_code = 1;
    APP_SETTINGS_RefreshActiveRecords(0);
    UI_DisplayLine_Initialize();
    // One channel's lines from the first: the home menu builds its value fields by them.
    UiHomeLines.first_line = 0;
    UiHomeLines.display_mode = 0;
    Open(SCREEN_HOME_MENU);
    ASSERT_EQ(Top(), SCREEN_HOME_MENU);
    Open(SCREEN_TREND_CHOICE, SCREEN_HOME_MENU);
    ASSERT_EQ(Top(), SCREEN_TREND_CHOICE);
    Tap(WID_TREND_CHOICE_FIRST);
    EXPECT_EQ(Top(), SCREEN_TREND);
    EXPECT_EQ(UiHomeLines.trend_line, 0);
}

}  // namespace

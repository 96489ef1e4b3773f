// Rows of the set-up screens that keep an edit copy, by touch: the row's list, then the screen left
// with "Save Changes ?" answered Yes (stored, and shown so when the screen opens again) or No
// (the stored setting stays, and the screen opens again with it).
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "app_channel.h"
#include "app_confdata.h"
#include "app_settings_channel.h"
#include "app_temp.h"
#include "e2e_system.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_channel_setup.h"
#include "ui_screen_digital_inputs.h"
#include "ui_screen_temp_source.h"

namespace {

using e2e::E2eSystem;

constexpr std::uint16_t kParamDiginPolarity = 344;  // element: the input (0 for "#1")

class SetupRowsE2e : public E2eSystem, public ::testing::WithParamInterface<bool> {
  protected:
    void StartAtHome() {
        Start();
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 3000));
    }
    void Open(std::uint32_t screen) {
        Post({EVT_OPEN_SCREEN, screen, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), screen);
    }
    // The back key, then the save question answered.
    void Leave(bool save) {
        ASSERT_TRUE(Touch(WID_BACK_KEY));
        ASSERT_TRUE(Touch(save ? ITEM_YES : ITEM_NO));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 500)) << "the save waits";
    }
    static std::uint8_t ByteParam(std::uint16_t id, std::uint32_t element) {
        std::uint8_t value = 0xFF;
        APP_CONFDATA_GetParam(id, element, &value, sizeof value);
        return value;
    }
};

// Digital inputs: input "#1" for Hold on the first channel and its state row changed to "Low"
// (the factory level is "High").
TEST_P(SetupRowsE2e, DigitalInputStateIsStoredOrDiscarded) {
    const bool save = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAtHome());
    const std::uint8_t level_before = ByteParam(kParamDiginPolarity, 0);
    ASSERT_NO_FATAL_FAILURE(Open(SCREEN_DIGITAL_INPUTS));
    EXPECT_EQ(ItemText(WID_DIGIN_MODE), u"Hold");
    ASSERT_TRUE(Touch(WID_DIGIN_INPUT));
    ASSERT_TRUE(Choose(u"#1"));
    ASSERT_TRUE(Touchable(WID_DIGIN_STATE));
    EXPECT_EQ(ItemText(WID_DIGIN_STATE), u"High");
    ASSERT_TRUE(Touch(WID_DIGIN_STATE));
    ASSERT_TRUE(Choose(u"Low"));
    EXPECT_EQ(ItemText(WID_DIGIN_STATE), u"Low");
    ASSERT_NO_FATAL_FAILURE(Leave(save));

    EXPECT_EQ(ByteParam(kParamDiginPolarity, 0), save ? 0 : level_before);
    ASSERT_NO_FATAL_FAILURE(Open(SCREEN_DIGITAL_INPUTS));
    EXPECT_EQ(ItemText(WID_DIGIN_INPUT), save ? u"#1" : u"None");
    if (save) {
        EXPECT_EQ(ItemText(WID_DIGIN_STATE), u"Low");
    } else {
        EXPECT_FALSE(ItemShown(WID_DIGIN_STATE));
    }
}

// Temperature source of an analog channel: "Fixed" with 30 °C typed; stored as the channel's
// source with its temperature, or the automatic source kept.
TEST_P(SetupRowsE2e, TemperatureSourceIsStoredOrDiscarded) {
    const bool save = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAtHome());
    ChannelConfig config{};
    ASSERT_EQ(APP_CHANNEL_GetConfig(0, &config), 1);
    config.sensor_mode = 0;
    config.sensor_type_analog = 0;
    ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
    const TempSourceTable before = *APP_SETTINGS_GetTempSources();
    ASSERT_NE(before.source[0], TEMP_SOURCE_FIXED);
    ASSERT_NO_FATAL_FAILURE(Open(SCREEN_TEMP_SOURCE));
    EXPECT_FALSE(ItemShown(WID_TEMP_FIXED));
    ASSERT_TRUE(Touch(WID_TEMP_SOURCE));
    ASSERT_TRUE(Choose(u"Fixed"));
    ASSERT_TRUE(Touch(WID_TEMP_FIXED));
    ASSERT_TRUE(TypeNumber(u"30"));
    RunMs(100);
    EXPECT_EQ(ItemText(WID_TEMP_SOURCE), u"Fixed");
    ASSERT_NO_FATAL_FAILURE(Leave(save));

    const TempSourceTable& after = *APP_SETTINGS_GetTempSources();
    if (save) {
        EXPECT_EQ(after.source[0], TEMP_SOURCE_FIXED);
        EXPECT_FLOAT_EQ(after.fixed_temperature[0], 30.0F);
    } else {
        EXPECT_EQ(after.source[0], before.source[0]);
        EXPECT_FLOAT_EQ(after.fixed_temperature[0], before.fixed_temperature[0]);
    }
    ASSERT_NO_FATAL_FAILURE(Open(SCREEN_TEMP_SOURCE));
    EXPECT_EQ(ItemText(WID_TEMP_SOURCE) == u"Fixed", save);
    EXPECT_EQ(ItemShown(WID_TEMP_FIXED), save);
}

INSTANTIATE_TEST_SUITE_P(SaveOrDiscard, SetupRowsE2e, ::testing::Bool(),
                         [](const auto& save) { return save.param ? "Saved" : "Discarded"; });

class ChannelRowE2e : public SetupRowsE2e {
  protected:
    static bool ListOpen() {
        std::lock_guard lock(GUI_DisplayLock());
        const auto* list = UiTopScreen != nullptr
                               ? reinterpret_cast<const DropDownWidget*>(
                                     UI_Widget_FindById(&UiTopScreen->header, WID_DROPDOWN))
                               : nullptr;
        return list != nullptr && list->target != 0;
    }
};

// The channel row of Channel Setup and of Temperature Source on the one-channel instrument: it
// shows the channel ("#1"; its label "CHAN_1" on Temperature Source), and touched it opens nothing
// (no list, no other screen) and changes nothing: the rows keep their texts, and the screen left
// with "Save Changes ?" Yes stores the channel's settings as they were. Temperature Source offers
// its rows for an analog channel, so the channel is switched to Analog on Channel Setup first.
TEST_F(ChannelRowE2e, TouchedOnOneChannelItOpensAndChangesNothing) {
    const auto touch_channel_row = [this](std::uint32_t screen, std::uint32_t channel_row,
                                          const std::u16string& channel, std::uint32_t other_row) {
        ASSERT_NO_FATAL_FAILURE(Open(screen));
        const std::u16string other = ItemText(other_row);
        EXPECT_EQ(ItemText(channel_row), channel);
        ASSERT_TRUE(Touch(channel_row));
        RunMs(100);
        EXPECT_EQ(Top(), screen);
        EXPECT_FALSE(ListOpen()) << "a list of one channel opened";
        EXPECT_EQ(ItemText(channel_row), channel);
        EXPECT_EQ(ItemText(other_row), other);
    };
    const auto mode = [] {
        ChannelConfig config{};
        EXPECT_EQ(APP_CHANNEL_GetConfig(0, &config), 1);
        return config.sensor_mode;
    };
    ASSERT_NO_FATAL_FAILURE(StartAtHome());
    ASSERT_EQ(mode(), 1) << "the factory channel is digital";
    {
        SCOPED_TRACE("ChannelSetup");
        ASSERT_NO_FATAL_FAILURE(
            touch_channel_row(SCREEN_CHANNEL_SETUP, WID_CHS_CHANNEL, u"#1", WID_CHS_INTERFACE));
        ASSERT_NO_FATAL_FAILURE(Leave(true));
        EXPECT_EQ(mode(), 1);
    }
    ASSERT_NO_FATAL_FAILURE(Open(SCREEN_CHANNEL_SETUP));
    ASSERT_TRUE(Touch(WID_CHS_INTERFACE));
    ASSERT_TRUE(Choose(u"Analog"));
    ASSERT_NO_FATAL_FAILURE(Leave(true));
    ASSERT_EQ(mode(), 0);
    {
        SCOPED_TRACE("TemperatureSource");
        const TempSourceTable before = *APP_SETTINGS_GetTempSources();
        ASSERT_NO_FATAL_FAILURE(
            touch_channel_row(SCREEN_TEMP_SOURCE, WID_TEMP_CHANNEL, u"CHAN_1", WID_TEMP_SOURCE));
        ASSERT_NO_FATAL_FAILURE(Leave(true));
        EXPECT_EQ(APP_SETTINGS_GetTempSources()->source[0], before.source[0]);
        EXPECT_FLOAT_EQ(APP_SETTINGS_GetTempSources()->fixed_temperature[0],
                        before.fixed_temperature[0]);
        EXPECT_EQ(mode(), 0);
    }
}

}  // namespace

// The Display Mode screen opened by id on the real UI step.
#include "ui_screen_display_mode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app_settings_channel.h"
#include "ui_display_line.h"
#include "ui_edit_copy.h"
#include "ui_setup_test_support.h"
#include "ui_value_field.h"

namespace {

constexpr std::uint16_t kTwoChannel = 1786;
constexpr std::uint16_t kOneChannel = 1785;

// Each test starts in one-channel mode, with parameter 81 and layout mode at 0, cursors at 4 and
// 0, and empty names. A cursor reset or a published name then shows up as a change.
class DisplayMode : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        DisplayLayout layout{};
        // Lines map one to one and each name is "Nm_k", so the names published to DisplayLineTable
        // can be compared entry by entry.
        for (std::uint8_t k = 0; k < APP_SETTINGS_MEASUREMENTS; ++k) {
            layout.lines[k] = k;
            std::snprintf(layout.names[k], sizeof layout.names[k], "Nm_%u", k);
        }
        *APP_SETTINGS_GetDisplayLayout() = layout;
        // The edit copy is set along with the live layout because the screen edits the copy, and
        // the No test checks that the copy's mode stays 0.
        UiEditCopies.layout = layout;
        SetParam<std::uint8_t>(81, 0);
        UiHomeLines.first_line = 4;
        UiHomeLines.second_panel_line = 0;
        for (DisplayLine& line : DisplayLineTable) {
            std::memset(line.name, 0, sizeof line.name);
        }
    }
    // Opens the screen on "1-Channel", picks an entry and leaves with Back, stopping at the save
    // question for the caller to answer.
    void OpenAndChoose(std::uint16_t text, std::uint32_t index) {
        Open(SCREEN_DISPLAY_MODE);
        ASSERT_EQ(Top(), SCREEN_DISPLAY_MODE);
        EXPECT_EQ(Text(WID_DISPLAY_MODE_ROW), "1-Channel");
        Tap(WID_DISPLAY_MODE_ROW);
        // The drop-down is enabled because the fixture's topology has two channels; the
        // one-channel test below expects it disabled.
        EXPECT_EQ(Find<DropDownWidget>(WID_DROPDOWN)->header.enabled, 1);
        Choose(WID_DISPLAY_MODE_ROW, text, index);
        Back();
        ASSERT_EQ(Top(), SCREEN_QUESTION);
    }
};

TEST_F(DisplayMode, OneChannelInstrumentDoesNotOpenTheRow) {
    // The two-channel topology cut to one channel. The row still reads "1-Channel", but a tap
    // leaves its drop-down disabled.
    BoardTopology one = mea_test::TwoChannels();
    one.counts.ChannelCount = 1;
    one.counts.SensorChannelCount = 1;
    one.counts.MeasurementCount = 4;
    ASSERT_EQ(APP_CHANNEL_SetupTopology(&one, 0), 1);
    Open(SCREEN_DISPLAY_MODE);
    Tap(WID_DISPLAY_MODE_ROW);
    EXPECT_EQ(Find<DropDownWidget>(WID_DROPDOWN)->header.enabled, 0);
    EXPECT_EQ(Text(WID_DISPLAY_MODE_ROW), "1-Channel");
    EXPECT_EQ(Narrow(Find<ElementWidget>(WID_DISPLAY_MODE_LABEL)->text), "Disp Mode");
}

// Yes after a change: mode stored, cursors on the first line of each channel, names published.
TEST_F(DisplayMode, YesAfterAChangeResetsTheCursorsAndPublishesTheNames) {
    OpenAndChoose(kTwoChannel, 1);
    Tap(ITEM_YES);
    EXPECT_EQ(Param<std::uint8_t>(81), 1);
    EXPECT_EQ(APP_SETTINGS_GetDisplayLayout()->mode, 1);
    EXPECT_EQ(UiHomeLines.first_line, 0);
    EXPECT_EQ(UiHomeLines.second_panel_line, 4);
    for (std::uint8_t k = 0; k < UI_DISPLAY_LINE_MAX; ++k) {
        EXPECT_STREQ(DisplayLineTable[k].name, APP_SETTINGS_GetDisplayLayout()->names[k]);
    }
    EXPECT_EQ(UiBusyFlag, 1);
}

TEST_F(DisplayMode, YesWithoutAChangeKeepsTheCursors) {
    // Index 0 is the mode already stored, so Yes keeps 0 and the cursors keep the fixture's 4 and
    // 0.
    OpenAndChoose(kOneChannel, 0);
    Tap(ITEM_YES);
    EXPECT_EQ(Param<std::uint8_t>(81), 0);
    EXPECT_EQ(UiHomeLines.first_line, 4);
    EXPECT_EQ(UiHomeLines.second_panel_line, 0);
}

TEST_F(DisplayMode, NoChangesNothing) {
    // No after choosing two-channel mode leaves the parameter, the live layout and the edit copy
    // at 0 and publishes no names.
    OpenAndChoose(kTwoChannel, 1);
    Tap(ITEM_NO);
    EXPECT_EQ(Param<std::uint8_t>(81), 0);
    EXPECT_EQ(APP_SETTINGS_GetDisplayLayout()->mode, 0);
    EXPECT_EQ(UiEditCopies.layout.mode, 0);
    EXPECT_EQ(UiHomeLines.first_line, 4);
    EXPECT_EQ(DisplayLineTable[0].name[0], '\0');
}

}  // namespace

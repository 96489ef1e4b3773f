// Status icons of the measurement and trend screens: the hold icon follows the panel's channel,
// the alarm looks by level, the USB stick's looks, and the reset of every slot.
#include "ui_screen_home.h"

#include <gtest/gtest.h>

#include <mutex>

#include "app_alarm.h"
#include "app_hold.h"
#include "app_log.h"
#include "app_screen.h"
#include "app_usbfs.h"
#include "gui_display.h"
#include "gui_icon.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "settings_test_support.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_value_field.h"

namespace {

class HomeIconTest : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        GUI_Initialize();
        GUI_InitializePools();
        GUI_ResetIcons();
        UI_DisplayLine_Initialize();
        APP_HOLD_Initialize(2);
        APP_ALARM_ResetList();
        APP_ALARM_SetPostHook(APP_ALARM_Post);
        APP_USBFS_GetStickSwitches().connected = 0;
        APP_LOG_GetState()->logging_active = 0;
        UiHomeLines = HomeLineSelection{};
        UiHomeIcons = HomeIconState{};
        home_ = GUI_CreateScreen(SCREEN_HOME, 2522, nullptr, nullptr, 0, nullptr, nullptr);
        UI_ScreenHome_ResetIcons();
    }
    void TearDown() override {
        APP_ALARM_SetPostHook(nullptr);
        APP_USBFS_GetStickSwitches().connected = 1;
        GUI_InitializePools();
        GUI_ResetIcons();
        SettingsFixture::TearDown();
    }
    static std::uint8_t Var(std::uint8_t slot) {
        return GUI_GetByteVariable(StatusIconSlots[slot].binding.variable);
    }
    // Two blink steps: the values the slot's variable takes in phase 1 and phase 0.
    static std::pair<std::uint8_t, std::uint8_t> Blink(std::uint8_t slot) {
        IconBlinkPhase = 0;
        IconBlinkFlag = 1;
        GUI_IconBlinkStep();
        const std::uint8_t first = Var(slot);
        IconBlinkFlag = 1;
        GUI_IconBlinkStep();
        return {first, Var(slot)};
    }
    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
    ScreenWidget* home_ = nullptr;
};

// A hold of channel 1 blinks the hold icon of the panel showing it (0xFF and 1); moving the panel
// to channel 2 hides it at the next update. In the two-channel layout panel 2 has slot 8.
TEST_F(HomeIconTest, HoldIconFollowsThePanelsChannel) {
    ASSERT_EQ(APP_HOLD_Set(HOLD_MANUAL, 0x01), 0);
    UI_ScreenHome_UpdateIcons(home_);
    const StatusIconSlot& slot = StatusIconSlots[ICON_SLOT_HOLD_1];
    EXPECT_EQ(slot.state, ICON_SHOWN);
    EXPECT_EQ(slot.binding.variable, 467);
    EXPECT_EQ(slot.binding.value_a, 0xFF);
    EXPECT_EQ(slot.binding.value_b, 1);
    EXPECT_EQ(Var(ICON_SLOT_HOLD_1), 1) << "shown with b first";
    EXPECT_EQ(Blink(ICON_SLOT_HOLD_1), std::make_pair(std::uint8_t{1}, std::uint8_t{0xFF}));

    UiHomeLines.first_line = 4;  // panel 1 now shows channel 2
    UI_ScreenHome_UpdateIcons(home_);
    EXPECT_EQ(slot.state, ICON_HIDDEN);
    EXPECT_EQ(Var(ICON_SLOT_HOLD_1), 0xFF);

    // Two channels: panel 2 shows channel 2, which a hold of channel 2 marks on slot 8.
    UiHomeLines = {0, 4, 0, 1};
    ASSERT_EQ(APP_HOLD_Set(HOLD_CALIBRATION, 0x02), 0);
    UI_ScreenHome_UpdateIcons(home_);
    EXPECT_EQ(StatusIconSlots[ICON_SLOT_HOLD_1].state, ICON_SHOWN);
    EXPECT_EQ(StatusIconSlots[ICON_SLOT_HOLD_2].state, ICON_SHOWN);
    EXPECT_EQ(Var(ICON_SLOT_HOLD_2), 1);

    // On a trend screen slot 7 follows the trend's channel with look 2.
    ScreenWidget* trend = GUI_CreateScreen(SCREEN_TREND, 2509, nullptr, home_, 0, nullptr, nullptr);
    UI_ScreenHome_ResetIcons();
    UiHomeLines.trend_line = 5;
    APP_HOLD_Clear(HOLD_MANUAL, 0x01);
    UI_ScreenHome_UpdateIcons(trend);
    EXPECT_EQ(StatusIconSlots[ICON_SLOT_HOLD_1].binding.value_b, 2);
    EXPECT_EQ(Var(ICON_SLOT_HOLD_1), 2);
}

// The looks of slots 23 and 28 by alarm level: different values blink (b first), equal values
// are steady. A change of level refreshes message flag 706.
TEST_F(HomeIconTest, AlarmLooksByLevel) {
    UiHomeIcons.alarm[0] = 2;
    UI_ScreenHome_UpdateAlarmIcons();
    EXPECT_EQ(StatusIconSlots[ICON_SLOT_MESSAGE].state, ICON_SHOWN);
    EXPECT_EQ(Blink(ICON_SLOT_MESSAGE), std::make_pair(std::uint8_t{3}, std::uint8_t{1}));
    EXPECT_EQ(Blink(ICON_SLOT_ALARM), std::make_pair(std::uint8_t{6}, std::uint8_t{5}));
    EXPECT_EQ(GUI_GetByteVariable(706), 1);

    UiHomeIcons.alarm[0] = 0;
    UiHomeIcons.device_alarm = 3;
    UI_ScreenHome_UpdateAlarmIcons();
    EXPECT_EQ(StatusIconSlots[ICON_SLOT_MESSAGE].binding.kind, ICON_STEADY);
    EXPECT_EQ(Var(ICON_SLOT_MESSAGE), 1);
    EXPECT_EQ(Var(ICON_SLOT_ALARM), 4);
    EXPECT_EQ(Blink(ICON_SLOT_ALARM), std::make_pair(std::uint8_t{4}, std::uint8_t{4}));

    UiHomeIcons.device_alarm = 0;
    UI_ScreenHome_UpdateAlarmIcons();
    EXPECT_EQ(GUI_GetByteVariable(706), 0);
    EXPECT_EQ(Var(ICON_SLOT_ALARM), 1);
}

// An active USB-full message is a device alarm of level 4; each channel's level is published for
// the backlight.
TEST_F(HomeIconTest, UpdateReadsTheMessageList) {
    const AlarmCommand full{ALARM_CMD_USB_FULL, 0};
    ASSERT_EQ(AlarmPostHook(full.code, full.argument), 1);
    UI_ScreenHome_UpdateIcons(home_);
    EXPECT_EQ(UiHomeIcons.device_alarm, 4);
    EXPECT_EQ(UiHomeIcons.shown_alarm, 4);
    EXPECT_EQ(Blink(ICON_SLOT_ALARM), std::make_pair(std::uint8_t{3}, std::uint8_t{2}));
    EXPECT_EQ(APP_SCREEN_GetSeverity(0), 0);
}

// Plugging the stick blinks slot 29 as 2 and 3, logging as 4 and 1, removing it hides it.
TEST_F(HomeIconTest, UsbStickLooks) {
    UI_ScreenHome_UpdateIcons(home_);
    EXPECT_EQ(StatusIconSlots[ICON_SLOT_USB].state, ICON_HIDDEN);
    APP_USBFS_GetStickSwitches().connected = 1;
    UI_ScreenHome_UpdateIcons(home_);
    EXPECT_EQ(StatusIconSlots[ICON_SLOT_USB].state, ICON_SHOWN);
    EXPECT_EQ(Blink(ICON_SLOT_USB), std::make_pair(std::uint8_t{3}, std::uint8_t{2}));
    APP_LOG_GetState()->logging_active = 1;
    UI_ScreenHome_UpdateIcons(home_);
    EXPECT_EQ(Blink(ICON_SLOT_USB), std::make_pair(std::uint8_t{1}, std::uint8_t{4}));
    APP_USBFS_GetStickSwitches().connected = 0;
    UI_ScreenHome_UpdateIcons(home_);
    EXPECT_EQ(StatusIconSlots[ICON_SLOT_USB].state, ICON_HIDDEN);
    EXPECT_EQ(Var(ICON_SLOT_USB), 0xFF);
}

// After the reset every slot 7-29 is hidden and reads 0xFF, except 23 and 28 (1) and 24 and 25
// (0); both calibration variable sets read 0xFF; the last shown values are cleared.
TEST_F(HomeIconTest, ResetHidesEverySlot) {
    APP_USBFS_GetStickSwitches().connected = 1;
    ASSERT_EQ(APP_HOLD_Set(HOLD_MANUAL, 0x01), 0);
    UiHomeIcons.alarm[0] = 4;
    UI_ScreenHome_UpdateIcons(home_);
    UI_ScreenHome_ResetIcons();
    for (std::uint8_t slot = 7; slot <= 29; ++slot) {
        EXPECT_EQ(StatusIconSlots[slot].state, ICON_HIDDEN) << "slot " << int(slot);
        std::uint8_t expected = 0xFF;
        if (slot == 23 || slot == 28) {
            expected = 1;
        } else if (slot == 24 || slot == 25) {
            expected = 0;
        }
        EXPECT_EQ(Var(slot), expected) << "slot " << int(slot);
    }
    for (std::uint16_t v : {171, 172, 720, 743, 173, 717, 174}) {
        EXPECT_EQ(GUI_GetByteVariable(v), 0xFF) << "variable " << v;
    }
    EXPECT_EQ(UiHomeIcons.shown_hold[0], 0);
    EXPECT_EQ(UiHomeIcons.shown_usb, 0);
    EXPECT_EQ(UiHomeIcons.shown_alarm, 0);
    // The next update shows again what is requested.
    UI_ScreenHome_UpdateIcons(home_);
    EXPECT_EQ(StatusIconSlots[ICON_SLOT_HOLD_1].state, ICON_SHOWN);
    EXPECT_EQ(StatusIconSlots[ICON_SLOT_USB].state, ICON_SHOWN);
}

// The builders by display mode: two panels of two fields with both tags; one panel of four
// fields; no fields in other modes. The lifetime item joins mode 0 for a DLI line on a channel
// whose set-up copy has type 0.
TEST_F(HomeIconTest, BuildersCreateTheFieldsOfTheDisplayMode) {
    const auto has = [](ScreenWidget* s, std::uint32_t id) {
        return UI_Widget_FindById(&s->header, id) != nullptr;
    };
    UiHomeLines = {0, 4, 0, 1};
    for (auto build : {UI_ScreenHome_Build, UI_ScreenHomeMenu_Build}) {
        ScreenWidget* s = build(home_, 0);
        for (std::uint32_t id : {4121u, 4122u, 4123u, 4124u, 4137u, 4138u, 4143u, 4144u}) {
            EXPECT_TRUE(has(s, id)) << id;
        }
        const auto* field4 =
            reinterpret_cast<ValueFieldWidget*>(UI_Widget_FindById(&s->header, 4124));
        EXPECT_EQ(field4->tag_id, WID_HOME_TAG_2);
        EXPECT_EQ(field4->header.parent->id, 4144u);
        GUI_ReleaseTree(&s->header);
    }
    EXPECT_EQ(GUI_GetByteVariable(UI_VAR_HOME_LAYOUT_MODE), 5);

    UiHomeLines = {0, 0, 0, 2};
    ScreenWidget* none = UI_ScreenHome_Build(home_, 0);
    for (std::uint32_t id : {4121u, 4122u, 4123u, 4124u, 4137u, 4138u}) {
        EXPECT_FALSE(has(none, id)) << id;
    }
    EXPECT_TRUE(has(none, 4114));
    GUI_ReleaseTree(&none->header);

    static const MeasurementEntry kDli{.unit_code = 26, .second_code = 0, .display = 0};
    const MenuEditCopies saved = UiEditCopies;
    UiHomeLines = {0, 0, 0, 0};
    DisplayLineTable[2].entry = &kDli;
    UiEditCopies.channels[0].config.sensor_mode = 1;
    UiEditCopies.channels[0].config.sensor_type_digital = 0;
    ScreenWidget* one = UI_ScreenHome_Build(home_, 0);
    EXPECT_TRUE(has(one, 4116));
    EXPECT_TRUE(has(one, 4124));
    EXPECT_FALSE(has(one, 4138));
    GUI_ReleaseTree(&one->header);
    UiEditCopies.channels[0].config.sensor_type_digital = 3;
    ScreenWidget* other = UI_ScreenHome_Build(home_, 0);
    EXPECT_FALSE(has(other, 4116));
    GUI_ReleaseTree(&other->header);
    UiEditCopies = saved;
}

}  // namespace

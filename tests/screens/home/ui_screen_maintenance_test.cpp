// The maintenance screen driven through the UI step on the real hold categories and clean cycle:
// holding channels by hand (the key per channel, a sensor-mode change ending the hold) and
// starting and stopping a manual clean, with the warnings when it cannot start.
#include "ui_screen_maintenance.h"

#include <gtest/gtest.h>

#include <functional>

#include "app_channel.h"
#include "app_channel_setup.h"
#include "app_clean.h"
#include "app_hold.h"
#include "home_screen_test_support.h"
#include "relay_test_support.h"
#include "screen_test.h"
#include "ui_option_list.h"
#include "ui_relay_users.h"
#include "vt_timer.h"

namespace {

using home_screen_test::HomeScreens;

constexpr std::uint8_t kCleanRelay = 2;

class Maintenance : public HomeScreens {
  protected:
    void SetUp() override {
        HomeScreens::SetUp();
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        APP_HOLD_Initialize(2);
        std::fill(std::begin(ManualHoldFlags), std::end(ManualHoldFlags), 0);
        UI_RelayUsers_RegisterServices();
        *APP_CLEAN_GetConfig() = {
            .interval_hours = 0.0f, .clean_time_s = 1, .channel_mask = 0x1, .recovery_s = 20};
        APP_CLEAN_Initialize();
        APP_CLEAN_SetManualFlag(0);
        APP_CHANNEL_SetStartupDone(1);
    }
    void TearDown() override {
        APP_CHANNEL_SetStartupDone(0);
        APP_CLEAN_Initialize();
        APP_CLEAN_SetManualFlag(0);
        APP_HOLD_Initialize(0);
        relay_test::ResetRelayRecords();
        VT_TIMER_ResetForTest_i();
        HomeScreens::TearDown();
    }
    static std::uint16_t ChannelText(std::uint8_t channel) {
        return UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel - 1);
    }
    static std::u16string ElementText(std::uint32_t id) {
        return UI_Element_FindTemplate(id)->text;
    }
    // The clean relay stored, and taken over by the cycle in one pass.
    static void CleanRelay(std::uint8_t relay) {
        APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, relay);
        APP_CLEAN_Process();
    }
};

// "Start" holds channel 1 and shows "Stop"; channel 2 shows "Start" and is held as well; back on
// channel 1 the key shows "Stop" again; "Stop" releases only that channel.
TEST_F(Maintenance, HoldKeyHoldsEachChannel) {
    Open(SCREEN_MAINTENANCE);
    ASSERT_EQ(Top(), SCREEN_MAINTENANCE);
    EXPECT_EQ(ShownTextId(ITEM_MAINT_CHANNEL), ChannelText(1));
    EXPECT_EQ(Text(ITEM_MAINT_HOLD), u"Start");
    EXPECT_EQ(Text(ITEM_MAINT_CLEAN), u"Start");

    Press(ITEM_MAINT_HOLD);
    EXPECT_EQ(Text(ITEM_MAINT_HOLD), u"Stop");
    EXPECT_EQ(ManualHoldFlags[0], 1);
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_MANUAL), 0x1);
    EXPECT_EQ(UiTopScreen->focused_item, ITEM_MAINT_HOLD);

    Choose(ITEM_MAINT_CHANNEL, ChannelText(2), 1);
    EXPECT_EQ(UiMaintenanceChannel, 1);
    EXPECT_EQ(Text(ITEM_MAINT_HOLD), u"Start");
    Press(ITEM_MAINT_HOLD);
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_MANUAL), 0x3);

    Choose(ITEM_MAINT_CHANNEL, ChannelText(1), 0);
    EXPECT_EQ(Text(ITEM_MAINT_HOLD), u"Stop");
    Press(ITEM_MAINT_HOLD);
    EXPECT_EQ(Text(ITEM_MAINT_HOLD), u"Start");
    EXPECT_EQ(ManualHoldFlags[0], 0);
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_MANUAL), 0x2);
}

// A change of channel 1's sensor mode ends its manual hold: flag and hold cleared, the key shows
// "Start" when the screen is opened again.
TEST_F(Maintenance, SensorModeChangeEndsTheManualHold) {
    Open(SCREEN_MAINTENANCE);
    Press(ITEM_MAINT_HOLD);
    ASSERT_EQ(APP_HOLD_GetCategoryMask(HOLD_MANUAL), 0x1);
    Post({EVT_BACK, 1, 3, 0});
    AppSettingsServices services = APP_SETTINGS_GetServices();
    services.hold_clear = APP_HOLD_Clear;  // the application's own entry
    APP_SETTINGS_SetServices(&services);
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(0, &config);
    APP_CHANNEL_SetMode(0, config.sensor_mode == 0 ? 1 : 0);
    EXPECT_EQ(ManualHoldFlags[0], 0);
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_MANUAL), 0);
    Open(SCREEN_MAINTENANCE);
    EXPECT_EQ(Text(ITEM_MAINT_HOLD), u"Start");
}

// Without a clean relay, or with one the cycle has not taken over yet, the start warns "Relay not
// set" and leaves the key at "Start" with no request; a cycle that is busy warns "Transmitter in
// hold".
TEST_F(Maintenance, CleanStartWarnsWhenItCannotStart) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::u16string message;
    };
    const Case cases[] = {
        {"no relay", [] {}, u"Relay not set, cannot start clean."},
        {"relay stored, not taken over",
         [] { APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, kCleanRelay); },
         u"Relay not set, cannot start clean."},
        {"recovery while held",
         [] {
             APP_CLEAN_GetConfig()->interval_hours = 1.0f;
             CleanRelay(kCleanRelay);
             ASSERT_EQ(APP_CLEAN_GetPhase(), CLEAN_CLEANING);
             APP_HOLD_Set(HOLD_CALIBRATION, 0x1);
             APP_CLEAN_Process();
             relay_test::PassSeconds(2);
             APP_CLEAN_Process();
             ASSERT_EQ(APP_CLEAN_GetPhase(), CLEAN_RECOVERY_HELD);
         },
         u"Transmitter in hold, cannot start clean."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        Open(SCREEN_MAINTENANCE);
        Press(ITEM_MAINT_CLEAN);
        ASSERT_EQ(Top(), SCREEN_MANUAL_CLEAN);
        EXPECT_EQ(UiTopScreen->full_screen, 0);
        EXPECT_EQ(ElementText(WID_MSG_TITLE), u"Warning");
        EXPECT_EQ(ElementText(WID_MSG_TEXT), c.message);
        Press(ITEM_MANUAL_CLEAN_BACK);
        ASSERT_EQ(Top(), SCREEN_MAINTENANCE);
        EXPECT_EQ(Text(ITEM_MAINT_CLEAN), u"Start");
        EXPECT_EQ(APP_CLEAN_GetManualFlag(), 0);
        EXPECT_EQ(APP_CLEAN_GetManualCommand(), CLEAN_MANUAL_NONE);
        Post({EVT_BACK, 1, 3, 0});
    }
}

// Idle with a relay: "Start" asks for the manual start and the cycle cleans (state 8); "Stop"
// asks for the stop and it recovers (state 9); a "Stop" once it recovers asks nothing.
TEST_F(Maintenance, ManualCleanStartsAndStops) {
    CleanRelay(kCleanRelay);
    ASSERT_EQ(APP_CLEAN_GetPhase(), CLEAN_IDLE);
    Open(SCREEN_MAINTENANCE);
    Press(ITEM_MAINT_CLEAN);
    EXPECT_EQ(Top(), SCREEN_MAINTENANCE);
    EXPECT_EQ(APP_CLEAN_GetManualCommand(), CLEAN_MANUAL_START);
    EXPECT_EQ(APP_CLEAN_GetManualFlag(), 1);
    EXPECT_EQ(Text(ITEM_MAINT_CLEAN), u"Stop");
    APP_CLEAN_Process();
    EXPECT_EQ(APP_CLEAN_GetPhase(), CLEAN_MANUAL);

    Press(ITEM_MAINT_CLEAN);
    EXPECT_EQ(APP_CLEAN_GetManualCommand(), CLEAN_MANUAL_STOP);
    EXPECT_EQ(APP_CLEAN_GetManualFlag(), 0);
    EXPECT_EQ(Text(ITEM_MAINT_CLEAN), u"Start");
    APP_CLEAN_Process();
    EXPECT_EQ(APP_CLEAN_GetPhase(), CLEAN_MANUAL_RECOVERY);

    APP_CLEAN_SetManualFlag(1);  // as if still running when the screen was opened again
    Post({EVT_BACK, 1, 3, 0});
    Open(SCREEN_MAINTENANCE);
    EXPECT_EQ(Text(ITEM_MAINT_CLEAN), u"Stop");
    Press(ITEM_MAINT_CLEAN);
    EXPECT_EQ(APP_CLEAN_GetManualCommand(), CLEAN_MANUAL_NONE);
    EXPECT_EQ(APP_CLEAN_GetManualFlag(), 0);
    EXPECT_EQ(Text(ITEM_MAINT_CLEAN), u"Start");
}

}  // namespace

namespace {

// The screen with channel 1 held, and the warning popup over it.
TEST_F(Maintenance, PagesAsDrawn) {
    Open(SCREEN_MAINTENANCE);
    Press(ITEM_MAINT_HOLD);
    UI_Main_Process();
    test_support::ExpectFrame("maintenance");
    ExpectShownItemsTouchable();
    Press(ITEM_MAINT_CLEAN);
    ASSERT_EQ(Top(), SCREEN_MANUAL_CLEAN);
    UI_Main_Process();
    test_support::ExpectFrame("manual_clean_warning");
    ExpectShownItemsTouchable();
}

}  // namespace

// The general alarm set-up opened by id on the real UI step: the rows that follow the relay, the
// general-alarm mark and inverted flag moving with the relay, the relay's shared delay, the events
// check list, and what Yes and No do.
#include "ui_screen_general_alarm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app_relay.h"
#include "app_settings.h"
#include "gui_element.h"
#include "ui_edit_copy.h"
#include "ui_relay_field.h"
#include "ui_relay_sources.h"
#include "ui_setup_test_support.h"

namespace {

std::vector<std::pair<std::uint32_t, std::uintptr_t>> g_diag;

class GeneralAlarm : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        saved_services_ = APP_SETTINGS_GetServices();
        AppSettingsServices services = saved_services_;
        services.diag_request = [](std::uint32_t kind, std::uintptr_t argument) {
            g_diag.emplace_back(kind, argument);
        };
        APP_SETTINGS_SetServices(&services);
        g_diag.clear();
        for (std::uint8_t slot = 0; slot < APP_RELAY_SOURCE_COUNT; ++slot) {
            APP_RELAY_SetAssignment(slot, 0);  // no other relay users
        }
        Stored(1, 0x03);  // the factory set-up
    }
    void TearDown() override {
        APP_SETTINGS_SetServices(&saved_services_);
        SetupScreenFixture::TearDown();
    }
    // The stored relay and events mask, loaded into the edit copies as the menus do.
    static void Stored(std::uint8_t relay, std::uint8_t mask) {
        APP_RELAY_SetAssignment(RELAY_SLOT_GENERAL_ALARM, relay);
        APP_RELAY_GetAlarmSettings()->general_events[0] = mask;
        APP_RELAY_GetAlarmSettings()->general_events[1] = 0;
        UI_EditCopy_LoadAll();
    }
    static void ChooseRelay(std::uint8_t relay) {
        Tap(WID_GENERAL_ALARM_RELAY);
        Choose(WID_GENERAL_ALARM_RELAY, screens::RelayField::TextOf(relay), relay);
    }
    static std::uint8_t ElementState(std::uint32_t id) {
        return *UI_Element_FindTemplate(id)->state;
    }
    static std::string ElementText(std::uint32_t id) {
        return Narrow(UI_Element_FindTemplate(id)->text);
    }
    static void EnterDelay(const char* typed) {
        Tap(WID_GENERAL_ALARM_DELAY);
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        const KeyboardRequest& r = UiGeneralAlarm.delay_request;
        GUI_WidenText(r.value, r.max_length + 1u, typed);
        Post({EVT_RETURN_RESULT, WID_GENERAL_ALARM_DELAY, 0, 0});
        ASSERT_EQ(Top(), SCREEN_GENERAL_ALARM);
    }

    AppSettingsServices saved_services_{};
};

// "None" hides the delay row, its labels and "Inverted"; a relay shows them again.
TEST_F(GeneralAlarm, RowsFollowTheRelay) {
    UiRelayRecords[0].settings.delay_s = 7;
    Open(SCREEN_GENERAL_ALARM);
    ASSERT_EQ(Top(), SCREEN_GENERAL_ALARM);
    EXPECT_EQ(Text(WID_GENERAL_ALARM_EVENTS), "Events");
    EXPECT_EQ(Text(WID_GENERAL_ALARM_RELAY), "#1");
    EXPECT_EQ(ElementText(WID_GENERAL_ALARM_OPTIONS), "Options");
    EXPECT_EQ(ElementText(WID_GENERAL_ALARM_INVERTED), "Inverted");
    EXPECT_EQ(Text(WID_GENERAL_ALARM_DELAY), "7");
    EXPECT_EQ(State(WID_GENERAL_ALARM_DELAY), ITEM_STATE_SHOWN);
    EXPECT_EQ(ElementState(WID_GENERAL_ALARM_DELAY_LABEL), ITEM_STATE_SHOWN);
    EXPECT_EQ(ElementState(WID_GENERAL_ALARM_SEC), ITEM_STATE_SHOWN);

    ChooseRelay(0);
    EXPECT_EQ(Text(WID_GENERAL_ALARM_RELAY), "None");
    EXPECT_EQ(State(WID_GENERAL_ALARM_DELAY), ITEM_STATE_HIDDEN);
    EXPECT_EQ(ElementState(WID_GENERAL_ALARM_DELAY_LABEL), ITEM_STATE_HIDDEN);
    EXPECT_EQ(ElementState(WID_GENERAL_ALARM_SEC), ITEM_STATE_HIDDEN);
    EXPECT_EQ(ElementState(WID_GENERAL_ALARM_INVERTED), ITEM_STATE_HIDDEN);
    EXPECT_EQ(UiRelayRecords[0].general_alarm, 0);
    Tap(WID_GENERAL_ALARM_DELAY);  // hidden: no keyboard
    EXPECT_EQ(Top(), SCREEN_GENERAL_ALARM);

    ChooseRelay(4);
    EXPECT_EQ(State(WID_GENERAL_ALARM_DELAY), ITEM_STATE_SHOWN);
    EXPECT_EQ(ElementState(WID_GENERAL_ALARM_INVERTED), ITEM_STATE_SHOWN);
}

// The mark and the inverted flag move with the alarm; the relay left keeps its polarity.
TEST_F(GeneralAlarm, MovingTheRelayMovesTheMark) {
    Stored(2, 0x03);
    UiRelayRecords[2].settings.inverted = 0;
    Open(SCREEN_GENERAL_ALARM);
    EXPECT_EQ(UiRelayRecords[1].general_alarm, 1);
    ChooseRelay(3);
    EXPECT_EQ(RelaySourceRelay(RelaySourceTable[RELAY_SLOT_GENERAL_ALARM]), 3);
    EXPECT_EQ(UiRelayRecords[1].general_alarm, 0);
    EXPECT_EQ(UiRelayRecords[2].general_alarm, 1);
    EXPECT_EQ(UiRelayRecords[2].settings.inverted, 1);
}

// Yes writes the relay, both mask bytes and the relay records (the delay belongs to the relay
// and so reaches its other users), and tells the diagnostics of the relay the alarm left.
TEST_F(GeneralAlarm, YesWritesRelayMaskAndRecordsAndTellsTheDiagnostics) {
    Stored(2, 0x03);
    RelaySourceTable[RELAY_SLOT_CLEAN] = RelaySourceEntry(49, 3);  // a second user of relay 3
    Open(SCREEN_GENERAL_ALARM);
    ChooseRelay(3);
    EnterDelay("45");
    EXPECT_EQ(Text(WID_GENERAL_ALARM_DELAY), "45");
    EXPECT_EQ(UiRelayRecords[2].settings.delay_s, 45u);

    Tap(WID_GENERAL_ALARM_EVENTS);
    ASSERT_EQ(Top(), SCREEN_CHECK_LIST);
    const CheckListRequest& r = UiGeneralAlarm.event_request;
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.title, 1308);
    EXPECT_EQ(r.rows[0].label, 0);
    EXPECT_EQ(r.rows[1].label, 1);
    EXPECT_EQ(r.rows[1].mark, 1);
    r.rows[1].mark = 0;  // as a tap on the entry leaves it
    Back();
    ASSERT_EQ(Top(), SCREEN_GENERAL_ALARM);
    EXPECT_EQ(UiEditCopies.general_events[0], 0x01);

    Back();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_YES);
    EXPECT_EQ(Param<std::uint8_t>(370), 3);
    EXPECT_EQ(Param<std::uint8_t>(371, 0), 0x01);
    EXPECT_EQ(Param<std::uint8_t>(371, 1), 0x00);
    EXPECT_EQ(Param<std::uint32_t>(319, 2), 45u);
    EXPECT_EQ(Param<std::uint8_t>(318, 2), 1);
    EXPECT_EQ(APP_RELAY_GetConfig(3)->delay_s, 45u);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_GENERAL_ALARM), 3);
    EXPECT_EQ(APP_RELAY_GetAlarmSettings()->general_events[0], 0x01);
    ASSERT_FALSE(g_diag.empty());
    EXPECT_EQ(g_diag.back(), (std::pair<std::uint32_t, std::uintptr_t>{1, 2}));
}

TEST_F(GeneralAlarm, NoDiscardsTheEdits) {
    Open(SCREEN_GENERAL_ALARM);
    ChooseRelay(2);
    UiEditCopies.general_events[0] = 0;
    Back();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_NO);
    EXPECT_EQ(RelaySourceRelay(RelaySourceTable[RELAY_SLOT_GENERAL_ALARM]), 1);
    EXPECT_EQ(UiEditCopies.general_events[0], 0x03);
    EXPECT_EQ(UiRelayRecords[0].general_alarm, 1);
    EXPECT_EQ(UiRelayRecords[1].general_alarm, 0);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_GENERAL_ALARM), 1);
    EXPECT_TRUE(g_diag.empty());
}

}  // namespace

// The sensor alarm set-up opened by id on the real UI step: rows by channel and relay, the shared
// relay records (mode, delay), the conflict question, and what Yes and No store or restore.
#include "ui_screen_sensor_alarm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "app_confdata.h"
#include "app_queue.h"
#include "app_relay.h"
#include "app_settings.h"
#include "screen_test.h"
#include "service_screen_test_support.h"
#include "ui_edit_copy.h"
#include "ui_relay_conflict_request.h"
#include "ui_relay_field.h"
#include "ui_relay_sources.h"

namespace {

// Each diagnostics request the screen makes is recorded here as its kind plus the first two relay
// bytes it points to. The Yes and No tests read this after answering.
std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> g_diag;

class SensorAlarmScreen : public service_test::ServiceScreens {
  protected:
    void SetUp() override {
        ServiceScreens::SetUp();
        // The services in place before the test are kept so that TearDown can put them back.
        // Otherwise the recording diag hook would stay installed after this fixture ends.
        saved_services_ = APP_SETTINGS_GetServices();
        AppSettingsServices services = saved_services_;
        // The argument is read as a pointer to at least two relay bytes, and only those two are
        // copied.
        services.diag_request = [](std::uint32_t kind, std::uintptr_t argument) {
            const auto* relays = reinterpret_cast<const std::uint8_t*>(argument);
            g_diag.push_back({kind, {relays[0], relays[1]}});
        };
        APP_SETTINGS_SetServices(&services);
        // The list is emptied on each SetUp, so a test sees only requests made after this point.
        g_diag.clear();
        // Every relay slot is unassigned first, so only the two assignments below exist when the
        // edit copies load.
        for (std::uint8_t slot = 0; slot < APP_RELAY_SOURCE_COUNT; ++slot) {
            APP_RELAY_SetAssignment(slot, 0);
        }
        Channel(0, 0, 1, true);  // digital pH: the plain list of 8 events
        Channel(1, 1, 0, true);  // analog O2: no events, no channel alarm
        // Channel 0's alarm slot goes to relay 2, and the hold slot of channel 1 (base slot plus
        // one) goes to relay 4. These give the "#2" and "#4" rows checked later.
        APP_RELAY_SetAssignment(RELAY_SLOT_CHANNEL_ALARM, 2);
        APP_RELAY_SetAssignment(RELAY_SLOT_CHANNEL_HOLD + 1, 4);
        // Relay 2's stored delay and inverted flag are what the screen later shows as "12" and
        // "Inverted".
        APP_RELAY_GetConfig(2)->delay_s = 12;
        APP_RELAY_GetConfig(2)->inverted = 1;
        std::memset(APP_RELAY_GetSensorEventMask(0), 0, 32);
        APP_RELAY_GetSensorEventMask(0)[0] = 0x81;  // events 10 (bit 0) and 17 (bit 7)
        // The edit copies are loaded only after all stored values are set. This way the screen's
        // working copies start from them, and No restores to these same values.
        UI_EditCopy_LoadAll();
        // The queue is emptied so hold updates made during setup do not reach the tests.
        APP_QUEUE_Reset(&HoldUpdateQueue);
    }
    void TearDown() override {
        APP_SETTINGS_SetServices(&saved_services_);
        // The wait timer is stopped so it cannot run on into the next test.
        APP_TIMER_Stop(UI_WaitTimer);
        ServiceScreens::TearDown();
    }
    static std::string Text(std::uint32_t id) { return Narrow(ItemText(id)); }
    // Tapping opens the row's list, then the entry is picked by its relay text and relay number.
    // Relay 0 is the "None" entry.
    static void ChooseRelay(std::uint32_t row, std::uint8_t relay) {
        Tap(row);
        Choose(row, screens::RelayField::TextOf(relay), relay);
    }
    static void ChooseChannel(std::uint8_t channel) {
        // Channel entries use the id 0xFFFD minus the channel. For example, channel 1 is chosen as
        // 0xFFFC with value 1.
        Choose(WID_SENSOR_ALARM_CHANNEL, static_cast<std::uint16_t>(0xFFFD - channel), channel);
    }
    template <typename T>
    static T Param(std::uint32_t id, std::uint32_t element) {
        // The value is zero-initialised, so any bytes the read does not fill stay zero.
        T value{};
        APP_CONFDATA_GetParam(id, element, &value, sizeof value);
        return value;
    }

    AppSettingsServices saved_services_{};
};

TEST_F(SensorAlarmScreen, RowsFollowChannelAndRelay) {
    Open(SCREEN_SENSOR_ALARM);
    ASSERT_EQ(Top(), SCREEN_SENSOR_ALARM);
    EXPECT_EQ(Text(WID_SENSOR_ALARM_CHANNEL), "CH1");
    EXPECT_EQ(Text(WID_SENSOR_ALARM_EVENTS), "Events");
    EXPECT_EQ(Text(WID_SENSOR_ALARM_RELAY), "#2");
    EXPECT_EQ(Narrow(LabelText(WID_SENSOR_ALARM_RELAY_LABEL)), "Alarm Relay");
    EXPECT_EQ(Text(WID_SENSOR_ALARM_RELAY_MODE), "Inverted");
    EXPECT_EQ(Text(WID_SENSOR_ALARM_RELAY_DELAY), "12");
    EXPECT_TRUE(LabelShown(WID_SENSOR_ALARM_RELAY_SEC));
    EXPECT_EQ(Text(WID_SENSOR_ALARM_HOLD), "None");
    EXPECT_FALSE(Shown(WID_SENSOR_ALARM_HOLD_MODE));
    EXPECT_FALSE(Shown(WID_SENSOR_ALARM_HOLD_DELAY));
    EXPECT_FALSE(LabelShown(WID_SENSOR_ALARM_HOLD_DELAY_LABEL));

    // Mask byte 0x81 sets bits 0 and 7. So rows 0 and 1 (events 10 and 17) are marked, and row 2
    // is not.
    const CheckListRequest& events = UiSensorAlarm.event_request;
    ASSERT_EQ(events.count, 8);
    EXPECT_EQ(events.title, 1308);
    EXPECT_EQ(events.rows[0].label, 10);
    EXPECT_EQ(events.rows[0].mark, 1);
    EXPECT_EQ(events.rows[1].label, 17);
    EXPECT_EQ(events.rows[1].mark, 1);
    EXPECT_EQ(events.rows[2].mark, 0);

    ChooseRelay(WID_SENSOR_ALARM_RELAY, 0);  // "None" hides mode and delay
    EXPECT_EQ(Text(WID_SENSOR_ALARM_RELAY), "None");
    EXPECT_FALSE(Shown(WID_SENSOR_ALARM_RELAY_MODE));
    EXPECT_FALSE(Shown(WID_SENSOR_ALARM_RELAY_DELAY));
    EXPECT_FALSE(LabelShown(WID_SENSOR_ALARM_RELAY_SEC));

    ChooseChannel(1);  // analog O2: events and alarm relay hidden, hold relay shown
    EXPECT_EQ(Text(WID_SENSOR_ALARM_CHANNEL), "CH2");
    EXPECT_FALSE(Shown(WID_SENSOR_ALARM_EVENTS));
    EXPECT_FALSE(Shown(WID_SENSOR_ALARM_RELAY));
    EXPECT_FALSE(LabelShown(WID_SENSOR_ALARM_RELAY_LABEL));
    EXPECT_FALSE(Shown(WID_SENSOR_ALARM_RELAY_MODE));
    EXPECT_TRUE(Shown(WID_SENSOR_ALARM_HOLD));
    EXPECT_EQ(Text(WID_SENSOR_ALARM_HOLD), "#4");
    EXPECT_EQ(Text(WID_SENSOR_ALARM_HOLD_MODE), "Normal");
}

TEST_F(SensorAlarmScreen, DelayModeAndFixedPolarity) {
    Open(SCREEN_SENSOR_ALARM);
    Tap(WID_SENSOR_ALARM_RELAY_DELAY);
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    // The keyboard request allows 3 characters and a maximum of 999, so "999" is the largest delay
    // it accepts.
    const KeyboardRequest& r = UiSensorAlarm.delay_request;
    EXPECT_EQ(r.title, 1878);
    EXPECT_EQ(r.max_length, 3);
    EXPECT_EQ(r.maximum, 999.0);
    {
        // The request's text buffer is written under the display lock, sized for 3 characters plus
        // the terminator.
        std::lock_guard lock(GUI_DisplayLock());
        GUI_WidenText(r.value, r.max_length + 1u, "999");
    }
    // Posting the return result as the keyboard would makes the screen take the typed value into
    // the relay record.
    Post({EVT_RETURN_RESULT, WID_SENSOR_ALARM_RELAY_DELAY, 0, 0});
    ASSERT_EQ(Top(), SCREEN_SENSOR_ALARM);
    // Relay records are indexed by relay number minus one, so index 1 holds relay 2.
    EXPECT_EQ(UiRelayRecords[1].settings.delay_s, 999u);
    EXPECT_EQ(Text(WID_SENSOR_ALARM_RELAY_DELAY), "999");

    // Choosing value 0 in the mode list clears inverted, which the row then shows as "Normal".
    Choose(WID_SENSOR_ALARM_RELAY_MODE, 1730, 0);
    EXPECT_EQ(UiRelayRecords[1].settings.inverted, 0);
    EXPECT_EQ(Text(WID_SENSOR_ALARM_RELAY_MODE), "Normal");

    UiRelayRecords[1].general_alarm = 1;  // the relay's polarity is fixed
    std::lock_guard lock(GUI_DisplayLock());
    // With the general alarm flag set, asking for the mode list returns 0.
    EXPECT_EQ(UI_ScreenSensorAlarm_OpenModeList(Item(WID_SENSOR_ALARM_RELAY_MODE)), 0u);
}

TEST_F(SensorAlarmScreen, RelayOfAnotherClassAsksAndKeepsTheRow) {
    // Relay 3 drives a set point. Choosing it on the alarm row must raise the conflict question
    // for relay 3 and that row, and leave the alarm slot on relay 2.
    RelaySourceTable[RELAY_SLOT_SETPOINT] = RelaySourceEntry(21, 3);  // a set point on relay 3
    // Clearing the sources of relays 1 to 4 and rebuilding the lists makes the screen's relay
    // lists reflect the set point entry above.
    UI_Relay_ClearSources(1, 1);
    UI_Relay_ClearSources(2, 1);
    UI_Relay_ClearSources(3, 1);
    UI_Relay_ClearSources(4, 1);
    UI_EditCopy_RebuildRelayLists();
    Open(SCREEN_SENSOR_ALARM);
    // The request is reset so the checks below see only what this choice sets.
    UiRelayConflictRequest = {};
    ChooseRelay(WID_SENSOR_ALARM_RELAY, 3);
    EXPECT_EQ(UiRelayConflictRequest.relay, 3);
    EXPECT_EQ(UiRelayConflictRequest.item, WID_SENSOR_ALARM_RELAY);
    EXPECT_EQ(RelaySourceRelay(RelaySourceTable[RELAY_SLOT_CHANNEL_ALARM]), 2);
}

TEST_F(SensorAlarmScreen, YesStoresMasksAndRelaysAndTellsTheDiagnostics) {
    Open(SCREEN_SENSOR_ALARM);
    ChooseRelay(WID_SENSOR_ALARM_RELAY, 1);
    ChooseRelay(WID_SENSOR_ALARM_HOLD, 3);
    Tap(WID_SENSOR_ALARM_EVENTS);
    ASSERT_EQ(Top(), SCREEN_CHECK_LIST);
    // Rows follow the event order. Row 0 is event 10 (bit 0 of byte 0) and row 2 is event 18 (bit
    // 8, so bit 0 of byte 1). After Back, the bytes are 0x80 and 0x01.
    UiSensorAlarm.event_rows[0].mark = 0;  // event 10 off
    UiSensorAlarm.event_rows[2].mark = 1;  // event 18 (bit 8) on
    Back();
    ASSERT_EQ(Top(), SCREEN_SENSOR_ALARM);
    EXPECT_EQ(UiEditCopies.sensor_events[0][0], 0x80);
    EXPECT_EQ(UiEditCopies.sensor_events[0][1], 0x01);
    // The queue is emptied again so only posts caused by the Yes answer are counted.
    APP_QUEUE_Reset(&HoldUpdateQueue);

    // Leaving the set-up with changes opens the question screen instead of closing it.
    Back();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_YES);
    // After Yes, parameter 372 holds alarm relay 1 and parameter 373 holds the two mask bytes.
    // Parameter 368 holds 3 and 4, the hold relays chosen for channel 0 and kept for channel 1.
    EXPECT_EQ((Param<std::uint8_t>(372, 0)), 1);
    EXPECT_EQ((Param<std::uint8_t>(373, 0)), 0x80);
    EXPECT_EQ((Param<std::uint8_t>(373, 1)), 0x01);
    EXPECT_EQ((Param<std::uint8_t>(368, 0)), 3);
    EXPECT_EQ((Param<std::uint8_t>(368, 1)), 4);
    EXPECT_EQ(APP_RELAY_GetSensorEventMask(0)[0], 0x80);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_CHANNEL_ALARM), 1);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_CHANNEL_HOLD), 3);
    int hold_events = 0;
    for (AppEvent e{}; APP_QUEUE_Take(&HoldUpdateQueue, &e) != 0;) {
        ++hold_events;
    }
    // Both posts are made; the two-slot ring keeps one of them for the main loop.
    EXPECT_GE(hold_events, 1);
    // At least one diagnostics request must have been made, and only the last one is checked.
    ASSERT_FALSE(g_diag.empty());
    EXPECT_EQ(g_diag.back().first, 2u);
    EXPECT_EQ(g_diag.back().second, (std::vector<std::uint8_t>{2, 0}));
}

// Answering No rebuilds the masks, the slot table and the edited relay record from the stored
// values, with no diagnostics request.
TEST_F(SensorAlarmScreen, NoRestoresMasksSlotsAndRecords) {
    Open(SCREEN_SENSOR_ALARM);
    ChooseRelay(WID_SENSOR_ALARM_RELAY, 1);
    ChooseRelay(WID_SENSOR_ALARM_HOLD, 3);
    UiEditCopies.sensor_events[0][0] = 0;
    // Record 0 is relay 1's, so this 500 must give way to relay 1's stored delay.
    UiRelayRecords[0].settings.delay_s = 500;
    Back();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_NO);
    EXPECT_EQ(UiEditCopies.sensor_events[0][0], 0x81);
    EXPECT_EQ(RelaySourceRelay(RelaySourceTable[RELAY_SLOT_CHANNEL_ALARM]), 2);
    // Channel 0's hold slot was never assigned in SetUp, so No returns it to 0.
    EXPECT_EQ(RelaySourceRelay(RelaySourceTable[RELAY_SLOT_CHANNEL_HOLD]), 0);
    EXPECT_EQ(UiRelayRecords[0].settings.delay_s, APP_RELAY_GetConfig(1)->delay_s);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_CHANNEL_ALARM), 2);
    EXPECT_TRUE(g_diag.empty());
}

// The set-up of a digital pH channel as drawn: alarm relay #2 inverted with 12 s, no hold relay;
// then its events list.
TEST_F(SensorAlarmScreen, PhChannelMatchesItsReference) {
    Open(SCREEN_SENSOR_ALARM);
    ASSERT_EQ(Top(), SCREEN_SENSOR_ALARM);
    {
        std::lock_guard lock(GUI_DisplayLock());
        // The whole top screen is drawn under the display lock and compared with the stored frame
        // of that name.
        GUI_DrawScreen(&UiTopScreen->header);
        test_support::ExpectFrame("sensor_alarm_ph");
    }
    // Its events list names each event (10 and 17 ticked), page 1 of 2.
    Tap(WID_SENSOR_ALARM_EVENTS);
    ASSERT_EQ(Top(), SCREEN_CHECK_LIST);
    // The lock is held to the end of the test while the check list is drawn and compared.
    std::lock_guard lock(GUI_DisplayLock());
    GUI_DrawScreen(&UiTopScreen->header);
    test_support::ExpectFrame("sensor_alarm_events");
}

}  // namespace

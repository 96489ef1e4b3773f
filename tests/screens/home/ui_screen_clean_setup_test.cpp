// The clean cycle set-up screen opened by id on the real UI step: the bounds the interval and the
// clean time put on each other, the stored precision, the channel check list, the relay and its
// polarity, and what Yes writes.
#include "ui_screen_clean_setup.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "app_clean.h"
#include "app_queue.h"
#include "app_relay.h"
#include "app_settings_output.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_relay_field.h"
#include "ui_relay_sources.h"
#include "ui_setup_test_support.h"

namespace {

constexpr std::uint16_t kNormal = 1730;
constexpr std::uint16_t kInverted = 1301;

class CleanSetup : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        for (std::uint8_t slot = 0; slot < APP_RELAY_SOURCE_COUNT; ++slot) {
            APP_RELAY_SetAssignment(slot, 0);  // no other relay users left by earlier tests
        }
        Stored({0.0F, 0, 0, 20}, 0);
    }
    // The stored clean settings and relay, loaded into the edit copies as the menus do.
    static void Stored(const CleanConfig& config, std::uint8_t relay) {
        *APP_CLEAN_GetConfig() = config;
        APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, relay);
        UI_EditCopy_LoadAll();
        UiEditCopies.clean = config;
    }
    static CleanConfig& Edit() { return UiEditCopies.clean; }
    // The keyboard of a number row with its request.
    static const KeyboardRequest& Keyboard(std::uint32_t row) {
        Tap(row);
        EXPECT_EQ(Top(), SCREEN_KEYBOARD);
        const CleanSetupScreenState& s = UiCleanSetup;
        return row == WID_CLEAN_INTERVAL ? s.interval_request
               : row == WID_CLEAN_TIME   ? s.clean_time_request
                                         : s.hold_time_request;
    }
    static void Close() { Post({EVT_BACK, 1, 3, 0}); }
    // The keyboard's answer as it hands it back.
    static void Enter(std::uint32_t row, const char* typed) {
        const KeyboardRequest& r = Keyboard(row);
        GUI_WidenText(r.value, r.max_length + 1u, typed);
        Post({EVT_RETURN_RESULT, row, 0, 0});
        ASSERT_EQ(Top(), SCREEN_CLEAN_SETUP);
    }
    // Typed on the open keyboard and entered: true when the keyboard took it.
    static bool TypeOnKeyboard(const std::u16string& typed) {
        for (std::size_t k = 0; k < UI_KEYBOARD_BOXES; ++k) {
            KeyboardVariables.boxes[k][0] = k < typed.size() ? typed[k] : u'\0';
            KeyboardVariables.boxes[k][1] = 0;
        }
        auto* editor = Find<KeyboardEditorWidget>(WID_KEYBOARD_EDITOR);
        if (editor == nullptr) {
            return false;
        }
        const AppEvent enter{EVT_KEYBOARD_ENTER, WID_KEYBOARD_EDITOR, 14, 0};
        {
            std::lock_guard lock(GUI_DisplayLock());  // as the UI step holds it
            editor->header.handler(&editor->header, &enter);
        }
        Run();
        return Top() != SCREEN_KEYBOARD;
    }
};

// The bounds of each number row's keyboard follow the other row's current value.
TEST_F(CleanSetup, IntervalAndCleanTimeBoundEachOther) {
    struct Case {
        float interval;
        std::uint32_t clean_time;
        double interval_min;
        double clean_time_max;
    };
    const Case cases[] = {
        {1.0F, 0, 0.0, 3599.0},    {0.0F, 0, 0.0, 0.0},         {0.1F, 100, 0.1, 359.0},
        {0.7F, 3599, 1.0, 2519.0}, {999.9F, 9999, 2.8, 9999.0}, {2.8F, 1079, 0.3, 10079.0 - 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interval << " h, " << c.clean_time << " s");
        Stored({c.interval, c.clean_time, 0, 20}, 0);
        Open(SCREEN_CLEAN_SETUP);
        const KeyboardRequest& interval = Keyboard(WID_CLEAN_INTERVAL);
        EXPECT_NEAR(interval.minimum, c.interval_min, 1e-12);
        EXPECT_DOUBLE_EQ(interval.maximum, 999.9);
        EXPECT_EQ(interval.unit, UNIT_CODE_HOURS);
        EXPECT_EQ(interval.max_length, 5);
        Back();
        const KeyboardRequest& clean = Keyboard(WID_CLEAN_TIME);
        EXPECT_DOUBLE_EQ(clean.minimum, 0.0);
        EXPECT_DOUBLE_EQ(clean.maximum, c.clean_time_max);
        EXPECT_EQ(clean.unit, UNIT_CODE_SECONDS);
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
    }
}

// With clean time 100 s a typed 0.04 h would be stored as 0.0 and let the clean outlast the
// interval: the row's check refuses it as out of range (it is inside 0-999.9 h, only below the
// bound the clean time sets), and the keyboard takes the 0.1 h the minimum is rounded up to.
TEST_F(CleanSetup, IntervalBelowTheCleanTimeIsRefused) {
    Stored({1.0F, 100, 0, 20}, 0);
    Open(SCREEN_CLEAN_SETUP);
    Keyboard(WID_CLEAN_INTERVAL);
    EXPECT_FALSE(TypeOnKeyboard(u"0.04"));
    EXPECT_EQ(std::u16string(UiVar_note_line_2), u"Invalid Entry.  Value is out of range.");
    EXPECT_FLOAT_EQ(Edit().interval_hours, 1.0F);
    EXPECT_TRUE(TypeOnKeyboard(u"0.1"));
    EXPECT_EQ(Top(), SCREEN_CLEAN_SETUP);
    EXPECT_FLOAT_EQ(Edit().interval_hours, 0.1F);
    EXPECT_EQ(Text(WID_CLEAN_INTERVAL), "0.1");
}

// Entries are kept as the row prints them: one decimal for the interval, whole seconds else.
TEST_F(CleanSetup, EntriesAreStoredAsShown) {
    Stored({10.0F, 0, 0, 20}, 0);
    Open(SCREEN_CLEAN_SETUP);
    EXPECT_EQ(Text(WID_CLEAN_INTERVAL), "10.0");
    EXPECT_EQ(Text(WID_CLEAN_TIME), "0");
    EXPECT_EQ(Text(WID_CLEAN_HOLD_TIME), "20");
    Enter(WID_CLEAN_INTERVAL, "12.34");
    EXPECT_FLOAT_EQ(Edit().interval_hours, 12.3F);
    EXPECT_EQ(Text(WID_CLEAN_INTERVAL), "12.3");
    Enter(WID_CLEAN_TIME, "120");
    EXPECT_EQ(Edit().clean_time_s, 120u);
    Enter(WID_CLEAN_HOLD_TIME, "45");
    EXPECT_EQ(Edit().recovery_s, 45);
    EXPECT_EQ(Text(WID_CLEAN_HOLD_TIME), "45");
    // A text that holds no number leaves the field as it was.
    Enter(WID_CLEAN_TIME, "");
    EXPECT_EQ(Edit().clean_time_s, 120u);
    EXPECT_EQ(Text(WID_CLEAN_TIME), "120");
}

// One entry per channel of the topology; the marks come back into the mask, the bits of absent
// channels stay.
TEST_F(CleanSetup, ChannelListCoversTheTopologyAndKeepsOtherBits) {
    static BoardTopology one = mea_test::TwoChannels();
    one.counts.ChannelCount = 1;
    one.counts.SensorChannelCount = 1;
    one.counts.MeasurementCount = 4;
    ASSERT_EQ(APP_CHANNEL_SetupTopology(&one, 0), 1);
    Stored({1.0F, 0, 0x02, 20}, 0);
    Open(SCREEN_CLEAN_SETUP);
    Tap(WID_CLEAN_CHANNELS);
    ASSERT_EQ(Top(), SCREEN_CHECK_LIST);
    const CheckListRequest& r = UiCleanSetup.channel_request;
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.rows[0].label, UI_CLEAN_CHECK_CODE);
    EXPECT_EQ(r.rows[0].mark, 0);
    EXPECT_EQ(Narrow(GUI_GetDynamicText(r.title)), "Clean --- Assign");
    r.rows[0].mark = 1;  // as a tap on the entry leaves it
    Back();
    ASSERT_EQ(Top(), SCREEN_CLEAN_SETUP);
    EXPECT_EQ(Edit().channel_mask, 0x03);
}

// The polarity row belongs to the chosen relay: hidden and shut with none, the relay's own
// inverted flag otherwise.
TEST_F(CleanSetup, PolarityFollowsTheRelay) {
    Open(SCREEN_CLEAN_SETUP);
    EXPECT_EQ(*Find(WID_CLEAN_RELAY)->text_id, screens::RELAY_TEXT_NONE);
    EXPECT_EQ(State(WID_CLEAN_POLARITY), ITEM_STATE_HIDDEN);
    ChoiceList = {};
    Tap(WID_CLEAN_POLARITY);
    EXPECT_EQ(ChoiceList.count, 0);

    UiRelayRecords[1].settings.inverted = 0;
    Tap(WID_CLEAN_RELAY);
    Choose(WID_CLEAN_RELAY, screens::RELAY_TEXT_FIRST + 1, 2);
    EXPECT_EQ(RelaySourceRelay(RelaySourceTable[UI_CLEAN_RELAY_SLOT]), 2);
    EXPECT_EQ(State(WID_CLEAN_POLARITY), ITEM_STATE_SHOWN);
    EXPECT_EQ(*Find(WID_CLEAN_POLARITY)->text_id, kNormal);
    Tap(WID_CLEAN_POLARITY);
    EXPECT_EQ(ChoiceList.count, 2);
    Choose(WID_CLEAN_POLARITY, kInverted, 1);
    EXPECT_EQ(UiRelayRecords[1].settings.inverted, 1);
    EXPECT_EQ(*Find(WID_CLEAN_POLARITY)->text_id, kInverted);

    Tap(WID_CLEAN_RELAY);
    Choose(WID_CLEAN_RELAY, screens::RELAY_TEXT_NONE, 0);
    EXPECT_EQ(State(WID_CLEAN_POLARITY), ITEM_STATE_HIDDEN);
}

// Yes writes the clean parameters and the relay's polarity and asks the holds to be re-applied;
// No throws the edits away.
TEST_F(CleanSetup, YesWritesTheSettingsNoDiscardsThem) {
    Stored({1.0F, 0, 0, 20}, 0);
    Open(SCREEN_CLEAN_SETUP);
    Enter(WID_CLEAN_INTERVAL, "2.5");
    Enter(WID_CLEAN_TIME, "300");
    Enter(WID_CLEAN_HOLD_TIME, "60");
    Edit().channel_mask = 0x01;
    Tap(WID_CLEAN_RELAY);
    Choose(WID_CLEAN_RELAY, screens::RELAY_TEXT_FIRST + 2, 3);
    Tap(WID_CLEAN_POLARITY);
    Choose(WID_CLEAN_POLARITY, kInverted, 1);
    APP_QUEUE_Reset(&HoldUpdateQueue);
    Close();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_YES);
    EXPECT_EQ(Param<std::uint8_t>(315), 3);
    EXPECT_FLOAT_EQ(Param<float>(316), 2.5F);
    EXPECT_EQ(Param<std::uint32_t>(317), 300u);
    EXPECT_EQ(Param<std::uint8_t>(321), 0x01);
    EXPECT_EQ(Param<std::uint16_t>(329), 60);
    EXPECT_EQ(Param<std::uint8_t>(318, 2), 1);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_CLEAN), 3);
    EXPECT_EQ(APP_CLEAN_GetConfig()->clean_time_s, 300u);
    ASSERT_EQ(APP_QUEUE_Count(&HoldUpdateQueue), 1);
    AppEvent held{};
    ASSERT_EQ(APP_QUEUE_Take(&HoldUpdateQueue, &held), 1);
    EXPECT_EQ(held.code, 0u);
    EXPECT_EQ(held.argument1, 0u);

    Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
    Open(SCREEN_CLEAN_SETUP);
    Enter(WID_CLEAN_TIME, "10");
    Tap(WID_CLEAN_RELAY);
    Choose(WID_CLEAN_RELAY, screens::RELAY_TEXT_NONE, 0);
    Close();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_NO);
    EXPECT_EQ(Edit().clean_time_s, 300u);
    EXPECT_EQ(RelaySourceRelay(RelaySourceTable[UI_CLEAN_RELAY_SLOT]), 3);
    EXPECT_EQ(Param<std::uint32_t>(317), 300u);
}

}  // namespace

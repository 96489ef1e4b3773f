// The electronics calibration channel screen on the real toolkit and data dictionary: which
// channels it offers, the kind list, and what its Verify and Cal keys write and post.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cal_screen_test_support.h"
#include "elec_cal_state.h"
#include "gui_softkey.h"
#include "gui_touch.h"
#include "gui_widget.h"
#include "screen_test.h"
#include "ui_screen_elec_cal.h"
#include "ui_screen_elec_cal_step.h"

namespace {

using cal_screen_test::CalScreenFixture;

// Drives the electronics calibration choice screen through the screen table. Each test seeds
// channels and sensor offer bits in the data dictionary, then picks drop-down entries and presses
// keys by calling the widgets' own handlers. SetUp empties the calibration command queue and
// resets the electronics-calibration state and the verify-origin flag before it registers the
// calibration screens, so every test starts with no screen open. Results are read back from the
// context record, the choice lists, the drained command queue and the drained GUI events. Each
// queue is consumed when it is read. kResistance and kTemperature are the text ids the kind list
// holds, and a kind's index is its position in that list.
constexpr std::uint16_t kResistance = 1495;
constexpr std::uint16_t kTemperature = 1498;

class ElecCalScreen : public CalScreenFixture {
  protected:
    void SetUp() override {
        CalScreenFixture::SetUp();
        // Emptied so that Sent() returns only what this test's key presses post.
        APP_QUEUE_Reset(&CalCommandQueue);
        ElecCal_State_Reset_i();
        // The Verify tests expect this flag to be raised only by the Verify key, so it starts at
        // zero.
        CalVerifyFromElecCal = 0;
        // Puts the calibration screens into the table that OpenElecCal and the registration test
        // look builders up in.
        UI_ScreensCalibration_Register();
    }
    void TearDown() override {
        ElecCal_State_Reset_i();
        CalScreenFixture::TearDown();
    }
    // Builds the screen with no opener and argument 0 and keeps it in screen_ so that Text and
    // Item search its widgets. A missing builder fails the test and yields null instead of a call
    // through null.
    ScreenWidget* OpenElecCal() {
        ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_ELEC_CAL);
        EXPECT_NE(build, nullptr);
        screen_ = build != nullptr ? build(nullptr, 0) : nullptr;
        return screen_;
    }
    // Writes sensor byte 0x2E of the given channel. In the tests below, 0x01 on channel 0 puts
    // both kinds in the list, while 0x02 alone leaves Resistance only.
    static void Offers(std::uint8_t channel, std::uint8_t bits) {
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x2E), channel, bits);
    }
    // Takes events off the calibration command queue until Take stops returning 1, keeping their
    // order. A second call straight after returns an empty vector.
    static std::vector<AppEvent> Sent() {
        std::vector<AppEvent> events;
        AppEvent event{};
        while (APP_QUEUE_Take(&CalCommandQueue, &event) == 1) {
            events.push_back(event);
        }
        return events;
    }
    // Calls the item's activate callback directly, without touch input. When the id has no item,
    // it records a failure and returns 0.
    std::uint32_t Press(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        EXPECT_NE(item, nullptr) << id;
        return item != nullptr ? item->on_activate(item) : 0;
    }
    // The drop-down's answer to a field: {EVT_SET_VALUE, field, text, index}.
    void Pick(std::uint32_t field, std::uint16_t text, std::uint8_t index) {
        MenuItemWidget* item = Item(field);
        ASSERT_NE(item, nullptr);
        const AppEvent set{EVT_SET_VALUE, field, text, index};
        // The field must report the event as consumed (1). It updates the context record from the
        // index in the fourth slot.
        EXPECT_EQ(item->header.handler(&item->header, &set), 1u);
    }
    // Copies choice list 1, the kind list (list 0 holds the channels), into a vector so that whole
    // lists can be compared with one literal.
    static std::vector<std::uint16_t> Kinds() {
        return {ElecCalChoiceLists[1].text_ids,
                ElecCalChoiceLists[1].text_ids + ElecCalChoiceLists[1].count};
    }
};

using Ev = std::array<std::uint32_t, 4>;
// Reduces each event to its code and three arguments so that vectors can be compared with brace
// literals. Other AppEvent members are ignored.
std::vector<Ev> Fields(const std::vector<AppEvent>& events) {
    std::vector<Ev> out;
    for (const AppEvent& e : events) {
        out.push_back({e.code, e.argument1, e.argument2, e.argument3});
    }
    return out;
}

// Channel 0 is always a running digital type 5. Channel 1 varies, and only the connected digital
// type 4 case adds a second entry, so channel 0 always stays first with the first channel label.
TEST_F(ElecCalScreen, ListsConnectedDigitalTocAndConductivityChannelsOnly) {
    struct Case {
        std::uint8_t type1;
        std::uint8_t mode1;
        std::uint8_t connection1;
        std::uint8_t expected_count;
    };
    const Case cases[] = {
        {4, 1, CHANNEL_CONNECTION_ACCEPTED, 2},   // TOC beside the conductivity channel
        {5, 1, CHANNEL_CONNECTION_NO_SENSOR, 1},  // not connected
        {7, 0, CHANNEL_CONNECTION_ACCEPTED, 1},   // analog
        {0, 1, CHANNEL_CONNECTION_ACCEPTED, 1},   // digital pH
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type1));
        // Both channels are rewritten on every pass, and the screen is rebuilt, so each case's
        // count comes from that case's channel table alone.
        Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
        Channel(1, c.type1, c.mode1, CHANNEL_STATE_RUNNING);
        APP_CHANNEL_GetRuntime(1)->connection_state = c.connection1;
        ASSERT_NE(OpenElecCal(), nullptr);
        const ElecCalContext& context = ElecCalContextRecord;
        EXPECT_EQ(context.channelCount, c.expected_count);
        EXPECT_EQ(ElecCalChoiceLists[0].count, c.expected_count);
        EXPECT_EQ(context.channels[0], 0);
        EXPECT_EQ(context.channelTexts[0], UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, 0));
        // The context keeps a pointer to the choice screen it was built for.
        EXPECT_EQ(context.choiceScreen, screen_);
        EXPECT_EQ(Text(WID_ELEC_CAL_VERIFY_KEY), u"Verify");
        EXPECT_EQ(Text(WID_ELEC_CAL_CAL_KEY), u"Cal");
    }
}

TEST_F(ElecCalScreen, ChoosingTheSecondChannelShowsItsTypeAndResetsTheKind) {
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    Channel(1, 4, 1, CHANNEL_STATE_RUNNING);
    // Bit 0x01 on channel 0 makes the kind list offer Resistance and Temperature, so the kind
    // field can take focus.
    Offers(0, 0x01);
    ASSERT_NE(OpenElecCal(), nullptr);
    EXPECT_EQ(Kinds(), (std::vector<std::uint16_t>{kResistance, kTemperature}));
    EXPECT_EQ(Text(WID_ELEC_CAL_KIND_FIELD), u"Resistance");
    EXPECT_EQ(Text(WID_ELEC_CAL_CHANNEL_FIELD), u"CH1");
    // The kind field is a stop while it offers two kinds, and none once the channel offers one.
    EXPECT_TRUE(UI_Item_CanFocus(&Item(WID_ELEC_CAL_KIND_FIELD)->header));
    Pick(WID_ELEC_CAL_KIND_FIELD, kTemperature, 1);
    EXPECT_EQ(ElecCalContextRecord.kind, 1);

    // Choosing index 1 of the channel list selects channel 1. That sets kind back to 0 and
    // rebuilds the kind list for the type 4 channel with one entry, so the field stops taking
    // focus.
    Pick(WID_ELEC_CAL_CHANNEL_FIELD, ElecCalContextRecord.channelTexts[1], 1);
    EXPECT_EQ(ElecCalContextRecord.channelIndex, 1);
    EXPECT_EQ(ElecCal_ContextChannel(ElecCalContextRecord), 1);
    EXPECT_EQ(LabelText(WID_ELEC_CAL_TYPE_NAME), u"TOC");
    EXPECT_EQ(ElecCalContextRecord.kind, 0);
    EXPECT_EQ(Text(WID_ELEC_CAL_KIND_FIELD), u"Resistance");
    EXPECT_EQ(Kinds(), (std::vector<std::uint16_t>{kResistance}));  // TOC: resistance only
    EXPECT_FALSE(UI_Item_CanFocus(&Item(WID_ELEC_CAL_KIND_FIELD)->header));
}

TEST_F(ElecCalScreen, ConductivitySensorWithoutTheOfferHasResistanceOnly) {
    Channel(0, 6, 1, CHANNEL_STATE_RUNNING);
    Offers(0, 0x02);
    ASSERT_NE(OpenElecCal(), nullptr);
    EXPECT_EQ(Kinds(), (std::vector<std::uint16_t>{kResistance}));
}

TEST_F(ElecCalScreen, ChoosingTheShownEntryStillSetsThePageVariables) {
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    ASSERT_NE(OpenElecCal(), nullptr);
    // Both page byte variables are zeroed first, so the values 80 and 15 can only come from the
    // pick.
    GUI_SetByteVariable(169, 0);
    GUI_SetByteVariable(170, 0);
    // Index 0 is the kind already shown; the pick must still write the variables and keep kind 0.
    Pick(WID_ELEC_CAL_KIND_FIELD, kResistance, 0);
    EXPECT_EQ(GUI_GetByteVariable(169), 80);
    EXPECT_EQ(GUI_GetByteVariable(170), 15);
    EXPECT_EQ(ElecCalContextRecord.kind, 0);
}

TEST_F(ElecCalScreen, CalResistancePreparesTheEngineAndOpensTheStepScreen) {
    Channel(0, 4, 1, CHANNEL_STATE_RUNNING);
    Channel(1, 5, 1, CHANNEL_STATE_RUNNING);
    ASSERT_NE(OpenElecCal(), nullptr);
    Pick(WID_ELEC_CAL_CHANNEL_FIELD, ElecCalContextRecord.channelTexts[1], 1);
    // Discards the events of the channel pick so that only the Cal key's events remain.
    Events();
    Press(WID_ELEC_CAL_CAL_KEY);
    EXPECT_EQ(CalChannel, 1);
    EXPECT_EQ(ElecCalRunning[1], 1);
    // Context byte 0x0A is 0 for Resistance here and 1 for Temperature in the next test; byte 0x06
    // is 32 in both.
    EXPECT_EQ(ContextB(0x0A), 0);
    EXPECT_EQ(ContextB(0x06), 32);
    EXPECT_EQ(ContextB(0x05), 0);
    // Resistance only prepares: one PREPARECAL for channel 1, no START, and the step screen opens.
    EXPECT_EQ(Fields(Sent()), (std::vector<Ev>{{CAL_CMD_PREPARECAL, 1, 0, 1}}));
    EXPECT_EQ(Fields(Events()), (std::vector<Ev>{{EVT_OPEN_SCREEN, SCREEN_ELEC_CAL_STEP, 0, 0}}));
}

TEST_F(ElecCalScreen, CalTemperatureStartsAtOnceAndOpensTheResultScreen) {
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    Offers(0, 0x01);
    // Sensor byte 0x2F is preset to 1 so that the test can see the Cal key clear it.
    Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x2F), 0, std::uint8_t{1});
    ASSERT_NE(OpenElecCal(), nullptr);
    Pick(WID_ELEC_CAL_KIND_FIELD, kTemperature, 1);
    Events();
    // Counts the waiting sensor jobs before the press; the Cal key must add at least one.
    const std::size_t jobs_before = WaitingJobs().size();
    Press(WID_ELEC_CAL_CAL_KEY);
    EXPECT_EQ(ElecCalRunning[0], 1);
    EXPECT_EQ(ContextB(0x0A), 1);
    EXPECT_EQ(SensorB(0x2F), 0);
    EXPECT_GT(WaitingJobs().size(), jobs_before);
    EXPECT_EQ(ContextB(0x06), 32);
    EXPECT_EQ(ContextB(0x05), 1);
    EXPECT_EQ(ContextB(0x03), 1);
    // Temperature sends PREPARECAL and then START for channel 0, in that order. It opens the
    // result screen instead of the step screen.
    EXPECT_EQ(Fields(Sent()),
              (std::vector<Ev>{{CAL_CMD_PREPARECAL, 0, 0, 1}, {CAL_CMD_START, 0, 0, 1}}));
    EXPECT_EQ(Fields(Events()), (std::vector<Ev>{{EVT_OPEN_SCREEN, SCREEN_CAL_RESULT, 0, 0}}));
}

TEST_F(ElecCalScreen, KeysDoNothingWithoutAnEligibleChannel) {
    // Channel 0 is a digital type 0 and channel 1 has no sensor, so no channel is listed.
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    Channel(1, 5, 1, CHANNEL_STATE_RUNNING);
    APP_CHANNEL_GetRuntime(1)->connection_state = CHANNEL_CONNECTION_NO_SENSOR;
    ASSERT_NE(OpenElecCal(), nullptr);
    ASSERT_EQ(ElecCalContextRecord.channelCount, 0);
    Events();
    // Preset to 1 to show that neither key changes CalChannel when nothing is listed.
    CalChannel = 1;
    Press(WID_ELEC_CAL_CAL_KEY);
    Press(WID_ELEC_CAL_VERIFY_KEY);
    EXPECT_EQ(CalChannel, 1);
    EXPECT_EQ(ElecCalRunning[0], 0);
    EXPECT_EQ(ElecCalRunning[1], 0);
    EXPECT_EQ(CalVerifyFromElecCal, 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Events().empty());
    // Byte 0x06 stays 0, unlike the 32 that Cal writes on an eligible channel.
    EXPECT_EQ(ContextB(0x06), 0);
}

TEST_F(ElecCalScreen, VerifySwitchesTheSensorOnlyWhenThePageOpens) {
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    Offers(0, 0x01);
    ASSERT_NE(OpenElecCal(), nullptr);
    Pick(WID_ELEC_CAL_KIND_FIELD, kTemperature, 1);
    Events();
    // With the event ring free, Verify on Temperature writes context 0x05 = 1, raises
    // CalVerifyFromElecCal, posts the open event, sets sensor bytes 0x2F and 0x30 to 1 and queues
    // jobs.
    Press(WID_ELEC_CAL_VERIFY_KEY);
    EXPECT_EQ(ContextB(0x05), 1);
    EXPECT_EQ(CalVerifyFromElecCal, 1);
    EXPECT_EQ(Fields(Events()), (std::vector<Ev>{{EVT_OPEN_SCREEN, SCREEN_CAL_VERIFY, 0, 0}}));
    EXPECT_EQ(SensorB(0x2F), 1);
    EXPECT_EQ(SensorB(0x30), 1);
    EXPECT_FALSE(WaitingJobs().empty());

    // The ring full: the open event is lost, so the sensor must stay out of verification mode.
    Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x2F), 0, std::uint8_t{0});
    Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x30), 0, std::uint8_t{0});
    // Fills the GUI event ring until TryPut refuses, so the next open event cannot be queued.
    while (APP_QUEUE_TryPut(&GuiEventQueue, {EVT_REFRESH, 0, 0, 0}) == 1) {
    }
    Press(WID_ELEC_CAL_VERIFY_KEY);
    EXPECT_EQ(SensorB(0x2F), 0);
    EXPECT_EQ(SensorB(0x30), 0);
    // Emptied so that the filler events do not reach later tests.
    APP_QUEUE_Reset(&GuiEventQueue);
}

// Verify on the resistance kind: the page it opens shows the cell resistance, and its back key
// switches the sensor back to measuring.
TEST_F(ElecCalScreen, VerifyOnResistanceOpensTheResistancePage) {
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    Offers(0, 0x01);
    // Context 0x05 is preset to 1 so that Verify on Resistance can be seen writing it back to 0.
    Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 0x05), 0, std::uint8_t{1});
    ASSERT_NE(OpenElecCal(), nullptr);
    Events();
    const std::size_t jobs_before = WaitingJobs().size();
    Press(WID_ELEC_CAL_VERIFY_KEY);
    EXPECT_EQ(ContextB(0x05), 0);
    EXPECT_EQ(CalVerifyFromElecCal, 1);
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(Fields(events), (std::vector<Ev>{{EVT_OPEN_SCREEN, SCREEN_CAL_VERIFY, 0, 0}}));
    EXPECT_EQ(SensorB(0x2F), 1);
    EXPECT_EQ(SensorB(0x30), 1);
    EXPECT_GT(WaitingJobs().size(), jobs_before);

    // Builds the page that the open event names, with the choice screen as opener and the event's
    // third argument.
    ScreenBuilderFn build = UI_ScreenTable_Builder(events[0].argument1);
    ASSERT_NE(build, nullptr);
    screen_ = build(screen_, events[0].argument3);
    ASSERT_NE(screen_, nullptr);
    EXPECT_EQ(LabelText(12476), u"Res");
    EXPECT_EQ(LabelText(12485), u"0.0000");
    MenuItemWidget* back = Item(12506);
    ASSERT_NE(back, nullptr);
    back->on_activate(back);
    // The page's back key clears only sensor byte 0x30 and leaves 0x2F at 1.
    EXPECT_EQ(SensorB(0x2F), 1);
    EXPECT_EQ(SensorB(0x30), 0);
}

// Layout 80 against its reference image; the fields and keys are touch areas of it.
TEST_F(ElecCalScreen, PageMatchesItsReference) {
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    Channel(1, 4, 1, CHANNEL_STATE_RUNNING);
    Offers(0, 0x01);
    ASSERT_NE(OpenElecCal(), nullptr);
    // Draws the page and compares it with the stored image. The listed ids must be its touch
    // areas.
    ExpectPage("elec_cal_channel", {WID_ELEC_CAL_CHANNEL_FIELD, WID_ELEC_CAL_KIND_FIELD,
                                    WID_ELEC_CAL_VERIFY_KEY, WID_ELEC_CAL_CAL_KEY, WID_BACK_KEY});
}

TEST_F(ElecCalScreen, IsRegisteredAndStartsTheStepScreenThroughTheTable) {
    // Both builders must be in the table after the registration in SetUp; the step screen is
    // reached only through its id.
    EXPECT_NE(UI_ScreenTable_Builder(SCREEN_ELEC_CAL), nullptr);
    EXPECT_NE(UI_ScreenTable_Builder(SCREEN_ELEC_CAL_STEP), nullptr);
}

}  // namespace

// The meter calibration (0xA02F, 0xA030): the channel and source choice, the runs of a two-point
// kind and of Temperature driven as the engine would drive them (class 2), the range page, board
// errors, the formats and the reference images.
#include <gtest/gtest.h>

#include <limits>

#include "cal_state.h"
#include "gui_page.h"
#include "sensor_job.h"
#include "ui_db_variables.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_meter_cal.h"
#include "wizard_screen_test_support.h"

namespace {

using wizard_test::Command;
using wizard_test::CommandList;

// Drives the meter calibration choice and step screens the way the calibration engine would. Cal
// and the wizard keys post commands that Sent() drains, and Answer() feeds back the engine's
// events; the tests then read the page and state from MeterCalContextRecord and the written
// data-dictionary items. A test opens the choice screen, picks a source kind through the field's
// own handler, and Cal() opens the step screen from the posted open event. choice_ keeps the
// choice screen so that later runs in the same test start from it again. kAnalog and kDigital are
// the channel modes passed to Channel(), and expected commands carry class 2.
constexpr std::uint8_t kAnalog = 0;
constexpr std::uint8_t kDigital = 1;

class MeterCal : public wizard_test::WizardFixture {
  protected:
    void SetUp() override {
        WizardFixture::SetUp();
        // Resets the meter record so that no page or state from an earlier test carries over.
        UI_ScreenMeterCal_Reset_i();
    }
    void TearDown() override {
        UI_ScreenMeterCal_Reset_i();
        // A run that stops before Done leaves channel 0's meter flag raised; it is cleared here so
        // the next test starts with it down.
        ElecCalActiveFlags[0][SENSOR_ELCAL_FLAG_METER] = 0;
        WizardFixture::TearDown();
    }
    // The choice screen with channel 0 analog (type 1) and channel 1 in the given mode.
    ScreenWidget* OpenChoice(std::uint8_t mode0 = kAnalog, std::uint8_t mode1 = kDigital) {
        Channel(0, 1, mode0, CHANNEL_STATE_RUNNING);
        Channel(1, 1, mode1, CHANNEL_STATE_RUNNING);
        // Opened with argument 0 and kept in choice_, since Cal() and later runs switch screen_
        // back to it.
        choice_ = OpenScreen(SCREEN_METER_CAL, 0);
        return choice_;
    }
    // A source kind chosen as the drop-down answers.
    void ChooseKind(MeterCalKind kind) {
        MenuItemWidget* field = Item(WID_METER_CAL_SOURCE);
        ASSERT_NE(field, nullptr);
        // Sends the kind's text id and its index, as the drop-down would. The handler's return
        // value is not checked.
        const AppEvent set{EVT_SET_VALUE, WID_METER_CAL_SOURCE, MeterCalKinds[kind].text, kind};
        field->header.handler(&field->header, &set);
    }
    // "Cal" pressed; the step screen opened as the UI step opens it. Returns its first page.
    std::uint32_t Cal() {
        // Points screen_ back at the choice screen so that Press finds the Cal key even after a
        // step screen was shown.
        screen_ = choice_;
        Press(WID_METER_CAL_CAL_KEY);
        for (const AppEvent& event : Events()) {
            // Only the open event of the step screen counts. Its third argument is the first page,
            // for example METER_CAL_PAGE_RANGE for Resistance and Current.
            if (event.code == EVT_OPEN_SCREEN && event.argument1 == SCREEN_METER_CAL_STEP) {
                OpenScreen(SCREEN_METER_CAL_STEP, event.argument3);
                return event.argument3;
            }
        }
        // 0xFF is returned when no step screen opened, so the callers' ASSERT_EQ on a page fails.
        return 0xFF;
    }
    static std::uint32_t Page() { return MeterCalContextRecord.page; }
    static std::uint8_t State() { return MeterCalContextRecord.state; }
    // Builds the expected command for a channel, with class 2.
    static Command C(std::uint32_t code, std::uint32_t ch = 0) { return {code, ch, 2}; }

    ScreenWidget* choice_ = nullptr;
};

// The lists: analog channels only; with none, "None", no source field, and the keys do nothing.
TEST_F(MeterCal, ChoiceListsAnalogChannelsOnly) {
    ASSERT_NE(OpenChoice(), nullptr);
    EXPECT_EQ(choice_->layout, 80u);
    EXPECT_EQ(MeterCalContextRecord.channelCount, 1);
    EXPECT_EQ(MeterCalContextRecord.channels[0], 0);
    EXPECT_EQ(Text(WID_METER_CAL_CHANNEL), u"CH1");
    EXPECT_EQ(Text(WID_METER_CAL_SOURCE), u"Resistance");
    EXPECT_EQ(Text(WID_METER_CAL_CAL_KEY), u"Cal");
    EXPECT_EQ(Text(WID_METER_CAL_VERIFY_KEY), u"Verify");
    ExpectPage("meter_cal_choice", {WID_METER_CAL_CHANNEL, WID_METER_CAL_SOURCE,
                                    WID_METER_CAL_CAL_KEY, WID_METER_CAL_VERIFY_KEY});
    Press(WID_METER_CAL_SOURCE);
    // The source list holds six kinds, and the sixth reads Rr.
    EXPECT_EQ(ChoiceList.count, 6);
    EXPECT_EQ(std::u16string(GUI_LookupText(ChoiceList.text_ids[5])), u"Rr");
    Press(WID_METER_CAL_CHANNEL);
    // Only channel 0 is analog, so the channel list has a single entry.
    EXPECT_EQ(ChoiceList.count, 1);
    Events();
    ChooseKind(METER_KIND_RR);
    EXPECT_EQ(MeterCalContextRecord.kind, METER_KIND_RR);
    EXPECT_EQ(Text(WID_METER_CAL_SOURCE), u"Rr");

    // With both channels digital, nothing is eligible and the source field is not built. Both keys
    // then post nothing and raise no flag or hold.
    ASSERT_NE(OpenChoice(kDigital, kDigital), nullptr);
    EXPECT_EQ(MeterCalContextRecord.channelCount, 0);
    EXPECT_EQ(Text(WID_METER_CAL_CHANNEL), u"None");
    EXPECT_EQ(Item(WID_METER_CAL_SOURCE), nullptr);
    Press(WID_METER_CAL_CAL_KEY);
    Press(WID_METER_CAL_VERIFY_KEY);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(CalActiveFlags[0], 0);
    EXPECT_FALSE(Held());
}

// Verify: a ready channel opens the meter verification; one that is not ready the error page.
TEST_F(MeterCal, VerifyOpensTheVerificationOrTheErrorPage) {
    ASSERT_NE(OpenChoice(), nullptr);
    ChooseKind(METER_KIND_VOLTAGE);
    Press(WID_METER_CAL_VERIFY_KEY);
    EXPECT_EQ(UiEvents(), (CommandList{{EVT_OPEN_SCREEN, SCREEN_METER_VERIFY, 0}}));
    EXPECT_EQ(CalVerifyFlag, 1);
    // Once channel 0 is only starting, Verify opens the step screen on the board error page
    // instead of the verification.
    CHANNEL_STATE[0] = CHANNEL_STATE_STARTING;
    Press(WID_METER_CAL_VERIFY_KEY);
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].argument1, SCREEN_METER_CAL_STEP);
    EXPECT_EQ(events[0].argument3, METER_CAL_PAGE_BOARD_ERROR);
}

// A voltage calibration from "Cal" to "Done".
TEST_F(MeterCal, VoltageRunsThroughItsSteps) {
    ASSERT_NE(OpenChoice(), nullptr);
    ChooseKind(METER_KIND_VOLTAGE);
    ASSERT_EQ(Cal(), METER_CAL_PAGE_PROMPT1);
    // Voltage has no range page, so Cal prepares the calibration at once and opens on prompt 1.
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_METHOD, 0), 1);
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_QUANTITY, 0), 44);
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_KIND, 0), 1);
    EXPECT_EQ(CalChannel, 0);
    EXPECT_EQ(CalActiveFlags[0], 1);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_PREPARECAL)});
    EXPECT_TRUE(Held());
    EXPECT_EQ(StatusIconSlots[0].state, ICON_SHOWN);
    EXPECT_EQ(ElecCalActiveFlags[0][SENSOR_ELCAL_FLAG_METER], 1);
    EXPECT_EQ(Title(), u"Ch1 Voltage");
    EXPECT_EQ(Message(), u"Connect source 1 to input terminals and then press \"Next\".");

    // Next only reaches the wait page; point 1 appears once the engine answers EVT_CAL_STARTED.
    Key(WID_WIZ_NEXT);
    EXPECT_EQ(Page(), METER_CAL_PAGE_WAIT);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_START)});
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(Page(), METER_CAL_PAGE_POINT1);
    EXPECT_EQ(State(), 1);
    // Each tick on point 1 sends one CALMEA and posts one measure request to the UI.
    for (int tick = 0; tick < 2; ++tick) {
        Answer(EVT_TICK);
        EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_CALMEA)});
        EXPECT_EQ(UiEvents(), (CommandList{{EVT_CAL_MEASURE_REQUESTED, 0, 0}}));
    }
    Key(WID_WIZ_NEXT);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_RECORDPOINT)});
    // After RECORDPOINT the screen waits for the engine's answer, and ticks ask for no
    // measurement.
    Answer(EVT_TICK);
    EXPECT_TRUE(Sent().empty()) << "no measurement while the time-out runs";
    Answer(EVT_CAL_POINT_RECORDED);
    EXPECT_EQ(Page(), METER_CAL_PAGE_PROMPT2);
    EXPECT_EQ(MeterCalContextRecord.point, 1);

    // Back on page 2 restarts point 1.
    Key(WID_WIZ_BACK);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_START)});
    EXPECT_EQ(MeterCalContextRecord.point, 0);
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(Page(), METER_CAL_PAGE_POINT1);
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_POINT_RECORDED);
    Key(WID_WIZ_NEXT);
    // Sent() was not drained since the Next on point 1. The RECORDPOINT of point 1 and the START +
    // 1 that Next sends on prompt 2 therefore arrive together.
    EXPECT_EQ(Sent(), (CommandList{C(CAL_CMD_RECORDPOINT), C(CAL_CMD_START + 1)}));
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(Page(), METER_CAL_PAGE_POINT2);
    Key(WID_WIZ_NEXT);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_DOCAL)});
    // DOCAL holds notifications until EVT_CAL_COMPUTED releases them.
    EXPECT_EQ(UiSaveWaitFlag, 1);
    Answer(EVT_CAL_COMPUTED);
    EXPECT_EQ(Page(), METER_CAL_PAGE_RESULT);
    // Layout 366 is the result page of this two-point kind; Temperature uses
    // METER_CAL_LAYOUT_RESULT_ABC instead.
    EXPECT_EQ(screen_->layout, 366u);
    EXPECT_EQ(UiSaveWaitFlag, 0);
    EXPECT_EQ(State(), 2);

    Press(WID_WIZ_SAVE);
    EXPECT_EQ(Page(), METER_CAL_PAGE_WAIT);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_SAVECAL)});
    EXPECT_EQ(UiSaveWaitFlag, 1);
    Answer(EVT_CAL_SAVED);
    EXPECT_EQ(Page(), METER_CAL_PAGE_SAVED);
    EXPECT_EQ(UiSaveWaitFlag, 0);

    Press(WID_WIZ_EXIT);  // "Done"
    // Done posts a back event and no command, and it clears the active flags and the icon. The
    // hold outlasts Done and is released only after run time passes.
    EXPECT_EQ(UiEvents(), (CommandList{{EVT_BACK, 1, 3}}));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(CalActiveFlags[0], 0);
    EXPECT_EQ(ElecCalActiveFlags[0][SENSOR_ELCAL_FLAG_METER], 0);
    EXPECT_NE(StatusIconSlots[0].state, ICON_SHOWN);
    EXPECT_TRUE(Held());
    RunMs(20000);
    RunHoldRelease();
    EXPECT_FALSE(Held());
}

// Temperature records three points and shows a, b and c on layout 369; the 60-s time-out.
TEST_F(MeterCal, TemperatureRecordsThreePointsAndTimesOut) {
    ASSERT_NE(OpenChoice(), nullptr);
    ChooseKind(METER_KIND_TEMPERATURE);
    ASSERT_EQ(Cal(), METER_CAL_PAGE_PROMPT1);
    // Temperature uses method 4 and kind 4 and records three points, one more than Voltage.
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_METHOD, 0), 4);
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_KIND, 0), 4);
    // Discards the PREPARECAL so that the collected list starts with the START sent by the first
    // Next.
    Sent();
    struct Step {
        std::uint32_t answer;
        std::uint32_t page;
    };
    Key(WID_WIZ_NEXT);
    const Step kSteps[] = {
        {EVT_CAL_STARTED, METER_CAL_PAGE_POINT1}, {EVT_CAL_POINT_RECORDED, METER_CAL_PAGE_PROMPT2},
        {EVT_CAL_STARTED, METER_CAL_PAGE_POINT2}, {EVT_CAL_POINT_RECORDED, METER_CAL_PAGE_PROMPT3},
        {EVT_CAL_STARTED, METER_CAL_PAGE_POINT3}, {EVT_CAL_COMPUTED, METER_CAL_PAGE_RESULT},
    };
    CommandList sent;
    // Sent() is drained before each answer, so it collects the command of the previous Next. The
    // result page gets no Next, so DOCAL is the last command.
    for (const Step& step : kSteps) {
        for (const Command& c : Sent()) {
            sent.push_back(c);
        }
        Answer(step.answer);
        ASSERT_EQ(Page(), step.page);
        if (step.page != METER_CAL_PAGE_RESULT) {
            Key(WID_WIZ_NEXT);
        }
    }
    EXPECT_EQ(sent, (CommandList{C(CAL_CMD_START), C(CAL_CMD_RECORDPOINT), C(CAL_CMD_START + 1),
                                 C(CAL_CMD_RECORDPOINT), C(CAL_CMD_START + 2), C(CAL_CMD_DOCAL)}));
    EXPECT_EQ(screen_->layout, METER_CAL_LAYOUT_RESULT_ABC);
    EXPECT_EQ(LabelText(WID_WIZ_E76), u"a");
    EXPECT_EQ(LabelText(WID_WIZ_E79), u"b");
    EXPECT_EQ(LabelText(WID_WIZ_E82), u"c");
    // Writes the three results and redraws the page; the third, 100.0, is shown as 100.00.
    Put(DD_CAL_RESULT_1, 0, 3.9083e-3f);
    Put(DD_CAL_RESULT_2, 0, -5.775e-7f);
    Put(DD_CAL_RESULT_3, 0, 100.0f);
    UI_ScreenMeterCal_ShowPage(METER_CAL_PAGE_RESULT);
    EXPECT_EQ(LabelText(WID_WIZ_E83), u"100.00");
    ExpectPage("meter_cal_result_abc", {WID_WIZ_EXIT, WID_WIZ_SAVE, WID_WIZ_BACK});

    // Back on the results restarts point 3; no answer within 60 s leaves the engine.
    Key(WID_WIZ_BACK);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_START + 2)});
    // At 59 s the page is still waiting. The full 60 s sends CAL_CMD_LEAVE and shows the
    // not-performed page.
    RunMs(59000);
    EXPECT_EQ(Page(), METER_CAL_PAGE_WAIT);
    RunMs(1000);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_LEAVE)});
    EXPECT_EQ(Page(), METER_CAL_PAGE_NOT_PERFORMED);
    EXPECT_EQ(Message(), u"Calibration was not performed!");
    Press(WID_WIZ_EXIT);
    EXPECT_EQ(UiEvents(), (CommandList{{EVT_BACK, 1, 3}}));
    EXPECT_TRUE(Sent().empty()) << "CAL_CMD_LEAVE only for Cancel";

    // Cancel on the third prompt: the second point was recorded with the notifications held.
    screen_ = choice_;
    // A second run from the same choice screen, this time stopped on prompt 3.
    ASSERT_EQ(Cal(), METER_CAL_PAGE_PROMPT1);
    for (std::uint32_t answer : {EVT_CAL_STARTED, EVT_CAL_POINT_RECORDED, EVT_CAL_STARTED}) {
        Key(WID_WIZ_NEXT);
        Answer(answer);
    }
    Key(WID_WIZ_NEXT);
    // The Next on point 2 sends RECORDPOINT with notifications held; Exit after the answer must
    // drop the hold and send LEAVE last.
    EXPECT_EQ(UiSaveWaitFlag, 1);
    Answer(EVT_CAL_POINT_RECORDED);
    ASSERT_EQ(Page(), METER_CAL_PAGE_PROMPT3);
    Press(WID_WIZ_EXIT);
    EXPECT_EQ(UiSaveWaitFlag, 0);
    EXPECT_EQ(UiEvents(), (CommandList{{EVT_BACK, 1, 3}}));
    EXPECT_EQ(Sent().back(), C(CAL_CMD_LEAVE));
}

// Resistance and Current start on the range page; the range keys wrap in opposite directions;
// Current sets the polarization and its ending puts the channel's own back.
TEST_F(MeterCal, RangePagesOfResistanceAndCurrent) {
    ASSERT_NE(OpenChoice(), nullptr);
    // With the default kind, Resistance, Cal opens the range page and posts nothing. The
    // calibration is prepared only by Next on that page.
    ASSERT_EQ(Cal(), METER_CAL_PAGE_RANGE);
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_METHOD, 0), 12);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(LabelText(WID_WIZ_E76), u"Resistance5");
    EXPECT_EQ(Title(), u"Ch1 Resistance5");
    ExpectPage("meter_cal_range",
               {WID_WIZ_EXIT, WID_WIZ_NEXT, WID_WIZ_RANGE_DOWN, WID_WIZ_RANGE_UP});
    struct Case {
        std::uint32_t key;
        const char16_t* range;
    };
    // Down steps 5 → 1 → 2 and up steps 2 → 1 → 5. Down counts up and wraps past 5 to 1, while up
    // counts down and wraps below 1 to 5.
    for (const Case& c :
         {Case{WID_WIZ_RANGE_DOWN, u"Resistance1"}, Case{WID_WIZ_RANGE_DOWN, u"Resistance2"},
          Case{WID_WIZ_RANGE_UP, u"Resistance1"}, Case{WID_WIZ_RANGE_UP, u"Resistance5"}}) {
        Press(c.key);
        EXPECT_EQ(LabelText(WID_WIZ_E76), c.range);
    }
    Press(WID_WIZ_NEXT);
    EXPECT_EQ(Page(), METER_CAL_PAGE_PROMPT1);
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_METHOD, 0), 12);
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_QUANTITY, 0), 32);
    EXPECT_EQ(CalActiveFlags[0], 1);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_PREPARECAL)});
    // The input override is preset to 1 so that Cancel on prompt 1 can be seen restoring override
    // 0 and mode 1.
    Put(DD_SENSOR_INPUT_OVERRIDE, 0, std::uint8_t{1});
    Press(WID_WIZ_EXIT);  // Cancel: back to the range page, the input restored
    EXPECT_EQ(Page(), METER_CAL_PAGE_RANGE);
    EXPECT_EQ(Read<std::uint8_t>(DD_SENSOR_INPUT_OVERRIDE, 0), 0);
    EXPECT_EQ(Read<std::uint8_t>(DD_SENSOR_INPUT_MODE, 0), 1);
    EXPECT_TRUE(Sent().empty());
    Press(WID_WIZ_EXIT);  // Exit on the range page leaves with CAL_CMD_LEAVE
    EXPECT_EQ(UiEvents(), (CommandList{{EVT_BACK, 1, 3}}));
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_LEAVE)});

    screen_ = choice_;
    // A second run with Current, from range 1. It has two ranges, so up wraps from 2 back to 1.
    ChooseKind(METER_KIND_CURRENT);
    ASSERT_EQ(Cal(), METER_CAL_PAGE_RANGE);
    EXPECT_EQ(LabelText(WID_WIZ_E76), u"Current1");
    Press(WID_WIZ_RANGE_UP);
    EXPECT_EQ(LabelText(WID_WIZ_E76), u"Current2");
    Press(WID_WIZ_RANGE_UP);
    EXPECT_EQ(LabelText(WID_WIZ_E76), u"Current1");
    // With config float 34 at -600 and sensor floats 47 and 48 at zero, Next writes the
    // polarization as -675.
    Put(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 34), 0, -600.0f);
    Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 47), 0, 0.0f);
    Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 48), 0, 0.0f);
    Press(WID_WIZ_NEXT);
    EXPECT_EQ(Read<float>(DD_SENSOR_POLARIZATION, 0), -675.0f);
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_METHOD, 0), 2);
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_QUANTITY, 0), 47);
    Sent();
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_STARTED);
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_POINT_RECORDED);
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_STARTED);
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_COMPUTED);
    Press(WID_WIZ_SAVE);
    Answer(EVT_CAL_SAVED);
    ASSERT_EQ(Page(), METER_CAL_PAGE_SAVED);
    Press(WID_WIZ_EXIT);  // Done: the next range
    EXPECT_EQ(Page(), METER_CAL_PAGE_RANGE);
    EXPECT_EQ(LabelText(WID_WIZ_E76), u"Current2");
    // The channel's own polarization is back in its amperometric delta (sensor float 48 = the
    // configured -600 minus sensor float 47).
    EXPECT_EQ(Read<float>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 48), 0), -600.0f);
}

// Board errors: another channel's changes nothing; the channel's shows page 9 in any state, once;
// Exit there puts the input back without CAL_CMD_LEAVE.
TEST_F(MeterCal, BoardErrorPageRestoresTheInput) {
    ASSERT_NE(OpenChoice(kAnalog, kAnalog), nullptr);
    ChooseKind(METER_KIND_RG);
    ASSERT_EQ(Cal(), METER_CAL_PAGE_PROMPT1);
    Sent();
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_STARTED);
    ASSERT_EQ(State(), 1);
    // A board error for channel 1 leaves channel 0's run on point 1.
    Answer(EVT_BOARD_COMM_ERROR, 1);
    EXPECT_EQ(Page(), METER_CAL_PAGE_POINT1);
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_POINT_RECORDED);
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_STARTED);
    Key(WID_WIZ_NEXT);  // CAL_CMD_DOCAL: notifications held until the answer
    ASSERT_EQ(UiSaveWaitFlag, 1);
    // The error for channel 0 arrives while DOCAL holds notifications. No answer follows, so the
    // board error page must drop the hold itself.
    Answer(EVT_BOARD_COMM_ERROR, 0);
    EXPECT_EQ(Page(), METER_CAL_PAGE_BOARD_ERROR);
    EXPECT_EQ(UiSaveWaitFlag, 0) << "no answer comes after a board error";
    EXPECT_EQ(Message(), u"Board communication error!");
    EXPECT_EQ(State(), 0);
    ScreenWidget* const shown = screen_;
    MenuItemWidget* const exit = Item(WID_WIZ_EXIT);
    // A repeated error must not rebuild the page: the same exit item and screen stay.
    Answer(EVT_BOARD_COMM_ERROR, 0);
    EXPECT_EQ(Item(WID_WIZ_EXIT), exit) << "the page is not built again";
    EXPECT_EQ(screen_, shown);

    // Override 1 and mode 14 are preset so that Exit can be seen restoring override 0 and mode 1.
    // Exit queues sensor jobs and sends no LEAVE.
    Put(DD_SENSOR_INPUT_OVERRIDE, 0, std::uint8_t{1});
    Put(DD_SENSOR_INPUT_MODE, 0, std::uint8_t{14});
    const std::size_t jobs = WaitingJobs().size();
    Sent();
    Press(WID_WIZ_EXIT);
    EXPECT_EQ(Read<std::uint8_t>(DD_SENSOR_INPUT_OVERRIDE, 0), 0);
    EXPECT_EQ(Read<std::uint8_t>(DD_SENSOR_INPUT_MODE, 0), 1);
    EXPECT_GE(WaitingJobs().size(), jobs);
    EXPECT_EQ(UiEvents(), (CommandList{{EVT_BACK, 1, 3}}));
    EXPECT_TRUE(Sent().empty()) << "no CAL_CMD_LEAVE";
    EXPECT_EQ(CalActiveFlags[0], 0);
}

// Live values (voltage by its own limits), reference entry with a prefix, results.
TEST_F(MeterCal, ValuesAndReferenceEntry) {
    ASSERT_NE(OpenChoice(), nullptr);
    ChooseKind(METER_KIND_VOLTAGE);
    Cal();
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_STARTED);
    struct Live {
        float value;
        std::uint8_t status;
        const char16_t* text;
    };
    // Worked by hand: V auto-ranges into m below 1 V; the width rule gives 4 decimals below 10.
    constexpr Live kLive[] = {
        {2.5f, 0, u"*****"},  {-2.5f, 0, u"_____"}, {-2.5f, 1, u"_____"},
        {1.5f, 0, u"1.5000"}, {1.5f, 3, u"-----"},
    };
    // Each value is written with its status, then a measure request redraws the label. Status 3
    // turns even a valid 1.5 into -----, while status 1 leaves the under-range -2.5 as _____.
    for (const Live& c : kLive) {
        SCOPED_TRACE(c.value);
        Put(DD_CAL_LIVE_VALUE, 0, c.value);
        Put(DD_CAL_VALUE_STATUS, 0, c.status);
        Answer(EVT_CAL_MEASURE_REQUESTED);
        EXPECT_EQ(LabelText(WID_WIZ_E82), c.text);
    }
    // NaN with status 0 is also shown as dashes.
    Put(DD_CAL_LIVE_VALUE, 0, std::numeric_limits<float>::quiet_NaN());
    Put(DD_CAL_VALUE_STATUS, 0, std::uint8_t{0});
    Answer(EVT_CAL_MEASURE_REQUESTED);
    EXPECT_EQ(LabelText(WID_WIZ_E82), u"-----");

    // The reference key opens the keyboard with the volt unit, selector 0, minimum -999999 and
    // title 1860. Its posted events are discarded.
    Press(WID_WIZ_REFERENCE);
    Events();
    EXPECT_EQ(CalPointKeyboardRequest.unit, UNIT_CODE_VOLT);
    EXPECT_EQ(CalPointKeyboardRequest.selector, 0);
    EXPECT_EQ(CalPointKeyboardRequest.minimum, -999999.0);
    EXPECT_EQ(CalPointKeyboardRequest.title, 1860);
    MenuItemWidget* field = Item(WID_WIZ_REFERENCE);
    GUI_CopyText16(field->text, ITEM_TEXT_UNITS, u"1.5");
    UiVar_keyboard_prefix = 2;  // k
    const AppEvent set{EVT_SET_VALUE, WID_WIZ_REFERENCE, 0, 0};
    field->header.handler(&field->header, &set);
    // 1.5 with prefix 2 is stored as 1500 in the reference item, and the unit label keeps plain V.
    EXPECT_EQ(Read<float>(DD_CAL_REFERENCE, 0), 1500.0f);
    EXPECT_EQ(LabelText(WID_WIZ_E78), u"V");
    ExpectPage("meter_cal_point", {WID_WIZ_EXIT, WID_WIZ_BACK, WID_WIZ_NEXT, WID_WIZ_REFERENCE});

    struct Result {
        float value;
        const char16_t* text;
    };
    // Result 1 keeps five digits: 1.00213 shows as 1.0021 and -12.5 as -12.500. 99999.5 and
    // -9999.5 overflow to ***** and _____.
    constexpr Result kResults[] = {
        {99999.5f, u"*****"},
        {-9999.5f, u"_____"},
        {1.00213f, u"1.0021"},
        {-12.5f, u"-12.500"},
    };
    for (const Result& c : kResults) {
        SCOPED_TRACE(c.value);
        Put(DD_CAL_RESULT_1, 0, c.value);
        // Result 2 stays fixed at 0.5, so only result 1 changes the label.
        Put(DD_CAL_RESULT_2, 0, 0.5f);
        UI_ScreenMeterCal_ShowPage(METER_CAL_PAGE_RESULT);
        EXPECT_EQ(LabelText(WID_WIZ_E77), c.text);
    }
    // Final values for the reference image of the result page.
    Put(DD_CAL_RESULT_1, 0, 1.0021f);
    Put(DD_CAL_RESULT_2, 0, -0.0125f);
    UI_ScreenMeterCal_ShowPage(METER_CAL_PAGE_RESULT);
    ExpectPage("meter_cal_result", {WID_WIZ_EXIT, WID_WIZ_SAVE, WID_WIZ_BACK});
}

}  // namespace

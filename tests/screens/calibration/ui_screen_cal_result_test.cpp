// The temperature input calibration (0xA033) on a type-5 channel, driven as the engine would
// drive it (class-1 commands), with its timers, board errors, leaving and values.
#include <gtest/gtest.h>

#include "cal_state.h"
#include "ui_db_variables.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_result.h"
#include "wizard_screen_test_support.h"

namespace {

using wizard_test::Command;
using wizard_test::CommandList;

// Sensor-block byte 47 for the channel: Start sets it to 1, and after Done the first test expects
// it back at 0.
const DataItemId kSwitch47 = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 47);

// Each test begins and ends with UI_ScreenCalResult_Reset_i, so the page and state that one test
// leaves in TempInputCalContextRecord cannot carry into the next.
class TempInputCal : public wizard_test::WizardFixture {
  protected:
    void SetUp() override {
        WizardFixture::SetUp();
        UI_ScreenCalResult_Reset_i();
    }
    void TearDown() override {
        UI_ScreenCalResult_Reset_i();
        WizardFixture::TearDown();
    }
    // Opened as the electronics calibration screen opens it for channel ch.
    ScreenWidget* Start(std::uint8_t ch = 0, std::uint8_t type = 5) {
        // Sets the globals the screen reads when it opens: a running channel of the given type,
        // CalChannel, the ElecCalRunning flag and switch 47. It then opens SCREEN_CAL_RESULT with
        // ch as its argument.
        Channel(ch, type, 1, CHANNEL_STATE_RUNNING);
        CalChannel = ch;
        ElecCalRunning[ch] = 1;
        Put(DD_CAL_QUANTITY, 0, std::uint8_t{32});
        // The status begins at 1 so that the save in the first test can be seen to move it to 3.
        Put(DD_CAL_MV_STATUS, 0, std::uint8_t{1});
        Put(kSwitch47, ch, std::uint8_t{1});
        return OpenScreen(SCREEN_CAL_RESULT, ch);
    }
    // Page and State read the screen's context record directly. The results and failure pages
    // leave state 2; Back, a saved calibration and a board error leave state 0; the wait page runs
    // in state 1.
    static std::uint8_t Page() { return TempInputCalContextRecord.page; }
    static std::uint8_t State() { return TempInputCalContextRecord.state; }
    // Every command is expected in class 1, with the channel as its second field.
    static Command C(std::uint32_t code, std::uint32_t ch = 0) { return {code, ch, 1}; }

    // From the opening to the results page.
    void ToResults() {
        // Plays the engine's answers in order. Next on point 1 sends RECORDPOINT, and the recorded
        // answer makes the screen start point 2 by itself. Next on point 2 sends DOCAL, and the
        // computed answer lands on the results page. ASSERT_ stops the helper at the first broken
        // step.
        Answer(EVT_CAL_STARTED);
        ASSERT_EQ(Page(), TEMP_CAL_PAGE_POINT1);
        Key(WID_WIZ_NEXT);
        ASSERT_EQ(Sent(), CommandList{C(CAL_CMD_RECORDPOINT)});
        Answer(EVT_CAL_POINT_RECORDED);
        // Point 2 starts with CAL_CMD_START + 1; Back from point 2 sends plain CAL_CMD_START for
        // point 1.
        ASSERT_EQ(Sent(), CommandList{C(CAL_CMD_START + 1)});
        Answer(EVT_CAL_STARTED);
        ASSERT_EQ(Page(), TEMP_CAL_PAGE_POINT2);
        Key(WID_WIZ_NEXT);
        ASSERT_EQ(Sent(), CommandList{C(CAL_CMD_DOCAL)});
        Answer(EVT_CAL_COMPUTED);
        ASSERT_EQ(Page(), TEMP_CAL_PAGE_RESULT);
        ASSERT_EQ(State(), 2);
    }
};

// A whole calibration: T1, T2, results, save; Done leaves as the electronics calibration expects.
TEST_F(TempInputCal, RunsBothPointsSavesAndLeaves) {
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(screen_->header.id, SCREEN_CAL_RESULT);
    EXPECT_EQ(screen_->layout, 377u);
    EXPECT_TRUE(Held());
    EXPECT_EQ(StatusIconSlots[0].state, ICON_SHOWN);
    EXPECT_EQ(Title(), u"Ch1 Cal -- Temperature");
    EXPECT_EQ(LabelText(WID_WIZ_E76), u"T1");
    EXPECT_EQ(Item(WID_WIZ_BACK), nullptr);

    // A tick asks the engine for a measurement. The value 1234.5 then shows as 1234.5 / 1000 =
    // 1.2345 with the prefix k, which is 4 decimals because it is below 10.
    Answer(EVT_TICK);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_CALMEA)});
    Put(DD_CAL_LIVE_VALUE, 0, 1234.5f);
    Deliver();
    EXPECT_EQ(LabelText(WID_WIZ_E82), u"1.2345");
    EXPECT_EQ(LabelText(WID_WIZ_E80), u"k");

    ToResults();
    EXPECT_EQ(LabelText(WID_WIZ_E76), u"Slope1");
    EXPECT_EQ(LabelText(WID_WIZ_E79), u"Offset");
    // The board error names channel 1 while the screen runs on channel 0, so it is ignored.
    Answer(EVT_BOARD_COMM_ERROR, 1);
    EXPECT_EQ(Page(), TEMP_CAL_PAGE_RESULT) << "another channel's board error";

    // Save sends SAVECAL, raises the calibration status from 1 to 3 and holds UiSaveWaitFlag until
    // the engine answers.
    Press(WID_WIZ_SAVE);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_SAVECAL)});
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_MV_STATUS, 0), 3);
    EXPECT_EQ(UiSaveWaitFlag, 1);
    Answer(EVT_CAL_SAVED);
    EXPECT_EQ(Page(), TEMP_CAL_PAGE_SAVED);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(Message(), u"Calibration Saved Successfully!");
    EXPECT_EQ(UiSaveWaitFlag, 0);
    EXPECT_FALSE(StepTimeoutArmed());

    // The job count before Done lets the test see that Done queues one more job. Done also posts
    // EVT_BACK, clears the switch and the running flag, and hides the icon. The hold stays until
    // 20 s have run and the release step runs.
    const std::size_t jobs = WaitingJobs().size();
    Press(WID_WIZ_EXIT);  // "Done"
    EXPECT_EQ(UiEvents(), (CommandList{{EVT_BACK, 1, 3}}));
    EXPECT_TRUE(Sent().empty()) << "no CAL_CMD_LEAVE";
    EXPECT_EQ(SensorB(47), 0);
    EXPECT_EQ(ElecCalRunning[0], 0);
    EXPECT_GT(WaitingJobs().size(), jobs) << "the update job";
    EXPECT_NE(StatusIconSlots[0].state, ICON_SHOWN);
    EXPECT_TRUE(Held());
    RunMs(20000);
    RunHoldRelease();
    EXPECT_FALSE(Held());
}

// Back on page 1 restarts point 1, Back on the results restarts point 2.
TEST_F(TempInputCal, BackRestartsThePreviousPoint) {
    ASSERT_NE(Start(1), nullptr);
    Answer(EVT_CAL_STARTED);
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_POINT_RECORDED);
    Answer(EVT_CAL_STARTED);
    // Sent() drains what is queued, so the next check sees only the command posted by Back.
    Sent();
    ASSERT_EQ(Page(), TEMP_CAL_PAGE_POINT2);
    // Back on point 2 drops the state to 0 and restarts point 1 on channel 1.
    Key(WID_WIZ_BACK);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_START, 1)});
    EXPECT_EQ(State(), 0);
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(Page(), TEMP_CAL_PAGE_POINT1);
}

// No answer: "Please wait..." after 200 ms, "Cal failed-beyond limits." after 20 s; failures and
// board errors by state.
TEST_F(TempInputCal, TimeoutsFailuresAndBoardErrors) {
    ASSERT_NE(Start(), nullptr);
    Answer(EVT_CAL_STARTED);
    Key(WID_WIZ_NEXT);
    Sent();
    // 150 ms without an answer still shows point 1, and 250 ms shows the wait page, so the switch
    // lies between them.
    RunMs(150);
    EXPECT_EQ(Page(), TEMP_CAL_PAGE_POINT1);
    RunMs(100);
    EXPECT_EQ(Page(), TEMP_CAL_PAGE_WAIT);
    EXPECT_EQ(Message(), u"Please wait...");
    EXPECT_EQ(Item(WID_WIZ_EXIT), nullptr);
    Answer(EVT_BOARD_COMM_ERROR, 0);
    EXPECT_EQ(Page(), TEMP_CAL_PAGE_WAIT) << "state 1";
    // After 20 s with no answer, the failed page shows in state 2 and no command is posted.
    RunMs(20000);
    EXPECT_EQ(Page(), TEMP_CAL_PAGE_FAILED);
    EXPECT_EQ(Message(), u"Cal failed-beyond limits.");
    EXPECT_EQ(State(), 2);
    EXPECT_TRUE(Sent().empty()) << "the time-out posts no command";

    // A board error in state 2 opens the board-error page and drops the state to 0; in state 0 a
    // further board error changes nothing.
    Answer(EVT_BOARD_COMM_ERROR, 0);
    EXPECT_EQ(Page(), TEMP_CAL_PAGE_BOARD_ERROR);
    EXPECT_EQ(Message(), u"Board communication error!");
    EXPECT_EQ(State(), 0);
    Answer(EVT_BOARD_COMM_ERROR, 0);
    EXPECT_EQ(Page(), TEMP_CAL_PAGE_BOARD_ERROR) << "state 0";

    Press(WID_WIZ_EXIT);
    EXPECT_EQ(UiEvents(), (CommandList{{EVT_BACK, 1, 3}}));
    EXPECT_FALSE(StepTimeoutArmed());

    struct Case {
        std::uint32_t failure;
        std::uint8_t page;
    };
    // Each of the three failure answers to Next leads to the failed page in state 2; Sent() clears
    // the round's commands before the next Start.
    for (const Case& c : {Case{EVT_CAL_POINT_FAILED, TEMP_CAL_PAGE_FAILED},
                          Case{EVT_CAL_NOT_PERFORMED, TEMP_CAL_PAGE_FAILED},
                          Case{EVT_CAL_START_FAILED, TEMP_CAL_PAGE_FAILED}}) {
        SCOPED_TRACE(c.failure);
        ASSERT_NE(Start(), nullptr);
        Answer(EVT_CAL_STARTED);
        Key(WID_WIZ_NEXT);
        Answer(c.failure);
        EXPECT_EQ(Page(), c.page);
        EXPECT_EQ(State(), 2);
        Sent();
    }
    // Closed without leaving (the home key): the next opening starts in state 0.
    ASSERT_NE(Start(), nullptr);
    ToResults();
    Press(WID_WIZ_SAVE);
    // A failed save clears UiSaveWaitFlag just as a successful one does.
    Answer(EVT_CAL_SAVE_FAILED);
    EXPECT_EQ(Page(), TEMP_CAL_PAGE_SAVE_FAILED);
    EXPECT_EQ(UiSaveWaitFlag, 0);

    // Cancel pressed while the save waits for its answer (the page stays for 200 ms).
    Sent();
    ASSERT_NE(Start(), nullptr);
    ToResults();
    Press(WID_WIZ_SAVE);
    ASSERT_EQ(UiSaveWaitFlag, 1);
    // Exit during a pending save clears the wait flag and disarms the step timeout.
    Press(WID_WIZ_EXIT);
    EXPECT_EQ(UiSaveWaitFlag, 0);
    EXPECT_FALSE(StepTimeoutArmed());
}

// Values: the live value auto-ranged ("-----" when it scales to 100000), the reference entry in
// a prefix, the results.
TEST_F(TempInputCal, ValuesAndReferenceEntry) {
    ASSERT_NE(Start(), nullptr);
    struct Case {
        float value;
        std::uint8_t status;
        const char16_t* text;
        const char16_t* prefix;
    };
    // Worked by hand: Ω auto-ranges into k from 1000 and into M from 999950; the width rule
    // gives 4 decimals below 10, 3 below 100, 2 below 1000.
    constexpr Case kCases[] = {
        {12.5f, 0, u"12.500", u""},      {1234.5f, 0, u"1.2345", u"k"},
        {99999.6e6f, 0, u"-----", u"M"}, {100000.0e6f, 0, u"-----", u"M"},
        {10.0f, 1, u"*****", u""},       {10.0f, 3, u"-----", u""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        Put(DD_CAL_LIVE_VALUE, 0, c.value);
        Put(DD_CAL_VALUE_STATUS, 0, c.status);
        // The measure request redraws the value label and its prefix label from the live value and
        // the value status.
        Answer(EVT_CAL_MEASURE_REQUESTED);
        EXPECT_EQ(LabelText(WID_WIZ_E82), c.text);
        EXPECT_EQ(LabelText(WID_WIZ_E80), c.prefix);
    }

    // The reference key opens the keyboard and posts only that one event. The keyboard request
    // asks for ohms, from 0 up to 9.999e9.
    Press(WID_WIZ_REFERENCE);
    const std::vector<AppEvent> open = Events();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].code, EVT_OPEN_SCREEN);
    EXPECT_EQ(open[0].argument1, SCREEN_KEYBOARD);
    EXPECT_EQ(CalPointKeyboardRequest.unit, UNIT_CODE_OHM);
    EXPECT_EQ(CalPointKeyboardRequest.selector, 0);
    EXPECT_EQ(CalPointKeyboardRequest.minimum, 0.0);
    EXPECT_FLOAT_EQ(static_cast<float>(CalPointKeyboardRequest.maximum), 9.999e9f);
    MenuItemWidget* field = Item(WID_WIZ_REFERENCE);
    // This is what the keyboard hands back: the text 1.5 with prefix 2 (k) is stored as 1.5 × 1000
    // = 1500 and shown as "1.5000" in k Ω.
    GUI_CopyText16(field->text, ITEM_TEXT_UNITS, u"1.5");
    UiVar_keyboard_prefix = 2;  // k
    const AppEvent set{EVT_SET_VALUE, WID_WIZ_REFERENCE, 0, 0};
    field->header.handler(&field->header, &set);
    EXPECT_EQ(Read<float>(DD_CAL_REFERENCE, 0), 1500.0f);
    EXPECT_EQ(Text(WID_WIZ_REFERENCE), u"1.5000");
    EXPECT_EQ(LabelText(WID_WIZ_E77), u"k");
    EXPECT_EQ(LabelText(WID_WIZ_E78), u"Ω");

    // Result 1 0.99871 shows as "0.9987" with 4 decimals; result 2 99999.5 shows as "*****".
    Put(DD_CAL_RESULT_1, 0, 0.99871f);
    Put(DD_CAL_RESULT_2, 0, 99999.5f);
    ToResults();
    EXPECT_EQ(LabelText(WID_WIZ_E77), u"0.9987");
    EXPECT_EQ(LabelText(WID_WIZ_E80), u"*****");
}

TEST_F(TempInputCal, PagesMatchTheirReferences) {
    ASSERT_NE(Start(), nullptr);
    Put(DD_CAL_REFERENCE, 0, 1000.0f);
    Put(DD_CAL_LIVE_VALUE, 0, 1002.0f);
    // ShowPage draws a page straight from the data items, without the engine events that would
    // normally lead to it; each page is compared with its reference and its listed touch items.
    UI_ScreenCalResult_ShowPage(TEMP_CAL_PAGE_POINT1);
    ExpectPage("temp_cal_point1", {WID_WIZ_EXIT, WID_WIZ_NEXT, WID_WIZ_REFERENCE});
    Put(DD_CAL_RESULT_1, 0, 1.0021f);
    Put(DD_CAL_RESULT_2, 0, -0.52f);
    UI_ScreenCalResult_ShowPage(TEMP_CAL_PAGE_RESULT);
    ExpectPage("temp_cal_result", {WID_WIZ_EXIT, WID_WIZ_SAVE, WID_WIZ_BACK});
}

}  // namespace

// The analog output calibration on the real toolkit, output driver and answer wait: which output
// the choice takes out of the regular update, how the count editors step and drive the output,
// what Next writes and posts, the result and save pages, and the waits that end without answer.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app_aout.h"
#include "ui_db_variables.h"
#include "ui_screen_aout_cal.h"
#include "wizard_screen_test_support.h"

namespace {

using wizard_test::Command;
using wizard_test::CommandList;
using wizard_test::WizardFixture;

// Output index 2 is listed as "#3" on the choice screen and in the step title, and it is the input
// argument of every command these tests expect.
constexpr std::uint8_t kOutput = 2;
// Every command expected here carries this class as its third field.
constexpr std::uint32_t kClass = CAL_CLASS_METER_ELECTRICAL;

class AoutCal : public WizardFixture {
  protected:
    void SetUp() override {
        WizardFixture::SetUp();
        // The duty-range record of output 2 is saved, replaced with fixed values so the duty,
        // current and slope checks have known numbers, and restored in TearDown.
        saved_ = *APP_AOUT_GetCalibration(kOutput, APP_AOUT_DUTY_RANGE);
        *APP_AOUT_GetCalibration(kOutput, APP_AOUT_DUTY_RANGE) = {0.04295053f, 0.0f, 8000.0f,
                                                                  45000.0f};
        // Nothing is busy, no output is chosen and no output starts out taken from the regular
        // update, so each test begins from the same state whatever the previous one left.
        UiBusyFlag = 0;
        AoutCalOutput = 0;
        for (std::uint8_t output = 0; output < 4; ++output) {
            APP_AOUT_SetCalActive(output, 0);
        }
    }
    void TearDown() override {
        *APP_AOUT_GetCalibration(kOutput, APP_AOUT_DUTY_RANGE) = saved_;
        for (std::uint8_t output = 0; output < 4; ++output) {
            APP_AOUT_SetCalActive(output, 0);
        }
        // A command still waiting for its answer (a test may end mid-wait) must not carry over
        // into the next test's wait.
        CAL_AnswerWait_Reset_i();
        UiBusyFlag = 0;
        WizardFixture::TearDown();
    }

    // The choice screen, output "#3" chosen, and the step screen as the UI step opens it.
    ScreenWidget* OpenStep() {
        // Tests open the step screen several times in one run, so the pools are set up again
        // before each open.
        GUI_InitializePools();
        ScreenWidget* choice = OpenScreen(SCREEN_AOUT_CAL, 0);
        Press(AoutCalRowIds[kOutput]);
        // The choice posts exactly one event, the open of the step screen, and nothing else.
        EXPECT_EQ(UiEvents(), (std::vector<Command>{{EVT_OPEN_SCREEN, SCREEN_AOUT_CAL_STEP, 0}}));
        // The step screen is built from the table's builder with the choice screen as its parent;
        // a missing builder leaves screen_ null, which callers assert against.
        ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_AOUT_CAL_STEP);
        screen_ = build != nullptr ? build(choice, 0) : nullptr;
        return screen_;
    }
    // A step key's event in phase, as the touch mapping reports it.
    void Key(std::uint32_t id, std::uint32_t phase) {
        // The phase travels as the event's second argument; this two-argument Key hides the
        // fixture's own Key, which is why other calls name WizardFixture::Key.
        const AppEvent key{EVT_KEY, id, phase, 0};
        screen_->header.handler(&screen_->header, &key);
    }
    // The five count digits the adjust page shows (cells 1-5); cell 0 stays empty.
    static std::u16string Digits() {
        EXPECT_EQ(UiVar_aout_cal_cell_0[0], u'\0');
        const char16_t* cells[] = {UiVar_aout_cal_cell_1, UiVar_aout_cal_cell_2,
                                   UiVar_aout_cal_cell_3, UiVar_aout_cal_cell_4,
                                   UiVar_aout_cal_cell_5};
        std::u16string digits;
        for (const char16_t* cell : cells) {
            // Only the first character of each cell is read, so each cell is expected to hold one
            // digit.
            digits += cell[0];
        }
        return digits;
    }
    // Next on the 4 mA page and its event handled: the 20 mA page.
    void ToPage20mA() {
        WizardFixture::Key(WID_AOUT_CAL_NEXT);
        // A failing ASSERT here only returns from this helper; the calling test carries on.
        ASSERT_EQ(screen_->layout, PAGE_AOUT_CAL_20MA);
    }
    // The engine's answer to DoCal with gain and offset in the context.
    void Computed(float gain, float offset) {
        // Float items 0 and 2 of the calibration context carry gain and offset. For example, gain
        // 0.042875 is shown as slope 0.9982, which matches 0.042875 / 0.04295053, the gain over
        // the fixture record's first value.
        Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 0), 0, gain);
        Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 2), 0, offset);
        Answer(EVT_CAL_COMPUTED);
    }
    // A hidden label reads as empty, so comparing with u"" also checks that it is hidden.
    std::u16string Shown(std::uint32_t id) const { return LabelShown(id) ? LabelText(id) : u""; }

    AoutCalRecord saved_{};
};

TEST_F(AoutCal, ChoosingAnOutputTakesItOnlyWhenTheStepScreenOpens) {
    ASSERT_NE(OpenScreen(SCREEN_AOUT_CAL, 0), nullptr);
    EXPECT_EQ(screen_->layout, PAGE_AOUT_CAL);
    EXPECT_EQ(LabelText(WID_AOUT_CAL_HEADING), u"Analog Outputs");
    const char16_t* names[] = {u"#1", u"#2", u"#3", u"#4"};
    for (std::size_t k = 0; k < AoutCalRowIds.size(); ++k) {
        EXPECT_EQ(Text(AoutCalRowIds[k]), names[k]);
    }

    // The ring full: the open event is lost, so the output must stay in the regular update.
    while (APP_QUEUE_TryPut(&GuiEventQueue, {EVT_REFRESH, 0, 0, 0}) == 1) {
    }
    // The queue is full, so the press cannot post its open event; the output must then stay
    // unchosen and not cal-active.
    Press(AoutCalRowIds[kOutput]);
    EXPECT_EQ(AoutCalOutput, 0u);
    EXPECT_EQ(APP_AOUT_GetCalActive(kOutput), 0);
    // With the queue emptied the same press posts its event, and only then is the output taken.
    APP_QUEUE_Reset(&GuiEventQueue);

    Press(AoutCalRowIds[kOutput]);
    EXPECT_EQ(AoutCalOutput, kOutput);
    EXPECT_EQ(APP_AOUT_GetCalActive(kOutput), 1);
    EXPECT_EQ(UiEvents(), (std::vector<Command>{{EVT_OPEN_SCREEN, SCREEN_AOUT_CAL_STEP, 0}}));
}

TEST_F(AoutCal, StepScreenStartsAt8900AndLeavesTheOutputToTheEditor) {
    ASSERT_NE(OpenStep(), nullptr);
    EXPECT_EQ(screen_->layout, PAGE_AOUT_CAL_4MA);
    EXPECT_EQ(screen_->full_screen, 0);
    EXPECT_EQ(CalStepIndex, 0);
    EXPECT_EQ(Digits(), u"08900");
    EXPECT_EQ(Title(), u"Analog Outputs #3");
    EXPECT_EQ(Shown(WID_AOUT_CAL_E76), u"4mA");
    EXPECT_EQ(Text(WID_AOUT_CAL_EXIT), u"Cancel");
    EXPECT_EQ(Text(WID_AOUT_CAL_NEXT), u"Next");
    EXPECT_FLOAT_EQ(AoutCalCount4mA, 8900.0f);
    EXPECT_FLOAT_EQ(AoutCalCount20mA, 43200.0f);
    EXPECT_FLOAT_EQ(ContextF(10), 0.822f);
    // Duty follows 1 - count / 50000: 8900 gives 1 - 0.178 = 0.822.
    EXPECT_NEAR(APP_AOUT_GetDuty(kOutput), 0.822f, 1e-6f);
    EXPECT_NEAR(APP_AOUT_GetCurrent(kOutput), 4.1443f, 1e-4f);

    // A regular update leaves the duty alone because the output is cal-active.
    APP_AOUT_Update();
    EXPECT_NEAR(APP_AOUT_GetDuty(kOutput), 0.822f, 1e-6f);
    EXPECT_NEAR(APP_AOUT_GetCurrent(kOutput), 4.1443f, 1e-4f);
}

TEST_F(AoutCal, StepKeysAddOnePerTapAndTenPerRepeatWithinTheRange) {
    ASSERT_NE(OpenStep(), nullptr);
    // A tap on 12345 adds one count: 8901, duty 1 - 0.17802 = 0.82198.
    Key(12345, UI_PHASE_SHORT_RELEASE);
    EXPECT_EQ(Digits(), u"08901");
    EXPECT_NEAR(APP_AOUT_GetDuty(kOutput), 0.82198f, 1e-6f);

    Key(12344, UI_PHASE_SHORT_RELEASE);  // back to 8900
    // Press and long release add nothing and each repeat adds ten: 8900 + 2 x 10 = 8920.
    for (std::uint32_t phase :
         {UI_PHASE_PRESS, UI_PHASE_REPEAT, UI_PHASE_REPEAT, UI_PHASE_LONG_RELEASE}) {
        Key(12345, phase);
    }
    EXPECT_EQ(Digits(), u"08920");
    EXPECT_NEAR(APP_AOUT_GetDuty(kOutput), 1.0f - 8920.0f / 50000.0f, 1e-6f);

    // Next keeps the 4 mA count and drives the 20 mA one; its editor stops at 50000.
    ToPage20mA();
    EXPECT_FLOAT_EQ(AoutCalCount4mA, 8920.0f);
    EXPECT_EQ(Digits(), u"43200");
    EXPECT_EQ(Shown(WID_AOUT_CAL_E77), u"20mA");
    EXPECT_EQ(Text(WID_AOUT_CAL_EXIT), u"Back");
    // The 20 mA count 43200 gives duty 1 - 0.864 = 0.136.
    EXPECT_NEAR(APP_AOUT_GetDuty(kOutput), 0.136f, 1e-6f);
    EXPECT_NEAR(APP_AOUT_GetCurrent(kOutput), 20.116f, 1e-3f);
    // 700 repeats would add 7000 to 43200 and pass 50000; the editor stops at 50000, where the
    // duty is 0, and the tap after them adds nothing.
    for (int k = 0; k < 700; ++k) {
        Key(12347, UI_PHASE_REPEAT);
    }
    Key(12347, UI_PHASE_SHORT_RELEASE);
    EXPECT_EQ(Digits(), u"50000");
    EXPECT_NEAR(APP_AOUT_GetDuty(kOutput), 0.0f, 1e-6f);
    Key(12346, UI_PHASE_SHORT_RELEASE);
    EXPECT_EQ(Digits(), u"49999");

    // Back keeps the 20 mA count entered so far and drives the 4 mA count again.
    WizardFixture::Key(WID_AOUT_CAL_EXIT);
    // Back returns to step 0 and drives the kept 4 mA count while remembering 49999 for the 20 mA
    // page.
    EXPECT_EQ(screen_->layout, PAGE_AOUT_CAL_4MA);
    EXPECT_EQ(CalStepIndex, 0);
    EXPECT_FLOAT_EQ(AoutCalCount20mA, 49999.0f);
    EXPECT_EQ(Digits(), u"08920");
    EXPECT_NEAR(APP_AOUT_GetDuty(kOutput), 1.0f - 8920.0f / 50000.0f, 1e-6f);
    ToPage20mA();
    EXPECT_EQ(Digits(), u"49999");
}

TEST_F(AoutCal, NextComputesAndSaveCalSavesOnce) {
    ASSERT_NE(OpenStep(), nullptr);
    ToPage20mA();
    Press(WID_AOUT_CAL_NEXT);
    // Next writes both counts into context floats 10 and 11 and the references 4 and 20 into
    // floats 7 and 8 before the one DoCal is posted.
    EXPECT_FLOAT_EQ(ContextF(10), 8900.0f);
    EXPECT_FLOAT_EQ(ContextF(11), 43200.0f);
    EXPECT_EQ(ContextB(9), 0);
    EXPECT_EQ(ContextB(5), 6);
    EXPECT_EQ(ContextB(3), 1);
    EXPECT_FLOAT_EQ(ContextF(7), 4.0f);
    EXPECT_FLOAT_EQ(ContextF(8), 20.0f);
    EXPECT_EQ(Sent(), (CommandList{{CAL_CMD_DOCAL, kOutput, kClass}}));
    // The wait holds DoCal until the computed answer clears it.
    EXPECT_EQ(CAL_AnswerWait_Pending(), CAL_CMD_DOCAL);

    Computed(0.042875f, 0.0065f);
    EXPECT_EQ(CalStepIndex, 2);
    EXPECT_EQ(screen_->layout, PAGE_AOUT_CAL_RESULT);
    EXPECT_EQ(CAL_AnswerWait_Pending(), 0u);
    EXPECT_EQ(Shown(WID_AOUT_CAL_E76), u"Slope");
    EXPECT_EQ(Shown(WID_AOUT_CAL_E77), u"0.9982");
    EXPECT_EQ(Shown(WID_AOUT_CAL_E79), u"Offset");
    EXPECT_EQ(Shown(WID_AOUT_CAL_E80), u"0.0065");
    EXPECT_EQ(Text(WID_AOUT_CAL_SAVE), u"SaveCal");

    Press(WID_AOUT_CAL_SAVE);
    // The second press while the save is waiting posts nothing, so only one SaveCal is sent.
    Press(WID_AOUT_CAL_SAVE);
    EXPECT_EQ(Sent(), (CommandList{{CAL_CMD_SAVECAL, kOutput, kClass}}));
    // The busy flag stays set from SaveCal until its answer.
    EXPECT_EQ(UiBusyFlag, 1);
    Answer(EVT_CAL_SAVED);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(CalStepIndex, 3);
    EXPECT_EQ(Message(), u"Calibration Saved Successfully!");
    EXPECT_EQ(Text(WID_AOUT_CAL_EXIT), u"Done");

    // Done closes the screen and gives the output back to the regular update.
    Press(WID_AOUT_CAL_EXIT);
    // Done hands the output back to the regular update.
    EXPECT_EQ(APP_AOUT_GetCalActive(kOutput), 0);
    EXPECT_EQ(UiEvents(), (std::vector<Command>{{EVT_BACK, 1, 3}}));
}

TEST_F(AoutCal, ResultDecimalsAndTheFailurePages) {
    struct Case {
        const char* name;
        float gain;
        float offset;
        const char16_t* slope;
        const char16_t* offset_text;
    };
    const Case cases[] = {
        {"positive", 0.042875f, 0.0065f, u"0.9982", u"0.0065"},
        {"negative: the slope one decimal fewer", -0.042875f, -0.191f, u"-0.998", u"-0.1910"},
        {"starting counts unchanged", 34300.0f / 800000.0f, 8900.0f / 50000.0f - 0.1715f, u"0.9982",
         u"0.0065"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(OpenStep(), nullptr);
        ToPage20mA();
        Press(WID_AOUT_CAL_NEXT);
        Computed(c.gain, c.offset);
        EXPECT_EQ(Shown(WID_AOUT_CAL_E77), c.slope);
        EXPECT_EQ(Shown(WID_AOUT_CAL_E80), c.offset_text);
        // Each round's DoCal is drained unchecked before the step screen is opened again.
        Sent();
    }

    // Save failed: "Exit", the busy flag cleared; Exit releases the output.
    Press(WID_AOUT_CAL_SAVE);
    // The save failure reaches the screen from the last case; it clears the busy flag and offers
    // Exit.
    Answer(EVT_CAL_SAVE_FAILED);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(Message(), u"Calibration Failed.  Unable to save.");
    EXPECT_EQ(Text(WID_AOUT_CAL_EXIT), u"Exit");
    // Earlier events are drained, so the check below sees only the event from Exit.
    Events();
    Press(WID_AOUT_CAL_EXIT);
    EXPECT_EQ(APP_AOUT_GetCalActive(kOutput), 0);
    EXPECT_EQ(UiEvents(), (std::vector<Command>{{EVT_BACK, 1, 3}}));

    // Not performed, from the 20 mA page's wait.
    ASSERT_NE(OpenStep(), nullptr);
    ToPage20mA();
    Press(WID_AOUT_CAL_NEXT);
    Answer(EVT_CAL_NOT_PERFORMED);
    EXPECT_EQ(CalStepIndex, 3);
    EXPECT_EQ(Message(), u"Calibration was not performed!");
    EXPECT_EQ(Text(WID_AOUT_CAL_EXIT), u"Exit");
}

TEST_F(AoutCal, EqualCountsComputeNothing) {
    ASSERT_NE(OpenStep(), nullptr);
    // With both counts equal, Next posts no DoCal, starts no wait and goes straight to the
    // not-performed page.
    AoutCalCount20mA = 8900.0f;  // the 20 mA page then starts where the 4 mA count is
    ToPage20mA();
    Sent();
    Press(WID_AOUT_CAL_NEXT);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(CAL_AnswerWait_Pending(), 0u);
    EXPECT_EQ(CalStepIndex, 3);
    EXPECT_EQ(Message(), u"Calibration was not performed!");
    EXPECT_EQ(Text(WID_AOUT_CAL_EXIT), u"Exit");
}

TEST_F(AoutCal, AWaitWithoutAnswerEndsAfterTwentySeconds) {
    ASSERT_NE(OpenStep(), nullptr);
    ToPage20mA();
    Press(WID_AOUT_CAL_NEXT);
    RunMs(250);
    // After 250 ms without an answer the wait page hides the title and the exit key, and the step
    // stays at 1.
    EXPECT_EQ(Message(), u"Please wait...");
    EXPECT_FALSE(LabelShown(WID_AOUT_CAL_TITLE));
    EXPECT_EQ(Item(WID_AOUT_CAL_EXIT), nullptr);
    EXPECT_EQ(CalStepIndex, 1);
    // An answer that arrives after the wait page is up still moves the screen to the result.
    Computed(0.042875f, 0.0065f);  // a late answer still shows the result
    EXPECT_EQ(CalStepIndex, 2);
    EXPECT_EQ(Shown(WID_AOUT_CAL_E77), u"0.9982");

    Press(WID_AOUT_CAL_SAVE);
    EXPECT_EQ(UiBusyFlag, 1);
    // A SaveCal left unanswered for 20 s clears the busy flag and shows the save failure.
    RunMs(20000);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(CalStepIndex, 3);
    EXPECT_EQ(Message(), u"Calibration Failed.  Unable to save.");
    EXPECT_EQ(Text(WID_AOUT_CAL_EXIT), u"Exit");

    // A computation without answer ends on the not-performed page.
    ASSERT_NE(OpenStep(), nullptr);
    ToPage20mA();
    Press(WID_AOUT_CAL_NEXT);
    // A DoCal left unanswered for 20 s ends on the not-performed page.
    RunMs(20000);
    EXPECT_EQ(Message(), u"Calibration was not performed!");
}

TEST_F(AoutCal, CancelDuringASaveEndsTheNotificationHold) {
    ASSERT_NE(OpenStep(), nullptr);
    ToPage20mA();
    Press(WID_AOUT_CAL_NEXT);
    Computed(0.042875f, 0.0065f);
    Press(WID_AOUT_CAL_SAVE);
    ASSERT_EQ(UiBusyFlag, 1);
    // Cancel during the save clears the busy flag and the pending wait and releases the output.
    Press(WID_AOUT_CAL_EXIT);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(CAL_AnswerWait_Pending(), 0u);
    EXPECT_EQ(APP_AOUT_GetCalActive(kOutput), 0);
}

TEST_F(AoutCal, PagesMatchTheirReferences) {
    ASSERT_NE(OpenScreen(SCREEN_AOUT_CAL, 0), nullptr);
    // The choice page is compared together with its first and last rows.
    ExpectPage("aout_cal_choice", {AoutCalRowIds[0], AoutCalRowIds[3]});
    ASSERT_NE(OpenStep(), nullptr);
    ExpectPage("aout_cal_4ma", {WID_AOUT_CAL_EXIT, WID_AOUT_CAL_NEXT});
    ToPage20mA();
    Press(WID_AOUT_CAL_NEXT);
    Computed(0.042875f, 0.0065f);
    ExpectPage("aout_cal_result", {WID_AOUT_CAL_EXIT, WID_AOUT_CAL_SAVE, WID_AOUT_CAL_BACK});
}

}  // namespace

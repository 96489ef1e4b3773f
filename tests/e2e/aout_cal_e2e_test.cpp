// The analog output calibration through the whole firmware: output "#3" chosen by touch, the two
// counts taken as the step screen starts them, the electrical calibration engine (class 2)
// computing and saving, the parameter store, and the output given back to the regular update.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app_aout.h"
#include "app_confdata.h"
#include "cal_state.h"
#include "e2e_system.h"
#include "gui_display.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_screen_aout_cal.h"
#include "ui_screen_output_test.h"

namespace {

using e2e::E2eSystem;

constexpr std::uint8_t kOutput = 2;
// The stored duty-range calibration of output 2: gain, offset, low and high current (mA).
constexpr std::uint16_t kParamGain = 54;

class AoutCalE2e : public E2eSystem {
  protected:
    static float Param(std::uint16_t id) {
        float value = 0.0f;
        APP_CONFDATA_GetParam(id, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value);
        return value;
    }

    // What the channel screen's output rows show: shown or not, and their texts.
    std::vector<std::pair<bool, std::u16string>> Rows() const {
        std::vector<std::pair<bool, std::u16string>> rows;
        for (const std::uint32_t id : AoutCalRowIds) {
            rows.emplace_back(ItemShown(id), ItemText(id));
        }
        return rows;
    }

    // Start-up, "#3" touched, the starting counts 8900 and 43200 taken, the results page.
    void ToResults() {
        Start();
        Post({EVT_OPEN_SCREEN, SCREEN_AOUT_CAL, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_AOUT_CAL);
        rows_ = Rows();
        ASSERT_TRUE(Touch(AoutCalRowIds[kOutput]));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_AOUT_CAL_STEP; }, 50));
        EXPECT_EQ(APP_AOUT_GetCalActive(kOutput), 1);
        ASSERT_TRUE(Touch(WID_AOUT_CAL_NEXT));
        ASSERT_TRUE(RunUntil([] { return CalStepIndex == 1; }, 50));
        ASSERT_TRUE(Touch(WID_AOUT_CAL_NEXT));
        ASSERT_TRUE(RunUntil([] { return CalStepIndex == 2; }, 300));
        // Worked by hand: gain 34300 / 800000 = 0.042875, offset 0.178 - 4 x gain = 0.0065.
        EXPECT_EQ(ElementText(WID_AOUT_CAL_E77), u"0.9982");
        EXPECT_EQ(ElementText(WID_AOUT_CAL_E80), u"0.0065");
    }

    std::vector<std::pair<bool, std::u16string>> rows_;
};

TEST_F(AoutCalE2e, SavedCalibrationDrivesTheOutputAfterDone) {
    ASSERT_NO_FATAL_FAILURE(ToResults());
    ASSERT_TRUE(Touch(WID_AOUT_CAL_SAVE));
    ASSERT_TRUE(RunUntil([] { return CalStepIndex == 3; }, 300));
    EXPECT_EQ(ElementText(WID_AOUT_CAL_MESSAGE), u"Calibration Saved Successfully!");
    EXPECT_EQ(ItemText(WID_AOUT_CAL_EXIT), u"Done");
    EXPECT_NEAR(Param(kParamGain), 0.042875f, 1e-7f);
    EXPECT_NEAR(Param(kParamGain + 1), 0.0065f, 1e-6f);
    EXPECT_EQ(Param(kParamGain + 2), 4.0f);
    EXPECT_EQ(Param(kParamGain + 3), 20.0f);

    ASSERT_TRUE(Touch(WID_AOUT_CAL_EXIT));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_AOUT_CAL; }, 50));
    EXPECT_EQ(Rows(), rows_) << "the output rows as before the step screen";
    EXPECT_TRUE(ItemShown(AoutCalRowIds[kOutput]));
    EXPECT_EQ(APP_AOUT_GetCalActive(kOutput), 0);
    const AoutCalRecord& record = *APP_AOUT_GetCalibration(kOutput, APP_AOUT_DUTY_RANGE);
    EXPECT_NEAR(record.gain, 0.042875f, 1e-7f);
    // The regular update owns the output again: its duty follows its current with the new record.
    RunMs(100);
    const float current = APP_AOUT_GetCurrent(kOutput);
    EXPECT_NEAR(APP_AOUT_GetDuty(kOutput), 1.0f - (current * record.gain + record.offset), 1e-5f);
}

// The effect: the generator count the output is driven with for a current the panel shows. The
// count is the PWM period's share 1 - duty = I x gain + offset (APP_AOUT_FULL_COUNT per period).
// Worked by hand: before, with the factory record (gain 0.04295053, offset 0), 4 mA drives
// 8590.1 counts and 20 mA 42950.5; after the calibration above (gain 0.042875, offset 0.0065),
// 4 mA drives 8900 and 20 mA 43200: the counts the user confirmed for 4 and 20 mA.
TEST_F(AoutCalE2e, SavedCalibrationDrivesTheConfirmedCountsForFourAndTwentyMilliamps) {
    constexpr struct {
        float milliamps;
        float count_before;
        float count_after;
    } kCases[] = {{4.0f, 8590.1f, 8900.0f}, {20.0f, 42950.5f, 43200.0f}};
    const auto count = [] { return (1.0f - APP_AOUT_GetDuty(kOutput)) * APP_AOUT_FULL_COUNT; };
    Start();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.milliamps);
        ASSERT_EQ(UI_ScreenAoutTest_SetCurrent(kOutput, c.milliamps), 1);
        EXPECT_EQ(APP_AOUT_GetCurrent(kOutput), c.milliamps) << "the panel's current";
        EXPECT_NEAR(count(), c.count_before, 0.5f);
    }
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(ToResults());
    ASSERT_TRUE(Touch(WID_AOUT_CAL_SAVE));
    ASSERT_TRUE(RunUntil([] { return CalStepIndex == 3; }, 300));
    ASSERT_TRUE(Touch(WID_AOUT_CAL_EXIT));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_AOUT_CAL; }, 50));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.milliamps);
        ASSERT_EQ(UI_ScreenAoutTest_SetCurrent(kOutput, c.milliamps), 1);
        EXPECT_EQ(APP_AOUT_GetCurrent(kOutput), c.milliamps) << "the panel's current";
        EXPECT_NEAR(count(), c.count_after, 0.5f);
    }
    APP_AOUT_SetTestFlag(kOutput, 0);
}

TEST_F(AoutCalE2e, FailedCommitShowsUnableToSave) {
    ASSERT_NO_FATAL_FAILURE(ToResults());
    const float old_gain = Param(kParamGain);
    FailCommits(true);
    ASSERT_TRUE(Touch(WID_AOUT_CAL_SAVE));
    ASSERT_TRUE(RunUntil([] { return CalStepIndex == 3; }, 300));
    EXPECT_EQ(ElementText(WID_AOUT_CAL_MESSAGE), u"Calibration Failed.  Unable to save.");
    EXPECT_EQ(ItemText(WID_AOUT_CAL_EXIT), u"Exit");
    EXPECT_EQ(UiBusyFlag, 0);
    FailCommits(false);
    Restart();
    EXPECT_EQ(Param(kParamGain), old_gain);
}

}  // namespace

namespace {

constexpr std::uint32_t kPlusKey = 12345;  // the 4 mA counter's '+'
constexpr int kFocusFrontKey = 1;
constexpr int kEnterFrontKey = 4;

// The counter's digits as the page shows them.
std::u16string Digits() {
    std::lock_guard lock(GUI_DisplayLock());
    const char16_t digits[] = {UiVar_aout_cal_cell_0[0], UiVar_aout_cal_cell_1[0],
                               UiVar_aout_cal_cell_2[0], UiVar_aout_cal_cell_3[0],
                               UiVar_aout_cal_cell_4[0], UiVar_aout_cal_cell_5[0]};
    return {digits, std::size(digits)};
}

std::uint32_t Focused() {
    std::lock_guard lock(GUI_DisplayLock());
    return UiTopScreen != nullptr ? UiTopScreen->focused_item : 0;
}

// The 4 mA step's '+' counts up on the digit under the cursor, which the page shows highlighted:
// no item stands there, so key 4 presses nothing until the focus key gives it a stop again. By
// touch and by the keys, '+' counts once and key 4 after it neither counts again nor leaves the
// step (it used to press the Cancel the popup opened on, not drawn, or '+' again, drawn plain).
// The fixture checks after every key and touch that the focused look is on what key 4 presses.
TEST_F(AoutCalE2e, Key4AfterPlusPressesNothingTheDigitHighlightStandsFor) {
    for (const bool by_touch : {true, false}) {
        SCOPED_TRACE(by_touch ? "'+' touched" : "'+' by the keys");
        if (by_touch) {
            Start();
        } else {
            Restart();
        }
        Post({EVT_OPEN_SCREEN, SCREEN_AOUT_CAL, 0, 0});
        RunMs(100);
        ASSERT_TRUE(Touch(AoutCalRowIds[kOutput]));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_AOUT_CAL_STEP; }, 50));
        RunMs(100);
        const std::u16string before = Digits();
        if (by_touch) {
            ASSERT_TRUE(TouchKey(kPlusKey));
        } else {
            for (int n = 0; n < 12 && Focused() != kPlusKey; ++n) {
                ASSERT_TRUE(FrontKey(kFocusFrontKey));
            }
            ASSERT_EQ(Focused(), kPlusKey) << "key 1 does not reach '+'";
            ASSERT_TRUE(FrontKey(kEnterFrontKey));
        }
        const std::u16string counted = Digits();
        EXPECT_NE(counted, before) << "'+' did not count";
        ASSERT_TRUE(FrontKey(kEnterFrontKey));
        RunMs(300);
        EXPECT_EQ(Top(), SCREEN_AOUT_CAL_STEP) << "key 4 left the step";
        EXPECT_EQ(CalStepIndex, 0) << "key 4 turned the step";
        EXPECT_EQ(Digits(), counted) << "key 4 counted on a '+' drawn plain";
        // The focus key gives key 4 a drawn stop again.
        ASSERT_TRUE(FrontKey(kFocusFrontKey));
        EXPECT_NE(Focused(), 0U);
    }
}

}  // namespace

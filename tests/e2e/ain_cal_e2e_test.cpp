// The analog input calibration through the whole firmware: from "Calibrate Analog Inputs" by touch
// through the step screen, the electrical calibration engine (class 2) and the parameter store
// into "MAIN.bin", and back after a restart.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app_ain.h"
#include "app_confdata.h"
#include "e2e_system.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_ain_cal.h"
#include "ui_screen_output_test.h"
#include "wizard_pattern.h"

namespace {

using e2e::E2eSystem;

// The stored calibration record of input 0: gain, offset, low and high reference (mA).
constexpr std::uint16_t kParamAinGain = 22;

class AinCalE2e : public E2eSystem {
  protected:
    void TearDown() override {
        APP_AIN_SetInputCurrent(0.0f);
        E2eSystem::TearDown();
    }
    static float Param(std::uint16_t id) {
        float value = 0.0f;
        APP_CONFDATA_GetParam(id, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value);
        return value;
    }
    static std::uint8_t Page() { return AinCalContextRecord.page; }

    // Start-up, "#1" touched, both points measured at 4.1 and 19.9 mA against the record's
    // references (4 and 20 mA), the results page.
    void ToResults() {
        Start();
        Post({EVT_OPEN_SCREEN, SCREEN_AIN_CAL, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_AIN_CAL);
        ASSERT_TRUE(Touch(WID_AIN_CAL_INPUT1));
        ASSERT_EQ(Top(), SCREEN_AIN_CAL_STEP);
        EXPECT_EQ(Page(), AIN_CAL_PAGE_PROMPT1);
        APP_AIN_SetInputCurrent(4.1f);
        ASSERT_TRUE(Touch(WID_WIZ_NEXT));
        ASSERT_TRUE(RunUntil([this] { return ElementText(WID_WIZ_E82) == u"4.10"; }, 300));
        EXPECT_EQ(Page(), AIN_CAL_PAGE_POINT1);
        EXPECT_EQ(ItemText(WID_WIZ_REFERENCE), u"4.00");
        ASSERT_TRUE(Touch(WID_WIZ_NEXT));
        ASSERT_TRUE(RunUntil([] { return Page() == AIN_CAL_PAGE_PROMPT2; }, 300));
        APP_AIN_SetInputCurrent(19.9f);
        ASSERT_TRUE(Touch(WID_WIZ_NEXT));
        ASSERT_TRUE(RunUntil([this] { return ElementText(WID_WIZ_E82) == u"19.90"; }, 300));
        EXPECT_EQ(ItemText(WID_WIZ_REFERENCE), u"20.00");
        ASSERT_TRUE(Touch(WID_WIZ_NEXT));
        ASSERT_TRUE(RunUntil([] { return Page() == AIN_CAL_PAGE_RESULT; }, 300));
        // Worked by hand: gain 16 / 15.8, offset 4 - 4.1 x 16 / 15.8.
        EXPECT_EQ(ElementText(WID_WIZ_E77), u"1.0127");
        EXPECT_EQ(ElementText(WID_WIZ_E80), u"-0.1519");
    }
};

TEST_F(AinCalE2e, CalibrationIsSavedAndSurvivesARestart) {
    ASSERT_NO_FATAL_FAILURE(ToResults());
    HoldCommits(true);
    ASSERT_TRUE(Touch(WID_WIZ_SAVE));
    RunMs(2000);
    EXPECT_NE(Page(), AIN_CAL_PAGE_SAVED) << "saved before the commit";
    HoldCommits(false);
    ASSERT_TRUE(RunUntil([] { return Page() == AIN_CAL_PAGE_SAVED; }, 300));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Calibration Saved Successfully!");

    Restart();
    EXPECT_NEAR(Param(kParamAinGain), 1.0126582f, 1e-6f);
    EXPECT_NEAR(Param(kParamAinGain + 1), -0.1518987f, 1e-6f);
    EXPECT_EQ(Param(kParamAinGain + 2), 4.0f);
    EXPECT_EQ(Param(kParamAinGain + 3), 20.0f);
}

// The effect: the current the instrument reads from input 1 (UI_ScreenIoRead_AinValue, the value
// of the service read-back page, which scales the raw input through the calibration in use)
// before and after the saved calibration. I = gain x I_raw + offset; worked by hand with the
// points above (gain 16 / 15.8, offset 4 - 4.1 x 16 / 15.8): 4.1 mA reads 4.0, 19.9 reads 20.0,
// 2.0 reads 4 - 2.1 x 16 / 15.8 = 1.8734. Before, with the factory calibration (gain 1, offset 0),
// each reads as it is.
TEST_F(AinCalE2e, SavedCalibrationScalesTheInputReadAfter) {
    constexpr struct {
        float raw;
        float after;
    } kCases[] = {{4.1f, 4.0f}, {19.9f, 20.0f}, {2.0f, 1.8734f}};
    Start();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.raw);
        APP_AIN_SetInputCurrent(c.raw);
        EXPECT_NEAR(UI_ScreenIoRead_AinValue(0), c.raw, 1e-5f);
    }
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(ToResults());
    ASSERT_TRUE(Touch(WID_WIZ_SAVE));
    ASSERT_TRUE(RunUntil([] { return Page() == AIN_CAL_PAGE_SAVED; }, 300));
    ASSERT_TRUE(Touch(WID_WIZ_EXIT));
    RunMs(500);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.raw);
        APP_AIN_SetInputCurrent(c.raw);
        EXPECT_NEAR(UI_ScreenIoRead_AinValue(0), c.after, 1e-4f);
    }
    Restart();
    APP_AIN_SetInputCurrent(19.9f);
    EXPECT_NEAR(UI_ScreenIoRead_AinValue(0), 20.0f, 1e-4f) << "after a restart";
}

TEST_F(AinCalE2e, FailedCommitShowsUnableToSave) {
    ASSERT_NO_FATAL_FAILURE(ToResults());
    const float old_gain = Param(kParamAinGain);
    FailCommits(true);
    ASSERT_TRUE(Touch(WID_WIZ_SAVE));
    ASSERT_TRUE(RunUntil([] { return Page() == AIN_CAL_PAGE_SAVE_FAILED; }, 300));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Calibration Failed.  Unable to save.");
    FailCommits(false);
    Restart();
    EXPECT_EQ(Param(kParamAinGain), old_gain);
}

// A reference typed on the keyboard's keys for point 1 (5.00 mA in place of the proposed 4.00)
// and Next touched after a delay from the page's return: the calibration uses the typed one
// whatever the delay. By hand: gain (20 - 5) / (19.9 - 4.1) = 0.9494, offset 5 - 4.1 x 0.9494 =
// 1.1076; saved, 4.1 mA then reads 5.00 and 19.9 mA 20.00.
class AinCalReferenceE2e : public AinCalE2e, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(AinCalReferenceE2e, TypedReferenceIsUsedWhateverTheDelayBeforeNext) {
    const std::uint32_t delay = GetParam();
    Start();
    Post({EVT_OPEN_SCREEN, SCREEN_AIN_CAL, 0, 0});
    RunMs(100);
    ASSERT_TRUE(Touch(WID_AIN_CAL_INPUT1));
    APP_AIN_SetInputCurrent(4.1f);
    ASSERT_TRUE(Touch(WID_WIZ_NEXT));
    ASSERT_TRUE(RunUntil([this] { return ElementText(WID_WIZ_E82) == u"4.10"; }, 300));
    RunMs(1500);  // measuring passes on the proposed reference
    ASSERT_TRUE(Touch(WID_WIZ_REFERENCE));
    ASSERT_TRUE(TypeOnKeyboard(u"5.00"));
    ASSERT_TRUE(KeyboardEnter(0));
    ASSERT_TRUE(RunUntil([this] { return Touchable(WID_WIZ_NEXT); }, 50));
    RunMs(delay);
    EXPECT_EQ(ItemText(WID_WIZ_REFERENCE), u"5.00");
    ASSERT_TRUE(Touch(WID_WIZ_NEXT));
    ASSERT_TRUE(RunUntil([] { return Page() == AIN_CAL_PAGE_PROMPT2; }, 300));
    APP_AIN_SetInputCurrent(19.9f);
    ASSERT_TRUE(Touch(WID_WIZ_NEXT));
    ASSERT_TRUE(RunUntil([this] { return ElementText(WID_WIZ_E82) == u"19.90"; }, 300));
    ASSERT_TRUE(Touch(WID_WIZ_NEXT));
    ASSERT_TRUE(RunUntil([] { return Page() == AIN_CAL_PAGE_RESULT; }, 300));
    EXPECT_EQ(ElementText(WID_WIZ_E77), u"0.9494");
    EXPECT_EQ(ElementText(WID_WIZ_E80), u"1.1076");
    ASSERT_TRUE(Touch(WID_WIZ_SAVE));
    ASSERT_TRUE(RunUntil([] { return Page() == AIN_CAL_PAGE_SAVED; }, 300));
    ASSERT_TRUE(Touch(WID_WIZ_EXIT));
    RunMs(500);
    APP_AIN_SetInputCurrent(4.1f);
    EXPECT_NEAR(UI_ScreenIoRead_AinValue(0), 5.0f, 1e-4f);
    APP_AIN_SetInputCurrent(19.9f);
    EXPECT_NEAR(UI_ScreenIoRead_AinValue(0), 20.0f, 1e-4f);
}

// Milliseconds between the step page's return (drawn again after the keyboard's Enter) and the
// touch on Next.
INSTANTIATE_TEST_SUITE_P(Delays, AinCalReferenceE2e, ::testing::Values(0u, 30u, 100u, 300u, 1200u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& param) {
                             return "After" + std::to_string(param.param) + "ms";
                         });

}  // namespace

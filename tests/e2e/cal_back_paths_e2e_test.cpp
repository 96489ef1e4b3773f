// The Back keys of the electrical calibrations, as a user goes back a page and redoes a point:
// the analog input calibration measures the point again and computes from the new reading; the
// analog output calibration drives the output with the count of the page it returns to and keeps
// the counts for the result.
#include <gtest/gtest.h>

#include <cstdint>

#include "app_ain.h"
#include "app_aout.h"
#include "cal_state.h"
#include "e2e_system.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_ain_cal.h"
#include "ui_screen_aout_cal.h"
#include "ui_screen_output_test.h"
#include "wizard_pattern.h"

namespace {

class CalBackPathsE2e : public e2e::E2eSystem {
  protected:
    void TearDown() override {
        APP_AIN_SetInputCurrent(0.0f);
        E2eSystem::TearDown();
    }
    static std::uint8_t AinPage() { return AinCalContextRecord.page; }
    bool AinNextTo(std::uint8_t page) {
        return Touch(WID_WIZ_NEXT) && RunUntil([page] { return AinPage() == page; }, 300);
    }
    bool AinBackTo(std::uint8_t page) {
        return Touch(WID_WIZ_BACK) && RunUntil([page] { return AinPage() == page; }, 300);
    }
};

// Input 1 measured at 4.1 and 19.9 mA; Back from the results to the second point, the input now
// at 20.1 mA: the point is measured again and the results follow it (worked by hand:
// gain 16 / 16.0 = 1.0000, offset 4 - 4.1 = -0.1000). Back from the first point to its prompt
// measures that point again too.
TEST_F(CalBackPathsE2e, AnalogInputBackRedoesThePoint) {
    Start();
    Post({EVT_OPEN_SCREEN, SCREEN_AIN_CAL, 0, 0});
    RunMs(100);
    ASSERT_TRUE(Touch(WID_AIN_CAL_INPUT1));
    ASSERT_EQ(Top(), SCREEN_AIN_CAL_STEP);
    APP_AIN_SetInputCurrent(3.0f);
    ASSERT_TRUE(AinNextTo(AIN_CAL_PAGE_POINT1));
    ASSERT_TRUE(AinBackTo(AIN_CAL_PAGE_PROMPT1));
    APP_AIN_SetInputCurrent(4.1f);
    ASSERT_TRUE(AinNextTo(AIN_CAL_PAGE_POINT1));
    ASSERT_TRUE(RunUntil([this] { return ElementText(WID_WIZ_E82) == u"4.10"; }, 300));
    ASSERT_TRUE(AinNextTo(AIN_CAL_PAGE_PROMPT2));
    APP_AIN_SetInputCurrent(19.9f);
    ASSERT_TRUE(AinNextTo(AIN_CAL_PAGE_POINT2));
    ASSERT_TRUE(RunUntil([this] { return ElementText(WID_WIZ_E82) == u"19.90"; }, 300));
    ASSERT_TRUE(AinNextTo(AIN_CAL_PAGE_RESULT));
    EXPECT_EQ(ElementText(WID_WIZ_E77), u"1.0127");

    APP_AIN_SetInputCurrent(20.1f);
    ASSERT_TRUE(AinBackTo(AIN_CAL_PAGE_POINT2));
    ASSERT_TRUE(RunUntil([this] { return ElementText(WID_WIZ_E82) == u"20.10"; }, 300));
    ASSERT_TRUE(AinNextTo(AIN_CAL_PAGE_RESULT));
    EXPECT_EQ(ElementText(WID_WIZ_E77), u"1.0000");
    EXPECT_EQ(ElementText(WID_WIZ_E80), u"-0.1000");
}

// Output "#3": Back from the results drives the output with the 20 mA count again, Back from the
// 20 mA page with the 4 mA count; Next twice gives the same results as before (the counts kept).
TEST_F(CalBackPathsE2e, AnalogOutputBackDrivesThePagesCount) {
    constexpr std::uint8_t kOutput = 2;
    const auto duty_of = [](float count) { return 1.0f - count / APP_AOUT_FULL_COUNT; };
    Start();
    Post({EVT_OPEN_SCREEN, SCREEN_AOUT_CAL, 0, 0});
    RunMs(100);
    ASSERT_TRUE(Touch(AoutCalRowIds[kOutput]));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_AOUT_CAL_STEP; }, 50));
    ASSERT_TRUE(Touch(WID_AOUT_CAL_NEXT));
    ASSERT_TRUE(RunUntil([] { return CalStepIndex == 1; }, 50));
    ASSERT_TRUE(Touch(WID_AOUT_CAL_NEXT));
    ASSERT_TRUE(RunUntil([] { return CalStepIndex == 2; }, 300));
    ASSERT_EQ(ElementText(WID_AOUT_CAL_E77), u"0.9982");
    const float count4 = AoutCalCount4mA;
    const float count20 = AoutCalCount20mA;
    ASSERT_NE(count4, count20);

    ASSERT_TRUE(Touch(WID_AOUT_CAL_BACK));
    ASSERT_TRUE(RunUntil([] { return CalStepIndex == 1; }, 50));
    EXPECT_NEAR(APP_AOUT_GetDuty(kOutput), duty_of(count20), 1e-5f);
    EXPECT_EQ(ItemText(WID_AOUT_CAL_EXIT), u"Back");
    ASSERT_TRUE(Touch(WID_AOUT_CAL_EXIT));
    ASSERT_TRUE(RunUntil([] { return CalStepIndex == 0; }, 50));
    EXPECT_NEAR(APP_AOUT_GetDuty(kOutput), duty_of(count4), 1e-5f);
    EXPECT_EQ(APP_AOUT_GetCalActive(kOutput), 1) << "still calibrating";

    ASSERT_TRUE(Touch(WID_AOUT_CAL_NEXT));
    ASSERT_TRUE(RunUntil([] { return CalStepIndex == 1; }, 50));
    ASSERT_TRUE(Touch(WID_AOUT_CAL_NEXT));
    ASSERT_TRUE(RunUntil([] { return CalStepIndex == 2; }, 300));
    EXPECT_EQ(ElementText(WID_AOUT_CAL_E77), u"0.9982");
    EXPECT_EQ(ElementText(WID_AOUT_CAL_E80), u"0.0065");
}

}  // namespace

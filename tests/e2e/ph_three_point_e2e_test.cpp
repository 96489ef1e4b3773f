// The third point of a three-point pH calibration by touch: after buffers 7.00 and 4.01 the wizard
// asks for buffer 3, measures the sensor in the buffer table's pH 9.21 buffer as Point3, and
// Adjust puts a calibration in use that reads all three buffers.
#include <gtest/gtest.h>

#include <cstdint>

#include "cal_setup.h"
#include "cal_wizard.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"
#include "wizard_pattern.h"

namespace {

// An ideal electrode at 25 degC (-59.16 mV/pH, 0 mV at pH 7) in the pH 9.21 buffer, rounded to
// 0.1 mV: (9.21 - 7.00) x -59.16.
constexpr float kMvAtPh921 = -130.7F;
constexpr std::uint16_t kSlopeInUse = 57;

class PhThreePointE2e : public e2e::PhTwoPointWizardE2e {};

// Worked by hand: the three points lie on one line of slope -59.16 mV/pH (to the 0.1 mV the
// potentials are rounded to) through 0 mV at pH 7, so the calibration in use reads each buffer
// back within 0.01 pH.
TEST_F(PhThreePointE2e, ThirdBufferIsMeasuredAndUsed) {
    ASSERT_NO_FATAL_FAILURE(StartInBuffer7());
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
    ASSERT_TRUE(Choose(u"3-Point"));
    ASSERT_NO_FATAL_FAILURE(ChooseBufferTable(u"HV-9"));
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    ASSERT_NO_FATAL_FAILURE(RunBothPoints());

    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunUntil(
        [this] {
            return ElementText(WID_WIZ_MESSAGE) == u"Press 'Next' when sensor is in buffer 3.";
        },
        500))
        << Ascii(ElementText(WID_WIZ_MESSAGE));
    ASSERT_NO_FATAL_FAILURE(MoveToBuffer(kMvAtPh921, 9.21F));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_NO_FATAL_FAILURE(ExpectPoint(u"Point3", u"9.21"));

    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunUntil([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 1000));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_ADJUST));
    ASSERT_TRUE(RunUntil([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
    RunMs(1000);
    EXPECT_NEAR(SensorFloat(kSlopeInUse), -59.16F, 0.05F);
    EXPECT_NEAR(PhInUse(e2e::kS1MvAtPh700, 25.0F), 7.00F, 0.01F);
    EXPECT_NEAR(PhInUse(e2e::kS1MvAtPh401, 25.0F), 4.01F, 0.01F);
    EXPECT_NEAR(PhInUse(kMvAtPh921, 25.0F), 9.21F, 0.01F);
}

}  // namespace

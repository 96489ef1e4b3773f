// The two-point pH calibration of a digital pH sensor, from the start: an extended pH sensor on
// the scripted sensor board, started and running, and the Calibrate Sensor screen by touch up to
// the calibration it prepares.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "app_data.h"
#include "cal_state.h"
#include "cal_wizard.h"
#include "ph_two_point_s1.h"
#include "scripted_board.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_cal_sensor.h"
#include "wizard_pattern.h"

namespace {

using e2e::PhTwoPointE2e;
using e2e::PhTwoPointWizardE2e;
using test_support::ScriptedSensorBoard;

// Unit pH and Method 2-Point by touch, Buffer Tab "HV-9" (table 1) and manual stability: Cal writes
// the calibration context and the sensor's calibration bytes and opens the wizard of a connected
// digital pH sensor.
TEST_F(PhTwoPointE2e, CalibrateSensorPreparesTheTwoPointCalibration) {
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), u"pH");
    ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
    ASSERT_TRUE(Choose(u"2-Point"));
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"2-Point");
    ASSERT_NO_FATAL_FAILURE(ChooseBufferTable(u"HV-9"));
    ASSERT_NO_FATAL_FAILURE(UseManualStability());

    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    EXPECT_EQ(ContextByte(3), 1) << "method 2-Point";
    EXPECT_EQ(ContextByte(6), 1) << "unit pH";
    EXPECT_EQ(ContextByte(20), 1) << "buffer table";
    EXPECT_EQ(ContextByte(0), 0) << "stability Manual";
    EXPECT_EQ(SensorByte(75), 0x24);
    EXPECT_EQ(SensorByte(77), 1);
    EXPECT_EQ(Top(), SCREEN_CAL_WIZARD);
}

// The wizard's pages by touch with the reference typed by hand (no buffer table): the prompt of
// buffer 1, "Point1" with its reference, then Cancel ends on text 251 with Exit, and Exit leaves
// for Calibrate Sensor with no save job run and the sensor's memory as it was.
TEST_F(PhTwoPointE2e, WizardCancelledOnTheFirstPointLeavesTheSensorAsItWas) {
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
    ASSERT_TRUE(Choose(u"2-Point"));
    ASSERT_NO_FATAL_FAILURE(ChooseBufferTable(u"None"));
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    const ScriptedSensorBoard::Image before = Board().GetImage();
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Press 'Next' when sensor is in buffer 1.");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunUntil([this] { return ElementText(WID_WIZ_E76) == u"Point1"; }, 500));
    EXPECT_EQ(ElementText(WID_WIZ_E78), u"pH");
    EXPECT_TRUE(ItemShown(WID_WIZ_REFERENCE));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil(
        [this] {
            return ElementText(WID_WIZ_MESSAGE) == u"Calibration not performed. Re-install sensor.";
        },
        500));
    EXPECT_EQ(ItemText(WID_CAL_WIZARD_CANCEL), u"Exit");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
    RunMs(2000);
    EXPECT_EQ(CalActive[0], 0);
    EXPECT_EQ(SensorByte(77), 1);
    EXPECT_EQ(SensorByte(75), 15);
    const ScriptedSensorBoard::Image after = Board().GetImage();
    EXPECT_EQ(after[64 * 32 + 30], 15);
    // The calibration values (page 16, page 64 bytes 0-27 and page 65) are untouched; leaving
    // writes only the sensor's calibration state byte (page 64 byte 30, sensor byte 75).
    for (std::size_t k = 0; k < before.size(); ++k) {
        if (k == 64 * 32 + 30) {
            continue;
        }
        EXPECT_EQ(before[k], after[k]) << "page " << k / 32 << " byte " << k % 32;
    }
}

// S1 through the wizard on the scripted board (the body: ph_two_point_s1.h).
TEST_F(PhTwoPointWizardE2e, TwoPointRunByTouchSavesTheCalibrationIntoTheSensor) {
    RunTwoPointSaved();
}

// S1 cancelled on the second point, on the scripted board.
TEST_F(PhTwoPointWizardE2e, CancelOnTheSecondPointWritesNoCalibration) {
    RunCancelledOnTheSecondPoint();
}

}  // namespace

// The Process calibration of the analog conductivity sensor Cond4e on the factory board, by touch
// as a user runs it: Channel Setup, interface Analog, sensor Cond4e, saved; then CAL, Calibrate
// Sensor, Method "Process", Cal; the value in the process captured ("Done"), the laboratory's
// value typed as the reference, the calibration saved. The window's analog page gives the input
// 100.00 ohm, which reads K / R = 0.1 / 100 = 1000 uS/cm (987.18 uS/cm compensated to 25 degC).
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "app_channel.h"
#include "sensor_catalogue_e2e.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"

namespace {

using e2e::kChannel;
using e2e::kUnitSiemensPerCm;

constexpr int kCalKey = 3;  // front key of SCREEN_HOME_MENU
using e2e::kFirstMenuRowArea;

class CondProcessCalE2e : public e2e::SensorCatalogueE2e {
  protected:
    bool ShowsSiemens(float siemens, int passes) {
        return RunTicking(
            [siemens] {
                const std::optional<float> value = LineValue(kUnitSiemensPerCm);
                return value && std::fabs(*value - siemens) < 0.5e-6F;
            },
            passes);
    }
    // CAL, Calibrate Sensor: the method row's list, entry chosen.
    void OpenCalibrateSensorWith(const std::u16string& method) {
        ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kCalKey));
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CAL_MENU);
        ASSERT_TRUE(TouchAt(kFirstMenuRowArea));
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
        ASSERT_TRUE(E2eSystem::Choose(method));
        ASSERT_EQ(ItemText(WID_CAL_METHOD_ROW), method);
    }
};

// The process value captured at 1000 uS/cm (Done: back on the home menu, the calibration
// waiting for its reference); later CAL opens the reference page with the captured 987.2 uS/cm
// (compensated to 25 degC), the laboratory's 1500 uS/cm is typed, Next shows the result, SaveCal
// saves it. The new cell constant is 0.1 x 1500 / 987.18, so the same input then reads
// 1000 x 1500 / 987.18 = 1519.48 uS/cm on the measurement screen.
TEST_F(CondProcessCalE2e, CapturedValueAndLaterReferenceSetTheCellConstant) {
    ASSERT_NO_FATAL_FAILURE(StartAnalogPageConnected());
    // Switched in the running instrument, without a restart.
    ASSERT_NO_FATAL_FAILURE(ChooseAnalogSensor(u"Cond4e", SENSOR_TYPE_COND_4E));
    ASSERT_TRUE(ShowsSiemens(1000e-6F, 3000)) << "value before:" << Lines();

    ASSERT_NO_FATAL_FAILURE(OpenCalibrateSensorWith(u"Process"));
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE), u"Press \"Done\" to capture the measured value");
    ASSERT_TRUE(Touch(WID_CAL_PROC_CAPTURE));
    ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_HOME_MENU; }, 300));
    ASSERT_TRUE(ShowsSiemens(1000e-6F, 10)) << "the capture changed the value:" << Lines();

    ASSERT_TRUE(FrontKey(kCalKey));
    RunTicking([] { return false; }, 50);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE) << "CAL did not resume the calibration";
    EXPECT_EQ(ElementText(WID_CAL_PROC_POINT_NAME), u"Point1");
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE), u"987.2") << "the captured value, uS/cm at 25 degC";
    ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
    ASSERT_TRUE(TypeNumber(u"1500"));
    RunTicking([] { return false; }, 200);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_SAVE_CAL); }, 1000))
        << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
    ASSERT_TRUE(Touch(WID_CAL_PROC_SAVE_CAL));
    ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE), u"Calibration Saved Successfully!");
    ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
    RunTicking([] { return false; }, 100);
    ASSERT_NO_FATAL_FAILURE(BackHome());
    EXPECT_TRUE(ShowsSiemens(1519.48e-6F, 2000)) << "value after:" << Lines();
}

}  // namespace

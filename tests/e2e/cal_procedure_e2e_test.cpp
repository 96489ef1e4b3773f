// Sensor calibrations through the whole firmware: from the Calibrate Sensor screen by touch
// through the calibration procedure screen, the measurement engine and the parameter store into
// "MAIN.bin", and back after a restart.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app_alarm.h"
#include "app_board.h"
#include "app_channel.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_filter.h"
#include "cal_proc_sequence.h"
#include "cal_state.h"
#include "e2e_system.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"

namespace {

using e2e::E2eSystem;

// The stored calibration of an analog pH channel 0: slope (mV/pH) and offset.
constexpr std::uint16_t kParamPhSlope = 147;
constexpr std::uint16_t kParamPhOffset = 148;
// The sensor floats of channel 0 the pH is measured with: slope (mV/pH), offset, slope %.
constexpr std::uint16_t kSensorSlopeInUse = 57;
constexpr std::uint16_t kSensorOffsetInUse = 55;
constexpr std::uint16_t kSensorSlopePercentInUse = 58;
// The message of channel 0 for a pH slope below its error limit (80 %).
constexpr std::uint16_t kSlopeErrorLowRecord = 12;

class CalProcedureE2e : public E2eSystem {
  protected:
    // Channel 0 as an analog pH channel that measures: what the channel's start leaves behind
    // (configuration, state, the sensor items of its calibration, slope_percent of -59.16 mV/pH
    // with offset 0, and the isothermal pH).
    static void AnalogPhChannel(float slope_percent = 100.0f) {
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(0, &config);
        config.sensor_type_analog = 0;
        config.sensor_mode = 0;
        ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
        CHANNEL_STATE[0] = CHANNEL_STATE_RUNNING;
        ChannelRuntime& runtime = *APP_CHANNEL_GetRuntime(0);
        runtime.connection_state = CHANNEL_CONNECTION_ACCEPTED;
        runtime.detected_type = 0;
        runtime.configured_type = 0;
        SetItem(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 57),
                slope_percent * -59.16f / 100.0f);
        SetItem(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 55), 0.0f);
        SetItem(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 58), slope_percent);
        SetItem(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 0), 7.0f);
    }
    static void SetItem(DataItemId id, float value) { APP_DATA_Set(id, 0, &value, sizeof value); }
    static float SensorItem(std::uint16_t n) {
        return APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, n, 0);
    }
    // The raw input of channel 0 as the board's measurements leave it: mV and degC.
    static void Input(float millivolts, float celsius) {
        for (std::uint8_t ring = 0; ring < 2; ++ring) {
            FilterRing* r = APP_FILTER_GetRingA(0, ring);
            APP_FILTER_ResetRing(r);
            const FilterSample sample{0.0f, ring == 0 ? millivolts : celsius, 1};
            APP_FILTER_AddSample(r, &sample);
        }
    }
    // Passes with the input held, until done (at most seconds).
    bool RunWithInput(float millivolts, const std::function<bool()>& done, int seconds = 10) {
        for (int k = 0; k < seconds * 10; ++k) {
            if (done()) {
                return true;
            }
            Input(millivolts, 25.0f);
            RunMs(100);
        }
        return done();
    }
    static float Param(std::uint16_t id) {
        float value = 0.0f;
        APP_CONFDATA_GetParam(id, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value);
        return value;
    }
    static std::uint32_t Layout() { return UiTopScreen != nullptr ? UiTopScreen->layout : 0; }
    static std::uint32_t PageValue() { return UiTopScreen != nullptr ? UiTopScreen->value : 0; }

    // Start-up with the board, the analog pH channel, "Calibrate Sensor" opened, pH 1-Point with
    // the buffer table and manual stability, Cal; Next in buffer 7.00 at millivolts; the result
    // page.
    void ToResult(float millivolts) {
        ASSERT_NO_FATAL_FAILURE(ToCalculation(millivolts, 100.0f));
        ASSERT_TRUE(RunWithInput(millivolts, [] { return Layout() == PAGE_CAL_PROC_RESULT_PH; }));
        EXPECT_TRUE(ItemShown(WID_CAL_PROC_SAVE_CAL));
        EXPECT_FALSE(ItemShown(WID_CAL_PROC_ADJUST));
        EXPECT_FALSE(ElementShown(12486));
    }
    // As ToResult with the channel's slope at slope_percent, up to the Next that asks for the
    // calculation.
    void ToCalculation(float millivolts, float slope_percent) {
        Start();
        ASSERT_TRUE(RunUntil([] { return APP_BOARD_GetConnected(0) == 1; }));
        AnalogPhChannel(slope_percent);
        Input(millivolts, 25.0f);
        Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), u"pH");
        EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
        ASSERT_NO_FATAL_FAILURE(UseManualStability());
        ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
        ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
        EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE), u"Press 'Next' when sensor is in buffer 1.");

        ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
        ASSERT_TRUE(RunWithInput(millivolts, [] { return Layout() == PAGE_CAL_PROC_MEASURE; }));
        ASSERT_TRUE(RunWithInput(
            millivolts, [this] { return ElementText(WID_CAL_PROC_REFERENCE_TEXT) == u"7.00"; }));
        EXPECT_EQ(ElementText(WID_CAL_PROC_POINT_NAME), u"Point1");
        EXPECT_EQ(ElementText(WID_CAL_PROC_MEASURED_UNIT), u"pH");
        ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    }
};

// An analog one-point pH calibration saved with SaveCal: the saved page comes only once the
// store committed, and a restart from "MAIN.bin" loads the new calibration.
TEST_F(CalProcedureE2e, AnalogOnePointPhIsSavedAndSurvivesARestart) {
    ASSERT_NO_FATAL_FAILURE(ToResult(12.0f));
    EXPECT_EQ(ElementText(12477), u"100.0");
    EXPECT_EQ(ElementText(12479), u"-59.2");
    EXPECT_EQ(ElementText(12484), u"12.0");
    ExpectFrame("e2e_cal_analog_ph_result");
    const float old_offset = Param(kParamPhOffset);

    HoldCommits(true);
    ASSERT_TRUE(Touch(WID_CAL_PROC_SAVE_CAL));
    RunMs(2000);
    EXPECT_NE(PageValue(), CAL_TEXT_SAVED) << "saved before the commit";
    EXPECT_EQ(Layout(), PAGE_CAL_PROC_RESULT_PH);
    HoldCommits(false);
    ASSERT_TRUE(RunUntil([] { return PageValue() == CAL_TEXT_SAVED; }, 300));
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
              u"Calibration Saved Successfully! Re-install sensor.");
    EXPECT_EQ(ItemText(WID_CAL_PROC_CANCEL), u"Done");
    const float slope = Param(kParamPhSlope);
    const float offset = Param(kParamPhOffset);
    EXPECT_NE(offset, old_offset);

    Restart();
    EXPECT_EQ(Param(kParamPhSlope), slope);
    EXPECT_EQ(Param(kParamPhOffset), offset);
}

// A commit that fails: "Unable to save." and the stored calibration stays the old one; the
// instrument measures on with the old calibration at once, not only after a restart.
TEST_F(CalProcedureE2e, FailedCommitShowsUnableToSaveAndKeepsTheOldCalibration) {
    ASSERT_NO_FATAL_FAILURE(ToResult(12.0f));
    const float old_slope = Param(kParamPhSlope);
    const float old_offset = Param(kParamPhOffset);
    FailCommits(true);
    ASSERT_TRUE(Touch(WID_CAL_PROC_SAVE_CAL));
    ASSERT_TRUE(RunUntil([] { return PageValue() == CAL_TEXT_SAVE_FAILED; }, 300));
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
              u"Calibration Failed! Unable to save. Re-install sensor.");
    EXPECT_EQ(ItemText(WID_CAL_PROC_CANCEL), u"Exit");
    EXPECT_EQ(Param(kParamPhSlope), old_slope);
    EXPECT_EQ(Param(kParamPhOffset), old_offset);
    // The channel's calibration in use, as AnalogPhChannel set it: -59.16 mV/pH, 0 mV, 100 %.
    EXPECT_EQ(SensorItem(kSensorSlopeInUse), -59.16f);
    EXPECT_EQ(SensorItem(kSensorOffsetInUse), 0.0f);
    EXPECT_EQ(SensorItem(kSensorSlopePercentInUse), 100.0f);

    FailCommits(false);
    Restart();
    EXPECT_EQ(Param(kParamPhSlope), old_slope);
    EXPECT_EQ(Param(kParamPhOffset), old_offset);
}

// A one-point calibration keeps the channel's slope: a slope of the wrong sign (-100 %: +59.16
// mV/pH, or 0 %), as a reversed calibration may have left it, ends on the failed-calculation page
// and leaves the calibration as it was; a weak electrode's 75 % is calibrated and saved.
class CalProcedureSlopeE2e : public CalProcedureE2e {
  protected:
    void ExpectNotPerformed(float slope_percent) {
        ASSERT_NO_FATAL_FAILURE(ToCalculation(12.0f, slope_percent));
        const float old_slope = Param(kParamPhSlope);
        const float old_offset = Param(kParamPhOffset);
        ASSERT_TRUE(RunWithInput(12.0f, [] { return PageValue() == CAL_TEXT_NOT_PERFORMED; }));
        EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
                  u"Calibration not performed. Re-install sensor.");
        EXPECT_EQ(Param(kParamPhSlope), old_slope);
        EXPECT_EQ(Param(kParamPhOffset), old_offset);
        EXPECT_EQ(SensorItem(kSensorSlopePercentInUse), slope_percent);
        EXPECT_EQ(SensorItem(kSensorOffsetInUse), 0.0f);
    }
};

TEST_F(CalProcedureSlopeE2e, ReversedSlopeIsNotPerformed) {
    ExpectNotPerformed(-100.0f);
}

TEST_F(CalProcedureSlopeE2e, ZeroSlopeIsNotPerformed) {
    ExpectNotPerformed(0.0f);
}

TEST_F(CalProcedureSlopeE2e, WeakSlopeIsCalibratedAndSaved) {
    ASSERT_NO_FATAL_FAILURE(ToCalculation(12.0f, 75.0f));
    ASSERT_TRUE(RunWithInput(12.0f, [] { return Layout() == PAGE_CAL_PROC_RESULT_PH; }));
    ASSERT_TRUE(Touch(WID_CAL_PROC_SAVE_CAL));
    ASSERT_TRUE(RunUntil([] { return PageValue() == CAL_TEXT_SAVED; }, 300));
    // By hand: 75 % of -59.16 mV/pH = -44.37 mV/pH; the offset at pH 7.00 is the 12.0 mV read.
    EXPECT_NEAR(Param(kParamPhSlope), -44.37f, 0.01f);
    EXPECT_NEAR(Param(kParamPhOffset), 12.0f, 0.01f);
    EXPECT_NEAR(SensorItem(kSensorSlopePercentInUse), 75.0f, 0.01f);
    // Below 80 % the slope alarm of channel 0 stands (local message 12).
    EXPECT_EQ(APP_ALARM_IsActive(kSlopeErrorLowRecord), 1);
}

}  // namespace

// What a saved pH calibration changes in what the instrument measures with: scenario S1
// (ph_two_point_s1.h) up to the result page, then one of its save keys, or a cancel at any step.
// "Adjust" makes the new calibration the one in use (Calibration Data's actual entry, the
// channel's slope and offset); "Calibrate" records it in the sensor's history and the instrument
// measures on with the calibration it had. Either way the sensor's newest history entry is the new
// calibration. A cancel changes nothing.
//
// S1's sensor computes a pH of its own, which the channel shows while the sensor reports it; the
// value after is therefore taken as the channel computes a pH from the electrode potential with
// the calibration in use (PhInUse, the formula stated there).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app_channel.h"
#include "app_data.h"
#include "cal_state.h"
#include "cal_wizard.h"
#include "ph_two_point_s1.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_cal_sensor.h"
#include "wizard_pattern.h"

namespace {

using e2e::kS1Celsius;
using e2e::kS1MvAtPh401;
using e2e::kS1MvAtPh700;
using e2e::kS1Offset;
using e2e::kS1Slope;

constexpr float kNoSlope = 0.0F;
constexpr std::uint16_t kActualSlope = 49;
constexpr std::uint16_t kActualOffset = 51;
constexpr std::uint16_t kNewestHistorySlope = 133;
constexpr std::uint16_t kSlopeInUse = 57;
constexpr std::uint16_t kOffsetInUse = 55;
constexpr std::uint16_t kRedoxOffsetInUse = 48;

class PhCalEffectE2e : public e2e::PhTwoPointWizardE2e {
  protected:
    // No calibration in use and none in the history, as S1's sensor comes.
    void ExpectNoCalibration() {
        EXPECT_NEAR(Info(kActualSlope), kNoSlope, 1e-6F);
        EXPECT_NEAR(Info(kNewestHistorySlope), kNoSlope, 1e-6F);
        EXPECT_NEAR(SensorFloat(kSlopeInUse), kNoSlope, 1e-6F);
        EXPECT_TRUE(std::isnan(PhInUse(kS1MvAtPh401, kS1Celsius)));
    }
};

// Value before: no calibration in use, so no pH from the potential. Value after, worked by hand
// with PhInUse's formula at 25 degC: 7.00 + (176.9 - 0.0) / -59.164 = 4.010 in the second buffer,
// 7.00 + (0.0 - 0.0) / -59.164 = 7.00 in the first.
TEST_F(PhCalEffectE2e, AdjustPutsTheNewCalibrationInUse) {
    ASSERT_NO_FATAL_FAILURE(SaveWith(WID_CAL_WIZARD_ADJUST));
    EXPECT_NEAR(Info(kActualSlope), kS1Slope, 0.01F);
    EXPECT_NEAR(Info(kActualOffset), kS1Offset, 0.05F);
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kS1Slope, 0.01F);
    EXPECT_NEAR(SensorFloat(kOffsetInUse), kS1Offset, 0.05F);
    EXPECT_NEAR(PhInUse(kS1MvAtPh401, kS1Celsius), 4.01F, 0.005F);
    EXPECT_NEAR(PhInUse(kS1MvAtPh700, kS1Celsius), 7.00F, 0.005F);
    Restart();
    RunMs(6000);
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kS1Slope, 0.01F)
        << "read from the sensor after a restart";
    EXPECT_NEAR(PhInUse(kS1MvAtPh401, kS1Celsius), 4.01F, 0.005F);
}

TEST_F(PhCalEffectE2e, CalibrateRecordsTheCalibrationAndKeepsTheOneInUse) {
    ASSERT_NO_FATAL_FAILURE(SaveWith(WID_CAL_WIZARD_CALIBRATE));
    EXPECT_NEAR(Info(kActualSlope), kNoSlope, 1e-6F);
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kNoSlope, 1e-6F);
    EXPECT_TRUE(std::isnan(PhInUse(kS1MvAtPh401, kS1Celsius)));
}

// Cancel on each page of the run: the wizard ends without a calibration, the history and the
// calibration in use are as before. One fresh system per page.
enum class CancelPage { kBuffer1Prompt, kPoint1, kBuffer2Prompt, kPoint2, kResult };
struct CancelCase {
    CancelPage page;
    const char* name;
};
constexpr CancelCase kCancelCases[] = {
    {CancelPage::kBuffer1Prompt, "PromptOfBuffer1"},
    {CancelPage::kPoint1, "Point1"},
    {CancelPage::kBuffer2Prompt, "PromptOfBuffer2"},
    {CancelPage::kPoint2, "Point2"},
    {CancelPage::kResult, "ResultPage"},
};

class PhCalCancelE2e : public PhCalEffectE2e, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(PhCalCancelE2e, CancelOnThePageChangesNothing) {
    const CancelPage page = GetParam().page;
    ASSERT_NO_FATAL_FAILURE(OpenWizardInBuffer7());
    ASSERT_NO_FATAL_FAILURE(ExpectNoCalibration());
    if (page >= CancelPage::kPoint2) {
        ASSERT_NO_FATAL_FAILURE(RunBothPoints());
    } else if (page >= CancelPage::kPoint1) {
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_NO_FATAL_FAILURE(ExpectPoint(u"Point1", u"7.00"));
    }
    if (page == CancelPage::kBuffer2Prompt) {
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunUntil(
            [this] {
                return ElementText(WID_WIZ_MESSAGE) == u"Press 'Next' when sensor is in buffer 2.";
            },
            500));
    }
    if (page == CancelPage::kResult) {
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunUntil([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 1000));
    }
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Exit"; }, 500))
        << Ascii(ElementText(WID_WIZ_MESSAGE));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Calibration not performed. Re-install sensor.");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
    RunMs(2000);
    ExpectNoCalibration();
}

INSTANTIATE_TEST_SUITE_P(Pages, PhCalCancelE2e, ::testing::ValuesIn(kCancelCases),
                         [](const ::testing::TestParamInfo<CancelCase>& param_info) {
                             return std::string(param_info.param.name);
                         });
// ORP offset on a plain digital pH sensor, whose redox the channel corrects by the offset of
// the calibration in use: ORP = E_redox + offset. Worked by hand: the sensor at 250.0 mV with an
// offset of 10.0 mV reads 0.260 V before; the one-point calibration against a 240.0 mV reference
// takes offset = 240.0 - 250.0 = -10.0 mV, so after it reads 250.0 - 10.0 = 0.240 V, the
// reference; and so after a restart, read back from the sensor.
TEST_F(PhCalEffectE2e, OrpOffsetMovesTheMeasuredOrpToTheReference) {
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh(e2e::PlainPhImage(250.0F, 10.0F)));
    MeasureOrpInSlot2();
    ASSERT_TRUE(RunUntil([] { return std::fabs(SlotValue(2) - 0.260F) < 1e-4F; }, 300))
        << "value before: " << SlotValue(2);
    ASSERT_NO_FATAL_FAILURE(RunOrpOnePointAdjusted(u"240"));
    EXPECT_NEAR(Info(kRedoxOffsetInUse), -10.0F, 1e-3F);
    EXPECT_TRUE(RunUntil([] { return std::fabs(SlotValue(2) - 0.240F) < 1e-4F; }, 300))
        << "value after: " << SlotValue(2);
    Restart();
    RunMs(8000);  // the channel identifies the sensor again and reads its calibration log
    ASSERT_EQ(CHANNEL_STATE[0], CHANNEL_STATE_RUNNING);
    MeasureOrpInSlot2();
    EXPECT_TRUE(RunUntil([] { return std::fabs(SlotValue(2) - 0.240F) < 1e-4F; }, 300))
        << "value after a restart: " << SlotValue(2);
    EXPECT_NEAR(Info(kRedoxOffsetInUse), -10.0F, 1e-3F) << "read from the sensor after a restart";
}

// The plain sensor (PlainPhImage) with its isothermal pH 7.00 in its log and no calibration in
// use, in the pH 7.00 buffer: its electrode potential lives in its calibration record on page 16,
// kept up to date by the sensor.
class PlainPhCalEffectE2e : public e2e::PhTwoPointWizardE2e {
  protected:
    void PutPotential(float millivolts) {
        Image page = Sensor().GetImage();
        ASSERT_EQ(SENSOR_IMAGE_PutFloat(page.data(), page.size(), SensorMapPhCalA[kPotentialRow],
                                        millivolts),
                  1);
        SENSOR_IMAGE_Seal(page.data(), page.size());
        const std::size_t at = SensorMapPhCalA[kPotentialRow].page * kPageBytes;
        Sensor().SetLiveBytes(
            at, e2e::E2eSensorBoard::Bytes(page.begin() + at, page.begin() + at + kPageBytes));
        RunMs(kSettleMs);  // the averages of the last ten one-second samples
    }
    void StartInBuffer7() {
        Image image = e2e::PlainPhImage(250.0F, 10.0F);
        ASSERT_EQ(SENSOR_IMAGE_PutFloat(image.data(), image.size(),
                                        SensorMapPhLog[kLogHeaderRows + kLogIsoPhField], 7.0F),
                  1);
        ASSERT_EQ(SENSOR_IMAGE_PutFloat(image.data(), image.size(), SensorMapPhCalA[kPotentialRow],
                                        kS1MvAtPh700),
                  1);
        ASSERT_NO_FATAL_FAILURE(StartDigitalPh(image));
        RunMs(3000);
    }
    // Calibrate Sensor by touch, Method chosen, buffer table 1 and manual stability, Cal: the
    // wizard on the prompt of buffer 1.
    void OpenWizard(const char16_t* method) {
        Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
        ASSERT_TRUE(Choose(method));
        CalSetupRecord.bufferTable = 1;
        CalSetupRecord.stability = 0;
        ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
        RunMs(200);
        ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    }
    // From the last point's page: the result page, Adjust, Done, back on Calibrate Sensor, and
    // the measurement settled.
    void AdjustOnResultPage() {
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunUntil([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 1000));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_ADJUST));
        ASSERT_TRUE(RunUntil([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
        ASSERT_TRUE(RunUntil([] { return SlotStatus(0) == MEA_STATUS_OK; }, 300));
        RunMs(kSettleMs);
    }
    // S1's two points by touch on the plain sensor, Adjust.
    void TwoPointAdjusted() {
        ASSERT_NO_FATAL_FAILURE(OpenWizard(u"2-Point"));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_NO_FATAL_FAILURE(ExpectPoint(u"Point1", u"7.00"));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunUntil(
            [this] {
                return ElementText(WID_WIZ_MESSAGE) == u"Press 'Next' when sensor is in buffer 2.";
            },
            500));
        ASSERT_NO_FATAL_FAILURE(PutPotential(kS1MvAtPh401));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_NO_FATAL_FAILURE(ExpectPoint(u"Point2", u"4.01"));
        ASSERT_NO_FATAL_FAILURE(AdjustOnResultPage());
    }
    static std::uint8_t SlotStatus(std::uint8_t slot) {
        std::uint8_t status = 0;
        APP_DATA_Get(MEA_ITEM_STATUS | slot, 0, &status, sizeof status);
        return status;
    }

    static constexpr std::uint32_t kSettleMs = 15000;
    static constexpr std::size_t kPotentialRow = 4;
    static constexpr std::size_t kPageBytes = 32;
    static constexpr std::size_t kLogHeaderRows = 4;
    static constexpr std::size_t kLogIsoPhField = 15;
};

// The pH the channel computes itself and the home screen shows (slot 0). Before: no calibration
// in use, no pH (status invalid). The two-point run of S1 by touch (buffers 7.00 at 0.0 mV and
// 4.01 at 176.9 mV, 25 degC) and Adjust; after, worked by hand with PhInUse's formula: slope
// -59.164 mV/pH, offset at the isothermal pH 7.0002 (as the log stores 7.00) -0.012 mV, so at
// 176.9 mV pH = 7.0002 + (176.9 + 0.012) / -59.164 = 4.010, and 7.000 at 0.0 mV.
TEST_F(PlainPhCalEffectE2e, TwoPointAdjustMovesTheMeasuredPh) {
    ASSERT_NO_FATAL_FAILURE(StartInBuffer7());
    EXPECT_EQ(SlotStatus(0), MEA_STATUS_INVALID) << "a pH without calibration: " << SlotValue(0);
    ASSERT_NO_FATAL_FAILURE(TwoPointAdjusted());
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kS1Slope, 0.01F);
    EXPECT_NEAR(PhInUse(kS1MvAtPh401, kS1Celsius), 4.010F, 0.002F);
    EXPECT_NEAR(SlotValue(0), 4.010F, 0.002F) << "at 176.9 mV";
    ASSERT_NO_FATAL_FAILURE(PutPotential(kS1MvAtPh700));
    EXPECT_NEAR(SlotValue(0), 7.000F, 0.002F) << "at 0.0 mV";
}

// A one-point calibration after it moves the offset only. In the pH 7.00 buffer at 12.0 mV: before,
// pH = 7.0002 + (12.0 + 0.012) / -59.164 = 6.797; the one-point calibration keeps the slope and
// takes the offset at the buffer: offset = E - slope x (pH_buffer - isoPh) = 12.0 mV, as the
// sensor's log stores the buffer pH like the isothermal pH, 7.0002 (steps of 0.0011 from -2), and
// the calibration in use is read back from the log. After: pH = 7.000 at 12.0 mV and
// 7.0002 + (176.9 - 12.0) / -59.164 = 4.213 at 176.9 mV.
TEST_F(PlainPhCalEffectE2e, OnePointAdjustMovesOnlyTheOffset) {
    ASSERT_NO_FATAL_FAILURE(StartInBuffer7());
    ASSERT_NO_FATAL_FAILURE(TwoPointAdjusted());
    ASSERT_NO_FATAL_FAILURE(PutPotential(12.0F));
    EXPECT_NEAR(SlotValue(0), 6.797F, 0.002F) << "value before";

    ASSERT_NO_FATAL_FAILURE(OpenWizard(u"1-Point"));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_NO_FATAL_FAILURE(ExpectPoint(u"Point1", u"7.00"));
    ASSERT_NO_FATAL_FAILURE(AdjustOnResultPage());
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kS1Slope, 0.01F) << "the slope is kept";
    EXPECT_NEAR(SensorFloat(kOffsetInUse), 12.0F, 0.01F);
    EXPECT_NEAR(SlotValue(0), 7.000F, 0.002F) << "value after at 12.0 mV";
    ASSERT_NO_FATAL_FAILURE(PutPotential(kS1MvAtPh401));
    EXPECT_NEAR(SlotValue(0), 4.213F, 0.002F) << "value after at 176.9 mV";
}

}  // namespace

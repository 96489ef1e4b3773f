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
#include <cstdint>

#include "app_channel.h"
#include "app_data.h"
#include "cal_wizard.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_main.h"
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
// calibration in use are as before.
TEST_F(PhCalEffectE2e, CancelOnAnyPageChangesNothing) {
    enum class Page { Buffer1Prompt, Point1, Buffer2Prompt, Point2, Result };
    constexpr struct {
        Page page;
        const char* name;
    } kCases[] = {
        {Page::Buffer1Prompt, "prompt of buffer 1"},
        {Page::Point1, "Point1"},
        {Page::Buffer2Prompt, "prompt of buffer 2"},
        {Page::Point2, "Point2"},
        {Page::Result, "result page"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.page != kCases[0].page) {
            TearDown();
            SetUp();
        }
        ASSERT_NO_FATAL_FAILURE(OpenWizardInBuffer7());
        ASSERT_NO_FATAL_FAILURE(ExpectNoCalibration());
        if (c.page >= Page::Point2) {
            ASSERT_NO_FATAL_FAILURE(RunBothPoints());
        } else if (c.page >= Page::Point1) {
            ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
            ASSERT_NO_FATAL_FAILURE(ExpectPoint(u"Point1", u"7.00"));
        }
        if (c.page == Page::Buffer2Prompt) {
            ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
            ASSERT_TRUE(RunUntil(
                [this] {
                    return ElementText(WID_WIZ_MESSAGE) ==
                           u"Press 'Next' when sensor is in buffer 2.";
                },
                500));
        }
        if (c.page == Page::Result) {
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
}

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

}  // namespace

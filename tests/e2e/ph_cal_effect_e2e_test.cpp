// What a saved pH calibration changes in the calibration the instrument measures with: scenario
// S1 (ph_two_point_s1.h) up to the result page, then one of its save keys. "Adjust" makes the new
// calibration the one in use (Calibration Data's actual entry, the channel's slope and offset);
// "Calibrate" records it in the sensor's history and the instrument measures on with the
// calibration it had. Either way the sensor's newest history entry is the new calibration.
#include <gtest/gtest.h>

#include <cstdint>

#include "app_data.h"
#include "cal_wizard.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"

namespace {

// Worked by hand from S1's buffers: slope (0.0 - 176.9) mV / (7.00 - 4.01) = -59.164 mV/pH, offset
// at the isothermal pH 7.00 about 0 mV (S1's sensor log holds no calibration before: slope 0).
constexpr float kNewSlope = (0.0F - 176.9F) / (7.00F - 4.01F);
constexpr float kNewOffset = 0.0F;
constexpr float kNoSlope = 0.0F;

// Sensor information items: the calibration in use (results slope and offset, mirrored into the
// channel's sensor floats 57 and 55), and the newest of the four history entries, where a save
// shifts the new calibration.
constexpr std::uint16_t kActualSlope = 49;
constexpr std::uint16_t kActualOffset = 51;
constexpr std::uint16_t kNewestHistorySlope = 133;
constexpr std::uint16_t kNewestHistoryOffset = 135;
constexpr std::uint16_t kSlopeInUse = 57;
constexpr std::uint16_t kOffsetInUse = 55;

class PhCalEffectE2e : public e2e::PhTwoPointWizardE2e {
  protected:
    static float Info(std::uint16_t n) {
        return APP_DATA_GetItem<float>(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n, 0);
    }

    void SaveWith(std::uint32_t key) {
        ASSERT_NO_FATAL_FAILURE(OpenWizardInBuffer7());
        EXPECT_NEAR(Info(kActualSlope), kNoSlope, 1e-6F);
        ASSERT_NO_FATAL_FAILURE(RunBothPoints());
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunUntil([this, key] { return ItemShown(key); }, 1000));
        ASSERT_TRUE(Touch(key));
        ASSERT_TRUE(RunUntil([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
        RunMs(1000);
        EXPECT_NEAR(Info(kNewestHistorySlope), kNewSlope, 0.01F);
        EXPECT_NEAR(Info(kNewestHistoryOffset), kNewOffset, 0.05F);
    }
};

TEST_F(PhCalEffectE2e, AdjustPutsTheNewCalibrationInUse) {
    ASSERT_NO_FATAL_FAILURE(SaveWith(WID_CAL_WIZARD_ADJUST));
    EXPECT_NEAR(Info(kActualSlope), kNewSlope, 0.01F);
    EXPECT_NEAR(Info(kActualOffset), kNewOffset, 0.05F);
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kNewSlope, 0.01F);
    EXPECT_NEAR(SensorFloat(kOffsetInUse), kNewOffset, 0.05F);
    Restart();
    RunMs(6000);
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kNewSlope, 0.01F)
        << "read from the sensor after a restart";
}

TEST_F(PhCalEffectE2e, CalibrateRecordsTheCalibrationAndKeepsTheOneInUse) {
    ASSERT_NO_FATAL_FAILURE(SaveWith(WID_CAL_WIZARD_CALIBRATE));
    EXPECT_NEAR(Info(kActualSlope), kNoSlope, 1e-6F);
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kNoSlope, 1e-6F);
}

}  // namespace

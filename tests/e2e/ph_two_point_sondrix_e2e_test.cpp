// Scenario S1 (ph_two_point_s1.h) with the sensor-board library itself as the sensor board: the
// same steps and expectations as on the scripted board, the board link carried byte by byte by
// the simulator's carrier to a loaded copy of the library, whose worker runs in real time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "app_channel.h"
#include "cal_wizard.h"
#include "ph_two_point_s1.h"
#include "sondrix_e2e_board.h"

namespace {

using e2e::E2eSensorBoard;
using e2e::SondrixE2eBoard;

constexpr std::uint16_t kActualSlope = 49;       // sensor information: the calibration in use
constexpr std::uint16_t kSlopeInUse = 57;        // the channel's sensor float
constexpr std::uint16_t kRedoxOffsetInUse = 48;  // sensor information

class PhTwoPointWizardSondrixE2e : public e2e::PhTwoPointWizardE2e {
  protected:
    void SetUp() override {
        PhTwoPointWizardE2e::SetUp();
        board_ = std::make_unique<SondrixE2eBoard>();
        ASSERT_TRUE(board_->Started()) << board_->Error();
        SetLinkStep([this] { board_->Step(); });
    }
    void TearDown() override {
        SetLinkStep(nullptr);
        board_.reset();
        PhTwoPointWizardE2e::TearDown();
    }
    E2eSensorBoard& Sensor() override { return *board_; }

    std::unique_ptr<SondrixE2eBoard> board_;
};

TEST_F(PhTwoPointWizardSondrixE2e, TwoPointRunByTouchSavesTheCalibrationIntoTheSensor) {
    RunTwoPointSaved();
}

TEST_F(PhTwoPointWizardSondrixE2e, CancelOnTheSecondPointWritesNoCalibration) {
    RunCancelledOnTheSecondPoint();
}

// Adjust on the library: the new calibration is the one in use, and stays so when the sensor is
// pulled off and put back, as the sensor's own memory carries it. Value after as on the scripted
// board, worked by hand: pH = 7.00 + (176.9 - 0.0) / -59.164 = 4.010 at 25 degC.
TEST_F(PhTwoPointWizardSondrixE2e, AdjustPutsTheNewCalibrationInUseAndARePlugKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(SaveWith(WID_CAL_WIZARD_ADJUST));
    EXPECT_NEAR(Info(kActualSlope), e2e::kS1Slope, 0.01F);
    EXPECT_NEAR(SensorFloat(kSlopeInUse), e2e::kS1Slope, 0.01F);
    EXPECT_NEAR(PhInUse(e2e::kS1MvAtPh401, e2e::kS1Celsius), 4.01F, 0.005F);

    ASSERT_EQ(board_->Unplug(), 1);
    ASSERT_TRUE(RunUntil([] { return CHANNEL_STATE[0] != CHANNEL_STATE_RUNNING; }, 3000))
        << "the channel did not see the sensor go";
    ASSERT_EQ(board_->Plug(), 1);
    ASSERT_TRUE(RunUntil([] { return CHANNEL_STATE[0] == CHANNEL_STATE_RUNNING; }, 6000))
        << "the channel did not take the sensor back";
    RunMs(3000);
    EXPECT_NEAR(Info(kActualSlope), e2e::kS1Slope, 0.01F);
    EXPECT_NEAR(SensorFloat(kSlopeInUse), e2e::kS1Slope, 0.01F);
    EXPECT_NEAR(PhInUse(e2e::kS1MvAtPh401, e2e::kS1Celsius), 4.01F, 0.005F);
}

// ORP offset on a plain digital pH sensor carried by the library: ORP = E_redox + offset, worked
// by hand as on the scripted board: 250.0 mV + 10.0 mV reads 0.260 V before; against a 240.0 mV
// reference the offset becomes -10.0 mV and the ORP 0.240 V, also after a re-plug.
TEST_F(PhTwoPointWizardSondrixE2e, OrpOffsetMovesTheMeasuredOrpAndARePlugKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh(e2e::PlainPhImage(250.0F, 10.0F)));
    MeasureOrpInSlot2();
    ASSERT_TRUE(RunUntil([] { return std::fabs(SlotValue(2) - 0.260F) < 1e-4F; }, 300))
        << "value before: " << SlotValue(2);
    ASSERT_NO_FATAL_FAILURE(RunOrpOnePointAdjusted(u"240"));
    EXPECT_TRUE(RunUntil([] { return std::fabs(SlotValue(2) - 0.240F) < 1e-4F; }, 300))
        << "value after: " << SlotValue(2);

    ASSERT_EQ(board_->Unplug(), 1);
    ASSERT_TRUE(RunUntil([] { return CHANNEL_STATE[0] != CHANNEL_STATE_RUNNING; }, 3000));
    ASSERT_EQ(board_->Plug(), 1);
    ASSERT_TRUE(RunUntil([] { return CHANNEL_STATE[0] == CHANNEL_STATE_RUNNING; }, 6000));
    RunMs(3000);
    EXPECT_NEAR(Info(kRedoxOffsetInUse), -10.0F, 1e-3F);
    EXPECT_TRUE(RunUntil([] { return std::fabs(SlotValue(2) - 0.240F) < 1e-4F; }, 300))
        << "value after the re-plug: " << SlotValue(2);
}

}  // namespace

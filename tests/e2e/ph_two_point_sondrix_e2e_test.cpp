// Scenario S1 (ph_two_point_s1.h) with the sensor-board library itself as the sensor board: the
// same steps and expectations as on the scripted board, the board link carried byte by byte by
// the simulator's carrier to a loaded copy of the library, whose worker runs in real time.
#include <gtest/gtest.h>

#include <memory>

#include "ph_two_point_s1.h"
#include "sondrix_e2e_board.h"

namespace {

using e2e::E2eSensorBoard;
using e2e::SondrixE2eBoard;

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

  private:
    std::unique_ptr<SondrixE2eBoard> board_;
};

TEST_F(PhTwoPointWizardSondrixE2e, TwoPointRunByTouchSavesTheCalibrationIntoTheSensor) {
    RunTwoPointSaved();
}

TEST_F(PhTwoPointWizardSondrixE2e, CancelOnTheSecondPointWritesNoCalibration) {
    RunCancelledOnTheSecondPoint();
}

}  // namespace

/*
 * Defines the calibration state shared by the calibration screens. CAL_State_Reset_i puts every
 * value back to its initial state. CalChannel and CalRunState are references bound to fields of
 * CalUiState, so writing either one changes that record.
 */
#include "cal_state.h"

#include <algorithm>

#include "sensor_job.h"

UiCalibrationState CalUiState{.verification_running = PharmaVerifyActive};
std::uint8_t& CalChannel = CalUiState.channel;
CalSetup CalSetupRecord{};
std::int32_t CalStepIndex = 0;
std::uint32_t& CalRunState = CalUiState.sensor_state;
std::uint8_t CalRunChannel = 0;
std::uint8_t CalAutoAdvanced = 0;
std::uint8_t CalInSituPointCount = 0;
std::uint8_t CalSensorType = 0;
std::uint8_t CalMethod = 0;
std::uint8_t CalCo2Ready = 0;
std::uint32_t CalPolarizationCountdown = 0;
std::uint8_t CalStabilityDots = 0;
std::uint8_t CalCommErrorShown = 0;
std::uint8_t CalWizardVariant = CAL_WIZARD_NO_VARIANT;
std::uint8_t CalSaveState = 0;
std::uint8_t CalSavePercent = 0;
std::uint8_t CalSaveConfirmCount = 0;
std::uint8_t CalOutOfLimits = 0;
std::uint8_t CalVerifyFlag = 0;
std::uint8_t CalVerifyPageKind = 0;
std::uint8_t CalVerifyChannel = 0;

void CAL_State_Reset_i() {
    // Assigning a new record keeps CalChannel and CalRunState bound, because they refer to
    // CalUiState's members; both take the new record's values.
    CalUiState = UiCalibrationState{.verification_running = PharmaVerifyActive};
    // The verification flags are zeroed here as well as being handed to the rebuilt record.
    std::fill(std::begin(PharmaVerifyActive), std::end(PharmaVerifyActive), std::uint8_t{0});
    CalSetupRecord = CalSetup{};
    CalStepIndex = 0;
    CalRunChannel = 0;
    // CalActive aliases the core's CalRunningFlags, so the flags the core reads during a
    // calibration are cleared too.
    std::fill(std::begin(CalActive), std::end(CalActive), std::uint8_t{0});
    CalAutoAdvanced = 0;
    CalInSituPointCount = 0;
    CalSensorType = 0;
    CalMethod = 0;
    CalCo2Ready = 0;
    CalPolarizationCountdown = 0;
    CalStabilityDots = 0;
    CalCommErrorShown = 0;
    CalWizardVariant = CAL_WIZARD_NO_VARIANT;
    CalSaveState = 0;
    CalSavePercent = 0;
    CalSaveConfirmCount = 0;
    CalOutOfLimits = 0;
    CalVerifyFlag = 0;
    CalVerifyPageKind = 0;
    CalVerifyChannel = 0;
}

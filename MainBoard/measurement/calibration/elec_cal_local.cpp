// The local electrical calibrations: the current input and the current outputs are computed and
// stored here, without the sensor board. A save writes the parameter store, asks for a commit and
// waits for it in the electrical calibration step timer, which re-posts the save command with the
// outcome.
#include <algorithm>
#include <cmath>

#include "app_ain.h"
#include "app_aout.h"
#include "app_confdata.h"
#include "app_settings_output.h"
#include "app_timer.h"
#include "cal_context.h"
#include "elec_cal_context.h"
#include "ui_codes.h"

namespace {

using cal::CalB;
using cal::CalF;
using mea::GetB;
using mea::GetF;
using mea::SetB;
using mea::SetF;

constexpr DataItemId kReading = CalF(4);
constexpr DataItemId kReadingStatus = CalB(8);
constexpr DataItemId kEditedRef = CalF(6);
constexpr DataItemId kRef0 = CalF(7);
constexpr DataItemId kRef1 = CalF(8);
constexpr DataItemId kReading0 = CalF(10);
constexpr DataItemId kReading1 = CalF(11);
constexpr DataItemId kResultGain = CalF(0);
constexpr DataItemId kResultOffset = CalF(2);

constexpr float kInputMaxMa = 23.0f;
constexpr float kMinSpan = 0.1f;  // mA between the two references, and between the readings
// The output points are the PWM values at 4 and 20 mA in 1/50000 steps.
constexpr float kPwmPerUnit = 50000.0f;
constexpr float kPwmSpan = 800000.0f;  // 16 mA x 50000
constexpr float kLowMa = 4.0f;

constexpr std::uint32_t kSaveWaitSeconds = 1;

// The input or output whose save is waiting for the commit.
std::uint8_t g_saving_index = 0;
// The working record a save replaced. A failed save puts it back, in memory and in the parameter
// store's RAM image, so the input or output keeps its old calibration and a later commit does not
// store the unsaved one.
AinCalRecord g_ain_before{};
AoutCalRecord g_aout_before{};

DataItemId PointFloat(std::uint16_t base, std::uint8_t point) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT,
                           static_cast<std::uint16_t>(base + point));
}

void SaveFailed() {
    CAL_ReleaseWaitTimer();
    CAL_PostResult(EVT_CAL_SAVE_FAILED);
}

void ArmSaveWait(SoftTimerCallback callback) {
    APP_TIMER_Start(APP_TIMER_SLOT_ELEC_CAL_STEP, kSaveWaitSeconds, 0, callback, 0);
}

void StartSaveWait(std::uint8_t index, SoftTimerCallback callback) {
    APP_CONFDATA_SetSettingsDirty(1);
    g_saving_index = index;
    ArmSaveWait(callback);
}

// Saved once a finished commit stored every page; a failed commit puts the old record back
// (restore) and reports the failure.
void SaveWait(SoftTimerCallback self, void (*restore)(std::uint8_t index)) {
    if (APP_CONFDATA_GetConfDataStatus() == APP_CONFDATA_STATUS_FINISHED) {
        const std::uint8_t result = APP_CONFDATA_GetCommitResult();
        if (result == 0 || APP_CONFDATA_GetSettingsDirty() == 0) {
            const std::uint32_t status = result == 1 ? CAL_STATUS_DONE : CAL_STATUS_REJECTED;
            if (status == CAL_STATUS_REJECTED) {
                restore(g_saving_index);
            }
            CAL_PostCommand(
                AppEvent{CAL_CMD_SAVECAL, g_saving_index, status, CAL_CLASS_METER_ELECTRICAL});
            return;
        }
    }
    ArmSaveWait(self);
}

void RestoreAin(std::uint8_t index) {
    if (AinCalRecord* record = APP_AIN_GetCalibration(index); record != nullptr) {
        *record = g_ain_before;
        APP_SETTINGS_SaveAinCal(record, index);
    }
}

void RestoreAout(std::uint8_t index) {
    if (AoutCalRecord* record = APP_AOUT_GetCalibration(index, APP_AOUT_DUTY_RANGE);
        record != nullptr) {
        *record = g_aout_before;
        APP_SETTINGS_SaveAoutCal(record, index, APP_AOUT_DUTY_RANGE);
    }
}

}  // namespace

// ---- Current input ------------------------------------------------------------------------------

void CAL_ElecAinMeasure(std::uint8_t index) {
    const float raw = std::clamp(APP_AIN_GetInputCurrent(), 0.0f, kInputMaxMa);
    const AinCalRecord* record = APP_AIN_GetCalibration(index);
    const float calibrated = record != nullptr ? raw * record->gain + record->offset : raw;
    SetF(kReading, 0, std::clamp(calibrated, 0.0f, kInputMaxMa));
    const std::uint8_t p = ElecCalPointIndex;
    SetF(PointFloat(10, p), 0, raw);
    CAL_ElecAinTakeReference(p);
    SetB(kReadingStatus, 0, 0);
    SetB(CAL_ITEM_INPUT_STATUS, 0, 0);
}

void CAL_ElecAinTakeReference(std::uint8_t point) {
    SetF(PointFloat(7, point), 0, GetF(kEditedRef, 0));
}

void CAL_ElecAinPrepare(std::uint8_t index) {
    const AinCalRecord* record = APP_AIN_GetCalibration(index);
    if (record == nullptr) {
        return;
    }
    SetF(kRef0, 0, record->current_low);
    SetF(kRef1, 0, record->current_high);
}

void CAL_ElecAinStart(std::uint8_t, std::uint8_t point) {
    SetF(kEditedRef, 0, GetF(PointFloat(7, point), 0));
}

std::uint8_t CAL_ElecAinCompute(std::uint8_t, std::uint8_t) {
    const float ref0 = GetF(kRef0, 0);
    const float ref1 = GetF(kRef1, 0);
    const float reading0 = GetF(kReading0, 0);
    const float reading1 = GetF(kReading1, 0);
    if (GetB(CAL_ITEM_INPUT_STATUS, 0) != 0 || std::fabs(reading1 - reading0) < kMinSpan ||
        std::fabs(ref1 - ref0) < kMinSpan) {
        return ELEC_CAL_COMPUTE_FAILED;
    }
    const float gain = (ref1 - ref0) / (reading1 - reading0);
    SetF(kResultGain, 0, gain);
    SetF(kResultOffset, 0, ref0 - reading0 * gain);
    return ELEC_CAL_COMPUTE_OK;
}

void CAL_ElecAinSave(std::uint8_t index, std::uint8_t) {
    AinCalRecord* record = APP_AIN_GetCalibration(index);
    if (record == nullptr) {
        SaveFailed();
        return;
    }
    g_ain_before = *record;
    *record =
        AinCalRecord{GetF(kResultGain, 0), GetF(kResultOffset, 0), GetF(kRef0, 0), GetF(kRef1, 0)};
    if (APP_SETTINGS_SaveAinCal(record, index) == 0) {
        RestoreAin(index);
        SaveFailed();
        return;
    }
    StartSaveWait(index, CAL_ElecAinSaveWait);
}

void CAL_ElecAinSaveWait() {
    SaveWait(CAL_ElecAinSaveWait, RestoreAin);
}

// ---- Current outputs ----------------------------------------------------------------------------

std::uint8_t CAL_ElecAoutCompute(std::uint8_t, std::uint8_t) {
    const float low = GetF(kReading0, 0);
    const float gain = (GetF(kReading1, 0) - low) / kPwmSpan;
    SetF(kResultGain, 0, gain);
    SetF(kResultOffset, 0, low / kPwmPerUnit - kLowMa * gain);
    return ELEC_CAL_COMPUTE_OK;
}

void CAL_ElecAoutSave(std::uint8_t index, std::uint8_t) {
    AoutCalRecord* record = APP_AOUT_GetCalibration(index, APP_AOUT_DUTY_RANGE);
    if (record == nullptr) {
        SaveFailed();
        return;
    }
    g_aout_before = *record;
    *record =
        AoutCalRecord{GetF(kResultGain, 0), GetF(kResultOffset, 0), GetF(kRef0, 0), GetF(kRef1, 0)};
    if (APP_SETTINGS_SaveAoutCal(record, index, APP_AOUT_DUTY_RANGE) == 0) {
        RestoreAout(index);
        SaveFailed();
        return;
    }
    StartSaveWait(index, CAL_ElecAoutSaveWait);
}

void CAL_ElecAoutSaveWait() {
    SaveWait(CAL_ElecAoutSaveWait, RestoreAout);
}

// ---- Tables -------------------------------------------------------------------------------------

const ElecCalStepTable ElecCalTableAin = {
    .measure = {CAL_ElecAinMeasure, CAL_ElecAinMeasure},
    .verify = nullptr,
    .compute = {nullptr, CAL_ElecAinCompute},
    .prepare = CAL_ElecAinPrepare,
    .start = CAL_ElecAinStart,
    .record = nullptr,
    .save = CAL_ElecAinSave,
};
const ElecCalStepTable ElecCalTableAout = {
    .measure = {},
    .verify = nullptr,
    .compute = {nullptr, CAL_ElecAoutCompute},
    .prepare = nullptr,
    .start = nullptr,
    .record = nullptr,
    .save = CAL_ElecAoutSave,
};

/*
 * Lists the calibration screens as builder rows and adds that table to the UI's screen
 * registration. UI_ScreensCalibration_Register reads the registration in force and places the
 * table in one builder slot. It fills in the calibration state and the sensor-change callback only
 * where none are set, then writes the whole record back.
 */
#include "ui_screens_calibration.h"

#include <iterator>

#include "cal_data_screens.h"
#include "cal_state.h"
#include "cal_wizard.h"
#include "ui_codes.h"
#include "ui_screen_ain_cal.h"
#include "ui_screen_aout_cal.h"
#include "ui_screen_cal_data_edit.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_result.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_cal_settings.h"
#include "ui_screen_cal_verify.h"
#include "ui_screen_cap_change.h"
#include "ui_screen_elec_cal.h"
#include "ui_screen_elec_cal_step.h"
#include "ui_screen_meter_cal.h"
#include "ui_screen_pharma_verify.h"
#include "ui_screen_tdl_cal.h"

const ScreenBuilderRow UiCalibrationScreens[] = {
    {SCREEN_CAL_SENSOR, UI_ScreenCalSensor_Build},
    {SCREEN_CAL_PROCEDURE, UI_ScreenCalProcedure_Build},
    {SCREEN_CAL_WIZARD, UI_ScreenCalWizard_Build},
    {SCREEN_ELEC_CAL, UI_ScreenElecCal_Build},
    {SCREEN_ELEC_CAL_STEP, UI_ScreenElecCalStep_Build},
    {SCREEN_CAL_SETTINGS, UI_ScreenCalSettings_Build},
    {SCREEN_CAP_CHANGE_QUESTION, UI_ScreenCapChangeQuestion_Build},
    {SCREEN_CAL_DATA, UI_ScreenCalData_Build},
    {SCREEN_CAL_DATA_DETAIL, UI_ScreenCalDataDetail_Build},
    {SCREEN_CAL_RESULT, UI_ScreenCalResult_Build},
    {SCREEN_AIN_CAL, UI_ScreenAinCal_Build},
    {SCREEN_AIN_CAL_STEP, UI_ScreenAinCalStep_Build},
    {SCREEN_METER_CAL, UI_ScreenMeterCal_Build},
    {SCREEN_METER_CAL_STEP, UI_ScreenMeterCalStep_Build},
    {SCREEN_CAL_VERIFY, UI_ScreenCalVerify_Build},
    {SCREEN_PHARMA_VERIFY, UI_ScreenPharmaVerify_Build},
    {SCREEN_PHARMA_VERIFY_STEP, UI_ScreenPharmaVerifyStep_Build},
    {SCREEN_TDL_CAL, UI_ScreenTdlCal_Build},
    {SCREEN_AOUT_CAL, UI_ScreenAoutCal_Build},
    {SCREEN_AOUT_CAL_STEP, UI_ScreenAoutCalStep_Build},
    {SCREEN_CAL_DATA_EDIT, UI_ScreenCalDataEdit_Build},
};
// The row count comes from the array itself, so adding or removing a row above needs no change
// here.
const std::size_t UI_SCREENS_CALIBRATION_ROWS = std::size(UiCalibrationScreens);

void UI_ScreensCalibration_Register() {
    // A copy of the registration in force: other groups' tables and callbacks pass through
    // unchanged when it is written back.
    UiScreenRegistration registration = UI_Main_GetScreenRegistration();
    for (std::uint8_t t = 0; t < UI_SCREEN_BUILDER_TABLES; ++t) {
        // A slot already holding this table is reused, so a second call rewrites the same slot
        // instead of taking another.
        if (registration.builders[t] == nullptr ||
            registration.builders[t] == UiCalibrationScreens) {
            registration.builders[t] = UiCalibrationScreens;
            registration.builder_counts[t] = UI_SCREENS_CALIBRATION_ROWS;
            // An existing calibration record or callback is kept, not replaced.
            if (registration.calibration == nullptr) {
                registration.calibration = &CalUiState;
            }
            if (registration.cal_procedure_end_on_sensor_change == nullptr) {
                registration.cal_procedure_end_on_sensor_change =
                    UI_ScreenCalProcedure_EndOnSensorChange;
            }
            UI_Main_RegisterScreens(&registration);
            // Only the first fitting slot is taken; when every slot holds another table the loop
            // ends with nothing registered.
            return;
        }
    }
}

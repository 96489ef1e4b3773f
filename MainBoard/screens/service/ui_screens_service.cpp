/*
 * Collects the builders of the service screens into one table of screen id and builder, and hands
 * that table to the UI's screen registration at start-up. Registration first records the
 * output-test services. It then copies the registration in force and looks for a builder slot that
 * is empty or already holds this table. Only when one is found does it fill that slot and its row
 * count and write the whole registration back. If every slot holds some other table, the
 * registration is left as it was.
 */
#include "ui_screens_service.h"

#include <iterator>

#include "ui_codes.h"
#include "ui_param_o2.h"
#include "ui_param_tdl.h"
#include "ui_screen_clear_message.h"
#include "ui_screen_device_info.h"
#include "ui_screen_diag.h"
#include "ui_screen_message_info.h"
#include "ui_screen_messages.h"
#include "ui_screen_output_test.h"
#include "ui_screen_panel_test.h"
#include "ui_screen_param_setting.h"
#include "ui_screen_qdx_diag.h"
#include "ui_screen_qdx_setup.h"
#include "ui_screen_qdx_setup_page.h"
#include "ui_screen_sensor_alarm.h"
#include "ui_screen_sensor_info.h"
#include "ui_screen_sensor_monitor.h"
#include "ui_screen_service.h"
#include "ui_screen_service_access.h"
#include "ui_screen_tdl_file.h"
#include "ui_screen_tdl_quick_setup.h"
#include "ui_screen_tech_service.h"

// Each row pairs a screen id with the builder the screen table calls for it. A screen with no row
// here cannot be built through this group.
const ScreenBuilderRow UiServiceScreens[] = {
    {SCREEN_PARAM_SETTING, UI_ScreenParamSetting_Build},
    {SCREEN_PROC_PRESSURE, UI_ScreenProcPressure_Build},
    {SCREEN_PROC_CAL_PRESSURE, UI_ScreenProcCalPressure_Build},
    {SCREEN_QDX_SETUP, UI_ScreenQdxSetup_Build},
    {SCREEN_QDX_SETUP_PAGE, UI_ScreenQdxSetupPage_Build},
    {SCREEN_TDL_FILE_TRANSFER, UI_ScreenTdlFileTransfer_Build},
    {SCREEN_TDL_FILE_TRANSFER_RUN, UI_ScreenTdlFileTransferRun_Build},
    {SCREEN_DEVICE_INFO, UI_ScreenDeviceInfo_Build},
    {SCREEN_SERVICE_INFO, UI_ScreenServiceInfo_Build},
    {SCREEN_SERVICE_LOGIN, UI_ScreenServiceLogin_Build},
    {SCREEN_SERIAL_CHANGE, UI_ScreenSerialChange_Build},
    {SCREEN_SERVICE, UI_ScreenService_Build},
    {SCREEN_AOUT_TEST, UI_ScreenAoutTest_Build},
    {SCREEN_RELAY_TEST, UI_ScreenRelayTest_Build},
    {SCREEN_IO_READ, UI_ScreenIoRead_Build},
    {SCREEN_TOUCH_PAD_TEST, UI_ScreenTouchPadTest_Build},
    {SCREEN_TOUCH_PAD_RESULT, UI_ScreenTouchPadResult_Build},
    {SCREEN_KEY_PAD_TEST, UI_ScreenKeyPadTest_Build},
    {SCREEN_KEY_PAD_RESULT, UI_ScreenKeyPadResult_Build},
    {SCREEN_DISPLAY_TEST, UI_ScreenDisplayTest_Build},
    {SCREEN_MEMORY_TEST, UI_ScreenMemoryTest_Build},
    {SCREEN_DIAG_OPT_O2, UI_ScreenDiagOptO2_Build},
    {SCREEN_DIAG_CO2, UI_ScreenDiagCo2_Build},
    {SCREEN_DIAG_TDL, UI_ScreenDiagTdl_Build},
    {SCREEN_TDL_SIGNAL, UI_ScreenTdlSignal_Build},
    {SCREEN_QDX_DIAG, UI_ScreenQdxDiag_Build},
    {SCREEN_QDX_DIAG_VALUES, UI_ScreenQdxDiagValues_Build},
    {SCREEN_SENSOR_MONITOR, UI_ScreenSensorMonitor_Build},
    {SCREEN_TECH_SERVICE, UI_ScreenTechService_Build},
    {SCREEN_TECH_SERVICE_PAGE, UI_ScreenTechServicePage_Build},
    {SCREEN_TDL_PRESSURE, UI_ScreenTdlPressure_Build},
    {SCREEN_TDL_TEMPERATURE, UI_ScreenTdlTemperature_Build},
    {SCREEN_TDL_QUICK_SETUP, UI_ScreenTdlQuickSetup_Build},
    {SCREEN_SENSOR_INFO, UI_ScreenSensorInfo_Build},
    {SCREEN_SENSOR_ALARM, UI_ScreenSensorAlarm_Build},
    {SCREEN_CLEAR_MESSAGE, UI_ScreenClearMessage_Build},
    {SCREEN_MESSAGES, UI_ScreenMessages_Build},
    {SCREEN_MESSAGE_INFO, UI_ScreenMessageInfo_Build},
};
// Taken from the array itself, so adding or removing a row keeps the count written into the
// registration correct.
const std::size_t UI_SCREENS_SERVICE_ROWS = std::size(UiServiceScreens);

void UI_ScreensService_Register() {
    // Runs before the slot search, so the services are registered even when no builder slot is
    // free.
    UI_ScreenService_RegisterServices();
    // A copy: the other groups' tables, counts and callbacks go back unchanged when it is written
    // back.
    UiScreenRegistration registration = UI_Main_GetScreenRegistration();
    for (std::uint8_t t = 0; t < UI_SCREEN_BUILDER_TABLES; ++t) {
        // Accepting the slot that already holds this table lets a repeated call rewrite that slot.
        // Example: slot 0 holds another group's table and slot 1 holds UiServiceScreens, so t = 1
        // is taken again.
        if (registration.builders[t] == nullptr || registration.builders[t] == UiServiceScreens) {
            registration.builders[t] = UiServiceScreens;
            registration.builder_counts[t] = UI_SCREENS_SERVICE_ROWS;
            // Written back only once a slot is set. The return ends the search, so the table is
            // put into a single slot per call.
            UI_Main_RegisterScreens(&registration);
            return;
        }
    }
}

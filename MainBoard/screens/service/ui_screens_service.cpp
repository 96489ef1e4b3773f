#include "ui_screens_service.h"

#include <iterator>

#include "ui_codes.h"
#include "ui_param_o2.h"
#include "ui_screen_param_setting.h"
#include "ui_screen_qdx_diag.h"
#include "ui_screen_qdx_setup.h"
#include "ui_screen_qdx_setup_page.h"
#include "ui_screen_sensor_monitor.h"

const ScreenBuilderRow UiServiceScreens[] = {
    {SCREEN_PARAM_SETTING, UI_ScreenParamSetting_Build},
    {SCREEN_PROC_PRESSURE, UI_ScreenProcPressure_Build},
    {SCREEN_PROC_CAL_PRESSURE, UI_ScreenProcCalPressure_Build},
    {SCREEN_QDX_SETUP, UI_ScreenQdxSetup_Build},
    {SCREEN_QDX_SETUP_PAGE, UI_ScreenQdxSetupPage_Build},
    {SCREEN_QDX_DIAG, UI_ScreenQdxDiag_Build},
    {SCREEN_QDX_DIAG_VALUES, UI_ScreenQdxDiagValues_Build},
    {SCREEN_SENSOR_MONITOR, UI_ScreenSensorMonitor_Build},
};
const std::size_t UI_SCREENS_SERVICE_ROWS = std::size(UiServiceScreens);

void UI_ScreensService_Register() {
    UiScreenRegistration registration = UI_Main_GetScreenRegistration();
    for (std::uint8_t t = 0; t < UI_SCREEN_BUILDER_TABLES; ++t) {
        if (registration.builders[t] == nullptr || registration.builders[t] == UiServiceScreens) {
            registration.builders[t] = UiServiceScreens;
            registration.builder_counts[t] = UI_SCREENS_SERVICE_ROWS;
            UI_Main_RegisterScreens(&registration);
            return;
        }
    }
}

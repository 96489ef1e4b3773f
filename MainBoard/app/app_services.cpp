/*
 * Takes the registered settings services, sets their alarm, hold, set-point, digital-input and
 * touch entries to this program's functions and registers the result, keeping every other entry.
 */
#include "app_services.h"

#include "app_alarm.h"
#include "app_digin.h"
#include "app_hold.h"
#include "app_setpoint.h"
#include "app_settings.h"
#include "app_touch.h"

void APP_SERVICES_RegisterSettings() {
    AppSettingsServices services = APP_SETTINGS_GetServices();
    services.alarm_initialize = APP_ALARM_Initialize;
    services.hold_clear = APP_HOLD_Clear;
    services.setpoint_release = APP_SETPOINT_Release;
    services.digin_reconfigure = APP_DIGIN_Reconfigure;
    services.apply_touch_calibration = APP_TOUCH_ApplyCalibration;
    APP_SETTINGS_SetServices(&services);
}

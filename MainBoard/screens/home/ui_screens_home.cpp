/*
 * Registers the home screen group with the rest of the firmware. UiHomeScreens pairs each home
 * screen ID with the function that builds it. UI_ScreensHome_Register hands that table to the main
 * UI registration, along with the login-rights, start-screen and sensor-identification callbacks.
 * The three service structs it touches (screen registration, edit-copy hooks and sensor-link
 * services) are each read, changed in a few fields and written back, so entries set by other
 * groups survive. UI_ScreensHome_UserName is the user-name service given to the sensor link; it
 * copies the logged-in name into the caller's buffer with bounded length.
 */
#include "ui_screens_home.h"

#include <cstring>
#include <iterator>

#include "sensor_services.h"
#include "ui_codes.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_access.h"
#include "ui_screen_aout_conflict.h"
#include "ui_screen_aout_setup.h"
#include "ui_screen_channel_setup.h"
#include "ui_screen_clean_setup.h"
#include "ui_screen_conc_curve.h"
#include "ui_screen_config_usb.h"
#include "ui_screen_custom_key.h"
#include "ui_screen_data_log.h"
#include "ui_screen_digital_inputs.h"
#include "ui_screen_display_mode.h"
#include "ui_screen_display_setup.h"
#include "ui_screen_dli_act.h"
#include "ui_screen_favorites.h"
#include "ui_screen_general_alarm.h"
#include "ui_screen_hart.h"
#include "ui_screen_home_keys.h"
#include "ui_screen_login.h"
#include "ui_screen_maintenance.h"
#include "ui_screen_measure_setup.h"
#include "ui_screen_menus.h"
#include "ui_screen_meter_verify.h"
#include "ui_screen_pid_setup.h"
#include "ui_screen_relay_conflict.h"
#include "ui_screen_reset.h"
#include "ui_screen_sensor_ident.h"
#include "ui_screen_set_points.h"
#include "ui_screen_startup.h"
#include "ui_screen_system_setup.h"
#include "ui_screen_temp_source.h"
#include "ui_screen_usb_setup.h"
#include "ui_screen_user_management.h"

// Each row binds a screen ID to its builder. The array goes to the main UI by pointer together
// with UI_SCREENS_HOME_ROWS, so a new home screen needs only a row here and its header included
// above.
const ScreenBuilderRow UiHomeScreens[] = {
    {SCREEN_ACCESS_QUESTION, UI_ScreenAccessQuestion_Build},
    {SCREEN_LOGIN, UI_ScreenLogin_Build},
    {SCREEN_PASSWORD_RECOVERY, UI_ScreenPasswordRecovery_Build},
    {SCREEN_INFO_MENU, UI_ScreenInfoMenu_Build},
    {SCREEN_CAL_MENU, UI_ScreenCalMenu_Build},
    {SCREEN_CONFIG_MENU, UI_ScreenConfigMenu_Build},
    {SCREEN_MEASURE_MENU, UI_ScreenMeasureMenu_Build},
    {SCREEN_RELAY_CONFLICT, UI_ScreenRelayConflict_Build},
    {SCREEN_RELAY_CONFLICT_DETAILS, UI_ScreenRelayConflictDetails_Build},
    {SCREEN_SET_POINTS, UI_ScreenSetPoints_Build},
    {SCREEN_SYSTEM_SETUP, UI_ScreenSystemSetup_Build},
    {SCREEN_DATE_SETUP, UI_ScreenDateSetup_Build},
    {SCREEN_TIME_SETUP, UI_ScreenTimeSetup_Build},
    {SCREEN_DISPLAY_MODE, UI_ScreenDisplayMode_Build},
    {SCREEN_TEMP_SOURCE, UI_ScreenTempSource_Build},
    {SCREEN_CONC_CURVE, UI_ScreenConcCurve_Build},
    {SCREEN_CHANNEL_SETUP, UI_ScreenChannelSetup_Build},
    {SCREEN_MEASURE_SETUP, UI_ScreenMeasureSetup_Build},
    {SCREEN_UNIT_INFO, UI_ScreenUnitInfo_Build},
    {SCREEN_STARTUP, UI_ScreenStartup_Build},
    {SCREEN_SENSOR_IDENT, UI_ScreenSensorIdent_Build},
    {SCREEN_RESET, UI_ScreenReset_Build},
    {SCREEN_RESET_CONFIRM, UI_ScreenResetConfirm_Build},
    {SCREEN_CLEAN_SETUP, UI_ScreenCleanSetup_Build},
    {SCREEN_AOUT_CONFLICT, UI_ScreenAoutConflict_Build},
    {SCREEN_AOUT_SETUP, UI_ScreenAoutSetup_Build},
    {SCREEN_MAINTENANCE, UI_ScreenMaintenance_Build},
    {SCREEN_MANUAL_CLEAN, UI_ScreenManualClean_Build},
    {SCREEN_PID_SETUP, UI_ScreenPidSetup_Build},
    {SCREEN_PID_SETUP_PAGE, UI_ScreenPidSetupPage_Build},
    {SCREEN_DLI_ACT_INFO, UI_ScreenDliActInfo_Build},
    {SCREEN_DLI_ACT, UI_ScreenDliAct_Build},
    {SCREEN_GENERAL_ALARM, UI_ScreenGeneralAlarm_Build},
    {SCREEN_DIGITAL_INPUTS, UI_ScreenDigitalInputs_Build},
    {SCREEN_DIG_IN_CONFLICT, UI_ScreenDigInConflict_Build},
    {SCREEN_DATA_LOG, UI_ScreenDataLog_Build},
    {SCREEN_DATA_LOG_HINT, UI_ScreenDataLogHint_Build},
    {SCREEN_CONFIG_USB, UI_ScreenConfigUsb_Build},
    {SCREEN_CONFIG_USB_RUN, UI_ScreenConfigUsbRun_Build},
    {SCREEN_DISPLAY_SETUP, UI_ScreenDisplaySetup_Build},
    {SCREEN_HART, UI_ScreenHart_Build},
    {SCREEN_USB_SETUP, UI_ScreenUsbSetup_Build},
    {SCREEN_USB_OUTPUT_CONFIG, UI_ScreenUsbOutputConfig_Build},
    {SCREEN_USER_MANAGEMENT, UI_ScreenUserManagement_Build},
    {SCREEN_PASSWORD_CHANGE, UI_ScreenPasswordChange_Build},
    {SCREEN_CUSTOM_KEY, UI_ScreenCustomKey_Build},
    {SCREEN_TREND_CHOICE, UI_ScreenTrendChoice_Build},
    {SCREEN_METER_VERIFY, UI_ScreenMeterVerify_Build},
    {SCREEN_FAVORITES, UI_ScreenFavorites_Build},
    {SCREEN_FAVORITES_SETUP, UI_ScreenFavoritesSetup_Build},
    {SCREEN_FAVORITES_QDX, UI_ScreenFavoritesQdx_Build},
    {SCREEN_FAVORITES_CAL, UI_ScreenFavoritesCal_Build},
    {SCREEN_FAVORITES_CONFIG, UI_ScreenFavoritesConfig_Build},
    {SCREEN_FAVORITES_CONFIRM, UI_ScreenFavoritesConfirm_Build},
};
// Derived from the array, so adding or removing a row keeps the count that the registration
// receives in step.
const std::size_t UI_SCREENS_HOME_ROWS = std::size(UiHomeScreens);

void UI_ScreensHome_Register() {
    // Starting from the registration in force, not an empty one, keeps every builder slot and
    // callback that other groups have already set.
    UiScreenRegistration registration = UI_Main_GetScreenRegistration();
    registration.login_apply_rights = UI_ScreensHome_ApplyRights;
    registration.startup_init = UI_ScreenStartup_Init;
    registration.startup_handler = UI_ScreenStartup_HandleEvent;
    registration.sensor_ident_apply_sensor = UI_ScreenSensorIdent_ApplySensor;
    // Takes the first empty slot, or the slot that already points at this table, so calling
    // Register twice uses one slot instead of two. When every slot holds another group's table,
    // the loop ends without a match and the home rows are not added, though the callbacks above
    // are still registered.
    for (std::uint8_t t = 0; t < UI_SCREEN_BUILDER_TABLES; ++t) {
        if (registration.builders[t] == nullptr || registration.builders[t] == UiHomeScreens) {
            registration.builders[t] = UiHomeScreens;
            registration.builder_counts[t] = UI_SCREENS_HOME_ROWS;
            break;
        }
    }
    // Must follow the slot search, because only the struct passed here carries the changes.
    UI_Main_RegisterScreens(&registration);
    UI_ScreenHome_RegisterKeys();

    // The same read, change and write back: only refresh_config_menu is replaced.
    UiEditCopyHooks edit_copy = UI_EditCopy_GetHooks();
    edit_copy.refresh_config_menu = UI_ScreenConfigMenu_RefreshAfterSetup;
    UI_EditCopy_SetHooks(&edit_copy);

    // Only user_name changes; the sensor link keeps its other service entries.
    SensorLinkServices services = SENSOR_LINK_GetServices();
    services.user_name = UI_ScreensHome_UserName;
    SENSOR_LINK_SetServices(&services);
}

void UI_ScreensHome_UserName(char* name, std::size_t size) {
    // With no buffer, or no room even for the terminator, nothing is written.
    if (name == nullptr || size == 0) {
        return;
    }
    char full[UI_USER_NAME_CHARS + 1];
    UI_ScreenLogin_GetUserName(full);
    // Copies at most size - 1 characters and never more than the name buffer holds; for size 4
    // that is 3 characters plus the terminator at name[3]. memcpy copies raw bytes, so a shorter
    // name brings its own terminator along and ends the string early.
    const std::size_t length = size - 1 < UI_USER_NAME_CHARS ? size - 1 : UI_USER_NAME_CHARS;
    std::memcpy(name, full, length);
    name[length] = '\0';
}

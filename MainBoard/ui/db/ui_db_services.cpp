/*
 * Copies the settings services, sets set_language to GUI_SetLanguage, and writes the copy back.
 */
#include "ui_db_services.h"

#include "app_settings_services.h"
#include "gui_item.h"

void UI_DB_RegisterServices() {
    AppSettingsServices services = APP_SETTINGS_GetServices();
    services.set_language = GUI_SetLanguage;
    APP_SETTINGS_SetServices(&services);
}

#include "ui_screens_home.h"

#include "ui_main.h"
#include "ui_menus.h"

void UI_ScreensHome_Register() {
    UiScreenRegistration registration = UI_Main_GetScreenRegistration();
    registration.login_apply_rights = UI_ScreensHome_ApplyRights;
    UI_Main_RegisterScreens(&registration);
}

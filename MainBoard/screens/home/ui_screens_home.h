// The home group's registration: its ScreenTable rows (the menus, the access question, the login,
// the password recovery page, the start screen, the sensor prompts and the set-up screens), the
// start screen's init and handler, the rights callback that the menu key, the trend view and the
// login screens call through UI_ScreenLogin_ApplyRights, the measurement screens' handler, inits
// and key callbacks (UI_ScreenHome_RegisterKeys), the sensor link's user-name service and the
// CONFIG menu's refresh after a measurement set-up is applied.
//
// Threads: start-up, before the firmware starts.
#pragma once

#include <cstddef>

#include "ui_main.h"

// The home group's ScreenTable rows.
extern const ScreenBuilderRow UiHomeScreens[];
extern const std::size_t UI_SCREENS_HOME_ROWS;  // rows in UiHomeScreens

// Reads the registration in force, sets login_apply_rights to UI_ScreensHome_ApplyRights and the
// start screen's init and handler, puts UiHomeScreens into its first free builder slot (or the
// slot it already holds; nothing when every slot is taken by other tables) and registers it
// again; every other entry is kept. Then hands the measurement screens' callbacks to the toolkit
// and sets the sensor link's user_name entry (UI_ScreensHome_UserName) and the edit copies'
// refresh_config_menu entry (UI_ScreenConfigMenu_RefreshAfterSetup), keeping their other entries.
void UI_ScreensHome_Register();

// The sensor link's user_name entry: the current user's name (UI_ScreenLogin_GetUserName) into
// name, cut to size - 1 characters when size is below 9; nothing for size 0.
void UI_ScreensHome_UserName(char* name, std::size_t size);

// The home group's registration with the toolkit: its screens' ScreenTable rows and the rights
// callback that the menu key, the trend view and the login screens call through
// UI_ScreenLogin_ApplyRights.
//
// Threads: start-up, before the firmware starts.
#pragma once

#include <cstddef>

#include "ui_main.h"

// The home group's ScreenTable rows.
inline constexpr std::size_t UI_SCREENS_HOME_ROWS = 12;
extern const ScreenBuilderRow UiHomeScreens[UI_SCREENS_HOME_ROWS];

// Reads the registration in force, sets login_apply_rights to UI_ScreensHome_ApplyRights, puts
// UiHomeScreens into its first free builder slot (or the slot it already holds; nothing when
// every slot is taken by other tables) and registers it again; every other entry is kept.
void UI_ScreensHome_Register();

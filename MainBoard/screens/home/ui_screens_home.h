// The home group's registration with the toolkit: its builder table (the set-up screens opened by
// id) and the rights callback that the menu key, the trend view and the login screens call
// through UI_ScreenLogin_ApplyRights.
//
// Threads: start-up, before the firmware starts.
#pragma once

#include <cstddef>

#include "ui_main.h"

inline constexpr std::size_t UI_SCREENS_HOME_ROWS = 6;
extern const ScreenBuilderRow UiHomeScreens[UI_SCREENS_HOME_ROWS];

// Reads the registration in force, sets login_apply_rights to UI_ScreensHome_ApplyRights, puts
// UiHomeScreens into the first free builder slot (or the one it already holds) and registers it
// again; every other entry is kept.
void UI_ScreensHome_Register();

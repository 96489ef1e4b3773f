// The home group's registration with the toolkit: its screen table rows (the start screen and the
// sensor prompts), the start screen's init and handler, the rights callback that the menu key,
// the trend view and the login screens call through UI_ScreenLogin_ApplyRights, and the
// measurement screens' handler, inits and key callbacks (UI_ScreenHome_RegisterKeys).
//
// Threads: start-up, before the firmware starts.
#pragma once

#include <cstddef>

#include "ui_main.h"

// The home group's ScreenTable rows.
inline constexpr std::size_t UI_SCREENS_HOME_ROWS = 11;
extern const ScreenBuilderRow UiHomeScreens[UI_SCREENS_HOME_ROWS];

// Reads the registration in force, sets login_apply_rights to UI_ScreensHome_ApplyRights and the
// start screen's init and handler, puts UiHomeScreens into its first free builder slot (or the
// slot it already holds; nothing when every slot is taken by other tables) and registers it
// again; every other entry is kept. Then hands the measurement screens' callbacks to the toolkit.
void UI_ScreensHome_Register();

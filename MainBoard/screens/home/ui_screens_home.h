// The home group's registration with the toolkit: today the rights callback that the menu key,
// the trend view and the login screens call through UI_ScreenLogin_ApplyRights.
//
// Threads: start-up, before the firmware starts.
#pragma once

// Reads the registration in force, sets login_apply_rights to UI_ScreensHome_ApplyRights and
// registers it again; every other entry is kept.
void UI_ScreensHome_Register();

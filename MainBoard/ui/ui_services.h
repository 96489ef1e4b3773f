// The display and UI toolkit's services for the application core.
#pragma once

// Fills the UI's entries of the application's service tables and leaves the others as they are
// (each table is read, changed and registered again): AppMainServices::gui_initialize,
// gui_touch_set_calibration_point and gui_load_page (GUI_LoadPage with no highlight),
// AppSettingsServices::apply_touch_calibration (the loaded raw corners, APP_TOUCH_GetCorners, at
// the screen points (40, 30), (280, 30), (280, 210), (40, 210), in that order). Each entry takes
// the display lock for its call, so the start-up calls it outside a UI step. Also the logger's
// display-line hook (UI_DisplayLine_RegisterServices). Before the firmware starts, from the thread
// that starts it.
void UI_RegisterServices();

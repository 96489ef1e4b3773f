// The display and UI toolkit's services for the application core.
#pragma once

// Fills the UI's entries of the application's service tables and leaves the others as they are
// (each table is read, changed and registered again): AppMainServices::gui_initialize,
// gui_touch_set_calibration_point (the application core applies the stored corners through it),
// gui_touch_find_area (GUI_TouchFindArea: the touch-to-key mapping of the front end's touches)
// and gui_load_page (GUI_LoadPage with no highlight). Each entry takes the display lock for its
// call, so the start-up calls it outside a UI step. Also the logger's display-line hook
// (UI_DisplayLine_RegisterServices), the run-time texts of the settings
// (UI_Text_RegisterServices: publish_channel_label, set_runtime_text) and the UI step's entries
// (UI_Main_RegisterServices: ui_main_initialize, ui_main_process, gui_task), the inactivity
// return (UI_Idle_RegisterServices: ui_idle_*) and the hand-hold flag of a channel whose mode
// changed (UI_RelayUsers_RegisterServices: clear_manual_hold_flag). Before the firmware starts,
// from the thread that starts it.
void UI_RegisterServices();

// Registration of the service screens with the UI's screen table.
//
// Threads: start-up, before the firmware starts.
#pragma once

#include <cstddef>

#include "ui_main.h"

// The service screens' ScreenTable rows.
extern const ScreenBuilderRow UiServiceScreens[];
extern const std::size_t UI_SCREENS_SERVICE_ROWS;  // rows in UiServiceScreens

// Hands UiServiceScreens to the screen table: reads the registration in force, puts the table
// into its first free builder slot (or the slot it already holds) and writes the registration
// back, so the other screen groups' tables and callbacks stay. Nothing when every slot is taken
// by other tables. Also fills AppMainServices' output test flags
// (UI_ScreenService_RegisterServices).
void UI_ScreensService_Register();

// Registration of the calibration screens with the UI's screen table.
//
// Threads: start-up, before the firmware starts.
#pragma once

#include <cstddef>

#include "ui_main.h"

// The calibration screens' ScreenTable rows.
extern const ScreenBuilderRow UiCalibrationScreens[];
extern const std::size_t UI_SCREENS_CALIBRATION_ROWS;  // rows in UiCalibrationScreens

// Hands UiCalibrationScreens to the screen table: reads the registration in force, puts the table
// into its first free builder slot (or the slot it already holds) and writes the registration
// back, so the other screen groups' tables and callbacks stay; the calibration state record
// (CalUiState) and the procedure's end on a sensor change unless others are registered. Nothing
// when every slot is taken by other tables.
void UI_ScreensCalibration_Register();

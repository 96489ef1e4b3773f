// The O2 pages of the parameter setting screen (amperometric O2 1-3, O2 in gas 15, optical O2
// 12) and the two dialogs they open: SCREEN_PROC_PRESSURE (where the process pressure comes
// from: a fixed value or analog input 1 scaled by its 4 mA and 20 mA pressures) and
// SCREEN_PROC_CAL_PRESSURE (the pressure and mode of an optical sensor's process calibration).
// Page 1: channel, calibration pressure, process pressure, process calibration pressure and
// stability; page 2: salinity, humidity and the polarization voltages (amperometric) or the LED
// settings of a running digital optical sensor. Everything edits the current channel's O2 edit
// copy (the optical record for type 12, the amperometric one otherwise); the dialogs have no
// question of their own.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_PROC_PRESSURE = 170;
inline constexpr std::uint16_t PAGE_PROC_CAL_PRESSURE = 171;

inline constexpr std::uint32_t WID_O2_CAL_PRESSURE = 12320;
inline constexpr std::uint32_t WID_O2_PROC_PRESSURE = 12323;
inline constexpr std::uint32_t WID_O2_PROC_CAL = 12326;
inline constexpr std::uint32_t WID_O2_STABILITY = 12329;
inline constexpr std::uint32_t WID_O2_SAMPLE_RATE = 12323;  // page 2 of a running optical sensor
inline constexpr std::uint32_t WID_O2_LED_MODE = 12326;
inline constexpr std::uint32_t WID_O2_TOFF = 12329;
inline constexpr std::uint32_t WID_PROC_SOURCE = 12463;  // both dialogs' first row
inline constexpr std::uint32_t WID_PROC_VALUE = 12464;   // fixed value or 4 mA; the cal mode
inline constexpr std::uint32_t WID_PROC_20MA = 12465;

// Keyboard request row of the sample rate (1..60 s, whole seconds).
inline constexpr std::uint8_t PARAM_VALUE_O2_SAMPLE_RATE = 109;

// The choices of the O2 rows; an item's value names its choice.
enum ParamO2Choice : std::uint8_t {
    PARAM_O2_CHOICE_CAL_PRESSURE = 0,  // CalPress / ProcPress
    PARAM_O2_CHOICE_STABILITY = 1,     // Manual / Auto
    PARAM_O2_CHOICE_SOURCE = 2,        // Edit / Ain_1
    PARAM_O2_CHOICE_LED_MODE = 3,      // Auto / Off / On (optical)
    PARAM_O2_CHOICE_CAL_MODE = 4,      // Calibration / Scaling (optical)
};

// Choice rows: the drop-down on the stored entry; the chosen index stored; the stored entry shown.
std::uint32_t UI_ParamO2_OpenChoice(MenuItemWidget* item);
std::uint32_t UI_ParamO2_Chosen(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamO2_RefreshChoice(MenuItemWidget* item);
// "Options" rows: the item's value is the dialog's screen id.
std::uint32_t UI_ParamO2_OpenDialog(MenuItemWidget* item);
std::uint32_t UI_ParamO2_RefreshOptions(MenuItemWidget* item);
// Sample rate row: whole seconds through keyboard request 109.
std::uint32_t UI_ParamO2_EditSampleRate(MenuItemWidget* item);
std::uint32_t UI_ParamO2_StoreSampleRate(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamO2_RefreshSampleRate(MenuItemWidget* item);

// SCREEN_PROC_PRESSURE: argument 0 creates the dialog over opener; 1 rebuilds the dialog
// `screen` after a source change (none when screen is not that dialog).
ScreenWidget* UI_ScreenProcPressure_Build(ScreenWidget* screen, std::uint32_t argument);
// The source row: a stored source above 1 is stored as 1 first; a changed choice rebuilds the
// dialog through {EVT_OPEN_SCREEN, SCREEN_PROC_PRESSURE, 0, 1}.
std::uint32_t UI_ScreenProcPressure_RefreshSource(MenuItemWidget* item);
std::uint32_t UI_ScreenProcPressure_SourceChosen(WidgetHeader* widget, const AppEvent* event);
// SCREEN_PROC_CAL_PRESSURE over opener.
ScreenWidget* UI_ScreenProcCalPressure_Build(ScreenWidget* opener, std::uint32_t argument);

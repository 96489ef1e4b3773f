// SCREEN_CAL_SETTINGS (0xA021): the popup the Options row of the Calibrate Sensor screen opens.
// It shows, by the sensor type in CalSetupRecord and the choices made on the Calibrate Sensor
// screen, up to four rows of settings the coming calibration uses (buffer table and stability of
// pH sensors; pressures, humidity, salinity and stability of oxygen sensors; the temperature
// compensation of conductivity sensors; pressure, temperature and path length of TDL analysers).
// It edits CalSetupRecord only; nothing goes into the channel's configuration.
//
// Row k (0-3) is label element 12476 + k, value item 12463 + k and, for the first three rows, unit
// element 12480 + k. Value rows open the keyboard with their KeyboardRequestTable row (the item's
// value is that row) and store what was typed at once; choice rows open the drop-down. The buffer
// and stability rows keep only their text until the accept key reads it back.
//
// Pressures are stored in mbar; a pressure typed in another unit is converted with one table of
// factors (option list 0 codes 11-15), the product rounded once to single precision.
//
// Item callbacks take the item and return 1; handlers take (item, event) and return the default
// handler's result. Threads: application task, inside the UI step, display lock held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint32_t PAGE_CAL_SETTINGS = 375;

// Widget ids of the popup.
inline constexpr std::uint32_t WID_CALSET_ICON = 12426;
inline constexpr std::uint32_t WID_CALSET_TITLE = 12501;
inline constexpr std::uint32_t WID_CALSET_LABEL0 = 12476;  // rows 0-3: 12476-12479
inline constexpr std::uint32_t WID_CALSET_ITEM0 = 12463;   // rows 0-3: 12463-12466
inline constexpr std::uint32_t WID_CALSET_UNIT0 = 12480;   // rows 0-2: 12480-12482
inline constexpr std::uint32_t WID_CALSET_ACCEPT = 12506;

// Pressure units: option list 0 codes 11 mbar, 12 mmHg, 13 kPa, 14 hPa, 15 psi; CalSetupRecord
// keeps code - 11. The factor takes a value in the unit to mbar.
inline constexpr std::uint8_t CAL_PRESSURE_FIRST_CODE = 11;
inline constexpr std::size_t CAL_PRESSURE_UNITS = 5;
inline constexpr double CalPressureFactors[CAL_PRESSURE_UNITS] = {1.0, 1.3333333333333333, 10.0,
                                                                  1.0, 68.946};
// The factor of a stored unit index; 1 (mbar) for an index out of the table.
constexpr double CAL_PressureFactor(std::uint8_t unit_index) {
    return unit_index < CAL_PRESSURE_UNITS ? CalPressureFactors[unit_index] : 1.0;
}

// "The number to n decimals": text read as a number (locale independent; a text that is not a
// number reads as 0), written again with n decimals (ties to even) and that text read back.
double CAL_NumberToDecimals(const char16_t* text, std::uint8_t decimals);

// The ScreenTable builder of 0xA021: the popup (layout 375) over opener, the Calibrate Sensor
// screen, whose Unit row gives the measurement; rows for CalSetupRecord.sensorType, filled and
// refreshed; window (47,27)-(268,212), drawn as a popup. The argument is not used.
ScreenWidget* UI_ScreenCalSettings_Build(ScreenWidget* opener, std::uint32_t argument);
// Icon, composed title, row labels and the current buffer and stability choices. Result 1.
std::uint32_t UI_ScreenCalSettings_Fill(ScreenWidget* screen);
// The accept key: the buffer and stability rows read back into CalSetupRecord (a text not in its
// list gives 0), then {EVT_BACK, 1, 3} closes the popup. Result 1.
std::uint32_t UI_ScreenCalSettings_Accept(MenuItemWidget* item);

// Choice rows.
std::uint32_t UI_ScreenCalSettings_OpenBufferList(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_OpenStabilityList(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_OpenPressureChoice(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_OpenProcCalModeList(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_OpenCompensationList(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_OnPressureChoice(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenCalSettings_OnProcCalMode(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenCalSettings_OnCompensation(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenCalSettings_ShowPressureChoice(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_ShowProcCalMode(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_ShowCompensation(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_ShowStability(MenuItemWidget* item);

// Value rows: Edit* fill the unit fields of the row's keyboard request and open the keyboard;
// On* store the typed text on EVT_SET_VALUE (then refresh the row and draw the screen); Show*
// show the stored value.
std::uint32_t UI_ScreenCalSettings_EditCalPressure(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_OnCalPressure(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenCalSettings_ShowCalPressure(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_EditProcPressure(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_OnProcPressure(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenCalSettings_ShowProcPressure(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_EditHumidity(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_OnHumidity(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenCalSettings_ShowHumidity(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_EditSalinity(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_OnSalinity(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenCalSettings_ShowSalinity(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_EditCoefficient(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_OnCoefficient(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenCalSettings_ShowCoefficient(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_EditFixedTemp(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_OnFixedTemp(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenCalSettings_ShowFixedTemp(MenuItemWidget* item);
// TDL rows: the item's value (177 pressure, 178 temperature, 173 path length) names the row.
std::uint32_t UI_ScreenCalSettings_EditTdlValue(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSettings_OnTdlValue(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenCalSettings_ShowTdlValue(MenuItemWidget* item);

// The text buffer every value row hands to the keyboard (the typed text comes back in it).
extern char16_t CalSettingsEntry[16];

// The TDL analyser's process record of the parameter setting screen: per channel the pressure and
// temperature sources with their fixed and 4-20 mA values and the optical path length, loaded
// from the running sensor when the screen opens and handed back to it by the screen's Apply.
// The TDL page (pressure and temperature "Options" rows, path length), its two dialogs
// SCREEN_TDL_PRESSURE and SCREEN_TDL_TEMPERATURE (source type and the fixed or 4 mA / 20 mA
// values) and the value rows 173-181 edit the current channel's record (UiParamValueChannel);
// the TDL quick setup page uses the same rows.
//
// The three pressure unit bytes are not kept here: they are display settings of the channel's
// edit copy (UiEditCopies.sensor[c].tdl: p124 fixed, p125 4 mA, p126 20 mA pressure unit).
//
// Threads: application task (the UI step); no lock.
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "sensor_sync.h"
#include "ui_main.h"

inline constexpr std::uint16_t PAGE_TDL_SOURCE = 170;  // both dialogs

inline constexpr std::uint32_t WID_TDL_PRESSURE = 12320;  // "Options" rows of the page
inline constexpr std::uint32_t WID_TDL_TEMPERATURE = 12323;
inline constexpr std::uint32_t WID_TDL_PATH_LENGTH = 12326;
inline constexpr std::uint32_t WID_TDL_PATH_UNIT = 12447;  // child of the path length row
inline constexpr std::uint32_t WID_TDL_TYPE = 12463;       // dialogs: source type
inline constexpr std::uint32_t WID_TDL_VALUE = 12464;      // fixed value or 4 mA
inline constexpr std::uint32_t WID_TDL_20MA = 12465;
inline constexpr std::uint32_t WID_TDL_UNIT_VALUE = 12481;  // child of 12464
inline constexpr std::uint32_t WID_TDL_UNIT_20MA = 12482;   // child of 12465

// Value codes of the TDL rows (keyboard request rows of KeyboardRequestTable).
enum TdlValueCode : std::uint8_t {
    TDL_VALUE_PATH_LENGTH = 173,
    TDL_VALUE_TEMPERATURE_20MA = 174,
    TDL_VALUE_TEMPERATURE_4MA = 175,
    TDL_VALUE_TEMPERATURE_FIXED = 176,
    TDL_VALUE_PRESSURE_4MA = 179,
    TDL_VALUE_PRESSURE_20MA = 180,
    TDL_VALUE_PRESSURE_FIXED = 181,
};

// Largest pressure a TDL record holds, mbar.
inline constexpr float TDL_PRESSURE_MAX_MBAR = 20000.0f;

struct TdlProcessRecord {
    float fixed_pressure;             // mbar
    std::uint8_t pressure_source;     // 0 fixed, 1 external
    float pressure_4ma;               // mbar
    float pressure_20ma;              // mbar
    float fixed_temperature;          // °C
    std::uint8_t temperature_source;  // 0 fixed, 1 external
    float temperature_4ma;            // °C
    float temperature_20ma;           // °C
    std::uint16_t path_length;        // mm
};
extern TdlProcessRecord UiTdlProcess[UI_CHANNELS];

// For every channel with a digital interface, a connected sensor (connection state 1) and
// configured digital type 21: the record from the sensor's block 1 items (sources bytes 41, 42;
// pressure floats 32 (fixed and 4 mA), 33; temperature floats 34 (fixed and 4 mA), 35; path length
// 16-bit 12). Other channels keep their record.
void UI_ScreenParamSetting_LoadTdlProcess();

// The values the sensor takes from record: a source 0 hands the fixed value as value 1 and 0 as
// value 2, any other source its 4 mA and 20 mA values.
SensorTdlParams UI_ScreenParamSetting_TdlParams(const TdlProcessRecord& record);

// The TDL rows after the frame's channel row: labels, the two "Options" rows and the path length.
// (UI_ScreenParamSetting_BuildTdlPage is declared with the other page builders.)

// TDL value rows, keyed by the item's value (173-181). Refresh: the record's value (path length
// whole, the others 1 decimal; pressures in their unit byte's unit, the 4 mA and 20 mA rows
// refreshing each other with their unit elements); the row made visible. Edit: the keyboard of
// the code (pressures: no unit, the prefix the unit element shows, unit group 4 in SI units mode
// else 2). Store (EVT_SET_VALUE): the entry into the row, parsed and rounded (path length to a
// whole number, truncated; the others to 1 decimal); pressures times the chosen unit's factor,
// at most TDL_PRESSURE_MAX_MBAR, with the chosen unit stored (179 and 180 both 4 mA / 20 mA unit
// bytes, 181 the fixed one); then refresh and redraw. Other events go to GUI_ItemHandler.
std::uint32_t UI_ScreenParamSetting_RefreshTdlValue(MenuItemWidget* item);
std::uint32_t UI_ScreenParamSetting_EditTdlValue(MenuItemWidget* item);
std::uint32_t UI_ScreenParamSetting_StoreTdlValue(WidgetHeader* widget, const AppEvent* event);

// "Options" rows: post {EVT_OPEN_SCREEN, SCREEN_TDL_PRESSURE or SCREEN_TDL_TEMPERATURE, 0, 0}
// (dropped when the queue is full); refresh shows "Options". Return 1.
std::uint32_t UI_ScreenParamSetting_OpenTdlPressure(MenuItemWidget* item);
std::uint32_t UI_ScreenParamSetting_OpenTdlTemperature(MenuItemWidget* item);
std::uint32_t UI_ScreenParamSetting_RefreshOptions(MenuItemWidget* item);

// The dialogs. Argument 0 creates the dialog over opener (the opener refreshed when it closes);
// 1 rebuilds the dialog `screen` after a source change (none when screen is not that dialog).
ScreenWidget* UI_ScreenTdlPressure_Build(ScreenWidget* screen, std::uint32_t argument);
ScreenWidget* UI_ScreenTdlTemperature_Build(ScreenWidget* screen, std::uint32_t argument);

// Type row (item value 0 pressure, 1 temperature): refresh clamps a stored source of 2 or more to
// 1 (stored) and shows "Fixed" or "External"; the drop-down opens on the stored source; a changed
// choice is stored and rebuilds the dialog; drop-down variables 169 = 80, 170 = 15, redraw.
std::uint32_t UI_ScreenTdlSource_RefreshType(MenuItemWidget* item);
std::uint32_t UI_ScreenTdlSource_OpenTypeList(MenuItemWidget* item);
std::uint32_t UI_ScreenTdlSource_TypeChosen(WidgetHeader* widget, const AppEvent* event);

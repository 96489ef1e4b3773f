// SCREEN_CAL_DATA_EDIT (0xA023): calibration constants typed by hand instead of measured. The
// Edit key of the Calibrate Sensor screen opens it with the channel as argument; the popup (layout
// 375) shows the stored slope, offset and temperature constants of an analog sensor, or the ozone
// constants of a digital ozone sensor, lets each be typed on the keyboard within limits, and
// "Save" hands them to the calibration engine as a chain of CAL_CMD_SAVECAL commands, one at a
// time: analog pH three (pH, mV, temperature), the other analog types two (value, temperature),
// digital ozone one. The result replaces the popup's widgets with a message box.
//
// Units: pH slopes in mV/pH or % of the nominal -59.16 mV/pH, offsets in mV or pH (with the zero
// point z); oxygen and ozone in nA (ozone slope nA/ppb); all values single precision.
//
// Every save command arms the calibration screens' one answer wait (cal_answer_wait.h): after
// 200 ms "Please wait..." shows, after 20 s without an answer the save ends as failed with
// "Calibration Failed.  Unable to save." and UiBusyFlag back at 0; a late answer is ignored.
//
// Item callbacks take the item and return 1; handlers take (widget, event). Threads: application
// task, inside the UI step, display lock held.
#pragma once

#include <cstdint>

#include "app_queue.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"

inline constexpr std::uint32_t PAGE_CAL_DATA_EDIT = 375;

// Widget ids of the popup.
inline constexpr std::uint32_t WID_CAL_EDIT_ICON = 12426;
inline constexpr std::uint32_t WID_CAL_EDIT_TITLE = 12501;
inline constexpr std::uint32_t WID_CAL_EDIT_LABEL0 = 12476;  // rows 0-3: 12476-12479
inline constexpr std::uint32_t WID_CAL_EDIT_ITEM0 = 12463;   // rows 0-3: 12463-12466
inline constexpr std::uint32_t WID_CAL_EDIT_UNIT0 = 12480;   // rows 0-1: 12480, 12481
inline constexpr std::uint32_t WID_CAL_EDIT_PAGE_MARK = 12427;
inline constexpr std::uint32_t WID_CAL_EDIT_PAGE_UP = 12504;
inline constexpr std::uint32_t WID_CAL_EDIT_PAGE_DOWN = 12505;
inline constexpr std::uint32_t WID_CAL_EDIT_CANCEL = 12469;
inline constexpr std::uint32_t WID_CAL_EDIT_SAVE = 12472;

// Page kinds (the kinds without rows build only "Cancel" and "Save").
inline constexpr std::uint8_t CAL_EDIT_KIND_NO_ROWS = 0xFF;  // types 19 and above 21
inline constexpr std::uint8_t CAL_EDIT_KIND_PH = 1;          // analog pH, page 1 of 2
inline constexpr std::uint8_t CAL_EDIT_KIND_PH_MV = 21;      // analog pH, page 2 of 2
inline constexpr std::uint8_t CAL_EDIT_KIND_NONE = 24;       // no page is built

// Keyboard request rows (KeyboardRequestTable).
inline constexpr std::uint8_t CAL_EDIT_ROW_O3_SLOPE = 98;
inline constexpr std::uint8_t CAL_EDIT_ROW_O3_OFFSET = 99;
inline constexpr std::uint8_t CAL_EDIT_ROW_TEMP_SLOPE = 100;
inline constexpr std::uint8_t CAL_EDIT_ROW_TEMP_OFFSET = 101;
inline constexpr std::uint8_t CAL_EDIT_ROW_PH_SLOPE = 156;
inline constexpr std::uint8_t CAL_EDIT_ROW_PH_OFFSET = 157;
inline constexpr std::uint8_t CAL_EDIT_ROW_MV_OFFSET = 158;
inline constexpr std::uint8_t CAL_EDIT_ROW_COND_SLOPE = 159;
inline constexpr std::uint8_t CAL_EDIT_ROW_COND_OFFSET = 160;
inline constexpr std::uint8_t CAL_EDIT_ROW_O2_SLOPE = 161;
inline constexpr std::uint8_t CAL_EDIT_ROW_O2_OFFSET = 162;

// pH slope and offset units (option list 0 codes; the keyboard's unit choice classes 5 and 6).
inline constexpr std::uint8_t CAL_EDIT_UNIT_MV_PER_PH = 19;
inline constexpr std::uint8_t CAL_EDIT_UNIT_PERCENT = 20;
inline constexpr std::uint8_t CAL_EDIT_UNIT_MV = 21;
inline constexpr std::uint8_t CAL_EDIT_UNIT_PH = 22;

// The edit values of the open popup. Ozone and temperature constants live in
// UiEditCopies.sensor[channel].cal_edit.
struct CalDataEditState {
    std::uint8_t channel;
    std::uint8_t kind;
    float slope;      // pH, CO2: in slope_unit; oxygen, conductivity: as stored
    float offset;     // pH, CO2: in offset_unit; oxygen, conductivity: as stored
    float mv_offset;  // pH page 2
    std::uint8_t slope_unit;
    std::uint8_t offset_unit;
    std::uint8_t page;       // 1 or 2 (analog pH)
    std::uint8_t save_step;  // CAL_CMD_SAVECAL commands answered in this save
    std::uint8_t waiting;    // 1 while a save command's answer is awaited
};
extern CalDataEditState CalDataEdit;

// ---- Rules shared by the load, the save and the validators ------------------------------------

// The page kind of a sensor type on a digital or an analog channel; CAL_EDIT_KIND_NO_ROWS for
// types 19 and above 21.
std::uint8_t CAL_EDIT_PageKind(std::uint8_t sensor_type, bool digital);
// Rows of a page kind: 0-4, the keyboard rows in order (none for kinds without rows).
std::uint8_t CAL_EDIT_RowCount(std::uint8_t kind);
std::uint8_t CAL_EDIT_Row(std::uint8_t kind, std::uint8_t index);
// % of the nominal slope <-> mV/pH (x -59.16 / 100), single precision.
float CAL_EDIT_PercentToSlope(float percent);
float CAL_EDIT_SlopeToPercent(float slope_mv);
// An offset in mV -> pH with zero point z: z - offset / slope; -9999 for a slope of 0 or not
// finite. pH -> mV: (z - pH) x slope.
float CAL_EDIT_OffsetToPh(float offset_mv, float slope_mv, float zero_point);
float CAL_EDIT_PhToOffset(float ph, float slope_mv, float zero_point);
// A value brought into [minimum, maximum]; a NaN counts as below the minimum.
float CAL_EDIT_Clamp(float value, double minimum, double maximum);

// ---- Screen ---------------------------------------------------------------------------------

// The ScreenTable builder: none unless the detected sensor type of CalChannel is 0-3, 5-8, 13 or
// 16; otherwise the popup over opener with the channel as value, loaded.
ScreenWidget* UI_ScreenCalDataEdit_Build(ScreenWidget* opener, std::uint32_t channel);
// Popup (47,27)-(268,212), focus on "Cancel". Result 1.
std::uint32_t UI_ScreenCalDataEdit_Init(ScreenWidget* screen);
// Paging of analog pH, the save chain and its result, the answer wait; the rest to
// GUI_ScreenHandler.
std::uint32_t UI_ScreenCalDataEdit_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// Reads the stored constants of channel into the edit values, builds the page (unless kind 24),
// "Cancel" and "Save", broadcasts EVT_REFRESH.
void UI_ScreenCalDataEdit_Load(ScreenWidget* screen, std::uint8_t channel);
// Icon, labels, units, hidden page keys, the title (also into dynamic text 0xFFFE) and the rows
// of the page kind. Result 1.
std::uint32_t UI_ScreenCalDataEdit_BuildPage(ScreenWidget* screen);
// Rebuilds the popup on page kind (the pH pages). Result none.
void UI_ScreenCalDataEdit_ShowPage(ScreenWidget* screen, std::uint8_t kind);

// Value items (the item's value is its KeyboardRequestTable row).
std::uint32_t UI_ScreenCalDataEdit_EditValue(MenuItemWidget* item);
std::uint32_t UI_ScreenCalDataEdit_OnValue(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenCalDataEdit_ShowValue(MenuItemWidget* item);
// Keys: one level back; the save. Both are ignored while a save runs.
std::uint32_t UI_ScreenCalDataEdit_Cancel(MenuItemWidget* item);
std::uint32_t UI_ScreenCalDataEdit_Save(MenuItemWidget* item);

// ---- Keyboard validators: a KeyboardNote index or UI_KEYBOARD_ACCEPT ---------------------------

// Row 156: type 0 the request's range; others -62.96..-22.0 mV/pH, or 37.18729..106.423256 with
// the chosen unit % (1 above, 2 below).
std::uint16_t UI_Keyboard_CheckPhSlope(KeyboardEditorWidget* editor);
// Row 157: type 0 the request's range; others -125..131 mV, or with the chosen unit pH
// 7 + 125 / s (below: 2) to 7 - 131 / s (above: 1), s the slope edit value in mV/pH; a slope of
// 0 or not finite refuses every pH offset (8).
std::uint16_t UI_Keyboard_CheckPhOffset(KeyboardEditorWidget* editor);
// Row 161: the request's range (1, 2); |v| < 5.1e-5 gives 10.
std::uint16_t UI_Keyboard_CheckO2Slope(KeyboardEditorWidget* editor);

// Test back door: no popup state, no wait.
void UI_ScreenCalDataEdit_Reset_i();

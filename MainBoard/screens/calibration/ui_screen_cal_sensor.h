// SCREEN_CAL_SENSOR (0xA020), "Calibrate Sensor": one row each for the channel, the measurement
// ("Unit"), the method, the one-point adjustment (Slope or Offset) and the Options row that opens
// the calibration settings, and the keys Verify, Edit and Cal. The rows are nested (channel >
// unit > method > adjust and options) so that a refresh of a row reaches the rows that depend on
// it; every choice goes through the screen's drop-down list and into CalSetupRecord (cal_state.h).
// "Cal" lets CAL_Setup_PrepareContext write the set-up into the calibration context and opens the
// screen that carries the calibration out; this screen posts no calibration command.
//
// With no usable channel the Channel row shows the empty text and the rows below it and the
// three keys are hidden, so nothing starts on a channel that is not ready.
//
// Item callbacks take the item and return 1; handlers take (item, event) and return the default
// handler's result unless stated. Threads: application task, inside the UI step, display lock
// held.
#pragma once

#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint32_t PAGE_CAL_SENSOR = 81;

// Widget ids of the screen.
inline constexpr std::uint32_t WID_CAL_LABEL_CHAN = 12436;
inline constexpr std::uint32_t WID_CAL_LABEL_UNIT = 12437;
inline constexpr std::uint32_t WID_CAL_LABEL_METHOD = 12438;
inline constexpr std::uint32_t WID_CAL_LABEL_OPTIONS = 12439;
inline constexpr std::uint32_t WID_CAL_TYPE_NAME = 12440;
inline constexpr std::uint32_t WID_CAL_TEMP_ELEMENT = 12441;
inline constexpr std::uint32_t WID_CAL_CHANNEL_ROW = 12317;
inline constexpr std::uint32_t WID_CAL_UNIT_ROW = 12320;
inline constexpr std::uint32_t WID_CAL_METHOD_ROW = 12323;
inline constexpr std::uint32_t WID_CAL_ADJUST_ROW = 12324;
inline constexpr std::uint32_t WID_CAL_OPTIONS_ROW = 12326;
inline constexpr std::uint32_t WID_CAL_VERIFY_KEY = 12328;
inline constexpr std::uint32_t WID_CAL_EDIT_KEY = 12329;
inline constexpr std::uint32_t WID_CAL_CAL_KEY = 12330;

// The choice records handed to the drop-down list (text ids in RAM; the channel of a channel
// entry is the option-list-13 code of its text).
extern ChoiceListRecord ChannelChoices;
extern ChoiceListRecord UnitChoices;
extern ChoiceListRecord MethodChoices;
extern ChoiceListRecord AdjustChoices;

// Set by the Verify key: 0 = the verification was opened from this screen.
extern std::uint8_t CalVerifyFromElecCal;

// The ScreenTable builder: the screen (layout 81) over opener, its drop-down, the opener's
// navigation items and the widget tree, refreshed breadth first; then defaultsPending = 1. The
// argument is not used.
ScreenWidget* UI_ScreenCalSensor_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, CalChannel 0, page variables 23 = 1, 808 = 10, 251 = 86, 169 = 80, 170 = 15,
// 459 = 80, 460 = 17. Result 1.
std::uint32_t UI_ScreenCalSensor_Init(ScreenWidget* screen);
// on_refresh of the labels 12436-12438: "Chan", "Unit", "Method", shown.
std::uint32_t UI_ScreenCalSensor_RefreshLabel(ElementWidget* label);

// Channel row: the usable channels (digital: ready and not detected as type 11; others: their
// board present), the first shown and made CalChannel, its type and set-up loaded.
std::uint32_t UI_ScreenCalSensor_RefreshChannel(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_OpenChannelList(MenuItemWidget* item);
// EVT_SET_VALUE with another channel: CalChannel, its type and set-up, then the rows below
// refreshed. Returns 0 (rows below unchanged) for a type without calibration settings.
std::uint32_t UI_ScreenCalSensor_OnChannelChosen(WidgetHeader* item, const AppEvent* event);

// Unit row.
std::uint32_t UI_ScreenCalSensor_RefreshUnit(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_OpenUnitList(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_OnUnitChosen(WidgetHeader* item, const AppEvent* event);
// UnitChoices for the sensor type on CalChannel (types without a list keep the previous one).
std::uint32_t UI_ScreenCalSensor_BuildUnitList(std::uint8_t sensor_type);

// Method row.
std::uint32_t UI_ScreenCalSensor_RefreshMethod(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_OpenMethodList(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_OnMethodChosen(WidgetHeader* item, const AppEvent* event);
// MethodChoices for the type and calibration unit code on CalChannel (rows without a rule keep
// the previous list).
std::uint32_t UI_ScreenCalSensor_BuildMethodList(std::uint8_t sensor_type, std::uint8_t unit);

// Adjust row.
std::uint32_t UI_ScreenCalSensor_RefreshAdjust(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_OpenAdjustList(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_OnAdjustChosen(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenCalSensor_BuildAdjustList(std::uint8_t unit);

// Options row: opens SCREEN_CAL_SETTINGS for types with settings; its handler swallows
// EVT_SET_VALUE.
std::uint32_t UI_ScreenCalSensor_RefreshOptions(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_OpenOptions(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_OptionsHandler(WidgetHeader* item, const AppEvent* event);

// Keys. RefreshVerifyKey and RefreshCalKey are also the refresh callbacks of the meter
// calibration screen's keys. Verify posts {EVT_OPEN_SCREEN, SCREEN_CAL_VERIFY, 0, channel}; Edit
// writes the method and measurement codes and opens SCREEN_CAL_DATA_EDIT for the types that have
// one.
std::uint32_t UI_ScreenCalSensor_RefreshVerifyKey(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_OpenVerify(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_RefreshEditKey(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_OpenEdit(MenuItemWidget* item);
std::uint32_t UI_ScreenCalSensor_RefreshCalKey(MenuItemWidget* item);

// The Cal key's action (also run again by the cap-change question with this screen's Cal key):
// writes context bytes 6 (measurement) and 3 (method); an optical O2 2-Point start not yet asked
// opens SCREEN_CAP_CHANGE_QUESTION with c = a UI handle of the Cal key and ends; otherwise the
// set-up goes into the context and {EVT_OPEN_SCREEN, target, 0, sensor type} is posted; a Process
// start sets defaultsPending. Events go into GuiEventQueue (dropped when it is full). Result 1.
std::uint32_t UI_ScreenCalSensor_Start(MenuItemWidget* cal_key);

// SCREEN_SET_POINTS (0xA056, "Set Points"): the set points' measurement, type, limits and
// hysteresis, out-of-range action and relay, with that relay's polarity, delay and hold mode, on
// two pages (layouts 186 and 187) switched by the page keys. It edits the set point edit copy
// (UiEditCopies.setpoints, ui_edit_copy.h) and the relay edit copies (RelaySourceTable slot 16 +
// set point, UiRelayRecords); nothing reaches the parameter store until "Yes" of the save
// question when the screen is left. The relay is chosen through the relay field protocol
// (ui_relay_field.h).
//
// Limits are kept in the base unit of the measurement's unit code and shown scaled to the
// automatic unit prefix (FMT_AutoRangeUnit); entries are scaled back by the prefix chosen in the
// keyboard (FMT_ParseScaled). Stored values that lie outside what the screen allows are
// corrected when a row shows them.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "app_queue.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"

inline constexpr std::uint16_t PAGE_SET_POINTS_1 = 186;
inline constexpr std::uint16_t PAGE_SET_POINTS_2 = 187;
inline constexpr std::uint32_t SETPOINT_PAGE_SWITCH = 1;  // builder argument of the page keys

// The items: page 1 set point, channel, measurement, type, row 4 value, row 5 lower limit; page 2
// out-range, relay, polarity, delay, hysteresis, hold mode (the same ids).
inline constexpr std::uint32_t ITEM_SP_SETPOINT = 12317;
inline constexpr std::uint32_t ITEM_SP_CHANNEL = 12320;
inline constexpr std::uint32_t ITEM_SP_MEASUREMENT = 12321;
inline constexpr std::uint32_t ITEM_SP_TYPE = 12323;
inline constexpr std::uint32_t ITEM_SP_ROW4 = 12326;
inline constexpr std::uint32_t ITEM_SP_ROW5 = 12329;
inline constexpr std::uint32_t ITEM_SP_OUT_RANGE = 12317;
inline constexpr std::uint32_t ITEM_SP_RELAY = 12320;
inline constexpr std::uint32_t ITEM_SP_POLARITY = 12321;
inline constexpr std::uint32_t ITEM_SP_DELAY = 12323;
inline constexpr std::uint32_t ITEM_SP_HYSTERESIS = 12326;
inline constexpr std::uint32_t ITEM_SP_HOLD_MODE = 12329;
inline constexpr std::uint32_t WID_SP_MEASUREMENT_LABEL = 12436;  // "M1" .. "M4"
inline constexpr std::uint32_t WID_SP_TYPE_LABEL = 12437;
inline constexpr std::uint32_t WID_SP_ROW4_LABEL = 12438;
inline constexpr std::uint32_t WID_SP_ROW5_LABEL = 12439;

// Set point types as the screen offers them.
inline constexpr std::uint8_t UI_OPTION_LIST_SETPOINT_TYPES = 241;        // option text by type
inline constexpr std::uint8_t UI_OPTION_LIST_SETPOINT_ROW4_LABELS = 242;  // row 4 label by type
// The reset amount of type 12: 999,900,000 as a float (999,900,032), so an amount at the limit
// stays as it is.
inline constexpr float SETPOINT_RESET_AMOUNT_MAX = 999900000.0f;
inline constexpr float SETPOINT_RESET_AMOUNT_MIN = 1.0f;

// What the screen keeps while it is open (tests read it): the set point shown, its channel (0
// none, 1..channels), its measurement index 0-3 and the page (0: layout 186, 1: layout 187).
struct SetPointScreenState {
    std::uint8_t setpoint;
    std::uint8_t channel;
    std::uint8_t measurement;
    std::uint8_t page;
};
extern SetPointScreenState UiSetPointScreen;

// The keyboard requests of the rows (row 4 and row 5 of page 1; delay and hysteresis of page 2).
extern KeyboardRequest SetPointRow4Request;
extern KeyboardRequest SetPointRow5Request;
extern KeyboardRequest SetPointDelayRequest;
extern KeyboardRequest SetPointHysteresisRequest;

// ScreenTable builder. argument SETPOINT_PAGE_SWITCH with the set point screen as opener (the
// page keys' open event reaches the builder with the top screen as opener): the open screen's
// children are built again for the other page and the open screen is returned, so the UI step
// keeps it on top. Any other argument: the screen from the menu, set point 1 on page 1.
ScreenWidget* UI_ScreenSetPoints_Build(ScreenWidget* opener, std::uint32_t argument);
// Title in path form with "Set Points", field box size 80 x 17, page indicator (page n of 2),
// the key of the other page shown and the key of this page greyed. Result 1.
std::uint32_t UI_ScreenSetPoints_Init(ScreenWidget* screen);
// The page keys (12356, 12357): {EVT_OPEN_SCREEN, 0xA056, 0, SETPOINT_PAGE_SWITCH}. Result 1.
std::uint32_t UI_ScreenSetPoints_OnPageKey(MenuItemWidget* item);

// Page 1 visibility. ShowRows shows the rows the set point uses (row 5 only for Between and
// Outside), the page keys and the page indicator, and refreshes rows 4 and 5. HideRows hides what
// the set point does not use: with no channel the measurement, type and value rows and their
// labels; with a measurement of unit code 0 the type and value rows; with type Off the value
// rows; then empties the value rows' prefix and unit texts and hides the page keys and the page
// indicator (page variables 180, 108, 182 = 255).
void UI_ScreenSetPoints_ShowRows(ScreenWidget* screen);
void UI_ScreenSetPoints_HideRows(ScreenWidget* screen);

// Row 4 of page 1 (on_refresh of 12326): its label, its value for the type (limit, percentage or
// reset amount, corrected into its range and written back) and its keyboard request. Result 1.
std::uint32_t UI_ScreenSetPoints_RefreshValue(MenuItemWidget* item);
// The hysteresis row of page 2 (on_refresh of 12326): limits by the unit and type, a stored value
// outside them reset to 0, the value shown and its keyboard request. Result 1.
std::uint32_t UI_ScreenSetPoints_RefreshHysteresis(MenuItemWidget* item);

// Result callback: a closing EVT_BACK opens the save question over the screen (made the top
// screen) and answers 2; without a change (no question) or for another event the screen closes
// (1).
std::uint32_t UI_ScreenSetPoints_OnClose(ScreenWidget** top, const AppEvent* event);
// "Yes": set points and relays applied (group RELAY_APPLY_GROUP_SETPOINT), the relay driver
// initialised again (a held relay takes its new hold mode), the question's save wait armed.
// Result 1.
std::uint32_t UI_ScreenSetPoints_Save(MenuItemWidget* item);
// "No": the set point and relay edit copies loaded again, then the closing event posted again
// (UI_Item_PostValueEvent), which closes the question and the screen. Result 1.
std::uint32_t UI_ScreenSetPoints_Discard(MenuItemWidget* item);

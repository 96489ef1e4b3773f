// The lifetime indicators of a digital pH sensor on the first channel: the Dynamic Lifetime
// Indicator (DLI, remaining sensor lifetime in days) and the Adaptive Calibration Timer (ACT,
// days until a calibration is advised), as the DLI/ACT popup shows them. The values come from
// the sensor block's float items 9 (hours since the indicators started), 59 (DLI) and 63 (ACT)
// of channel 0, and count only while that channel has a connected digital sensor of type 0.
//
// Two screens show them: SCREEN_DLI_ACT_INFO (layout 2219) lists both indicators with an "info"
// key each, and SCREEN_DLI_ACT (layout 2217) is the popup of one indicator. The popup reads the
// values once, when it opens. Opened over a home screen (a value line, the DLI/ACT key) it closes
// by itself after 30 UI ticks; opened from the list it stays until the user goes back.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint8_t UI_DLI_ACT_DLI = 0;  // the popup's argument: which indicator
inline constexpr std::uint8_t UI_DLI_ACT_ACT = 1;
inline constexpr std::uint16_t UI_DLI_ACT_TEXT_NONE = 0;  // no unit
inline constexpr std::uint16_t PAGE_DLI_ACT = 2217;
inline constexpr std::uint16_t PAGE_DLI_ACT_INFO = 2219;
inline constexpr std::uint32_t WID_DLI_ACT_INFO_DLI = 12382;  // value 0, beside the DLI's name
inline constexpr std::uint32_t WID_DLI_ACT_INFO_ACT = 12383;  // value 1, beside the ACT's name
inline constexpr std::uint32_t WID_DLI_ACT_VALUE = 12482;
inline constexpr std::uint32_t WID_DLI_ACT_UNIT = 12483;
inline constexpr std::uint32_t WID_DLI_ACT_LEFT = 12484;  // "Left"
// EVT_TICKs after which the popup over a home screen closes.
inline constexpr std::uint32_t UI_DLI_ACT_CLOSE_TICKS = 30;

// What the popup shows for one indicator: the value text ("%.0f", locale free; empty with the
// value hidden), its unit text id (0 none), whether "Left" shows, and the message text id.
struct DliActReading {
    char value[8];
    std::uint16_t unit;
    bool left;
    std::uint16_t message;
};

// The reading of indicator (UI_DLI_ACT_DLI or UI_DLI_ACT_ACT) from the values given:
// - no connected digital pH sensor: "----" "days" with the indicator's own message;
// - hours below 24 (the indicators still start up): the whole hours left, "hour"/"hours",
//   "Left", "Initialization ongoing:";
// - DLI not above 0 (a value that is not a number included): "Sensor exchange required" for
//   both indicators, no value and no unit;
// - ACT not above 0 (or not a number): "Sensor calibration required";
// - else the days with "day" (the printed value reads exactly 1) or "days".
// A value whose printed text does not fit shows "----" with no unit.
DliActReading UI_DliAct_Reading(std::uint8_t indicator, bool sensor, float hours, float dli,
                                float act);
// The same from the channel and the data dictionary, read now.
DliActReading UI_DliAct_Read(std::uint8_t indicator);

// ScreenTable builder of SCREEN_DLI_ACT_INFO. Argument 1 (the home screens' keys): navigation
// item 12353 and the title alone; otherwise (the INFO menu) the opener's navigation items, item
// 12354 and the title path. Then the two "info" keys and the back key; EVT_REFRESH.
ScreenWidget* UI_ScreenDliActInfo_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window; page variables 459 = 80, 460 = 17. Result 1.
std::uint32_t UI_ScreenDliActInfo_Init(ScreenWidget* screen);
// An "info" key: {EVT_OPEN_SCREEN, SCREEN_DLI_ACT, 0, the key's value} (dropped when
// GuiEventQueue is full). Result 1.
std::uint32_t UI_ScreenDliActInfo_OpenPage(MenuItemWidget* item);

// ScreenTable builder of SCREEN_DLI_ACT (argument UI_DLI_ACT_DLI or UI_DLI_ACT_ACT; any other
// value counts as the DLI): the popup with the title, the message ("Ch1", the reading's message,
// wrapped), the value, its unit and "Left" as UI_DliAct_Read gives them now.
ScreenWidget* UI_ScreenDliAct_Build(ScreenWidget* opener, std::uint32_t argument);
// EVT_TICK over SCREEN_HOME or SCREEN_HOME_MENU counts; the UI_DLI_ACT_CLOSE_TICKS-th posts
// {EVT_BACK, 1, 3, 0}. Everything else goes to GUI_ScreenHandler. Result as that handler, 1 for
// a tick.
std::uint32_t UI_ScreenDliAct_HandleEvent(WidgetHeader* screen, const AppEvent* event);

// One message of the log (SCREEN_MESSAGE_INFO, layout 2224, popup (47,27)-(268,212)): its source
// and message text, value, date line and status. Opening an active message acknowledges it; the
// popup still shows the status it had ("Alarm" or "Warning"). "Clear" (12469, only for a gone
// message) asks through SCREEN_CLEAR_MESSAGE; "Done" (12506) goes back to the list.
//
// The screen's value is the record number (0-427); a number outside the log builds no screen.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_MESSAGE_INFO = 2224;
inline constexpr std::uint32_t ITEM_MESSAGE_INFO_CLEAR = 12469;
inline constexpr std::uint32_t ITEM_MESSAGE_INFO_DONE = 12506;
inline constexpr std::uint8_t UI_MESSAGE_INFO_ICON_KIND = 3;  // two buttons

// ScreenTable builder, argument the record number: the record's state read first, then the popup
// with its title 1030, "Clear" (text 18, shown only for a gone record) and "Done"; EVT_REFRESH.
ScreenWidget* UI_ScreenMessageInfo_Build(ScreenWidget* opener, std::uint32_t argument);
// Init: the dialog rectangle; source, kind and code; the message line; the value text (none for
// kind 0 codes 13-16); the date line; the status: an active record is acknowledged
// ({ALARM_CMD_ACKNOWLEDGE, the record} to AlarmPostHook) and shows "Alarm" or "Warning", an
// acknowledged one "Acknowledged Alarm" or "Acknowledged Warning", a gone one "Solved"; another
// state leaves the status as it was. The clear request's mode 3. Result 1.
std::uint32_t UI_ScreenMessageInfo_Fill(ScreenWidget* screen);
// "Clear": request {mode 0, the record}, {EVT_OPEN_SCREEN, SCREEN_CLEAR_MESSAGE, 0, the request's
// handle} (dropped when GuiEventQueue is full). Result 1.
std::uint32_t UI_ScreenMessageInfo_Clear(MenuItemWidget* item);

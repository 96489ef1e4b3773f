// The clear question of the message list (SCREEN_CLEAR_MESSAGE, layout 2215, popup (47,27)-
// (268,212)): asks before one solved message (mode 0) or every solved message (mode 1) is
// removed, then waits for the commit that stores the changed log and closes down to
// SCREEN_MESSAGES. The log changes only through AlarmPostHook.
//
// The wait is bounded: 30 EVT_TICKs without a finished commit, or a finished commit that failed,
// end it: the save flag is cleared, the list comes back and the error box says "Settings could
// not be saved.".
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_CLEAR_MESSAGE = 2215;
inline constexpr std::uint32_t ITEM_CLEAR_MESSAGE_YES = 12469;
inline constexpr std::uint32_t ITEM_CLEAR_MESSAGE_NO = 12472;
inline constexpr std::uint16_t MSG_NO_RECORD = 0xFFFF;
inline constexpr std::uint8_t MSG_CLEAR_WAIT_TICKS = 30;

enum MessageClearMode : std::uint8_t {
    MSG_CLEAR_ONE = 0,
    MSG_CLEAR_ALL = 1,
    MSG_CLEAR_NONE = 3,
};

// The one clear request: the mode and the record (0-427; MSG_NO_RECORD for none). Its handle
// is the argument of SCREEN_CLEAR_MESSAGE.
struct MessageClearRequestRecord {
    std::uint8_t mode;
    std::uint16_t record;
};
extern MessageClearRequestRecord MessageClearRequest;
// The UI handle of MessageClearRequest (made again when it was released).
std::uint32_t UI_Messages_ClearRequestHandle();

// ScreenTable builder: argument the request's handle (none: no screen).
ScreenWidget* UI_ScreenClearMessage_Build(ScreenWidget* opener, std::uint32_t argument);
// Popup window; mode 0: "Do you want to clear this message?" and the quoted message line; mode
// 1: "Do you want to clear all messages?"; another mode changes nothing. Result 1.
std::uint32_t UI_ScreenClearMessage_Init(ScreenWidget* screen);
// Yes: {ALARM_CMD_REMOVE_GONE, record} (mode 0) or {ALARM_CMD_CLEAR_HISTORY, 0} (mode 1), then
// the save flag and the 20-tick wait timer. A record outside the log posts nothing. Result 1.
std::uint32_t UI_ScreenClearMessage_Yes(MenuItemWidget* item);
// No: {EVT_BACK, 0xA010, 4, 0}; the request mode becomes 3 either way. Result 1.
std::uint32_t UI_ScreenClearMessage_No(MenuItemWidget* item);
// EVT_WAIT_TIMEOUT: "Save Changes" / "Please wait...". While the save flag is set: a finished
// commit, or the 30th tick, closes down to the list (a full GuiEventQueue: result 0, tried again
// on the next event), with the error box after a failed or unfinished commit. Otherwise
// GUI_ScreenHandler.
std::uint32_t UI_ScreenClearMessage_Handler(WidgetHeader* screen, const AppEvent* event);

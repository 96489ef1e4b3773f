// The message list (SCREEN_MESSAGES, layout 2221, full screen): the message log in display order
// (active, acknowledged, then gone messages, each newest first), five rows a page with a pager.
// A row shows the status icon, the source and message text and the value text; its info key
// opens SCREEN_MESSAGE_INFO with the record's number. "Clear All" (shown while some message of
// the whole list is gone) opens SCREEN_CLEAR_MESSAGE for every gone message; "Memory Full !"
// shows while the log holds 100 messages.
//
// Row icons: row r owns status icon slot 2 + r, bound to the row's icon variable with the icon
// value first and 0 second. An active message blinks through its slot; an acknowledged or gone
// one has its slot hidden, which leaves the icon value steady. Opening a row or "Clear All", and
// closing the screen, stop the blinking (the slots hidden; the icons stay steady).
//
// The log changes only through AlarmPostHook (the info and clear screens); this screen reads the
// display order and rebuilds it whenever the log's change flag is set (checked on EVT_TICK and
// when a screen above it closed).
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "gui_toolkit.h"

inline constexpr std::uint16_t PAGE_MESSAGES = 2221;
inline constexpr std::uint32_t ITEM_MESSAGES_FIRST_ROW = 12289;  // + row: the rows' info keys
inline constexpr std::uint32_t ITEM_MESSAGES_CLEAR_ALL = 12328;
inline constexpr std::uint8_t UI_MESSAGES_ROWS = 5;
inline constexpr std::uint8_t UI_MESSAGES_FIRST_ICON_SLOT = 2;  // + row
inline constexpr std::uint32_t UI_MESSAGES_FULL_COUNT = 100;    // "Memory Full !" from here

// The page variables of one row: source index, kind and code (255 for an empty row), the value
// text, the status icon (MessageIcon), the info key's state (0 shown, 255 hidden), and the line
// the row shows (source name and message text).
struct MessageRowBinding {
    std::uint8_t* source;
    std::uint8_t* kind;
    std::uint8_t* code;
    char16_t* value;
    std::uint8_t* icon;
    std::uint8_t* info;
    char16_t* line;
    std::uint16_t icon_variable;  // the icon variable's number, for its icon slot
};
extern const MessageRowBinding MessageRowBindings[UI_MESSAGES_ROWS];

// ScreenTable builder. Argument 1 (the home screen): navigation item 12353 alone, the title only
// "Messages"; another argument (the INFO menu): the opener's navigation items and 12354, the
// opener's path before "Messages". Then the back key, the paged list with "Clear All" and the
// pager under it; EVT_REFRESH.
ScreenWidget* UI_ScreenMessages_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window; the log's change flag cleared and the display order rebuilt; "Memory Full !";
// slots 2-6 bound to the row icons; the screen's release becomes UI_ScreenMessages_Release; the
// clear request's mode 3. Result 1.
std::uint32_t UI_ScreenMessages_Init(ScreenWidget* screen);
// List refresh: the count; row 0 selected; the first shown index stepped back by a page while it
// is at or past the count; the rows filled. With messages and a clear just confirmed (request
// mode 0 or 1) the focus goes to the first row; with none to navigation item 12353. Result 1.
std::uint32_t UI_ScreenMessages_RefreshList(PagedListWidget* list);
// Row fill: present 0 empties the row (255s, no value, info key and icon hidden, slot hidden);
// 1 shows record [first + row] of the display order (a stored record with an unknown kind,
// code or source shows an empty text for it).
void UI_ScreenMessages_FillRow(PagedListWidget* list, std::uint8_t row, std::uint8_t present);
// Info key of the selected row: {EVT_OPEN_SCREEN, SCREEN_MESSAGE_INFO, 0, record number}
// (dropped when GuiEventQueue is full); the row icons stopped either way. Result 1.
std::uint32_t UI_ScreenMessages_OpenRow(PagedListWidget* list);
// "Clear All": text 1789, shown and enabled while some record of the display order is gone;
// hidden otherwise. Result 1.
std::uint32_t UI_ScreenMessages_RefreshClearAll(MenuItemWidget* item);
// "Clear All" activated: request {mode 1, no record}, {EVT_OPEN_SCREEN, SCREEN_CLEAR_MESSAGE, 0,
// the request's handle}; the row icons stopped either way. Result 1.
std::uint32_t UI_ScreenMessages_ClearAll(MenuItemWidget* item);
// EVT_TICK with the log changed: change flag cleared, display order rebuilt, "Memory Full !",
// EVT_REFRESH to the widgets, the screen drawn; the tick consumed. EVT_BACK (a screen above
// closed): the same without the drawing, then GUI_ScreenHandler. Everything else:
// GUI_ScreenHandler.
std::uint32_t UI_ScreenMessages_Handler(WidgetHeader* screen, const AppEvent* event);
// Slots 2-6 hidden: the blinking stops, the icon variables keep their icon values.
void UI_ScreenMessages_ResetRowIcons();
// The screen's release: the row icons stopped and slots 2-6 unbound, then GUI_ReleaseScreen.
std::uint32_t UI_ScreenMessages_Release(WidgetHeader* screen);

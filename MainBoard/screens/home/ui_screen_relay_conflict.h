// The relay conflict popups: SCREEN_RELAY_CONFLICT (0xA045) asks whether to stop a relay on the
// users that may not share it with the user a relay field wants to put there ("Stop Relay #n on
// <first user>...?"), SCREEN_RELAY_CONFLICT_DETAILS (0xA046) lists all of them, ten a page.
// The conflicting users are those UI_ScreenRelayConflict_FindConflicts left in RelayConflicts
// (ui_relay_users.h); the relay field (ui_relay_field.h) opens the popup.
//
// Answers: "Yes" takes the relay from every present user (UI_Relay_ClearSources(relay, 0)),
// clears the relay's general-alarm mark and returns {EVT_RETURN_RESULT, asking item, "#n",
// relay}, so that the asking field receives the choice again and now takes the relay. "No"
// closes the popup and changes nothing. Nothing here reaches the parameter store: the screens'
// applies do.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_relay_conflict_request.h"
#include "ui_relay_users.h"

inline constexpr std::uint16_t PAGE_RELAY_CONFLICT = 181;
inline constexpr std::uint16_t PAGE_RELAY_CONFLICT_DETAILS = 182;
inline constexpr std::uint32_t ITEM_RELAY_CONFLICT_MORE = 12467;
inline constexpr std::uint32_t ITEM_RELAY_CONFLICT_YES = 12469;
inline constexpr std::uint32_t ITEM_RELAY_CONFLICT_NO = 12472;
inline constexpr std::uint32_t WID_LIST_ELEMENT_FIRST = 12476;  // 25 list elements 12476-12500
inline constexpr std::uint8_t WID_LIST_ELEMENTS = 25;
inline constexpr std::uint8_t UI_MSG_ICON_BUTTONS = 5;    // the popup's row of four buttons
inline constexpr std::uint8_t UI_MSG_ICON_BACK_ONLY = 0;  // details: the back key only
inline constexpr std::uint8_t UI_MSG_ICON_PAGED = 1;      // details: page keys, indicator, back

// ScreenTable builder of 0xA045: argument is the request's handle (none or released: no
// screen), the popup's value, given back when it closes. A popup over opener with "Yes" and
// "No", and "More" with "..." after the first user when two or more users conflict.
ScreenWidget* UI_ScreenRelayConflict_Build(ScreenWidget* opener, std::uint32_t argument);
// Window (47,27)-(268,212), popup; the 25 list elements hidden and emptied; page variables 154
// (the name of the relay of the request the screen's value is the handle of), 312 (first
// conflicting user's name); icon element 12426 in state 5. Result 1.
std::uint32_t UI_ScreenRelayConflict_Init(ScreenWidget* screen);
// "Yes" (item 12469): see the file comment. With a full GuiEventQueue nothing changes (the
// answer could not reach the field), so the user can press again. Result 1.
std::uint32_t UI_ScreenRelayConflict_OnYes(MenuItemWidget* item);
// "No" (item 12472): page variables 169 and 170 back to 80 and 15, RelayConflicts emptied,
// {EVT_BACK, 1, 3, 0}. Result 1.
std::uint32_t UI_ScreenRelayConflict_OnNo(MenuItemWidget* item);
// "More" (item 12467): {EVT_OPEN_SCREEN, 0xA046, 0, 0}. Result 1.
std::uint32_t UI_ScreenRelayConflict_OnMore(MenuItemWidget* item);

// ScreenTable builder of 0xA046 (argument unused): a popup over the conflict popup listing the
// conflicting users ten a page; page keys and the page indicator with eleven users or more.
ScreenWidget* UI_ScreenRelayConflictDetails_Build(ScreenWidget* opener, std::uint32_t argument);
// Window, popup, list elements hidden, scroll record {10, 0, users}, rows filled. Result 1.
std::uint32_t UI_ScreenRelayConflictDetails_Init(ScreenWidget* screen);
// EVT_PAGE_DOWN: ten rows on while rows remain; EVT_PAGE_UP: ten back while not on the first
// page; the rows are filled again after either. Other events: GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenRelayConflictDetails_Handler(WidgetHeader* screen, const AppEvent* event);
// Icon element 12426 back in state 5 (the popup below shows its buttons again), then the
// screen's slot back to its pool. Result 1.
std::uint32_t UI_ScreenRelayConflictDetails_Release(WidgetHeader* screen);
// The ten row texts of the details page (page variables 58, 59, 76, 79, 82 on the left, 72, 74,
// 77, 80, 83 on the right), for UI_Relay_FillSourceTexts.
extern char16_t* const RelayConflictRowTexts[UI_RELAY_CONFLICT_PAGE_ROWS];

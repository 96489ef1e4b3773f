// The menu screens: CONFIG (SCREEN_CONFIG_MENU), CAL (SCREEN_CAL_MENU) and INFO (SCREEN_INFO_MENU)
// on layout 2828 with a pager, and the Measurement menu inside CONFIG (SCREEN_MEASURE_MENU) on
// layout 2830 without one. Each shows its table of ui_menus.h as a paged list of five rows.
//
// Threads: application task, inside the UI step (display lock held).
#pragma once

#include <cstdint>

#include "gui_screen.h"
#include "gui_toolkit.h"
#include "ui_screen_helpers.h"

inline constexpr std::uint8_t UI_MENU_ROWS_PER_PAGE = 5;
// Page variable 807 (the first path label, text 3685 + value) of each menu.
inline constexpr std::uint8_t UI_MENU_PATH_CONFIG = 1;
inline constexpr std::uint8_t UI_MENU_PATH_CAL = 9;
inline constexpr std::uint8_t UI_MENU_PATH_QDX = 11;
inline constexpr std::uint8_t UI_MENU_PATH_INFO = 52;

// The ScreenTable builders. CONFIG, CAL and INFO: the screen (its init runs first), the home key
// 12353 (UI_Item_OnGoHomeMenu), the paged list (initial row count 21, 5 and 0), the back key
// 12332, a pager under the list, then EVT_REFRESH fills the rows. Measurement: the row kinds
// first, then the screen in the full window, the opener's navigation items, item 12354 going
// back, the paged list (initial row count 4, activation UI_ScreenMeasureMenu_ActivateRow), the
// back key and EVT_REFRESH. The argument is not used.
ScreenWidget* UI_ScreenConfigMenu_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenCalMenu_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenInfoMenu_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenMeasureMenu_Build(ScreenWidget* opener, std::uint32_t argument);

// Init callbacks (inside GUI_CreateScreen, before the list exists): the full window, page
// variable 705 = 0 (one path element), 807 = the menu's path label (INFO: "QDX" when some channel
// is digital, else "INFO"), then the menu's kind updater. CONFIG then reloads every menu edit copy
// (UI_EditCopy_LoadAll): edits left unsaved on an earlier visit are dropped. Result 1.
std::uint32_t UI_ScreenConfigMenu_Init(ScreenWidget* screen);
std::uint32_t UI_ScreenCalMenu_Init(ScreenWidget* screen);
std::uint32_t UI_ScreenInfoMenu_Init(ScreenWidget* screen);

// The Measurement list's activation: the row kinds again, the rows refilled from the visible
// records, then UI_List_ActivateRow. Result: UI_List_ActivateRow's.
std::uint32_t UI_ScreenMeasureMenu_ActivateRow(PagedListWidget* list);

// The menus' row fill: UI_List_SetRowState on the list's row variables, and the shown row's entry
// text (record 2832 + selector) into its text variable (emptied for a hidden row). Row 0 also
// sets what the menu layout's soft-key bar shows: the page (403), the page count (404) and its
// "more" key (1066: 0xFF hidden with one page).
void UI_Menus_SetRowState(PagedListWidget* list, std::uint8_t row, std::uint8_t state);

// The row variables and the pager of the paged menus, for other lists drawn on the menu layouts
// (the favourites): a list with these row variables gets its row texts from UI_Menus_SetRowState.
const MenuRowVariables* UI_Menus_RowVariables();
const PagerLayout& UI_Menus_Pager();

// The widget side of the parameter setting value rows. A page creates a row with
// GUI_CreateItem(parent, value code, descriptor, UI_ScreenParamSetting_EditValue,
// UI_ScreenParamSetting_StoreValue, UI_ScreenParamSetting_RefreshValue); a pressure row has its
// unit element (12443, 12447, 12481 or 12482) on the same screen. The row edits the current
// channel's edit copy (UiParamValueChannel, set by the parameter setting screen) through the
// keyboard request of its code in KeyboardRequestTable.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"

// The channel whose edit copy the rows show and store (0 or 1).
extern std::uint8_t UiParamValueChannel;

// on_refresh: the row's text (and its unit elements) from the edit copy. Returns 1.
std::uint32_t UI_ScreenParamSetting_RefreshValue(MenuItemWidget* item);
// on_activate: rewrites the code's request (target, text buffer, unit, prefix, unit group and the
// range where the row sets it) and posts {EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, request}; nothing
// when GuiEventQueue is full. Returns 1.
std::uint32_t UI_ScreenParamSetting_EditValue(MenuItemWidget* item);
// handler: EVT_SET_VALUE stores the accepted entry (UI_ParamValue_Store), refreshes the row and
// redraws the screen; every other event goes to GUI_ItemHandler.
std::uint32_t UI_ScreenParamSetting_StoreValue(WidgetHeader* widget, const AppEvent* event);

// The Display Mode screen (SCREEN_DISPLAY_MODE, layout 122): whether the measurement screens show
// one channel with four value lines or two channels with two lines each. The choice goes into
// the edit copy of the DisplayLayout (UiEditCopies.layout); leaving with "Save Changes ?" answered
// Yes stores the layout (81, 82, 86), points the home screens' line cursors at the first line of
// each channel when the mode changed, and republishes the eight measurement names of the display
// lines. On a one-channel instrument the mode row does not open.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_DISPLAY_MODE = 122;
inline constexpr std::uint32_t WID_DISPLAY_MODE_ROW = 12317;
inline constexpr std::uint32_t WID_DISPLAY_MODE_LABEL = 12436;

// The ScreenTable builder: the opener's navigation items (the path key 12354 back to the
// favourites page when that opened it), the label, the mode row, the back key, the drop-down.
ScreenWidget* UI_ScreenDisplayMode_Build(ScreenWidget* opener, std::uint32_t argument);
std::uint32_t UI_ScreenDisplayMode_Init(ScreenWidget* screen);
// Result callback: "Save Changes ?" when touched (result 2), else closes (1).
std::uint32_t UI_ScreenDisplayMode_AskSave(ScreenWidget** top, const AppEvent* event);
// Yes: a changed mode resets the upper line cursor to 0 and the lower one to 4; the edit layout
// becomes live and is stored; the names go into DisplayLineTable; SettingsDirty, an all-zero
// event into HoldUpdateQueue, the save wait. Result 1.
std::uint32_t UI_ScreenDisplayMode_Save(MenuItemWidget* item);
// No: the live layout back into the edit copy, then the closing event passed on.
std::uint32_t UI_ScreenDisplayMode_Discard(MenuItemWidget* item);
std::uint32_t UI_ScreenDisplayMode_RefreshLabel(ElementWidget* label);
std::uint32_t UI_ScreenDisplayMode_RefreshMode(MenuItemWidget* item);
// Nothing on a one-channel instrument; otherwise the drop-down with "1-Channel", "2-Channel".
std::uint32_t UI_ScreenDisplayMode_ChooseMode(MenuItemWidget* item);
// EVT_SET_VALUE {c index}: the edit mode 0 or 1, then the row shows it.
std::uint32_t UI_ScreenDisplayMode_OnModeChosen(WidgetHeader* widget, const AppEvent* event);

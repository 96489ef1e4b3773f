// The Temperature Source screen (SCREEN_TEMP_SOURCE, layout 164): for each channel with an analog
// sensor, where its temperature comes from ("Auto", "Pt100", "Pt1000", "NTC22K", "Fixed" with a
// value entered on the keyboard, or "Other Channel"). Edits go into the edit copy
// (UiEditCopies.temp_sources); leaving with "Save Changes ?" answered Yes writes the table into the
// live settings, the data dictionary and parameters 144 and 145.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"

inline constexpr std::uint16_t PAGE_TEMP_SOURCE = 164;
inline constexpr std::uint32_t WID_TEMP_CHANNEL = 12317;
inline constexpr std::uint32_t WID_TEMP_SOURCE = 12320;
inline constexpr std::uint32_t WID_TEMP_FIXED = 12323;
inline constexpr std::uint32_t WID_TEMP_UNIT = 12438;
inline constexpr std::uint8_t UI_TEMP_SOURCES = 6;  // codes 0-5, the choice list's order

// The channels offered (analog channels, in channel order) and the screen's position in them.
struct TempSourceScreenState {
    std::uint8_t count;
    std::uint8_t channels[2];
    std::uint16_t texts[2];  // option list 13: the channels' labels
    std::uint8_t position;
    KeyboardRequest fixed_request;  // the fixed value's entry, -40 to 200 degrees Celsius
};
extern TempSourceScreenState UiTempSource;

// The ScreenTable builder: the analog channels collected, the labels, the three rows, the unit
// element, the drop-down and the back key.
ScreenWidget* UI_ScreenTempSource_Build(ScreenWidget* opener, std::uint32_t argument);
std::uint32_t UI_ScreenTempSource_Init(ScreenWidget* screen);
// Result callback: "Save Changes ?" when touched (result 2), else closes (1).
std::uint32_t UI_ScreenTempSource_AskSave(ScreenWidget** top, const AppEvent* event);
// Yes: the edit table becomes live; per channel the new source goes into configuration byte item
// 0, and a change to "Auto" clears sensor byte item 10 (the element class found); parameters 144
// and 145 stored; SettingsDirty and the save wait. Result 1.
std::uint32_t UI_ScreenTempSource_Apply(MenuItemWidget* item);
// No: the live table back into the edit copy, then the closing event passed on.
std::uint32_t UI_ScreenTempSource_Discard(MenuItemWidget* item);

std::uint32_t UI_ScreenTempSource_RefreshChannel(MenuItemWidget* item);
std::uint32_t UI_ScreenTempSource_ChooseChannel(MenuItemWidget* item);
std::uint32_t UI_ScreenTempSource_OnChannelChosen(WidgetHeader* widget, const AppEvent* event);
// The list: the five element sources and, on a two-channel instrument, "Other Channel" while the
// other channel does not take its temperature from this one.
std::uint32_t UI_ScreenTempSource_RefreshSource(MenuItemWidget* item);
std::uint32_t UI_ScreenTempSource_ChooseSource(MenuItemWidget* item);
std::uint32_t UI_ScreenTempSource_OnSourceChosen(WidgetHeader* widget, const AppEvent* event);
// Shown with "°C" only for the source "Fixed"; hidden (255) with the unit otherwise.
std::uint32_t UI_ScreenTempSource_RefreshFixed(MenuItemWidget* item);
std::uint32_t UI_ScreenTempSource_EditFixed(MenuItemWidget* item);
// EVT_SET_VALUE: the keyboard's number into the channel's fixed temperature; not passed on.
std::uint32_t UI_ScreenTempSource_OnFixedEntered(WidgetHeader* widget, const AppEvent* event);

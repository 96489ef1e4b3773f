// Custom key set-up (SCREEN_CUSTOM_KEY 0xA093, layout 115) and the trend choice the key's
// "Trend" function opens (SCREEN_TREND_CHOICE 0xA094, layout 2222).
//
// The set-up edits UiEditCopies.custom_key among the functions of option list 40 the instrument
// can offer: "FAV", "Lock Screen", "Trend", "Messages", "Info", then "Data Log" only while the
// output mode is the data log and "PID" only while the PID controller is in manual mode. Leaving
// after a change asks "Save Changes ?": Yes sets the live function, page variable 319 and
// parameter 369 and waits for the parameter store; No takes parameter 369 back into all three.
//
// The trend choice shows one button (12382 + k) per home menu value line k that has a
// measurement; a button opens that line's trend as the home menu screen's trend key does.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_CUSTOM_KEY = 115;
inline constexpr std::uint16_t PAGE_TREND_CHOICE = 2222;
inline constexpr std::uint32_t WID_CUSTOM_KEY_FUNCTION = 12317;
inline constexpr std::uint32_t WID_TREND_CHOICE_FIRST = 12382;   // 12382-12385: lines 1-4
inline constexpr std::uint16_t UI_TREND_CHOICE_STATE_VAR = 560;  // 560-563: 0 shown, 255 hidden

inline constexpr std::uint8_t UI_CUSTOM_KEY_OPTION_LIST = 40;
inline constexpr std::size_t UI_CUSTOM_KEY_CHOICES = 7;

// The set-up's drop-down texts (option list 40 texts), built when the screen opens.
struct CustomKeyChoices {
    std::uint16_t text_ids[UI_CUSTOM_KEY_CHOICES];
    std::uint8_t count;
};
extern CustomKeyChoices UiCustomKeyChoices;

ScreenWidget* UI_ScreenCustomKey_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, the path variables of "Custom Key Setup", the choice list; an edit value that is
// not offered ("Data Log", "PID") becomes "FAV". Result 1.
std::uint32_t UI_ScreenCustomKey_Init(ScreenWidget* screen);
// Result callback: "Save Changes ?" when touched (2), else closes (1).
std::uint32_t UI_ScreenCustomKey_OnClose(ScreenWidget** top, const AppEvent* event);
std::uint32_t UI_ScreenCustomKey_ApplyChanges(MenuItemWidget* item);
std::uint32_t UI_ScreenCustomKey_DiscardChanges(MenuItemWidget* item);
std::uint32_t UI_ScreenCustomKey_OnChoice(MenuItemWidget* item);
// EVT_SET_VALUE: the edit value := the option list 40 code of the chosen text (0 when not in it).
std::uint32_t UI_ScreenCustomKey_ChoiceHandler(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenCustomKey_RefreshChoice(MenuItemWidget* item);

// argument: the id of the home menu screen it was opened from (its value too).
ScreenWidget* UI_ScreenTrendChoice_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, one path element "Trend", the display lines refreshed. Result 1.
std::uint32_t UI_ScreenTrendChoice_Init(ScreenWidget* screen);
// Button 12382 + k: the home menu screen's trend key 4153 + k run. Result of that key; 0 when
// the home menu screen or its key is not found.
std::uint32_t UI_ScreenTrendChoice_OnButton(MenuItemWidget* item);
// EVT_BACK: the home menu screen's value fields 4121-4124 updated from their lines; then every
// event to GUI_ScreenHandler.
std::uint32_t UI_ScreenTrendChoice_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// 1 when home menu value line k (0-3) shows a measurement (an active entry with a unit).
bool UI_ScreenTrendChoice_LineHasSource(std::uint8_t k);

// The measurement screens' own layer: SCREEN_HOME (0xA002) and SCREEN_HOME_MENU (0xA001) share one
// event handler; this file gives them their init callbacks, the channel stepping of the value
// area, the channel tags' fill and the callback of every key. The builders, value fields, tags and
// icons are the toolkit's (ui_screen_home.h); UI_ScreenHome_RegisterKeys hands these callbacks to
// them.
//
// Line cursors: UiHomeLines.first_line (upper) and .second_panel_line (lower), each channel x 4.
// The display mode is UiHomeLines.display_mode (0 one channel, 1 two channels). A channel is
// present while it is below the topology's ChannelCount.
//
// Threads: application task, inside the UI step (display lock held). Every callback posts with
// APP_QUEUE_TryPut, so a full GuiEventQueue drops the event; nothing blocks.
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "gui_toolkit.h"

// Screen handler of both screens. EVT_TICK: the PID line binding and the refresh of every display
// line, c := the line table's first line number 0, the icons, then GUI_ScreenHandler; a pending
// layout reload request is consumed by loading the screen's page again. EVT_BACK: the screen is
// released and built again by its own builder (same opener), made the top screen and drawn, and
// CONFIG_CHANGED goes into ControllerConfigQueue (APP_QUEUE_Put). EVT_MEA_UNITS_CHANGED: the same
// rebuild without CONFIG_CHANGED. Those two return 1; every other event GUI_ScreenHandler's
// result. The old screen is never touched after its release. Also known as UI_ScreenHome_Handler.
std::uint32_t UI_ScreenHome_HandleEvent(WidgetHeader* screen, const AppEvent* event);

// Init callbacks (window, layout and page variables, display lines, line order, icons). Result 1.
std::uint32_t UI_ScreenHome_Init(ScreenWidget* screen);
std::uint32_t UI_ScreenHomeMenu_Init(ScreenWidget* screen);

// Fills a channel tag (4137 the upper half, 4138 the lower) from its channel's label; the tag
// does not blink. In display modes other than 0 and 1 the tag is left unchanged.
void UI_ScreenHome_FillChannelTag(TagWidget* tag);

// Steps cursor to the previous / next present channel (wrapping). Result: the new first display
// line's number, or UI_HOME_NO_STEP when the cursor did not change, no channel other than the
// current one is present, or the display mode is neither 0 nor 1. The walk tries each channel
// once, so it ends also when no channel is present.
inline constexpr std::uint32_t UI_HOME_NO_STEP = 0xFFFFFFFF;
std::uint32_t UI_ScreenHome_StepChannelBack(std::uint8_t* cursor);
std::uint32_t UI_ScreenHome_StepChannelForward(std::uint8_t* cursor);

// Channel keys of the upper (4113, 4114) and lower (4143, 4144) halves: step the cursor; when it
// moved, EVT_TAG_REFRESH {0, first line, last line} and EVT_REFRESH go to the item's screen, and
// the screen is drawn again. Result 1.
std::uint32_t UI_ScreenHome_OnUpperPrev(MenuItemWidget* item);
std::uint32_t UI_ScreenHome_OnUpperNext(MenuItemWidget* item);
std::uint32_t UI_ScreenHome_OnLowerPrev(MenuItemWidget* item);
std::uint32_t UI_ScreenHome_OnLowerNext(MenuItemWidget* item);

// Menu key (4120, 4119 of SCREEN_HOME): by the stored protection mode (UI_Login_ProtectionMode),
// 0 logs in the anonymous user and applies its rights (no overlay), 1 sets the access question's
// builder as the overlay of SCREEN_HOME_MENU, 2 the login's (both taken from the screen table by
// id; a mode whose access screen has no builder opens nothing), any other mode leaves it; then
// {EVT_OPEN_SCREEN, SCREEN_HOME_MENU, 0, 0} and the icons reset. Result 1.
std::uint32_t UI_ScreenHome_OnMenuKey(MenuItemWidget* item);
// Messages key: {EVT_OPEN_SCREEN, SCREEN_MESSAGES, 0, 1}; icons reset. Also the trend screens'.
std::uint32_t UI_ScreenHome_OpenMessages(MenuItemWidget* item);
// DLI/ACT key (4116 of SCREEN_HOME): {EVT_OPEN_SCREEN, SCREEN_DLI_ACT_INFO, 0, 1}; icons reset.
std::uint32_t UI_ScreenHome_OpenDliActInfo(MenuItemWidget* item);

// Keys of SCREEN_HOME_MENU. CONFIG and INFO open their menu when one of its rows is visible,
// else the no-access message box; CAL the same, except that a captured point of a background
// calibration (CalRunState 2) reopens the screen of the first channel in digital mode whose
// calibration runs (TDL: SCREEN_TDL_CAL, pH/ORP: SCREEN_CAL_WIZARD), else SCREEN_CAL_PROCEDURE.
// Icons reset after each. Result 1.
std::uint32_t UI_ScreenHomeMenu_OnConfigKey(MenuItemWidget* item);
std::uint32_t UI_ScreenHomeMenu_OnCalKey(MenuItemWidget* item);
std::uint32_t UI_ScreenHomeMenu_OnInfoKey(MenuItemWidget* item);
// The INFO item's handler: keeps page variable 587 at 1 while no channel is digital, 0 otherwise
// (a change asks for a redraw), then GUI_ItemHandler.
std::uint32_t UI_ScreenHomeMenu_InfoKeyHandler(WidgetHeader* item, const AppEvent* event);
// Exit key (4115) and the custom key's "Lock Screen": {EVT_BACK, SCREEN_HOME, 4, 0}, the user
// logged out (UiLogin {0, anonymous}), icons reset. Result 1.
std::uint32_t UI_ScreenHomeMenu_OnExit(MenuItemWidget* item);
// Trend key of value line k (items 4153-4156; the trend choice screen's buttons too): nothing
// when field 4121 + k is hidden; else the line by display mode and cursor becomes the trend line
// (UiHomeLines.trend_line, position in UiHomeTrendPosition), its name the trend title, its
// settings loaded, and SCREEN_TREND opens. Result 1.
std::uint32_t UI_ScreenHomeMenu_OnTrendLine(MenuItemWidget* item);
extern std::uint8_t UiHomeTrendPosition;

// Custom key (4117) by the custom key's function (CustomKeyFunction, parameter 369): 0 "FAV",
// 1 "Lock Screen", 2 "Trend", 3 "Messages", 4 "Data Log", 5 "PID" (toggles page variable 780 and
// draws), 6 "Info"; other values nothing. Result 1.
std::uint32_t UI_ScreenHomeMenu_OnCustomKey(MenuItemWidget* item);
// The custom key's refresh: "Data Log" while the output mode is not CSV, or "PID" while the
// controller is not manual, falls back to "FAV": function, edit value, page variable 319 and
// parameter 369 := 0, SettingsDirty set. Result 1.
std::uint32_t UI_ScreenHomeMenu_RefreshCustomKey(MenuItemWidget* item);

// Hands the handler, inits and item callbacks of this file to the toolkit's builders.
void UI_ScreenHome_RegisterKeys();

// Test back door: the channel presence rule (none: below the topology's ChannelCount).
using HomeChannelPresentFn = bool (*)(std::uint8_t channel);
void UI_ScreenHome_SetPresence_i(HomeChannelPresentFn present);

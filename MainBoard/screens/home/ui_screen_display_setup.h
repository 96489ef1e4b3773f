// The Display set-up screen (SCREEN_DISPLAY_SETUP, layout 123): the instrument tag shown on the
// display, what the backlight does after the light time ("Auto Off" or "Auto Dim"), the light
// time in minutes and the full and dimmed brightness levels (1-32, shown as 3.125-100 %).
//
// The rows edit UiEditCopies.display; while the screen is shown the application core drives the
// backlight from the edited maximum brightness. Leaving asks "Save Changes ?": Yes stores the
// record (parameters 330-334) and waits for the parameter store, No takes the stored record
// back, Cancel stays with the edits.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "gui_toolkit.h"
#include "ui_keyboard.h"

inline constexpr std::uint16_t PAGE_DISPLAY_SETUP = 123;

inline constexpr std::uint32_t WID_DISPLAY_TAG = 12327;
inline constexpr std::uint32_t WID_DISPLAY_BACKLIGHT = 12320;
inline constexpr std::uint32_t WID_DISPLAY_LIGHT_TIME = 12323;
inline constexpr std::uint32_t WID_DISPLAY_MAX = 12364;
inline constexpr std::uint32_t WID_DISPLAY_DIM = 12365;
// The editors' decrement and increment keys.
inline constexpr std::uint32_t WID_DISPLAY_MAX_MINUS = 12344;
inline constexpr std::uint32_t WID_DISPLAY_MAX_PLUS = 12345;
inline constexpr std::uint32_t WID_DISPLAY_DIM_MINUS = 12346;
inline constexpr std::uint32_t WID_DISPLAY_DIM_PLUS = 12347;

// One brightness level in per cent; the editors run from one level to 32.
inline constexpr float UI_DISPLAY_PERCENT_PER_LEVEL = 3.125F;
inline constexpr std::uint32_t UI_DISPLAY_LEVEL_MAX = 32;
inline constexpr std::uint8_t UI_DISPLAY_TAG_CHARS = 12;
inline constexpr std::uint32_t UI_DISPLAY_LIGHT_TIME_MAX = 60;  // minutes

// The keyboard requests the rows open (kept for the keyboard and tests).
struct DisplaySetupState {
    KeyboardRequest tag_request;
    KeyboardRequest time_request;
};
extern DisplaySetupState UiDisplaySetup;

// The ScreenTable builder: the opener's navigation items, the path key, the three rows, the back
// key, the drop-down and the two brightness editors; then EVT_REFRESH.
ScreenWidget* UI_ScreenDisplaySetup_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window and the page variables of the "Display Setup" path. Result 1.
std::uint32_t UI_ScreenDisplaySetup_Init(ScreenWidget* screen);
// Result callback: "Save Changes ?" when the screen was touched (result 2), else closes (1).
std::uint32_t UI_ScreenDisplaySetup_OnLeave(ScreenWidget** top, const AppEvent* event);
// Yes: the edit copy becomes the stored record, parameters 330-334 are written, an all-zero
// event goes into HoldUpdateQueue and the save wait starts. Result 1.
std::uint32_t UI_ScreenDisplaySetup_ApplyChanges(MenuItemWidget* item);
// No: the stored record back into the edit copy, then the pending navigation.
std::uint32_t UI_ScreenDisplaySetup_DiscardChanges(MenuItemWidget* item);

// Tag row: the text keyboard (12 characters); the entry, narrowed to ASCII, becomes the edited
// tag (byte 13 stays the terminator).
std::uint32_t UI_ScreenDisplaySetup_EditTag(MenuItemWidget* item);
std::uint32_t UI_ScreenDisplaySetup_StoreTag(WidgetHeader* widget, const AppEvent* event);
// Backlight row: the drop-down with "Auto Off" and "Auto Dim"; the chosen text sets the mode.
std::uint32_t UI_ScreenDisplaySetup_OpenBacklightChoice(MenuItemWidget* item);
std::uint32_t UI_ScreenDisplaySetup_StoreBacklight(WidgetHeader* widget, const AppEvent* event);
// Light time row: the number keyboard (0-60 minutes); the entry is shown and stored rounded to
// whole minutes.
std::uint32_t UI_ScreenDisplaySetup_EditLightTime(MenuItemWidget* item);
std::uint32_t UI_ScreenDisplaySetup_StoreLightTime(WidgetHeader* widget, const AppEvent* event);
// Editor change callbacks: the nearest level to the value (1-32) into the edited maximum or
// dimmed brightness.
void UI_ScreenDisplaySetup_OnMaxChanged(NumberEditWidget* editor);
void UI_ScreenDisplaySetup_OnDimChanged(NumberEditWidget* editor);
// The level nearest to a per-cent value, 1-32.
std::uint32_t UI_ScreenDisplaySetup_LevelOf(float percent);

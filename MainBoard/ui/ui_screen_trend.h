// The trend screens: SCREEN_TREND (the trend of one display line with navigation items),
// SCREEN_TREND_VIEW (the same graph without navigation, a home view) and SCREEN_TREND_SETUP (the
// popup that picks the period and an automatic or individual scale for the line). Also the login
// state that the trend screens change and the measurement screens' own layer gives its meaning.
//
// Threads: application task, inside the UI step (display lock held).
#pragma once

#include <cstdint>

#include <cstddef>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_keyboard.h"

// Login state: the logged-in byte and the current user (UI_USER_ANONYMOUS when nobody is).
inline constexpr std::uint8_t UI_USER_ANONYMOUS = 4;
struct UiLoginState {
    std::uint8_t logged_in;
    std::uint8_t user;
};
extern UiLoginState UiLogin;
// The protection mode that guards the menus: the one of the live user table (parameter 336, read
// from the store at start-up, replaced when user management saves or the users are reset), so
// the menu keys always follow the stored setting. 0 none, 1 access question, 2 login; any other
// value is returned as it is.
std::uint8_t UI_Login_ProtectionMode();
// Applies user's rights through the registered screen callback (nothing without one).
void UI_ScreenLogin_ApplyRights(std::uint32_t user);

// Items of the set-up popup.
inline constexpr std::uint32_t WID_TREND_PERIOD = 12463;
inline constexpr std::uint32_t WID_TREND_SCALE = 12464;
inline constexpr std::uint32_t WID_TREND_MAXIMUM = 12465;
inline constexpr std::uint32_t WID_TREND_MINIMUM = 12466;
inline constexpr std::uint32_t WID_TREND_SETUP_BACK = 12506;
inline constexpr std::uint16_t TEXT_TREND_INDIVIDUAL = TEXT_ID_TREND_SCALE_INDIVIDUAL;
inline constexpr std::uint16_t TEXT_TREND_DEFAULT = TEXT_ID_TREND_SCALE_DEFAULT;
inline constexpr std::uint16_t TEXT_TREND_HOUR = TEXT_ID_TREND_PERIOD_HOUR;
inline constexpr std::uint16_t TEXT_TREND_DAY = TEXT_ID_TREND_PERIOD_DAY;

// The trend screens' header text: the shown line's name, written by whoever opens the trend (the
// home menu's value lines); both inits copy it into page variable 785.
inline constexpr std::size_t UI_TREND_TITLE_UNITS = 24;
extern char16_t UiTrendTitle[UI_TREND_TITLE_UNITS];

// The ScreenTable builders of the three screens.
ScreenWidget* UI_ScreenTrend_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenTrendView_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenTrendSetup_Build(ScreenWidget* opener, std::uint32_t argument);
std::uint32_t UI_ScreenTrend_Init(ScreenWidget* screen);
std::uint32_t UI_ScreenTrendView_Init(ScreenWidget* screen);
std::uint32_t UI_ScreenTrendSetup_Init(ScreenWidget* screen);
// EVT_TICK: a change of the shown line loads its settings and rescales the chart; then the
// display lines and icons. EVT_BACK from the set-up stores the current settings into the line;
// EVT_BACK naming SCREEN_TREND asks for a rebuild (EVT_MEA_UNITS_CHANGED), which builds the screen
// again with the same opener. Result 1.
std::uint32_t UI_ScreenTrend_Handler(WidgetHeader* screen, const AppEvent* event);
// Item 4115: opens the view, logs the user out and resets the icons.
std::uint32_t UI_ScreenTrend_OnView(MenuItemWidget* item);
// Item 4120: opens the set-up.
std::uint32_t UI_ScreenTrend_OnSetup(MenuItemWidget* item);
// Item 4120 of the view: back to the trend by the protection mode.
std::uint32_t UI_ScreenTrendView_OnMenu(MenuItemWidget* item);
// Period and scale items: open the set-up's drop-down with {1852 "1 h", 1853 "1 day"} or {1851
// "default", 1850 "individual"}, preselected on the item's current text.
std::uint32_t UI_ScreenTrendSetup_OnPeriod(MenuItemWidget* item);
std::uint32_t UI_ScreenTrendSetup_OnScale(MenuItemWidget* item);
// The scale item shows 1850 when the scale is manual, else 1851.
std::uint32_t UI_ScreenTrendSetup_ScaleRefresh(MenuItemWidget* item);
// Maximum and minimum rows: with the automatic scale the label (element 12476 / 12477) and the
// item are hidden and the item's text is empty; with the manual scale the limit, auto-ranged into
// a prefix (none for the units the trend shows without one), is written with 4 decimals below
// 10, 3 below 100, 2 below 1000, 1 below 10000, else 0, followed by the prefix and unit texts;
// the number and the prefix also become the keyboard's initial entry (UiTrendEntryText/Prefix).
std::uint32_t UI_ScreenTrendSetup_MaxRefresh(MenuItemWidget* item);
std::uint32_t UI_ScreenTrendSetup_MinRefresh(MenuItemWidget* item);
// Maximum and minimum items: open SCREEN_KEYBOARD for a number in the line's unit, limited to the
// unit's entry range and kept at least one scale step (UI_Trend_ScaleStep) away from the other
// limit: the maximum lies in [minimum + step, upper], the minimum in [lower, maximum - step].
std::uint32_t UI_ScreenTrendSetup_OnMax(MenuItemWidget* item);
std::uint32_t UI_ScreenTrendSetup_OnMin(MenuItemWidget* item);
// The keyboard request of the last OnMax / OnMin (tests read it).
const KeyboardRequest& UI_ScreenTrendSetup_EntryRequest();
// The set-up items' handlers: EVT_SET_VALUE {b text id} of the period and scale; of the maximum
// and minimum the entered text in the prefix chosen on the keyboard (UiTrendEntryText/Prefix);
// then the item refreshes and the screen is drawn again.
std::uint32_t UI_ScreenTrendSetup_PeriodHandler(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenTrendSetup_ScaleHandler(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenTrendSetup_MaxHandler(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenTrendSetup_MinHandler(WidgetHeader* item, const AppEvent* event);
// Item 12506: page variables 169 = 80, 170 = 15, then {EVT_BACK, SCREEN_TREND, 4,
// SCREEN_TREND_SETUP}.
std::uint32_t UI_ScreenTrendSetup_OnBack(MenuItemWidget* item);
// The entry texts of the maximum and minimum (what the keyboard writes back) and their prefixes.
extern char16_t UiTrendEntryText[2][16];
extern std::uint8_t UiTrendEntryPrefix[2];

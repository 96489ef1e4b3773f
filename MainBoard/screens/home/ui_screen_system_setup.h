// The System set-up screen (SCREEN_SYSTEM_SETUP, layout 190) with its two popups: the language
// of the display, the instrument's date and time, and the daylight-saving rule (the summer and
// winter days and the shift in hours). The date, summer and winter rows open SCREEN_DATE_SETUP
// (layout 188: year, month and day selectors whose day list follows the month's length), the
// time row SCREEN_TIME_SETUP (layout 189: hour and minute editors); each popup writes its result
// as text into the row that opened it and closes with {EVT_RETURN_RESULT, row, 0, 0}.
//
// The language takes effect on the display at once; everything else stays in the screen's
// working copies until the screen is left with "Save Changes ?" answered Yes. Then the clock
// settings are stored, the real-time clock is set when the date or time row was changed (TDL
// sensors are told, their update job requested), and the daylight-saving flags (parameter 395)
// are brought in line with the rule. The rows show the clock as it was read at opening; a Save
// after a change of the date alone keeps the clock's time of day as it is at Save, so the time
// spent on the screen is not lost.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "app_clock.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "gui_toolkit.h"

inline constexpr std::uint16_t PAGE_SYSTEM_SETUP = 190;
inline constexpr std::uint16_t PAGE_DATE_SETUP = 188;
inline constexpr std::uint16_t PAGE_TIME_SETUP = 189;

// Rows of the System screen (general fields).
inline constexpr std::uint32_t WID_SYSTEM_LANGUAGE = 12317;
inline constexpr std::uint32_t WID_SYSTEM_DATE = 12320;
inline constexpr std::uint32_t WID_SYSTEM_TIME = 12321;
inline constexpr std::uint32_t WID_SYSTEM_DST_START = 12323;
inline constexpr std::uint32_t WID_SYSTEM_DST_END = 12326;
inline constexpr std::uint32_t WID_SYSTEM_DST_SHIFT = 12329;
// The date popup's selectors and its year label; the time popup's editors.
inline constexpr std::uint32_t WID_DATE_DAY = 12360;
inline constexpr std::uint32_t WID_DATE_MONTH = 12361;
inline constexpr std::uint32_t WID_DATE_YEAR = 12362;
inline constexpr std::uint32_t WID_DATE_YEAR_LABEL = 12476;
inline constexpr std::uint32_t WID_TIME_HOUR = 12364;
inline constexpr std::uint32_t WID_TIME_MINUTE = 12365;
// The year list of the date popup: 2009-2099.
inline constexpr std::uint16_t UI_DATE_FIRST_YEAR = 2009;
inline constexpr std::uint8_t UI_DATE_YEARS = 91;

// The working state of the screen, taken afresh each time it opens.
struct SystemSetupState {
    ClockSettings
        edit;         // the edit copy of the clock settings (the live copy: APP_CLOCK_GetSettings)
    DateTime clock;   // the clock read at opening, seconds 0 (the default record when invalid)
    DateTime edited;  // what the date and time rows show
    std::uint8_t date_mode;  // the date popup's mode: 0 date, 1 daylight-saving day
    std::uint32_t date_row;  // the row that opened the date popup
};
extern SystemSetupState UiSystemSetup;

// ---- SCREEN_SYSTEM_SETUP ------------------------------------------------------------------

// The ScreenTable builder: the opener's navigation items, the path key 12354 (back), the six
// rows, the back key and the drop-down; then EVT_REFRESH.
ScreenWidget* UI_ScreenSystemSetup_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, the page variables of the "System" path, the clock read into both records
// (seconds 0; an invalid reading gives 2009-01-01 00:00), the live clock settings copied.
std::uint32_t UI_ScreenSystemSetup_Init(ScreenWidget* screen);
// Result callback: "Save Changes ?" when the screen was touched (result 2), else closes (1).
std::uint32_t UI_ScreenSystemSetup_AskSave(ScreenWidget** top, const AppEvent* event);
// Yes: the edit settings become live and are stored (335, 337-341) and UiLanguage follows; when
// the date or time row differs from the clock read at opening (year, month, day, hour, minute)
// the clock is set: to the entered hour and minute with seconds 0 when the time row was
// changed, else to the new date with the time of day the clock has now; then every channel whose
// sensor type is 21 gets sensor byte items 49 = 0 and 48 = 1 and an update job. The
// daylight-saving flags follow the rule for the clock as it then reads: bit 0 clear while 02:00
// of the resolved start day is still to come, else set; bit 1 likewise for 03:00 of the end day.
// SettingsDirty, an all-zero event into HoldUpdateQueue, the save wait. Result 1.
std::uint32_t UI_ScreenSystemSetup_Save(MenuItemWidget* item);
// No: the live settings back into the edit copy, UiLanguage back to the live language, then the
// closing event passed on. The clock is not touched.
std::uint32_t UI_ScreenSystemSetup_Discard(MenuItemWidget* item);

std::uint32_t UI_ScreenSystemSetup_RefreshLanguage(MenuItemWidget* item);
std::uint32_t UI_ScreenSystemSetup_ChooseLanguage(MenuItemWidget* item);
// EVT_SET_VALUE {b text, c language 0-9}: the edit language and UiLanguage at once, then every
// text of the screen shown again.
std::uint32_t UI_ScreenSystemSetup_OnLanguageChosen(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenSystemSetup_RefreshDate(MenuItemWidget* item);
std::uint32_t UI_ScreenSystemSetup_EditDate(MenuItemWidget* item);
// EVT_SET_VALUE: the row's text (dd/Mmm/yyyy) into the edited date; not passed on.
std::uint32_t UI_ScreenSystemSetup_OnDateEntered(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenSystemSetup_RefreshTime(MenuItemWidget* item);
std::uint32_t UI_ScreenSystemSetup_EditTime(MenuItemWidget* item);
// EVT_SET_VALUE: the row's text (hh:mm) into the edited time; not passed on.
std::uint32_t UI_ScreenSystemSetup_OnTimeEntered(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenSystemSetup_RefreshDstStart(MenuItemWidget* item);
std::uint32_t UI_ScreenSystemSetup_RefreshDstEnd(MenuItemWidget* item);
std::uint32_t UI_ScreenSystemSetup_EditDstDate(MenuItemWidget* item);
// EVT_SET_VALUE: the row's text (dd/Mmm) into the rule's start or end day; not passed on.
std::uint32_t UI_ScreenSystemSetup_OnDstStartEntered(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenSystemSetup_OnDstEndEntered(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenSystemSetup_RefreshDstShift(MenuItemWidget* item);
std::uint32_t UI_ScreenSystemSetup_ChooseDstShift(MenuItemWidget* item);
std::uint32_t UI_ScreenSystemSetup_OnDstShiftChosen(WidgetHeader* widget, const AppEvent* event);

// ---- SCREEN_DATE_SETUP ----------------------------------------------------------------------

// The ScreenTable builder (argument unused): reads the remembered row's text (mode 0 dd/Mmm/yyyy;
// mode 1 dd/Mmm with the year of the edited date), clamps it to an existing date of 2009-2099 and
// positions the three selectors on it (value bytes: year - 2009, month - 1, day - 1); the day
// list has as many entries as the month has days. None when the opener has no such row.
ScreenWidget* UI_ScreenDateSetup_Build(ScreenWidget* opener, std::uint32_t argument);
// The dialog window (a popup), the title "Edit --- Date" (text 602 between the parts), the year
// label shown in mode 0 and hidden with the year selector (page variable 255) in mode 1.
std::uint32_t UI_ScreenDateSetup_Init(ScreenWidget* screen);
// Selector callbacks: a new day count of the month (the year's only while the month is
// February) goes to the day selector as {EVT_OPTION_SET, index clamped to the count, count}.
void UI_ScreenDateSetup_OnYearChanged(OptionSelectorWidget* selector);
void UI_ScreenDateSetup_OnMonthChanged(OptionSelectorWidget* selector);
// The popup back key: the selectors' date into the row's text (mode 0 dd/Mmm/yyyy, mode 1
// dd/Mmm) and {EVT_RETURN_RESULT, row, 0, 0}. Result 1.
std::uint32_t UI_ScreenDateSetup_Confirm(MenuItemWidget* item);

// ---- SCREEN_TIME_SETUP ----------------------------------------------------------------------

// The ScreenTable builder: argument is the id of the opener's row (hh:mm), whose hour and minute
// the editors start from (0-23 and 0-59, step 1, shown as two digits). None when the opener has
// no such row.
ScreenWidget* UI_ScreenTimeSetup_Build(ScreenWidget* opener, std::uint32_t argument);
// The popup back key: hh:mm of the editors into the row's text and {EVT_RETURN_RESULT, row, 0,
// 0}. Result 1.
std::uint32_t UI_ScreenTimeSetup_Confirm(MenuItemWidget* item);

// The Concentration Curve Table screen (SCREEN_CONC_CURVE, layout 604): a named table of
// conductivities over up to five concentrations and five temperatures, edited in the edit copy
// (UiEditCopies.conc) on two pages: the name and the two sizes, then the grid of cells 12389-12423
// (row 0 the concentration headers, column 0 the temperature headers, the conductivities between;
// rows beyond the temperature count and columns beyond the concentration count are hidden). Every
// value is entered on the keyboard. Leaving checks the table: a valid one leads to "Save Changes
// ?", an invalid one (touched or not) to a warning box (SCREEN_MESSAGE_BOX, layout 2225) that names
// the fault and offers to leave without saving (Yes) or to stay (No).
//
// Grid values: concentrations C1-C5 at value index 0-4; temperature Tk at 5 + 6(k - 1), the
// conductivity (S/cm) at Tk and Cc at 5 + 6(k - 1) + c.
//
// Threads: application task, display lock held (inside the UI step); the formatting and the
// validation of a given table may run anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_settings_sensor.h"
#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_CONC_CURVE = 604;
inline constexpr std::uint16_t PAGE_CONC_WARNING = 2225;
inline constexpr std::uint16_t UI_CONC_NAME_TEXT = 0xFFF7;  // the table's name, unit of code 57
inline constexpr std::size_t UI_CONC_MESSAGE_UNITS = 201;

// Unit prefix codes of the conductivities (option list 37 gives their letters).
enum ConcPrefix : std::uint8_t {
    CONC_PREFIX_UNIT = 3,
    CONC_PREFIX_MILLI = 4,
    CONC_PREFIX_MICRO = 5,
    CONC_PREFIX_NANO = 6,
};

// Decimals of a shown grid number: 3 below 9.99948 (absolute value), 2 below 99.9948, 1 below
// 999.948, else 0; one fewer for a negative value (never below 0); 3 within 1e-12 of 0. The one
// rule of the headers and the scaled conductivities.
std::uint8_t UI_ConcCurve_Decimals(float value);
// value with UI_ConcCurve_Decimals into out (ASCII, out_size bytes, terminated). Returns the
// length.
std::size_t UI_ConcCurve_FormatNumber(float value, char* out, std::size_t out_size);
// The prefix a conductivity is shown in (a negative value counts as 0): nano below 1e-6 - 5e-11,
// micro below 1e-3 - 5e-8, milli below 1 - 5e-5, else unit; and its factor (1e9, 1e6, 1e3, 1).
ConcPrefix UI_ConcCurve_CondPrefix(float value);
float UI_ConcCurve_PrefixFactor(ConcPrefix prefix);
// Writes the conductivity scaled to its prefix with the decimals rule and the prefix's letter
// (none for unit) into buffer (UTF-16, capacity units, terminated). Returns the prefix.
ConcPrefix UI_ScreenConcCurve_FormatCond(char16_t* buffer, std::size_t capacity, float value);
// The value a conductivity entry stores: the shown number read back and scaled back, so the
// stored value is what the cell shows. A header value likewise, without a prefix.
float UI_ConcCurve_StoredCond(float value);
float UI_ConcCurve_StoredHeader(float value);

// Checks a table: concentrations C1..Cn and temperatures T1..Tm rising by at least 1e-6, the
// conductivities at T1 running one way, those at T2..Tm moving the same way at every step and
// never equal. 1 valid; 0 invalid with the composed message (English texts of the database in
// UiLanguage) in message (UTF-16, capacity units).
std::uint8_t UI_ConcCurve_ValidateTable(const ConcCurveTable& table, char16_t* message,
                                        std::size_t capacity);
// The same for the edit copy, the message into UiConcCurveMessage.
std::uint8_t UI_ScreenConcCurve_Validate();
extern char16_t UiConcCurveMessage[UI_CONC_MESSAGE_UNITS];

// ---- The screen ---------------------------------------------------------------------------------

inline constexpr std::uint32_t WID_CONC_NAME = 12316;
inline constexpr std::uint32_t WID_CONC_TEMP_POINTS = 12319;
inline constexpr std::uint32_t WID_CONC_CONC_POINTS = 12322;
inline constexpr std::uint32_t WID_CONC_FIRST_CELL = 12389;  // cell (r, c) = 12389 + 6r + c - 1
inline constexpr std::uint8_t UI_CONC_GRID = 6;
inline constexpr std::uint32_t UI_CONC_WARNING_YES = 12469;
inline constexpr std::uint32_t UI_CONC_WARNING_NO = 12472;

// The ScreenTable builder: the opener's navigation items, page 1 entered and built, the drop-down,
// the page keys (previous disabled) and the back key; then EVT_REFRESH.
ScreenWidget* UI_ScreenConcCurve_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, page 1 of 2, the path "Concentration Curve Table", the name row focused.
std::uint32_t UI_ScreenConcCurve_Init(ScreenWidget* screen);
// EVT_PAGE_DOWN and EVT_PAGE_UP step the page table (the old page's widgets go, the new page's
// are built) and draw the screen; every other event goes to GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenConcCurve_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// Result callback, result 2: the warning box over an invalid table, else "Save Changes ?" when
// touched; an untouched valid table closes (result 1).
std::uint32_t UI_ScreenConcCurve_AskSave(ScreenWidget** top, const AppEvent* event);
// The warning box over parent: "Warning", UiConcCurveMessage, Yes (Discard with a copy of the
// closing event) and No (back to the table).
ScreenWidget* UI_ScreenConcCurve_ShowWarning(ScreenWidget* parent, const AppEvent* event);
std::uint32_t UI_ScreenConcCurve_NextPage(MenuItemWidget* item);
std::uint32_t UI_ScreenConcCurve_PrevPage(MenuItemWidget* item);
void UI_ScreenConcCurve_EnterPage1(ScreenWidget* screen);
void UI_ScreenConcCurve_BuildPage1(ScreenWidget* screen);
void UI_ScreenConcCurve_EnterPage2(ScreenWidget* screen);
void UI_ScreenConcCurve_BuildPage2(ScreenWidget* screen);
std::uint32_t UI_ScreenConcCurve_RefreshName(MenuItemWidget* item);
std::uint32_t UI_ScreenConcCurve_EditName(MenuItemWidget* item);
std::uint32_t UI_ScreenConcCurve_OnNameEntered(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenConcCurve_RefreshTempPoints(MenuItemWidget* item);
std::uint32_t UI_ScreenConcCurve_RefreshConcPoints(MenuItemWidget* item);
std::uint32_t UI_ScreenConcCurve_ChoosePoints(MenuItemWidget* item);
std::uint32_t UI_ScreenConcCurve_OnTempPointsChosen(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenConcCurve_OnConcPointsChosen(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenConcCurve_RefreshCell(MenuItemWidget* item);
// Opens the keyboard for the cell: a header with its shown text; a conductivity scaled to its
// prefix (the keyboard's prefix set to it), 0-999 in that prefix.
std::uint32_t UI_ScreenConcCurve_EditCell(MenuItemWidget* item);
// EVT_SET_VALUE: the entered number times the keyboard's prefix factor, stored as it is shown;
// not passed on.
std::uint32_t UI_ScreenConcCurve_OnCellEntered(WidgetHeader* widget, const AppEvent* event);

// Yes of "Save Changes ?": the edit table becomes live and is stored (137-140), its name into
// dynamic text 0xFFF7; SettingsDirty, an all-zero event into HoldUpdateQueue, the save wait.
std::uint32_t UI_ScreenConcCurve_Save(MenuItemWidget* item);
// No (and the warning's Yes): the live table back into the edit copy, then the closing event
// passed on (the item's value is its address).
std::uint32_t UI_ScreenConcCurve_Discard(MenuItemWidget* item);

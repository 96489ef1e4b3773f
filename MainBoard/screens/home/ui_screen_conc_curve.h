// The concentration curve table's rules (SCREEN_CONC_CURVE): how the grid shows its values, how
// an entered conductivity is stored, the table's validation with its composed warning, and the
// Save and Discard of the edit copy (UiEditCopies.conc).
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

// Yes of "Save Changes ?": the edit table becomes live and is stored (137-140), its name into
// dynamic text 0xFFF7; SettingsDirty, an all-zero event into HoldUpdateQueue, the save wait.
std::uint32_t UI_ScreenConcCurve_Save(MenuItemWidget* item);
// No (and the warning's Yes): the live table back into the edit copy, then the closing event
// passed on (the item's value is its address).
std::uint32_t UI_ScreenConcCurve_Discard(MenuItemWidget* item);

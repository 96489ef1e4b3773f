// The pages of the technical service window (SCREEN_TECH_SERVICE_PAGE, rows of
// TechServicePageTable in ui_screen_tech_service.h): read-only calibration factors of the selected
// channel, the analog input and the analog outputs; the excursion-limit and SI-units editors
// (values go to the service edit copy, UiEditCopies.service); and the four pages of the
// service-code read of a digital conductivity sensor.
//
// Values are texts in display elements 12441-12452; the title is element 12501 and the message
// element 12502. The factor pages are snapshots taken when a page is built.
//
// The sensor's service code (sensor value 33) is shown on the result page only and never written
// to the console, the debug output or a log.
//
// Thread: application task, inside the UI step (display lock held). No lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint32_t WID_TECH_VALUE_FIRST = 12441;  // value elements 12441-12452
inline constexpr std::uint8_t TECH_VALUE_ELEMENTS = 12;

// ---- Build callbacks of the rows --------------------------------------------------------------
void UI_ScreenTechServicePage_ElecFactors(ScreenWidget* screen);        // row 0
void UI_ScreenTechServicePage_ElecCalInfo(ScreenWidget* screen);        // row 1
void UI_ScreenTechServicePage_InputNumber(ScreenWidget* screen);        // row 2
void UI_ScreenTechServicePage_Wait(ScreenWidget* screen);               // row 3
void UI_ScreenTechServicePage_TimeOut(ScreenWidget* screen);            // row 4
void UI_ScreenTechServicePage_ServiceCode(ScreenWidget* screen);        // row 5
void UI_ScreenTechServicePage_ResistanceFactors(ScreenWidget* screen);  // row 6
void UI_ScreenTechServicePage_InputFactors(ScreenWidget* screen);       // row 7
void UI_ScreenTechServicePage_TempFactors(ScreenWidget* screen);        // row 8
void UI_ScreenTechServicePage_AinFactors(ScreenWidget* screen);         // row 9
void UI_ScreenTechServicePage_AoutFactors(ScreenWidget* screen);        // row 10
void UI_ScreenTechServicePage_ExcursionLimits(ScreenWidget* screen);    // row 11
void UI_ScreenTechServicePage_SiUnits(ScreenWidget* screen);            // row 12

// ---- Action callbacks of the rows -------------------------------------------------------------
// The back key 12506 (rows 0, 1, 9, 10, 11).
void UI_ScreenTechServicePage_BackKey(ScreenWidget* screen);
// Row 2: icon 9, "Cancel" (12469, value 3) and "Next" (12472, value 4).
void UI_ScreenTechServicePage_InputActions(ScreenWidget* screen);
// Row 3: icon 7.
void UI_ScreenTechServicePage_WaitActions(ScreenWidget* screen);
// Rows 4 and 5: icon 2, "Exit" (value 6) or "Done" (value 7) on 12469, "Back" (12470, value 5)
// and 12471 empty and hidden.
void UI_ScreenTechServicePage_TimeOutActions(ScreenWidget* screen);
void UI_ScreenTechServicePage_ResultActions(ScreenWidget* screen);

// ---- Number fields (items 12463 / 12464 of rows 2 and 11; value 0 input number, 1 temperature
// limit, 2 conductivity limit) ------------------------------------------------------------------
// Refresh: the value (the limits first clamped to -40..200 degC / 0..999999 uS/cm and stored back;
// the input number also written into sensor byte 34), enabled. Returns 1.
std::uint32_t UI_ScreenTechServicePage_FieldRefresh(MenuItemWidget* item);
// Activate: the keyboard with the field's request. Returns 1.
std::uint32_t UI_ScreenTechServicePage_FieldEdit(MenuItemWidget* item);
// EVT_SET_VALUE: the typed value into the edit copy (the input number rounded, ties to even, and
// into sensor byte 34), the field refreshed and the page drawn; other events to GUI_ItemHandler.
std::uint32_t UI_ScreenTechServicePage_FieldResult(WidgetHeader* widget, const AppEvent* event);

// ---- SI units field (row 12) ------------------------------------------------------------------
// Refresh: option list 11 text of the edited mode. Activate: the drop-down "Yes", "No". Result
// (EVT_SET_VALUE with another text): the edited mode 1 for "Yes", 0 for "No"; nothing written.
std::uint32_t UI_ScreenTechServicePage_SiRefresh(MenuItemWidget* item);
std::uint32_t UI_ScreenTechServicePage_SiOpen(MenuItemWidget* item);
std::uint32_t UI_ScreenTechServicePage_SiResult(WidgetHeader* widget, const AppEvent* event);

// ---- Texts ------------------------------------------------------------------------------------
// A factor with FMT_DecimalsForValue(4, 7, value) decimals through APP_FORMAT_FixedFloat (no
// width). Returns the length.
std::size_t UI_TechService_FactorText(float value, char* out, std::size_t out_size);
// The same decimals through FMT_ValueText with the limits +-999999.5. Returns the length.
std::size_t UI_TechService_ValueText(float value, char16_t* out, std::size_t out_units);
// The two texts of a service code: its 32 bits as "0x" and upper-case hex digits, and its value
// with five decimals in exponent form with at least two exponent digits ("1.23450e+03").
void UI_TechService_CodeTexts(float code, char* hex, std::size_t hex_size, char* value,
                              std::size_t value_size);
// The input number of a typed text: parsed, rounded to an integer (ties to even) and kept within
// 0..255. False when the text holds no number.
bool UI_TechService_ParseInputNumber(const char16_t* text, std::uint16_t* out);
// "Next Cal Date:" text of day number day (from 1998-01-01) and minutes of that day (hour at most
// 23): format 7, or "-----" when the day cannot be converted. Returns the length.
std::size_t UI_TechService_CalDateText(std::uint16_t day, std::uint16_t minutes, char* out,
                                       std::size_t out_size);

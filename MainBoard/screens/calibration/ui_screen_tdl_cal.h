// SCREEN_TDL_CAL (0xA08D): carries out the calibration of a TDL gas sensor (sensor type 21) that
// the Calibrate Sensor screen prepared: 1-Point (prompt, measurement against a reference value,
// result, save) and Process (a background calibration whose measured value is captured first and
// compared with a laboratory value when the home screen's CAL key reopens the screen while
// CalRunState is 2).
//
// The screen computes nothing: it posts calibration commands of class 0 into CalCommandQueue
// and follows the engine's answers. One screen object lives for the whole calibration; each step
// replaces its children by a page of TdlCalPageTable, in the order of one of two step sequences
// (CAL_Page_ShowStep). Both the computation and the save request wait for their answer through
// the calibration screens' answer wait (cal_answer_wait.h): "Please wait..." after 200 ms, and
// after 20 s without an answer the failure page (computation) or "Unable to save." (save), each
// with Exit, so a lost answer never leaves the screen waiting with the outputs held.
//
// Gas units (calibration unit codes): 75 ppm of gas 1, 76 ppm of gas 2, 77 %V of gas 1, 78 %V of
// gas 2. Keys take the item (whose parent is the screen) and return 1 or the result of their
// last put; a UI event that finds GuiEventQueue full is dropped (result 0).
//
// Threads: application task, inside the UI step, display lock held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cal_number.h"
#include "cal_page.h"
#include "cal_proc_sequence.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_db_text_ids.h"

// Layouts: the message page (prompt, failure and save pages), the measure page and the result
// page. The Process capture page uses the message box page (381).
inline constexpr std::uint32_t PAGE_TDL_CAL_MESSAGE = 383;
inline constexpr std::uint32_t PAGE_TDL_CAL_MEASURE = 411;
inline constexpr std::uint32_t PAGE_TDL_CAL_RESULT = 367;

// The sensor type the screen calibrates.
inline constexpr std::uint8_t TDL_CAL_SENSOR_TYPE = 21;
// The soft-key bar refreshed after the deviation line.
inline constexpr std::uint32_t WID_TDL_CAL_SOFTKEYS = 12507;

// Texts of the screen's pages.
inline constexpr std::uint32_t TDL_CAL_TEXT_PROMPT = TEXT_ID_TDL_CAL_PROMPT;
inline constexpr std::uint32_t TDL_CAL_TEXT_ABORTED = TEXT_ID_TDL_CAL_ABORTED;  // 1-Point failure
inline constexpr std::uint32_t TDL_CAL_TEXT_REPEAT = TEXT_ID_TDL_CAL_REPEAT;    // its second line
inline constexpr std::uint32_t TDL_CAL_TEXT_ADJUSTED = TEXT_ID_TDL_CAL_ADJUSTED_REINSTALL;
inline constexpr std::uint32_t TDL_CAL_TEXT_ADJUSTED_BG = TEXT_ID_TDL_CAL_ADJUSTED;  // Process
inline constexpr std::uint16_t TDL_CAL_TEXT_DEVIATION = TEXT_ID_TDL_CAL_DEVIATION;
inline constexpr std::uint16_t TDL_CAL_TEXT_COLLECTING = TEXT_ID_TDL_CAL_COLLECTING;
inline constexpr std::uint16_t TDL_CAL_TEXT_OUT_OF_RANGE = TEXT_ID_TDL_CAL_OUT_OF_RANGE;

// The calibration method taken at the build (calibration-context item 0x2010003): 0 1-Point,
// 2 Process; selects the sequence and the key tables.
extern std::uint8_t TdlCalMethod;
// The title's words taken at the build: method name, sensor type name, channel name (0: none).
extern std::uint16_t TdlCalTitleTexts[3];

// The page rows (PROMPT, MEASURE, RESULT, SAVE; CalProcRow r is row r - 1).
inline constexpr std::size_t TDL_CAL_PAGE_ROWS = 4;
extern const CalPageRow TdlCalPageTable[TDL_CAL_PAGE_ROWS];
// Steps 0-9: 1-Point (method 0) and every other method.
extern const CalProcStepSequence TdlCalSequence1Point;
extern const CalProcStepSequence TdlCalSequenceOther;
// Key tables, methods 0-2 by CalStepIndex (a null entry: no pair). Next index 6 is used on the
// continue prompt (Next's value 271).
inline constexpr std::size_t TDL_CAL_KEY_METHODS = 3;
inline constexpr std::size_t TDL_CAL_NEXT_STEPS = 7;
inline constexpr std::size_t TDL_CAL_BACK_STEPS = 5;
extern const CalKeyAction* const TdlCalNextTable[TDL_CAL_KEY_METHODS * TDL_CAL_NEXT_STEPS];
extern const CalKeyAction* const TdlCalBackTable[TDL_CAL_KEY_METHODS * TDL_CAL_BACK_STEPS];

// ---- Screen -----------------------------------------------------------------------------------

// The ScreenTable builder of 0xA08D (the argument is not used): the prompt (1-Point), the capture
// page (Process, first visit: CAL_CMD_START posted, CalRunState 1) or the measure page (Process
// with a captured point, CalRunState 2: no start, CalRunState 3). None for a CalChannel above 1.
ScreenWidget* UI_ScreenTdlCal_Build(ScreenWidget* opener, std::uint32_t argument);
// TdlCalMethod and the title words; for methods other than Process the channel's hold release
// stopped, HOLD_CALIBRATION set and status icon 0 shown. Returns 1.
std::uint32_t UI_ScreenTdlCal_Init();
// Title element 12501: channel, "TDL" and method separated by text 602; the same text into
// dynamic text 0xFFFE (the "Please wait..." box's title). Returns 1.
std::uint32_t UI_ScreenTdlCal_FillTitle(ElementWidget* title);
// The three first pages, each a new screen over opener.
ScreenWidget* UI_ScreenTdlCal_OpenPrompt(ScreenWidget* opener);
ScreenWidget* UI_ScreenTdlCal_OpenCapture(ScreenWidget* opener, std::uint32_t unit);
ScreenWidget* UI_ScreenTdlCal_OpenMeasure(ScreenWidget* opener);
// The screen's handler (ticks, engine answers, the wait's timeouts, board errors).
std::uint32_t UI_ScreenTdlCal_HandleEvent(WidgetHeader* screen, const AppEvent* event);

// ---- Pages ------------------------------------------------------------------------------------

std::uint32_t UI_ScreenTdlCal_BuildPrompt(ScreenWidget* screen, std::uint32_t text_id);
std::uint32_t UI_ScreenTdlCal_FillPrompt(ScreenWidget* screen);
std::uint32_t UI_ScreenTdlCal_BuildMeasure(ScreenWidget* screen, std::uint32_t point);
// Texts and keys; the reference (item 0x2000006) clamped into the unit's limits and stored back;
// for Process or without stability check (item 0x201000F 255) the deviation of the measured
// value from it computed into items 0x200000A (0 when it cannot be computed) and 0x2010014;
// the reference key's text; the keyboard request; then ShowMeasured and ShowDeviation. Result: 1
// when both of those return 1.
std::uint32_t UI_ScreenTdlCal_FillMeasure(ScreenWidget* screen);
// Element 12482: the measured value (item 0x2000004) or its placeholder. Returns 1.
std::uint32_t UI_ScreenTdlCal_ShowMeasured(ScreenWidget* screen);
// Page variable 79: the deviation line (or "collecting cal data[n]" while the sensor collects);
// Next enabled only when the point is stable (or without stability check) and the deviation
// class is 0; then the soft-key bar refreshed. Returns 1.
std::uint32_t UI_ScreenTdlCal_ShowDeviation(ScreenWidget* screen);
// The failure page for 265 or 341 (Exit only), or for any other value the result page (the
// reference used and the measured value, the deviation, Adjust, Calibrate, Cancel, Back).
std::uint32_t UI_ScreenTdlCal_BuildResult(ScreenWidget* screen, std::uint32_t text_id);
std::uint32_t UI_ScreenTdlCal_BuildSave(ScreenWidget* screen, std::uint32_t text_id);
// Item handler of the reference key: EVT_SET_VALUE stores the entry times its prefix's factor as
// the reference (a text that is not a number leaves it), fills the page again and draws it.
// Other events go to GUI_ItemHandler.
std::uint32_t UI_ScreenTdlCal_OnReferenceEntered(WidgetHeader* item, const AppEvent* event);
// Fill of a Process capture page (also the calibration wizard's): the calibration hold of
// CalChannel ended (icon 0 hidden), capture icon, Cancel, the capture message, no prefix and the
// unit's name beside the live value. Returns 1.
std::uint32_t UI_ScreenTdlCal_FillCapture(ScreenWidget* screen);

// ---- Keys -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenTdlCal_OnNext(MenuItemWidget* item);
std::uint32_t UI_ScreenTdlCal_OnBack(MenuItemWidget* item);
std::uint32_t UI_ScreenTdlCal_OnCancel(MenuItemWidget* item);
// The save keys do nothing while UiBusyFlag is set.
std::uint32_t UI_ScreenTdlCal_OnAdjust(MenuItemWidget* item);
std::uint32_t UI_ScreenTdlCal_OnCalibrate(MenuItemWidget* item);
std::uint32_t UI_ScreenTdlCal_OnCapture(MenuItemWidget* item);

// Returns the sensor of channel to measuring after a TDL calibration: the CO2 time limit
// stopped, sensor item 39 cleared; with flag 1 and a pending save choice (1 or 2) the choice
// becomes 3 (abandoned), the gas selector and concentration unit of the calibration unit are
// set back for method and the sensor items 48 and 49 sent with the channel's update job.
void UI_ScreenTdlCal_RestoreSensor(std::uint8_t flag, std::uint8_t channel, std::uint8_t method);

// ---- Numbers ----------------------------------------------------------------------------------

// Decimals of a value on these pages: CalDecimalsByMagnitude, and one fewer for a negative value
// of magnitude 1e-12 or more (never below 0); -0 counts as 0.
std::uint8_t UI_ScreenTdlCal_Decimals(const CalDecimalsRule& rule, float value);

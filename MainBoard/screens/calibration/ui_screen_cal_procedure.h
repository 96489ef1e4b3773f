// SCREEN_CAL_PROCEDURE (0xA022): carries out a sensor calibration prepared on the Calibrate
// Sensor screen (one-point and two-point calibrations, the temperature calibration of analog
// channels, and the background Process and In-Situ calibrations). The screen computes nothing:
// it posts calibration commands into CalCommandQueue and follows the engine's answers. One screen
// object lives for the whole procedure; every step replaces its children by a page built from a
// row of CalProcPageTable, in the order of the step sequence of the sensor type, method and unit
// (cal_proc_sequence.h), chosen afresh for every event and key.
//
// Every computation and save request waits for its answer through the one answer wait of the
// calibration screens (cal_answer_wait.h): "Please wait..." after 200 ms, and after 20 s without
// an answer the failure page (computation) or "Unable to save." (save) with the Exit key, so no
// lost answer leaves the keys dead and the outputs held.
//
// Keys take the item (whose parent is the screen) and return 1 or the result of their last put;
// a UI event that finds GuiEventQueue full is dropped (result 0), a calibration command goes into
// CalCommandQueue with APP_QUEUE_Put (a full ring loses its oldest command).
//
// Threads: application task, inside the UI step, display lock held.
#pragma once

#include <cstdint>

#include "cal_page.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"

// Layouts: the measure page, and the message-box page that carries the prompt, capture, result
// and save pages.
inline constexpr std::uint32_t PAGE_CAL_PROC_MEASURE = 377;
inline constexpr std::uint32_t PAGE_CAL_PROC_MESSAGE = 381;

// Widget ids of the pages.
inline constexpr std::uint32_t WID_CAL_PROC_TITLE = 12501;
inline constexpr std::uint32_t WID_CAL_PROC_ICON = 12426;
inline constexpr std::uint32_t WID_CAL_PROC_EXTRA = 12427;  // polarization wait / buffer mode
inline constexpr std::uint32_t WID_CAL_PROC_MESSAGE = 12502;
inline constexpr std::uint32_t WID_CAL_PROC_NOTICE = 12503;  // the "Manual" stability notice
inline constexpr std::uint32_t WID_CAL_PROC_CANCEL = 12469;  // "Cancel", "Exit" or "Done"
inline constexpr std::uint32_t WID_CAL_PROC_BACK = 12471;
inline constexpr std::uint32_t WID_CAL_PROC_NEXT = 12472;
inline constexpr std::uint32_t WID_CAL_PROC_REFERENCE = 12463;  // reference value key
inline constexpr std::uint32_t WID_CAL_PROC_CAPTURE = 12506;    // "Done" of the capture page
inline constexpr std::uint32_t WID_CAL_PROC_PAGE_UP = 12504;
// The measure page: point name; the reference as a key or as plain text (12427 chooses: state 0
// the key, 1 the text), with its prefix and unit; the measured value with its prefix and unit;
// the "Checking Stability" line.
inline constexpr std::uint32_t WID_CAL_PROC_POINT_NAME = 12476;
inline constexpr std::uint32_t WID_CAL_PROC_REFERENCE_PREFIX = 12477;
inline constexpr std::uint32_t WID_CAL_PROC_REFERENCE_UNIT = 12478;
inline constexpr std::uint32_t WID_CAL_PROC_REFERENCE_TEXT = 12483;
inline constexpr std::uint32_t WID_CAL_PROC_MEASURED_PREFIX = 12480;
inline constexpr std::uint32_t WID_CAL_PROC_MEASURED_UNIT = 12481;
inline constexpr std::uint32_t WID_CAL_PROC_MEASURED = 12482;
inline constexpr std::uint32_t WID_CAL_PROC_STABILITY = 12428;
// The result page's rows are the elements 12476-12486 (which one shows what depends on the
// layout); its save keys:
inline constexpr std::uint32_t WID_CAL_PROC_ROW_FIRST = 12476;
inline constexpr std::uint32_t WID_CAL_PROC_ROW_LAST = 12486;
inline constexpr std::uint32_t WID_CAL_PROC_ADJUST = 12467;
inline constexpr std::uint32_t WID_CAL_PROC_CALIBRATE = 12468;
inline constexpr std::uint32_t WID_CAL_PROC_SAVE_CAL = 12470;

// Result layouts: two rows without units (temperature and the plain types), the pH class with
// the mV rows, and two rows with units.
inline constexpr std::uint32_t PAGE_CAL_PROC_RESULT_PLAIN = 366;
inline constexpr std::uint32_t PAGE_CAL_PROC_RESULT_PH = 371;
inline constexpr std::uint32_t PAGE_CAL_PROC_RESULT_UNITS = 372;

// The rows of the procedure's pages, in CalProcRow order (row r is CalProcPageTable[r - 1]).
inline constexpr std::size_t CAL_PROC_PAGE_ROWS = 4;
extern const CalPageRow CalProcPageTable[CAL_PROC_PAGE_ROWS];

// The request of the reference value's keyboard: item 12463, a number, "Cal Point", 8
// characters, the item's text. Every measure-page fill sets its limits (those of the reference
// clamp), its unit byte (the unit's auto-range kind; 53 and 54 for ozone in ppm/ppb and mg/L/µg/L)
// and its prefix: for S/cm and Ω-cm the prefix layout 0 with the prefix the page shows, for other
// units no prefix layout and the unit's default prefix.
extern KeyboardRequest CalPointKeyboardRequest;

// ---- Screen -----------------------------------------------------------------------------------

// The ScreenTable builder of 0xA022 (the argument is not used): the first page of the calibration
// of CalChannel, or none when the channel's sensor type, method and unit have no step sequence
// (then nothing is changed: no hold, no icon, no command).
ScreenWidget* UI_ScreenCalProcedure_Build(ScreenWidget* opener, std::uint32_t argument);
// CalMethod and CalSensorType, the title words, the extra element hidden; for the foreground
// methods the channel's hold release stopped, HOLD_CALIBRATION set and status icon 0 shown.
// Result 1 when the title carries the Slope/Offset word.
std::uint8_t UI_ScreenCalProcedure_Init();
// The three first pages, each a new screen over opener.
ScreenWidget* UI_ScreenCalProcedure_OpenPrompt(ScreenWidget* opener, std::uint32_t text_id);
ScreenWidget* UI_ScreenCalProcedure_OpenCapture(ScreenWidget* opener, std::uint32_t unit);
ScreenWidget* UI_ScreenCalProcedure_OpenMeasure(ScreenWidget* opener);

// Rows of CalProcPageTable; each returns 1.
std::uint32_t UI_ScreenCalProcedure_BuildPrompt(ScreenWidget* screen, std::uint32_t text_id);
std::uint32_t UI_ScreenCalProcedure_FillPrompt(ScreenWidget* screen);
std::uint32_t UI_ScreenCalProcedure_BuildMeasure(ScreenWidget* screen, std::uint32_t point);
// Fill of the measure page, also after a new reference: texts, the reference mode (key, plain text
// without entry for recognised buffers and the second optical O2 point, whose reference becomes
// 0), the stability line, the point's timers and latches (optical O2 least measuring time 20 s,
// CO2 hi time limit 300 s), the reference clamped into its limits and written back (a NaN becomes
// the minimum) and shown, the keyboard request, then ShowMeasured and the stability check.
// Result: 1 when both of those return 1.
std::uint32_t UI_ScreenCalProcedure_FillMeasure(ScreenWidget* screen);
// The measured value of the page's point (the ORP value of point 6 for units 2 and 29) into 12482
// with its prefix in 12480 (CalMeasuredText: placeholders for invalid values). Returns 1.
std::uint32_t UI_ScreenCalProcedure_ShowMeasured(ScreenWidget* screen);
// Item handler of the reference key: EVT_SET_VALUE takes the keyboard's entry (the key's text,
// at most 8 characters, and the chosen prefix, kept in page variable 133), stores it as the
// reference (per thousand for ppb and µg/L, times the prefix for S/cm and Ω-cm), fills the page
// again and draws it; a text that is not a number leaves the reference as it was. Other events
// go to GUI_ItemHandler. Result 1 (or GUI_ItemHandler's).
std::uint32_t UI_ScreenCalProcedure_OnReferenceEntered(WidgetHeader* item, const AppEvent* event);
// The failure page for a text id (Exit only), or for 0 the result page: the engine's results in
// the layout of the sensor type's group (366, 371 or 372; none for the types without results),
// the save keys of the channel kind (Adjust and Calibrate on a digital channel, SaveCal on
// another), Cancel and Back.
std::uint32_t UI_ScreenCalProcedure_BuildResult(ScreenWidget* screen, std::uint32_t text_id);
std::uint32_t UI_ScreenCalProcedure_BuildSave(ScreenWidget* screen, std::uint32_t text_id);
std::uint32_t UI_ScreenCalProcedure_FillSave(ScreenWidget* screen);
// Title element 12501: channel, sensor type, method and Slope/Offset, separated by text 602; the
// same text into dynamic text 0xFFFE (the "Please wait..." box's title).
std::uint32_t UI_ScreenCalProcedure_FillTitle(ElementWidget* title);
// Capture page (the procedure's and the wizard's): hold released, icon kind 6, "Cancel", message
// 253, the empty prefix and the unit text, then the measured value once (ShowMeasured). Returns 1.
std::uint32_t UI_ScreenCalProcedure_FillCapture(ScreenWidget* screen);
std::uint32_t UI_ScreenCalProcedure_InitMeasureWindow(ScreenWidget* screen);

// The screen's handler (ticks, engine answers, the wait's timeouts, board errors).
std::uint32_t UI_ScreenCalProcedure_HandleEvent(WidgetHeader* screen, const AppEvent* event);

// ---- Keys -------------------------------------------------------------------------------------

// Next, Back, Cancel/Exit/Done, the save keys, the capture key and the reference key. Next, Back,
// Cancel and the save keys do nothing while UiBusyFlag is set.
std::uint32_t UI_ScreenCalProcedure_OnNext(MenuItemWidget* item);
std::uint32_t UI_ScreenCalProcedure_OnBack(MenuItemWidget* item);
std::uint32_t UI_ScreenCalProcedure_OnCancel(MenuItemWidget* item);
std::uint32_t UI_ScreenCalProcedure_OnAdjust(MenuItemWidget* item);
std::uint32_t UI_ScreenCalProcedure_OnCalibrate(MenuItemWidget* item);
std::uint32_t UI_ScreenCalProcedure_OnCapture(MenuItemWidget* item);
std::uint32_t UI_ScreenCalProcedure_OpenKeyboard(MenuItemWidget* item);

// ---- Queries and steps ------------------------------------------------------------------------

// The stability step of the measure page: enables or disables Next, advances once by itself when
// the engine reports the point stable (automatic stability), steps the dots.
std::uint32_t UI_ScreenCalProcedure_CheckStability(ScreenWidget* screen);
// 255 (manual) for Process, types 4-11 and above 17, ORP units and manual stability; otherwise
// the engine's stability state (1 stable).
std::uint8_t UI_ScreenCalProcedure_StableState();
// 255 unless a pH-class sensor recognises buffers (element 12427 in state 1); else the engine's
// recognition result (0 recognised, 1 not recognised).
std::uint8_t UI_ScreenCalProcedure_BufferState();
// 1 when an amperometric O2 slope calibration polarizes at another voltage than the measurement
// (configuration items 0x22 and 0x29 differ by 0.01 or more).
std::uint8_t UI_ScreenCalProcedure_NeedsPolarization(std::uint8_t channel);
// A sensor change ends the running calibration's state (hold release, icon, CalActive,
// CalRunState) and leaves the screen open. Nothing when no calibration runs on CalChannel.
void UI_ScreenCalProcedure_EndOnSensorChange();

// The analog output calibration: with an ammeter on the output the user finds the two generator
// counts (0-50000) that give exactly 4 mA and exactly 20 mA; the engine computes the output's new
// gain and offset from them (CAL_CMD_DOCAL, class 2) and a save makes them its working calibration
// (CAL_CMD_SAVECAL, class 2).
//
// SCREEN_AOUT_CAL (0xA025, layout 79) offers the outputs "#1" to "#4". SCREEN_AOUT_CAL_STEP
// (0xA026) is a dialog whose children are replaced step by step from AoutCalPageTable: the 4 mA
// page (layout 403), the 20 mA page (404), the result page (366) and the save page (381). Each
// adjust page holds a digit-stepping number editor (mode 2) of the count; every change drives the
// output at once (APP_AOUT_DriveCount), so the ammeter follows each key press. While the step
// screen runs the output's calibration flag (APP_AOUT_SetCalActive) keeps the regular output
// update away from it; it is set only once the step screen's open event was accepted and cleared
// only by the step screen's exit keys.
//
// Every command waits through the calibration screens' answer wait (cal_answer_wait.h): "Please
// wait..." after 200 ms, and after 20 s without an answer the save page with "Calibration was not
// performed!" (a computation) or "Calibration Failed.  Unable to save." (a save, the busy flag
// cleared). Next on the 20 mA page with two equal counts computes nothing (the gain would be 0)
// and shows "Calibration was not performed!".
//
// Callbacks return 1 unless stated. Threads: application task, inside the UI step, display lock
// held.
#pragma once

#include <array>
#include <cstdint>

#include "cal_page.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "gui_toolkit.h"

inline constexpr std::uint32_t PAGE_AOUT_CAL = 79;
inline constexpr std::uint32_t PAGE_AOUT_CAL_4MA = 403;
inline constexpr std::uint32_t PAGE_AOUT_CAL_20MA = 404;
inline constexpr std::uint32_t PAGE_AOUT_CAL_RESULT = 366;
inline constexpr std::uint32_t PAGE_AOUT_CAL_SAVE = 381;

// Widgets of the choice screen: the heading and the four output rows (item values 0-3).
inline constexpr std::uint32_t WID_AOUT_CAL_HEADING = 12436;
inline constexpr std::array<std::uint32_t, 4> AoutCalRowIds{12316, 12319, 12322, 12325};
// Widgets of the step screen.
inline constexpr std::uint32_t WID_AOUT_CAL_EDIT_4MA = 12364;
inline constexpr std::uint32_t WID_AOUT_CAL_EDIT_20MA = 12365;
inline constexpr std::uint32_t WID_AOUT_CAL_ICON = 12426;
inline constexpr std::uint32_t WID_AOUT_CAL_TITLE = 12501;
inline constexpr std::uint32_t WID_AOUT_CAL_MESSAGE = 12502;
inline constexpr std::uint32_t WID_AOUT_CAL_EXIT = 12469;  // "Cancel", "Back", "Done" or "Exit"
inline constexpr std::uint32_t WID_AOUT_CAL_SAVE = 12470;
inline constexpr std::uint32_t WID_AOUT_CAL_BACK = 12471;
inline constexpr std::uint32_t WID_AOUT_CAL_NEXT = 12472;
// Adjust pages: 12476 "4mA", 12477 "20mA". Result page: labels 12476, 12479; values 12477, 12480.
inline constexpr std::uint32_t WID_AOUT_CAL_E76 = 12476;
inline constexpr std::uint32_t WID_AOUT_CAL_E77 = 12477;
inline constexpr std::uint32_t WID_AOUT_CAL_E79 = 12479;
inline constexpr std::uint32_t WID_AOUT_CAL_E80 = 12480;

// The counts the step screen starts from, and the editors' range.
inline constexpr float AOUT_CAL_START_4MA = 8900.0f;
inline constexpr float AOUT_CAL_START_20MA = 43200.0f;
// An output's gain from the factory: the result page shows the slope relative to it.
inline constexpr float AOUT_CAL_FACTORY_GAIN = 0.04295052958002973f;

// State (all 0 at start-up). AoutCalOutput: the output being calibrated (0-3). The counts: what
// the adjust pages found so far; 8900 and 43200 whenever the step screen is built.
extern std::uint32_t AoutCalOutput;
extern float AoutCalCount4mA;
extern float AoutCalCount20mA;

// The four steps in order; the step sequence's arguments are 0, 0, 0 and 254.
inline constexpr std::size_t AOUT_CAL_STEPS = 4;
extern const std::array<CalPageRow, AOUT_CAL_STEPS> AoutCalPageTable;
extern const std::array<std::uint32_t, AOUT_CAL_STEPS> AoutCalStepArguments;

// ---- SCREEN_AOUT_CAL --------------------------------------------------------------------------

ScreenWidget* UI_ScreenAoutCal_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window; path title "CAL" > "Calibrate Analog Outputs".
std::uint32_t UI_ScreenAoutCal_Init(ScreenWidget* screen);
// Text builder of the heading: "Analog Outputs".
std::uint32_t UI_ScreenAoutCal_FillHeading(ElementWidget* heading);
// The row shows "#1" ... "#8" by its item value.
std::uint32_t UI_ScreenAoutCal_RefreshRow(MenuItemWidget* row);
// Puts {EVT_OPEN_SCREEN, 0xA026, 0, 0}; only when the ring took it AoutCalOutput becomes the row's
// value and that output's calibration flag is set.
std::uint32_t UI_ScreenAoutCal_OpenStep(MenuItemWidget* row);

// ---- SCREEN_AOUT_CAL_STEP ---------------------------------------------------------------------

// Step 0; the counts back to 8900 and 43200; the output driven with 8900; calibration-context f32
// item 10 := 0.822; the 4 mA page.
ScreenWidget* UI_ScreenAoutCalStep_Build(ScreenWidget* opener, std::uint32_t value);
std::uint32_t UI_ScreenAoutCalStep_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// Shows step CalStepIndex with argument: children destroyed, the row built and filled, focus
// none, drawn. Result of GUI_DestroyChildren; 1 and nothing shown for a step outside 0-3.
std::uint32_t UI_ScreenAoutCalStep_ShowStep(ScreenWidget* screen, std::uint32_t argument);

// Page rows.
std::uint32_t UI_ScreenAoutCalStep_BuildPage4mA(ScreenWidget* screen, std::uint32_t argument);
std::uint32_t UI_ScreenAoutCalStep_BuildPage20mA(ScreenWidget* screen, std::uint32_t argument);
std::uint32_t UI_ScreenAoutCalStep_BuildResult(ScreenWidget* screen, std::uint32_t argument);
// The save page; argument 252 ("Please wait...") is the waiting variant: wait icon, no title and
// no key.
std::uint32_t UI_ScreenAoutCalStep_BuildSave(ScreenWidget* screen, std::uint32_t argument);
// Title "Analog Outputs #n" (element 12501).
std::uint32_t UI_ScreenAoutCalStep_FillTitle(ScreenWidget* screen);
// Slope (gain / factory gain) and offset of the calibration context.
std::uint32_t UI_ScreenAoutCalStep_FillResult(ScreenWidget* screen);
// The user value's text; "Done" with 254, else "Exit".
std::uint32_t UI_ScreenAoutCalStep_FillSave(ScreenWidget* screen);
// Icon element 12426: 5 (message), 7 on the waiting variant.
std::uint32_t UI_ScreenAoutCalStep_IconState(ElementWidget* icon);

// Editors.
void UI_ScreenAoutCalStep_InitEditor4mA(NumberEditWidget* editor);
void UI_ScreenAoutCalStep_InitEditor20mA(NumberEditWidget* editor);
// The count as five digits with leading zeros in cells 1-5 (-0 as 0), cell 0 empty.
void UI_ScreenAoutCalStep_ShowDigits(NumberEditWidget* editor);
// Drives the output with the editor's value; the cells shown.
void UI_ScreenAoutCalStep_OnCountChanged(NumberEditWidget* editor);

// Keys.
std::uint32_t UI_ScreenAoutCalStep_OnNext4mA(MenuItemWidget* item);
std::uint32_t UI_ScreenAoutCalStep_OnNext20mA(MenuItemWidget* item);
std::uint32_t UI_ScreenAoutCalStep_OnBack20mA(MenuItemWidget* item);
std::uint32_t UI_ScreenAoutCalStep_OnBackResult(MenuItemWidget* item);
std::uint32_t UI_ScreenAoutCalStep_OnSave(MenuItemWidget* item);
// Closes the step screen and gives the output back to the regular update; a save still awaited
// is given up (the wait stopped, the busy flag cleared).
std::uint32_t UI_ScreenAoutCalStep_OnExit(MenuItemWidget* item);

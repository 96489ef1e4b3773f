// SCREEN_ELEC_CAL_STEP (0xA032): the steps of the electronics calibration of a digital TOC or
// conductivity sensor (types 4, 5 and 6) on the context channel of ElecCalContextRecord: the
// start page with the range choice, one page per point with the reference resistor's value and
// the live measured value, the result page and the message pages.
//
// The screen computes nothing. It posts class-1 calibration commands {code, context channel, 0,
// CAL_CLASS_COND_ELECTRICAL} into CalCommandQueue with APP_QUEUE_Put (a full ring loses its
// oldest command) and follows the engine's answers through a table-driven state machine:
// ElecCalTransitions (15 event rows x 5 states) names an action of ElecCalActions (26 actions,
// action 0 does nothing). Every command that expects an answer arms the calibration screens'
// answer wait (cal_answer_wait.h): "Please wait..." after 200 ms, and after 20 s without an answer
// the calibration is left (CAL_CMD_LEAVE) with "Cal failed-beyond limits.". The screen's own UI
// events (back, next, EVT_BACK, EVT_CAL_MEASURE_REQUESTED) go into GuiEventQueue with
// APP_QUEUE_TryPut and are dropped when it is full.
//
// Values: the resistance in Ω (unit 32) is shown auto-ranged (kind 130: as is below 999.95, in
// k below 999 950, else in M; negative values as 0).
//
// Threads: application task, inside the UI step, display lock held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "elec_cal_state.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "gui_widget.h"

// Button codes (the value of every button item).
enum ElecCalButton : std::uint8_t {
    ELEC_CAL_BUTTON_VERIFY = 0,     // channel screen
    ELEC_CAL_BUTTON_CALIBRATE = 1,  // channel screen
    ELEC_CAL_BUTTON_CANCEL = 2,
    ELEC_CAL_BUTTON_BACK = 3,
    ELEC_CAL_BUTTON_NEXT = 4,
    ELEC_CAL_BUTTON_SAVE = 5,
    ELEC_CAL_BUTTON_EXIT = 6,
    ELEC_CAL_BUTTON_DONE = 7,
    ELEC_CAL_BUTTON_RANGE_DOWN = 8,
    ELEC_CAL_BUTTON_RANGE_UP = 9,
};

// Widget ids of the pages.
inline constexpr std::uint32_t WID_ELEC_CAL_TITLE = 12501;
inline constexpr std::uint32_t WID_ELEC_CAL_ICON = 12426;
inline constexpr std::uint32_t WID_ELEC_CAL_MARKER = 12427;
inline constexpr std::uint32_t WID_ELEC_CAL_MESSAGE = 12502;
inline constexpr std::uint32_t WID_ELEC_CAL_EXIT = 12469;  // "Exit", "Cancel" or "Done"
inline constexpr std::uint32_t WID_ELEC_CAL_SAVE = 12470;
inline constexpr std::uint32_t WID_ELEC_CAL_BACK = 12471;
inline constexpr std::uint32_t WID_ELEC_CAL_NEXT = 12472;
inline constexpr std::uint32_t WID_ELEC_CAL_RANGE_DOWN = WID_PAGE_UP;
inline constexpr std::uint32_t WID_ELEC_CAL_RANGE_UP = WID_PAGE_DOWN;
inline constexpr std::uint32_t WID_ELEC_CAL_REFERENCE = 12463;  // reference field
// Start page: 12476 the range name. Point pages: 12476 the point name; the reference's prefix
// 12477 and unit 12478; the measured value 12482 with prefix 12480 and unit 12481. Result pages:
// labels 12476, 12479, 12482 and values 12477, 12480, 12483; 12478 the prefix "n" of Slope2.
inline constexpr std::uint32_t WID_ELEC_CAL_E76 = 12476;
inline constexpr std::uint32_t WID_ELEC_CAL_E77 = 12477;
inline constexpr std::uint32_t WID_ELEC_CAL_E78 = 12478;
inline constexpr std::uint32_t WID_ELEC_CAL_E79 = 12479;
inline constexpr std::uint32_t WID_ELEC_CAL_E80 = 12480;
inline constexpr std::uint32_t WID_ELEC_CAL_E81 = 12481;
inline constexpr std::uint32_t WID_ELEC_CAL_E82 = 12482;
inline constexpr std::uint32_t WID_ELEC_CAL_E83 = 12483;

// ---- State machine ----------------------------------------------------------------------------

inline constexpr std::size_t ELEC_CAL_EVENT_ROWS = 15;
inline constexpr std::size_t ELEC_CAL_ACTIONS = 26;

// The event codes of the rows, in row order.
extern const std::array<std::uint32_t, ELEC_CAL_EVENT_ROWS> ElecCalEventRows;
// Action number by row and state.
extern const std::array<std::array<std::uint8_t, ELEC_CAL_STATE_COUNT>, ELEC_CAL_EVENT_ROWS>
    ElecCalTransitions;
using ElecCalAction = void (*)(ElecCalContext& context);
// Action n; entry 0 does nothing.
extern const std::array<ElecCalAction, ELEC_CAL_ACTIONS> ElecCalActions;

// The row of an event code; ELEC_CAL_NO_ROW when it has none.
std::uint8_t UI_ScreenElecCal_EventRow(std::uint32_t code);

// ---- Screen -----------------------------------------------------------------------------------

// ScreenTable builder of 0xA032 ({EVT_OPEN_SCREEN, 0xA032, 0, argument}): the step screen on its
// page argument (the channel screen passes 0; a kind outside 0-10 counts as 0). Returns it.
ScreenWidget* UI_ScreenElecCalStep_Build(ScreenWidget* opener, std::uint32_t argument);
// Init callback: dialog window, stepScreen, range 0; stops the context channel's hold-release
// timer, holds the channel (HOLD_CALIBRATION) unless held, shows status icon 0. Returns 1.
std::uint32_t UI_ScreenElecCalStep_Init(ScreenWidget* screen);
// The screen's handler: a board error of another channel is consumed; an event with a row runs
// its action for the current state (result 1); any other event goes to GUI_ScreenHandler.
std::uint32_t UI_ScreenElecCal_Dispatch(WidgetHeader* screen, const AppEvent* event);
// Replaces the screen's content by the page of kind (nothing for a kind outside 0-10).
void UI_ScreenElecCal_ShowPage(ScreenWidget* screen, std::uint8_t kind);
// The widgets of ElecCalContextRecord.pageKind, then their texts and values.
void UI_ScreenElecCal_BuildPage(ScreenWidget* screen);
void UI_ScreenElecCal_FillPage(ScreenWidget* screen);
// Value writers. Measured and reference: pages 1-3 only (nothing elsewhere). Result: pages 4, 5.
void UI_ScreenElecCal_FillResult(ScreenWidget* screen);
void UI_ScreenElecCal_FillMeasured(ScreenWidget* screen);
void UI_ScreenElecCal_FillReference(ScreenWidget* screen);

// on_activate of the reference field: fills CalPointKeyboardRequest (unit byte 130, the unit's
// entry limits, the prefix shown in 12477) and opens the keyboard. Result of the post.
std::uint32_t UI_ScreenElecCal_EditReference(MenuItemWidget* item);
// Handler of the reference field: EVT_SET_VALUE takes the keyboard's text times the factor of
// the chosen prefix as the reference (a text that is no number keeps the stored reference) and
// shows it again; other events go to GUI_ItemHandler.
std::uint32_t UI_ScreenElecCal_OnReferenceEntered(WidgetHeader* item, const AppEvent* event);
// on_activate of every button: the button code is the item's value. Codes 0 and 1 are the channel
// screen's keys (UI_ScreenElecCal_Verify and UI_ScreenElecCal_Calibrate). Returns 1, or the result
// of the last queue post.
std::uint32_t UI_ScreenElecCal_OnButton(MenuItemWidget* item);

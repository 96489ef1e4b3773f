// SCREEN_CAL_WIZARD (0xA09B), the sensor calibration wizard of a digital pH/ORP sensor (type 0 on
// a connected digital channel): a step engine over CalWizardStepSequences (cal_wizard_sequence.h).
// The builder chooses the variant from the method and quantity in the calibration context and
// opens its first screen; the handler moves the step on the engine's answers; the item actions
// post the step's Next and Back pairs. Commands go into CalCommandQueue as {code, CalChannel, 0,
// 0}, UI events into GuiEventQueue (dropped when the ring is full).
//
// Every wait for an answer is bounded: after CAL_CMD_DOCAL and while a save runs the wizard keeps
// the calibration screens' answer wait (cal_answer_wait.h) armed, so 20 s without an answer end
// on the end page (computation) or the failure save page (save); a save of a layout-B sensor
// restarts the 20 s with every memory page it writes. An answer after the bound is ignored.
//
// The pages themselves (CalWizardPageTable and the first screens) are in cal_wizard_pages.h.
//
// Item callbacks take the item and return 1 unless stated. Threads: application task, inside the
// UI step, display lock held.
#pragma once

#include <cstdint>

#include "cal_page.h"
#include "cal_wizard_sequence.h"
#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint32_t PAGE_CAL_WIZARD = 381;

// Widget ids of the wizard's pages.
inline constexpr std::uint32_t WID_CAL_WIZARD_ADJUST = 12467;
inline constexpr std::uint32_t WID_CAL_WIZARD_CALIBRATE = 12468;
inline constexpr std::uint32_t WID_CAL_WIZARD_CANCEL = 12469;  // also Exit / Done
inline constexpr std::uint32_t WID_CAL_WIZARD_RECAL = 12470;
inline constexpr std::uint32_t WID_CAL_WIZARD_BACK = 12471;
inline constexpr std::uint32_t WID_CAL_WIZARD_NEXT = 12472;
inline constexpr std::uint32_t WID_CAL_WIZARD_CAPTURE = 12506;
inline constexpr std::uint32_t WID_CAL_WIZARD_PROGRESS = 12476;   // save per cent text
inline constexpr std::uint32_t WID_CAL_WIZARD_REFERENCE = 12483;  // recognised buffer value

// UI variables the wizard writes.
inline constexpr std::uint16_t UI_VAR_CAL_INDICATOR = 569;  // 255: no calibration indicator
inline constexpr std::uint16_t UI_VAR_CAL_PAGE_UP = 847;    // 255 on step 0
inline constexpr std::uint16_t UI_VAR_CAL_STABILITY = 176;  // stability animation, 0-5
inline constexpr std::uint16_t UI_VAR_CAL_SAVE_PERCENT = 167;

// The wizard's pages, one row per CalWizardPage after CAL_WIZARD_PAGE_NONE, keys 0x8002-0x800C.
inline constexpr std::size_t CAL_WIZARD_PAGE_ROWS = CAL_WIZARD_PAGE_COUNT - 1;
extern const CalPageRow CalWizardPageTable[CAL_WIZARD_PAGE_ROWS];
// The row of page; none for CAL_WIZARD_PAGE_NONE or a value above the table.
const CalPageRow* CAL_Wizard_PageRow(CalWizardPage page);

// A layout-B sensor: CalChannel-style channel (0-1) whose sensor is connected and whose
// SensorRecord has kind bytes 2, 1 and 1 or 4. False for another channel.
bool CAL_Wizard_IsLayoutB(std::uint8_t channel);

// The ScreenTable builder. Clears the board-error mark, the save state and count; CalActive of
// CalChannel 1, step 0; the title of channel, sensor type and method (dynamic text 0xFFFE); UI
// variables 459 = 80, 460 = 17. Then by the variant of the context's method and quantity: the
// step-0 prompt, or for a process calibration the capture screen (CalRunState 1, CAL_CMD_START
// posted) or, with CalRunState 2, the reference-entry screen (CalRunState 3, {EVT_CAL_STARTED, 0}
// posted). Process calibrations set UI variable 569 to 255 and hold nothing; the others hold
// HOLD_CALIBRATION for the channel (unless it is held), stop its hold release and show status
// icon 0. A combination without a variant opens on the end page with text 265 and Exit, posts
// nothing and holds nothing. The screen is created with the argument as its value; every page
// then stores its own build argument there. A captured process point is resumed only on the
// channel that captured it (CalRunChannel); another channel captures anew.
ScreenWidget* UI_ScreenCalWizard_Build(ScreenWidget* opener, std::uint32_t argument);
// The screen's handler: 1 for the events it uses, else GUI_ScreenHandler's result. Each
// EVT_TICK on a measuring step posts CAL_CMD_CALMEA and EVT_CAL_MEASURE_REQUESTED (not while a
// process calibration shows its captured point: value 1 with CalRunState 2 or 3) and moves the
// save progress of the variants whose save the sensor confirms.
std::uint32_t UI_ScreenCalWizard_HandleEvent(WidgetHeader* screen, const AppEvent* event);

// Item actions. Next and Back post the step's pair (event first, then command) and return 0 when
// GuiEventQueue dropped the event; Next arms the answer wait for CAL_CMD_DOCAL.
std::uint32_t UI_ScreenCalWizard_Next(MenuItemWidget* item);
std::uint32_t UI_ScreenCalWizard_Back(MenuItemWidget* item);
std::uint32_t UI_ScreenCalWizard_ReCal(MenuItemWidget* item);
std::uint32_t UI_ScreenCalWizard_Cancel(MenuItemWidget* item);
std::uint32_t UI_ScreenCalWizard_Capture(MenuItemWidget* item);
// Result page: the save kind (1 Adjust, 2 Calibrate) into the context, CAL_CMD_SAVECAL, the
// answer wait, UiSaveWaitFlag, save state 1, Back and Cancel disabled. Nothing while
// UiSaveWaitFlag is set.
std::uint32_t UI_ScreenCalWizard_Adjust(MenuItemWidget* item);
std::uint32_t UI_ScreenCalWizard_Calibrate(MenuItemWidget* item);
// Exit / Done of the save and end pages: leaves the wizard. The hold of CalChannel is released
// 20 s later (its hold release timer), status icon 0 hidden, the engine's time-out timer stopped;
// a layout-B sensor gets sensor bytes 77 = 1 and 75 = 15 and its update job; then one screen back,
// CAL_CMD_LEAVE (and CAL_CMD_PREPARECAL after an unrecognised buffer), CalRunState 0, CalActive of
// the channel 0.
std::uint32_t UI_ScreenCalWizard_ResetChannel(MenuItemWidget* item);

// The stability status S of the measuring page on screen: 255 (does not apply) for a process
// calibration, for the temperature page with value 1 and for manual stability; else the engine's
// stability byte (1 stable).
std::uint8_t CAL_Wizard_StabilityStatus(const ScreenWidget* screen);
// The buffer status R: 255 unless a pH calibration (not a process one) recognises buffers; else
// the engine's recognition result (0 recognised).
std::uint8_t CAL_Wizard_BufferStatus();
// Next of screen enabled or disabled, and the soft keys refreshed.
void CAL_Wizard_EnableNext(ScreenWidget* screen, bool enable);

// Test back door: the wizard's file state (expired wait, last buffer status) to its start values.
void UI_ScreenCalWizard_Reset_i();

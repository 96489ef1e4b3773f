// The pages of SCREEN_CAL_WIZARD (cal_wizard.h): the rows of CalWizardPageTable, the three first
// screens the builder opens, the live value and reference of the measuring page, the result page
// and the save wait box.
//
// Pages keep no state of their own: what they show comes from the calibration context, the
// wizard's globals (cal_state.h) and the template and item state bytes, which every build and
// fill sets again. Every page is built into the one wizard screen after GUI_DestroyChildren, its
// window the wizard's (47,27)-(268,212); every build stores its argument as the screen's value and
// adds the title 12501 (refreshed from channel, sensor type and method, also into the dynamic text
// 0xFFFE the wait box shows) and the icon 12426.
//
// Threads: application task, inside the UI step, display lock held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"

// Layouts of the wizard's pages.
inline constexpr std::uint32_t PAGE_CAL_WIZARD_MEASURE = 377;
inline constexpr std::uint32_t PAGE_CAL_WIZARD_RESULT_PH = 371;
inline constexpr std::uint32_t PAGE_CAL_WIZARD_RESULT = 372;
inline constexpr std::uint32_t PAGE_CAL_WIZARD_SAVE_BOX = 399;  // the wait box with its per cent
inline constexpr std::uint32_t PAGE_CAL_WIZARD_LIMITS = 400;

// Icon kinds of element 12426.
inline constexpr std::uint8_t CAL_WIZARD_ICON_PLAIN = 5;
inline constexpr std::uint8_t CAL_WIZARD_ICON_CAPTURE = 6;
inline constexpr std::uint8_t CAL_WIZARD_ICON_WAIT = 7;
inline constexpr std::uint8_t CAL_WIZARD_ICON_ENTRY = 9;

// Sub-layouts of template 12427: the reference typed by hand, the recognised buffer, none.
inline constexpr std::uint8_t CAL_WIZARD_REFERENCE_TYPED = 0;
inline constexpr std::uint8_t CAL_WIZARD_REFERENCE_BUFFER = 1;
inline constexpr std::uint8_t CAL_WIZARD_REFERENCE_NONE = 255;

// ---- Messages -------------------------------------------------------------------------------

struct CalWizardMessageRow {
    std::uint8_t key;  // a page's build argument
    std::uint16_t text_id;
};
inline constexpr std::size_t CAL_WIZARD_MESSAGE_ROWS = 16;
extern const CalWizardMessageRow CalWizardMessageTable[CAL_WIZARD_MESSAGE_ROWS];
// The text of a build argument; 0 for an argument without a row.
std::uint16_t CAL_WizardPages_MessageText(std::uint32_t argument);

// ---- Quantities -----------------------------------------------------------------------------

// The wizard's quantities (calibration-context byte 6): the reference limits, the most decimals of
// the live value (fixed: exactly that many), and the keyboard's unit code and unit key.
struct CalWizardQuantityRow {
    std::uint8_t quantity;
    float lower;
    float upper;
    std::uint8_t decimals;
    bool fixed;
    std::uint8_t unit_code;
    std::uint8_t unit_key;
};
inline constexpr std::size_t CAL_WIZARD_QUANTITY_ROWS = 5;
extern const CalWizardQuantityRow CalWizardQuantityTable[CAL_WIZARD_QUANTITY_ROWS];
// The row of quantity; the pH row for a quantity without one (the pages never show another).
const CalWizardQuantityRow& CAL_WizardPages_Quantity(std::uint8_t quantity);

// The live value as the measuring page shows it (UTF-16, text_size units). Status 0: NaN and
// infinity "-----", value + 0.5 >= 10000 "*****", value - 0.5 <= -10000 "_____", else decimals by
// magnitude (4 below 10, 3 below 100, 2 below 1000, 1 below 10000) at most row.decimals (exactly
// row.decimals for a fixed row), negative zero as 0. Any other status: GUI_PlaceholderText.
// Returns the length. Any thread.
std::size_t CAL_WizardPages_ValueText(float value, std::uint8_t status,
                                      const CalWizardQuantityRow& row, char16_t* text,
                                      std::size_t text_size);

// The reference a text typed on the keyboard gives (8-bit, zero-terminated): a text that is not a
// number reads 0; one beyond the float range the nearer limit of row; a NaN text the lower limit.
float CAL_WizardPages_ReadReference(const char* text, const CalWizardQuantityRow& row);

// ---- First screens --------------------------------------------------------------------------

// The prompt screen (argument 0 or 10): a new screen over opener, layout 381, its message wrapped.
ScreenWidget* CAL_WizardPages_OpenPrompt(ScreenWidget* opener, std::uint32_t argument);
// The capture screen of a process calibration (first visit): a new screen with value 1.
ScreenWidget* CAL_WizardPages_OpenCapture(ScreenWidget* opener);
// The capture content on an existing screen (Re-Cal of a process calibration): layout 381,
// value 1. Releases HOLD_CALIBRATION of CalChannel when held.
void CAL_WizardPages_BuildCapture(ScreenWidget* screen);
// The reference-entry screen of a process calibration (second visit): layout 377, value 1.
ScreenWidget* CAL_WizardPages_OpenReferenceEntry(ScreenWidget* opener);
// The end page without a build through the table (no variant fits): argument's text and Exit.
std::uint32_t CAL_WizardPages_BuildEnd(ScreenWidget* screen, std::uint32_t argument);

// ---- Measuring page -------------------------------------------------------------------------

// The live value into 12482 (value and status items by quantity; 12480 the empty prefix).
void CAL_WizardPages_ShowValue(ScreenWidget* screen);
// The display side of the stability and buffer check: buffer status R and stability S (255: does
// not apply). Writes the recognised buffer or "-----" where the sub-layout shows the reference,
// enables or disables Next and refreshes the soft keys. Nothing for R = 255 unless S is 255 on
// variant 10 (the typed temperature reference).
void CAL_WizardPages_ShowMeasuringStatus(ScreenWidget* screen, std::uint8_t buffer,
                                         std::uint8_t stable);
// The fill of the measuring page and the reference-entry screen. On the live-temperature step of
// a temperature calibration (argument 11) the reference field 12463 is hidden: that step takes no
// reference and its page draws none. Returns 1.
std::uint32_t CAL_WizardPages_FillMeasure(ScreenWidget* screen);
// Item handler of field 12463: EVT_SET_VALUE stores the typed reference and fills the page again;
// every other event goes to GUI_ItemHandler.
std::uint32_t CAL_WizardPages_OnReference(WidgetHeader* item, const AppEvent* event);

// ---- Save -----------------------------------------------------------------------------------

// The "Please wait..." box of a running save (EVT_WAIT_TIMEOUT): layout 399 with "0%" for a
// layout-B sensor outside variant 10, else 381.
void CAL_WizardPages_ShowSaveBox(ScreenWidget* screen);

// The wizard pattern of the table-driven calibration step screens (meter calibration, analog input
// calibration, temperature input calibration): one static context per wizard that holds at least
// its state, the row of the event being handled and its page; a transition table of action
// indices (one row per handled UI event, one column per state); a table of action functions
// (index 0 does nothing); and pages, each a layout with a build and a fill callback.
//
// A screen is three constexpr tables and its actions: WIZARD_Dispatch maps the event code to its
// row (WizardEventRows, the same order for every wizard), stores the row in the context and runs
// the action at that row and the current state. An event without a row (or past the wizard's row
// count) goes to GUI_ScreenHandler. Showing a page destroys the screen's children and builds it
// again.
//
// Also here: the page parts every wizard page uses (buttons whose value is their action code,
// elements, texts, placeholders), the two timers (step time-out, UI wait timer), the command and
// UI event posts, and the value texts, each with the screen's rule as a parameter.
//
// Threads: application task, inside the UI step, display lock held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "app_data.h"
#include "app_queue.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_main.h"

// ---- Widgets ---------------------------------------------------------------------------------

// The ids the wizard pages share (message box 381, measure page 377, result pages 366 and 369,
// range page 384).
inline constexpr std::uint32_t WID_WIZ_ICON = 12426;    // message-box icon: 5, 7 wait
inline constexpr std::uint32_t WID_WIZ_MARKER = 12427;  // reference field frame (0 shown)
inline constexpr std::uint32_t WID_WIZ_TITLE = 12501;
inline constexpr std::uint32_t WID_WIZ_MESSAGE = 12502;
inline constexpr std::uint32_t WID_WIZ_EXIT = 12469;  // "Cancel", "Exit" or "Done"
inline constexpr std::uint32_t WID_WIZ_SAVE = 12470;
inline constexpr std::uint32_t WID_WIZ_BACK = 12471;
inline constexpr std::uint32_t WID_WIZ_NEXT = 12472;
inline constexpr std::uint32_t WID_WIZ_REFERENCE = 12463;
inline constexpr std::uint32_t WID_WIZ_RANGE_DOWN = WID_PAGE_UP;
inline constexpr std::uint32_t WID_WIZ_RANGE_UP = WID_PAGE_DOWN;
// Measure page: 12476 point name, 12477 reference prefix, 12478 and 12481 unit, 12480 live
// prefix, 12482 live value. Result pages: labels 12476, 12479, 12482; values 12477, 12480, 12483.
inline constexpr std::uint32_t WID_WIZ_E76 = 12476;
inline constexpr std::uint32_t WID_WIZ_E77 = 12477;
inline constexpr std::uint32_t WID_WIZ_E78 = 12478;
inline constexpr std::uint32_t WID_WIZ_E79 = 12479;
inline constexpr std::uint32_t WID_WIZ_E80 = 12480;
inline constexpr std::uint32_t WID_WIZ_E81 = 12481;
inline constexpr std::uint32_t WID_WIZ_E82 = 12482;
inline constexpr std::uint32_t WID_WIZ_E83 = 12483;

// Texts every wizard uses.
inline constexpr std::uint16_t WIZ_TEXT_CANCEL = TEXT_ID_WIZARD_CANCEL;
inline constexpr std::uint16_t WIZ_TEXT_SAVECAL = TEXT_ID_WIZARD_SAVE_CAL;
inline constexpr std::uint16_t WIZ_TEXT_EXIT = TEXT_ID_EXIT;
inline constexpr std::uint16_t WIZ_TEXT_DONE = TEXT_ID_DONE;
inline constexpr std::uint16_t WIZ_TEXT_BACK = TEXT_ID_BACK;
inline constexpr std::uint16_t WIZ_TEXT_NEXT = TEXT_ID_NEXT;
inline constexpr std::uint16_t WIZ_TEXT_PLEASE_WAIT = TEXT_ID_PLEASE_WAIT;
inline constexpr std::uint16_t WIZ_TEXT_SAVED = TEXT_ID_CAL_PROC_SAVED;
inline constexpr std::uint16_t WIZ_TEXT_SAVE_FAILED = TEXT_ID_CAL_PROC_SAVE_FAILED;
inline constexpr std::uint16_t WIZ_TEXT_NOT_PERFORMED = TEXT_ID_CAL_PROC_NOT_PERFORMED;
inline constexpr std::uint16_t WIZ_TEXT_BOARD_ERROR = TEXT_ID_CAL_PROC_BOARD_ERROR;
inline constexpr std::uint16_t WIZ_TEXT_SLOPE = TEXT_ID_CAL_ADJUST_SLOPE;
inline constexpr std::uint16_t WIZ_TEXT_OFFSET = TEXT_ID_CAL_ADJUST_OFFSET;
inline constexpr std::uint16_t WIZ_TEXT_CAL_POINT = TEXT_ID_CAL_POINT;
inline constexpr std::uint8_t WIZ_ICON_MESSAGE = 5;
inline constexpr std::uint8_t WIZ_ICON_WAIT = 7;

// ---- Data items ------------------------------------------------------------------------------

// Calibration context (block 2, device-wide: channel argument 0).
inline constexpr DataItemId DD_CAL_KIND = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 3);
inline constexpr DataItemId DD_CAL_METHOD = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 5);
inline constexpr DataItemId DD_CAL_QUANTITY = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 6);
inline constexpr DataItemId DD_CAL_VALUE_STATUS =
    APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 8);
inline constexpr DataItemId DD_CAL_MV_STATUS =
    APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 10);
inline constexpr DataItemId DD_CAL_RESULT_1 =
    APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 0);
inline constexpr DataItemId DD_CAL_RESULT_2 =
    APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 2);
inline constexpr DataItemId DD_CAL_RESULT_3 =
    APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 3);
inline constexpr DataItemId DD_CAL_LIVE_VALUE =
    APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 4);
inline constexpr DataItemId DD_CAL_REFERENCE =
    APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 6);
// Channel items (block 1, per channel).
inline constexpr DataItemId DD_SENSOR_POLARIZATION =
    APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 8);
inline constexpr DataItemId DD_SENSOR_INPUT_OVERRIDE =
    APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 11);
inline constexpr DataItemId DD_SENSOR_INPUT_MODE =
    APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 13);

namespace wizard {
template <typename T>
T Get(DataItemId id, std::uint8_t channel = 0) {
    T value{};
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}
template <typename T>
void Set(DataItemId id, std::uint8_t channel, T value) {
    APP_DATA_Set(id, channel, &value, sizeof value);
}
}  // namespace wizard

// ---- Event rows -------------------------------------------------------------------------------

inline constexpr std::size_t WIZARD_EVENT_ROWS = 15;
// The context's event row of an event without a row.
inline constexpr std::uint8_t WIZARD_NO_ROW = 15;
// Row of EVT_BOARD_COMM_ERROR; the event's first argument is the channel it concerns.
inline constexpr std::uint8_t WIZARD_ROW_BOARD_ERROR = 14;

// The event codes of the rows, in row order. A wizard with 14 rows has no board-error row.
inline constexpr std::array<std::uint32_t, WIZARD_EVENT_ROWS> WizardEventRows{
    EVT_CAL_STARTED,           EVT_CAL_START_FAILED,  EVT_CAL_POINT_RECORDED, EVT_CAL_POINT_FAILED,
    EVT_CAL_COMPUTED,          EVT_CAL_NOT_PERFORMED, EVT_CAL_SAVED,          EVT_CAL_SAVE_FAILED,
    EVT_WIZARD_NEXT,           EVT_WIZARD_BACK,       EVT_WAIT_TIMEOUT,       EVT_TICK,
    EVT_CAL_MEASURE_REQUESTED, EVT_TIMER2_TIMEOUT,    EVT_BOARD_COMM_ERROR,
};

// The row of code among the first rows rows; WIZARD_NO_ROW when it has none there.
std::uint8_t WIZARD_EventRow(std::uint32_t code, std::size_t rows);

// The tables of one wizard. Context has byte members state and eventRow.
template <typename Context, std::size_t Rows, std::size_t States, std::size_t Actions>
struct WizardTables {
    using Action = void (*)(Context&);
    const std::array<std::array<std::uint8_t, States>, Rows>& transitions;
    const std::array<Action, Actions>& actions;
};

// Every entry of transitions names an action of a table with actions entries.
template <std::size_t Rows, std::size_t States>
consteval bool WIZARD_TransitionsInRange(
    const std::array<std::array<std::uint8_t, States>, Rows>& transitions, std::size_t actions) {
    for (const auto& row : transitions) {
        for (std::uint8_t action : row) {
            if (action >= actions) {
                return false;
            }
        }
    }
    return true;
}

// The screen handler of a wizard: an event with a row runs its action for context.state (an
// action or state outside the tables runs nothing) and is consumed (result 1); any other event
// goes to GUI_ScreenHandler. context.eventRow gets the row (WIZARD_NO_ROW for none).
template <typename Context, std::size_t Rows, std::size_t States, std::size_t Actions>
std::uint32_t WIZARD_Dispatch(const WizardTables<Context, Rows, States, Actions>& tables,
                              Context& context, WidgetHeader* screen, const AppEvent* event) {
    const std::uint8_t row = WIZARD_EventRow(event->code, Rows);
    context.eventRow = row;
    if (row == WIZARD_NO_ROW) {
        return GUI_ScreenHandler(screen, event);
    }
    if (context.state < States) {
        const std::uint8_t action = tables.transitions[row][context.state];
        if (action < Actions) {
            tables.actions[action](context);
        }
    }
    return 1;
}

// ---- Pages ------------------------------------------------------------------------------------

using WizardPageFn = void (*)(ScreenWidget* screen);
struct WizardPageRow {
    std::uint32_t layout;
    WizardPageFn build;
    WizardPageFn fill;
};

// Shows a page on screen (nothing for a null screen): GUI_DestroyChildren, layout, build, fill,
// EVT_REFRESH, the focused element cleared (99) when clear_focus, draw. The caller records the
// page number in its context first.
void WIZARD_ShowPage(ScreenWidget* screen, const WizardPageRow& page, bool clear_focus = true);
// EVT_REFRESH to screen and its children; the screen drawn.
void WIZARD_Refresh(ScreenWidget* screen);
void WIZARD_Draw(ScreenWidget* screen);

namespace wizard {

MenuItemWidget* FindItem(ScreenWidget* screen, std::uint32_t id);
ElementWidget* FindElement(ScreenWidget* screen, std::uint32_t id);
// A general item whose value is its action code, activate = on_item.
MenuItemWidget* AddButton(ScreenWidget* screen, std::uint32_t id, std::uint32_t code,
                          ItemFn on_item);
ElementWidget* AddElement(ScreenWidget* screen, std::uint32_t id);
// The widget's state byte (when bound), with a redraw request.
void SetState(MenuItemWidget* item, std::uint8_t state);
void SetState(ElementWidget* element, std::uint8_t state);
// Text text_id into the widget and shown; TEXT_ID_EMPTY empties and hides it. Null: nothing.
void ShowText(MenuItemWidget* item, std::uint16_t text_id);
void ShowText(ElementWidget* element, std::uint16_t text_id);
// A button's label shown, its flag byte 0.
void Label(ScreenWidget* screen, std::uint32_t id, std::uint16_t text_id);
// A UTF-16 text written into an element (or an item's text), shown.
void ShowChars(ElementWidget* element, const char16_t* text);
void ShowChars(MenuItemWidget* item, const char16_t* text);
// The option list 0 text of a prefix code; TEXT_ID_EMPTY for a code without an entry.
std::uint16_t PrefixText(std::uint8_t prefix);
// The option list 0 code of the text an element shows; 0 when none.
std::uint8_t PrefixShown(ElementWidget* element);
// The title element 12501 built from text ids (GUI_BuildTextPath); a 0 id counts as empty.
void Title(ScreenWidget* screen, std::initializer_list<std::uint16_t> parts);

// Commands {code, channel, 0, command_class} into CalCommandQueue (a full ring loses its oldest).
std::uint32_t PostCommand(std::uint32_t code, std::uint8_t channel, std::uint8_t command_class);
// A UI event into GuiEventQueue, dropped when it is full. Result of the put.
std::uint32_t PutEvent(const AppEvent& event);

// The step time-out (soft-timer slot 27, seconds; expiry reaches the screen as
// EVT_TIMER2_TIMEOUT) and the UI wait timer (slot 5, 10 ms ticks; EVT_WAIT_TIMEOUT). Arming: used,
// active, not expired, one-shot, count 0, the period. Stopping clears used, active and expired.
void ArmStepTimeout(std::uint32_t seconds);
void StopStepTimeout();
void ArmWaitTimer(std::uint32_t ticks);
void StopWaitTimer();

// Status icon 0 becomes the calibration indicator (drawn objects, blinking with UI variable 569)
// and is shown.
void ShowCalibrationIcon();
// The calibration hold of channel (0-1) set unless held, its hold-release timer stopped, status
// icon 0 bound to UI variable 569 and shown. Channels above 1: only the icon.
void HoldChannel(std::uint8_t channel);
// The hold of channel released 20 s from now (slot 28 + channel), status icon 0 hidden (binding
// mode 0) and redrawn. Channels above 1: only the icon.
void ReleaseChannel(std::uint8_t channel);
// The calibration hold of channel (0-1) cleared at once when it is held, with status icon 0
// hidden (binding mode 0) and redrawn; the hold-release timer is not armed (a background
// calibration does not hold the outputs). Nothing when the channel is not held.
void EndHoldNow(std::uint8_t channel);

}  // namespace wizard

// ---- Numbers ---------------------------------------------------------------------------------

// The number a keyboard result text (UTF-16) begins with, after blanks and a '+': true with
// *number; false (and *number untouched) when the text holds no number.
bool WIZARD_ReadNumber(const char16_t* text, double* number);
// The factor of an option list 0 prefix code 0-7 (1, 1e6, 1e3, 1, 1e-3, 1e-6, 1e-9, 1); 1 above.
double WIZARD_PrefixFactor(std::uint8_t prefix);
// The reference key's answer from the keyboard (EVT_SET_VALUE on the key): the prefix chosen on
// the keyboard shown in element 12477, the typed number times that prefix's factor into
// DD_CAL_REFERENCE (a text without a number leaves it), then refresh(screen) and a redraw. Other
// events go to GUI_ItemHandler. The screens whose reference takes a prefix share it.
std::uint32_t WIZARD_TakeScaledReference(WidgetHeader* widget, const AppEvent* event,
                                         void (*refresh)(ScreenWidget*));

// ---- Buttons ----------------------------------------------------------------------------------

// A button of a page's table: item id, action code (its value), label (0: a key with its own
// symbol). Code WIZARD_NO_BUTTON marks an unused place of the table.
struct WizardButton {
    std::uint32_t id;
    std::uint8_t code;
    std::uint16_t text;
};
inline constexpr std::uint8_t WIZARD_NO_BUTTON = 0xFF;
inline constexpr WizardButton WizardNoButton{0, WIZARD_NO_BUTTON, 0};
// Every used button of buttons added to screen (wizard::AddButton with on_item).
void WIZARD_AddButtons(ScreenWidget* screen, std::span<const WizardButton> buttons, ItemFn on_item);
// Every used button of buttons with a label gets it (wizard::Label).
void WIZARD_LabelButtons(ScreenWidget* screen, std::span<const WizardButton> buttons);

// ---- Reference keyboard ------------------------------------------------------------------------

// What a wizard's reference field offers on the keyboard.
struct WizardReferenceKeyboard {
    std::uint8_t unit;      // the keyboard's unit code
    std::uint8_t selector;  // prefix layout row; UI_KEYBOARD_NO_PREFIX_LAYOUT: none
    std::uint8_t prefix;    // the prefix the keyboard starts with (option list 0 code)
    double minimum;
    double maximum;
};
// Activate of a wizard's reference field 12463: CalPointKeyboardRequest filled afresh (a number,
// title "Cal Point" 1860, at most 8 characters, item's text as the entry that also receives the
// result) with keyboard's unit, prefix layout, prefix and limits; then EVT_OPEN_SCREEN
// {SCREEN_KEYBOARD, 0, the request's handle} into GuiEventQueue. Result of the post.
std::uint32_t WIZARD_OpenReferenceKeyboard(MenuItemWidget* item,
                                           const WizardReferenceKeyboard& keyboard);
// The option list 0 code of the prefix that element 12477 of item's screen shows (0 when none,
// or for an item without a screen): the keyboard's start prefix of a reference with a prefix.
std::uint8_t WIZARD_ShownReferencePrefix(MenuItemWidget* item);

// ---- Answers ----------------------------------------------------------------------------------

// An answer that ends a wizard's wait on a message page (saved, save failed, not performed, board
// error): stop() stops the wizard's timers, the save wait's hold of the notifications ends
// (UiSaveWaitFlag 0), show(page) shows the page and the wizard goes to state.
template <typename Context>
void WIZARD_EndOnPage(Context& context, void (*stop)(), void (*show)(std::uint8_t),
                      std::uint8_t page, std::uint8_t state = 0) {
    stop();
    UiSaveWaitFlag = 0;
    show(page);
    context.state = state;
}

// ---- Value texts ------------------------------------------------------------------------------

// How a wizard writes a reference measured in the calibration quantity into its field.
enum class WizardReferenceRule : std::uint8_t {
    Rounded,       // FMT_DecimalsForRoundedValue of the auto-ranged value
    UnitDecimals,  // FMT_DecimalsForValue(CalUnitDecimals(quantity), 6, value)
};
// The reference field 12463 of screen shown (state shown, flag 0) with DD_CAL_REFERENCE
// auto-ranged for DD_CAL_QUANTITY (no integer width, decimals by rule), the prefix of the range in
// element 12477 and the quantity's unit symbol (option list UI_OPTION_LIST_CAL_UNIT_SYMBOLS;
// hidden without one) in 12478 and 12481. Nothing for a null screen.
void WIZARD_ShowScaledReference(ScreenWidget* screen, WizardReferenceRule rule);

// How a screen shows the value the engine measured last (DD_CAL_LIVE_VALUE).
enum class WizardLiveRule : std::uint8_t {
    // Meter calibration: auto-ranged; the voltage (quantity 44) status follows the value (3 not
    // finite, 2 below -2 V, 1 above 2 V); a scaled value from 99999.5 shows "*****", to -9999.5
    // "_____".
    Meter,
    // Temperature input: auto-ranged; a scaled value out of that range shows "-----".
    TempInput,
    // Analog input: in mA as measured, two decimals; out of range "*****" / "_____".
    AnalogInput,
};
// The live value text (UTF-16, text_size units) of value with the engine's status for quantity
// (DD_CAL_QUANTITY; not read by AnalogInput). *prefix gets the option list 0 code of the scaled
// value (3, none, for AnalogInput and for a status other than 0). Status 0 with the value in
// range: the value with FMT_DecimalsForValue(4, 6, |v|) decimals (AnalogInput: 2), -0 as 0;
// otherwise GUI_PlaceholderText of the status. Returns the length.
std::size_t WIZARD_LiveText(WizardLiveRule rule, std::uint8_t quantity, std::uint8_t status,
                            float value, char16_t* text, std::size_t text_size,
                            std::uint8_t* prefix);

// How a screen shows a calibration result.
enum class WizardResultRule : std::uint8_t {
    WidthSix,   // FMT_DecimalsForValue(4, 6, r) decimals
    AinSlope,   // decimals by magnitude (4 down to 0), one fewer when negative
    AinOffset,  // decimals by magnitude of |r|
};
// Result r: "*****" when r + 0.5 >= 100000, "_____" when r - 0.5 <= -10000, else FMT_ValueText
// with the rule's decimals (limits +-999999.5). Returns the length.
std::size_t WIZARD_ResultText(WizardResultRule rule, float r, char16_t* text,
                              std::size_t text_size);
// Result r as WIZARD_ResultText writes it, shown in element id of screen.
void WIZARD_ShowResult(ScreenWidget* screen, std::uint32_t id, WizardResultRule rule, float r);

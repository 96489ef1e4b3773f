// Soft keys: the four keys under the display. SoftKeyLayoutTable gives every screen (and the two
// popups that take the keys over) four action codes; SoftKeyActionTable gives each action code
// its icon and action. Every screen carries a soft-key bar widget bound to its row; the bar shows
// each key's icon and pressed look through page variables and runs the key's action on release.
//
// Threads: application task, display lock held.
#pragma once

#include <cstdint>

#include "gui_screen.h"
#include "gui_widget.h"

inline constexpr std::uint8_t GUI_SOFTKEY_COUNT = 4;
inline constexpr std::uint8_t GUI_SOFTKEY_NONE = 0xFF;  // action code and icon of a hidden key
// Page variables of the keys: icon 998-1001, pressed look 800-803; labels frozen while 322 != 0.
inline constexpr std::uint16_t GUI_SOFTKEY_ICON_VARIABLE = 998;
inline constexpr std::uint16_t GUI_SOFTKEY_PRESSED_VARIABLE = 800;
inline constexpr std::uint16_t GUI_SOFTKEY_FROZEN_VARIABLE = 322;

struct SoftKeyBarWidget;
using SoftKeyActionFn = void (*)(SoftKeyBarWidget* bar);
using SoftKeyLabelFn = void (*)(SoftKeyBarWidget* bar);

// Which label function and key handler a layout row names; the functions behind the kinds other
// than the defaults come with the soft-key actions and labels (until then they run the defaults).
enum class SoftKeyLabels : std::uint8_t {
    kDefault,
    kWizard,
    kFileTransfer,
    kPaged,
    kMenu,
    kMessages,
    kHome,
    kConcCurve,
};
enum class SoftKeyKeys : std::uint8_t { kDefault, kHome, kHomeMenu };

struct SoftKeyActionRow {
    std::uint8_t code;
    std::uint8_t icon;
    SoftKeyActionFn action;  // none: the key does nothing
};
struct SoftKeyLayoutRow {
    std::uint32_t owner;  // screen id, WID_DROPDOWN or WID_NOTE_POPUP
    std::uint8_t codes[GUI_SOFTKEY_COUNT];
    SoftKeyKeys keys;
    SoftKeyLabels labels;
};
// Byte 0: layout rows; byte 1: action rows.
struct SoftKeyTableHeader {
    std::uint8_t layout_rows;
    std::uint8_t action_rows;
};

inline constexpr std::uint8_t GUI_SOFTKEY_ACTION_ROWS = 48;
inline constexpr std::uint8_t GUI_SOFTKEY_LAYOUT_ROWS = 124;
extern const SoftKeyActionRow SoftKeyActionTable[GUI_SOFTKEY_ACTION_ROWS];
extern const SoftKeyLayoutRow SoftKeyLayoutTable[GUI_SOFTKEY_LAYOUT_ROWS];
extern const SoftKeyTableHeader SoftKeyTables;

// One key's cell, shared by all bars: its action code, page element (91-94), icon and pressed
// variables and the item id it stands for (255 none).
struct SoftKeyCell {
    std::uint8_t action;
    std::uint16_t element;
    std::uint32_t one;
    std::uint32_t none_element;
    std::uint16_t icon_variable;
    std::uint16_t pressed_variable;
    std::uint32_t zero;
    std::uint32_t item;
};
extern SoftKeyCell SoftKeyCells[GUI_SOFTKEY_COUNT];

struct SoftKeyBarWidget {
    WidgetHeader header;  // id WID_SOFTKEY_BAR, depth 0
    std::uint32_t value;  // the screen's value
    std::uint8_t current_key;
    SoftKeyLabelFn labels;
    SoftKeyActionFn action;
    SoftKeyCell* cells;
    const SoftKeyActionRow* actions;
    const SoftKeyLayoutRow* row;
    const SoftKeyTableHeader* tables;
};

// The soft keys' cycling index, reset by every screen creation.
extern std::uint8_t UiSoftKeyCycleIndex;

// The layout row of owner, none when it has none.
const SoftKeyLayoutRow* UI_SoftKey_FindLayout(std::uint32_t owner);
// The action row of code, none when it has none (code 0x0E).
const SoftKeyActionRow* UI_SoftKey_FindAction(std::uint8_t code);

// Takes a bar, binds it to the screen's layout row and links it in as the screen's first child
// (depth 0), before any widget the screen's init callback added; its label function runs once. A
// screen id without a row is a fault of the tables: the program stops naming the id.
SoftKeyBarWidget* UI_SoftKeyBar_Create(ScreenWidget* screen);
// The screen's bar (its first child with id WID_SOFTKEY_BAR), none without one.
SoftKeyBarWidget* UI_SoftKeyBar_Of(ScreenWidget* screen);
// Binds the screen's bar to owner's layout row (a popup's, or the screen's own id to return) and
// runs its labels; nothing without a bar or a row.
void UI_SoftKeyBar_UseRow(ScreenWidget* screen, std::uint32_t owner);
// Runs the bar's label function (nothing for none); while the bar has a popup's row (the
// drop-down's or the note's), the default labels.
void UI_SoftKeyBar_RunLabels(SoftKeyBarWidget* bar);

// Labels frozen = 0; each key's cell takes the row's code, its icon variable the icon of the
// code (0 when the code has no row, 0xFF for 0xFF), its pressed variable 0.
void UI_SoftKeyBar_DefaultLabels(SoftKeyBarWidget* bar);
// Runs the action of the current key's cell code (nothing when none).
void UI_SoftKeyBar_DefaultAction(SoftKeyBarWidget* bar);
// EVT_ENABLE, EVT_DISABLE, EVT_DESTROY, EVT_REFRESH/EVT_UNCOVER and the four soft-key events
// {b key 0-3}. Result 1.
std::uint32_t UI_SoftKeyBar_Handler(WidgetHeader* bar, const AppEvent* event);
// Raises UiRedrawRequest. Result 1.
std::uint32_t UI_SoftKeyBar_Draw(WidgetHeader* bar);
// Back to the bar pool. Result 1.
std::uint32_t UI_SoftKeyBar_Release(WidgetHeader* bar);

// A byte page variable by number; writes to a variable without storage are lost, reads give 0.
void GUI_SetByteVariable(std::uint16_t index, std::uint8_t value);
std::uint8_t GUI_GetByteVariable(std::uint16_t index);

// ---- Actions, labels and key handlers ---------------------------------------------------------

// 1 after the "more" key reached the last page (it pages back), 0 after the first.
extern std::uint8_t MorePageDirection;
// The pressure set-up's shared byte: 1 shortens the focus list of its layout 188.
extern std::uint8_t UiPressureSetupShared;

// Posts {EVT_KEY, item, short release, the top screen's focused element}, translated, into
// GuiEventQueue (dropped when full); nothing for 255.
void UI_SoftKey_PostKey(std::uint32_t item);
// The rewrite of UI_Event_RouteWidgetKey for the toolkit's items 12289-12352; other ids stay.
void UI_SoftKey_TranslateKey(AppEvent* event);
// Unless the labels are frozen: runs the bar's label function and, when an icon changed, the
// draw function of the bar's screen.
void UI_SoftKey_Refresh(SoftKeyBarWidget* bar);
// The popup's row while it is enabled, else the screen's own (the popup rows get the default
// labels, the screen's row its label function).
void UI_SoftKey_SelectLayoutDropDown(WidgetHeader* dropdown);
void UI_SoftKey_SelectLayoutNote(WidgetHeader* note);

// Focus walks. Tree: after the focused item (list rows step through the list first), depth first
// over the screen's widgets (at most GUI_WALK_LIMIT pending; more stops the program), the first
// enabled shown item of the general table, 12354, the back key on a popup, or the paged list;
// 12353 when none. List: the layout's candidate list (without the ids the screen does not hold,
// except 12353 and 12354), the id after the focused one, wrapping. Focusing an item the page
// cannot highlight removes the highlight shown.
std::uint32_t UI_SoftKey_NextInTree(ScreenWidget* screen);
std::uint32_t UI_SoftKey_NextInList(ScreenWidget* screen);

// The actions of SoftKeyActionTable. UI_SoftKey_FocusNext passes over the stops the loaded page
// draws no highlight box for (the focus stays when it draws no other; the walk's first answer is
// taken when it draws none).
void UI_SoftKey_FocusNext(SoftKeyBarWidget* bar);
void UI_SoftKey_FocusNextButton(SoftKeyBarWidget* bar);
void UI_SoftKey_Enter(SoftKeyBarWidget* bar);
void UI_SoftKey_Back(SoftKeyBarWidget* bar);          // {EVT_BACK, 1, 3, 0}
void UI_SoftKey_KeyboardBack(SoftKeyBarWidget* bar);  // posts 12300
void UI_SoftKey_Yes(SoftKeyBarWidget* bar);           // posts 12463
void UI_SoftKey_No(SoftKeyBarWidget* bar);            // posts 12464
void UI_SoftKey_Cancel(SoftKeyBarWidget* bar);        // posts 12465
void UI_SoftKey_NoteButton(SoftKeyBarWidget* bar);    // posts 12352
// Posts EVT_PAGE_DOWN; unless variable 430 is set the focus goes to the screen's first
// qualifying item; the page counter (405, 403) advances, back to 1 past the page count (406).
void UI_SoftKey_PageDown(SoftKeyBarWidget* bar);
// Pages forward (12357) to the last page, then back (12356) to the first; the first form also
// clears the focused element.
void UI_SoftKey_MorePage(SoftKeyBarWidget* bar);
void UI_SoftKey_MorePageKeepFocus(SoftKeyBarWidget* bar);
void UI_SoftKey_DropDownNext(SoftKeyBarWidget* bar);
void UI_SoftKey_DropDownPrevious(SoftKeyBarWidget* bar);
void UI_SoftKey_DropDownEnter(SoftKeyBarWidget* bar);
void UI_SoftKey_DropDownChoose(SoftKeyBarWidget* bar);
void UI_SoftKey_KeyboardNext(SoftKeyBarWidget* bar);
void UI_SoftKey_KeyboardPrevious(SoftKeyBarWidget* bar);
void UI_SoftKey_ConcCurveNext(SoftKeyBarWidget* bar);
void UI_SoftKey_PostCell(SoftKeyBarWidget* bar);    // posts the current key's item
void UI_SoftKey_PressCell(SoftKeyBarWidget* bar);   // posts it as pressed (phase 1)
void UI_SoftKey_KeyPadTest(SoftKeyBarWidget* bar);  // test flag 994 + key

// Label functions: each starts from the default labels.
void UI_SoftKey_LabelsMenu(SoftKeyBarWidget* bar);
void UI_SoftKey_LabelsPaged(SoftKeyBarWidget* bar);
void UI_SoftKey_LabelsMessages(SoftKeyBarWidget* bar);
void UI_SoftKey_LabelsConcCurve(SoftKeyBarWidget* bar);
void UI_SoftKey_LabelsFileTransfer(SoftKeyBarWidget* bar);
void UI_SoftKey_LabelsWizard(SoftKeyBarWidget* bar);
void UI_SoftKey_LabelsWizardIdle(SoftKeyBarWidget* bar);
// Measurement and trend screens by layout (2509, 2510, 2520-2523): the items the keys stand for.
void UI_SoftKey_LabelsHome(SoftKeyBarWidget* bar);
// The action code of a wizard button's caption text id (0: none 0xFF; unknown: 0x01).
std::uint8_t UI_SoftKey_WizardAction(std::uint16_t caption);

// SCREEN_HOME: every soft-key event posts the key's item with its phase. SCREEN_HOME_MENU: the
// same unless variable 780 is 1; then keys 0-1 post (a long release as a short one) and keys 2-3
// run their action on release.
std::uint32_t UI_SoftKey_HomeKeys(WidgetHeader* bar, const AppEvent* event);
std::uint32_t UI_SoftKey_HomeMenuKeys(WidgetHeader* bar, const AppEvent* event);

// The functions a layout row names.
SoftKeyLabelFn UI_SoftKey_LabelFunction(SoftKeyLabels labels);
WidgetHandlerFn UI_SoftKey_KeyHandler(SoftKeyKeys keys);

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

// Takes a bar, binds it to the screen's layout row and appends it as the screen's last child
// (depth 0); its label function runs once. A screen id without a row is a fault of the tables:
// the program stops naming the id.
SoftKeyBarWidget* UI_SoftKeyBar_Create(ScreenWidget* screen);
// The screen's bar (its first child with id WID_SOFTKEY_BAR), none without one.
SoftKeyBarWidget* UI_SoftKeyBar_Of(ScreenWidget* screen);
// Binds the screen's bar to owner's layout row (a popup's, or the screen's own id to return) and
// runs its labels; nothing without a bar or a row.
void UI_SoftKeyBar_UseRow(ScreenWidget* screen, std::uint32_t owner);
// Runs the bar's label function (nothing for none).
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

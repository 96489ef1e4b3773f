// The on-screen keyboard (SCREEN_KEYBOARD, layout page 792): twelve character boxes, a title and
// fifteen keys (item ids 12301-12315, key index 0-14) besides the back key 12300. Texts are typed
// like on a phone keypad (three letters a key, repeated presses within 2 s step through them);
// numbers with digits, a sign and a decimal point, optionally with a unit prefix chosen on a
// second layout. Enter checks the entry (blank, range or the request's own check) and shows a
// note on a rejection; an accepted entry goes into the request's buffer and the keyboard closes
// with {EVT_RETURN_RESULT, item id, 0, 0}. Back closes it with {EVT_BACK, 1, 3, item id} and the
// buffer untouched. Typed text is shown as typed (the screens mask passwords in their own fields).
//
// A screen opens the keyboard with {EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, UI handle of its
// KeyboardRequest}; the request must live until the keyboard closes. The chosen unit prefix stays
// in page variable 372 (UiVar_keyboard_prefix) for the opener. A number's prefix and unit name
// are shown as one unit text beside the boxes, written again when a prefix key changes the prefix.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "gui_widget.h"

inline constexpr std::uint8_t UI_KEYBOARD_BOXES = 12;
inline constexpr std::uint8_t UI_KEYBOARD_KEYS = 15;
inline constexpr std::uint32_t UI_KEYBOARD_BACK_KEY = 12300;
inline constexpr std::uint32_t UI_KEYBOARD_FIRST_KEY = 12301;
inline constexpr std::uint16_t PAGE_KEYBOARD = 792;

inline constexpr std::uint8_t UI_KEYBOARD_TEXT = 32;
inline constexpr std::uint8_t UI_KEYBOARD_NUMBER = 16;
inline constexpr std::uint8_t UI_KEYBOARD_NO_UNIT = 255;
inline constexpr std::uint8_t UI_KEYBOARD_NO_PREFIX_LAYOUT = 255;
// A number's unit prefix (entry of option list 0): none, the number taken as it stands. A prefix
// left at 0 (the range setting's "Auto", which no typed number has) shows no prefix either.
inline constexpr std::uint8_t UI_KEYBOARD_NO_PREFIX = 3;
inline constexpr std::uint8_t UI_KEYBOARD_PREFIX_LEFT_OUT = 0;
// Result of a check function that accepts the entry; any other result is a note index.
inline constexpr std::uint16_t UI_KEYBOARD_ACCEPT = 0xFFFF;

// Layout modes of the keys.
enum KeyboardMode : std::uint8_t {
    KEYBOARD_MODE_CAPITALS = 0,
    KEYBOARD_MODE_SMALL = 1,
    KEYBOARD_MODE_DIGITS = 2,  // digits inside a text
    KEYBOARD_MODE_NUMBER = 3,
    KEYBOARD_MODE_PREFIX = 4,
};

// Key labels: the codes the page shows each key by. 0xFF hides the key.
inline constexpr std::uint8_t KEY_LABEL_DIGIT_0 = 0;  // 0-9 the digits
inline constexpr std::uint8_t KEY_LABEL_SIGN = 10;
inline constexpr std::uint8_t KEY_LABEL_POINT = 11;
inline constexpr std::uint8_t KEY_LABEL_DELETE = 12;        // before any input: clear
inline constexpr std::uint8_t KEY_LABEL_DELETE_INPUT = 13;  // after input: delete backwards
inline constexpr std::uint8_t KEY_LABEL_MODE = 14;
inline constexpr std::uint8_t KEY_LABEL_ENTER = 15;
inline constexpr std::uint8_t KEY_LABEL_CAPITALS = 16;  // 16-27 the capital letter groups
inline constexpr std::uint8_t KEY_LABEL_SMALL = 28;     // 28-37 the small letter groups
inline constexpr std::uint8_t KEY_LABEL_PREFIX = 40;    // 40 + unit prefix 0-25
inline constexpr std::uint8_t KEY_LABEL_HIDDEN = 0xFF;

// Note indices of the entry check.
enum KeyboardNote : std::uint16_t {
    KEYBOARD_NOTE_BLANK = 0,
    KEYBOARD_NOTE_TOO_HIGH = 1,
    KEYBOARD_NOTE_TOO_LOW = 2,
    KEYBOARD_NOTE_WRONG_PASSWORD = 3,
    KEYBOARD_NOTE_WRONG_ADMIN_PASSWORD = 4,
    KEYBOARD_NOTE_OUT_OF_RANGE = 8,
    KEYBOARD_NOTE_ZERO = 10,
};
struct KeyboardNoteRow {
    std::uint16_t index;
    std::uint16_t title;
    std::uint16_t message;
};
// Rows 0-4, 8 and 10; an index without a row shows row 8.
const KeyboardNoteRow& UI_Keyboard_Note(std::uint16_t index);

struct KeyboardEditorWidget;
// The request's own entry check: a note index, or UI_KEYBOARD_ACCEPT.
using KeyboardCheckFn = std::uint16_t (*)(KeyboardEditorWidget* editor);

// Owned by the opening screen.
struct KeyboardRequest {
    std::uint32_t item;       // receives the result
    std::uint8_t kind;        // UI_KEYBOARD_TEXT or UI_KEYBOARD_NUMBER
    std::uint16_t title;      // text id
    std::uint8_t max_length;  // characters; above 12 counts as 12 (9 for a number without check)
    char16_t* value;          // initial entry, overwritten with the result (max_length + 1 units)
    std::uint8_t unit;        // unit code of a number (option list 1), UI_KEYBOARD_NO_UNIT none
    std::uint8_t prefix;      // initial unit prefix
    std::uint8_t selector;    // prefix layout row, UI_KEYBOARD_NO_PREFIX_LAYOUT none
    double maximum;           // a number must lie within (tolerance 1e-9)
    double minimum;
    KeyboardCheckFn check;  // none: the range check
};

// The unit text the keyboard shows beside the boxes of a number request with prefix chosen: the
// prefix (nothing for UI_KEYBOARD_NO_PREFIX) and the unit name read as one ("mV ORP", "sec",
// "µS/cm"), at most units units with the terminator; empty for a text request.
void UI_Keyboard_UnitText(const KeyboardRequest& request, std::uint8_t prefix, char16_t* text,
                          std::uint16_t units);

// The page variables the keyboard writes.
struct KeyboardPageVariables {
    std::uint8_t* kind;  // 1 text, 0 number
    char16_t* title;
    std::uint16_t title_units;
    std::uint8_t* prefix;
    std::uint8_t* unit;
    char16_t* unit_name;  // the unit's name alone (option list 1)
    std::uint16_t unit_name_units;
    char16_t* unit_text;  // what the page shows: prefix text and unit name on one row
    std::uint16_t unit_text_units;
    char16_t* boxes[UI_KEYBOARD_BOXES];  // a character and its terminator each
};
extern const KeyboardPageVariables KeyboardVariables;

struct KeyboardEditorWidget {
    WidgetHeader header;  // id WID_KEYBOARD_EDITOR
    std::uint32_t spare;
    std::uint8_t kind;
    std::uint8_t mode;           // KeyboardMode
    std::uint8_t tap;            // 0-2: the letter of the last key
    std::uint8_t last_key;       // the last letter key
    std::uint8_t cursor;         // the box under the cursor
    std::uint8_t first_input;    // 0 until the first character, sign or delete
    const ItemDescriptor* keys;  // KeyboardItemTable: the back key, then keys 0-14
                                 // (text_id: the key's label code, state: its state byte)
    const KeyboardPageVariables* variables;
    KeyboardRequest* request;
    std::uint32_t (*finish)(KeyboardEditorWidget* editor);
};

// The ScreenTable builder of SCREEN_KEYBOARD: argument is the UI handle of a KeyboardRequest
// (none or a released handle: no screen). Full window, the editor as the last child, the entry
// copied into the boxes (at most the maximum length, 12 at most), a note popup, EVT_REFRESH.
ScreenWidget* UI_ScreenKeyboard_Build(ScreenWidget* opener, std::uint32_t argument);
// The editor's handler: the routed keyboard events. Result 1.
std::uint32_t UI_KeyboardEditor_Handler(WidgetHeader* editor, const AppEvent* event);
// The entry check (the editor's finish callback), run on enter. Result 1.
std::uint32_t UI_Keyboard_CheckEntry(KeyboardEditorWidget* editor);
// The boxes' characters up to the first empty box or the maximum length (terminated; capacity
// units with the terminator).
void UI_Keyboard_ReadEntry(const KeyboardEditorWidget* editor, char16_t* text,
                           std::uint8_t capacity);

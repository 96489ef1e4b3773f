/*
 * Runs the on-screen keyboard editor. A builder resolves the opener's KeyboardRequest, takes a
 * pooled editor widget and loads the request's title, unit and initial entry into the page
 * variables. The handler then turns routed key events into edits of twelve one-character boxes.
 * Key labels and their shown or hidden state are written straight into the KeyboardItemTable rows
 * through the editor's keys pointer, per layout mode. Letter taps are timed by one shared timer
 * slot, whose expiry event or the next different key moves the cursor on. Enter runs the finish
 * callback, which either shows a note or copies the text into the request's buffer and queues the
 * result.
 */
#include "ui_keyboard.h"

#include <algorithm>

#include "app_timer.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_page.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_text_helpers.h"

namespace {

// Key indices 0-14 as the handler receives them in argument2. The mode, delete and enter keys keep
// their role in every layout, while keys 3 and 8 act as sign and point only in number mode.
constexpr std::uint8_t kModeKey = 4;
constexpr std::uint8_t kDeleteKey = 9;
constexpr std::uint8_t kEnterKey = 14;
// The back key arrives as index 100, outside the character-key range, and element 4 is highlighted
// while it is held.
constexpr std::uint8_t kBackKeyIndex = 100;
constexpr std::uint8_t kSignKey = 3;
constexpr std::uint8_t kPointKey = 8;
constexpr std::uint16_t kBackElement = 4;
// Letter taps share this slot: each tap starts it for 2 s, and while it runs a further tap on the
// same key steps to that key's next letter instead of moving on.
constexpr std::uint8_t kTimerSlot = APP_TIMER_SLOT_WIDGET_DELAY;
constexpr std::uint32_t kTimerSeconds = 2;
// Phases carried in argument2 of EVT_KEYBOARD_DELETE: 0 deletes backwards, 3 clears up to the
// cursor, and any other phase only does the first-delete clearing, stops the timer and redraws.
constexpr std::uint8_t kDeleteShort = 0;
constexpr std::uint8_t kDeleteLong = 3;
constexpr double kTolerance = 1e-9;
// Twelve matches the number of boxes, so Limit never indexes past boxes[11]; kNumberTextUnits
// leaves room for twelve characters plus the terminator of the ASCII copy.
constexpr std::uint8_t kTextMaximum = 12;
constexpr std::uint8_t kNumberTextUnits = 16;
// An ORP number ("V ORP") without a prefix layout is read as typed, whatever prefix its unit text
// shows: the screens that ask for one scale it themselves.
constexpr std::uint8_t kUnitOrp = 23;

constexpr std::uint8_t H = KEY_LABEL_HIDDEN;
constexpr std::uint8_t M = KEY_LABEL_MODE;
constexpr std::uint8_t D = KEY_LABEL_DELETE;
constexpr std::uint8_t E = KEY_LABEL_ENTER;

// Labels by layout mode 0-3, keys 0-14 (mode 4 takes the prefix rows).
constexpr std::uint8_t kModeLabels[4][UI_KEYBOARD_KEYS] = {
    {16, 17, 18, 19, M, 20, 21, 22, 23, D, 24, 25, 26, 27, E},
    {28, 29, 30, 31, M, 32, 33, 34, 35, D, 36, 37, H, H, E},
    {1, 2, 3, H, M, 4, 5, 6, H, D, 7, 8, 9, 0, E},
    {1, 2, 3, KEY_LABEL_SIGN, M, 4, 5, 6, KEY_LABEL_POINT, D, 7, 8, 9, 0, E},
};

// The letters of each key in the letter modes.
constexpr const char16_t* kLetters[2][UI_KEYBOARD_KEYS] = {
    {u"ABC", u"DEF", u"GHI", u"JKL", nullptr, u"MNO", u"PQR", u"STU", u"VWX", nullptr, u"YZ_",
     u" -#", u"@~%", u"&*$", nullptr},
    {u"abc", u"def", u"ghi", u"jkl", nullptr, u"mno", u"pqr", u"stu", u"vwx", nullptr, u"yz:",
     u"?;,", nullptr, nullptr, nullptr},
};

// The digit of each key in modes 2 and 3 (0: none).
constexpr char16_t kDigits[UI_KEYBOARD_KEYS] = {u'1', u'2', u'3', 0,    0,    u'4', u'5', u'6',
                                                0,    0,    u'7', u'8', u'9', u'0', 0};

// Prefix layouts: seven prefix values a selector row, shown on keys 0-3 and 5-7.
constexpr std::uint8_t kPrefixSelectors = 9;
constexpr std::uint8_t kPrefixSlots = 7;
// Indexed by request selector, then slot. H leaves that slot's key hidden in prefix mode.
// Selectors of 9 and up, UI_KEYBOARD_NO_PREFIX_LAYOUT among them, have no row, which
// HasPrefixLayout checks before any lookup.
constexpr std::uint8_t kPrefixValues[kPrefixSelectors][kPrefixSlots] = {
    {1, 2, 3, 4, 5, 6, H},       // 0: M k (none) m µ n
    {H, H, H, H, H, H, H},       // 1
    {11, 12, 13, 14, 15, H, H},  // 2: mbar mmHg kPa hPa psi
    {H, H, H, H, H, H, H},       // 3
    {13, 14, H, H, H, H, H},     // 4: kPa hPa
    {19, 20, H, H, H, H, H},     // 5: mV/pH %
    {21, 22, H, H, H, H, H},     // 6: mV pH
    {H, H, H, H, H, H, H},       // 7
    {24, 25, H, H, H, H, H},     // 8: min hour (the logger's interval units)
};
// Key index to prefix slot. The value is -1 for the mode, delete and enter keys and the bottom
// row, so only keys 0-3 and 5-7 can pick a prefix.
constexpr std::int8_t kPrefixSlotOfKey[UI_KEYBOARD_KEYS] = {0,  1,  2,  3,  -1, 4,  5, 6,
                                                            -1, -1, -1, -1, -1, -1, -1};

// Searched by index in UI_Keyboard_Note, where the OUT_OF_RANGE row also serves as the fallback
// for an unknown index.
constexpr KeyboardNoteRow kNotes[] = {
    {KEYBOARD_NOTE_BLANK, TEXT_ID_NOTE, TEXT_ID_VALUE_BLANK},
    {KEYBOARD_NOTE_TOO_HIGH, TEXT_ID_NOTE, TEXT_ID_VALUE_TOO_HIGH},
    {KEYBOARD_NOTE_TOO_LOW, TEXT_ID_NOTE, TEXT_ID_VALUE_TOO_LOW},
    {KEYBOARD_NOTE_WRONG_PASSWORD, TEXT_ID_ERROR, TEXT_ID_WRONG_PASSWORD},
    {KEYBOARD_NOTE_WRONG_ADMIN_PASSWORD, TEXT_ID_ERROR, TEXT_ID_WRONG_ADMIN_PASSWORD},
    {KEYBOARD_NOTE_OUT_OF_RANGE, TEXT_ID_NOTE, TEXT_ID_VALUE_OUT_OF_RANGE},
    {KEYBOARD_NOTE_ZERO, TEXT_ID_NOTE, TEXT_ID_VALUE_ZERO_NOT_ALLOWED},
};

// The two text ids the note popup shows; its handle travels in the note's EVT_ENABLE.
std::uint16_t g_note_texts[2] = {};

// Key k's row of KeyboardItemTable (row 0 is the back key).
const ItemDescriptor& Key(const KeyboardEditorWidget* e, std::uint8_t k) {
    return e->keys[1 + k];
}

// Effective entry length: the request's max_length capped at 12. With max_length 0 the cursor
// never leaves box 0 and ReadEntry yields an empty text.
std::uint8_t Limit(const KeyboardEditorWidget* e) {
    return std::min(e->request->max_length, kTextMaximum);
}
std::uint8_t LastBox(const KeyboardEditorWidget* e) {
    const std::uint8_t limit = Limit(e);
    return limit > 0 ? static_cast<std::uint8_t>(limit - 1) : 0;
}
char16_t BoxChar(const KeyboardEditorWidget* e, std::uint8_t box) {
    return e->variables->boxes[box][0];
}
// Each box is a one-character string, so writing 0 here empties the box.
void SetBox(const KeyboardEditorWidget* e, std::uint8_t box, char16_t c) {
    e->variables->boxes[box][0] = c;
    e->variables->boxes[box][1] = 0;
}
// Clears boxes [first, end), clipped to the twelve boxes, so an end beyond 12 stops at the last
// box.
void EmptyBoxes(const KeyboardEditorWidget* e, std::uint8_t first, std::uint8_t end) {
    for (std::uint8_t b = first; b < end && b < UI_KEYBOARD_BOXES; ++b) {
        SetBox(e, b, 0);
    }
}
// The cursor stops on the last box of the limit, so once the entry is full, further input
// overwrites that box. Example with limit 3: 0 → 1 → 2 → 2.
void Advance(KeyboardEditorWidget* e) {
    if (e->cursor < LastBox(e)) {
        ++e->cursor;
    }
}
// The text id of a number's unit name (option list 1); the empty text for none or an unknown code.
std::uint16_t UnitNameId(const KeyboardRequest* r) {
    // A lookup result of 0 counts as unknown, so the caller never gets id 0.
    const std::uint16_t id = r->unit == UI_KEYBOARD_NO_UNIT
                                 ? TEXT_ID_EMPTY
                                 : UI_OptionList_TextOf(UI_OPTION_LIST_UNITS, r->unit);
    return id != 0 ? id : TEXT_ID_EMPTY;
}
// The text id of a chosen prefix (option list 0); the empty text for none (also a prefix left at
// 0) or an unknown code.
std::uint16_t PrefixTextId(std::uint8_t prefix) {
    const std::uint16_t id =
        prefix == UI_KEYBOARD_NO_PREFIX || prefix == UI_KEYBOARD_PREFIX_LEFT_OUT
            ? TEXT_ID_EMPTY
            : UI_OptionList_TextOf(UI_OPTION_LIST_PREFIXES, prefix);
    return id != 0 ? id : TEXT_ID_EMPTY;
}
// Rebuilds the shown unit text from the current prefix variable; called after the prefix changes
// so the row beside the boxes stays in step.
void ShowUnitText(const KeyboardEditorWidget* e) {
    const KeyboardPageVariables* v = e->variables;
    UI_Keyboard_UnitText(*e->request, *v->prefix, v->unit_text, v->unit_text_units);
}

// True only between start and expiry. An expired but still active slot counts as stopped, so a tap
// after 2 s starts a fresh letter.
bool TimerRunning() {
    return APP_TIMER_IsActive(kTimerSlot) != 0 && APP_TIMER_IsExpired(kTimerSlot) == 0;
}
void ReleaseTimer() {
    APP_TIMER_Stop(kTimerSlot);
}
bool HasPrefixLayout(const KeyboardEditorWidget* e) {
    return e->request->selector < kPrefixSelectors;
}

// Modes 0-3 read kModeLabels directly. In prefix mode the mode, delete and enter keys keep their
// labels, and the others show KEY_LABEL_PREFIX plus the prefix value. Example: selector 2, key 1 →
// slot 1 → value 12 → label 52. Keys with no slot, an H value or no layout are hidden.
std::uint8_t LabelOf(const KeyboardEditorWidget* e, std::uint8_t mode, std::uint8_t key) {
    if (mode < KEYBOARD_MODE_PREFIX) {
        return kModeLabels[mode][key];
    }
    if (key == kModeKey) {
        return M;
    }
    if (key == kDeleteKey) {
        return D;
    }
    if (key == kEnterKey) {
        return E;
    }
    const std::int8_t slot = kPrefixSlotOfKey[key];
    if (slot < 0 || !HasPrefixLayout(e)) {
        return H;
    }
    const std::uint8_t value = kPrefixValues[e->request->selector][slot];
    return value == H ? H : static_cast<std::uint8_t>(KEY_LABEL_PREFIX + value);
}

// The label and the visibility go together: a hidden label also hides the key, and any other label
// shows it.
void SetLabel(const KeyboardEditorWidget* e, std::uint8_t key, std::uint8_t label) {
    *Key(e, key).text_id = label;
    *Key(e, key).state = label == H ? ITEM_STATE_HIDDEN : ITEM_STATE_SHOWN;
}

// with_delete false leaves the delete key's label alone, so a mode change keeps
// KEY_LABEL_DELETE_INPUT once something was typed. Only Initialize passes true.
void ShowMode(const KeyboardEditorWidget* e, bool with_delete) {
    for (std::uint8_t k = 0; k < UI_KEYBOARD_KEYS; ++k) {
        if (k != kDeleteKey || with_delete) {
            SetLabel(e, k, LabelOf(e, e->mode, k));
        }
    }
}

ScreenWidget* ScreenOf(KeyboardEditorWidget* e) {
    return UI_Widget_ScreenOf(&e->header);
}

// Moves screen focus to the key's item and its page element; nothing happens while the editor has
// no screen.
void Focus(KeyboardEditorWidget* e, std::uint32_t item) {
    const std::uint8_t element = UI_Item_ElementForKey(item);
    if (ScreenWidget* screen = ScreenOf(e)) {
        UI_Screen_SetFocus(screen, item, element);
    }
}

void Highlight(std::uint32_t item) {
    GUI_HighlightElement(static_cast<std::int16_t>(UI_Item_ElementForKey(item)));
}

// The first input replaces the initial entry.
void TakeFirstInput(KeyboardEditorWidget* e) {
    // The builder zeroes first_input after Initialize. The first typed character, sign or point
    // therefore clears every box within the limit and starts at box 0. Prefix keys return before
    // this is called and keep the initial entry.
    if (e->first_input == 0) {
        e->first_input = 1;
        EmptyBoxes(e, 0, Limit(e));
        e->cursor = 0;
    }
}

// Toggles an existing sign in box 0, or inserts '-' there by shifting the entry one box right when
// the last box of the limit is free. Both paths return 1, and OnChar then advances. The toggle
// steps back first, so a cursor past box 0 keeps its place. The insert leaves the cursor one
// further to follow the text: "12" at cursor 2 becomes "-12" at cursor 3.
std::uint8_t InputSign(KeyboardEditorWidget* e) {
    const char16_t first = BoxChar(e, 0);
    if (first == u'-' || first == u'+') {
        SetBox(e, 0, first == u'-' ? u'+' : u'-');
        if (e->cursor > 0) {
            --e->cursor;
        }
        return 1;
    }
    const std::uint8_t limit = Limit(e);
    // A full entry leaves no room for the sign, so nothing is written and the cursor stays.
    if (limit == 0 || BoxChar(e, static_cast<std::uint8_t>(limit - 1)) != 0) {
        return 0;
    }
    for (std::uint8_t b = static_cast<std::uint8_t>(limit - 1); b > 0; --b) {
        SetBox(e, b, BoxChar(e, static_cast<std::uint8_t>(b - 1)));
    }
    SetBox(e, 0, u'-');
    return 1;
}

// Reached only in modes 0 and 1, which index kLetters. Every non-null entry holds three
// characters, matching the tap cycle modulo 3. A repeat of the same key while the timer runs
// replaces the letter in the same box with the next one. A different key while it runs first
// advances past the pending letter. The letter is written at the cursor without moving it: the
// timeout, the next different key or a mode change does that.
std::uint8_t InputLetter(KeyboardEditorWidget* e, std::uint8_t key) {
    const char16_t* letters = kLetters[e->mode][key];
    if (letters == nullptr) {
        return 0;
    }
    if (key == e->last_key && TimerRunning()) {
        e->tap = static_cast<std::uint8_t>((e->tap + 1) % 3);
    } else if (key == e->last_key) {
        e->tap = 0;
    } else {
        if (TimerRunning()) {
            Advance(e);
        }
        e->last_key = key;
        e->tap = 0;
    }
    // Restarted on every tap, so the 2 s window counts from the latest press.
    APP_TIMER_Start(kTimerSlot, kTimerSeconds, 0, nullptr, 0);
    SetBox(e, e->cursor, letters[e->tap]);
    return 1;
}

// Character input for key; 1 when a character was written.
std::uint8_t InputCharacter(KeyboardEditorWidget* e, std::uint8_t key) {
    // Prefix keys only change the prefix variable and the unit text. Returning 0 keeps the cursor
    // in place, and the skipped TakeFirstInput keeps the entry.
    if (e->mode == KEYBOARD_MODE_PREFIX) {
        const std::int8_t slot = kPrefixSlotOfKey[key];
        if (slot >= 0 && HasPrefixLayout(e) && kPrefixValues[e->request->selector][slot] != H) {
            *e->variables->prefix = kPrefixValues[e->request->selector][slot];
            ShowUnitText(e);
        }
        return 0;
    }
    TakeFirstInput(e);
    if (e->mode == KEYBOARD_MODE_CAPITALS || e->mode == KEYBOARD_MODE_SMALL) {
        return InputLetter(e, key);
    }
    // In digits mode keys 3 and 8 have no digit and leave through the c == 0 exit; sign and point
    // exist only in number mode.
    char16_t c = kDigits[key];
    if (e->mode == KEYBOARD_MODE_NUMBER && key == kSignKey) {
        return InputSign(e);
    }
    if (e->mode == KEYBOARD_MODE_NUMBER && key == kPointKey) {
        // Only the boxes before the cursor are searched for an existing point.
        for (std::uint8_t b = 0; b < e->cursor; ++b) {
            if (BoxChar(e, b) == u'.') {
                return 0;
            }
        }
        c = u'.';
    }
    if (c == 0) {
        return 0;
    }
    SetBox(e, e->cursor, c);
    return 1;
}

// Marks the key released and switches the delete key to delete-backwards. After a write, the
// cursor advances only for digits in a text or for any number input; letters wait for the timer or
// the next key.
void OnChar(KeyboardEditorWidget* e, std::uint8_t key) {
    *Key(e, key).state = ITEM_STATE_SHOWN;
    *Key(e, kDeleteKey).text_id = KEY_LABEL_DELETE_INPUT;
    Focus(e, Key(e, key).id);
    if (InputCharacter(e, key) != 0 &&
        (e->mode == KEYBOARD_MODE_DIGITS || e->kind == UI_KEYBOARD_NUMBER)) {
        Advance(e);
    }
    GUI_RedrawObjects();
}

// The first delete before any typing keeps only box 0 and moves the cursor there, so a short press
// then empties the whole initial entry ("123" → "1" at cursor 0 → empty). With box 0 empty there
// is nothing to delete, and only a redraw happens. The timer is stopped so that a pending letter
// is not advanced past afterwards.
void OnDelete(KeyboardEditorWidget* e, std::uint32_t phase) {
    *Key(e, kDeleteKey).state = ITEM_STATE_SHOWN;
    Highlight(Key(e, kDeleteKey).id);
    if (e->first_input == 0) {
        e->first_input = 1;
        EmptyBoxes(e, 1, Limit(e));
        e->cursor = 0;
    }
    if (BoxChar(e, 0) == 0) {
        GUI_RedrawObjects();
        return;
    }
    ReleaseTimer();
    // Empties the cursor box and the one before it and moves back one. With the cursor on the
    // empty box after "123" (cursor 3), the result is "12" at cursor 2.
    if (phase == kDeleteShort) {
        *Key(e, kDeleteKey).text_id = KEY_LABEL_DELETE_INPUT;
        SetBox(e, e->cursor, 0);
        if (e->cursor > 0) {
            --e->cursor;
        }
        SetBox(e, e->cursor, 0);
    } else if (phase == kDeleteLong) {
        // Clears every box up to and including the cursor and returns to box 0.
        EmptyBoxes(e, 0, static_cast<std::uint8_t>(e->cursor + 1));
        e->cursor = 0;
    }
    GUI_RedrawObjects();
}

// Numbers toggle between the number and prefix layouts, and only when the request has a prefix
// layout; texts cycle capitals → small → digits → capitals. The tap state is reset, and a letter
// pending on the timer is committed by advancing. The page is reloaded with focus on the mode key
// so the new labels show.
void OnMode(KeyboardEditorWidget* e) {
    *Key(e, kModeKey).state = ITEM_STATE_SHOWN;
    const std::uint8_t old_mode = e->mode;
    if (e->kind == UI_KEYBOARD_NUMBER) {
        if (!HasPrefixLayout(e)) {
            GUI_RedrawObjects();
            return;
        }
        e->mode = e->mode == KEYBOARD_MODE_NUMBER ? KEYBOARD_MODE_PREFIX : KEYBOARD_MODE_NUMBER;
    } else {
        e->mode = static_cast<std::uint8_t>((e->mode + 1) % 3);
    }
    ShowMode(e, false);
    e->tap = 0;
    e->last_key = 0;
    if (TimerRunning()) {
        ReleaseTimer();
        if (old_mode == KEYBOARD_MODE_CAPITALS || old_mode == KEYBOARD_MODE_SMALL) {
            Advance(e);
        }
    }
    Focus(e, Key(e, kModeKey).id);
    GUI_LoadPage(PAGE_KEYBOARD, UI_Item_ElementForKey(Key(e, kModeKey).id));
}

// The key feedback is drawn before finish runs, since finish may show a note or queue the result.
void OnEnter(KeyboardEditorWidget* e) {
    *Key(e, kEnterKey).state = ITEM_STATE_SHOWN;
    Highlight(Key(e, kEnterKey).id);
    Focus(e, Key(e, kEnterKey).id);
    GUI_RedrawObjects();
    if (e->finish != nullptr) {
        e->finish(e);
    }
}

// Unknown note indices fall back to the out-of-range row. The popup is looked up by id under the
// editor's screen; without a screen, popup or handler, nothing is shown and the entry stays as
// typed.
void ShowNote(KeyboardEditorWidget* e, std::uint16_t index) {
    const KeyboardNoteRow& row = UI_Keyboard_Note(index);
    g_note_texts[0] = row.title;
    g_note_texts[1] = row.message;
    ScreenWidget* screen = ScreenOf(e);
    WidgetHeader* note =
        screen != nullptr ? GUI_FindWidget(&screen->header, WID_NOTE_POPUP, GUI_MatchId) : nullptr;
    if (note != nullptr && note->handler != nullptr) {
        // The popup reads the texts while it handles the event: the handle lives only as long.
        const std::uint32_t handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(g_note_texts));
        const AppEvent enable{EVT_ENABLE, WID_NOTE_POPUP, 0, handle};
        note->handler(note, &enable);
        UI_Handle_Release(handle);
    }
}

// The number in the boxes, scaled by the chosen prefix.
double EnteredNumber(const KeyboardEditorWidget* e) {
    // Boxes are copied as ASCII into a zeroed buffer of 16 units, so at most 12 characters always
    // leave a terminator. Any non-ASCII character becomes '?'.
    char text[kNumberTextUnits] = {};
    for (std::uint8_t b = 0; b < Limit(e) && BoxChar(e, b) != 0; ++b) {
        const char16_t c = BoxChar(e, b);
        text[b] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    const KeyboardRequest* r = e->request;
    // Otherwise the prefix variable is used, which the prefix keys may have changed since
    // Initialize.
    const std::uint8_t prefix = r->unit == kUnitOrp && r->selector == UI_KEYBOARD_NO_PREFIX_LAYOUT
                                    ? UI_KEYBOARD_NO_PREFIX
                                    : *e->variables->prefix;
    // FMT_ParseScaled fills a float, so the range check compares a float-precision value widened
    // to double.
    float value = 0.0f;
    FMT_ParseScaled(r->unit, prefix, text, &value);
    return value;
}

// The editor draws nothing of its own: it redraws the page objects and reports 1.
std::uint32_t DrawEditor(WidgetHeader*) {
    GUI_RedrawObjects();
    return 1;
}

// Needs request, variables and keys already set on the editor. Page variable kind is 0 for a
// number and 1 for a text. A number also gets its unit, unit name and initial prefix before the
// unit text is built from them.
void Initialize(KeyboardEditorWidget* e) {
    const KeyboardRequest* r = e->request;
    const KeyboardPageVariables* v = e->variables;
    if (r->kind == UI_KEYBOARD_NUMBER) {
        *v->kind = 0;
        *v->unit = r->unit;
        GUI_SetText(v->unit_name, v->unit_name_units, UnitNameId(r));
        *v->prefix = r->prefix;
        ShowUnitText(e);
    } else {
        *v->kind = 1;
    }
    GUI_SetText(v->title, v->title_units, r->title);
    // Fixed characters the page shows, copied at each opening; two units hold the character and
    // its terminator.
    GUI_CopyText16(UiVar_keyboard_char_zero, 2, u"0");
    GUI_CopyText16(UiVar_keyboard_char_percent, 2, u"%");
    GUI_CopyText16(UiVar_keyboard_char_point, 2, u".");
    e->tap = 0;
    e->last_key = 0;
    // At most the maximum length is taken over: a longer initial entry would not fit the boxes.
    std::uint8_t copied = 0;
    for (; copied < Limit(e) && r->value != nullptr && r->value[copied] != 0; ++copied) {
        SetBox(e, copied, r->value[copied]);
    }
    EmptyBoxes(e, copied, UI_KEYBOARD_BOXES);
    // The cursor rests on the last copied character: "25.0" fills boxes 0-3 and puts the cursor on
    // 3, and an empty entry leaves it on 0.
    e->cursor = copied > 0 ? static_cast<std::uint8_t>(copied - 1) : 0;
    // Passing true also resets the delete label to its before-input clear label.
    ShowMode(e, true);
}

}  // namespace

// Binds the keyboard's page variables. Each text size is taken from the array itself, so the
// writers are given that array's own size in units.
const KeyboardPageVariables KeyboardVariables = {
    .kind = &UiVar_keyboard_kind,
    .title = UiVar_keyboard_title,
    .title_units = static_cast<std::uint16_t>(std::size(UiVar_keyboard_title)),
    .prefix = &UiVar_keyboard_prefix,
    .unit = &UiVar_keyboard_unit,
    .unit_name = UiVar_keyboard_unit_name,
    .unit_name_units = static_cast<std::uint16_t>(std::size(UiVar_keyboard_unit_name)),
    .unit_text = UiVar_keyboard_unit_text,
    .unit_text_units = static_cast<std::uint16_t>(std::size(UiVar_keyboard_unit_text)),
    .boxes = {UiVar_keyboard_box_0, UiVar_keyboard_box_1, UiVar_keyboard_box_2,
              UiVar_keyboard_box_3, UiVar_keyboard_box_4, UiVar_keyboard_box_5,
              UiVar_keyboard_box_6, UiVar_keyboard_box_7, UiVar_keyboard_box_8,
              UiVar_keyboard_box_9, UiVar_keyboard_box_10, UiVar_keyboard_box_11},
};

// A number's unit text is built from two ids, the prefix text followed by the unit name, and
// either may be the empty text.
void UI_Keyboard_UnitText(const KeyboardRequest& request, std::uint8_t prefix, char16_t* text,
                          std::uint16_t units) {
    if (request.kind != UI_KEYBOARD_NUMBER) {
        GUI_SetText(text, units, TEXT_ID_EMPTY);
        return;
    }
    GUI_BuildTextPath(text, units, {PrefixTextId(prefix), UnitNameId(&request)});
}

// Returns the row with the given index. When none matches, the loop has run to the end and
// out_of_range points at the OUT_OF_RANGE row, so index 5, for example, shows the out-of-range
// note.
const KeyboardNoteRow& UI_Keyboard_Note(std::uint16_t index) {
    const KeyboardNoteRow* out_of_range = nullptr;
    for (const KeyboardNoteRow& row : kNotes) {
        if (row.index == index) {
            return row;
        }
        if (row.index == KEYBOARD_NOTE_OUT_OF_RANGE) {
            out_of_range = &row;
        }
    }
    return *out_of_range;
}

// A handle that does not resolve gives no screen. The fields Initialize reads (request, variables,
// keys, kind) are set before it runs. first_input is zeroed afterwards, so the first input clears
// the copied entry. A refresh is broadcast to the whole screen once the note popup is added.
ScreenWidget* UI_ScreenKeyboard_Build(ScreenWidget* opener, std::uint32_t argument) {
    auto* request = reinterpret_cast<KeyboardRequest*>(UI_Handle_Resolve(argument));
    if (request == nullptr) {
        return nullptr;
    }
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_KEYBOARD, PAGE_KEYBOARD, nullptr, opener,
                                            argument, nullptr, nullptr);
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;

    // Taken from the editor pool; GUI_ReleasePooled hands it back, and EVT_DESTROY in the handler
    // unlinks it first.
    auto* editor = GUI_TakeWidget<KeyboardEditorWidget>(GUI_POOL_KEYBOARD_EDITORS);
    editor->header.id = WID_KEYBOARD_EDITOR;
    editor->header.enabled = 1;
    editor->header.draw = DrawEditor;
    editor->header.handler = UI_KeyboardEditor_Handler;
    editor->header.release = GUI_ReleasePooled;
    editor->kind = request->kind;
    // Numbers start in the number layout and texts in capitals.
    editor->mode =
        request->kind == UI_KEYBOARD_NUMBER ? KEYBOARD_MODE_NUMBER : KEYBOARD_MODE_CAPITALS;
    editor->cursor = 0;
    editor->keys = KeyboardItemTable;
    editor->variables = &KeyboardVariables;
    editor->request = request;
    editor->finish = UI_Keyboard_CheckEntry;
    GUI_AppendChild(&screen->header, &editor->header);
    Initialize(editor);

    editor->first_input = 0;
    UI_Widget_AddNotePopup(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

// argument2 carries the key index for key events and the phase for EVT_KEYBOARD_DELETE. The press
// and release cases ignore indices outside 0-14 other than the back key. Every event returns 1.
std::uint32_t UI_KeyboardEditor_Handler(WidgetHeader* widget, const AppEvent* event) {
    auto* e = reinterpret_cast<KeyboardEditorWidget*>(widget);
    const std::uint32_t key = event->argument2;
    const bool character_key = key < UI_KEYBOARD_KEYS;
    switch (event->code) {
        case EVT_KEYBOARD_PRESS:
            if (key == kBackKeyIndex) {
                GUI_HighlightElement(kBackElement);
            } else if (character_key) {
                *Key(e, key).state = ITEM_STATE_PRESSED;
                Highlight(Key(e, key).id);
                Focus(e, Key(e, key).id);
                GUI_RedrawObjects();
            }
            break;
        case EVT_KEYBOARD_LONG_RELEASE:
            if (key == kBackKeyIndex) {
                GUI_HighlightElement(-1);
            } else if (character_key) {
                *Key(e, key).state = ITEM_STATE_SHOWN;
                Focus(e, Key(e, key).id);
                GUI_RedrawObjects();
            }
            break;
        case EVT_KEYBOARD_CHAR:
            if (character_key) {
                OnChar(e, static_cast<std::uint8_t>(key));
            }
            break;
        case EVT_KEYBOARD_TIMEOUT:
            // The letter timer ran out, so the pending letter is committed by moving the cursor
            // on.
            ReleaseTimer();
            Advance(e);
            GUI_RedrawObjects();
            break;
        case EVT_KEYBOARD_DELETE:
            OnDelete(e, key);
            break;
        case EVT_KEYBOARD_MODE:
            OnMode(e);
            break;
        case EVT_KEYBOARD_ENTER:
            OnEnter(e);
            break;
        case EVT_KEYBOARD_BACK:
            // Back leaves the request's buffer as it was, queues the close for the request's item
            // and stops the timer slot.
            GUI_HighlightElement(-1);
            APP_QUEUE_TryPut(&GuiEventQueue, {EVT_BACK, 1, 3, e->request->item});
            ReleaseTimer();
            break;
        case EVT_DESTROY:
            GUI_UnlinkAndRelease(widget);
            break;
        default:
            break;
    }
    return 1;
}

// Text requests are checked only for a blank entry. Numbers use the request's own check when set,
// otherwise the range with the 1e-9 tolerance: maximum 14.0 accepts "14" and rejects "14.5" as too
// high. A rejection shows the note and leaves the keyboard open. An accepted entry is copied into
// the request's buffer, with room for the limit plus the terminator, before the result is queued.
std::uint32_t UI_Keyboard_CheckEntry(KeyboardEditorWidget* e) {
    const KeyboardRequest* r = e->request;
    std::uint16_t note = UI_KEYBOARD_ACCEPT;
    if (BoxChar(e, 0) == 0) {
        note = KEYBOARD_NOTE_BLANK;
    } else if (r->kind == UI_KEYBOARD_NUMBER) {
        if (r->check != nullptr) {
            note = r->check(e);
        } else {
            const double value = EnteredNumber(e);
            if (value > r->maximum + kTolerance) {
                note = KEYBOARD_NOTE_TOO_HIGH;
            } else if (value < r->minimum - kTolerance) {
                note = KEYBOARD_NOTE_TOO_LOW;
            }
        }
    }
    if (note != UI_KEYBOARD_ACCEPT) {
        ShowNote(e, note);
        return 1;
    }
    if (r->value != nullptr) {
        UI_Keyboard_ReadEntry(e, r->value, static_cast<std::uint8_t>(Limit(e) + 1));
    }
    ReleaseTimer();
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_RETURN_RESULT, r->item, 0, 0});
    return 1;
}

// Copies until capacity-1 characters, the limit or the first empty box, whichever comes first, and
// then terminates. A null buffer or zero capacity writes nothing.
void UI_Keyboard_ReadEntry(const KeyboardEditorWidget* e, char16_t* text, std::uint8_t capacity) {
    if (text == nullptr || capacity == 0) {
        return;
    }
    std::uint8_t n = 0;
    for (; n + 1 < capacity && n < Limit(e) && BoxChar(e, n) != 0; ++n) {
        text[n] = BoxChar(e, n);
    }
    text[n] = 0;
}

/*
 * Implements the concentration curve table screen together with helpers that can run on any table:
 * a decimal count chosen from a value's magnitude, conductivity prefix scaling, and a validator
 * that builds a UTF-16 fault message. The screen edits UiEditCopies.conc on two pages stepped
 * through g_pages: page 1 holds the name and the two point counts, and page 2 holds the grid
 * cells, each mapped to a value index and a kind by CellOf. The name and cell edits share one
 * keyboard request and one entry buffer (g_entry), which each store callback reads back. Leaving
 * runs the validator first, so an invalid table gets the warning box before "Save Changes ?" is
 * ever offered.
 */
#include "ui_screen_conc_curve.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "app_format.h"
#include "app_queue.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_keyboard.h"
#include "ui_option_list.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

namespace {

// Together these lay out values[]: concentrations at 0-4, and temperature row k (zero-based) at 5
// + 6k, with its five conductivities right after it.
constexpr std::uint8_t kMaxPoints = 5;
constexpr std::uint8_t kTempBlock = 6;
constexpr std::uint8_t kFirstTemp = 5;
// Neighbouring headers must rise by at least kStrictStep; conductivity differences at or below
// kEqual count as equal.
constexpr float kStrictStep = 1e-6F;
constexpr float kEqual = 1e-19F;
constexpr std::uint16_t kTextFirstT = TEXT_ID_CONC_T2;  // "T2" .. "T5"

// The accessors take zero-based indexes: Temp(t, 0) is T1 at index 5, and Cond(t, 1, 2) is index 5
// + 6 + 1 + 2 = 14.
float Conc(const ConcCurveTable& t, std::uint8_t c) {
    return t.values[c];
}
float Temp(const ConcCurveTable& t, std::uint8_t k) {
    return t.values[kFirstTemp + kTempBlock * k];
}
float Cond(const ConcCurveTable& t, std::uint8_t k, std::uint8_t c) {
    return t.values[kFirstTemp + kTempBlock * k + 1 + c];
}
// Stored counts outside 2..5 are clamped here, so 0 or 1 reads as 2 and 9 reads as 5; every grid
// loop and offset uses this clamped count, not the raw byte.
std::uint8_t Points(std::uint8_t count) {
    return count < 2 ? 2 : count > kMaxPoints ? kMaxPoints : count;
}

// True only when each value exceeds the one before it by at least kStrictStep, so a pair of equal
// neighbours fails; a count of 2 compares just one pair.
bool Rising(float (*value)(const ConcCurveTable&, std::uint8_t), const ConcCurveTable& t,
            std::uint8_t count) {
    for (std::uint8_t i = 1; i < count; ++i) {
        if (value(t, i) - value(t, i - 1) < kStrictStep) {
            return false;
        }
    }
    return true;
}

// Finds the terminator within capacity and copies text after it into the space left; a message
// that already fills capacity without a terminator gets nothing more.
void Append(char16_t* message, std::size_t capacity, const char16_t* text) {
    std::size_t n = 0;
    while (n < capacity && message[n] != 0) {
        ++n;
    }
    if (n < capacity) {
        GUI_CopyText16(message + n, capacity - n, text);
    }
}
void AppendText(char16_t* message, std::size_t capacity, std::uint16_t text_id) {
    GUI_AppendTextPath(message, capacity, {text_id});
}

}  // namespace

char16_t UiConcCurveMessage[UI_CONC_MESSAGE_UNITS];

// Example: 12.5 gets 2 decimals and -12.5 gets 1; 9.9996 already gets 2 and prints as 10.00 rather
// than rounding up to four significant digits at 3 decimals.
std::uint8_t UI_ConcCurve_Decimals(float value) {
    const float magnitude = std::fabs(value);
    // Values this close to zero, of either sign, return before the sign rule, so a tiny negative
    // still gets 3.
    if (magnitude <= 1e-12F) {
        return 3;
    }
    std::uint8_t decimals = magnitude < 9.99948F   ? 3
                            : magnitude < 99.9948F ? 2
                            : magnitude < 999.948F ? 1
                                                   : 0;
    // A negative value gives one decimal to its sign: -5 gets 2 decimals, while -1500 stays at 0.
    if (value < 0 && decimals > 0) {
        --decimals;
    }
    return decimals;
}

// The returned length is what StoredHeader uses as the end of the text for from_chars.
std::size_t UI_ConcCurve_FormatNumber(float value, char* out, std::size_t out_size) {
    return APP_FORMAT_FixedDouble(value, UI_ConcCurve_Decimals(value), out, out_size);
}

// Each boundary lies 0.05 of the smaller prefix's unit below the power of ten, so a value that
// would round up to 1000 there moves to the larger prefix: 999.96e-9 goes to micro and prints
// 1.000, while 999.94e-9 stays nano and prints 999.9. Zero falls in nano.
ConcPrefix UI_ConcCurve_CondPrefix(float value) {
    const double v = value < 0 ? 0.0 : value;
    if (v < 1e-6 - 5e-11) {
        return CONC_PREFIX_NANO;
    }
    if (v < 1e-3 - 5e-8) {
        return CONC_PREFIX_MICRO;
    }
    if (v < 1 - 5e-5) {
        return CONC_PREFIX_MILLI;
    }
    return CONC_PREFIX_UNIT;
}

// The factor turns a value in S/cm into the prefix's unit; the unit prefix, and any code not
// listed, give 1.
float UI_ConcCurve_PrefixFactor(ConcPrefix prefix) {
    switch (prefix) {
        case CONC_PREFIX_NANO:
            return 1e9F;
        case CONC_PREFIX_MICRO:
            return 1e6F;
        case CONC_PREFIX_MILLI:
            return 1e3F;
        case CONC_PREFIX_UNIT:
            break;
    }
    return 1.0F;
}

// Example: 0.0025 picks milli, is scaled to 2.5, printed as 2.500 and followed by the milli
// letter; a negative value is shown as 0 in nano.
ConcPrefix UI_ScreenConcCurve_FormatCond(char16_t* buffer, std::size_t capacity, float value) {
    const float v = value < 0 ? 0.0F : value;
    const ConcPrefix prefix = UI_ConcCurve_CondPrefix(v);
    char text[32];
    UI_ConcCurve_FormatNumber(v * UI_ConcCurve_PrefixFactor(prefix), text, sizeof text);
    GUI_WidenText(buffer, capacity, text);
    if (prefix != CONC_PREFIX_UNIT) {
        GUI_AppendTextPath(buffer, capacity,
                           {UI_OptionList_TextOf(UI_OPTION_LIST_PREFIX_LETTERS, prefix)});
    }
    return prefix;
}

// Example: 0.00123456 picks milli, shows as 1.235 and is stored back as 1.235 / 1000 = 0.001235,
// so the cell and the stored value agree.
float UI_ConcCurve_StoredCond(float value) {
    const float v = value < 0 ? 0.0F : value;
    const ConcPrefix prefix = UI_ConcCurve_CondPrefix(v);
    const float factor = UI_ConcCurve_PrefixFactor(prefix);
    const float shown = UI_ConcCurve_StoredHeader(v * factor);
    return shown / factor;
}

// If from_chars cannot read the text, shown keeps its 0, and 0 is stored.
float UI_ConcCurve_StoredHeader(float value) {
    char text[32];
    const std::size_t length = UI_ConcCurve_FormatNumber(value, text, sizeof text);
    float shown = 0.0F;
    std::from_chars(text, text + length, shown);  // locale independent
    return shown;
}

// Checks run in stages: both header rows first, the T1 conductivities only when both rise, and the
// other rows only when T1 runs one way. The result depends only on whether anything was written to
// message.
std::uint8_t UI_ConcCurve_ValidateTable(const ConcCurveTable& t, char16_t* message,
                                        std::size_t capacity) {
    message[0] = 0;
    const std::uint8_t n = Points(t.concentration_points);
    const std::uint8_t m = Points(t.temperature_points);
    const bool conc_ok = Rising(Conc, t, n);
    const bool temp_ok = Rising(Temp, t, m);
    if (!conc_ok || !temp_ok) {
        Append(message, capacity,
               !conc_ok && !temp_ok ? u"Conc,Temp"
               : !conc_ok           ? u"Conc"
                                    : u"Temp");
        Append(message, capacity, u" ");
        AppendText(message, capacity, TEXT_ID_CONC_NOT_INCREASING);
    } else {
        // step carries the last direction across an equal pair and starts at 0, so sum reaches ±(n
        // - 1) only when every pair after the first equal run goes the same way. With n = 4, diffs
        // +,=,+ give 1,1,1 (valid), diffs =,+,+ give 0,1,1 (invalid) and +,-,+ give a sum of 1
        // (invalid).
        int sum = 0;
        int step = 0;
        for (std::uint8_t c = 1; c < n; ++c) {
            const float diff = Cond(t, 0, c) - Cond(t, 0, c - 1);
            step = std::fabs(diff) <= kEqual ? step : diff > 0 ? 1 : -1;
            sum += step;
        }
        if (sum != n - 1 && sum != -(n - 1)) {
            AppendText(message, capacity, TEXT_ID_CONC_T1_ORDER);
        } else {
            // Unlike T1, a row from T2 onward fails on any equal pair or any pair against T1's
            // direction. Every failing row adds its label after "Cond@", with the labels separated
            // by commas.
            const int direction = sum > 0 ? 1 : -1;
            bool first = true;
            for (std::uint8_t k = 1; k < m; ++k) {
                bool follows = true;
                for (std::uint8_t c = 1; c < n; ++c) {
                    const float diff = Cond(t, k, c) - Cond(t, k, c - 1);
                    if (std::fabs(diff) <= kEqual || (diff > 0 ? 1 : -1) != direction) {
                        follows = false;
                    }
                }
                if (follows) {
                    continue;
                }
                if (first) {
                    AppendText(message, capacity, TEXT_ID_CONC_COND);
                    Append(message, capacity, u"@");
                    first = false;
                } else {
                    Append(message, capacity, u",");
                }
                // Row k = 1 is T2 and takes kTextFirstT; row k = 4 takes kTextFirstT + 3.
                AppendText(message, capacity, static_cast<std::uint16_t>(kTextFirstT + k - 1));
            }
            if (!first) {
                Append(message, capacity, u" ");
                AppendText(message, capacity, TEXT_ID_CONC_NOT_FOLLOW);
            }
        }
    }
    // An empty message means valid; otherwise the escape question is appended and 0 returned.
    if (message[0] == 0) {
        return 1;
    }
    Append(message, capacity, u" ");
    AppendText(message, capacity, TEXT_ID_ASK_ESCAPE);
    return 0;
}

// The message goes into the shared UiConcCurveMessage, which ShowWarning copies into the box.
std::uint8_t UI_ScreenConcCurve_Validate() {
    return UI_ConcCurve_ValidateTable(UiEditCopies.conc, UiConcCurveMessage, UI_CONC_MESSAGE_UNITS);
}

// The whole edit table overwrites the live one before the group save, and the shown name is then
// taken from the live copy.
std::uint32_t UI_ScreenConcCurve_Save(MenuItemWidget* /*item*/) {
    ConcCurveTable* live = APP_SETTINGS_GetConcTable();
    *live = UiEditCopies.conc;
    APP_SETTINGS_SaveGroup138(live);
    GUI_WidenText(GUI_GetDynamicText(UI_CONC_NAME_TEXT), GUI_DYNAMIC_TEXT_UNITS, live->name);
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
    setup_rows::StartSaveWait();
    return 1;
}

// Used both by No of "Save Changes ?" and by Yes of the warning box; UI_Item_PostValueEvent then
// passes on the closing event that the item's value points to.
std::uint32_t UI_ScreenConcCurve_Discard(MenuItemWidget* item) {
    UiEditCopies.conc = *APP_SETTINGS_GetConcTable();
    return UI_Item_PostValueEvent(item);
}

// ---- The screen ---------------------------------------------------------------------------------

namespace {

using namespace setup_rows;

constexpr std::uint8_t kOptionListCounts = 38;  // "2".."5"
constexpr std::uint8_t kUnitConcentration = 57;
constexpr std::uint8_t kUnitDegC = 7;
constexpr std::uint8_t kUnitSiemens = 3;
constexpr std::uint8_t kEntryChars = 7;
constexpr std::uint8_t kNameChars = 6;
constexpr std::uint8_t kIconWarningBox = 9;
constexpr std::uint8_t kKeyInactive = 1;
constexpr std::uint16_t kFocusNameElement = 30;
constexpr std::uint16_t kFocusGridElement = 56;
constexpr std::uint16_t kVarPathKey1 = 809;
constexpr std::uint8_t kPathDots = 24;

using screen_parts::ByteVar;
// Set in this order by Init through screen_parts::SetByteVariables.
constexpr ByteVar kVariables[] = {{459, 80}, {460, 17}, {63, 2}, {810, 41}};

enum CellKind : std::uint8_t { kConcHeader = 0, kTempHeader = 1, kCondCell = 2 };
// value_index indexes UiEditCopies.conc.values; kind picks the formatting and the keyboard limits.
struct CellRecord {
    std::uint8_t value_index;
    CellKind kind;
};
// Cell (r, c), row-major without (0, 0): its value index and kind.
constexpr CellRecord CellOf(std::uint8_t r, std::uint8_t c) {
    // Row 0 holds C1..C5 at index c - 1. Otherwise, example (2, 3): base = 5 + 6 = 11, giving
    // index 14, the conductivity at T2 and C3. Callers never pass (0, 0).
    if (r == 0) {
        return {static_cast<std::uint8_t>(c - 1), kConcHeader};
    }
    const auto base = static_cast<std::uint8_t>(kFirstTemp + kTempBlock * (r - 1));
    return c == 0 ? CellRecord{base, kTempHeader}
                  : CellRecord{static_cast<std::uint8_t>(base + c), kCondCell};
}
constexpr std::uint8_t kCells = UI_CONC_GRID * UI_CONC_GRID - 1;

// Text ids of "2".."5", filled by ChoosePoints and kept global because the choice list is given
// this array.
std::uint16_t g_count_texts[4];

// Holds the current page, the leave callback and kPages; Build sets it and Init resets current to
// 0.
PageStepTable g_pages{};
const PageStepPage kPages[2] = {
    {0, UI_ScreenConcCurve_EnterPage1, UI_ScreenConcCurve_BuildPage1},
    {1, UI_ScreenConcCurve_EnterPage2, UI_ScreenConcCurve_BuildPage2},
};

// Shared by the name edit and every cell edit and overwritten by each one before its keyboard
// opens; g_entry is the keyboard's value buffer that the store callbacks read back.
KeyboardRequest g_request{};
std::uint32_t g_request_handle = 0;
char16_t g_entry[ITEM_TEXT_UNITS];
// A copy of the closing event, whose address is the warning Yes item's value, so Discard can pass
// it on after the box's own event is gone.
AppEvent g_warning_event{};

// The old page's rows and cells go; their state bytes hide them until the new page shows its own.
void LeavePage(ScreenWidget* screen, std::uint32_t /*old_page*/, std::uint32_t /*new_page*/) {
    // Every descriptor of the screen table is hidden, page 1 rows and grid cells alike; the new
    // page's refresh shows only the rows it builds.
    for (const ItemDescriptor& row : UI_Item_ScreenTable(SCREEN_CONC_CURVE)) {
        if (row.state != nullptr) {
            *row.state = ITEM_STATE_HIDDEN;
        }
    }
    UI_Screen_ClearKeepNavigation(&screen->header);
}

CellRecord CellOfItem(const MenuItemWidget* item) {
    // Item ids start at cell (0, 1), hence the +1: 12389 gives index 1, which is (0, 1); 12394
    // gives 6, which is (1, 0), T1; 12395 gives 7, which is (1, 1).
    const std::uint32_t index = item->header.id - WID_CONC_FIRST_CELL + 1;
    return CellOf(static_cast<std::uint8_t>(index / UI_CONC_GRID),
                  static_cast<std::uint8_t>(index % UI_CONC_GRID));
}

// Turns UiVar_keyboard_prefix into the multiplier from an entry in that prefix back to S/cm; any
// code not listed gives 1.
float PrefixScale(std::uint8_t prefix) {
    switch (prefix) {
        case 1:
            return 1e6F;
        case 2:
            return 1e3F;
        case CONC_PREFIX_MILLI:
            return 1e-3F;
        case CONC_PREFIX_MICRO:
            return 1e-6F;
        case CONC_PREFIX_NANO:
            return 1e-9F;
        default:
            return 1.0F;
    }
}

// Posted through the queue, so the keyboard screen opens after the current UI step, working on
// g_request.
void OpenKeyboard() {
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, RequestHandle(&g_request, &g_request_handle)});
}

// A missing key is ignored; a disabled key gets state kKeyInactive instead of being hidden, and a
// redraw is requested.
void SetKey(ScreenWidget* screen, std::uint32_t id, bool enabled) {
    MenuItemWidget* key = Row(&screen->header, id);
    if (key == nullptr) {
        return;
    }
    key->header.enabled = enabled ? 1 : 0;
    if (key->state != nullptr) {
        *key->state = enabled ? ITEM_STATE_SHOWN : kKeyInactive;
    }
    UiRedrawRequest = 1;
}

// argument3 is the chosen index 0..3, giving a count of 2 + index, and argument2 is the chosen
// text id. Any other event or index goes to the item handler. The grid values are left as they
// are, and page 2 builds its cells from the new count.
std::uint32_t OnPointsChosen(WidgetHeader* widget, const AppEvent* event, std::uint8_t* count) {
    if (event->code == EVT_SET_VALUE && event->argument3 < 4) {
        *count = static_cast<std::uint8_t>(2 + event->argument3);
        ShowText(reinterpret_cast<MenuItemWidget*>(widget),
                 static_cast<std::uint16_t>(event->argument2));
        if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
            screen->header.draw(&screen->header);
        }
        return 1;
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t InitWarning(ScreenWidget* screen) {
    return UI_ScreenDialog_InitPopup(screen);
}

}  // namespace

// Page 1 is entered and built directly rather than through UI_Page_Step, which matches
// g_pages.current = 0, and page up starts disabled.
ScreenWidget* UI_ScreenConcCurve_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UI_Widget_ResetTemplates();
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_CONC_CURVE, PAGE_CONC_CURVE, UI_ScreenConcCurve_HandleEvent, opener,
                         0, UI_ScreenConcCurve_Init, UI_ScreenConcCurve_AskSave);
    WidgetHeader* screen = &s->header;
    // When two navigation items were inherited the path variable is set; a Favorites opener that
    // inherited a different number gets its own path key instead.
    const std::uint32_t copied = opener != nullptr ? UI_Item_InheritNavItems(opener, s) : 0;
    if (copied == 2) {
        GUI_SetByteVariable(kVarPathKey1, kPathDots);
    } else if (opener != nullptr && opener->header.id == SCREEN_FAVORITES) {
        AddRow(screen, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    }
    g_pages = {0, LeavePage, kPages};
    UI_ScreenConcCurve_EnterPage1(s);
    UI_ScreenConcCurve_BuildPage1(s);
    UI_Widget_AddDropDown(s);
    AddRow(screen, WID_PAGE_DOWN, UI_ScreenConcCurve_NextPage, nullptr, nullptr);
    AddRow(screen, WID_PAGE_UP, UI_ScreenConcCurve_PrevPage, nullptr, nullptr);
    AddRow(screen, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    SetKey(s, WID_PAGE_UP, false);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

// Resets the page state to the first page, so reopening the screen always starts there.
std::uint32_t UI_ScreenConcCurve_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    g_pages.current = 0;
    screen_parts::SetByteVariables(kVariables);
    UiVar_page_number = 1;
    UiVar_page_count = 2;
    screen->focused_element = kFocusNameElement;
    screen->focused_item = WID_CONC_NAME;
    return 1;
}

// The page events posted by NextPage and PrevPage arrive here; UI_Page_Step runs LeavePage and
// then the enter and build functions of the target page from kPages.
std::uint32_t UI_ScreenConcCurve_HandleEvent(WidgetHeader* widget, const AppEvent* event) {
    if (event->code == EVT_PAGE_DOWN || event->code == EVT_PAGE_UP) {
        ScreenWidget* screen = GUI_AsScreen(widget);
        UI_Page_Step(screen, &g_pages, event->code);
        widget->draw(widget);
        return 1;
    }
    return GUI_ScreenHandler(widget, event);
}

// Validation runs even when nothing was touched, so an invalid stored table still raises the
// warning; the box replaces *top.
std::uint32_t UI_ScreenConcCurve_AskSave(ScreenWidget** top, const AppEvent* event) {
    if (UI_ScreenConcCurve_Validate() == 0) {
        *top = UI_ScreenConcCurve_ShowWarning(*top, event);
        return 2;
    }
    return AskSave(top, event, UI_ScreenConcCurve_Save, UI_ScreenConcCurve_Discard);
}

// The message element's text id is cleared so it keeps the copied message instead of a database
// text, and Yes is given &g_warning_event as its value for Discard.
ScreenWidget* UI_ScreenConcCurve_ShowWarning(ScreenWidget* parent, const AppEvent* event) {
    g_warning_event = *event;
    parent->redraw_opener = 0;
    ScreenWidget* box = GUI_CreateScreen(SCREEN_MESSAGE_BOX, PAGE_CONC_WARNING, nullptr, parent, 0,
                                         InitWarning, nullptr);
    UI_MessageBox_SetIcon(kIconWarningBox);
    ShowLabel(UI_Widget_AddElement(&box->header, 0, WID_MSG_TITLE, nullptr, nullptr),
              TEXT_ID_WARNING);
    ElementWidget* text = UI_Widget_AddElement(&box->header, 0, WID_MSG_TEXT, nullptr, nullptr);
    GUI_CopyText16(text->text, ITEM_TEXT_UNITS, UiConcCurveMessage);
    if (text->text_id != nullptr) {
        *text->text_id = ITEM_TEXT_ID_UNSET;
    }
    MenuItemWidget* yes = GUI_CreateItem(
        &box->header, reinterpret_cast<std::uintptr_t>(&g_warning_event),
        UI_Item_FindDescriptor(UI_CONC_WARNING_YES), UI_ScreenConcCurve_Discard, nullptr, nullptr);
    ShowText(yes, TEXT_ID_WIZARD_YES);
    MenuItemWidget* no = AddRow(&box->header, UI_CONC_WARNING_NO, UI_Item_OnBack, nullptr, nullptr);
    ShowText(no, TEXT_ID_WIZARD_NO);
    return box;
}

// The page number is raised here, before the posted step arrives; with two pages one step enables
// page up and disables page down.
std::uint32_t UI_ScreenConcCurve_NextPage(MenuItemWidget* item) {
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    if (screen == nullptr || UiVar_page_number >= UiVar_page_count) {
        return 1;
    }
    ++UiVar_page_number;
    Post({EVT_PAGE_DOWN, 0, 0, 0});
    SetKey(screen, WID_PAGE_UP, true);
    if (UiVar_page_number >= UiVar_page_count) {
        SetKey(screen, WID_PAGE_DOWN, false);
    }
    return 1;
}

std::uint32_t UI_ScreenConcCurve_PrevPage(MenuItemWidget* item) {
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    if (screen == nullptr || UiVar_page_number <= 1) {
        return 1;
    }
    --UiVar_page_number;
    Post({EVT_PAGE_UP, 0, 0, 0});
    SetKey(screen, WID_PAGE_DOWN, true);
    if (UiVar_page_number <= 1) {
        SetKey(screen, WID_PAGE_UP, false);
    }
    return 1;
}

// No element is focused on page 1.
void UI_ScreenConcCurve_EnterPage1(ScreenWidget* screen) {
    UiVar_conc_page = 0;
    screen->focused_element = GUI_ELEMENT_NONE;
}

void UI_ScreenConcCurve_BuildPage1(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    AddRow(root, WID_CONC_NAME, UI_ScreenConcCurve_EditName, UI_ScreenConcCurve_OnNameEntered,
           UI_ScreenConcCurve_RefreshName);
    AddRow(root, WID_CONC_TEMP_POINTS, UI_ScreenConcCurve_ChoosePoints,
           UI_ScreenConcCurve_OnTempPointsChosen, UI_ScreenConcCurve_RefreshTempPoints);
    AddRow(root, WID_CONC_CONC_POINTS, UI_ScreenConcCurve_ChoosePoints,
           UI_ScreenConcCurve_OnConcPointsChosen, UI_ScreenConcCurve_RefreshConcPoints);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
}

// The offsets are 0 at five points and shrink by 23 per temperature row and 43 per concentration
// column: 2 temperatures give -69 and 2 concentrations give -129.
void UI_ScreenConcCurve_EnterPage2(ScreenWidget* screen) {
    UiVar_conc_page = 1;
    screen->focused_element = kFocusGridElement;
    const ConcCurveTable& t = UiEditCopies.conc;
    UiVar_conc_row_offset = static_cast<std::int16_t>(Points(t.temperature_points) * 23 - 115);
    UiVar_conc_column_offset = static_cast<std::int16_t>(Points(t.concentration_points) * 43 - 215);
}

// Example: with 3 temperatures and 2 concentrations, rows 0-3 and columns 0-2 give 4 x 3 - 1 = 11
// cells. Cells outside that range are only hidden and their values are kept.
void UI_ScreenConcCurve_BuildPage2(ScreenWidget* screen) {
    const std::uint8_t m = Points(UiEditCopies.conc.temperature_points);
    const std::uint8_t n = Points(UiEditCopies.conc.concentration_points);
    for (std::uint8_t r = 0; r < UI_CONC_GRID; ++r) {
        for (std::uint8_t c = 0; c < UI_CONC_GRID; ++c) {
            if (r == 0 && c == 0) {
                continue;
            }
            // The same id formula that CellOfItem inverts.
            const std::uint32_t id = WID_CONC_FIRST_CELL + r * UI_CONC_GRID + c - 1;
            const ItemDescriptor* descriptor = UI_Item_FindScreenDescriptor(SCREEN_CONC_CURVE, id);
            if (descriptor == nullptr) {
                continue;
            }
            if (r <= m && c <= n) {
                GUI_CreateItem(&screen->header, 0, descriptor, UI_ScreenConcCurve_EditCell,
                               UI_ScreenConcCurve_OnCellEntered, UI_ScreenConcCurve_RefreshCell);
            } else if (descriptor->state != nullptr) {
                *descriptor->state = ITEM_STATE_HIDDEN;
            }
        }
    }
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
}

// The name is copied into a zeroed buffer, at most six characters, so the stored field needs no
// terminator of its own.
std::uint32_t UI_ScreenConcCurve_RefreshName(MenuItemWidget* item) {
    char name[sizeof UiEditCopies.conc.name] = {};
    std::memcpy(name, UiEditCopies.conc.name, kNameChars);
    ShowPlain(item, name);
    return 1;
}

// Widening with capacity 7 limits the entry to six characters, matching max_length.
std::uint32_t UI_ScreenConcCurve_EditName(MenuItemWidget* item) {
    char name[sizeof UiEditCopies.conc.name] = {};
    std::memcpy(name, UiEditCopies.conc.name, kNameChars);
    GUI_WidenText(g_entry, kNameChars + 1, name);
    g_request = KeyboardRequest{};
    g_request.item = item->header.id;
    g_request.kind = UI_KEYBOARD_TEXT;
    g_request.title = TEXT_ID_CONC_UNIT_NAME;
    g_request.max_length = kNameChars;
    g_request.value = g_entry;
    g_request.unit = UI_KEYBOARD_NO_UNIT;
    g_request.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    OpenKeyboard();
    return 1;
}

// The keyboard has written g_entry; it becomes the item's text, is read back narrow into the
// zeroed name, and the dynamic name text is updated before any save.
std::uint32_t UI_ScreenConcCurve_OnNameEntered(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    GUI_CopyText16(item->text, ITEM_TEXT_UNITS, g_entry);
    char(&name)[sizeof UiEditCopies.conc.name] = UiEditCopies.conc.name;
    std::memset(name, 0, sizeof name);
    ReadPlain(item, name, kNameChars + 1);
    GUI_WidenText(GUI_GetDynamicText(UI_CONC_NAME_TEXT), GUI_DYNAMIC_TEXT_UNITS, name);
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
    return 1;
}

std::uint32_t UI_ScreenConcCurve_RefreshTempPoints(MenuItemWidget* item) {
    ShowText(item,
             UI_OptionList_TextOf(kOptionListCounts, Points(UiEditCopies.conc.temperature_points)));
    return 1;
}

std::uint32_t UI_ScreenConcCurve_RefreshConcPoints(MenuItemWidget* item) {
    ShowText(item, UI_OptionList_TextOf(kOptionListCounts,
                                        Points(UiEditCopies.conc.concentration_points)));
    return 1;
}

// The choices are always the four counts 2..5, so a chosen index i means count 2 + i.
std::uint32_t UI_ScreenConcCurve_ChoosePoints(MenuItemWidget* item) {
    for (std::uint8_t k = 0; k < 4; ++k) {
        g_count_texts[k] =
            UI_OptionList_TextOf(kOptionListCounts, static_cast<std::uint8_t>(2 + k));
    }
    return OpenChoices(item, g_count_texts, 4);
}

std::uint32_t UI_ScreenConcCurve_OnTempPointsChosen(WidgetHeader* widget, const AppEvent* event) {
    return OnPointsChosen(widget, event, &UiEditCopies.conc.temperature_points);
}

std::uint32_t UI_ScreenConcCurve_OnConcPointsChosen(WidgetHeader* widget, const AppEvent* event) {
    return OnPointsChosen(widget, event, &UiEditCopies.conc.concentration_points);
}

// Setting the state to shown undoes LeavePage's hiding for every cell this page built.
std::uint32_t UI_ScreenConcCurve_RefreshCell(MenuItemWidget* item) {
    const CellRecord cell = CellOfItem(item);
    const float value = UiEditCopies.conc.values[cell.value_index];
    if (cell.kind == kCondCell) {
        UI_ScreenConcCurve_FormatCond(item->text, ITEM_TEXT_UNITS, value);
    } else {
        char text[32];
        UI_ConcCurve_FormatNumber(value, text, sizeof text);
        GUI_WidenText(item->text, ITEM_TEXT_UNITS, text);
    }
    if (item->state != nullptr) {
        *item->state = ITEM_STATE_SHOWN;
    }
    UiRedrawRequest = 1;
    return 1;
}

// Focus is moved to the cell first so it stays highlighted on return. Header entries start from
// the cell's shown text. A conductivity is rescaled instead: 0.0025 opens as 2.500 with the
// keyboard prefix set to milli.
std::uint32_t UI_ScreenConcCurve_EditCell(MenuItemWidget* item) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(&item->header)) {
        screen->focused_item = item->header.id;
        screen->focused_element = static_cast<std::uint16_t>(item->descriptor->highlight);
    }
    const CellRecord cell = CellOfItem(item);
    const float value = UiEditCopies.conc.values[cell.value_index];
    g_request = KeyboardRequest{};
    g_request.item = item->header.id;
    g_request.kind = UI_KEYBOARD_NUMBER;
    g_request.max_length = kEntryChars;
    g_request.value = g_entry;
    g_request.prefix = CONC_PREFIX_UNIT;
    g_request.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    char text[32];
    switch (cell.kind) {
        case kConcHeader:
            g_request.title = TEXT_ID_CONC_CONCENTRATION;
            g_request.unit = kUnitConcentration;
            g_request.maximum = 99999.0;
            g_request.minimum = 0.0;
            GUI_CopyText16(g_entry, kEntryChars + 1, item->text);
            break;
        case kTempHeader:
            g_request.title = TEXT_ID_CONC_TEMP;
            g_request.unit = kUnitDegC;
            g_request.maximum = 200.0;
            g_request.minimum = -40.0;
            GUI_CopyText16(g_entry, kEntryChars + 1, item->text);
            break;
        case kCondCell: {
            const ConcPrefix prefix = UI_ConcCurve_CondPrefix(value);
            g_request.title = TEXT_ID_CONC_COND;
            g_request.unit = kUnitSiemens;
            g_request.prefix = prefix;
            g_request.selector = UNIT_PREFIX_CLASS(kUnitSiemens);
            g_request.maximum = 999.0;
            g_request.minimum = 0.0;
            const float shown = value < 0 ? 0.0F : value * UI_ConcCurve_PrefixFactor(prefix);
            UI_ConcCurve_FormatNumber(shown, text, sizeof text);
            GUI_WidenText(g_entry, kEntryChars + 1, text);
            break;
        }
    }
    OpenKeyboard();
    return 1;
}

std::uint32_t UI_ScreenConcCurve_OnCellEntered(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const CellRecord cell = CellOfItem(item);
    float entered = 0.0F;
    if (ParseNumber(g_entry, &entered)) {
        float& stored = UiEditCopies.conc.values[cell.value_index];
        if (cell.kind == kCondCell) {
            stored = UI_ConcCurve_StoredCond(entered * PrefixScale(UiVar_keyboard_prefix));
        } else {
            stored = UI_ConcCurve_StoredHeader(entered);
        }
    }
    UI_ScreenConcCurve_RefreshCell(item);
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
    return 1;
}

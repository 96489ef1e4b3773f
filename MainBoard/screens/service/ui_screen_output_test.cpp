/*
 * Builds and runs three service pop-ups. Set Aout uses two number edits per page that drive
 * current outputs directly. Set Relay uses off/on selectors that switch relays by hand. The read
 * page lists analog outputs, relays, digital inputs or analog inputs and rereads them on every
 * tick. Each builder creates the screen with an init callback that resets its page offset in the
 * shared UiOutputTest, adds the frame and row widgets, fills the rows once and broadcasts
 * EVT_REFRESH. Page events move the offset through StepOffset, and AoutTestRows and RelayTestRows
 * map the visible row plus the offset to an output or relay and its setter.
 */
#include "ui_screen_output_test.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "app_ain.h"
#include "app_aout.h"
#include "app_digin.h"
#include "app_relay.h"
#include "app_settings.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_page.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_option_list.h"
#include "ui_screen_helpers.h"
#include "ui_screen_service.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

using namespace setup_rows;

namespace {

constexpr std::uint16_t kTextRowFirst = TEXT_ID_NUMBER_1;  // "#1" .. "#4"
// Option list from which RowLabel takes a row's name, indexed by the row's 0-based place in the
// whole list (offset + row).
constexpr std::uint8_t kRowNameList = 14;
// Option list whose entries give the relay off/on text; kLowHighList below gives the digital input
// level text.
constexpr std::uint8_t kOffOnList = 29;
constexpr std::uint8_t kLowHighList = 30;
// Icon states for AddFrame: the set screens pass kIconNone and the read page passes kIconRead.
constexpr std::uint8_t kIconNone = 0;
constexpr std::uint8_t kIconRead = 1;
// State byte written to a page key that cannot step, together with clearing its enabled flag.
constexpr std::uint8_t kPageKeyInactive = 1;
constexpr std::uint8_t kOffOnKind = 3;
constexpr std::uint8_t kDigitalInputs = 2;
// Read page titles indexed by IoReadKind, so their order must follow the enum: Aout, relay,
// digital inputs, analog inputs.
constexpr std::uint16_t kIoReadTitles[IO_READ_KINDS] = {
    TEXT_ID_SERVICE_READ_AOUT, TEXT_ID_SERVICE_READ_RELAY, TEXT_ID_SERVICE_DIGITAL_INPUTS,
    TEXT_ID_SERVICE_READ_AIN};

constexpr std::uint8_t kOffOnValues[] = {0, 1};
// Value table shared by every relay selector. Because its values are 0 and 1, ShowRelayRows can
// set a selector's position equal to its value.
constexpr OptionSelectorTable kOffOnTable{kOffOnValues, kOffOnKind, 0, 2};

// The Set Aout fields: two integer digits, the point, one decimal ("04.0"); the editor's cursor
// stays on the ones digit, so a key steps by 1.0 mA.
constexpr std::uint8_t kAoutCells = 4;
// The point sits in cell 2 of the four, after the two integer digits.
constexpr std::uint8_t kAoutPoint = 2;
constexpr std::uint16_t kAoutCursor = 1;
constexpr float kAoutStep = 1.0F;

// Per-row edit storage with static lifetime. The number edits' displays point into g_aout_cells
// and their layouts hold &g_aout_mode[row], so this storage must outlive Build.
char16_t g_aout_cells[UI_AOUT_TEST_PAGE][GUI_EDIT_CELLS][2] = {};
NumberEditDisplay g_aout_display[UI_AOUT_TEST_PAGE] = {};
std::uint8_t g_aout_mode[UI_AOUT_TEST_PAGE] = {};
// One kind byte is shared by all relay selector layouts. g_relay_value[row] is the byte each
// selector reads and writes through layout->value.
std::uint8_t g_relay_kind = 0;
std::uint8_t g_relay_value[UI_RELAY_TEST_PAGE] = {};

// Widget ids per visible row. AoutRowOf treats EDIT_2 as the second row. Each kAoutKeys entry is
// {minus, plus}.
constexpr std::uint32_t kAoutEdits[UI_AOUT_TEST_PAGE] = {WID_AOUT_TEST_EDIT_1,
                                                         WID_AOUT_TEST_EDIT_2};
constexpr std::uint32_t kAoutKeys[UI_AOUT_TEST_PAGE][2] = {
    {WID_AOUT_TEST_MINUS_1, WID_AOUT_TEST_PLUS_1}, {WID_AOUT_TEST_MINUS_2, WID_AOUT_TEST_PLUS_2}};

// Shows text as a plain string. Clearing text_id leaves the label with only the widened text. A
// null label is ignored.
void ShowPlainLabel(ElementWidget* label, const char* text) {
    if (label == nullptr) {
        return;
    }
    if (label->text_id != nullptr) {
        *label->text_id = ITEM_TEXT_ID_UNSET;
    }
    if (label->text != nullptr) {
        GUI_WidenText(label->text, ITEM_TEXT_UNITS, text);
    }
    SetState(label->state, ITEM_STATE_SHOWN);
}

ElementWidget* AddLabel(WidgetHeader* root, std::uint32_t id) {
    return UI_Widget_AddElement(root, 0, id, nullptr, nullptr);
}

// Title "Diagnostic---<name>", the icon state and the back key of every test pop-up.
void AddFrame(WidgetHeader* root, std::uint16_t name, std::uint8_t icon) {
    ElementWidget* title = AddLabel(root, WID_MSG_TITLE);
    if (title->text != nullptr) {
        GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS, {TEXT_DIAGNOSTIC, TEXT_TITLE_DASHES, name});
    }
    // The text id is cleared after the path is built, so the title carries only the composed
    // string.
    if (title->text_id != nullptr) {
        *title->text_id = ITEM_TEXT_ID_UNSET;
    }
    ElementWidget* icon_element = AddLabel(root, WID_MSG_ICON);
    SetState(icon_element->state, icon);
    AddRow(root, ITEM_POPUP_BACK, UI_Item_OnBack, nullptr, nullptr);
}

// Page keys 12504 / 12505 with UiVar_page_number 1 of pages; a key that cannot step is inactive.
void AddPageKeys(WidgetHeader* root, std::uint8_t pages) {
    // Every pop-up opens on page 1, so the up key is always built inactive. The down key is also
    // inactive when there is a single page.
    UiVar_page_number = 1;
    UiVar_page_count = pages;
    MenuItemWidget* down = AddRow(root, ITEM_PAGE_DOWN, UI_MessageBox_OnPageDown, nullptr, nullptr);
    MenuItemWidget* up = AddRow(root, ITEM_PAGE_UP, UI_MessageBox_OnPageUp, nullptr, nullptr);
    up->header.enabled = 0;
    SetState(up->state, kPageKeyInactive);
    if (pages < 2) {
        down->header.enabled = 0;
        SetState(down->state, kPageKeyInactive);
    }
}

// The offset one page further (down) or back (up), within 0 .. rows - page.
std::uint8_t StepOffset(std::uint8_t offset, bool down, std::uint8_t page, std::uint8_t rows) {
    // Example with 4 rows and pages of 2, so last is 2. Down from 0 gives 2, and down again stays
    // 2. Up from 2 gives 0, and up from 0 stays 0. When rows do not exceed page, last is 0 and the
    // offset never moves.
    const std::uint8_t last = rows > page ? static_cast<std::uint8_t>(rows - page) : 0;
    if (down) {
        return static_cast<std::uint8_t>(std::min<int>(offset + page, last));
    }
    return offset >= page ? static_cast<std::uint8_t>(offset - page) : 0;
}

void RowLabel(WidgetHeader* root, std::uint8_t row, std::uint8_t value) {
    // Callers pass offset + row as value, so the names follow the page.
    ShowLabel(Label(root, WID_OUTPUT_TEST_LABEL + row), UI_OptionList_TextOf(kRowNameList, value));
}

void Redraw(WidgetHeader* widget) {
    // Draws the whole screen that holds widget. Nothing is drawn when no screen is found.
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}

// ---- Set Aout ----

void ShowAoutValue(WidgetHeader* from, std::uint8_t row, float milliamps) {
    char text[16];
    // "%04.1f" pads to four characters: 4.0 prints "04.0" and 12.5 prints "12.5", matching the
    // edit's two integer digits.
    std::snprintf(text, sizeof text, "%04.1f", static_cast<double>(milliamps));
    ShowPlainLabel(Label(from, WID_OUTPUT_TEST_VALUE + row), text);
}

std::uint8_t AoutRowOf(const NumberEditWidget* editor) {
    // Any editor other than WID_AOUT_TEST_EDIT_2 counts as row 0.
    return editor->header.id == WID_AOUT_TEST_EDIT_2 ? 1 : 0;
}

void OnAoutEdit(NumberEditWidget* editor) {
    // Change callback of both editors. It maps the visible row to the table through the page
    // offset: offset 2 with the second editor gives index 3, which is output 3 counted from 0. An
    // index past the table does nothing.
    const std::uint8_t index = UiOutputTest.aout_offset + AoutRowOf(editor);
    if (index < UI_AOUT_TEST_ROWS) {
        AoutTestRows[index].set(editor);
    }
}

void SetOutputFromEditor(std::uint8_t output, NumberEditWidget* editor) {
    UI_ScreenAoutTest_SetCurrent(output, editor->value);
    // The label is read back through APP_AOUT_GetCurrent after the write attempt rather than
    // copied from the editor. After a value UI_ScreenAoutTest_SetCurrent rejects, the label still
    // shows what the output reports.
    ShowAoutValue(&editor->header, AoutRowOf(editor), APP_AOUT_GetCurrent(output));
}

std::uint32_t InitAoutTest(ScreenWidget* screen) {
    UI_ScreenDialog_InitPopup(screen);
    UiOutputTest.aout_offset = 0;
    // The minimum is fixed at opening from the HART mode: 3.6 mA with HART on, else 0.0 mA. A mode
    // change while the screen is open does not move it.
    UiOutputTest.aout_minimum =
        APP_SETTINGS_GetHartMode() != 0 ? UI_AOUT_TEST_MIN_HART_MA : UI_AOUT_TEST_MIN_MA;
    AoutTestActive = 1;
    return 1;
}

std::uint32_t ReleaseAoutTest(WidgetHeader* screen) {
    AoutTestActive = 0;
    // Clears the test flag of every output, not only those shown or edited, before the screen is
    // released.
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        APP_AOUT_SetTestFlag(output, 0);
    }
    return GUI_ReleaseScreen(screen);
}

// Shows outputs offset + 1 and offset + 2 in the two rows; with run, each row's setter once.
void ShowAoutRows(WidgetHeader* root, bool run) {
    for (std::uint8_t row = 0; row < UI_AOUT_TEST_PAGE; ++row) {
        // No bound check is needed here, because StepOffset keeps aout_offset within 0..2 and
        // index therefore within the four table rows.
        const std::uint8_t index = UiOutputTest.aout_offset + row;
        RowLabel(root, row, index);
        auto* editor =
            reinterpret_cast<NumberEditWidget*>(UI_Widget_FindById(root, kAoutEdits[row]));
        if (editor == nullptr) {
            continue;
        }
        // The editor is loaded from the output's present current, so paging never carries a value
        // from one output to another.
        editor->value = APP_AOUT_GetCurrent(AoutTestRows[index].output);
        UI_NumberEdit_WriteDigits(editor);
        ShowAoutValue(root, row, editor->value);
        // With run, the setter writes that same current back, which also raises the output's test
        // flag. Build passes false, so an output is flagged only once it is edited or paged to.
        if (run) {
            AoutTestRows[index].set(editor);
        }
    }
}

// ---- Set Relay ----

std::uint32_t InitRelayTest(ScreenWidget* screen) {
    UI_ScreenDialog_InitPopup(screen);
    UiOutputTest.relay_offset = 0;
    const RelayDriverOps* ops = APP_RELAY_GetDriverOps();
    // Relays are numbered from 1. Each one gets hold_enter before RelayTestActive is raised.
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        ops->hold_enter(0, relay, APP_RELAY_GetRecords());
    }
    RelayTestActive = 1;
    return 1;
}

std::uint32_t ReleaseRelayTest(WidgetHeader* screen) {
    const RelayDriverOps* ops = APP_RELAY_GetDriverOps();
    // Mirrors InitRelayTest in the same relay order: hold_leave for each relay, then
    // RelayTestActive cleared, then the screen released.
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        ops->hold_leave(0, relay, APP_RELAY_GetRecords());
    }
    RelayTestActive = 0;
    return GUI_ReleaseScreen(screen);
}

std::uint8_t RelayRowOf(const OptionSelectorWidget* selector) {
    // The row is the selector id's distance from WID_RELAY_TEST_CHOICE, so the selector ids must
    // be consecutive.
    return static_cast<std::uint8_t>(selector->header.id - WID_RELAY_TEST_CHOICE);
}

void ShowRelayValue(WidgetHeader* from, std::uint8_t row, std::uint8_t value) {
    ShowLabel(Label(from, WID_OUTPUT_TEST_VALUE + row), UI_OptionList_TextOf(kOffOnList, value));
}

void OnRelayChoice(OptionSelectorWidget* selector) {
    const std::uint8_t row = RelayRowOf(selector);
    const std::uint8_t index = UiOutputTest.relay_offset + row;
    if (index < UI_RELAY_TEST_ROWS) {
        RelayTestRows[index].set(selector);
    }
    // The value label follows the selector's own value even when index lies past the table.
    ShowRelayValue(&selector->header, row, *selector->layout->value);
}

void SetRelayFromSelector(std::uint8_t relay, OptionSelectorWidget* selector) {
    // Relay 0 and relay numbers above APP_RELAY_COUNT switch nothing.
    if (relay < 1 || relay > APP_RELAY_COUNT) {
        return;
    }
    APP_RELAY_GetDriverOps()->set_state(relay, *selector->layout->value, APP_RELAY_GetRecords());
}

std::uint8_t RelayState(std::uint8_t relay) {
    // Out-of-range relays read as 0, which shows as the first entry of the off/on list.
    if (relay < 1 || relay > APP_RELAY_COUNT) {
        return 0;
    }
    return APP_RELAY_GetDriverOps()->get_state(relay, APP_RELAY_GetRecords());
}

void ShowRelayRows(WidgetHeader* root, bool run) {
    for (std::uint8_t row = 0; row < UI_RELAY_TEST_PAGE; ++row) {
        const std::uint8_t index = UiOutputTest.relay_offset + row;
        RowLabel(root, row, index);
        auto* selector = reinterpret_cast<OptionSelectorWidget*>(
            UI_Widget_FindById(root, WID_RELAY_TEST_CHOICE + row));
        // A row without a selector, or past the table, keeps its RowLabel name but gets no value.
        if (selector == nullptr || index >= UI_RELAY_TEST_ROWS) {
            continue;
        }
        *selector->layout->value = RelayState(RelayTestRows[index].relay);
        // Value and position both take the relay's live state, so the selector opens on it.
        selector->position = *selector->layout->value;
        ShowRelayValue(root, row, *selector->layout->value);
        if (run) {
            RelayTestRows[index].set(selector);
        }
    }
}

// ---- Read pages ----

std::uint32_t InitIoRead(ScreenWidget* screen) {
    UI_ScreenDialog_InitPopup(screen);
    // The read page always reopens on its first page.
    UiOutputTest.io_offset = 0;
    return 1;
}

void ShowIoRows(WidgetHeader* root) {
    const std::uint8_t kind = UiOutputTest.io_kind;
    // The count is read on every call, so a change in the analog input count shows on the next
    // tick.
    const std::uint8_t rows = UI_ScreenIoRead_RowCount(kind);
    for (std::uint8_t row = 0; row < UI_IO_READ_PAGE; ++row) {
        const std::uint8_t index = UiOutputTest.io_offset + row;
        ElementWidget* label = Label(root, WID_OUTPUT_TEST_LABEL + row);
        ElementWidget* value = Label(root, WID_OUTPUT_TEST_VALUE + row);
        ElementWidget* unit = Label(root, WID_IO_READ_UNIT + row);
        // Rows past the count hide all three labels. For example, Digital Inputs fills two rows
        // and hides rows 3 and 4.
        if (index >= rows) {
            HideLabel(label);
            HideLabel(value);
            HideLabel(unit);
            continue;
        }
        ShowLabel(label, static_cast<std::uint16_t>(kTextRowFirst + row));
        char text[16];
        switch (kind) {
            case IO_READ_RELAY:
                // Relays are 1-based, so row index 0 reads relay 1.
                ShowLabel(value, UI_OptionList_TextOf(kOffOnList, RelayState(index + 1)));
                HideLabel(unit);
                break;
            case IO_READ_DIGITAL_IN:
                ShowLabel(value, UI_OptionList_TextOf(kLowHighList, APP_DIGIN_GetLevel(index)));
                HideLabel(unit);
                break;
            case IO_READ_AIN:
                std::snprintf(text, sizeof text, "%.1f",
                              static_cast<double>(UI_ScreenIoRead_AinValue(index)));
                ShowPlainLabel(value, text);
                ShowLabel(unit, TEXT_ID_UNIT_LABEL_MA);
                break;
            // Kind 0 (Aout), and any kind not listed above, prints the output current.
            default:
                std::snprintf(text, sizeof text, "%.1f",
                              static_cast<double>(APP_AOUT_GetCurrent(index)));
                ShowPlainLabel(value, text);
                ShowLabel(unit, TEXT_ID_UNIT_LABEL_MA);
                break;
        }
    }
}

}  // namespace

// Shared by all three screens and their callbacks. Each init resets only its own offset.
OutputTestState UiOutputTest{};

// Table row n drives output n, counted from 0, through its own setter. Rows are reached as offset
// + visible row.
const AoutTestRow AoutTestRows[UI_AOUT_TEST_ROWS] = {
    {0, UI_ScreenAoutTest_SetOutput1},
    {1, UI_ScreenAoutTest_SetOutput2},
    {2, UI_ScreenAoutTest_SetOutput3},
    {3, UI_ScreenAoutTest_SetOutput4},
};
// Relay numbers 1-8. SetRelayFromSelector and RelayState ignore numbers above APP_RELAY_COUNT.
const RelayTestRow RelayTestRows[UI_RELAY_TEST_ROWS] = {
    {1, UI_ScreenRelayTest_SetRelay1}, {2, UI_ScreenRelayTest_SetRelay2},
    {3, UI_ScreenRelayTest_SetRelay3}, {4, UI_ScreenRelayTest_SetRelay4},
    {5, UI_ScreenRelayTest_SetRelay5}, {6, UI_ScreenRelayTest_SetRelay6},
    {7, UI_ScreenRelayTest_SetRelay7}, {8, UI_ScreenRelayTest_SetRelay8},
};

// ---- Set Aout ---------------------------------------------------------------------------------

ScreenWidget* UI_ScreenAoutTest_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UI_Widget_ResetTemplates();
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_AOUT_TEST, PAGE_AOUT_TEST, UI_ScreenAoutTest_HandleEvent, opener, 0,
                         InitAoutTest, nullptr);
    // Set after creation, so closing the screen runs ReleaseAoutTest and clears the test flags.
    s->header.release = ReleaseAoutTest;
    WidgetHeader* root = &s->header;
    AddFrame(root, TEXT_SERVICE_SET_AOUT, kIconNone);
    for (std::uint8_t row = 0; row < UI_AOUT_TEST_PAGE; ++row) {
        AddLabel(root, WID_OUTPUT_TEST_LABEL + row);
        ShowLabel(AddLabel(root, WID_OUTPUT_TEST_UNIT + row), TEXT_ID_UNIT_LABEL_MA);
        AddLabel(root, WID_OUTPUT_TEST_VALUE + row);
        NumberEditDisplay& display = g_aout_display[row];
        // The shared display of the row is reset and refilled on every Build.
        display = NumberEditDisplay{};
        display.cells = g_aout_cells[row];
        display.cell_count = kAoutCells;
        display.point = kAoutPoint;
        display.cursor = kAoutCursor;
        const NumberEditLayout layout{kAoutEdits[row], &g_aout_mode[row],
                                      UI_Item_FindDescriptor(kAoutKeys[row][0]),
                                      UI_Item_FindDescriptor(kAoutKeys[row][1])};
        // Decimal editing with both steps at kAoutStep, the row's display and OnAoutEdit as change
        // callback. UI_AOUT_TEST_MAX_MA and aout_minimum are the bounds.
        const NumberEditConfig config{
            NUMBER_EDIT_DECIMAL, kAoutStep, kAoutStep,           &display,
            OnAoutEdit,          nullptr,   UI_AOUT_TEST_MAX_MA, UiOutputTest.aout_minimum};
        // Row r starts on output r, which matches offset 0.
        UI_Widget_CreateNumberEdit(root, APP_AOUT_GetCurrent(row), &layout, &config);
    }
    // Fills the labels and editors without running the setters, so opening the screen changes no
    // output.
    ShowAoutRows(root, false);
    // Four outputs on pages of two give two pages.
    AddPageKeys(root, UI_AOUT_TEST_ROWS / UI_AOUT_TEST_PAGE);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return s;
}

std::uint32_t UI_ScreenAoutTest_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (event->code != EVT_PAGE_DOWN && event->code != EVT_PAGE_UP) {
        return GUI_ScreenHandler(screen, event);
    }
    const std::uint8_t offset = StepOffset(UiOutputTest.aout_offset, event->code == EVT_PAGE_DOWN,
                                           UI_AOUT_TEST_PAGE, UI_AOUT_TEST_ROWS);
    // An unchanged offset, from a page key at either end, skips the refill, so no setter runs and
    // no output changes.
    if (offset != UiOutputTest.aout_offset) {
        UiOutputTest.aout_offset = offset;
        ShowAoutRows(screen, true);
        Redraw(screen);
    }
    return 1;
}

std::uint8_t UI_ScreenAoutTest_SetCurrent(std::uint8_t output, float milliamps) {
    // The negated comparisons also reject NaN, since every comparison with NaN is false. With HART
    // on, 2.0 mA returns 0, 22.0 mA passes and 22.1 mA returns 0.
    if (output >= APP_AOUT_COUNT || !(milliamps >= UiOutputTest.aout_minimum) ||
        !(milliamps <= UI_AOUT_TEST_MAX_MA)) {
        return 0;
    }
    // Runs only after all checks pass, so a rejected call changes neither the flag nor the
    // current.
    APP_AOUT_SetTestFlag(output, 1);
    APP_AOUT_WriteCurrent(output, milliamps);
    return 1;
}

void UI_ScreenAoutTest_SetOutput1(NumberEditWidget* editor) {
    SetOutputFromEditor(0, editor);
}
void UI_ScreenAoutTest_SetOutput2(NumberEditWidget* editor) {
    SetOutputFromEditor(1, editor);
}
void UI_ScreenAoutTest_SetOutput3(NumberEditWidget* editor) {
    SetOutputFromEditor(2, editor);
}
void UI_ScreenAoutTest_SetOutput4(NumberEditWidget* editor) {
    SetOutputFromEditor(3, editor);
}

// ---- Set Relay --------------------------------------------------------------------------------

ScreenWidget* UI_ScreenRelayTest_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UI_Widget_ResetTemplates();
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_RELAY_TEST, PAGE_RELAY_TEST, UI_ScreenRelayTest_HandleEvent, opener,
                         0, InitRelayTest, nullptr);
    s->header.release = ReleaseRelayTest;
    WidgetHeader* root = &s->header;
    AddFrame(root, TEXT_SERVICE_SET_RELAY, kIconNone);
    // Static, because the option lists receive these layouts' addresses. They are refilled on
    // every Build.
    static OptionSelectorLayout layouts[UI_RELAY_TEST_PAGE];
    const OptionSelectorConfig config{&kOffOnTable, OnRelayChoice, nullptr};
    for (std::uint8_t row = 0; row < UI_RELAY_TEST_PAGE; ++row) {
        AddLabel(root, WID_OUTPUT_TEST_LABEL + row);
        AddLabel(root, WID_OUTPUT_TEST_VALUE + row);
        // Each row has its own pair of push buttons: row 0 uses 12336/12337, row 1 uses
        // 12338/12339, and so on.
        const std::uint32_t previous = WID_RELAY_TEST_PREVIOUS + 2U * row;
        const std::uint32_t next = WID_RELAY_TEST_NEXT + 2U * row;
        layouts[row] = {WID_RELAY_TEST_CHOICE + row, UI_Item_FindDescriptor(previous),
                        UI_Item_FindDescriptor(next), &g_relay_kind, &g_relay_value[row]};
        // The selector leaves its keys' state bytes alone; the templates were hidden above.
        SetState(layouts[row].previous_key->state, ITEM_STATE_SHOWN);
        SetState(layouts[row].next_key->state, ITEM_STATE_SHOWN);
        // Starts on the live state of table row `row`, which matches offset 0.
        UI_Widget_CreateOptionList(root, RelayState(RelayTestRows[row].relay), &layouts[row],
                                   &config);
    }
    ShowRelayRows(root, false);
    // A single page, so both page keys are inactive.
    AddPageKeys(root, 1);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return s;
}

std::uint32_t UI_ScreenRelayTest_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (event->code != EVT_PAGE_DOWN && event->code != EVT_PAGE_UP) {
        return GUI_ScreenHandler(screen, event);
    }
    const std::uint8_t offset = StepOffset(UiOutputTest.relay_offset, event->code == EVT_PAGE_DOWN,
                                           UI_RELAY_TEST_PAGE, APP_RELAY_COUNT);
    if (offset != UiOutputTest.relay_offset) {
        UiOutputTest.relay_offset = offset;
        ShowRelayRows(screen, true);
        Redraw(screen);
    }
    return 1;
}

void UI_ScreenRelayTest_SetRelay1(OptionSelectorWidget* selector) {
    SetRelayFromSelector(1, selector);
}
void UI_ScreenRelayTest_SetRelay2(OptionSelectorWidget* selector) {
    SetRelayFromSelector(2, selector);
}
void UI_ScreenRelayTest_SetRelay3(OptionSelectorWidget* selector) {
    SetRelayFromSelector(3, selector);
}
void UI_ScreenRelayTest_SetRelay4(OptionSelectorWidget* selector) {
    SetRelayFromSelector(4, selector);
}
void UI_ScreenRelayTest_SetRelay5(OptionSelectorWidget* selector) {
    SetRelayFromSelector(5, selector);
}
void UI_ScreenRelayTest_SetRelay6(OptionSelectorWidget* selector) {
    SetRelayFromSelector(6, selector);
}
void UI_ScreenRelayTest_SetRelay7(OptionSelectorWidget* selector) {
    SetRelayFromSelector(7, selector);
}
void UI_ScreenRelayTest_SetRelay8(OptionSelectorWidget* selector) {
    SetRelayFromSelector(8, selector);
}

// ---- Read pages -------------------------------------------------------------------------------

std::uint8_t UI_ScreenIoRead_RowCount(std::uint8_t kind) {
    switch (kind) {
        case IO_READ_RELAY:
            return APP_RELAY_COUNT;
        case IO_READ_DIGITAL_IN:
            return kDigitalInputs;
        case IO_READ_AIN:
            // The analog input count is taken from the channel topology at call time.
            return APP_CHANNEL_GetCounts().CurrentInputCount;
        default:
            return APP_AOUT_COUNT;
    }
}

float UI_ScreenIoRead_AinValue(std::uint8_t input) {
    const AinCalRecord* cal = APP_AIN_GetCalibration(input);
    // Example: 10.0 mA with gain 1.1 and offset 0.5 reads 11.5 mA. A reading of 25.0 mA is first
    // clamped to 23.0, giving 25.8, and then clamped back to 23.0. Without a calibration record,
    // the clamped raw current is returned.
    const float current = std::clamp(APP_AIN_GetInputCurrent(), 0.0F, UI_AIN_READ_MAX_MA);
    if (cal == nullptr) {
        return current;
    }
    return std::clamp(current * cal->gain + cal->offset, 0.0F, UI_AIN_READ_MAX_MA);
}

ScreenWidget* UI_ScreenIoRead_Build(ScreenWidget* opener, std::uint32_t argument) {
    // Set before the screen is created, because it is the screen's argument and picks the frame
    // title. An unknown kind falls back to Aout.
    UiOutputTest.io_kind = argument < IO_READ_KINDS ? static_cast<std::uint8_t>(argument) : 0;
    UI_Widget_ResetTemplates();
    ScreenWidget* s = GUI_CreateScreen(SCREEN_IO_READ, PAGE_IO_READ, UI_ScreenIoRead_HandleEvent,
                                       opener, UiOutputTest.io_kind, InitIoRead, nullptr);
    WidgetHeader* root = &s->header;
    AddFrame(root, kIoReadTitles[UiOutputTest.io_kind], kIconRead);
    for (std::uint8_t row = 0; row < UI_IO_READ_PAGE; ++row) {
        AddLabel(root, WID_OUTPUT_TEST_LABEL + row);
        AddLabel(root, WID_OUTPUT_TEST_VALUE + row);
        AddLabel(root, WID_IO_READ_UNIT + row);
    }
    const std::uint8_t rows = UI_ScreenIoRead_RowCount(UiOutputTest.io_kind);
    // Whole pages rounded up with at least one: 2 rows give 1 page, 4 rows give 1 and 5 rows give
    // 2.
    AddPageKeys(root, static_cast<std::uint8_t>(rows == 0 ? 1 : (rows - 1) / UI_IO_READ_PAGE + 1));
    ShowIoRows(root);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return s;
}

std::uint32_t UI_ScreenIoRead_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    switch (event->code) {
        case EVT_TICK:
            // Every tick rereads all shown rows and redraws the screen.
            ShowIoRows(screen);
            Redraw(screen);
            return 1;
        case EVT_PAGE_DOWN:
        case EVT_PAGE_UP: {
            const std::uint8_t rows = UI_ScreenIoRead_RowCount(UiOutputTest.io_kind);
            // The bound is rounded up to whole pages, so the last page starts on a multiple of
            // four. For example, 6 rows give last_page 1 and bound 8, so the offsets are 0 and 4
            // and rows 7-8 are hidden. No rows at all keep the offset at 0.
            const std::uint8_t last_page =
                rows == 0 ? 0 : static_cast<std::uint8_t>((rows - 1) / UI_IO_READ_PAGE);
            const std::uint8_t last = static_cast<std::uint8_t>(last_page * UI_IO_READ_PAGE);
            UiOutputTest.io_offset =
                StepOffset(UiOutputTest.io_offset, event->code == EVT_PAGE_DOWN, UI_IO_READ_PAGE,
                           static_cast<std::uint8_t>(last + UI_IO_READ_PAGE));
            ShowIoRows(screen);
            Redraw(screen);
            return 1;
        }
        default:
            return GUI_ScreenHandler(screen, event);
    }
}

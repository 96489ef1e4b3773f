/*
 * Runs the analog output calibration. The choice screen shows one row per output; opening a row
 * takes that output out of the regular update and opens the step screen. The step screen walks the
 * pages of AoutCalPageTable by CalStepIndex: adjust the 4 mA count, adjust the 20 mA count,
 * result, then a message page. Both adjust pages use number editors that drive the output with
 * every change and share one set of cells and display state. Next on the 20 mA page writes both
 * counts and the method to the calibration-context items and posts CAL_CMD_DOCAL. The engine's
 * answers advance the step, and exit returns the output to the regular update.
 */
#include "ui_screen_aout_cal.h"

#include <cmath>
#include <iterator>

#include "app_aout.h"
#include "app_data.h"
#include "app_queue.h"
#include "cal_answer_wait.h"
#include "cal_number.h"
#include "cal_state.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "wizard_pattern.h"

// Index of the output being calibrated. Output() reads it as 0 when it is not below kOutputs.
std::uint32_t AoutCalOutput = 0;
// Both counts live outside the pages, so Back and Next rebuild an editor with the value last left
// on it.
float AoutCalCount4mA = 0.0f;
float AoutCalCount20mA = 0.0f;

namespace {

// Texts.
constexpr std::uint16_t kTextFirstOutput = TEXT_ID_NUMBER_1;  // "#1" ... "#8"
// Option list whose entry at Output() names the output in the step screen's title.
constexpr std::uint8_t kOptionListOutputs = 14;

// Choice screen: page variables of the window and of the path title ("Calibrate Analog Outputs").
using screen_parts::ByteVar;
constexpr ByteVar kInitVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 17}};
// Its descriptor is set hidden when Back returns to step 0.
constexpr std::uint32_t kPageUpKey = 12504;

// The generator: counts 0-50000; 8900 drives 0.822 of the period.
constexpr float kCountMaximum = APP_AOUT_FULL_COUNT;
// Written to the 4 mA count item when the step screen is built, while the output is driven with
// AOUT_CAL_START_4MA.
constexpr float kStartDuty = 0.822f;
// Rows with values of 4 or more do not open the step screen.
constexpr std::uint8_t kOutputs = 4;

// Number editors (mode 2): the last digit for a tap, the tens for every repeat.
constexpr std::uint16_t kPositionFirst = 1;
constexpr std::uint16_t kPositionTap = 5;
constexpr std::uint16_t kPositionRepeat = 4;
// Per editor: the editor's id, its minus and plus keys, the cursor descriptors and the first
// element of its digit cells.
struct EditorRow {
    std::uint32_t id;
    std::uint32_t minus_key;
    std::uint32_t plus_key;
    std::uint32_t cursor_left;
    std::uint32_t cursor_right;
    std::uint16_t base_element;
};
constexpr EditorRow kEditor4mA{WID_AOUT_CAL_EDIT_4MA, 12344, 12345, 12358, 12359, 22};
constexpr EditorRow kEditor20mA{WID_AOUT_CAL_EDIT_20MA, 12346, 12347, 12376, 12377, 51};

// Shared by both editors. Each InitEditor resets g_display for its own row, which works because
// only one adjust page exists at a time.
char16_t g_cells[GUI_EDIT_CELLS][2] = {};
std::uint8_t g_edit_mode = NUMBER_EDIT_DIGITS;
NumberEditDisplay g_display{};
// UI variables that CopyCells fills from g_cells for display.
char16_t* const kCellVariables[GUI_EDIT_CELLS] = {
    UiVar_aout_cal_cell_0, UiVar_aout_cal_cell_1, UiVar_aout_cal_cell_2,
    UiVar_aout_cal_cell_3, UiVar_aout_cal_cell_4, UiVar_aout_cal_cell_5,
};

// Calibration-context items written for the computation (device-wide: channel argument 0).
constexpr DataItemId CtxF(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
}
constexpr DataItemId CtxB(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n);
}
constexpr DataItemId kCtxGain = CtxF(0);
constexpr DataItemId kCtxOffset = CtxF(2);
constexpr DataItemId kCtxLowCurrent = CtxF(7);
constexpr DataItemId kCtxHighCurrent = CtxF(8);
constexpr DataItemId kCtxCount4mA = CtxF(10);
constexpr DataItemId kCtxCount20mA = CtxF(11);
constexpr DataItemId kCtxMethod = CtxB(3);
constexpr DataItemId kCtxElecKind = CtxB(5);
constexpr DataItemId kCtxByte9 = CtxB(9);
constexpr std::uint8_t kMethodTwoPoint = 1;
constexpr std::uint8_t kElecKindAnalogOutput = 6;
constexpr float kLowCurrent = 4.0f;
constexpr float kHighCurrent = 20.0f;

// Passed as both the upper and the lower bound to FMT_ValueText.
constexpr float kResultLimit = 999999.5f;
// A negative slope closer to 0 than this keeps its full decimals.
constexpr float kNegativeFloor = 1e-12f;

std::uint8_t Output() {
    return static_cast<std::uint8_t>(AoutCalOutput < kOutputs ? AoutCalOutput : 0);
}
void Drive(float count) {
    APP_AOUT_DriveCount(Output(), count);
}
// A class-2 command for the output, with the answer wait armed.
void PostCommand(std::uint32_t code) {
    wizard::PostCommand(code, Output(), CAL_CLASS_METER_ELECTRICAL);
    CAL_AnswerWait_Arm(code);
}

// Null for no screen. The cast relies on id naming a number editor.
NumberEditWidget* Editor(ScreenWidget* screen, std::uint32_t id) {
    return screen != nullptr
               ? reinterpret_cast<NumberEditWidget*>(UI_Widget_FindById(&screen->header, id))
               : nullptr;
}
ScreenWidget* ScreenOf(MenuItemWidget* item) {
    return item != nullptr ? UI_Widget_ScreenOf(&item->header) : nullptr;
}
// Without an editor, the stored count is kept.
float EditorValue(MenuItemWidget* item, std::uint32_t id, float fallback) {
    NumberEditWidget* editor = Editor(ScreenOf(item), id);
    return editor != nullptr ? editor->value : fallback;
}
// Only the two adjust layouts have an editor; HandleEvent uses this to place the cursor.
const EditorRow* EditorOfLayout(std::uint32_t layout) {
    if (layout == PAGE_AOUT_CAL_4MA) {
        return &kEditor4mA;
    }
    if (layout == PAGE_AOUT_CAL_20MA) {
        return &kEditor20mA;
    }
    return nullptr;
}

// Copies the first character of each cell and terminates it, then asks for a redraw.
void CopyCells() {
    for (std::size_t k = 0; k < GUI_EDIT_CELLS; ++k) {
        kCellVariables[k][0] = g_cells[k][0];
        kCellVariables[k][1] = 0;
    }
    UiRedrawRequest = 1;
}

// Every page: its layout and user value, the icon and the title.
void BeginPage(ScreenWidget* screen, std::uint32_t layout, std::uint32_t argument) {
    UI_Widget_ResetTemplates();
    screen->layout = layout;
    screen->value = argument;
    UI_Widget_AddElement(&screen->header, 0, WID_AOUT_CAL_ICON, nullptr,
                         UI_ScreenAoutCalStep_IconState);
    UI_Widget_AddElement(&screen->header, 0, WID_AOUT_CAL_TITLE, nullptr, nullptr);
}
void AddKey(ScreenWidget* screen, std::uint32_t id, ItemFn on_activate) {
    GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(id), on_activate, nullptr, nullptr);
}
// Broadcasting EVT_REFRESH runs the elements' refresh callbacks, such as the heading and the row
// labels.
void EndPage(ScreenWidget* screen) {
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
}

// The adjust page's editor of count.
void AddEditor(ScreenWidget* screen, const EditorRow& row, float count, NumberEditFn on_init) {
    const NumberEditLayout layout{row.id, &g_edit_mode, UI_Item_FindDescriptor(row.minus_key),
                                  UI_Item_FindDescriptor(row.plus_key)};
    const NumberEditConfig config{
        NUMBER_EDIT_DIGITS, 1.0f, 1.0f, &g_display, UI_ScreenAoutCalStep_OnCountChanged, on_init,
        kCountMaximum,      0.0f};
    UI_Widget_CreateNumberEdit(&screen->header, count, &layout, &config);
}
// The cursor starts at the tap position; HandleEvent moves it per key phase.
void InitEditor(NumberEditWidget* editor, const EditorRow& row) {
    g_display = NumberEditDisplay{};
    g_display.cursor_left = UI_Item_FindDescriptor(row.cursor_left);
    g_display.cursor_right = UI_Item_FindDescriptor(row.cursor_right);
    g_display.cells = g_cells;
    g_display.base_element = row.base_element;
    g_display.first_cursor = kPositionFirst;
    g_display.cursor = kPositionTap;
    editor->display = &g_display;
    UI_ScreenAoutCalStep_ShowDigits(editor);
}

// Result value: FMT_ValueText with the decimals by magnitude; a negative slope one fewer.
void ShowResult(ScreenWidget* screen, std::uint32_t id, float value, bool fewer_when_negative) {
    std::uint8_t decimals = CalDecimalsByMagnitude(CAL_DECIMALS_MEASURED, value);
    if (fewer_when_negative && value < 0.0f && decimals != 0 &&
        std::fabs(value) >= kNegativeFloor) {
        --decimals;
    }
    char16_t text[24];
    FMT_ValueText(text, std::size(text), value, decimals, kResultLimit, -kResultLimit);
    wizard::ShowChars(wizard::FindElement(screen, id), text);
}

// Replaces the screen's children by row's page with argument. Result of GUI_DestroyChildren.
std::uint32_t ShowRow(ScreenWidget* screen, const CalPageRow& row, std::uint32_t argument) {
    const std::uint32_t result = GUI_DestroyChildren(&screen->header);
    row.build(screen, argument);
    row.fill(screen);
    screen->focused_element = GUI_ELEMENT_NONE;
    WIZARD_Draw(screen);
    return result;
}

// Step s of the sequence (0-3) with its own argument.
std::uint32_t ShowSequenceStep(ScreenWidget* screen) {
    if (CalStepIndex < 0 || CalStepIndex >= static_cast<std::int32_t>(AOUT_CAL_STEPS)) {
        return 1;
    }
    return UI_ScreenAoutCalStep_ShowStep(
        screen, AoutCalStepArguments[static_cast<std::size_t>(CalStepIndex)]);
}
// Moves one step and stops at 3, e.g. 2 becomes 3 and 3 stays 3.
void NextStep() {
    CalStepIndex = CalStepIndex < 3 ? CalStepIndex + 1 : 3;
}
// Jumps straight to the message page with text, from any step.
std::uint32_t ShowSaveStep(ScreenWidget* screen, std::uint32_t text) {
    CalStepIndex = 3;
    return UI_ScreenAoutCalStep_ShowStep(screen, text);
}

}  // namespace

const std::array<CalPageRow, AOUT_CAL_STEPS> AoutCalPageTable{{
    {CAL_PAGE_MEASURE, UI_ScreenAoutCalStep_BuildPage4mA, UI_ScreenAoutCalStep_FillTitle},
    {CAL_PAGE_MEASURE, UI_ScreenAoutCalStep_BuildPage20mA, UI_ScreenAoutCalStep_FillTitle},
    {CAL_PAGE_RESULT, UI_ScreenAoutCalStep_BuildResult, UI_ScreenAoutCalStep_FillResult},
    {CAL_PAGE_SAVE, UI_ScreenAoutCalStep_BuildSave, UI_ScreenAoutCalStep_FillSave},
}};
// Only step 3 carries an argument, the text it shows.
const std::array<std::uint32_t, AOUT_CAL_STEPS> AoutCalStepArguments{0, 0, 0, WIZ_TEXT_SAVED};

// ---- SCREEN_AOUT_CAL --------------------------------------------------------------------------

ScreenWidget* UI_ScreenAoutCal_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_AOUT_CAL, PAGE_AOUT_CAL, nullptr, opener, 0,
                                       UI_ScreenAoutCal_Init, nullptr);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* screen = &s->header;
    GUI_CreateItem(screen, 0, UI_Item_FindDescriptor(WID_PATH_KEY), UI_Item_OnBack, nullptr,
                   nullptr);
    UI_Widget_AddElement(screen, 0, WID_AOUT_CAL_HEADING, nullptr, UI_ScreenAoutCal_FillHeading);
    // The row value is the output index; RefreshRow labels it and OpenStep uses it.
    for (std::uint32_t output = 0; output < AoutCalRowIds.size(); ++output) {
        GUI_CreateItem(screen, output, UI_Item_FindDescriptor(AoutCalRowIds[output]),
                       UI_ScreenAoutCal_OpenStep, nullptr, UI_ScreenAoutCal_RefreshRow);
    }
    GUI_CreateItem(screen, 0, UI_Item_FindDescriptor(WID_BACK_KEY), UI_Item_OnBack, nullptr,
                   nullptr);
    EndPage(s);
    return s;
}

std::uint32_t UI_ScreenAoutCal_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kInitVariables);
    return 1;
}

std::uint32_t UI_ScreenAoutCal_FillHeading(ElementWidget* heading) {
    setup_rows::ShowLabel(heading, TEXT_ID_AOUT_CAL_ANALOG_OUTPUTS);
    return 1;
}

std::uint32_t UI_ScreenAoutCal_RefreshRow(MenuItemWidget* row) {
    // The label is the first output text plus the value, e.g. value 2 shows "#3".
    if (row != nullptr && row->value < TEXT_ID_WIZARD_ADJUST) {
        setup_rows::ShowText(row, static_cast<std::uint16_t>(kTextFirstOutput + row->value));
    }
    return 1;
}

std::uint32_t UI_ScreenAoutCal_OpenStep(MenuItemWidget* row) {
    // Values of kOutputs or more are ignored.
    if (row == nullptr || row->value >= kOutputs) {
        return 1;
    }
    // Only an accepted open event may take the output out of the regular update: the step
    // screen's exit is the one place that gives it back.
    const std::uint32_t put = wizard::PutEvent({EVT_OPEN_SCREEN, SCREEN_AOUT_CAL_STEP, 0, 0});
    if (put == 1) {
        AoutCalOutput = row->value;
        APP_AOUT_SetCalActive(static_cast<std::uint8_t>(row->value), 1);
    }
    return 1;
}

// ---- SCREEN_AOUT_CAL_STEP ---------------------------------------------------------------------

ScreenWidget* UI_ScreenAoutCalStep_Build(ScreenWidget* opener, std::uint32_t value) {
    // Each opening starts at step 0 with both counts reset to the start constants, so counts from
    // a previous run are not reused.
    CalStepIndex = 0;
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_AOUT_CAL_STEP, PAGE_AOUT_CAL_4MA, UI_ScreenAoutCalStep_HandleEvent,
                         opener, value, UI_ScreenDialog_Init, nullptr);
    screen->full_screen = 0;
    AoutCalCount4mA = AOUT_CAL_START_4MA;
    AoutCalCount20mA = AOUT_CAL_START_20MA;
    Drive(AOUT_CAL_START_4MA);
    wizard::Set(kCtxCount4mA, 0, kStartDuty);
    UI_ScreenAoutCalStep_BuildPage4mA(screen, value);
    UI_ScreenAoutCalStep_FillTitle(screen);
    return screen;
}

std::uint32_t UI_ScreenAoutCalStep_ShowStep(ScreenWidget* screen, std::uint32_t argument) {
    if (screen == nullptr || CalStepIndex < 0 ||
        CalStepIndex >= static_cast<std::int32_t>(AOUT_CAL_STEPS)) {
        return 1;
    }
    return ShowRow(screen, AoutCalPageTable[static_cast<std::size_t>(CalStepIndex)], argument);
}

std::uint32_t UI_ScreenAoutCalStep_HandleEvent(WidgetHeader* widget, const AppEvent* event) {
    ScreenWidget* screen = GUI_AsScreen(widget);
    switch (event->code) {
        case EVT_KEY: {
            // On an adjust page the cursor is placed before the default handler runs the key: a
            // short release edits the last digit, a repeat the tens.
            if (const EditorRow* row = EditorOfLayout(screen->layout)) {
                if (NumberEditWidget* editor = Editor(screen, row->id);
                    editor != nullptr && editor->display != nullptr) {
                    editor->display->cursor =
                        event->argument2 == UI_PHASE_SHORT_RELEASE ? kPositionTap : kPositionRepeat;
                }
            }
            return GUI_ScreenHandler(widget, event);
        }
        // Next on the 4 mA page moves to the 20 mA page. The DOCAL answer moves from the 20 mA
        // page to the result.
        case EVT_WIZARD_NEXT:
        case EVT_CAL_COMPUTED:
            CAL_AnswerWait_Stop();
            NextStep();
            return ShowSequenceStep(screen);
        // The engine refused the computation: the message page, whatever the step.
        case EVT_CAL_NOT_PERFORMED:
            CAL_AnswerWait_Stop();
            return ShowSaveStep(screen, WIZ_TEXT_NOT_PERFORMED);
        // From the result page the next step is the save page, whose table argument is the saved
        // text.
        case EVT_CAL_SAVED:
            CAL_AnswerWait_Stop();
            UiBusyFlag = 0;
            NextStep();
            return ShowSequenceStep(screen);
        // Advances like a save, but shows the failure text instead of the table argument.
        case EVT_CAL_SAVE_FAILED:
            CAL_AnswerWait_Stop();
            UiBusyFlag = 0;
            NextStep();
            return UI_ScreenAoutCalStep_ShowStep(screen, WIZ_TEXT_SAVE_FAILED);
        case EVT_WIZARD_BACK:
            CAL_AnswerWait_Stop();
            // Steps back one and stops at 0.
            CalStepIndex = CalStepIndex > 0 ? CalStepIndex - 1 : 0;
            if (CalStepIndex == 0) {
                if (const ItemDescriptor* page_up = UI_Item_FindDescriptor(kPageUpKey);
                    page_up != nullptr && page_up->state != nullptr) {
                    *page_up->state = ITEM_STATE_HIDDEN;
                }
            }
            return ShowSequenceStep(screen);
        case EVT_WAIT_TIMEOUT:
            // The answer is late: the waiting variant of the save page until it comes.
            if (CAL_AnswerWait_Pending() != 0) {
                // The save page with the wait text has no exit key, hides its title and shows the
                // wait icon.
                return ShowRow(screen, AoutCalPageTable[3], WIZ_TEXT_PLEASE_WAIT);
            }
            return GUI_ScreenHandler(widget, event);
        case EVT_TIMER2_TIMEOUT: {
            // No answer within 20 s: the command or its answer was lost.
            const CalWaitOutcome outcome = CAL_AnswerWait_Expire(false);
            // A show value of 0 means there is nothing to report; otherwise the pending command
            // picks the text.
            if (outcome.show == 0) {
                return GUI_ScreenHandler(widget, event);
            }
            if (outcome.is_save != 0) {
                UiBusyFlag = 0;
                return ShowSaveStep(screen, WIZ_TEXT_SAVE_FAILED);
            }
            return ShowSaveStep(screen, WIZ_TEXT_NOT_PERFORMED);
        }
        default:
            return GUI_ScreenHandler(widget, event);
    }
}

// ---- Pages ------------------------------------------------------------------------------------

std::uint32_t UI_ScreenAoutCalStep_BuildPage4mA(ScreenWidget* screen, std::uint32_t argument) {
    BeginPage(screen, PAGE_AOUT_CAL_4MA, argument);
    // The editor opens on the stored 4 mA count; Cancel on this page leaves the screen through
    // OnExit.
    AddEditor(screen, kEditor4mA, AoutCalCount4mA, UI_ScreenAoutCalStep_InitEditor4mA);
    AddKey(screen, WID_AOUT_CAL_EXIT, UI_ScreenAoutCalStep_OnExit);
    AddKey(screen, WID_AOUT_CAL_NEXT, UI_ScreenAoutCalStep_OnNext4mA);
    UI_Widget_AddElement(&screen->header, 0, WID_AOUT_CAL_E76, nullptr, nullptr);
    wizard::Label(screen, WID_AOUT_CAL_EXIT, WIZ_TEXT_CANCEL);
    wizard::Label(screen, WID_AOUT_CAL_NEXT, WIZ_TEXT_NEXT);
    wizard::ShowText(wizard::FindElement(screen, WID_AOUT_CAL_E76), TEXT_ID_PARAM_PRESSURE_4MA);
    EndPage(screen);
    return 1;
}

std::uint32_t UI_ScreenAoutCalStep_BuildPage20mA(ScreenWidget* screen, std::uint32_t argument) {
    BeginPage(screen, PAGE_AOUT_CAL_20MA, argument);
    // Here the exit widget is labelled Back and steps back to the 4 mA page instead of leaving.
    AddEditor(screen, kEditor20mA, AoutCalCount20mA, UI_ScreenAoutCalStep_InitEditor20mA);
    AddKey(screen, WID_AOUT_CAL_EXIT, UI_ScreenAoutCalStep_OnBack20mA);
    AddKey(screen, WID_AOUT_CAL_NEXT, UI_ScreenAoutCalStep_OnNext20mA);
    UI_Widget_AddElement(&screen->header, 0, WID_AOUT_CAL_E77, nullptr, nullptr);
    wizard::Label(screen, WID_AOUT_CAL_EXIT, WIZ_TEXT_BACK);
    wizard::Label(screen, WID_AOUT_CAL_NEXT, WIZ_TEXT_NEXT);
    wizard::ShowText(wizard::FindElement(screen, WID_AOUT_CAL_E77), TEXT_ID_PARAM_PRESSURE_20MA);
    EndPage(screen);
    return 1;
}

std::uint32_t UI_ScreenAoutCalStep_BuildResult(ScreenWidget* screen, std::uint32_t argument) {
    BeginPage(screen, PAGE_AOUT_CAL_RESULT, argument);
    AddKey(screen, WID_AOUT_CAL_EXIT, UI_ScreenAoutCalStep_OnExit);
    AddKey(screen, WID_AOUT_CAL_SAVE, UI_ScreenAoutCalStep_OnSave);
    AddKey(screen, WID_AOUT_CAL_BACK, UI_ScreenAoutCalStep_OnBackResult);
    for (std::uint32_t id :
         {WID_AOUT_CAL_E76, WID_AOUT_CAL_E79, WID_AOUT_CAL_E77, WID_AOUT_CAL_E80}) {
        UI_Widget_AddElement(&screen->header, 0, id, nullptr, nullptr);
    }
    EndPage(screen);
    return 1;
}

std::uint32_t UI_ScreenAoutCalStep_BuildSave(ScreenWidget* screen, std::uint32_t argument) {
    BeginPage(screen, PAGE_AOUT_CAL_SAVE, argument);
    // The wait variant gets no exit key.
    if (argument != WIZ_TEXT_PLEASE_WAIT) {
        AddKey(screen, WID_AOUT_CAL_EXIT, UI_ScreenAoutCalStep_OnExit);
    }
    UI_Widget_AddElement(&screen->header, 0, WID_AOUT_CAL_MESSAGE, nullptr, nullptr);
    EndPage(screen);
    return 1;
}

std::uint32_t UI_ScreenAoutCalStep_FillTitle(ScreenWidget* screen) {
    const std::uint16_t name = UI_OptionList_TextOf(kOptionListOutputs, Output());
    wizard::Title(screen, {TEXT_ID_AOUT_CAL_ANALOG_OUTPUTS, TEXT_ID_SEPARATOR, name});
    return 1;
}

std::uint32_t UI_ScreenAoutCalStep_FillResult(ScreenWidget* screen) {
    UI_ScreenAoutCalStep_FillTitle(screen);
    wizard::Label(screen, WID_AOUT_CAL_EXIT, WIZ_TEXT_CANCEL);
    wizard::Label(screen, WID_AOUT_CAL_SAVE, WIZ_TEXT_SAVECAL);
    wizard::Label(screen, WID_AOUT_CAL_BACK, WIZ_TEXT_BACK);
    wizard::ShowText(wizard::FindElement(screen, WID_AOUT_CAL_E76), WIZ_TEXT_SLOPE);
    wizard::ShowText(wizard::FindElement(screen, WID_AOUT_CAL_E79), WIZ_TEXT_OFFSET);
    // Shown relative to the factory gain, e.g. a gain equal to AOUT_CAL_FACTORY_GAIN shows 1. The
    // offset is shown as stored.
    const float slope = wizard::Get<float>(kCtxGain) / AOUT_CAL_FACTORY_GAIN;
    ShowResult(screen, WID_AOUT_CAL_E77, slope, true);
    ShowResult(screen, WID_AOUT_CAL_E80, wizard::Get<float>(kCtxOffset), false);
    return 1;
}

std::uint32_t UI_ScreenAoutCalStep_FillSave(ScreenWidget* screen) {
    const auto text = static_cast<std::uint16_t>(screen->value);
    ElementWidget* message = wizard::FindElement(screen, WID_AOUT_CAL_MESSAGE);
    wizard::ShowText(message, text);
    // The wait variant keeps its title hidden and its exit key unlabelled.
    if (text == WIZ_TEXT_PLEASE_WAIT) {
        wizard::SetState(wizard::FindElement(screen, WID_AOUT_CAL_TITLE), ITEM_STATE_HIDDEN);
        return 1;
    }
    UI_ScreenAoutCalStep_FillTitle(screen);
    // The exit key reads Done after a save and Exit for any other message.
    wizard::Label(screen, WID_AOUT_CAL_EXIT,
                  text == WIZ_TEXT_SAVED ? WIZ_TEXT_DONE : WIZ_TEXT_EXIT);
    return 1;
}

std::uint32_t UI_ScreenAoutCalStep_IconState(ElementWidget* icon) {
    ScreenWidget* screen = UI_Widget_ScreenOf(&icon->header);
    // The wait icon appears only on the save page showing the wait text.
    const bool waiting = screen != nullptr && screen->layout == PAGE_AOUT_CAL_SAVE &&
                         screen->value == WIZ_TEXT_PLEASE_WAIT;
    wizard::SetState(icon, waiting ? WIZ_ICON_WAIT : WIZ_ICON_MESSAGE);
    return 1;
}

// ---- Editors ----------------------------------------------------------------------------------

void UI_ScreenAoutCalStep_InitEditor4mA(NumberEditWidget* editor) {
    InitEditor(editor, kEditor4mA);
}

void UI_ScreenAoutCalStep_InitEditor20mA(NumberEditWidget* editor) {
    InitEditor(editor, kEditor20mA);
}

void UI_ScreenAoutCalStep_ShowDigits(NumberEditWidget* editor) {
    // Adding +0 turns -0 into +0 before the digits are written.
    editor->value += 0.0f;  // -0 shows as 0
    UI_NumberEdit_WriteDigits(editor);
    // The first cell is blanked after the digits are written.
    g_cells[0][0] = 0;
    CopyCells();
}

void UI_ScreenAoutCalStep_OnCountChanged(NumberEditWidget* editor) {
    // The output follows each edit at once, before the cells are copied for display.
    Drive(editor->value);
    CopyCells();
}

// ---- Keys -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenAoutCalStep_OnNext4mA(MenuItemWidget* item) {
    // Keeps the 4 mA count and drives the 20 mA count before the 20 mA page is shown.
    AoutCalCount4mA = EditorValue(item, WID_AOUT_CAL_EDIT_4MA, AoutCalCount4mA);
    Drive(AoutCalCount20mA);
    wizard::PutEvent({EVT_WIZARD_NEXT, 0, 0, 0});
    return 1;
}

std::uint32_t UI_ScreenAoutCalStep_OnBack20mA(MenuItemWidget* item) {
    // Keeps the 20 mA count so a later Next restores it, and drives the 4 mA count again.
    AoutCalCount20mA = EditorValue(item, WID_AOUT_CAL_EDIT_20MA, AoutCalCount20mA);
    Drive(AoutCalCount4mA);
    wizard::PutEvent({EVT_WIZARD_BACK, Output(), 0, 0});
    return 1;
}

std::uint32_t UI_ScreenAoutCalStep_OnNext20mA(MenuItemWidget* item) {
    AoutCalCount20mA = EditorValue(item, WID_AOUT_CAL_EDIT_20MA, AoutCalCount20mA);
    // Two equal counts give the engine a gain of 0: a calibration that, once saved, would drive
    // every current of the output with one duty. Nothing is computed.
    if (AoutCalCount20mA == AoutCalCount4mA) {
        ShowSaveStep(ScreenOf(item), WIZ_TEXT_NOT_PERFORMED);
        return 1;
    }
    // All context items use channel argument 0, and all are written before DOCAL so the
    // computation sees them.
    wizard::Set(kCtxCount4mA, 0, AoutCalCount4mA);
    wizard::Set(kCtxCount20mA, 0, AoutCalCount20mA);
    wizard::Set(kCtxByte9, 0, std::uint8_t{0});
    wizard::Set(kCtxElecKind, 0, kElecKindAnalogOutput);
    wizard::Set(kCtxMethod, 0, kMethodTwoPoint);
    wizard::Set(kCtxLowCurrent, 0, kLowCurrent);
    wizard::Set(kCtxHighCurrent, 0, kHighCurrent);
    PostCommand(CAL_CMD_DOCAL);
    return 1;
}

std::uint32_t UI_ScreenAoutCalStep_OnSave(MenuItemWidget* /*item*/) {
    // A save already waiting for its answer ignores the key. The flag is cleared by the save
    // answer, the time-out or exit.
    if (UiBusyFlag == 1) {
        return 1;
    }
    PostCommand(CAL_CMD_SAVECAL);
    UiBusyFlag = 1;
    return 1;
}

std::uint32_t UI_ScreenAoutCalStep_OnBackResult(MenuItemWidget* /*item*/) {
    // Back from the result returns to the 20 mA page, so that count drives the output again.
    Drive(AoutCalCount20mA);
    wizard::PutEvent({EVT_WIZARD_BACK, Output(), 0, 0});
    return 1;
}

std::uint32_t UI_ScreenAoutCalStep_OnExit(MenuItemWidget* item) {
    if (CAL_AnswerWait_Pending() == CAL_CMD_SAVECAL) {
        UiBusyFlag = 0;  // no one is left to take the save's answer
    }
    CAL_AnswerWait_Stop();
    GUI_PostBack(item);
    // Gives the output back to the regular update after the back request is posted.
    APP_AOUT_SetCalActive(Output(), 0);
    return 1;
}

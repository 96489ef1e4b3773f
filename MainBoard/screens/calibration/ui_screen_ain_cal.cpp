/*
 * Runs the analog input calibration over two screens that share AinCalContextRecord. The choice
 * screen's Init clears the record. Picking an input stores its index, writes the calibration kind
 * and method, opens the step screen and posts CAL_CMD_PREPARECAL. The step screen's Init records
 * the screen and its first page in the record. Each step-screen event then goes through
 * WIZARD_Dispatch, which runs the action numbered kTransitions[event row][context.state] in
 * AinCalActions. Actions post commands for the input, arm or stop both timers, change the page and
 * set the next state. BuildPage and FillPage read the page from the record, so ShowPage stores it
 * there before redrawing.
 */
#include "ui_screen_ain_cal.h"

#include <iterator>

#include "app_format.h"
#include "app_topology.h"
#include "elec_cal_context.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_db_text_ids.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"

namespace {

// Layout of the choice screen. The other three are the step-screen layouts that AinCalPageTable
// assigns per page; the two prompt pages use the message layout.
constexpr std::uint32_t kLayoutChoice = 82;
constexpr std::uint32_t kLayoutPoint = 377;
constexpr std::uint32_t kLayoutResult = 366;
constexpr std::uint32_t kLayoutMessage = 381;

// Option list whose entry at context.input gives the step screen's title.
constexpr std::uint8_t kOptionListInputs = 15;
constexpr std::uint8_t kUnitMilliamp = 133;  // option list 1 and the keyboard's unit
// Written to DD_CAL_KIND and DD_CAL_METHOD by ChooseInput before CAL_CMD_PREPARECAL is posted.
constexpr std::uint8_t kCalKind = 1;
constexpr std::uint8_t kCalMethodAin = 7;
// Decimals of the reference current shown in the reference field, e.g. 4 mA shows as 4.00.
constexpr std::uint8_t kReferenceDecimals = 2;
constexpr double kReferenceMax = 22.0;  // mA

// Page variables of the choice screen: header path at its second level, entry 35.
using screen_parts::ByteVar;
constexpr ByteVar kInitVariables[] = {{459, 80}, {23, 1}, {808, 35}, {460, 17}};

using wizard::AddElement;
using wizard::FindElement;
using wizard::FindItem;
using wizard::Get;
using wizard::Set;
using wizard::ShowText;

// ---- Commands and timers ----------------------------------------------------------------------

std::uint32_t Post(const AinCalContext& context, std::uint32_t code) {
    // Each command carries the chosen input and the electrical meter class. The queue result is
    // returned so ChooseInput can hand it back as the item's result.
    return wizard::PostCommand(code, context.input, CAL_CLASS_METER_ELECTRICAL);
}
// Starts both timers. In the table, EVT_WAIT_TIMEOUT runs ShowWait and EVT_TIMER2_TIMEOUT runs
// Abandon in every state.
void Arm() {
    wizard::ArmStepTimeout(AIN_CAL_TIMEOUT_SECONDS);
    wizard::ArmWaitTimer(AIN_CAL_WAIT_TICKS);
}
// Stops both timers once an answer has arrived, so a pending time-out cannot replace the page the
// answer chose.
void Stop() {
    wizard::StopStepTimeout();
    wizard::StopWaitTimer();
}

// ---- Actions ----------------------------------------------------------------------------------

void Show(std::uint8_t page) {
    UI_ScreenAinCal_ShowPage(page);
}
// Action 0: the entry for every event a state ignores.
void Nothing(AinCalContext& /*context*/) {}
// Action 1, on EVT_CAL_STARTED in state 0: the start was answered, so the timers stop and point 1
// is measured in state 1.
void ShowPoint1(AinCalContext& context) {
    Stop();
    Show(AIN_CAL_PAGE_POINT1);
    context.state = 1;
}
// Hands this screen's Stop and ShowPage to the shared wizard helper, which ends the step on page
// with state (0 unless given).
void EndOn(AinCalContext& context, std::uint8_t page, std::uint8_t state = 0) {
    WIZARD_EndOnPage(context, Stop, UI_ScreenAinCal_ShowPage, page, state);
}
void NotPerformed(AinCalContext& context) {
    EndOn(context, AIN_CAL_PAGE_NOT_PERFORMED);
}
// Action 3, Next in state 0 and Back in state 2: posts the first start. The state stays 0 so the
// start's answer (row EVT_CAL_STARTED, column 0) opens point 1.
void StartPoint1(AinCalContext& context) {
    Arm();
    Post(context, CAL_CMD_START);
    context.state = 0;
}
void ShowWait(AinCalContext& /*context*/) {
    Show(AIN_CAL_PAGE_WAIT);
}
// Action 5, the step time-out in any state: leaves the calibration on the engine side. The state
// is kept, so a late answer still finds its row.
void Abandon(AinCalContext& context) {
    Post(context, CAL_CMD_LEAVE);
    Show(AIN_CAL_PAGE_NOT_PERFORMED);
    UiSaveWaitFlag = 0;
}
// Action 6, on EVT_CAL_POINT_RECORDED in state 1: point 1 is stored, so the second prompt appears
// in state 2.
void ShowPrompt2(AinCalContext& context) {
    Stop();
    Show(AIN_CAL_PAGE_PROMPT2);
    context.state = 2;
}
// Action 7, Next in state 1: asks the engine to record point 1 and waits in state 1 for the
// recorded or failed answer.
void RecordPoint(AinCalContext& context) {
    Arm();
    Post(context, CAL_CMD_RECORDPOINT);
    context.state = 1;
}
void BackToPrompt1(AinCalContext& context) {
    Show(AIN_CAL_PAGE_PROMPT1);
    context.state = 0;
}
// Action 9 in states 1 and 3: posts a measure command and queues the same event again. Because
// both states map that event back here, measuring repeats until the state leaves 1 or 3.
void RequestMeasure(AinCalContext& context) {
    Post(context, CAL_CMD_CALMEA);
    wizard::PutEvent({EVT_CAL_MEASURE_REQUESTED, 0, 0, 0});
}
// Action 10, EVT_TICK in states 1 and 3. ShowLiveValue would skip the wait page anyway; this check
// also keeps the redraw request off there.
void RefreshLive(AinCalContext& context) {
    if (context.page != AIN_CAL_PAGE_WAIT) {
        UI_ScreenAinCal_ShowLiveValue(context.stepScreen);
        UiRedrawRequest = 1;
    }
}
// Action 11, on EVT_CAL_STARTED in state 2: measuring point 2 runs in state 3.
void ShowPoint2(AinCalContext& context) {
    Stop();
    Show(AIN_CAL_PAGE_POINT2);
    context.state = 3;
}
// Action 12, Next in state 2 and Back in state 4: posts the start command one above the first, for
// point 2, and waits in state 2.
void StartPoint2(AinCalContext& context) {
    Arm();
    Post(context, CAL_CMD_START + 1);
    context.state = 2;
}
// Action 13, on EVT_CAL_COMPUTED in state 3: ends on the result page in state 4, whose column
// takes the save answers.
void ShowResults(AinCalContext& context) {
    EndOn(context, AIN_CAL_PAGE_RESULT, 4);
}
// Action 14, Next in state 3: asks for slope and offset and waits in state 3 for EVT_CAL_COMPUTED
// or EVT_CAL_NOT_PERFORMED.
void Compute(AinCalContext& context) {
    Arm();
    Post(context, CAL_CMD_DOCAL);
    UiSaveWaitFlag = 0;
    context.state = 3;
}
void BackToPrompt2(AinCalContext& context) {
    Show(AIN_CAL_PAGE_PROMPT2);
    context.state = 2;
}
void Saved(AinCalContext& context) {
    EndOn(context, AIN_CAL_PAGE_SAVED);
}
void SaveFailed(AinCalContext& context) {
    EndOn(context, AIN_CAL_PAGE_SAVE_FAILED);
}

// ---- Items ------------------------------------------------------------------------------------

// Back to SCREEN_AIN_CAL. A time-out still running would reach the screen shown next.
std::uint32_t Close(AinCalContext& context) {
    // The back event is queued before the timers stop and the state returns to 0. The queue's
    // result is what the item returns.
    const std::uint32_t result = wizard::PutEvent({EVT_BACK, 1, 3, 0});
    Stop();
    context.state = 0;
    return result;
}

// The item value is the input index (AIN_CAL_ITEM_INPUT1 is 0, AIN_CAL_ITEM_INPUT2 is 1). Kind and
// method are written before the prepare command so the engine reads them with it.
std::uint32_t ChooseInput(AinCalContext& context, std::uint8_t input) {
    context.input = input;
    Set(DD_CAL_KIND, 0, kCalKind);
    Set(DD_CAL_METHOD, 0, kCalMethodAin);
    wizard::PutEvent({EVT_OPEN_SCREEN, SCREEN_AIN_CAL_STEP, 0, 0});
    return Post(context, CAL_CMD_PREPARECAL);
}

// ---- Pages ------------------------------------------------------------------------------------

bool PointPage(std::uint8_t page) {
    // Only the two measuring pages carry the reference field, the live value and the marker.
    return page == AIN_CAL_PAGE_POINT1 || page == AIN_CAL_PAGE_POINT2;
}

// The buttons of a page.
using Button = WizardButton;
// One row per page: up to three buttons (kNone for an empty place) and the message text. A message
// of 0 leaves WID_WIZ_MESSAGE unwritten.
struct PageContent {
    std::array<Button, 3> buttons;
    std::uint16_t message;  // 0: none
};
constexpr Button kNone = WizardNoButton;
// Cancel, Exit and Done share the exit widget but differ in item value. That value lets OnItem
// post CAL_CMD_LEAVE for Cancel only.
constexpr Button kCancel{WID_WIZ_EXIT, AIN_CAL_ITEM_CANCEL, WIZ_TEXT_CANCEL};
constexpr Button kBack{WID_WIZ_BACK, AIN_CAL_ITEM_BACK, WIZ_TEXT_BACK};
constexpr Button kNext{WID_WIZ_NEXT, AIN_CAL_ITEM_NEXT, WIZ_TEXT_NEXT};
constexpr Button kSave{WID_WIZ_SAVE, AIN_CAL_ITEM_SAVE, WIZ_TEXT_SAVECAL};
constexpr Button kExit{WID_WIZ_EXIT, AIN_CAL_ITEM_EXIT, WIZ_TEXT_EXIT};
constexpr Button kDone{WID_WIZ_EXIT, AIN_CAL_ITEM_DONE, WIZ_TEXT_DONE};

// Indexed by AinCalPage, in enum order: prompt 1, point 1, prompt 2, point 2, result, not
// performed, saved, save failed, wait.
constexpr std::array<PageContent, AIN_CAL_PAGE_COUNT> kContents{{
    {{kCancel, kNext, kNone}, TEXT_ID_AIN_CAL_CONNECT_4MA},
    {{kCancel, kBack, kNext}, 0},
    {{kCancel, kBack, kNext}, TEXT_ID_AIN_CAL_CONNECT_20MA},
    {{kCancel, kBack, kNext}, 0},
    {{kCancel, kSave, kBack}, 0},
    {{kExit, kNone, kNone}, WIZ_TEXT_NOT_PERFORMED},
    {{kDone, kNone, kNone}, WIZ_TEXT_SAVED},
    {{kExit, kNone, kNone}, WIZ_TEXT_SAVE_FAILED},
    {{kNone, kNone, kNone}, WIZ_TEXT_PLEASE_WAIT},
}};

}  // namespace

// ---- Tables -----------------------------------------------------------------------------------

AinCalContext AinCalContextRecord{};

namespace {
// clang-format off
constexpr std::array<std::array<std::uint8_t, AIN_CAL_STATES>, AIN_CAL_EVENT_ROWS> kTransitions{{
    // s0  s1  s2  s3  s4
    {1,  0,  11, 0,  0},   // EVT_CAL_STARTED
    {2,  0,  2,  0,  0},   // EVT_CAL_START_FAILED
    {0,  6,  0,  0,  0},   // EVT_CAL_POINT_RECORDED
    {0,  2,  0,  0,  0},   // EVT_CAL_POINT_FAILED
    {0,  0,  0,  13, 0},   // EVT_CAL_COMPUTED
    {0,  0,  0,  2,  0},   // EVT_CAL_NOT_PERFORMED
    {0,  0,  0,  0,  16},  // EVT_CAL_SAVED
    {0,  0,  0,  0,  17},  // EVT_CAL_SAVE_FAILED
    {3,  7,  12, 14, 0},   // EVT_WIZARD_NEXT
    {0,  8,  3,  15, 12},  // EVT_WIZARD_BACK
    {4,  4,  4,  4,  4},   // EVT_WAIT_TIMEOUT
    {0,  9,  0,  9,  0},   // EVT_TICK
    {0,  10, 0,  10, 0},   // EVT_CAL_MEASURE_REQUESTED
    {5,  5,  5,  5,  5},   // EVT_TIMER2_TIMEOUT
}};
// clang-format on
static_assert(WIZARD_TransitionsInRange(kTransitions, AIN_CAL_ACTIONS),
              "every transition names one of the 18 actions");
}  // namespace

// The same transition table, visible outside this file.
const std::array<std::array<std::uint8_t, AIN_CAL_STATES>, AIN_CAL_EVENT_ROWS> AinCalTransitions =
    kTransitions;

// Order matters: an action's place here is the number kTransitions uses for it, e.g. 13 is
// ShowResults.
const std::array<AinCalAction, AIN_CAL_ACTIONS> AinCalActions{
    Nothing,     ShowPoint1,  NotPerformed,  StartPoint1,    ShowWait,    Abandon,
    ShowPrompt2, RecordPoint, BackToPrompt1, RequestMeasure, RefreshLive, ShowPoint2,
    StartPoint2, ShowResults, Compute,       BackToPrompt2,  Saved,       SaveFailed,
};

// Every page shares the builder and filler, which branch on context.page; the rows differ only in
// layout.
const std::array<WizardPageRow, AIN_CAL_PAGE_COUNT> AinCalPageTable{{
    {kLayoutMessage, UI_ScreenAinCal_BuildPage, UI_ScreenAinCal_FillPage},
    {kLayoutPoint, UI_ScreenAinCal_BuildPage, UI_ScreenAinCal_FillPage},
    {kLayoutMessage, UI_ScreenAinCal_BuildPage, UI_ScreenAinCal_FillPage},
    {kLayoutPoint, UI_ScreenAinCal_BuildPage, UI_ScreenAinCal_FillPage},
    {kLayoutResult, UI_ScreenAinCal_BuildPage, UI_ScreenAinCal_FillPage},
    {kLayoutMessage, UI_ScreenAinCal_BuildPage, UI_ScreenAinCal_FillPage},
    {kLayoutMessage, UI_ScreenAinCal_BuildPage, UI_ScreenAinCal_FillPage},
    {kLayoutMessage, UI_ScreenAinCal_BuildPage, UI_ScreenAinCal_FillPage},
    {kLayoutMessage, UI_ScreenAinCal_BuildPage, UI_ScreenAinCal_FillPage},
}};

namespace {
// Bundles the transitions and actions that Dispatch hands to WIZARD_Dispatch.
constexpr WizardTables<AinCalContext, AIN_CAL_EVENT_ROWS, AIN_CAL_STATES, AIN_CAL_ACTIONS> kTables{
    kTransitions, AinCalActions};
}  // namespace

// ---- Choice screen ----------------------------------------------------------------------------

ScreenWidget* UI_ScreenAinCal_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // Created without a key handler, so item activations reach UI_ScreenAinCal_OnItem directly.
    ScreenWidget* s = GUI_CreateScreen(SCREEN_AIN_CAL, kLayoutChoice, nullptr, opener, 0,
                                       UI_ScreenAinCal_Init, nullptr);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* screen = &s->header;
    const auto item = [screen](std::uint32_t value, std::uint32_t id, ItemFn activate) {
        return GUI_CreateItem(screen, value, UI_Item_FindDescriptor(id), activate, nullptr,
                              nullptr);
    };
    item(0, WID_PATH_KEY, UI_Item_OnBack);
    setup_rows::ShowText(item(AIN_CAL_ITEM_INPUT1, WID_AIN_CAL_INPUT1, UI_ScreenAinCal_OnItem),
                         TEXT_ID_NUMBER_1, 0);
    setup_rows::ShowLabel(UI_Widget_AddElement(screen, 0, WID_AIN_CAL_LABEL, nullptr, nullptr),
                          TEXT_ID_AIN_CAL_LABEL);
    // The second input's row exists only when the topology reports two or more current inputs.
    if (APP_CHANNEL_GetCounts().CurrentInputCount >= 2) {
        setup_rows::ShowText(item(AIN_CAL_ITEM_INPUT2, WID_AIN_CAL_INPUT2, UI_ScreenAinCal_OnItem),
                             TEXT_ID_NUMBER_2, 0);
    }
    item(0, WID_BACK_KEY, UI_Item_OnBack);
    WIZARD_Refresh(s);
    return s;
}

std::uint32_t UI_ScreenAinCal_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    // Clearing here drops the state, page and screens of a previous run before a new input is
    // chosen.
    AinCalContextRecord = AinCalContext{};
    AinCalContextRecord.choiceScreen = screen;
    screen_parts::SetByteVariables(kInitVariables);
    return 1;
}

// ---- Step screen ------------------------------------------------------------------------------

ScreenWidget* UI_ScreenAinCalStep_Build(ScreenWidget* opener, std::uint32_t page) {
    // An out-of-range page argument falls back to the first prompt, e.g. 12 shows page 0. The page
    // becomes the screen's value, which the step Init copies into the record.
    const std::uint8_t first = page < AIN_CAL_PAGE_COUNT ? static_cast<std::uint8_t>(page)
                                                         : std::uint8_t{AIN_CAL_PAGE_PROMPT1};
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_AIN_CAL_STEP, AinCalPageTable[first].layout,
                                            UI_ScreenAinCal_Dispatch, opener, first,
                                            UI_ScreenAinCalStep_Init, nullptr);
    UI_ScreenAinCal_BuildPage(screen);
    UI_ScreenAinCal_FillPage(screen);
    WIZARD_Refresh(screen);
    return screen;
}

std::uint32_t UI_ScreenAinCalStep_Init(ScreenWidget* screen) {
    // A dialog window rather than a full screen, unlike the choice screen.
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    AinCalContextRecord.stepScreen = screen;
    AinCalContextRecord.page = static_cast<std::uint8_t>(screen->value);
    return 1;
}

std::uint32_t UI_ScreenAinCal_Dispatch(WidgetHeader* screen, const AppEvent* event) {
    return WIZARD_Dispatch(kTables, AinCalContextRecord, screen, event);
}

// Ignores pages past the table and calls made before the step screen exists. The page goes into
// the record first because the builder and filler read it there.
void UI_ScreenAinCal_ShowPage(std::uint8_t page) {
    AinCalContext& context = AinCalContextRecord;
    if (page >= AIN_CAL_PAGE_COUNT || context.stepScreen == nullptr) {
        return;
    }
    context.page = page;
    WIZARD_ShowPage(context.stepScreen, AinCalPageTable[page]);
}

void UI_ScreenAinCal_BuildPage(ScreenWidget* screen) {
    const std::uint8_t page = AinCalContextRecord.page;
    if (page >= AIN_CAL_PAGE_COUNT) {
        return;
    }
    UI_Widget_ResetTemplates();
    wizard::SetState(AddElement(screen, WID_WIZ_ICON), WIZ_ICON_MESSAGE);
    AddElement(screen, WID_WIZ_TITLE);
    WIZARD_AddButtons(screen, kContents[page].buttons, UI_ScreenAinCal_OnItem);
    if (PointPage(page)) {
        // The seven consecutive element ids from E76 to E82: captions, prefixes, units and the
        // live value.
        for (std::uint32_t id = WID_WIZ_E76; id <= WID_WIZ_E82; ++id) {
            AddElement(screen, id);
        }
        // The reference item's value is 0 on point 1 and 1 on point 2.
        GUI_CreateItem(&screen->header, page == AIN_CAL_PAGE_POINT1 ? 0 : 1,
                       UI_Item_FindDescriptor(WID_WIZ_REFERENCE), UI_ScreenAinCal_EditReference,
                       UI_ScreenAinCal_OnReference, nullptr);
    } else if (page == AIN_CAL_PAGE_RESULT) {
        for (std::uint32_t id : {WID_WIZ_E76, WID_WIZ_E79, WID_WIZ_E77, WID_WIZ_E80}) {
            AddElement(screen, id);
        }
    } else {
        AddElement(screen, WID_WIZ_MESSAGE);
    }
    wizard::SetState(AddElement(screen, WID_WIZ_MARKER),
                     PointPage(page) ? ITEM_STATE_SHOWN : ITEM_STATE_HIDDEN);
}

void UI_ScreenAinCal_FillPage(ScreenWidget* screen) {
    const AinCalContext& context = AinCalContextRecord;
    const std::uint8_t page = context.page;
    if (page >= AIN_CAL_PAGE_COUNT) {
        return;
    }
    // A missing option text (0) is shown as the empty text.
    const std::uint16_t name = UI_OptionList_TextOf(kOptionListInputs, context.input);
    ShowText(FindElement(screen, WID_WIZ_TITLE), name != 0 ? name : TEXT_ID_EMPTY);
    WIZARD_LabelButtons(screen, kContents[page].buttons);
    if (kContents[page].message != 0) {
        ShowText(FindElement(screen, WID_WIZ_MESSAGE), kContents[page].message);
    }
    if (PointPage(page)) {
        ShowText(FindElement(screen, WID_WIZ_E76),
                 page == AIN_CAL_PAGE_POINT1 ? TEXT_ID_CAL_POINT1 : TEXT_ID_CAL_POINT2);
        ShowText(FindElement(screen, WID_WIZ_E79), TEXT_ID_EMPTY);
        // The prefix and unit elements carry the same texts on both measuring pages.
        for (std::uint32_t id : {WID_WIZ_E77, WID_WIZ_E80}) {
            ShowText(FindElement(screen, id), wizard::PrefixText(UI_KEYBOARD_NO_PREFIX));
        }
        const std::uint16_t unit = UI_OptionList_TextOf(UI_OPTION_LIST_UNITS, kUnitMilliamp);
        for (std::uint32_t id : {WID_WIZ_E78, WID_WIZ_E81}) {
            ShowText(FindElement(screen, id), unit != 0 ? unit : TEXT_ID_EMPTY);
        }
        UI_ScreenAinCal_ShowReference(screen);
        UI_ScreenAinCal_ShowLiveValue(screen);
    } else if (page == AIN_CAL_PAGE_RESULT) {
        ShowText(FindElement(screen, WID_WIZ_E76), WIZ_TEXT_SLOPE);
        ShowText(FindElement(screen, WID_WIZ_E79), WIZ_TEXT_OFFSET);
        UI_ScreenAinCal_ShowResults(screen);
    }
}

void UI_ScreenAinCal_ShowLiveValue(ScreenWidget* screen) {
    if (screen == nullptr || !PointPage(AinCalContextRecord.page)) {
        return;
    }
    char16_t text[24];
    // The live text follows the analog-input rule, using the value status and the measured value.
    WIZARD_LiveText(WizardLiveRule::AnalogInput, 0, Get<std::uint8_t>(DD_CAL_VALUE_STATUS),
                    Get<float>(DD_CAL_LIVE_VALUE), text, std::size(text), nullptr);
    wizard::ShowChars(FindElement(screen, WID_WIZ_E82), text);
}

void UI_ScreenAinCal_ShowResults(ScreenWidget* screen) {
    if (screen == nullptr || AinCalContextRecord.page != AIN_CAL_PAGE_RESULT) {
        return;
    }
    WIZARD_ShowResult(screen, WID_WIZ_E77, WizardResultRule::AinSlope, Get<float>(DD_CAL_RESULT_1));
    WIZARD_ShowResult(screen, WID_WIZ_E80, WizardResultRule::AinOffset,
                      Get<float>(DD_CAL_RESULT_2));
}

void UI_ScreenAinCal_ShowReference(ScreenWidget* screen) {
    // Found only on the measuring pages; elsewhere nothing is done.
    MenuItemWidget* field = FindItem(screen, WID_WIZ_REFERENCE);
    if (field == nullptr) {
        return;
    }
    wizard::SetState(field, ITEM_STATE_SHOWN);
    if (field->flag != nullptr) {
        *field->flag = 0;
    }
    if (field->text != nullptr) {
        char digits[48];
        // Formats the stored reference with two decimals, then widens it into the item's text in
        // the units position.
        APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, kReferenceDecimals, Get<float>(DD_CAL_REFERENCE),
                              digits, sizeof digits);
        GUI_WidenText(field->text, ITEM_TEXT_UNITS, digits);
    }
    UiRedrawRequest = 1;
}

std::uint32_t UI_ScreenAinCal_EditReference(MenuItemWidget* item) {
    // The keyboard accepts 0 to 22 mA, without a prefix, in the milliamp unit.
    return WIZARD_OpenReferenceKeyboard(item, {.unit = kUnitMilliamp,
                                               .selector = UI_KEYBOARD_NO_PREFIX_LAYOUT,
                                               .prefix = UI_KEYBOARD_NO_PREFIX,
                                               .minimum = 0.0,
                                               .maximum = kReferenceMax});
}

std::uint32_t UI_ScreenAinCal_OnReference(WidgetHeader* widget, const AppEvent* event) {
    // Only a set-value event is handled here; every other event goes to the default item handler.
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    ScreenWidget* screen = UI_Widget_ScreenOf(widget);
    double number = 0.0;
    // Only a readable number is stored. The field is redrawn either way, so an unreadable entry
    // shows the stored reference again.
    if (WIZARD_ReadNumber(item->text, &number)) {
        Set(DD_CAL_REFERENCE, 0, static_cast<float>(number));
        // A step at once must use it too.
        CAL_ElecTakeEnteredReference(CAL_CLASS_METER_ELECTRICAL, AinCalContextRecord.input);
    }
    if (screen != nullptr) {
        UI_ScreenAinCal_ShowReference(screen);
        WIZARD_Draw(screen);
    }
    return 1;
}

std::uint32_t UI_ScreenAinCal_OnItem(MenuItemWidget* item) {
    if (item == nullptr) {
        return 1;
    }
    AinCalContext& context = AinCalContextRecord;
    switch (item->value) {
        case AIN_CAL_ITEM_INPUT1:
        case AIN_CAL_ITEM_INPUT2:
            return ChooseInput(context, static_cast<std::uint8_t>(item->value));
        // Close sets state 0 first; the leave command still goes to context.input, which Close
        // does not touch.
        case AIN_CAL_ITEM_CANCEL: {
            const std::uint32_t result = Close(context);
            Post(context, CAL_CMD_LEAVE);
            return result;
        }
        case AIN_CAL_ITEM_BACK:
            return wizard::PutEvent({EVT_WIZARD_BACK, 0, 0, 0});
        case AIN_CAL_ITEM_NEXT:
            return wizard::PutEvent({EVT_WIZARD_NEXT, 0, 0, 0});
        case AIN_CAL_ITEM_SAVE:
            // State 4 makes the answers EVT_CAL_SAVED and EVT_CAL_SAVE_FAILED reach actions 16 and
            // 17.
            Arm();
            Post(context, CAL_CMD_SAVECAL);
            UiSaveWaitFlag = 0;
            context.state = 4;
            return 1;
        case AIN_CAL_ITEM_EXIT:
        case AIN_CAL_ITEM_DONE:
            return Close(context);
        default:
            return 1;
    }
}

// Clears the record the same way the choice screen's Init does, without recording a screen.
void UI_ScreenAinCal_Reset_i() {
    AinCalContextRecord = AinCalContext{};
}

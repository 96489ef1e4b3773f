/*
 * Runs the two-point calibration of a channel's temperature input as a table-driven wizard over
 * one global context record. Events reach UI_ScreenCalResult_Dispatch, which passes them with
 * kTables to WIZARD_Dispatch. There the transition table picks an index into TempInputCalActions
 * from the event row and context.state. Each action posts a class-1 command, arms or stops the two
 * timers, switches page and sets the next state. A page change records context.page and then runs
 * BuildPage and FillPage, which both read that page back. Saving and leaving are button actions
 * outside the table, and leaving clears context.screen so later page changes do nothing.
 */
#include "ui_screen_cal_result.h"

#include <iterator>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_format.h"
#include "cal_state.h"
#include "cal_unit_table.h"
#include "fmt_number.h"
#include "sensor_type.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_cal_procedure.h"

namespace {

constexpr std::uint32_t kLayoutPoint = 377;
constexpr std::uint32_t kLayoutResult = 366;
constexpr std::uint32_t kLayoutMessage = 381;

constexpr std::uint8_t kCommandClass = 1;
constexpr std::uint8_t kRangeNone = 3;  // DD_CAL_MV_STATUS: no range under calibration
constexpr std::uint8_t kRangeSaving = 3;
constexpr std::uint8_t kKeyboardUnitOhm = 130;
constexpr std::uint8_t kQuantityOhm = 32;
constexpr std::uint8_t kPrefixChoiceFree = 0;
constexpr DataItemId kSensorSwitch47 = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 47);

using wizard::AddButton;
using wizard::AddElement;
using wizard::FindElement;
using wizard::Get;
using wizard::Label;
using wizard::Set;
using wizard::ShowText;

// ---- Commands and timers ----------------------------------------------------------------------

void Post(const TempInputCalContext& context, std::uint32_t code) {
    // Every command carries the screen's channel and class kCommandClass; no command here sets any
    // other argument.
    wizard::PostCommand(code, context.channel, kCommandClass);
}
// Armed together by each action whose command waits for an answer; StopTimers clears both again on
// every page that ends a step.
void ArmTimers() {
    wizard::ArmStepTimeout(TEMP_CAL_TIMEOUT_SECONDS);
    wizard::ArmWaitTimer(TEMP_CAL_WAIT_TICKS);
}
void StopTimers() {
    wizard::StopStepTimeout();
    wizard::StopWaitTimer();
}

// ---- Actions ----------------------------------------------------------------------------------

void Show(TempInputCalContext& /*context*/, std::uint8_t page) {
    UI_ScreenCalResult_ShowPage(page);
}
void Nothing(TempInputCalContext& /*context*/) {}
// Reached from state 0 when the start answer arrives, including after Back in state 1 has
// restarted point 1; it stops the timers the start command armed.
void ShowPoint1(TempInputCalContext& context) {
    StopTimers();
    Show(context, TEMP_CAL_PAGE_POINT1);
    context.state = 0;
}
// Stops the timers and shows an ending page through the wizard helper; the state passed defaults
// to 0.
void EndOn(TempInputCalContext& context, std::uint8_t page, std::uint8_t state = 0) {
    WIZARD_EndOnPage(context, StopTimers, UI_ScreenCalResult_ShowPage, page, state);
}
void Failed(TempInputCalContext& context) {
    // The only ending that passes state 2. Timer 2 reaches it in any state, a failed start in
    // states 0 and 1, and a failed point or a computation not performed in state 1.
    EndOn(context, TEMP_CAL_PAGE_FAILED, 2);
}
// Shown when a start answer arrives in state 1, that is after StartPoint2 has posted the start for
// the second point.
void ShowPoint2(TempInputCalContext& context) {
    StopTimers();
    Show(context, TEMP_CAL_PAGE_POINT2);
    context.state = 1;
}
// Next on point 1 records it and moves to state 1. There the recorded answer runs StartPoint2, and
// a failed point ends on the failed page.
void RecordPoint(TempInputCalContext& context) {
    Post(context, CAL_CMD_RECORDPOINT);
    ArmTimers();
    context.state = 1;
}
void ShowWait(TempInputCalContext& context) {
    Show(context, TEMP_CAL_PAGE_WAIT);
}
// Each tick in states 0 and 1 asks for a fresh measurement and queues its own event, whose row
// runs RefreshLive in the same two states.
void RequestMeasure(TempInputCalContext& context) {
    Post(context, CAL_CMD_CALMEA);
    wizard::PutEvent({EVT_CAL_MEASURE_REQUESTED, 0, 0, 0});
}
// The live value is redrawn only on the two point pages, but the redraw flag is raised on every
// page.
void RefreshLive(TempInputCalContext& context) {
    if (context.page == TEMP_CAL_PAGE_POINT1 || context.page == TEMP_CAL_PAGE_POINT2) {
        UI_ScreenCalResult_ShowLiveValue(context.screen);
    }
    UiRedrawRequest = 1;
}
// Entered from state 1 when the computation answers; in state 2 only the save answers, Back, the
// wait time-out, timer 2 and a board error act.
void ShowResults(TempInputCalContext& context) {
    StopTimers();
    Show(context, TEMP_CAL_PAGE_RESULT);
    context.state = 2;
}
void Saved(TempInputCalContext& context) {
    EndOn(context, TEMP_CAL_PAGE_SAVED);
}
void SaveFailed(TempInputCalContext& context) {
    EndOn(context, TEMP_CAL_PAGE_SAVE_FAILED);
}
// Next in state 1 asks the engine for slope and offset; the state stays 1 until EVT_CAL_COMPUTED
// runs ShowResults.
void Compute(TempInputCalContext& context) {
    ArmTimers();
    Post(context, CAL_CMD_DOCAL);
    context.state = 1;
}
// Back in state 1 restarts point 1; its start answer then arrives in state 0 and runs ShowPoint1.
void RestartPoint1(TempInputCalContext& context) {
    Post(context, CAL_CMD_START);
    ArmTimers();
    context.state = 0;
}
// Reached from state 1 when point 1 has been recorded, and from state 2 by Back. It posts the code
// one above CAL_CMD_START, and that start answer in state 1 shows page 1.
void StartPoint2(TempInputCalContext& context) {
    Post(context, CAL_CMD_START + 1);
    ArmTimers();
    context.state = 1;
}
// Reached only in state 2; Dispatch has already dropped board errors of other channels.
void BoardError(TempInputCalContext& context) {
    EndOn(context, TEMP_CAL_PAGE_BOARD_ERROR);
}

// ---- Leaving ----------------------------------------------------------------------------------

std::uint32_t Leave(TempInputCalContext& context) {
    const std::uint8_t channel = context.channel;
    // The status byte, the sensor byte and the update job request are all written before the back
    // event is posted.
    Set(DD_CAL_MV_STATUS, 0, kRangeNone);
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    // Only the conductivity types reset sensor byte 47 of this channel.
    if (IsCommandConductivity(type)) {
        Set(kSensorSwitch47, channel, std::uint8_t{0});
    }
    APP_CHANNEL_RequestUpdateJob(channel);
    context.state = 0;
    const std::uint32_t result = wizard::PutEvent({EVT_BACK, 1, 3, 0});
    // A time-out still running would reach the screen shown next; a save left before its
    // answer would keep the notifications held for good.
    StopTimers();
    UiSaveWaitFlag = 0;
    wizard::ReleaseChannel(channel);
    // Guards the array index, although Init already maps an out-of-range argument to channel 0.
    if (channel < UI_CHANNELS) {
        ElecCalRunning[channel] = 0;
    }
    // With no screen, ShowPage ignores any later page change, such as an answer that arrives after
    // leaving.
    context.screen = nullptr;
    return result;
}

// Save bypasses the transition table: it arms the timers, posts the save command and sets state 2
// itself. The saved or save-failed answer then finds actions 9 or 10 in that column. Always
// returns 1.
std::uint32_t Save(TempInputCalContext& context) {
    ArmTimers();
    Set(DD_CAL_MV_STATUS, 0, kRangeSaving);
    Post(context, CAL_CMD_SAVECAL);
    UiSaveWaitFlag = 1;
    context.state = 2;
    return 1;
}

// ---- Pages ------------------------------------------------------------------------------------

bool PointPage(std::uint8_t page) {
    return page == TEMP_CAL_PAGE_POINT1 || page == TEMP_CAL_PAGE_POINT2;
}

// One message page: its text, the label of its single button (0 for none), and the item code that
// button sends.
struct MessagePage {
    std::uint16_t message;
    std::uint16_t button_text;  // 0: no button
    TempInputCalItem code;
};
// Pages 3-7.
constexpr MessagePage kMessages[] = {
    {TEXT_ID_ELEC_CAL_FAILED_LIMITS, WIZ_TEXT_EXIT, TEMP_CAL_ITEM_EXIT},
    {WIZ_TEXT_SAVED, WIZ_TEXT_DONE, TEMP_CAL_ITEM_DONE},
    {WIZ_TEXT_SAVE_FAILED, WIZ_TEXT_EXIT, TEMP_CAL_ITEM_EXIT},
    {WIZ_TEXT_PLEASE_WAIT, 0, TEMP_CAL_ITEM_EXIT},
    {WIZ_TEXT_BOARD_ERROR, WIZ_TEXT_EXIT, TEMP_CAL_ITEM_EXIT},
};
// Keeps the table in step with the page enum: 8 minus 3 gives the five pages 3 to 7.
static_assert(std::size(kMessages) == TEMP_CAL_PAGE_COUNT - TEMP_CAL_PAGE_FAILED);

// Page 5, for example, gives kMessages[2], the save-failed entry. Pages below 3 or from 8 up give
// null, which BuildPage and FillPage treat as no message page.
const MessagePage* MessageOf(std::uint8_t page) {
    return page >= TEMP_CAL_PAGE_FAILED && page < TEMP_CAL_PAGE_COUNT
               ? &kMessages[page - TEMP_CAL_PAGE_FAILED]
               : nullptr;
}

// Element ids are walked as one numeric range, so E76 to E82 must stay consecutive ids. The
// reference field is a menu item on the screen header, edited through EditReference and stored by
// OnReference.
void BuildPoint(ScreenWidget* screen, std::uint8_t page) {
    AddButton(screen, WID_WIZ_EXIT, TEMP_CAL_ITEM_CANCEL, UI_ScreenCalResult_OnItem);
    AddButton(screen, WID_WIZ_NEXT, TEMP_CAL_ITEM_NEXT, UI_ScreenCalResult_OnItem);
    if (page == TEMP_CAL_PAGE_POINT2) {
        AddButton(screen, WID_WIZ_BACK, TEMP_CAL_ITEM_BACK, UI_ScreenCalResult_OnItem);
    }
    for (std::uint32_t id = WID_WIZ_E76; id <= WID_WIZ_E82; ++id) {
        AddElement(screen, id);
    }
    // The marker is the one element added here already in the shown state.
    wizard::SetState(AddElement(screen, WID_WIZ_MARKER), ITEM_STATE_SHOWN);
    GUI_CreateItem(&screen->header, page, UI_Item_FindDescriptor(WID_WIZ_REFERENCE),
                   UI_ScreenCalResult_EditReference, UI_ScreenCalResult_OnReference, nullptr);
}

// Adds seven elements in this order. FillPage later labels E76 and E79, empties E82, E83 and E78,
// and writes the two results into E77 and E80.
void BuildResult(ScreenWidget* screen) {
    AddButton(screen, WID_WIZ_EXIT, TEMP_CAL_ITEM_CANCEL, UI_ScreenCalResult_OnItem);
    AddButton(screen, WID_WIZ_SAVE, TEMP_CAL_ITEM_SAVE, UI_ScreenCalResult_OnItem);
    AddButton(screen, WID_WIZ_BACK, TEMP_CAL_ITEM_BACK, UI_ScreenCalResult_OnItem);
    for (std::uint32_t id : {WID_WIZ_E76, WID_WIZ_E79, WID_WIZ_E82, WID_WIZ_E77, WID_WIZ_E80,
                             WID_WIZ_E83, WID_WIZ_E78}) {
        AddElement(screen, id);
    }
}

}  // namespace

// ---- Tables -----------------------------------------------------------------------------------

TempInputCalContext TempInputCalContextRecord{};

namespace {
// clang-format off
constexpr std::array<std::array<std::uint8_t, TEMP_CAL_STATES>, WIZARD_EVENT_ROWS> kTransitions{{
    // s0  s1  s2
    {1,  3,  0},   // EVT_CAL_STARTED
    {2,  2,  0},   // EVT_CAL_START_FAILED
    {0,  13, 0},   // EVT_CAL_POINT_RECORDED
    {0,  2,  0},   // EVT_CAL_POINT_FAILED
    {0,  8,  0},   // EVT_CAL_COMPUTED
    {0,  2,  0},   // EVT_CAL_NOT_PERFORMED
    {0,  0,  9},   // EVT_CAL_SAVED
    {0,  0,  10},  // EVT_CAL_SAVE_FAILED
    {4,  11, 0},   // EVT_WIZARD_NEXT
    {0,  12, 13},  // EVT_WIZARD_BACK
    {5,  5,  5},   // EVT_WAIT_TIMEOUT
    {6,  6,  0},   // EVT_TICK
    {7,  7,  0},   // EVT_CAL_MEASURE_REQUESTED
    {2,  2,  2},   // EVT_TIMER2_TIMEOUT
    {0,  0,  14},  // EVT_BOARD_COMM_ERROR (this channel)
}};
// clang-format on
static_assert(WIZARD_TransitionsInRange(kTransitions, TEMP_CAL_ACTIONS),
              "every transition names one of the 15 actions");
}  // namespace

// Rows follow the event order named in the comments and columns are states 0 to 2. Each entry
// indexes TempInputCalActions, and 0 is Nothing, so an event with no meaning in a state is
// ignored. A full run traced: start answer in state 0 gives 1, Next gives 4, the recorded answer
// in state 1 gives 13, its start answer gives 3, Next gives 11 and the computed answer gives 8.
const std::array<std::array<std::uint8_t, TEMP_CAL_STATES>, WIZARD_EVENT_ROWS>
    TempInputCalTransitions = kTransitions;

// The position of each action is the number the transition table uses, so inserting one shifts
// every entry of kTransitions.
const std::array<TempInputCalAction, TEMP_CAL_ACTIONS> TempInputCalActions{
    Nothing,    ShowPoint1,     Failed,        ShowPoint2,  RecordPoint,
    ShowWait,   RequestMeasure, RefreshLive,   ShowResults, Saved,
    SaveFailed, Compute,        RestartPoint1, StartPoint2, BoardError,
};

// One row per page in enum order: pages 0 and 1 use the point layout, page 2 the result layout,
// and pages 3 to 7 the message layout, all with this file's build and fill functions.
const std::array<WizardPageRow, TEMP_CAL_PAGE_COUNT> TempInputCalPages{{
    {kLayoutPoint, UI_ScreenCalResult_BuildPage, UI_ScreenCalResult_FillPage},
    {kLayoutPoint, UI_ScreenCalResult_BuildPage, UI_ScreenCalResult_FillPage},
    {kLayoutResult, UI_ScreenCalResult_BuildPage, UI_ScreenCalResult_FillPage},
    {kLayoutMessage, UI_ScreenCalResult_BuildPage, UI_ScreenCalResult_FillPage},
    {kLayoutMessage, UI_ScreenCalResult_BuildPage, UI_ScreenCalResult_FillPage},
    {kLayoutMessage, UI_ScreenCalResult_BuildPage, UI_ScreenCalResult_FillPage},
    {kLayoutMessage, UI_ScreenCalResult_BuildPage, UI_ScreenCalResult_FillPage},
    {kLayoutMessage, UI_ScreenCalResult_BuildPage, UI_ScreenCalResult_FillPage},
}};

namespace {
// Binds the transitions and actions for WIZARD_Dispatch; the page table is used separately by
// ShowPage.
constexpr WizardTables<TempInputCalContext, WIZARD_EVENT_ROWS, TEMP_CAL_STATES, TEMP_CAL_ACTIONS>
    kTables{TempInputCalTransitions, TempInputCalActions};
}  // namespace

// ---- Screen -----------------------------------------------------------------------------------

ScreenWidget* UI_ScreenCalResult_Build(ScreenWidget* opener, std::uint32_t channel) {
    // Creates the screen on the point layout with Dispatch as its handler and Init as its init
    // callback; Init later reads the channel from screen->value.
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_CAL_RESULT, kLayoutPoint, UI_ScreenCalResult_Dispatch, opener,
                         channel, UI_ScreenCalResult_Init, nullptr);
    TempInputCalContext& context = TempInputCalContextRecord;
    // Page 0 must be recorded before BuildPage and FillPage, which read the page from the global
    // record rather than from an argument.
    context.page = TEMP_CAL_PAGE_POINT1;
    // A screen closed without leaving (home key) must not leave its state to the next opening,
    // where the start answer would find no action.
    context.state = 0;
    context.screen = screen;
    UI_ScreenCalResult_BuildPage(screen);
    UI_ScreenCalResult_FillPage(screen);
    WIZARD_Refresh(screen);
    return screen;
}

std::uint32_t UI_ScreenCalResult_Init(ScreenWidget* screen) {
    TempInputCalContext& context = TempInputCalContextRecord;
    // An argument of UI_CHANNELS or more falls back to channel 0, so the context always holds a
    // usable channel index.
    context.channel = screen->value < UI_CHANNELS ? static_cast<std::uint8_t>(screen->value) : 0;
    context.screen = screen;
    screen->touched = 0;
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    // The hold taken here is released again in Leave.
    wizard::HoldChannel(context.channel);
    return 1;
}

std::uint32_t UI_ScreenCalResult_Dispatch(WidgetHeader* screen, const AppEvent* event) {
    TempInputCalContext& context = TempInputCalContextRecord;
    // A board error of another channel is consumed with 1 before the table sees it, so action 14
    // only runs for this screen's channel.
    if (event->code == EVT_BOARD_COMM_ERROR && event->argument1 != context.channel) {
        return 1;
    }
    return WIZARD_Dispatch(kTables, context, screen, event);
}

void UI_ScreenCalResult_ShowPage(std::uint8_t page) {
    TempInputCalContext& context = TempInputCalContextRecord;
    // Page 8 and above, or a screen already cleared by Leave, is ignored without changing the
    // recorded page.
    if (page >= TEMP_CAL_PAGE_COUNT || context.screen == nullptr) {
        return;
    }
    // Recorded first, because the page row's build and fill callbacks read context.page.
    context.page = page;
    WIZARD_ShowPage(context.screen, TempInputCalPages[page]);
}

void UI_ScreenCalResult_BuildPage(ScreenWidget* screen) {
    const std::uint8_t page = TempInputCalContextRecord.page;
    UI_Widget_ResetTemplates();
    // Every page starts with the icon and the title; only the wait page gets the wait icon.
    wizard::SetState(AddElement(screen, WID_WIZ_ICON),
                     page == TEMP_CAL_PAGE_WAIT ? WIZ_ICON_WAIT : WIZ_ICON_MESSAGE);
    AddElement(screen, WID_WIZ_TITLE);
    if (PointPage(page)) {
        BuildPoint(screen, page);
    } else if (page == TEMP_CAL_PAGE_RESULT) {
        BuildResult(screen);
    } else if (const MessagePage* message = MessageOf(page)) {
        // The wait page has button text 0, so it gets no button and cannot be left until another
        // event changes the page.
        if (message->button_text != 0) {
            AddButton(screen, WID_WIZ_EXIT, message->code, UI_ScreenCalResult_OnItem);
        }
        AddElement(screen, WID_WIZ_MESSAGE);
    }
}

void UI_ScreenCalResult_FillPage(ScreenWidget* screen) {
    const TempInputCalContext& context = TempInputCalContextRecord;
    const std::uint8_t page = context.page;
    // The title is the same on every page: channel name, Cal key text, dashes and the temperature
    // title, joined by separators.
    wizard::Title(screen, {UI_OptionList_ChannelText(context.channel), TEXT_ID_SEPARATOR,
                           TEXT_ID_CAL_KEY_CAL, TEXT_ID_SEPARATOR, TEXT_ID_PATH_DASHES,
                           TEXT_ID_SEPARATOR, TEXT_ID_CAL_TITLE_TEMPERATURE});
    if (PointPage(page)) {
        Label(screen, WID_WIZ_EXIT, WIZ_TEXT_CANCEL);
        Label(screen, WID_WIZ_NEXT, WIZ_TEXT_NEXT);
        if (page == TEMP_CAL_PAGE_POINT2) {
            Label(screen, WID_WIZ_BACK, WIZ_TEXT_BACK);
        }
        // The same element names the point: T1 on page 0 and T2 on page 1.
        ShowText(FindElement(screen, WID_WIZ_E76),
                 page == TEMP_CAL_PAGE_POINT1 ? TEXT_ID_TEMP_CAL_T1 : TEXT_ID_CONC_T2);
        ShowText(FindElement(screen, WID_WIZ_E79), TEXT_ID_EMPTY);
        UI_ScreenCalResult_ShowReference(screen);
        UI_ScreenCalResult_ShowLiveValue(screen);
    } else if (page == TEMP_CAL_PAGE_RESULT) {
        Label(screen, WID_WIZ_EXIT, WIZ_TEXT_CANCEL);
        Label(screen, WID_WIZ_SAVE, WIZ_TEXT_SAVECAL);
        Label(screen, WID_WIZ_BACK, WIZ_TEXT_BACK);
        ShowText(FindElement(screen, WID_WIZ_E76), TEXT_ID_ELEC_CAL_SLOPE1);
        ShowText(FindElement(screen, WID_WIZ_E79), WIZ_TEXT_OFFSET);
        for (std::uint32_t id : {WID_WIZ_E82, WID_WIZ_E83, WID_WIZ_E78}) {
            ShowText(FindElement(screen, id), TEXT_ID_EMPTY);
        }
        // Both results use the six-wide rule and are read from the data items each time the page
        // is filled, not kept in the context.
        WIZARD_ShowResult(screen, WID_WIZ_E77, WizardResultRule::WidthSix,
                          Get<float>(DD_CAL_RESULT_1));
        WIZARD_ShowResult(screen, WID_WIZ_E80, WizardResultRule::WidthSix,
                          Get<float>(DD_CAL_RESULT_2));
    } else if (const MessagePage* message = MessageOf(page)) {
        if (message->button_text != 0) {
            Label(screen, WID_WIZ_EXIT, message->button_text);
        }
        ShowText(FindElement(screen, WID_WIZ_MESSAGE), message->message);
    }
}

void UI_ScreenCalResult_ShowLiveValue(ScreenWidget* screen) {
    // Called from RefreshLive and FillPage. Outside the point pages it writes nothing, because E80
    // and E82 hold a result and an empty text on the result page.
    if (screen == nullptr || !PointPage(TempInputCalContextRecord.page)) {
        return;
    }
    // The helper fills a 24-character buffer and may set the prefix, which starts as none; the
    // prefix text goes to E80 and the digits to E82.
    char16_t text[24];
    std::uint8_t prefix = UNIT_PREFIX_NONE;
    WIZARD_LiveText(WizardLiveRule::TempInput, Get<std::uint8_t>(DD_CAL_QUANTITY),
                    Get<std::uint8_t>(DD_CAL_VALUE_STATUS), Get<float>(DD_CAL_LIVE_VALUE), text,
                    std::size(text), &prefix);
    ShowText(FindElement(screen, WID_WIZ_E80), wizard::PrefixText(prefix));
    wizard::ShowChars(FindElement(screen, WID_WIZ_E82), text);
}

void UI_ScreenCalResult_ShowReference(ScreenWidget* screen) {
    if (screen != nullptr && PointPage(TempInputCalContextRecord.page)) {
        WIZARD_ShowScaledReference(screen, WizardReferenceRule::Rounded);
    }
}

std::uint32_t UI_ScreenCalResult_EditReference(MenuItemWidget* item) {
    // Entry limits come from the current calibration quantity. The keyboard unit is always
    // kKeyboardUnitOhm. The prefix is free to choose only when the quantity equals kQuantityOhm,
    // otherwise the layout without prefix is used. The keyboard starts on the prefix the field
    // already shows.
    const std::uint8_t quantity = Get<std::uint8_t>(DD_CAL_QUANTITY);
    const CalLimits limits = CalEntryLimits(quantity);
    return WIZARD_OpenReferenceKeyboard(
        item,
        {.unit = kKeyboardUnitOhm,
         .selector = quantity == kQuantityOhm ? kPrefixChoiceFree : UI_KEYBOARD_NO_PREFIX_LAYOUT,
         .prefix = WIZARD_ShownReferencePrefix(item),
         .minimum = limits.minimum,
         .maximum = limits.maximum});
}

std::uint32_t UI_ScreenCalResult_OnReference(WidgetHeader* widget, const AppEvent* event) {
    // Passes ShowReference so the field is redrawn after a value has been taken.
    return WIZARD_TakeScaledReference(widget, event, UI_ScreenCalResult_ShowReference);
}

// A null item is ignored with 1. Back and Next only queue wizard events, so the table decides what
// they do, while Save and the three leave codes act at once.
std::uint32_t UI_ScreenCalResult_OnItem(MenuItemWidget* item) {
    if (item == nullptr) {
        return 1;
    }
    TempInputCalContext& context = TempInputCalContextRecord;
    switch (item->value) {
        case TEMP_CAL_ITEM_BACK:
            return wizard::PutEvent({EVT_WIZARD_BACK, 0, 0, 0});
        case TEMP_CAL_ITEM_NEXT:
            return wizard::PutEvent({EVT_WIZARD_NEXT, 0, 0, 0});
        case TEMP_CAL_ITEM_SAVE:
            return Save(context);
        case TEMP_CAL_ITEM_CANCEL:
        case TEMP_CAL_ITEM_EXIT:
        case TEMP_CAL_ITEM_DONE:
            return Leave(context);
        default:
            return 1;
    }
}

// Value-initializes page, state, event row, channel and screen, so a test starts on page 0 in
// state 0 with no screen.
void UI_ScreenCalResult_Reset_i() {
    TempInputCalContextRecord = TempInputCalContext{};
}

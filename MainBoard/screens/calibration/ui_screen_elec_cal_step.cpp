/*
 * Runs the electronics calibration's step screen as a table-driven state machine.
 * UI_ScreenElecCal_Dispatch maps each event code to a row of ElecCalTransitions and the context
 * state (idle, point 1 to 3, result) to a column, and the entry found indexes ElecCalActions.
 * Actions post commands to the calibration engine for the context channel, arm or stop the answer
 * wait, and switch pages through UI_ScreenElecCal_ShowPage, which destroys the screen's widgets
 * and rebuilds and refills them for the new page kind. Buttons either post EVT_WIZARD_NEXT or
 * EVT_WIZARD_BACK back into that table or act at once (cancel, save, exit, range). All state lives
 * in ElecCalContextRecord, which the entry screen shares, and pages are drawn only while its
 * stepScreen is set, from Init until Leave clears it.
 */
#include "ui_screen_elec_cal_step.h"

#include <cmath>
#include <limits>

#include "app_channel_sensor.h"
#include "app_data.h"
#include "app_format.h"
#include "app_hold.h"
#include "app_queue.h"
#include "app_timer.h"
#include "app_topology.h"
#include "cal_answer_wait.h"
#include "cal_number.h"
#include "cal_state.h"
#include "cal_unit_table.h"
#include "elec_cal_context.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_icon.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_key_links.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_elec_cal.h"
#include "ui_text_helpers.h"
#include "wizard_pattern.h"

namespace {

// Texts.
constexpr std::uint16_t kTextPointNames[] = {TEXT_ID_ELEC_CAL_POINT_R1, TEXT_ID_ELEC_CAL_POINT_R2,
                                             TEXT_ID_ELEC_CAL_POINT_R3};

// Message-box icon states.
constexpr std::uint8_t kIconMessage = 5;
constexpr std::uint8_t kIconWait = 7;

// The resistance unit (Ω) and the keyboard's unit byte for it.
constexpr std::uint8_t kUnitOhm = 32;
constexpr std::uint8_t kKeyboardUnitOhm = 130;
// Written as the keyboard selector only when the context unit is kUnitOhm; other units keep
// whatever selector the shared request already holds.
constexpr std::uint8_t kPrefixClassFree = 0;

// A value at or above 99999.5 (value + 0.5 >= this) shows the over placeholder; kShownUnder
// likewise catches -9999.5 and below.
constexpr float kShownOver = 100000.0f;
constexpr float kShownUnder = -10000.0f;
// Limits handed to FMT_ValueText for result values: plus and minus 999999.5.
constexpr float kResultLimit = 999999.5f;
// Scales slope 2 of a three-point result for display, e.g. 2.5e-9 is shown as 2.5 beside the nano
// label.
constexpr float kNanoFactor = 1e9f;
// Decimal cap and field width passed to FMT_DecimalsForValue for both result and measured values.
constexpr std::uint8_t kMaxDecimals = 4;
constexpr std::uint8_t kWidth = 6;

constexpr std::uint32_t kHoldReleaseSeconds = 20;

// Calibration-context items (channel argument 0) and the sensor switch (per channel).
constexpr DataItemId CtxB(std::uint16_t n) {
    // Item n of the calibration-context block as a byte (CtxF: as a float); these items are read
    // and written with channel argument 0.
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n);
}
constexpr DataItemId CtxF(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
}
constexpr DataItemId kCtxMethod = CtxB(0x03);
constexpr DataItemId kCtxElecMethod = CtxB(0x05);
constexpr DataItemId kCtxUnit = CtxB(0x06);
constexpr DataItemId kCtxStatus = CtxB(0x08);
constexpr DataItemId kCtxRange = CtxB(0x0A);
constexpr DataItemId kCtxSlope1 = CtxF(0x00);
constexpr DataItemId kCtxSlope2 = CtxF(0x01);
constexpr DataItemId kCtxOffset = CtxF(0x02);
constexpr DataItemId kCtxMeasured = CtxF(0x04);
constexpr DataItemId kCtxReference = CtxF(0x06);
// Per-channel sensor byte that ClearSensorSwitch sets to 0, for conductivity types only.
constexpr DataItemId kSensorSwitch47 = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x2F);

// Written to kCtxMethod by StartRange: the two-point range selects 1, every other range selects 4.
constexpr std::uint8_t kMethodTwoPoint = 1;
constexpr std::uint8_t kMethodThreePoint = 4;

// ---- Data access ------------------------------------------------------------------------------

using wizard::FindElement;
using wizard::FindItem;
using wizard::Get;
using wizard::Label;
using wizard::PrefixText;
using wizard::Set;
using wizard::SetState;
using wizard::ShowCalibrationIcon;
using wizard::ShowChars;
using wizard::ShowText;

std::uint8_t Channel(const ElecCalContext& context) {
    return ElecCal_ContextChannel(context);
}
std::uint32_t PostCommand(const ElecCalContext& context, std::uint32_t command) {
    // Every engine command of this screen goes out for the context channel in the electrical
    // conductivity class; the post result is returned to the caller.
    return wizard::PostCommand(command, Channel(context), CAL_CLASS_COND_ELECTRICAL);
}
using wizard::PutEvent;
// Posts command and arms both timers of the answer wait.
std::uint32_t PostAndWait(const ElecCalContext& context, std::uint32_t command) {
    const std::uint32_t result = PostCommand(context, command);
    CAL_AnswerWait_Arm(command);
    return result;
}
void StopWait() {
    CAL_AnswerWait_Stop();
}

// Sensor switch 47 back to 0 for the conductivity types, with the update job that sends it.
void ClearSensorSwitch(std::uint8_t channel) {
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    // Other configured types leave the sensor item untouched, and no update job is requested for
    // them.
    if (IsCommandConductivity(type)) {
        Set(kSensorSwitch47, channel, std::uint8_t{0});
        APP_CHANNEL_RequestUpdateJob(channel);
    }
}
// No range under calibration any more; sensor switch 47 back to 0.
void EndRange(const ElecCalContext& context) {
    Set(kCtxRange, 0, ELEC_CAL_RANGE_NONE);
    ClearSensorSwitch(Channel(context));
}

void Show(ElecCalContext& context, std::uint8_t kind) {
    // Without a step screen (before Init or after Leave) a page change is dropped, so table
    // actions that arrive then only update the context.
    if (context.stepScreen != nullptr) {
        UI_ScreenElecCal_ShowPage(context.stepScreen, kind);
    }
}

// ---- Widgets ----------------------------------------------------------------------------------

void AddButton(ScreenWidget* screen, std::uint32_t id, ElecCalButton code) {
    // The button code becomes the item's value, which UI_ScreenElecCal_OnButton switches on.
    GUI_CreateItem(&screen->header, code, UI_Item_FindDescriptor(id), UI_ScreenElecCal_OnButton,
                   nullptr, nullptr);
}
ElementWidget* AddElement(ScreenWidget* screen, std::uint32_t id) {
    return UI_Widget_AddElement(&screen->header, 0, id, nullptr, nullptr);
}
void ShowPlaceholder(ElementWidget* element, std::uint32_t status) {
    char16_t text[8];
    GUI_PlaceholderText(status, text, std::size(text));
    ShowChars(element, text);
}

// ---- Page parts -------------------------------------------------------------------------------

bool PointPage(std::uint8_t kind) {
    return kind >= ELEC_CAL_PAGE_POINT1 && kind <= ELEC_CAL_PAGE_POINT3;
}
bool ResultPage(std::uint8_t kind) {
    return kind == ELEC_CAL_PAGE_RESULT_2POINT || kind == ELEC_CAL_PAGE_RESULT_3POINT;
}
std::uint16_t RangeName(const ElecCalContext& context) {
    // A range outside ELEC_CAL_RANGE_COUNT falls back to name 0 instead of indexing past
    // ElecCalRangeNames.
    return ElecCalRangeNames[context.range < ELEC_CAL_RANGE_COUNT ? context.range : 0];
}

void FillTitle(ScreenWidget* screen, const ElecCalContext& context) {
    ElementWidget* title = FindElement(screen, WID_ELEC_CAL_TITLE);
    // Without the title element or its text buffer, the title is left as it is.
    if (title == nullptr || title->text == nullptr) {
        return;
    }
    const std::uint16_t channel = UI_OptionList_ChannelText(Channel(context));
    // The path reads channel, Cal, dashes and range name between separators; a channel with no
    // label text shows empty.
    GUI_BuildTextPath(
        title->text, ITEM_TEXT_UNITS,
        {channel != 0 ? channel : TEXT_ID_EMPTY, TEXT_ID_SEPARATOR, TEXT_ID_CAL_KEY_CAL,
         TEXT_ID_SEPARATOR, TEXT_ID_PATH_DASHES, TEXT_ID_SEPARATOR, RangeName(context)});
    SetState(title, ITEM_STATE_SHOWN);
}

// A value auto-ranged for unit: the scaled value and its prefix code.
float AutoRanged(std::uint8_t unit, float value, std::uint8_t* prefix) {
    // The unscaled value and no prefix are seeded first, so they are what is shown if the
    // auto-ranging leaves them unchanged.
    float shown = value;
    *prefix = UNIT_PREFIX_NONE;
    FMT_AutoRangeUnit(CalAutoRangeKinds(unit), &shown, value, prefix);
    return shown;
}

// A result value: "*****" from 99999.5, "_____" to -9999.5, else decimals for the width.
void ShowResultValue(ElementWidget* element, float value) {
    // E.g. 99999.6 + 0.5 reaches 100000 and shows the over placeholder; -9999.6 - 0.5 reaches
    // -10000 and shows the under placeholder.
    if (value + 0.5f >= kShownOver) {
        ShowPlaceholder(element, FMT_STATUS_OVER);
        return;
    }
    if (value - 0.5f <= kShownUnder) {
        ShowPlaceholder(element, FMT_STATUS_UNDER);
        return;
    }
    char16_t text[24];
    // Decimals are chosen from the signed value here, whereas FillMeasured passes its magnitude.
    FMT_ValueText(text, std::size(text), value, FMT_DecimalsForValue(kMaxDecimals, kWidth, value),
                  kResultLimit, -kResultLimit);
    ShowChars(element, text);
}

// ---- Actions ----------------------------------------------------------------------------------

void ActionNone(ElecCalContext& /*context*/) {}

void UI_ScreenElecCal_ShowPoint1(ElecCalContext& context) {
    // Action 1, EVT_CAL_STARTED while idle: the engine accepted the range start, so the answer
    // wait ends and the first point page opens.
    StopWait();
    Show(context, ELEC_CAL_PAGE_POINT1);
    context.state = ELEC_CAL_STATE_POINT1;
}

void UI_ScreenElecCal_StartRange(ElecCalContext& context) {
    const std::uint8_t range = context.range;
    // Action 2, Next on the start page: the range and method go into the engine context before
    // CAL_CMD_START; the state stays idle until the started answer runs action 1.
    Set(kCtxRange, 0, range);
    ClearSensorSwitch(Channel(context));
    Set(kCtxMethod, 0, range == ELEC_CAL_RANGE_TWO_POINT ? kMethodTwoPoint : kMethodThreePoint);
    PostAndWait(context, CAL_CMD_START);
    context.state = ELEC_CAL_STATE_IDLE;
}

void UI_ScreenElecCal_ShowWait(ElecCalContext& context) {
    // Action 3, the answer wait's time-out in any state: only the page changes, so a late answer
    // still meets the state it expects.
    Show(context, ELEC_CAL_PAGE_WAIT);
}

void UI_ScreenElecCal_Abandon(ElecCalContext& context) {
    // Action 4, the second timer's time-out in any state: the engine is told to leave, the failed
    // page is shown and the busy flag released; the state is kept.
    PostCommand(context, CAL_CMD_LEAVE);
    Show(context, ELEC_CAL_PAGE_FAILED);
    UiBusyFlag = 0;
}

// The started answer of the next point: shown only when the screen asked for that start.
void ShowNextPoint(ElecCalContext& context, std::uint8_t page, std::uint8_t from, std::uint8_t to) {
    // The answer counts as received either way; without a start requested by this screen, the
    // state is set to from and the page stays as it is.
    context.startAnswered = 1;
    if (context.startRequested != 1) {
        context.state = from;
        return;
    }
    StopWait();
    Show(context, page);
    context.state = to;
}
// Action 5 (point 1 state) and action 22 (point 2 state) on EVT_CAL_STARTED; each opens its page
// only after StartPoint2, StartPoint3 or a Back request has set startRequested.
void UI_ScreenElecCal_ShowPoint2(ElecCalContext& context) {
    ShowNextPoint(context, ELEC_CAL_PAGE_POINT2, ELEC_CAL_STATE_POINT1, ELEC_CAL_STATE_POINT2);
}
void UI_ScreenElecCal_ShowPoint3(ElecCalContext& context) {
    ShowNextPoint(context, ELEC_CAL_PAGE_POINT3, ELEC_CAL_STATE_POINT2, ELEC_CAL_STATE_POINT3);
}

void UI_ScreenElecCal_ShowNotPerformed(ElecCalContext& context) {
    // Action 6, EVT_CAL_NOT_PERFORMED in point 2 or 3: the computation was refused, so the wizard
    // goes idle behind the failed page.
    StopWait();
    context.state = ELEC_CAL_STATE_IDLE;
    Show(context, ELEC_CAL_PAGE_FAILED);
}

void RecordPoint(ElecCalContext& context) {
    // Both start flags are cleared, so the started answer that follows the recorded point shows a
    // page only once RequestStart sets startRequested again.
    context.startAnswered = 0;
    context.startRequested = 0;
    PostAndWait(context, CAL_CMD_RECORDPOINT);
}
void UI_ScreenElecCal_RecordPoint1(ElecCalContext& context) {
    RecordPoint(context);
    // Action 7, Next on point 1: the state stays point 1, so EVT_CAL_POINT_RECORDED then runs
    // action 11.
    context.state = ELEC_CAL_STATE_POINT1;
}

void UI_ScreenElecCal_BackToStart(ElecCalContext& context) {
    // Action 8, Back on point 1: no engine command is sent; the range is cleared and switch 47
    // reset before the start page opens.
    EndRange(context);
    Show(context, ELEC_CAL_PAGE_START);
    context.state = ELEC_CAL_STATE_IDLE;
}

void UI_ScreenElecCal_RequestMeasure(ElecCalContext& context) {
    // Action 9, each tick on a point page: asks the engine for a measurement and queues
    // EVT_CAL_MEASURE_REQUESTED, whose row runs action 10 to redraw the measured value one event
    // later.
    PostCommand(context, CAL_CMD_CALMEA);
    PutEvent({EVT_CAL_MEASURE_REQUESTED, 0, 0, 0});
}

void UI_ScreenElecCal_RefreshMeasured(ElecCalContext& context) {
    // Action 10: refreshes only the measured value; a redraw is requested even with no step
    // screen.
    if (context.stepScreen != nullptr) {
        UI_ScreenElecCal_FillMeasured(context.stepScreen);
    }
    UiRedrawRequest = 1;
}

// Starts point mode (0-2) again or anew; the answer shows its page because startRequested is set.
void RequestStart(ElecCalContext& context, std::uint8_t mode, std::uint8_t state) {
    // The flag is set before the post so that the EVT_CAL_STARTED answer, passed through
    // ShowNextPoint, opens the page. Example: mode 1 posts CAL_CMD_START + 1 and leaves state
    // point 1, so the answer runs action 5 and shows point 2.
    context.startRequested = 1;
    PostAndWait(context, CAL_CMD_START + mode);
    context.state = state;
}
void UI_ScreenElecCal_StartPoint2(ElecCalContext& context) {
    // Action 11, point 1 recorded: starts point 2. StartPoint3 is action 12, point 2 recorded in a
    // three-point range.
    RequestStart(context, 1, ELEC_CAL_STATE_POINT1);
}
void UI_ScreenElecCal_StartPoint3(ElecCalContext& context) {
    RequestStart(context, 2, ELEC_CAL_STATE_POINT2);
}

void UI_ScreenElecCal_ShowResult2(ElecCalContext& context) {
    // Actions 13 and 14, EVT_CAL_COMPUTED in point 2 or 3: the result page for the range; in the
    // result state only save answers, Back, time-outs and communication errors have actions.
    StopWait();
    Show(context, ELEC_CAL_PAGE_RESULT_2POINT);
    context.state = ELEC_CAL_STATE_RESULT;
}
void UI_ScreenElecCal_ShowResult3(ElecCalContext& context) {
    StopWait();
    Show(context, ELEC_CAL_PAGE_RESULT_3POINT);
    context.state = ELEC_CAL_STATE_RESULT;
}

void UI_ScreenElecCal_NextFromPoint2(ElecCalContext& context) {
    // Action 15, Next on point 2: a two-point range computes at once; otherwise point 2 is
    // recorded and its answer runs action 12 to start point 3.
    if (context.range == ELEC_CAL_RANGE_TWO_POINT) {
        PostAndWait(context, CAL_CMD_DOCAL);
    } else {
        RecordPoint(context);
    }
    context.state = ELEC_CAL_STATE_POINT2;
}

void UI_ScreenElecCal_BackToPoint1(ElecCalContext& context) {
    // Action 16, Back on point 2: restarts mode 0 from the idle state, so the started answer runs
    // action 1 and reopens point 1.
    context.startAnswered = 0;
    RequestStart(context, 0, ELEC_CAL_STATE_IDLE);
}

void UI_ScreenElecCal_Compute(ElecCalContext& context) {
    // Action 17, Next on point 3: computes; EVT_CAL_COMPUTED in state point 3 then runs action 14.
    PostAndWait(context, CAL_CMD_DOCAL);
    context.state = ELEC_CAL_STATE_POINT3;
}

void UI_ScreenElecCal_BackToPoint2(ElecCalContext& context) {
    // Action 18, Back on point 3: restarts mode 1 from state point 1, so action 5 reopens point 2.
    context.startAnswered = 0;
    RequestStart(context, 1, ELEC_CAL_STATE_POINT1);
}

void UI_ScreenElecCal_ShowSaved(ElecCalContext& context) {
    // Action 19, EVT_CAL_SAVED in the result state.
    StopWait();
    Show(context, ELEC_CAL_PAGE_SAVED);
    // After a range below the two-point range is saved, the next range is offered; the two-point
    // range stays where it is.
    if (context.range < ELEC_CAL_RANGE_TWO_POINT) {
        ++context.range;
    }
    // The context unit is reset to kUnitOhm and the electronics method to 0.
    Set(kCtxUnit, 0, kUnitOhm);
    Set(kCtxElecMethod, 0, std::uint8_t{0});
    context.state = ELEC_CAL_STATE_IDLE;
    UiBusyFlag = 0;
}

void UI_ScreenElecCal_ShowSaveFailed(ElecCalContext& context) {
    // Action 20, EVT_CAL_SAVE_FAILED in the result state.
    StopWait();
    Show(context, ELEC_CAL_PAGE_SAVE_FAILED);
    UiBusyFlag = 0;
    context.state = ELEC_CAL_STATE_IDLE;
}

void UI_ScreenElecCal_BackFromResult(ElecCalContext& context) {
    // Action 21, Back on a result page: re-requests the last point's start, mode 1 for the
    // two-point range and mode 2 otherwise, so action 5 or 22 reopens that point.
    context.startAnswered = 0;
    if (context.range == ELEC_CAL_RANGE_TWO_POINT) {
        RequestStart(context, 1, ELEC_CAL_STATE_POINT1);
    } else {
        RequestStart(context, 2, ELEC_CAL_STATE_POINT2);
    }
}

void UI_ScreenElecCal_ShowStartFailed(ElecCalContext& context) {
    // Action 23, EVT_CAL_START_FAILED in point 1 or 2: the failed page appears only for a start
    // this screen requested; the state is kept.
    StopWait();
    context.startAnswered = 1;
    if (context.startRequested == 1) {
        Show(context, ELEC_CAL_PAGE_FAILED);
    }
}

void UI_ScreenElecCal_ShowPointFailed(ElecCalContext& context) {
    // Action 24, EVT_CAL_POINT_FAILED in point 1 or 2: marks a start as requested, tells the
    // engine to leave and shows the failed page.
    context.startRequested = 1;
    StopWait();
    PostCommand(context, CAL_CMD_LEAVE);
    Show(context, ELEC_CAL_PAGE_FAILED);
}

void UI_ScreenElecCal_ShowCommError(ElecCalContext& context) {
    // Action 25, a communication error for this channel while in the result state.
    StopWait();
    UiBusyFlag = 0;
    Show(context, ELEC_CAL_PAGE_COMM_ERROR);
    context.state = ELEC_CAL_STATE_IDLE;
}

// ---- Buttons ----------------------------------------------------------------------------------

// Cancel, Done and Exit off the start page: back to the start page with no range under
// calibration. A wait still running ends with it, so that its time-out cannot abandon a
// calibration already left and no save keeps the channel notifications held.
std::uint32_t ReturnToStart(ElecCalContext& context, bool leave) {
    std::uint32_t result = 1;
    StopWait();
    UiBusyFlag = 0;
    if (leave) {
        // Only Cancel passes leave; the post result then becomes the button's result, otherwise 1.
        result = PostCommand(context, CAL_CMD_LEAVE);
    }
    EndRange(context);
    Show(context, ELEC_CAL_PAGE_START);
    context.state = ELEC_CAL_STATE_IDLE;
    return result;
}

std::uint32_t PostWizardEvent(ScreenWidget* screen, std::uint32_t code) {
    if (screen != nullptr) {
        // Focus is dropped before the wizard event, which then comes back through
        // UI_ScreenElecCal_Dispatch and the transition table.
        screen->focused_element = GUI_ELEMENT_NONE;
    }
    return PutEvent({code, 0, 0, 0});
}

std::uint32_t ChangeRange(ElecCalContext& context, bool up) {
    // A range out of ELEC_CAL_RANGE_COUNT counts as 0; adding COUNT - 1 steps down without going
    // negative, so down from 0 wraps to COUNT - 1 and up from COUNT - 1 wraps to 0.
    const std::uint8_t range = context.range < ELEC_CAL_RANGE_COUNT ? context.range : 0;
    context.range =
        up ? static_cast<std::uint8_t>((range + 1) % ELEC_CAL_RANGE_COUNT)
           : static_cast<std::uint8_t>((range + ELEC_CAL_RANGE_COUNT - 1) % ELEC_CAL_RANGE_COUNT);
    Set(kCtxRange, 0, context.range);
    Show(context, ELEC_CAL_PAGE_START);
    // The engine is asked to prepare the new range; its post result is the button's result.
    return PostCommand(context, CAL_CMD_PREPARECAL);
}

// Exit on the start page: back to the opener; the hold ends 20 s later.
std::uint32_t Leave(ElecCalContext& context) {
    const std::uint8_t channel = Channel(context);
    // The back event is posted first, and its result is returned whatever follows.
    const std::uint32_t result = PutEvent({EVT_BACK, 1, 3, 0});
    StopWait();
    // Status icon slot 0's binding is cleared even when the channel is out of range.
    StatusIconSlots[0].binding.kind = 0;
    if (channel < UI_CHANNELS) {
        // Hides status icon 0 and re-arms the hold release (kHoldReleaseSeconds).
        ui_keys::EndElectronicsCalibration(channel);
        ElecCalRunning[channel] = 0;
    }
    // Later table actions find no step screen and change no page.
    context.stepScreen = nullptr;
    return result;
}

std::uint8_t HoldMask(std::uint8_t channel) {
    // One bit per channel in the calibration hold mask, e.g. channel 2 gives 0x04; the caller
    // checks channel < UI_CHANNELS first.
    return static_cast<std::uint8_t>(1u << channel);
}

// The page's widgets, by kind.
void BuildStart(ScreenWidget* screen) {
    // Start page: Exit, Next, the two range keys, the range name in E76 and the prompt.
    AddButton(screen, WID_ELEC_CAL_EXIT, ELEC_CAL_BUTTON_EXIT);
    AddButton(screen, WID_ELEC_CAL_NEXT, ELEC_CAL_BUTTON_NEXT);
    AddButton(screen, WID_ELEC_CAL_RANGE_DOWN, ELEC_CAL_BUTTON_RANGE_DOWN);
    AddButton(screen, WID_ELEC_CAL_RANGE_UP, ELEC_CAL_BUTTON_RANGE_UP);
    AddElement(screen, WID_ELEC_CAL_E76);
    AddElement(screen, WID_ELEC_CAL_MESSAGE);
}
void BuildPoint(ScreenWidget* screen, std::uint8_t kind) {
    AddButton(screen, WID_ELEC_CAL_EXIT, ELEC_CAL_BUTTON_CANCEL);
    AddButton(screen, WID_ELEC_CAL_BACK, ELEC_CAL_BUTTON_BACK);
    AddButton(screen, WID_ELEC_CAL_NEXT, ELEC_CAL_BUTTON_NEXT);
    // Elements E76 to E82 are added as consecutive ids.
    for (std::uint32_t id = WID_ELEC_CAL_E76; id <= WID_ELEC_CAL_E82; ++id) {
        AddElement(screen, id);
    }
    SetState(AddElement(screen, WID_ELEC_CAL_MARKER), ITEM_STATE_SHOWN);
    // The reference field's value is kind - 1; it opens the keyboard through EditReference and
    // takes the answer in OnReferenceEntered.
    GUI_CreateItem(&screen->header, static_cast<std::uintptr_t>(kind - 1),
                   UI_Item_FindDescriptor(WID_ELEC_CAL_REFERENCE), UI_ScreenElecCal_EditReference,
                   UI_ScreenElecCal_OnReferenceEntered, nullptr);
}
void BuildResult(ScreenWidget* screen) {
    AddButton(screen, WID_ELEC_CAL_EXIT, ELEC_CAL_BUTTON_CANCEL);
    AddButton(screen, WID_ELEC_CAL_SAVE, ELEC_CAL_BUTTON_SAVE);
    AddButton(screen, WID_ELEC_CAL_BACK, ELEC_CAL_BUTTON_BACK);
    // Result elements form label and value pairs: E76 with E77, E79 with E80, E82 with E83, plus
    // E78 for the nano label.
    for (std::uint32_t id : {WID_ELEC_CAL_E76, WID_ELEC_CAL_E79, WID_ELEC_CAL_E82, WID_ELEC_CAL_E77,
                             WID_ELEC_CAL_E80, WID_ELEC_CAL_E83, WID_ELEC_CAL_E78}) {
        AddElement(screen, id);
    }
}

// The message of a message page, the label of its one button (none on the wait page).
struct MessagePage {
    std::uint8_t kind;
    std::uint16_t message;
    std::uint16_t button_label;
    ElecCalButton button;
};
// Kinds missing here get only the icon and the title from BuildPage.
constexpr MessagePage kMessagePages[] = {
    {ELEC_CAL_PAGE_FAILED, TEXT_ID_ELEC_CAL_FAILED_LIMITS, TEXT_ID_EXIT, ELEC_CAL_BUTTON_EXIT},
    {ELEC_CAL_PAGE_SAVED, TEXT_ID_CAL_PROC_SAVED, TEXT_ID_DONE, ELEC_CAL_BUTTON_DONE},
    {ELEC_CAL_PAGE_SAVE_FAILED, TEXT_ID_CAL_PROC_SAVE_FAILED, TEXT_ID_EXIT, ELEC_CAL_BUTTON_EXIT},
    {ELEC_CAL_PAGE_WAIT, TEXT_ID_PLEASE_WAIT, 0, ELEC_CAL_BUTTON_EXIT},
    {ELEC_CAL_PAGE_COMM_ERROR, TEXT_ID_CAL_PROC_BOARD_ERROR, TEXT_ID_EXIT, ELEC_CAL_BUTTON_EXIT},
};
const MessagePage* MessagePageOf(std::uint8_t kind) {
    // Linear search; a kind not in kMessagePages gives nullptr.
    for (const MessagePage& page : kMessagePages) {
        if (page.kind == kind) {
            return &page;
        }
    }
    return nullptr;
}

void FillPoint(ScreenWidget* screen, std::uint8_t kind) {
    Label(screen, WID_ELEC_CAL_EXIT, TEXT_ID_WIZARD_CANCEL);
    Label(screen, WID_ELEC_CAL_BACK, TEXT_ID_BACK);
    Label(screen, WID_ELEC_CAL_NEXT, TEXT_ID_NEXT);
    // kind - 1 indexes the three point names, the same index BuildPoint gives the reference field.
    ShowText(FindElement(screen, WID_ELEC_CAL_E76), kTextPointNames[kind - 1]);
    // Shown by the value writers.
    ShowText(FindElement(screen, WID_ELEC_CAL_E79), TEXT_ID_EMPTY);
    UI_ScreenElecCal_FillReference(screen);
    UI_ScreenElecCal_FillMeasured(screen);
}

void FillResultLabels(ScreenWidget* screen, std::uint8_t kind) {
    Label(screen, WID_ELEC_CAL_EXIT, TEXT_ID_WIZARD_CANCEL);
    Label(screen, WID_ELEC_CAL_SAVE, TEXT_ID_WIZARD_SAVE_CAL);
    Label(screen, WID_ELEC_CAL_BACK, TEXT_ID_BACK);
    // Three-point pages label slope 2, slope 1 and offset, with a nano label; two-point pages
    // label slope and offset and blank the third row.
    const bool three = kind == ELEC_CAL_PAGE_RESULT_3POINT;
    ShowText(FindElement(screen, WID_ELEC_CAL_E76),
             three ? TEXT_ID_ELEC_CAL_SLOPE2 : TEXT_ID_CAL_ADJUST_SLOPE);
    ShowText(FindElement(screen, WID_ELEC_CAL_E79),
             three ? TEXT_ID_ELEC_CAL_SLOPE1 : TEXT_ID_CAL_ADJUST_OFFSET);
    ShowText(FindElement(screen, WID_ELEC_CAL_E82),
             three ? TEXT_ID_CAL_ADJUST_OFFSET : TEXT_ID_EMPTY);
    ShowText(FindElement(screen, WID_ELEC_CAL_E78), three ? TEXT_ID_ELEC_CAL_NANO : TEXT_ID_EMPTY);
    ShowText(FindElement(screen, WID_ELEC_CAL_E83), TEXT_ID_EMPTY);
}

}  // namespace

// ---- Tables -----------------------------------------------------------------------------------

const std::array<std::uint32_t, ELEC_CAL_EVENT_ROWS> ElecCalEventRows{
    EVT_CAL_STARTED,           EVT_CAL_START_FAILED,  EVT_CAL_POINT_RECORDED, EVT_CAL_POINT_FAILED,
    EVT_CAL_COMPUTED,          EVT_CAL_NOT_PERFORMED, EVT_CAL_SAVED,          EVT_CAL_SAVE_FAILED,
    EVT_WIZARD_NEXT,           EVT_WIZARD_BACK,       EVT_WAIT_TIMEOUT,       EVT_TICK,
    EVT_CAL_MEASURE_REQUESTED, EVT_TIMER2_TIMEOUT,    EVT_BOARD_COMM_ERROR,
};

// clang-format off
const std::array<std::array<std::uint8_t, ELEC_CAL_STATE_COUNT>, ELEC_CAL_EVENT_ROWS>
    ElecCalTransitions{{
    //  idle point1 point2 point3 result
        {1,   5,     22,    0,     0},   // EVT_CAL_STARTED
        {0,   23,    23,    0,     0},   // EVT_CAL_START_FAILED
        {0,   11,    12,    0,     0},   // EVT_CAL_POINT_RECORDED
        {0,   24,    24,    0,     0},   // EVT_CAL_POINT_FAILED
        {0,   0,     13,    14,    0},   // EVT_CAL_COMPUTED
        {0,   0,     6,     6,     0},   // EVT_CAL_NOT_PERFORMED
        {0,   0,     0,     0,     19},  // EVT_CAL_SAVED
        {0,   0,     0,     0,     20},  // EVT_CAL_SAVE_FAILED
        {2,   7,     15,    17,    0},   // EVT_WIZARD_NEXT
        {0,   8,     16,    18,    21},  // EVT_WIZARD_BACK
        {3,   3,     3,     3,     3},   // EVT_WAIT_TIMEOUT
        {0,   9,     9,     9,     0},   // EVT_TICK
        {0,   10,    10,    10,    0},   // EVT_CAL_MEASURE_REQUESTED
        {4,   4,     4,     4,     4},   // EVT_TIMER2_TIMEOUT
        {0,   0,     0,     0,     25},  // EVT_BOARD_COMM_ERROR
    }};
// clang-format on

const std::array<ElecCalAction, ELEC_CAL_ACTIONS> ElecCalActions{
    ActionNone,
    UI_ScreenElecCal_ShowPoint1,
    UI_ScreenElecCal_StartRange,
    UI_ScreenElecCal_ShowWait,
    UI_ScreenElecCal_Abandon,
    UI_ScreenElecCal_ShowPoint2,
    UI_ScreenElecCal_ShowNotPerformed,
    UI_ScreenElecCal_RecordPoint1,
    UI_ScreenElecCal_BackToStart,
    UI_ScreenElecCal_RequestMeasure,
    UI_ScreenElecCal_RefreshMeasured,
    UI_ScreenElecCal_StartPoint2,
    UI_ScreenElecCal_StartPoint3,
    UI_ScreenElecCal_ShowResult2,
    UI_ScreenElecCal_ShowResult3,
    UI_ScreenElecCal_NextFromPoint2,
    UI_ScreenElecCal_BackToPoint1,
    UI_ScreenElecCal_Compute,
    UI_ScreenElecCal_BackToPoint2,
    UI_ScreenElecCal_ShowSaved,
    UI_ScreenElecCal_ShowSaveFailed,
    UI_ScreenElecCal_BackFromResult,
    UI_ScreenElecCal_ShowPoint3,
    UI_ScreenElecCal_ShowStartFailed,
    UI_ScreenElecCal_ShowPointFailed,
    UI_ScreenElecCal_ShowCommError,
};

namespace {

consteval bool TransitionsInRange() {
    for (const auto& row : ElecCalTransitions) {
        for (std::uint8_t action : row) {
            if (action >= ELEC_CAL_ACTIONS) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Each event code needs a row of ElecCalTransitions, and ElecCalActions must hold ELEC_CAL_ACTIONS
// entries for the action numbers.
static_assert(ElecCalEventRows.size() == ELEC_CAL_EVENT_ROWS &&
                  ElecCalTransitions.size() == ELEC_CAL_EVENT_ROWS &&
                  ElecCalActions.size() == ELEC_CAL_ACTIONS,
              "15 event rows, 26 actions");
// ELEC_CAL_NO_ROW can therefore never be a valid row, so Dispatch tests it before indexing.
static_assert(ELEC_CAL_NO_ROW == ELEC_CAL_EVENT_ROWS, "the no-row mark follows the last row");

std::uint8_t UI_ScreenElecCal_EventRow(std::uint32_t code) {
    // Linear search over the 15 codes: the first match gives the row, and an unknown code gives
    // ELEC_CAL_NO_ROW.
    for (std::size_t row = 0; row < ElecCalEventRows.size(); ++row) {
        if (ElecCalEventRows[row] == code) {
            return static_cast<std::uint8_t>(row);
        }
    }
    return ELEC_CAL_NO_ROW;
}

// ---- Screen -----------------------------------------------------------------------------------

ScreenWidget* UI_ScreenElecCalStep_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_ELEC_CAL_STEP, PAGE_ELEC_CAL_START, UI_ScreenElecCal_Dispatch,
                         opener, argument, UI_ScreenElecCalStep_Init, nullptr);
    ElecCalContext& context = ElecCalContextRecord;
    // The argument selects the first page; an argument beyond ELEC_CAL_PAGE_COUNT opens the start
    // page.
    context.pageKind = argument < ELEC_CAL_PAGE_COUNT
                           ? static_cast<std::uint8_t>(argument)
                           : static_cast<std::uint8_t>(ELEC_CAL_PAGE_START);
    // Layout, widgets and texts follow the chosen page kind before the first refresh.
    screen->layout = ElecCalPageLayouts[context.pageKind];
    UI_ScreenElecCal_BuildPage(screen);
    UI_ScreenElecCal_FillPage(screen);
    WIZARD_Refresh(screen);
    return screen;
}

std::uint32_t UI_ScreenElecCalStep_Init(ScreenWidget* screen) {
    ElecCalContext& context = ElecCalContextRecord;
    // A dialog window, not full screen.
    screen->value = 0;
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    // Binds the context to this screen so that page actions can draw, and starts from range 0.
    context.stepScreen = screen;
    context.range = 0;
    const std::uint8_t channel = Channel(context);
    if (channel < UI_CHANNELS) {
        // A pending hold release for the channel is cancelled, and the channel's calibration hold
        // bit is set when it is not already; Leave re-arms the release.
        APP_TIMER_Stop(static_cast<std::uint8_t>(CAL_HOLD_RELEASE_SLOT + channel));
        if ((APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) & HoldMask(channel)) == 0) {
            APP_HOLD_Set(HOLD_CALIBRATION, HoldMask(channel));
        }
    }
    ShowCalibrationIcon();
    return 1;
}

std::uint32_t UI_ScreenElecCal_Dispatch(WidgetHeader* widget, const AppEvent* event) {
    ElecCalContext& context = ElecCalContextRecord;
    // Communication errors of other channels are consumed without touching the state machine.
    if (event->code == EVT_BOARD_COMM_ERROR && event->argument1 != Channel(context)) {
        return 1;
    }
    const std::uint8_t row = UI_ScreenElecCal_EventRow(event->code);
    // The row is kept in the context, ELEC_CAL_NO_ROW included; events without a row go to the
    // generic screen handler.
    context.eventRow = row;
    if (row == ELEC_CAL_NO_ROW) {
        return GUI_ScreenHandler(widget, event);
    }
    // An out-of-range state or action number is consumed with no action. Example: EVT_WIZARD_NEXT
    // in point 1 reads row 8 in the point-1 column, action 7, RecordPoint1.
    if (context.state < ELEC_CAL_STATE_COUNT) {
        const std::uint8_t action = ElecCalTransitions[row][context.state];
        if (action < ElecCalActions.size()) {
            ElecCalActions[action](context);
        }
    }
    return 1;
}

void UI_ScreenElecCal_ShowPage(ScreenWidget* screen, std::uint8_t kind) {
    // A null screen or an unknown kind leaves the current page.
    if (screen == nullptr || kind >= ELEC_CAL_PAGE_COUNT) {
        return;
    }
    // The old page's widgets are destroyed before the kind changes; the new page is then built and
    // filled as in Build.
    GUI_DestroyChildren(&screen->header);
    ElecCalContextRecord.pageKind = kind;
    screen->layout = ElecCalPageLayouts[kind];
    UI_ScreenElecCal_BuildPage(screen);
    UI_ScreenElecCal_FillPage(screen);
    WIZARD_Refresh(screen);
    // Only the start page keeps a focused element.
    if (kind != ELEC_CAL_PAGE_START) {
        screen->focused_element = GUI_ELEMENT_NONE;
    }
    WIZARD_Draw(screen);
}

void UI_ScreenElecCal_BuildPage(ScreenWidget* screen) {
    const std::uint8_t kind = ElecCalContextRecord.pageKind;
    // The general items and elements are shared page variables: every page starts all hidden.
    UI_Widget_ResetTemplates();
    AddElement(screen, WID_ELEC_CAL_ICON);
    // Icon state 7 on the wait page, 5 on every other page.
    SetState(FindElement(screen, WID_ELEC_CAL_ICON),
             kind == ELEC_CAL_PAGE_WAIT ? kIconWait : kIconMessage);
    AddElement(screen, WID_ELEC_CAL_TITLE);
    if (kind == ELEC_CAL_PAGE_START) {
        BuildStart(screen);
    } else if (PointPage(kind)) {
        BuildPoint(screen, kind);
    } else if (ResultPage(kind)) {
        BuildResult(screen);
    } else if (const MessagePage* page = MessagePageOf(kind)) {
        // The wait page has label 0 and gets no button.
        if (page->button_label != 0) {
            AddButton(screen, WID_ELEC_CAL_EXIT, page->button);
        }
        AddElement(screen, WID_ELEC_CAL_MESSAGE);
    }
}

void UI_ScreenElecCal_FillPage(ScreenWidget* screen) {
    const ElecCalContext& context = ElecCalContextRecord;
    const std::uint8_t kind = context.pageKind;
    // The title is rewritten on every page, so a range change shows in it.
    FillTitle(screen, context);
    if (kind == ELEC_CAL_PAGE_START) {
        Label(screen, WID_ELEC_CAL_EXIT, TEXT_ID_EXIT);
        Label(screen, WID_ELEC_CAL_NEXT, TEXT_ID_NEXT);
        ShowText(FindElement(screen, WID_ELEC_CAL_E76), RangeName(context));
        ShowText(FindElement(screen, WID_ELEC_CAL_MESSAGE), TEXT_ID_ELEC_CAL_START_PROMPT);
    } else if (PointPage(kind)) {
        FillPoint(screen, kind);
    } else if (ResultPage(kind)) {
        FillResultLabels(screen, kind);
        UI_ScreenElecCal_FillResult(screen);
    } else if (const MessagePage* page = MessagePageOf(kind)) {
        if (page->button_label != 0) {
            Label(screen, WID_ELEC_CAL_EXIT, page->button_label);
        }
        ShowText(FindElement(screen, WID_ELEC_CAL_MESSAGE), page->message);
    }
}

void UI_ScreenElecCal_FillResult(ScreenWidget* screen) {
    const ElecCalContext& context = ElecCalContextRecord;
    if (screen == nullptr || !ResultPage(context.pageKind)) {
        return;
    }
    // Two-point: slope in E77, offset in E80. Three-point: slope 1 in E80, slope 2 times 1e9 in
    // E77, offset in E83.
    const float s1 = Get<float>(kCtxSlope1);
    const float o = Get<float>(kCtxOffset);
    if (context.range == ELEC_CAL_RANGE_TWO_POINT) {
        ShowResultValue(FindElement(screen, WID_ELEC_CAL_E77), s1);
        ShowResultValue(FindElement(screen, WID_ELEC_CAL_E80), o);
        return;
    }
    const float s2 = Get<float>(kCtxSlope2);
    ShowResultValue(FindElement(screen, WID_ELEC_CAL_E80), s1);
    ShowResultValue(FindElement(screen, WID_ELEC_CAL_E77), s2 * kNanoFactor);
    ShowResultValue(FindElement(screen, WID_ELEC_CAL_E83), o);
}

void UI_ScreenElecCal_FillMeasured(ScreenWidget* screen) {
    if (screen == nullptr || !PointPage(ElecCalContextRecord.pageKind)) {
        return;
    }
    const std::uint8_t unit = Get<std::uint8_t>(kCtxUnit);
    const std::uint8_t status = Get<std::uint8_t>(kCtxStatus);
    ElementWidget* value_element = FindElement(screen, WID_ELEC_CAL_E82);
    // An invalid status shows its placeholder without reading the value.
    if (status == FMT_STATUS_INVALID) {
        ShowPlaceholder(value_element, FMT_STATUS_INVALID);
        return;
    }
    std::uint8_t prefix = UNIT_PREFIX_NONE;
    const float shown = AutoRanged(unit, Get<float>(kCtxMeasured), &prefix);
    // The prefix element is written even when the value then turns into a placeholder.
    ShowText(FindElement(screen, WID_ELEC_CAL_E80), PrefixText(prefix));
    if (shown + 0.5f >= kShownOver || shown - 0.5f <= kShownUnder) {
        // The placeholder of the status: 1 "*****", 2 "_____", 0 "-----".
        ShowPlaceholder(value_element, status == FMT_STATUS_VALID ? FMT_STATUS_INVALID : status);
        return;
    }
    constexpr float kMax = std::numeric_limits<float>::max();
    char16_t text[24];
    // Only the float maximum bounds apply here, and decimals follow the magnitude, so -12.345 gets
    // the same decimals as 12.345.
    FMT_ValueText(text, std::size(text), shown,
                  FMT_DecimalsForValue(kMaxDecimals, kWidth, std::fabs(shown)), kMax, -kMax);
    ShowChars(value_element, text);
}

void UI_ScreenElecCal_FillReference(ScreenWidget* screen) {
    if (screen == nullptr || !PointPage(ElecCalContextRecord.pageKind)) {
        return;
    }
    MenuItemWidget* field = FindItem(screen, WID_ELEC_CAL_REFERENCE);
    SetState(field, ITEM_STATE_SHOWN);
    // The field's flag is cleared on each refresh.
    if (field != nullptr && field->flag != nullptr) {
        *field->flag = 0;
    }
    const std::uint8_t unit = Get<std::uint8_t>(kCtxUnit);
    std::uint8_t prefix = UNIT_PREFIX_NONE;
    // The reference is auto-ranged for the same context unit as the measured value.
    const float shown = AutoRanged(unit, Get<float>(kCtxReference), &prefix);
    ShowText(FindElement(screen, WID_ELEC_CAL_E77), PrefixText(prefix));
    if (field != nullptr && field->text != nullptr) {
        char digits[48];
        // Decimals follow the rounded value; the narrow digits are widened into the field's text.
        APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, FMT_DecimalsForRoundedValue(shown), shown,
                              digits, sizeof digits);
        GUI_WidenText(field->text, ITEM_TEXT_UNITS, digits);
    }
    const std::uint16_t unit_text = UI_OptionList_TextOf(UI_OPTION_LIST_CAL_UNIT_SYMBOLS, unit);
    // A unit without symbol text shows empty in both unit elements.
    const std::uint16_t unit_word = unit_text != 0 ? unit_text : TEXT_ID_EMPTY;
    ShowText(FindElement(screen, WID_ELEC_CAL_E78), unit_word);
    ShowText(FindElement(screen, WID_ELEC_CAL_E81), unit_word);
    UiRedrawRequest = 1;
}

// ---- Reference entry --------------------------------------------------------------------------

std::uint32_t UI_ScreenElecCal_EditReference(MenuItemWidget* item) {
    const std::uint8_t unit = Get<std::uint8_t>(kCtxUnit);
    // Entry limits come from the context unit; the request is the one CalPointKeyboardRequest for
    // every point and reaches the keyboard as a handle to its address.
    const CalLimits limits = CalEntryLimits(unit);
    KeyboardRequest& request = CalPointKeyboardRequest;
    request.item = WID_ELEC_CAL_REFERENCE;
    request.kind = UI_KEYBOARD_NUMBER;
    request.title = TEXT_ID_CAL_POINT;
    request.max_length = 8;
    // The field's current text is the keyboard's starting value.
    request.value = item != nullptr ? item->text : nullptr;
    request.unit = kKeyboardUnitOhm;
    if (unit == kUnitOhm) {
        request.selector = kPrefixClassFree;
    }
    request.maximum = limits.maximum;
    request.minimum = limits.minimum;
    request.prefix = WIZARD_ShownReferencePrefix(item);
    const std::uint32_t handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&request));
    return PutEvent({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, handle});
}

std::uint32_t UI_ScreenElecCal_OnReferenceEntered(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    ScreenWidget* screen = UI_Widget_ScreenOf(widget);
    if (screen == nullptr) {
        return 1;
    }
    // The prefix chosen on the keyboard is read from its page variable and shown at once.
    const std::uint8_t prefix = UiVar_keyboard_prefix;
    ShowText(FindElement(screen, WID_ELEC_CAL_E77), PrefixText(prefix));
    double number = 0.0;
    // A parsed number is scaled by the prefix factor and stored as the reference; text that does
    // not parse leaves the stored reference, which the refill below shows again.
    if (WIZARD_ReadNumber(item->text, &number)) {
        Set(kCtxReference, 0, static_cast<float>(number * CalPrefixFactor(prefix)));
        // A step at once must use it too.
        CAL_ElecTakeEnteredReference(CAL_CLASS_COND_ELECTRICAL, Channel(ElecCalContextRecord));
    }
    UI_ScreenElecCal_FillReference(screen);
    WIZARD_Draw(screen);
    return 1;
}

// ---- Buttons ----------------------------------------------------------------------------------

std::uint32_t UI_ScreenElecCal_OnButton(MenuItemWidget* item) {
    if (item == nullptr) {
        return 1;
    }
    ElecCalContext& context = ElecCalContextRecord;
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    // item->value holds the ElecCalButton code given by AddButton.
    switch (item->value) {
        case ELEC_CAL_BUTTON_VERIFY:
            return UI_ScreenElecCal_Verify(context);
        case ELEC_CAL_BUTTON_CALIBRATE:
            return UI_ScreenElecCal_Calibrate(context);
        case ELEC_CAL_BUTTON_CANCEL:
            return ReturnToStart(context, true);
        case ELEC_CAL_BUTTON_BACK:
            return PostWizardEvent(screen, EVT_WIZARD_BACK);
        case ELEC_CAL_BUTTON_NEXT:
            return PostWizardEvent(screen, EVT_WIZARD_NEXT);
        case ELEC_CAL_BUTTON_SAVE: {
            // Save sets state result so EVT_CAL_SAVED or EVT_CAL_SAVE_FAILED runs action 19 or 20;
            // the busy flag stays set until one of them, Abandon, a communication error or a
            // return to start.
            const std::uint32_t result = PostAndWait(context, CAL_CMD_SAVECAL);
            UiBusyFlag = 1;
            context.state = ELEC_CAL_STATE_RESULT;
            return result;
        }
        case ELEC_CAL_BUTTON_EXIT:
            // Exit leaves the screen only from the start page; on a message page it returns to the
            // start page without CAL_CMD_LEAVE.
            if (context.pageKind == ELEC_CAL_PAGE_START) {
                return Leave(context);
            }
            return ReturnToStart(context, false);
        case ELEC_CAL_BUTTON_DONE:
            return ReturnToStart(context, false);
        case ELEC_CAL_BUTTON_RANGE_DOWN:
            return ChangeRange(context, false);
        case ELEC_CAL_BUTTON_RANGE_UP:
            return ChangeRange(context, true);
        // Unknown codes are consumed.
        default:
            return 1;
    }
}

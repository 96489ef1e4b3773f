/*
 * Runs a TDL sensor calibration as a wizard on SCREEN_TDL_CAL. Build reads the method from the
 * calibration context. It then opens a prompt page for non-process methods, a capture page for a
 * new process calibration, or the first measure page when a captured process calibration resumes.
 * After that, CalStepIndex walks the chosen step sequence, and HandleEvent rebuilds each page
 * through TdlCalPageTable when wizard or board events arrive. Next and Back look up a {UI event,
 * board command} pair by method and step. Computation and save commands arm an answer wait, and
 * its expiry shows a failure or "save failed" page. TdlCalMethod, CalStepIndex, CalRunState,
 * UiBusyFlag and the calibration-context items are shared by every handler here, so Build (which
 * calls Init) must run before any key or event handler.
 */
#include "ui_screen_tdl_cal.h"

#include <cmath>
#include <cstdio>

#include "app_channel_sensor.h"
#include "app_data.h"
#include "app_format.h"
#include "app_hold.h"
#include "app_queue.h"
#include "app_timer.h"
#include "cal_answer_wait.h"
#include "cal_context.h"
#include "cal_proc_page.h"
#include "cal_state.h"
#include "chem_math.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_icon.h"
#include "gui_softkey.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_cal_procedure.h"
#include "ui_text_helpers.h"
#include "wizard_pattern.h"

// Set from context byte 0x03 each time UI_ScreenTdlCal_Init runs. It picks the step sequence, the
// row of the Next and Back tables, the failure and save texts, and whether Process() holds.
std::uint8_t TdlCalMethod = 0;
// [0] method text, [1] sensor type text, [2] channel text. FillTitle joins them in reverse order
// (channel, type, method), and a 0 entry shows as TEXT_ID_EMPTY.
std::uint16_t TdlCalTitleTexts[3] = {};

namespace {

// Texts.
constexpr std::uint16_t kTitleText = 0xFFFE;
// Option list ids that Init uses to look up the sensor type and method title texts.
constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint8_t kOptionListMethods = 9;

// Message-box icon states.
constexpr std::uint8_t kIconMessage = 5;
// State for the capture page's icon. The first measure page opened on resume uses
// kIconFirstMeasure, and the other pages use kIconMessage.
constexpr std::uint8_t kIconCapture = 6;
constexpr std::uint8_t kIconFirstMeasure = 9;

// The point value given to the first measure page. FillMeasure hides Back when the screen value
// equals it and CalRunState is 3, which is the resumed process case.
constexpr std::uint32_t kPointFirst = 6;
// Written to the u16 time-limit item only when the exact CAL_CMD_START command is posted;
// CAL_CMD_START + 1 does not reset it.
constexpr std::uint16_t kTimeLimitCycles = 300;
// Values of context byte 0x0F. Any value other than these two makes ShowDeviation show the
// collecting line and keep Next disabled.
constexpr std::uint8_t kNoStabilityCheck = 255;
constexpr std::uint8_t kStable = 1;
// Page variables: the measure window's position, the indicator of a background calibration, the
// prefix of the last reference entry.
constexpr std::uint16_t kVarWindowX = 459;
constexpr std::uint16_t kVarWindowY = 460;
// Build sets these two byte variables to 80 and 17 for every calibration. Init hides the indicator
// variable only for the process method.
constexpr std::uint16_t kVarIndicator = 569;
constexpr std::uint16_t kVarReferencePrefix = 133;

// Save choices (item 0x201000B).
constexpr std::uint8_t kChoiceCaptured = 1;
// Adjust and Calibrate are written by the result page keys, and Captured by OnCapture.
// RestoreSensor turns choice 1 or 2 into Abandoned.
constexpr std::uint8_t kChoiceAbandoned = 3;
constexpr std::uint8_t kChoiceAdjust = 4;
constexpr std::uint8_t kChoiceCalibrate = 5;

// Calibration-context items (channel argument 0 unless CalChannel is named).
constexpr DataItemId CtxB(std::uint16_t n) {
    // The calibration-context block's byte items; Get and Set pass a channel argument along with
    // the id.
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n);
}
constexpr DataItemId CtxF(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
}
constexpr DataItemId kCtxMethod = CtxB(0x03);
constexpr DataItemId kCtxUnit = CtxB(0x06);
constexpr DataItemId kCtxDeviationInput = CtxB(0x07);
constexpr DataItemId kCtxMeasuredStatus = CtxB(0x08);
constexpr DataItemId kCtxSaveChoice = CtxB(0x0B);
constexpr DataItemId kCtxStable = CtxB(0x0F);
constexpr DataItemId kCtxGasSelector = CtxB(0x12);
constexpr DataItemId kCtxConcentrationUnit = CtxB(0x13);
constexpr DataItemId kCtxDeviationClass = CtxB(0x14);
// The per-point time limit, rewritten by SendPair on each START.
constexpr DataItemId kCtxTimeLimit = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_U16, 0x04);
constexpr DataItemId kCtxResultFirst = CtxF(0x00);
constexpr DataItemId kCtxResultSecond = CtxF(0x02);
constexpr DataItemId kCtxMeasured = CtxF(0x04);
constexpr DataItemId kCtxReferenceUsed = CtxF(0x05);
constexpr DataItemId kCtxReference = CtxF(0x06);
constexpr DataItemId kCtxDeviation = CtxF(0x0A);
// Sensor items of the channel.
constexpr DataItemId kSensorCollected = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x26);
// Cleared by RestoreSensor on every call, whatever its flag.
constexpr DataItemId kSensorCalRunning = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x27);
// SendSensorSwitches sets A to 0 and B to 1, then asks for an update job.
constexpr DataItemId kSensorSwitchA = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x30);
constexpr DataItemId kSensorSwitchB = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x31);

// Reference limits of the gas units.
constexpr float kPpmMaximum = 9999.0f;
// Upper bounds FillMeasure puts on the reference keyboard request: ppm for units 75 and 76,
// percent for 77 and 78.
constexpr float kPercentMaximum = 100.0f;
// Placeholders beyond what the value cells hold.
constexpr float kShownLimit = 10000.0f;

using wizard::Get;
using wizard::Set;
// Read with channel argument 0, like the other unnamed context reads here.
std::uint8_t Unit() {
    return Get<std::uint8_t>(kCtxUnit);
}
bool Process() {
    return TdlCalMethod == CAL_METHOD_PROCESS;
}

// ---- Posting ----------------------------------------------------------------------------------

using cal_proc_page::PostCommand;
using cal_proc_page::PutEvent;
// Puts the pair's UI event and posts its command; a start also sets the point's cycle limit and
// a computation arms the answer wait. Result: the last put's, or 1.
std::uint32_t SendPair(const CalKeyAction& pair) {
    // Result stays 1 for a pair with neither field set (kNone). For kDoCal, no event is put, DOCAL
    // is posted, and the answer wait is armed.
    std::uint32_t result = 1;
    if (pair.ui_event != 0) {
        result = PutEvent({pair.ui_event, CalChannel, 0, 0});
    }
    if (pair.command != 0) {
        result = PostCommand(pair.command);
        if (pair.command == CAL_CMD_DOCAL) {
            CAL_AnswerWait_Arm(CAL_CMD_DOCAL);
        } else if (pair.command == CAL_CMD_START) {
            // The comparison is exact, so kStartMode1 (CAL_CMD_START + 1) posts without resetting
            // the time limit.
            Set(kCtxTimeLimit, 0, kTimeLimitCycles);
        }
    }
    return result;
}

// ---- Widgets ----------------------------------------------------------------------------------

using cal_proc_page::AddElement;
using cal_proc_page::AddItem;
using cal_proc_page::BeginPage;
using cal_proc_page::ScreenOf;
using wizard::FindElement;
using wizard::FindItem;
using wizard::SetState;
using wizard::ShowText;
// A key shown with its label, state and flag bytes 0.
void Label(ScreenWidget* screen, std::uint32_t id, std::uint16_t text_id) {
    wizard::Label(screen, id, text_id);
}
// A text id that may be missing (0): TEXT_ID_EMPTY hides the widget.
std::uint16_t OrEmpty(std::uint16_t text_id) {
    return text_id != 0 ? text_id : TEXT_ID_EMPTY;
}
// The template state byte of an element that the page may not carry as a child.
void SetTemplateState(std::uint32_t id, std::uint8_t state) {
    // Writes the state through the template's own state pointer. Pages that later use this
    // template see it too, and a redraw is requested only when the template and its pointer exist.
    const ElementTemplate* row = UI_Element_FindTemplate(id);
    if (row != nullptr && row->state != nullptr) {
        *row->state = state;
        UiRedrawRequest = 1;
    }
}
ElementWidget* AddTitleAndIcon(ScreenWidget* screen) {
    // The title element gets UI_ScreenTdlCal_FillTitle as its fill callback.
    return cal_proc_page::AddTitleAndIcon(screen, UI_ScreenTdlCal_FillTitle);
}
// EVT_ENABLE or EVT_DISABLE straight to the Next key's handler.
void SendToNext(ScreenWidget* screen, std::uint32_t code) {
    cal_proc_page::Send(screen, WID_CAL_PROC_NEXT, code);
}
ScreenWidget* NewScreen(ScreenWidget* opener, std::uint32_t layout, std::uint32_t value,
                        ScreenInitFn init = nullptr) {
    // Every page of this wizard shares one screen id and UI_ScreenTdlCal_HandleEvent. full_screen
    // 0 keeps it dialog-sized; Build then sets the window corners.
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_TDL_CAL, layout, UI_ScreenTdlCal_HandleEvent,
                                            opener, value, init, nullptr);
    screen->full_screen = 0;
    return screen;
}
// Passed as the init callback of the resumed measure screen; it does nothing and returns 1.
std::uint32_t NothingToInit(ScreenWidget* /*screen*/) {
    return 1;
}

// ---- Numbers ----------------------------------------------------------------------------------

// v with the decimals of rule (at most cap) as 8-bit text.
void NumberText(const CalDecimalsRule& rule, float v, std::uint8_t cap, char* text,
                std::size_t size) {
    // The decimals come from UI_ScreenTdlCal_Decimals, then are capped: a rule result of 3 with
    // cap 2 prints 2. Passing 0.0f for v == 0 turns -0 into +0 before formatting.
    std::uint8_t decimals = UI_ScreenTdlCal_Decimals(rule, v);
    if (decimals > cap) {
        decimals = cap;
    }
    APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, decimals, v == 0.0f ? 0.0f : v, text, size);
}
// A value cell: "*****" from 9999.5, "_____" to -9999.5, else the number.
void ValueCell(ElementWidget* element, float v, std::uint8_t cap) {
    char text[32];
    // The finite test comes first. A NaN would fail both limit tests and reach the formatter, and
    // an infinity would show "*****", so both show "-----" instead.
    if (!std::isfinite(v)) {
        std::snprintf(text, sizeof text, "-----");
    } else if (v + 0.5f >= kShownLimit) {
        std::snprintf(text, sizeof text, "*****");
    } else if (v - 0.5f <= -kShownLimit) {
        std::snprintf(text, sizeof text, "_____");
    } else {
        NumberText(CAL_DECIMALS_MEASURED, v, cap, text, sizeof text);
    }
    // With no element or text buffer, nothing is written and the state is not changed.
    if (element != nullptr && element->text != nullptr) {
        GUI_WidenText(element->text, ITEM_TEXT_UNITS, text);
        SetState(element, ITEM_STATE_SHOWN);
    }
}

// "Rel. Deviation:" with the deviation (two decimals) and "%", or with "Out of range".
void DeviationText(char16_t* text, std::size_t capacity, bool in_range) {
    // Out of range shows the label followed by the out-of-range text, with no number.
    if (!in_range) {
        GUI_BuildTextPath(text, capacity, {TDL_CAL_TEXT_DEVIATION, TDL_CAL_TEXT_OUT_OF_RANGE});
        return;
    }
    GUI_BuildTextPath(text, capacity, {TDL_CAL_TEXT_DEVIATION});
    float deviation = Get<float>(kCtxDeviation, CalChannel);
    char digits[32];
    // A non-finite deviation prints as 0.00 rather than as a placeholder.
    if (!std::isfinite(deviation)) {
        deviation = 0.0f;
    }
    APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, 2, deviation, digits, sizeof digits);
    std::size_t length = 0;
    // Finds the end of the label, stopping at capacity - 1, so the appended digits always start
    // inside the buffer. GUI_WidenText gets only the space that remains, and the percent sign is
    // appended last.
    while (length + 1 < capacity && text[length] != u'\0') {
        ++length;
    }
    GUI_WidenText(text + length, capacity - length, digits);
    GUI_AppendTextPath(text, capacity, {TEXT_ID_UNIT_PERCENT});
}
void DeviationLine(bool in_range) {
    // The line lives in the page variable UiVar_relay_conflict_row_3, which CollectingLine also
    // writes, so the two lines replace each other.
    DeviationText(UiVar_relay_conflict_row_3, std::size(UiVar_relay_conflict_row_3), in_range);
    UiRedrawRequest = 1;
}
// "collecting cal data" followed by "[n]".
void CollectingLine(std::uint8_t n) {
    char16_t* line = UiVar_relay_conflict_row_3;
    const std::size_t capacity = std::size(UiVar_relay_conflict_row_3);
    GUI_BuildTextPath(line, capacity, {TDL_CAL_TEXT_COLLECTING});
    char count[8];
    // For example, n = 3 gives "[3]". The 8-byte buffer holds up to "[255]", the largest uint8_t.
    std::snprintf(count, sizeof count, "[%u]", static_cast<unsigned>(n));
    std::size_t length = 0;
    while (length + 1 < capacity && line[length] != u'\0') {
        ++length;
    }
    GUI_WidenText(line + length, capacity - length, count);
    UiRedrawRequest = 1;
}

// ---- Sequence ---------------------------------------------------------------------------------

const CalProcStepSequence& Sequence() {
    // Only the 1-point method starts with a prompt step; every other method uses
    // TdlCalSequenceOther, which starts at the measure step.
    return TdlCalMethod == CAL_METHOD_ONE_POINT ? TdlCalSequence1Point : TdlCalSequenceOther;
}
std::uint32_t CurrentKey() {
    const std::int32_t step = CalStepIndex;
    // An index outside the sequence, such as after ShowFailure sets CAL_PROC_FAILURE_STEP, yields
    // key 0. Then OnTick, OPEN_SCREEN and measure refreshes treat the page as not a measure page.
    if (step < 0 || step >= static_cast<std::int32_t>(CAL_PROC_STEPS)) {
        return 0;
    }
    const CalProcRow row = Sequence().rows[step];
    // Sequence rows are one-based into TdlCalPageTable, and CAL_PROC_ROW_NONE yields key 0.
    return row == CAL_PROC_ROW_NONE ? 0 : TdlCalPageTable[row - 1].page_key;
}
std::uint32_t ShowStep(ScreenWidget* screen, std::int32_t step) {
    CAL_Page_ShowStep(screen, TdlCalPageTable, Sequence(), step);
    return 1;
}
// A page of the RESULT or SAVE row with text_id, drawn (the failure, save and error pages).
std::uint32_t ShowPage(ScreenWidget* screen, CalProcRow row, std::uint32_t text_id) {
    // Shows a page without moving CalStepIndex; callers set the index themselves.
    return CAL_Page_Show(screen, TdlCalPageTable[row - 1], text_id);
}
std::uint32_t ShowFailure(ScreenWidget* screen) {
    // Moves the index out of the sequence so later ticks stop polling. The page's children are
    // destroyed before the result page is built in the same screen.
    CalStepIndex = CAL_PROC_FAILURE_STEP;
    GUI_DestroyChildren(&screen->header);
    UI_ScreenTdlCal_BuildResult(
        screen, Process() ? CAL_TEXT_NOT_PERFORMED_BACKGROUND : TDL_CAL_TEXT_ABORTED);
    WIZARD_Draw(screen);
    return 1;
}
std::uint32_t SaveFailedText() {
    // Process and in-situ calibrations use the background variant of the save-failed text.
    return TdlCalMethod == CAL_METHOD_PROCESS || TdlCalMethod == CAL_METHOD_IN_SITU
               ? CAL_TEXT_SAVE_FAILED_BACKGROUND
               : CAL_TEXT_SAVE_FAILED;
}

// ---- Handler parts ----------------------------------------------------------------------------

std::uint32_t OnTick(ScreenWidget* screen) {
    // Polls only while the current step is a measure page. Each poll posts CALMEA and puts
    // EVT_CAL_MEASURE_REQUESTED, which HandleEvent turns into a refresh of the measured value and
    // deviation.
    if (CurrentKey() != CAL_PAGE_MEASURE) {
        return 1;
    }
    const std::uint32_t point = screen->value;
    if (point == CAL_TEXT_OUT_OF_LIMIT) {
        return 1;  // the continue prompt over the measure step
    }
    // While CalRunState is 2 or 3, the listed point values are not polled.
    const bool captured = CalRunState == 2 || CalRunState == 3;
    if (captured && (point == 6 || point == 7 || point == 22 || point == 23 || point == 24)) {
        return 1;
    }
    PostCommand(CAL_CMD_CALMEA);
    return PutEvent({EVT_CAL_MEASURE_REQUESTED, 0, 0, 0});
}

std::uint32_t OnSaveAnswer(ScreenWidget* screen, bool saved) {
    // Advances past the save step, stops the wait, and clears UiBusyFlag so SaveKey accepts
    // presses again. Text cases: saved with choice Calibrate gives "saved", saved with another
    // choice gives "adjusted" (background variants for process), and not saved gives
    // SaveFailedText.
    ++CalStepIndex;
    CAL_AnswerWait_Stop();
    UiBusyFlag = 0;
    std::uint32_t text = SaveFailedText();
    if (saved) {
        const bool calibrated = Get<std::uint8_t>(kCtxSaveChoice) == kChoiceCalibrate;
        text = Process() ? (calibrated ? CAL_TEXT_SAVED_BACKGROUND : TDL_CAL_TEXT_ADJUSTED_BG)
                         : (calibrated ? CAL_TEXT_SAVED : TDL_CAL_TEXT_ADJUSTED);
    }
    return ShowPage(screen, CAL_PROC_ROW_SAVE, text);
}

// The answer wait ran out: the failure page after a computation, "Unable to save." after a save.
std::uint32_t OnWaitExpired(ScreenWidget* screen, const AppEvent* event) {
    // CAL_AnswerWait_Expire is told whether the calibration runs in the background (process or in
    // situ). With show 0 the event goes to the default screen handler.
    const CalWaitOutcome outcome =
        CAL_AnswerWait_Expire(Process() || TdlCalMethod == CAL_METHOD_IN_SITU);
    if (outcome.show == 0) {
        return GUI_ScreenHandler(&screen->header, event);
    }
    UiBusyFlag = 0;
    // A save that got no answer moves past the save step, like the failure branch of OnSaveAnswer.
    if (outcome.is_save != 0) {
        ++CalStepIndex;
        return ShowPage(screen, CAL_PROC_ROW_SAVE, SaveFailedText());
    }
    // No answer to the computation: not performed, whatever the method.
    CalStepIndex = CAL_PROC_FAILURE_STEP;
    GUI_DestroyChildren(&screen->header);
    UI_ScreenTdlCal_BuildResult(screen, CAL_TEXT_NOT_PERFORMED_BACKGROUND);
    WIZARD_Draw(screen);
    return 1;
}

std::uint32_t OnBoardError(ScreenWidget* screen, const AppEvent& event) {
    // The board error page appears only when TakeBoardError returns true; otherwise the event is
    // consumed with 1.
    return cal_proc_page::TakeBoardError(event)
               ? ShowPage(screen, CAL_PROC_ROW_SAVE, CAL_TEXT_BOARD_ERROR)
               : 1;
}

// The gas selector and concentration unit of unit: {selector for Process, concentration unit};
// {0, 0} for a unit that is not a gas unit.
struct GasCodes {
    std::uint8_t selector;
    std::uint8_t concentration;
};
// Indexed by unit - 75. Unit 77 gives {2, 2}. A unit outside 75 to 78 gives {0, 0}, and callers
// skip the gas items when the selector is 0.
constexpr GasCodes kGasCodes[4] = {{2, 1}, {18, 1}, {2, 2}, {18, 2}};  // units 75-78
GasCodes GasCodesOf(std::uint8_t unit) {
    return unit >= 75 && unit <= 78 ? kGasCodes[unit - 75] : GasCodes{0, 0};
}
// Switch A is written before switch B, and the update job is requested after both, so the job
// sends both values.
void SendSensorSwitches(std::uint8_t channel) {
    Set(kSensorSwitchA, channel, std::uint8_t{0});
    Set(kSensorSwitchB, channel, std::uint8_t{1});
    APP_CHANNEL_RequestUpdateJob(channel);
}

}  // namespace

// ---- Tables -----------------------------------------------------------------------------------

const CalPageRow TdlCalPageTable[TDL_CAL_PAGE_ROWS] = {
    {CAL_PAGE_PROMPT, UI_ScreenTdlCal_BuildPrompt, UI_ScreenTdlCal_FillPrompt},
    {CAL_PAGE_MEASURE, UI_ScreenTdlCal_BuildMeasure, UI_ScreenTdlCal_FillMeasure},
    {CAL_PAGE_RESULT, UI_ScreenTdlCal_BuildResult, CAL_Page_FillNothing},
    {CAL_PAGE_SAVE, UI_ScreenTdlCal_BuildSave, UI_ScreenCalProcedure_FillSave},
};

namespace {
// Short aliases so each sequence row fits on one line.
constexpr CalProcRow PR = CAL_PROC_ROW_PROMPT;
constexpr CalProcRow ME = CAL_PROC_ROW_MEASURE;
constexpr CalProcRow RE = CAL_PROC_ROW_RESULT;
constexpr CalProcRow SA = CAL_PROC_ROW_SAVE;
constexpr CalProcRow NO = CAL_PROC_ROW_NONE;

// Pairs of {UI event, command}. A pair with ui_event 0 is a board command, which OnBack treats as
// a restart.
constexpr CalKeyAction kNone{0, 0};
constexpr CalKeyAction kStart{0, CAL_CMD_START};
constexpr CalKeyAction kStartMode1{0, CAL_CMD_START + 1};
constexpr CalKeyAction kDoCal{0, CAL_CMD_DOCAL};
constexpr CalKeyAction kRecord{0, CAL_CMD_RECORDPOINT};
constexpr CalKeyAction kAccept{EVT_CAL_COMPUTED, 0};
constexpr CalKeyAction kBack{EVT_WIZARD_BACK, 0};
}  // namespace

// rows and arguments are read at the same index: each step's page row and the value its page is
// built with. The entry holding CAL_TEXT_OUT_OF_LIMIT is the prompt that HandleEvent shows over a
// step without changing the index.
const CalProcStepSequence TdlCalSequence1Point = {
    {PR, ME, RE, SA, NO, NO, PR, NO, NO, RE},
    {TDL_CAL_TEXT_PROMPT, kPointFirst, 0, CAL_TEXT_SAVED, 0, 0, CAL_TEXT_OUT_OF_LIMIT, 0, 0, 0}};
const CalProcStepSequence TdlCalSequenceOther = {
    {ME, RE, SA, NO, NO, NO, PR, NO, NO, RE},
    {kPointFirst, 0, CAL_TEXT_SAVED_BACKGROUND, 0, 0, 0, CAL_TEXT_OUT_OF_LIMIT, 0, 0, 0}};

// One labelled row per method, read at the current step or, for the out-of-limit prompt, at
// CAL_PROC_OUT_OF_LIMIT_STEP. For 1-point, Next on the prompt posts START, and Next on the measure
// step posts DOCAL and arms the wait. A nullptr entry makes OnNext do nothing.
const CalKeyAction* const TdlCalNextTable[TDL_CAL_KEY_METHODS * TDL_CAL_NEXT_STEPS] = {
    &kStart, &kDoCal,  &kNone,       &kNone,  &kNone, nullptr, &kAccept,  // 1-Point
    &kStart, &kRecord, &kStartMode1, &kDoCal, &kNone, nullptr, &kAccept,  // 2-Point
    &kDoCal, &kDoCal,  &kNone,       &kNone,  &kNone, nullptr, &kAccept,  // Process
};
// kBack puts EVT_WIZARD_BACK, which shows the previous step. A command entry restarts the point;
// OnBack then lowers the index by 2. For example, 1-point at step 2 posts START, the index becomes
// 0, and the next EVT_CAL_STARTED shows step 1, the measure page.
const CalKeyAction* const TdlCalBackTable[TDL_CAL_KEY_METHODS * TDL_CAL_BACK_STEPS] = {
    &kBack, &kBack, &kStart,      &kStartMode1, &kStartMode1,  // 1-Point
    &kBack, &kBack, &kStart,      &kBack,       &kStartMode1,  // 2-Point
    &kBack, &kBack, &kStartMode1, &kStartMode1, &kStartMode1,  // Process
};

// ---- Screen -----------------------------------------------------------------------------------

ScreenWidget* UI_ScreenTdlCal_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // An out-of-range channel returns nullptr before any shared state is touched.
    const std::uint8_t channel = CalChannel;
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return nullptr;
    }
    CalStepIndex = 0;
    // Cleared again by OnCancel.
    CalActive[channel] = 1;
    // Every calibration may show the board error page once; no wait of an earlier one is left.
    CalCommErrorShown = 0;
    UiBusyFlag = 0;
    CAL_AnswerWait_Stop();
    // Must run before Unit() and the branches, because it loads TdlCalMethod, on which Process()
    // depends.
    UI_ScreenTdlCal_Init();
    const std::uint8_t unit = Unit();
    GUI_SetByteVariable(kVarWindowX, 80);
    GUI_SetByteVariable(kVarWindowY, 17);

    ScreenWidget* screen = nullptr;
    // Three openings. A non-process method starts on the prompt. A process run with CalRunState 2
    // (set by OnCapture) resumes on the measure page. Any other process run starts the capture
    // page, sets CalRunState 1 and posts START.
    if (!Process()) {
        screen = UI_ScreenTdlCal_OpenPrompt(opener);
    } else if (CalRunState == 2) {
        // Resumed before the page is filled, so that it shows the laboratory entry without Back.
        CalRunChannel = channel;
        CalRunState = 3;
        screen = UI_ScreenTdlCal_OpenMeasure(opener);
        // The EVT_CAL_STARTED put here meets the measure page at step 0 of TdlCalSequenceOther, so
        // HandleEvent only redraws it.
        PutEvent({EVT_CAL_STARTED, 0, 0, 0});
    } else {
        screen = UI_ScreenTdlCal_OpenCapture(opener, unit);
        CalRunState = 1;
        CalRunChannel = channel;
        PostCommand(CAL_CMD_START);
    }
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    return screen;
}

std::uint32_t UI_ScreenTdlCal_Init() {
    const std::uint8_t channel = CalChannel;
    // The method, the title texts and the shared sensor record are refreshed on every Build.
    TdlCalMethod = Get<std::uint8_t>(kCtxMethod);
    TdlCalTitleTexts[0] = UI_OptionList_TextOf(kOptionListMethods, TdlCalMethod);
    TdlCalTitleTexts[1] = UI_OptionList_TextOf(kOptionListSensorTypes, TDL_CAL_SENSOR_TYPE);
    TdlCalTitleTexts[2] = UI_OptionList_TextOf(UI_OPTION_LIST_CHANNELS, channel);
    // The shared record of the running sensor calibration: a sensor change ends it through the
    // procedure's end, which restores a TDL sensor.
    CalSensorType = TDL_CAL_SENSOR_TYPE;
    CalMethod = TdlCalMethod;
    // A process calibration hides the indicator and places no hold on the channel.
    if (Process()) {
        GUI_SetByteVariable(kVarIndicator, ITEM_STATE_HIDDEN);
        return 1;
    }
    wizard::HoldChannel(channel);
    return 1;
}

// Besides the title element, the joined text is copied into dynamic text kTitleText, which serves
// as the message box title on EVT_WAIT_TIMEOUT.
std::uint32_t UI_ScreenTdlCal_FillTitle(ElementWidget* title) {
    if (title == nullptr || title->text == nullptr) {
        return 1;
    }
    GUI_BuildTextPath(
        title->text, ITEM_TEXT_UNITS,
        {OrEmpty(TdlCalTitleTexts[2]), TEXT_ID_SEPARATOR, OrEmpty(TdlCalTitleTexts[1]),
         TEXT_ID_SEPARATOR, OrEmpty(TdlCalTitleTexts[0])});
    GUI_CopyText16(GUI_GetDynamicText(kTitleText), GUI_DYNAMIC_TEXT_UNITS, title->text);
    SetState(title, ITEM_STATE_SHOWN);
    return 1;
}

// The screen value TDL_CAL_TEXT_PROMPT is what FillPrompt shows as the message.
ScreenWidget* UI_ScreenTdlCal_OpenPrompt(ScreenWidget* opener) {
    ScreenWidget* screen = NewScreen(opener, PAGE_TDL_CAL_MESSAGE, TDL_CAL_TEXT_PROMPT);
    BeginPage(screen, PAGE_TDL_CAL_MESSAGE, TDL_CAL_TEXT_PROMPT);
    AddTitleAndIcon(screen);
    AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenTdlCal_OnCancel);
    AddItem(screen, WID_CAL_PROC_NEXT, UI_ScreenTdlCal_OnNext);
    AddElement(screen, WID_CAL_PROC_MESSAGE);
    ShowText(AddElement(screen, WID_CAL_PROC_NOTICE), TEXT_ID_EMPTY);
    SetState(AddElement(screen, WID_CAL_PROC_EXTRA), ITEM_STATE_HIDDEN);
    WIZARD_Refresh(screen);
    UI_ScreenTdlCal_FillPrompt(screen);
    return screen;
}

// The screen value carries the unit, while the page is begun with kPointFirst. Capture uses
// UI_ScreenTdlCal_OnCapture as its action key.
ScreenWidget* UI_ScreenTdlCal_OpenCapture(ScreenWidget* opener, std::uint32_t unit) {
    ScreenWidget* screen = NewScreen(opener, PAGE_CAL_PROC_MESSAGE, unit);
    BeginPage(screen, PAGE_CAL_PROC_MESSAGE, kPointFirst);
    cal_proc_page::AddCaptureChildren(screen, UI_ScreenTdlCal_FillTitle, UI_ScreenTdlCal_OnCancel,
                                      UI_ScreenTdlCal_OnCapture, ITEM_STATE_SHOWN);
    WIZARD_Refresh(screen);
    UI_ScreenTdlCal_FillCapture(screen);
    return screen;
}

// Used only for the resumed process run. Its Back key has no handler, and FillMeasure hides it
// because the value is kPointFirst and CalRunState is 3.
ScreenWidget* UI_ScreenTdlCal_OpenMeasure(ScreenWidget* opener) {
    ScreenWidget* screen = NewScreen(opener, PAGE_TDL_CAL_MEASURE, kPointFirst, NothingToInit);
    BeginPage(screen, PAGE_TDL_CAL_MEASURE, kPointFirst);
    AddTitleAndIcon(screen);
    SetState(FindElement(screen, WID_CAL_PROC_ICON), kIconFirstMeasure);
    for (std::uint32_t id : {WID_CAL_PROC_POINT_NAME, WID_CAL_PROC_REFERENCE_UNIT, 12479u,
                             WID_CAL_PROC_MEASURED_UNIT, WID_CAL_PROC_MEASURED}) {
        AddElement(screen, id);
    }
    AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenTdlCal_OnCancel, 1);
    AddItem(screen, WID_CAL_PROC_NEXT, UI_ScreenTdlCal_OnNext);
    AddItem(screen, WID_CAL_PROC_REFERENCE, UI_ScreenCalProcedure_OpenKeyboard, kPointFirst,
            UI_ScreenTdlCal_OnReferenceEntered);
    AddItem(screen, WID_CAL_PROC_BACK, nullptr);
    WIZARD_Refresh(screen);
    UI_ScreenTdlCal_FillMeasure(screen);
    return screen;
}

// ---- Handler ----------------------------------------------------------------------------------

std::uint32_t UI_ScreenTdlCal_HandleEvent(WidgetHeader* widget, const AppEvent* event) {
    ScreenWidget* screen = GUI_AsScreen(widget);
    // Taken from the step before any case changes CalStepIndex.
    const std::uint32_t key = CurrentKey();
    switch (event->code) {
        case EVT_TICK:
            return OnTick(screen);
        case EVT_OPEN_SCREEN:
            // On a measure page the open event is consumed without the default handling.
            return key == CAL_PAGE_MEASURE ? 1 : GUI_ScreenHandler(widget, event);
        case EVT_WIZARD_NEXT:
        case EVT_CAL_STARTED:
            // A start that arrives while the current step is already a measure page only redraws
            // it. Any other start, and every WIZARD_NEXT, shows the next step.
            if (CalStepIndex >= 0 && key == CAL_PAGE_MEASURE && event->code == EVT_CAL_STARTED) {
                WIZARD_Draw(screen);
                return 1;
            }
            return ShowStep(screen, CalStepIndex + 1);
        case EVT_WIZARD_BACK:
            return ShowStep(screen, CalStepIndex - 1);
        case EVT_CAL_COMPUTED:
            CAL_AnswerWait_Stop();
            return ShowStep(screen, CalStepIndex + 1);
        case EVT_CAL_NOT_PERFORMED:
            CAL_AnswerWait_Stop();
            // argument3 selects the case. 0 offers the out-of-limit continue prompt, and any other
            // value shows the failure page.
            if (event->argument3 == 0) {
                // "Cal out of limit , continue?" over the current step, whose index stays.
                const CalProcStepSequence& s = Sequence();
                ShowPage(screen, s.rows[CAL_PROC_OUT_OF_LIMIT_STEP],
                         s.arguments[CAL_PROC_OUT_OF_LIMIT_STEP]);
                return 1;
            }
            return ShowFailure(screen);
        case EVT_CAL_POINT_FAILED:
            CAL_AnswerWait_Stop();
            return ShowFailure(screen);
        case EVT_CAL_POINT_RECORDED:
            // A recorded point sends a process calibration back to the home menu with argument 4;
            // other methods go to the next step.
            if (Process()) {
                return PutEvent({EVT_BACK, SCREEN_HOME_MENU, 4, 0});
            }
            return ShowStep(screen, CalStepIndex + 1);
        case EVT_CAL_SAVED:
        case EVT_CAL_SAVE_FAILED:
            return OnSaveAnswer(screen, event->code == EVT_CAL_SAVED);
        case EVT_BOARD_COMM_ERROR:
            return OnBoardError(screen, *event);
        case EVT_WAIT_TIMEOUT:
            // A wait that an answer ended in the meantime shows nothing.
            if (CAL_AnswerWait_Pending() != 0) {
                UI_MessageBox_Show(kTitleText);
            }
            return 1;
        case EVT_TIMER2_TIMEOUT:
            return OnWaitExpired(screen, event);
        case EVT_CAL_MEASURE_REQUESTED: {
            // Ignored unless the current step is still a measure page, so a late refresh does not
            // write into another page.
            if (key != CAL_PAGE_MEASURE) {
                return 1;
            }
            const std::uint32_t shown = UI_ScreenTdlCal_ShowMeasured(screen);
            const std::uint32_t deviation = UI_ScreenTdlCal_ShowDeviation(screen);
            UiRedrawRequest = 1;
            return shown & deviation;
        }
        default:
            return GUI_ScreenHandler(widget, event);
    }
}

// ---- Pages ------------------------------------------------------------------------------------

std::uint32_t UI_ScreenTdlCal_BuildPrompt(ScreenWidget* screen, std::uint32_t text_id) {
    // The Next key gets text_id as its value. OnNext compares that value with
    // CAL_TEXT_OUT_OF_LIMIT to tell the continue prompt from an ordinary prompt.
    BeginPage(screen, PAGE_TDL_CAL_MESSAGE, text_id);
    AddTitleAndIcon(screen);
    AddElement(screen, WID_CAL_PROC_MESSAGE);
    ShowText(AddElement(screen, WID_CAL_PROC_NOTICE), TEXT_ID_EMPTY);
    AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenTdlCal_OnCancel);
    AddItem(screen, WID_CAL_PROC_NEXT, UI_ScreenTdlCal_OnNext, text_id);
    WIZARD_Refresh(screen);
    return 1;
}

std::uint32_t UI_ScreenTdlCal_FillPrompt(ScreenWidget* screen) {
    SetState(FindElement(screen, WID_CAL_PROC_ICON), kIconMessage);
    Label(screen, WID_CAL_PROC_CANCEL, TEXT_ID_WIZARD_CANCEL);
    Label(screen, WID_CAL_PROC_NEXT, TEXT_ID_NEXT);
    ShowText(FindElement(screen, WID_CAL_PROC_MESSAGE),
             OrEmpty(static_cast<std::uint16_t>(screen->value)));
    // Only a prompt with value 248 also gets a Back label.
    if (screen->value == 248) {
        Label(screen, WID_CAL_PROC_BACK, TEXT_ID_BACK);
    }
    return 1;
}

std::uint32_t UI_ScreenTdlCal_BuildMeasure(ScreenWidget* screen, std::uint32_t point) {
    // Builds the children only; FillMeasure sets the texts, limits and values.
    BeginPage(screen, PAGE_TDL_CAL_MEASURE, point);
    screen->full_screen = 0;
    AddTitleAndIcon(screen);
    SetState(FindElement(screen, WID_CAL_PROC_ICON), kIconMessage);
    AddElement(screen, WID_CAL_PROC_REFERENCE_UNIT);
    AddElement(screen, WID_CAL_PROC_MEASURED_UNIT);
    AddItem(screen, WID_CAL_PROC_REFERENCE, UI_ScreenCalProcedure_OpenKeyboard, point,
            UI_ScreenTdlCal_OnReferenceEntered);
    AddElement(screen, WID_CAL_PROC_MEASURED);
    AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenTdlCal_OnCancel);
    AddItem(screen, WID_CAL_PROC_NEXT, UI_ScreenTdlCal_OnNext);
    AddItem(screen, WID_CAL_PROC_BACK, UI_ScreenTdlCal_OnBack);
    WIZARD_Refresh(screen);
    return 1;
}

std::uint32_t UI_ScreenTdlCal_FillMeasure(ScreenWidget* screen) {
    const std::uint8_t unit = Unit();
    // 1-3: texts and keys.
    const std::uint16_t unit_name =
        OrEmpty(UI_OptionList_TextOf(UI_OPTION_LIST_CAL_UNIT_SYMBOLS, unit));
    ShowText(FindElement(screen, WID_CAL_PROC_REFERENCE_UNIT), unit_name);
    ShowText(FindElement(screen, WID_CAL_PROC_MEASURED_UNIT), unit_name);
    Label(screen, WID_CAL_PROC_CANCEL, TEXT_ID_WIZARD_CANCEL);
    Label(screen, WID_CAL_PROC_BACK, TEXT_ID_BACK);
    Label(screen, WID_CAL_PROC_NEXT, TEXT_ID_NEXT);
    // Hides Back on the first measure page of a resumed process run.
    if (screen->value == kPointFirst && CalRunState == 3) {
        SetState(FindItem(screen, WID_CAL_PROC_BACK), ITEM_STATE_HIDDEN);
    }
    MenuItemWidget* key = FindItem(screen, WID_CAL_PROC_REFERENCE);
    SetState(key, ITEM_STATE_SHOWN);
    if (key != nullptr && key->flag != nullptr) {
        *key->flag = 0;
    }
    // Writes the template, since this page may not have the extra element as a child.
    SetTemplateState(WID_CAL_PROC_EXTRA, ITEM_STATE_SHOWN);
    // 4-5: the reference into the limits of the gas unit, stored back.
    KeyboardRequest& request = CalPointKeyboardRequest;
    // Only the gas units set bounds. Other units keep whatever bounds the shared request already
    // held when the reference is clamped below.
    if (unit == 75 || unit == 76) {
        request.minimum = 0.0;
        request.maximum = kPpmMaximum;
    } else if (unit == 77 || unit == 78) {
        request.minimum = 0.0;
        request.maximum = kPercentMaximum;
    }
    const float reference = CalClampReference(
        Get<float>(kCtxReference),
        {static_cast<float>(request.minimum), static_cast<float>(request.maximum)});
    // Stored back so the key text, the deviation and a later Next all use the clamped value.
    Set(kCtxReference, 0, reference);
    // 6: the deviation, where no stability check decides the point.
    if (Process() || Get<std::uint8_t>(kCtxStable) == kNoStabilityCheck) {
        Set(kCtxReferenceUsed, 0, reference);
        // Cleared before the read that passes it to CHEM_PercentDeviation.
        Set(kCtxDeviationInput, 0, std::uint8_t{0});
        float deviation = 0.0f;  // stays 0 when the deviation cannot be computed
        std::uint8_t deviation_class = 0;
        CHEM_PercentDeviation(Get<std::uint8_t>(kCtxMeasuredStatus),
                              Get<std::uint8_t>(kCtxDeviationInput), Get<float>(kCtxMeasured),
                              Get<float>(kCtxReferenceUsed), &deviation, &deviation_class);
        Set(kCtxDeviation, 0, deviation);
        Set(kCtxDeviationClass, 0, deviation_class);
    }
    // 7: the reference key's text.
    char text[32];
    NumberText(CAL_DECIMALS_REFERENCE, reference, CAL_DECIMALS_REFERENCE.start, text, sizeof text);
    if (key != nullptr && key->text != nullptr) {
        GUI_WidenText(key->text, ITEM_TEXT_UNITS, text);
        UiRedrawRequest = 1;
    }
    // 8: the keyboard offers no prefix for the gas units.
    request.prefix = UI_KEYBOARD_NO_PREFIX;
    request.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    // The keyboard's unit kinds come from CalAutoRangeKinds for this unit.
    request.unit = CalAutoRangeKinds(unit);
    // 9.
    const std::uint32_t shown = UI_ScreenTdlCal_ShowMeasured(screen);
    const std::uint32_t deviation = UI_ScreenTdlCal_ShowDeviation(screen);
    return shown == 1 && deviation == 1 ? 1 : 0;
}

std::uint32_t UI_ScreenTdlCal_ShowMeasured(ScreenWidget* screen) {
    // Returns 1 on every path, including when the element or its text buffer is missing.
    ElementWidget* element = FindElement(screen, WID_CAL_PROC_MEASURED);
    if (element == nullptr || element->text == nullptr) {
        return 1;
    }
    const std::uint8_t unit = Unit();
    const std::uint8_t status = Get<std::uint8_t>(kCtxMeasuredStatus);
    float v = Get<float>(kCtxMeasured, CalChannel);
    // A nonzero measured status replaces the value with its placeholder text whatever the unit.
    if (status != 0) {
        GUI_PlaceholderText(status, element->text, ITEM_TEXT_UNITS);
        SetState(element, ITEM_STATE_SHOWN);
        return 1;
    }
    if (unit == 27 || unit == 28) {
        // Auto-ranged conductivity units: the scaled value, the prefix is not shown here.
        CalMeasuredText(unit, status, v, element->text, ITEM_TEXT_UNITS, nullptr);
        SetState(element, ITEM_STATE_SHOWN);
        return 1;
    }
    // These two units are scaled by 1000 before display; for example, 0.0125 shows as 12.5.
    if (unit == 6 || unit == 8) {
        v *= 1000.0f;
    }
    // Capped at the unit's decimals from CalUnitDecimals.
    ValueCell(element, v, CalUnitDecimals(unit));
    return 1;
}

std::uint32_t UI_ScreenTdlCal_ShowDeviation(ScreenWidget* screen) {
    // Cases: stable shows the deviation and enables Next only when in range. With no stability
    // check it does the same, but only on the measure layout. Any other state shows "[n]" while
    // points are being collected, or the deviation otherwise, and keeps Next disabled. For
    // example, a state of 0 with 3 points collected shows "[3]".
    const std::uint8_t st = Process() ? kNoStabilityCheck : Get<std::uint8_t>(kCtxStable);
    const bool in_range = Get<std::uint8_t>(kCtxDeviationClass) == 0;
    if (st == kNoStabilityCheck || st == kStable) {
        if (st == kStable || screen->layout == PAGE_TDL_CAL_MEASURE) {
            DeviationLine(in_range);
            SendToNext(screen, in_range ? EVT_ENABLE : EVT_DISABLE);
        }
    } else {
        const std::uint8_t collected = Get<std::uint8_t>(kSensorCollected, CalChannel);
        if (collected != 0) {
            CollectingLine(collected);
        } else {
            DeviationLine(in_range);
        }
        SendToNext(screen, EVT_DISABLE);
    }
    // Refreshes the soft keys so the Next enable state just sent shows at once.
    if (SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(screen)) {
        UI_SoftKey_Refresh(bar);
    }
    return 1;
}

std::uint32_t UI_ScreenTdlCal_BuildResult(ScreenWidget* screen, std::uint32_t text_id) {
    // The two failure texts get the message layout with a single Exit key whose value is 4. An
    // aborted calibration also shows the repeat notice.
    const bool failure =
        text_id == CAL_TEXT_NOT_PERFORMED_BACKGROUND || text_id == TDL_CAL_TEXT_ABORTED;
    BeginPage(screen, failure ? PAGE_TDL_CAL_MESSAGE : PAGE_TDL_CAL_RESULT, text_id);
    ElementWidget* title = AddTitleAndIcon(screen);
    SetState(FindElement(screen, WID_CAL_PROC_ICON), kIconMessage);
    if (failure) {
        UI_ScreenTdlCal_FillTitle(title);
        ShowText(AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenTdlCal_OnCancel, 4), TEXT_ID_EXIT);
        ShowText(AddElement(screen, WID_CAL_PROC_MESSAGE), static_cast<std::uint16_t>(text_id));
        ShowText(AddElement(screen, WID_CAL_PROC_NOTICE),
                 text_id == TDL_CAL_TEXT_ABORTED ? static_cast<std::uint16_t>(TDL_CAL_TEXT_REPEAT)
                                                 : TEXT_ID_EMPTY);
        WIZARD_Refresh(screen);
        return 1;
    }
    // The reference the deviation was computed with, and the measured value.
    const float first = Get<float>(kCtxReferenceUsed);
    const float second = Get<float>(kCtxMeasured);
    Set(kCtxResultFirst, 0, first);
    Set(kCtxResultSecond, 0, second);
    const std::uint16_t unit_name =
        OrEmpty(UI_OptionList_TextOf(UI_OPTION_LIST_CAL_UNIT_SYMBOLS, Unit()));
    ElementWidget* first_cell = AddElement(screen, WID_CAL_PROC_REFERENCE_PREFIX);
    ShowText(AddElement(screen, WID_CAL_PROC_REFERENCE_UNIT), unit_name);
    ElementWidget* second_cell = AddElement(screen, WID_CAL_PROC_MEASURED_PREFIX);
    ShowText(AddElement(screen, WID_CAL_PROC_MEASURED_UNIT), unit_name);
    char text[32];
    // The reference is printed as a plain number, while the measured cell goes through ValueCell
    // and may show a placeholder.
    NumberText(CAL_DECIMALS_MEASURED, first, CAL_DECIMALS_MEASURED.start, text, sizeof text);
    if (first_cell != nullptr && first_cell->text != nullptr) {
        GUI_WidenText(first_cell->text, ITEM_TEXT_UNITS, text);
        SetState(first_cell, ITEM_STATE_SHOWN);
    }
    ValueCell(second_cell, second, CAL_DECIMALS_MEASURED.start);
    // The result page always shows the numeric deviation line, never the out-of-range text.
    DeviationLine(true);
    // Adjust and Calibrate both go through SaveKey, which posts SAVECAL with the matching choice.
    ShowText(AddItem(screen, WID_CAL_PROC_ADJUST, UI_ScreenTdlCal_OnAdjust), TEXT_ID_WIZARD_ADJUST);
    ShowText(AddItem(screen, WID_CAL_PROC_CALIBRATE, UI_ScreenTdlCal_OnCalibrate),
             TEXT_ID_WIZARD_CALIBRATE);
    ShowText(AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenTdlCal_OnCancel, 2),
             TEXT_ID_WIZARD_CANCEL);
    ShowText(AddItem(screen, WID_CAL_PROC_BACK, UI_ScreenTdlCal_OnBack), TEXT_ID_BACK);
    WIZARD_Refresh(screen);
    return 1;
}

std::uint32_t UI_ScreenTdlCal_BuildSave(ScreenWidget* screen, std::uint32_t text_id) {
    // Its cancel key carries value 3, and the message element is filled later through
    // UI_ScreenCalProcedure_FillSave.
    BeginPage(screen, PAGE_TDL_CAL_MESSAGE, text_id);
    AddTitleAndIcon(screen);
    AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenTdlCal_OnCancel, 3);
    AddElement(screen, WID_CAL_PROC_MESSAGE);
    SetState(AddElement(screen, WID_CAL_PROC_EXTRA), ITEM_STATE_HIDDEN);
    WIZARD_Refresh(screen);
    return 1;
}

std::uint32_t UI_ScreenTdlCal_OnReferenceEntered(WidgetHeader* widget, const AppEvent* event) {
    // Events other than a set value get the default item handling.
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    ScreenWidget* screen = ScreenOf(item);
    if (item->text == nullptr || screen == nullptr) {
        return 1;
    }
    // The entry from the keyboard's buffer into the key's own, narrowed to characters.
    const char16_t* entry =
        CalPointKeyboardRequest.value != nullptr ? CalPointKeyboardRequest.value : item->text;
    char narrow[ITEM_TEXT_UNITS] = {};
    // The narrow buffer starts zeroed, and the loop stops one short of its end, so the copy always
    // ends with 0. Characters at or above 0x80 become '?'.
    for (std::size_t k = 0; k + 1 < std::size(narrow) && entry[k] != u'\0'; ++k) {
        narrow[k] = entry[k] < 0x80 ? static_cast<char>(entry[k]) : '?';
    }
    GUI_WidenText(item->text, ITEM_TEXT_UNITS, narrow);
    const std::uint8_t prefix = UiVar_keyboard_prefix;
    // Saves the prefix chosen on the keyboard in page variable 133.
    GUI_SetByteVariable(kVarReferencePrefix, prefix);
    double number = 0.0;
    // When the text parses, the reference becomes the number times the prefix factor; with a
    // factor of 1, "12.5" stores 12.5. When it does not parse, the stored reference is left
    // unchanged.
    if (WIZARD_ReadNumber(item->text, &number)) {
        Set(kCtxReference, 0, static_cast<float>(number * CalPrefixFactor(prefix)));
        CAL_TakeEnteredReference(CalChannel);  // a Next at once must use it too
    }
    // The refill clamps the reference to the unit's bounds, recomputes the deviation where no
    // stability check applies, and rewrites the key text.
    UI_ScreenTdlCal_FillMeasure(screen);
    WIZARD_Draw(screen);
    return 1;
}

std::uint32_t UI_ScreenTdlCal_FillCapture(ScreenWidget* screen) {
    // Ends the channel's hold at once when the capture page is filled.
    wizard::EndHoldNow(CalChannel);
    SetState(FindElement(screen, WID_CAL_PROC_ICON), kIconCapture);
    Label(screen, WID_CAL_PROC_CANCEL, TEXT_ID_WIZARD_CANCEL);
    ShowText(FindElement(screen, WID_CAL_PROC_MESSAGE), TEXT_ID_CAL_PROC_CAPTURE);
    ShowText(FindElement(screen, WID_CAL_PROC_MEASURED_PREFIX),
             OrEmpty(UI_OptionList_TextOf(UI_OPTION_LIST_PREFIXES, UI_KEYBOARD_NO_PREFIX)));
    ShowText(FindElement(screen, WID_CAL_PROC_MEASURED_UNIT),
             OrEmpty(UI_OptionList_TextOf(UI_OPTION_LIST_CAL_UNIT_SYMBOLS, Unit())));
    return 1;
}

// ---- Keys -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenTdlCal_OnNext(MenuItemWidget* item) {
    // The out-of-limit prompt is recognised by its Next key's value, which BuildPrompt set to the
    // page's text id; the table is then read at CAL_PROC_OUT_OF_LIMIT_STEP.
    const bool continue_prompt = item != nullptr && item->value == CAL_TEXT_OUT_OF_LIMIT;
    const CalKeyAction* pair =
        CAL_KeyPairAt(TdlCalNextTable, TDL_CAL_KEY_METHODS, TDL_CAL_NEXT_STEPS, TdlCalMethod,
                      continue_prompt ? CAL_PROC_OUT_OF_LIMIT_STEP : CalStepIndex);
    return pair != nullptr ? SendPair(*pair) : 1;
}

std::uint32_t UI_ScreenTdlCal_OnBack(MenuItemWidget* /*item*/) {
    // A null pair leaves everything unchanged.
    const CalKeyAction* pair = CAL_KeyPairAt(TdlCalBackTable, TDL_CAL_KEY_METHODS,
                                             TDL_CAL_BACK_STEPS, TdlCalMethod, CalStepIndex);
    if (pair == nullptr) {
        return 1;
    }
    const std::uint32_t result = SendPair(*pair);
    // A command pair restarts the point. Lowering the index by 2 makes the restart's
    // EVT_CAL_STARTED, which shows index + 1, land one step before the one Back was pressed on.
    if (pair->ui_event == 0) {
        CalStepIndex -= 2;  // the restart's EVT_CAL_STARTED opens the measure page
    }
    return result;
}

// The order is: release the channel, restore the sensor with flag 1, stop any wait, go back, then
// post LEAVE. Whatever the save choice, the run state is reset to 0.
std::uint32_t UI_ScreenTdlCal_OnCancel(MenuItemWidget* item) {
    const std::uint8_t channel = CalChannel;
    wizard::ReleaseChannel(channel);
    UI_ScreenTdlCal_RestoreSensor(1, channel, TdlCalMethod);
    CAL_AnswerWait_Stop();
    GUI_PostBack(item);
    const std::uint32_t result = PostCommand(CAL_CMD_LEAVE);
    CalRunState = 0;
    // CalActive is cleared only for a channel index inside the array.
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        CalActive[channel] = 0;
    }
    return result;
}

namespace {
std::uint32_t SaveKey(std::uint8_t choice) {
    // Blocks a second save press until OnSaveAnswer or OnWaitExpired clears UiBusyFlag.
    if (UiBusyFlag != 0) {
        return 1;
    }
    // The choice is stored before SAVECAL is posted, so the save and OnSaveAnswer both see it.
    Set(kCtxSaveChoice, 0, choice);
    const std::uint32_t result = PostCommand(CAL_CMD_SAVECAL);
    UiBusyFlag = 1;
    CAL_AnswerWait_Arm(CAL_CMD_SAVECAL);
    return result;
}
}  // namespace

std::uint32_t UI_ScreenTdlCal_OnAdjust(MenuItemWidget* /*item*/) {
    return SaveKey(kChoiceAdjust);
}

std::uint32_t UI_ScreenTdlCal_OnCalibrate(MenuItemWidget* /*item*/) {
    return SaveKey(kChoiceCalibrate);
}

std::uint32_t UI_ScreenTdlCal_OnCapture(MenuItemWidget* /*item*/) {
    const std::uint8_t channel = CalChannel;
    // CalRunState 2 makes the next Build of a process calibration resume on the measure page
    // instead of capturing again.
    const std::uint32_t result = PostCommand(CAL_CMD_RECORDPOINT);
    CalRunState = 2;
    CalRunChannel = channel;
    Set(kCtxSaveChoice, 0, kChoiceCaptured);
    // The gas items are written only for units 75 to 78, and then before the sensor switches are
    // sent.
    const GasCodes codes = GasCodesOf(Unit());
    if (codes.selector != 0) {
        Set(kCtxConcentrationUnit, 0, codes.concentration);
        Set(kCtxGasSelector, 0, codes.selector);
    }
    SendSensorSwitches(channel);
    return result;
}

void UI_ScreenTdlCal_RestoreSensor(std::uint8_t flag, std::uint8_t channel, std::uint8_t method) {
    // The timer stop and the running flag reset happen on every call, before the flag and choice
    // tests.
    APP_TIMER_Stop(CAL_CO2_TIME_LIMIT_SLOT);
    Set(kSensorCalRunning, channel, std::uint8_t{0});
    const std::uint8_t choice = Get<std::uint8_t>(kCtxSaveChoice);
    // Only with a nonzero flag and a save choice of 1 or 2 is the calibration marked abandoned and
    // the sensor switched back.
    if (flag == 0 || (choice != 1 && choice != 2)) {
        return;
    }
    Set(kCtxSaveChoice, 0, kChoiceAbandoned);
    const GasCodes codes = GasCodesOf(Unit());
    if (codes.selector != 0) {
        Set(kCtxConcentrationUnit, 0, codes.concentration);
        // The foreground selector is the one above the background one.
        Set(kCtxGasSelector, 0,
            static_cast<std::uint8_t>(codes.selector + (method == CAL_METHOD_PROCESS ? 0 : 1)));
    }
    SendSensorSwitches(channel);
}

std::uint8_t UI_ScreenTdlCal_Decimals(const CalDecimalsRule& rule, float value) {
    if (value == 0.0f) {
        value = 0.0f;  // -0 counts as 0
    }
    // For negative values of magnitude at least 1e-12, one decimal is dropped when any remain. If
    // the rule gives 2 for -3.5, then 1 is used.
    std::uint8_t decimals = CalDecimalsByMagnitude(rule, value);
    if (value < 0.0f && std::fabs(value) >= 1e-12f && decimals > 0) {
        --decimals;
    }
    return decimals;
}

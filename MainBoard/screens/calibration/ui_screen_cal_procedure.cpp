/*
 * Runs the step-by-step calibration wizard for one channel on a single screen, whose children are
 * rebuilt for every step. Build first checks that the configured sensor type, method and unit have
 * a step sequence. It then resets the shared state (active flag, step index, busy flag), takes the
 * calibration hold and icon through Init, and opens a prompt, measure or capture page. From then
 * on, CalStepIndex indexes the sequence, and each step's row in CalProcPageTable supplies the
 * build and fill functions that ShowStep runs. Keys post commands and UI events to the engine,
 * whose answers, ticks and timer expiries return through HandleEvent to advance the index; Cancel
 * and EndOnSensorChange undo the hold, icon and CO2 state and clear the channel's active flag.
 */
#include "ui_screen_cal_procedure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "app_channel_sensor.h"
#include "app_data.h"
#include "app_hold.h"
#include "app_queue.h"
#include "app_timer.h"
#include "app_topology.h"
#include "cal_answer_wait.h"
#include "cal_context.h"
#include "cal_number.h"
#include "cal_proc_page.h"
#include "cal_proc_sequence.h"
#include "cal_result.h"
#include "cal_setup.h"
#include "cal_state.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_icon.h"
#include "gui_softkey.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_key_links.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_parts.h"
#include "ui_screen_tdl_cal.h"
#include "ui_text_helpers.h"
#include "wizard_pattern.h"

namespace {

// Texts.
constexpr std::uint16_t kTitleText = 0xFFFE;

// Option lists that give Init the title's sensor-type and method words through PrefixWord.
constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint8_t kOptionListMethods = 9;

// Message-box icon states.
constexpr std::uint8_t kIconMessage = 5;
// FillCapture sets the capture icon state. OpenMeasure sets kIconFirstMeasure on the first measure
// page, while later measure pages, prompts and result pages use kIconMessage.
constexpr std::uint8_t kIconCapture = 6;
constexpr std::uint8_t kIconFirstMeasure = 9;
// States of the extra element 12427.
constexpr std::uint8_t kExtraShown = 0;
// TemplateState reads this state from the element's template rather than from a widget, and Init
// resets the template to hidden at the start of each run.
constexpr std::uint8_t kExtraActive = 1;  // polarization wait, or buffers recognised

// PromptTick counts this down by one per EVT_TICK, and posts CAL_CMD_START once the count is zero.
constexpr std::uint32_t kPolarizationSeconds = 120;
// EndHoldAndIcon waits this long before the channel's release callback runs, or
// kHoldReleasePolarizedSeconds when NeedsPolarization reports the sensor was moved to the
// calibration voltage.
constexpr std::uint32_t kHoldReleaseSeconds = 20;
constexpr std::uint32_t kHoldReleasePolarizedSeconds = 120;
// FillMeasure starts this timer for each optical O2 point, and CheckStability lets a stable
// optical O2 point advance only once TimerRanOut reports it has run out.
constexpr std::uint32_t kOptO2MinSeconds = 20;
// FillMeasure starts this limit for CO2 hi points outside the process method. Co2ReadyStep and
// CheckStability stop it once the sensor is ready; if it runs out first, Co2TimeLimitCheck ends
// the point as not performed.
constexpr std::uint32_t kCo2TimeLimitSeconds = 300;
// CalStabilityDots cycles 0..5, so at most five dots are written and the sixth byte stays zero as
// the terminator.
constexpr std::uint8_t kStabilityDotFrames = 6;  // 0-5

// Calibration-context items (channel argument 0).
constexpr DataItemId CtxB(std::uint16_t n) {
    // Byte-typed item n of the calibration-context block; the U16 and float items below use
    // APP_DATA_ItemId directly with their own type.
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n);
}
constexpr DataItemId kCtxStability = CtxB(0x00);
constexpr DataItemId kCtxMethod = CtxB(0x03);
constexpr DataItemId kCtxUnit = CtxB(0x06);
constexpr DataItemId kCtxSaveChoice = CtxB(0x0B);
// Init reads this for the title's adjust word, NeedsPolarization requires 0, and ReferenceLimits
// passes whether it is 1.
constexpr DataItemId kCtxAdjust = CtxB(0x0E);  // 0 slope, 1 offset
// StableState returns this byte when a stability check applies, and CheckStability treats 1 as
// stable.
constexpr DataItemId kCtxStable = CtxB(0x0F);
// OnCapture writes 2; when a save choice of 1 or 2 is pending, EndCo2 writes 2 for the process
// method and 3 otherwise.
constexpr DataItemId kCtxCo2Phase = CtxB(0x11);
// A nonzero value, together with unit 1, makes the reference a recognised buffer, shown as plain
// text instead of an entry key.
constexpr DataItemId kCtxBufferTable = CtxB(0x14);
// BufferState returns this for pH-class types while the extra element is active, and
// CheckStability treats 0 as recognised.
constexpr DataItemId kCtxBufferResult = CtxB(0x15);
// WriteTimeLimit writes the engine's cycle limit here after each Next or Back command that has
// one.
constexpr DataItemId kCtxTimeLimit = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_U16, 0x04);
// ReferenceItem picks the ORP reference for ORP units and this one for all others.
constexpr DataItemId kCtxReference = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 0x06);
constexpr DataItemId kCtxOrpReference = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 0x08);
// An ozone sensor's own slope limits (x 0.001 gives the reference's unit).
constexpr DataItemId kSensorOzoneSlopeMin = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 0x25);
constexpr DataItemId kSensorOzoneSlopeMax = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 0x27);
// Channel items.
constexpr DataItemId kSensorOptO2Mode = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 0x11);
// Tested against kCo2NotReady by Co2NotReady.
constexpr DataItemId kSensorStatus = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 0x08);
// OnNotPerformed counts an optical O2 point as out of its limits when any bit of mask 0x1E is set.
constexpr DataItemId kSensorOptO2Limits = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x17);
// CheckStability sets this to 1 when it posts CAL_CMD_DOCAL for CO2 hi, and EndCo2 clears it.
constexpr DataItemId kSensorCo2Running = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x1D);
// FillPrompt subtracts this measured polarization from the configured calibration polarization to
// get the delta it writes.
constexpr DataItemId kSensorPolarization = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 0x2F);
constexpr DataItemId kSensorPolarizationDelta =
    APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 0x30);
constexpr DataItemId kSensorOzonePolarizationDelta =
    APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 0x3C);
// FillPrompt writes the calibration polarization here only for analog channels; digital channels
// get an update job instead.
constexpr DataItemId kSensorPolarizationSet = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 0x08);
// EndHoldAndIcon maps this configured mode (1, 2, other) to the optical O2 mode it restores when
// the procedure ends.
constexpr DataItemId kConfigOptO2Mode = APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 0x21);
constexpr DataItemId kConfigMeasurePolarization =
    APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 0x22);
// NeedsPolarization compares this with kConfigMeasurePolarization; FillPrompt uses it, or the
// ozone variant, as the target voltage.
constexpr DataItemId kConfigCalPolarization = APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 0x29);
constexpr DataItemId kConfigOzoneCalPolarization =
    APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 0x2D);

// Sensor status bit: a CO2 hi sensor is not yet ready for the point.
constexpr std::uint16_t kCo2NotReady = 0x02;

// Texts of prompts that also carry the Back key.
constexpr std::uint32_t kPromptsWithBack[] = {248, 257, 259, 261, 330};

// The title's words, taken by the initialisation.
struct TitleWords {
    // FillTitle joins these words with separators. adjust stays TEXT_ID_EMPTY when the method
    // offers no adjust choice, which shortens the title to five words.
    std::uint16_t channel;
    std::uint16_t type;
    std::uint16_t method;
    std::uint16_t adjust;
};
// Init fills this before any page is built, because every page's title is filled from it through
// FillTitle.
TitleWords g_title{};

using wizard::Get;
using wizard::Set;

// Linear search; an empty list gives false.
bool IsOneOf(std::uint32_t value, std::initializer_list<std::uint32_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}
// Read from the context on every call, so a change there shows up at the next call without any
// cache.
std::uint8_t Unit() {
    return Get<std::uint8_t>(kCtxUnit);
}
// Depends on CalChannel, so it follows the channel of the running calibration.
bool Digital() {
    return CAL_IsDigitalChannel(CalChannel);
}
// Init names units 3 and 4 temperature. On an analog channel, such a calibration starts with the
// first-solution prompt, and NeedsPolarization returns 0 for it.
bool TemperatureOnAnalog(std::uint8_t unit) {
    return !Digital() && (unit == 3 || unit == 4);
}
// These units select the ORP reference item, open the measure page at once in Build, and turn off
// the stability check.
bool OrpUnit(std::uint8_t unit) {
    return unit == 2 || unit == 29;
}
// In these methods, Build opens a capture or measure page instead of a prompt, Init takes no hold
// or icon, and failure and save pages use their background texts.
bool Background() {
    return CalMethod == CAL_METHOD_PROCESS || CalMethod == CAL_METHOD_IN_SITU;
}
// One bit per channel: channel 0 gives 0x01 and channel 1 gives 0x02; the shift fits the byte only
// for channels below 8.
std::uint8_t HoldMask(std::uint8_t channel) {
    return static_cast<std::uint8_t>(1u << channel);
}

// ---- Posting ----------------------------------------------------------------------------------

using cal_proc_page::PostCommand;
using cal_proc_page::PutEvent;
// Writes the engine's limit of measurement cycles that goes with a start command.
void WriteTimeLimit(std::uint32_t command) {
    // A zero limit leaves the context item as it was.
    const std::uint16_t limit = CAL_Proc_TimeLimit(CalSensorType, command);
    if (limit != 0) {
        Set(kCtxTimeLimit, 0, limit);
    }
}
// Puts the pair's UI event and posts its command. Result: the last put's, or 1.
std::uint32_t SendPair(const CalKeyAction& pair) {
    // Starts at 1, so a pair with neither part still reports 1; when both parts are present, the
    // command's result replaces the event's.
    std::uint32_t result = 1;
    if (pair.ui_event != 0) {
        // The event carries the calibrated channel as its second field.
        result = PutEvent({pair.ui_event, CalChannel, 0, 0});
    }
    if (pair.command != 0) {
        result = PostCommand(pair.command);
    }
    return result;
}
void StartWait(std::uint32_t command) {
    // While this flag is set, Next, Back, Cancel and the save keys ignore presses until an answer
    // event or the wait's expiry clears it.
    UiBusyFlag = 1;
    CAL_AnswerWait_Arm(command);
}

// ---- Widgets ----------------------------------------------------------------------------------

using cal_proc_page::AddElement;
using cal_proc_page::AddItem;
using cal_proc_page::BeginPage;
using cal_proc_page::ScreenOf;
using cal_proc_page::Send;
MenuItemWidget* FindItem(ScreenWidget* screen, std::uint32_t id) {
    // The cast relies on the caller passing a menu item's id; FindElement below does the same
    // lookup for elements.
    return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen->header, id));
}
ElementWidget* FindElement(ScreenWidget* screen, std::uint32_t id) {
    return reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen->header, id));
}
using screen_parts::SetState;
template <typename W>
void SetText(W* widget, std::uint16_t text_id) {
    // A null widget is ignored, and the id pointer and text buffer are each optional. The buffer
    // is emptied before GUI_SetText writes the new text, and every change requests a redraw.
    if (widget == nullptr) {
        return;
    }
    if (widget->text_id != nullptr) {
        *widget->text_id = text_id;
    }
    if (widget->text != nullptr) {
        widget->text[0] = u'\0';
        GUI_SetText(widget->text, ITEM_TEXT_UNITS, text_id);
    }
    UiRedrawRequest = 1;
}
template <typename W>
void ShowText(W* widget, std::uint16_t text_id) {
    SetText(widget, text_id);
    // TEXT_ID_EMPTY hides the widget; any other id shows it, so one call both labels and shows or
    // hides.
    SetState(widget, text_id == TEXT_ID_EMPTY ? ITEM_STATE_HIDDEN : ITEM_STATE_SHOWN);
}
std::uint8_t TemplateState(std::uint32_t id) {
    // A missing template or state pointer reads as hidden.
    const ElementTemplate* row = UI_Element_FindTemplate(id);
    return row != nullptr && row->state != nullptr ? *row->state : ITEM_STATE_HIDDEN;
}
void RefreshSoftKeys(ScreenWidget* screen) {
    // Redraws the soft keys after Next has been enabled or disabled; a screen without a bar is
    // left alone.
    if (SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(screen)) {
        UI_SoftKey_Refresh(bar);
    }
}
void AddTitleAndIcon(ScreenWidget* screen) {
    // Every page's title is filled through FillTitle from g_title.
    cal_proc_page::AddTitleAndIcon(screen, UI_ScreenCalProcedure_FillTitle);
}
void Hide(ElementWidget* element) {
    SetState(element, ITEM_STATE_HIDDEN);
}

// Hides status icon 0 (the calibration indicator) and redraws its area when it was in view.
void HideCalibrationIcon() {
    // The slot's binding is cleared before the icon is hidden; the area is redrawn only when the
    // slot showed something other than none or off.
    StatusIconSlots[0].binding.value_a = 0;
    GUI_HideIcon(0);
    if (StatusIconSlots[0].state != ICON_NONE && StatusIconSlots[0].state != ICON_OFF) {
        GUI_DrawIcon(0);
    }
}
using wizard::ShowCalibrationIcon;

// ---- Sequence ---------------------------------------------------------------------------------

const CalProcStepSequence* Sequence() {
    // Chosen anew on each call from the live type, method, unit and channel kind. Build refuses to
    // open when this is null, and CurrentRow treats null as no step.
    return CAL_Proc_Sequence(CalSensorType, CalMethod, Unit(), Digital());
}
bool Orp() {
    // Selects the ORP variant of the Next and Back pairs for the method and unit.
    return CAL_Proc_IsOrp(CalMethod, Unit());
}
const CalPageRow* RowOf(CalProcRow row) {
    // Sequences number rows from 1, so row n is table entry n - 1.
    return row == CAL_PROC_ROW_NONE ? nullptr : &CalProcPageTable[row - 1];
}
// The row of the current step and its argument; none for a negative or an empty step.
const CalPageRow* CurrentRow(std::uint32_t* argument = nullptr) {
    const CalProcStepSequence* s = Sequence();
    // An index outside 0..CAL_PROC_STEPS-1 gives no row. For example, after Back from step 0 the
    // index is -1, no page is shown, and CurrentKey returns 0.
    if (s == nullptr || CalStepIndex < 0 ||
        CalStepIndex >= static_cast<std::int32_t>(CAL_PROC_STEPS)) {
        return nullptr;
    }
    if (argument != nullptr) {
        *argument = s->arguments[CalStepIndex];
    }
    return RowOf(s->rows[CalStepIndex]);
}
std::uint32_t CurrentKey() {
    // 0 when there is no row, so HandleEvent then treats the screen as neither a prompt nor a
    // measure page.
    const CalPageRow* row = CurrentRow();
    return row != nullptr ? row->page_key : 0;
}

// Replaces the screen's children by row's page with argument: build, fill, draw. Result: that of
// GUI_DestroyChildren.
std::uint32_t ShowRow(ScreenWidget* screen, const CalPageRow& row, std::uint32_t argument) {
    return CAL_Page_Show(screen, row, argument);
}
// Shows the current step; nothing when it has no page.
std::uint32_t ShowStep(ScreenWidget* screen) {
    std::uint32_t argument = 0;
    const CalPageRow* row = CurrentRow(&argument);
    // Without a row the current children stay as they are, and the result is 1.
    return row != nullptr ? ShowRow(screen, *row, argument) : 1;
}
std::uint32_t ShowSave(ScreenWidget* screen, std::uint32_t text_id) {
    // Always the save row; the argument becomes the save page's message text.
    return ShowRow(screen, CalProcPageTable[CAL_PROC_ROW_SAVE - 1], text_id);
}
// The failure page: step 9, the RESULT row with text_id, drawn without a fill.
std::uint32_t ShowFailure(ScreenWidget* screen, std::uint32_t text_id) {
    // The index is set first, so the events that follow see the failure step, not the step that
    // failed.
    CalStepIndex = CAL_PROC_FAILURE_STEP;
    const std::uint32_t result = GUI_DestroyChildren(&screen->header);
    // A nonzero text makes BuildResult build a message with an Exit key (Cancel value 4) instead
    // of a table of results.
    UI_ScreenCalProcedure_BuildResult(screen, text_id);
    WIZARD_Draw(screen);
    return result;
}

// ---- Handler parts ----------------------------------------------------------------------------

// The dots after "Checking Stability": 0-5 of them, one more every step.
void StepDots() {
    // Example: from 5 the counter wraps to 0, so five dots become none; from 2 it becomes 3 and
    // the buffer holds three dots.
    CalStabilityDots = static_cast<std::uint8_t>((CalStabilityDots + 1) % kStabilityDotFrames);
    char dots[kStabilityDotFrames] = {};
    for (std::uint8_t k = 0; k < CalStabilityDots; ++k) {
        dots[k] = '.';
    }
    GUI_WidenText(UiVar_cal_proc_stability_dots, std::size(UiVar_cal_proc_stability_dots), dots);
}
bool Co2NotReady() {
    return (Get<std::uint16_t>(kSensorStatus, CalChannel) & kCo2NotReady) != 0;
}
// CO2 hi: Next waits for the sensor's ready bit; once ready the point's time limit stops.
void Co2ReadyStep(ScreenWidget* screen) {
    // CalCo2Ready latches: once set, a later not-ready bit no longer disables Next for this point.
    // FillMeasure resets it at every point.
    if (Co2NotReady() && CalCo2Ready == 0) {
        Send(screen, WID_CAL_PROC_NEXT, EVT_DISABLE);
    } else {
        CalCo2Ready = 1;
        APP_TIMER_Stop(CAL_CO2_TIME_LIMIT_SLOT);
        Send(screen, WID_CAL_PROC_NEXT, EVT_ENABLE);
    }
    RefreshSoftKeys(screen);
}
// Consumes a one-shot timer's expiry: true once it has run out.
bool TimerRanOut(std::uint8_t slot) {
    // For an active timer, the expiry is consumed, so it reports true once; an inactive timer
    // reports its expired state.
    if (APP_TIMER_IsActive(slot) != 0) {
        return APP_TIMER_ConsumeExpired(slot) != 0;
    }
    return APP_TIMER_IsExpired(slot) != 0;
}
// The CO2 hi point's time limit: the point ends as not performed.
std::uint32_t Co2TimeLimitCheck() {
    // Returns 1 with no action unless the timer ran out for a CO2 hi point. The event's last
    // field, 1, keeps OnNotPerformed out of its out-of-limit branch, so the failure page follows.
    if (!TimerRanOut(CAL_CO2_TIME_LIMIT_SLOT) || CalSensorType != SENSOR_TYPE_CO2_HI) {
        return 1;
    }
    APP_TIMER_Stop(CAL_CO2_TIME_LIMIT_SLOT);
    return PutEvent({EVT_CAL_NOT_PERFORMED, CalChannel, 0, 1});
}

std::uint32_t PromptTick(ScreenWidget* /*screen*/) {
    // The countdown runs only while the extra element's template state is active, which FillPrompt
    // sets for a polarization wait. At zero, CAL_CMD_START is posted on each tick in which that
    // state remains.
    if (TemplateState(WID_CAL_PROC_EXTRA) == kExtraActive) {
        if (CalPolarizationCountdown > 0) {
            --CalPolarizationCountdown;
        }
        if (CalPolarizationCountdown == 0) {
            PostCommand(CAL_CMD_START);
        }
    }
    return Co2TimeLimitCheck();
}

std::uint32_t MeasureTick(ScreenWidget* screen) {
    // The page's argument is the point key on a measure page. OnNotPerformed shows the
    // out-of-limit prompt without moving CalStepIndex, so the key still says measure and only this
    // value tells the prompt apart.
    const std::uint32_t point = screen->value;
    if (point == CAL_TEXT_OUT_OF_LIMIT) {
        return 1;
    }
    // OnCapture sets run state 2, and Build sets 3 when it reopens on the measure page; both count
    // as a resumed run here.
    const bool resumed = CalRunState == 2 || CalRunState == 3;
    if (point == 6 && CalMethod != CAL_METHOD_PROCESS && CalSensorType == SENSOR_TYPE_CO2_HI &&
        resumed) {
        Co2ReadyStep(screen);
    }
    // For these point keys in a resumed run, the tick ends here and requests no new measurement.
    if (IsOneOf(point, {6, 7, 22, 23, 24}) && resumed) {
        return 1;
    }
    // A new measurement is requested, and EVT_CAL_MEASURE_REQUESTED makes HandleEvent refresh the
    // value and run CheckStability.
    PostCommand(CAL_CMD_CALMEA);
    const std::uint32_t result = PutEvent({EVT_CAL_MEASURE_REQUESTED, 0, 0, 0});
    Co2TimeLimitCheck();
    return result;
}

// EVT_CAL_NOT_PERFORMED / EVT_CAL_POINT_FAILED: the out-of-limit prompt over the measure step
// for an optical O2 point out of its limits and a CO2 hi point the engine gave up; otherwise the
// failure page.
std::uint32_t OnNotPerformed(ScreenWidget* screen, const AppEvent& event) {
    // Any pending answer wait ends here, so the keys work again on the page that follows.
    UiBusyFlag = 0;
    CAL_AnswerWait_Stop();
    bool out_of_limit = false;
    // Only EVT_CAL_NOT_PERFORMED with a zero last field can be out of limit; EVT_CAL_POINT_FAILED
    // and the CO2 time-limit event always reach the failure page.
    if (event.code == EVT_CAL_NOT_PERFORMED && event.argument3 == 0) {
        if (CalSensorType == SENSOR_TYPE_O2_OPT) {
            out_of_limit = (Get<std::uint8_t>(kSensorOptO2Limits, CalChannel) & 0x1E) != 0;
        } else if (CalSensorType == SENSOR_TYPE_CO2_HI) {
            out_of_limit = true;
        }
    }
    if (out_of_limit) {
        // Shows the out-of-limit prompt over the measure step; Next on it takes
        // CAL_Proc_OutOfLimitPair for optical O2 and CO2 hi.
        return ShowRow(screen, CalProcPageTable[CAL_PROC_ROW_PROMPT - 1], CAL_TEXT_OUT_OF_LIMIT);
    }
    return ShowFailure(screen,
                       Background() ? CAL_TEXT_NOT_PERFORMED_BACKGROUND : CAL_TEXT_NOT_PERFORMED);
}

std::uint32_t OnPointRecorded(ScreenWidget* screen) {
    // Background methods return to the home menu after each recording instead of advancing a step.
    if (CalMethod == CAL_METHOD_PROCESS || CalMethod == CAL_METHOD_IN_SITU) {
        if (CalMethod == CAL_METHOD_IN_SITU) {
            // The count starts at 0. The first recording only raises it to 1; the second finds it
            // odd, sets run state 4 and raises it to 2, and so on for every second recording.
            if ((CalInSituPointCount & 1u) != 0) {
                CalRunState = 4;
            }
            ++CalInSituPointCount;
        }
        return PutEvent({EVT_BACK, SCREEN_HOME_MENU, 4, 0});
    }
    // Other methods show the next step of the sequence.
    ++CalStepIndex;
    return ShowStep(screen);
}

// The answer wait ran out: the failure page after a computation, the save page after a save.
std::uint32_t OnWaitExpired(ScreenWidget* screen, const AppEvent* event) {
    // With no wait pending, the timer event goes to the ordinary screen handler.
    if (UiBusyFlag == 0) {
        return GUI_ScreenHandler(&screen->header, event);
    }
    // CAL_AnswerWait_Expire decides from the armed command whether a page is shown and which text
    // it carries.
    const CalWaitOutcome outcome = CAL_AnswerWait_Expire(Background());
    if (outcome.show == 0) {
        return GUI_ScreenHandler(&screen->header, event);
    }
    UiBusyFlag = 0;
    // An expired save advances one step to the save page with the wait's text; an expired
    // computation shows the failure page.
    if (outcome.is_save != 0) {
        ++CalStepIndex;
        return ShowSave(screen, outcome.text);
    }
    return ShowFailure(screen, outcome.text);
}

std::uint32_t OnBoardError(ScreenWidget* screen, const AppEvent& event) {
    // Only an error that TakeBoardError accepts replaces the page with the board-error save page;
    // others return 1 and change nothing.
    return cal_proc_page::TakeBoardError(event) ? ShowSave(screen, CAL_TEXT_BOARD_ERROR) : 1;
}

// Steps 1-3 of the end: icon, hold release, optical O2 mode back to measuring.
void EndHoldAndIcon(std::uint8_t channel) {
    // The hold is not cleared here. A per-channel timer (slot base plus channel) runs the
    // channel's release callback later, with channel 0 using the Ch1 callback and any other
    // channel the Ch2 one.
    HideCalibrationIcon();
    const bool polarized = UI_ScreenCalProcedure_NeedsPolarization(channel) == 1;
    APP_TIMER_Start(static_cast<std::uint8_t>(CAL_HOLD_RELEASE_SLOT + channel),
                    polarized ? kHoldReleasePolarizedSeconds : kHoldReleaseSeconds, 0,
                    channel == 0 ? UI_Cal_ReleaseHoldCh1 : UI_Cal_ReleaseHoldCh2, 0);
    if (polarized) {
        // After a polarization change, the amplifier delta is updated, and digital channels also
        // get an update job.
        APP_CHANNEL_UpdateAmpDelta(channel);
        if (CAL_IsDigitalChannel(channel)) {
            APP_CHANNEL_RequestUpdateJob(channel);
        }
    }
    if (CalSensorType == SENSOR_TYPE_O2_OPT) {
        const std::uint8_t configured = Get<std::uint8_t>(kConfigOptO2Mode, channel);
        // Configured mode 1 maps to sensor mode 6 and 2 maps to 7; any other value gives 5.
        const std::uint16_t mode = configured == 1 ? 6 : configured == 2 ? 7 : 5;
        Set(kSensorOptO2Mode, channel, mode);
        APP_CHANNEL_RequestUpdateJob(channel);
    }
}
// Steps 4-5: the CO2 hi time limit, running flag and pending save choice.
void EndCo2(std::uint8_t channel) {
    // The time-limit timer is stopped for every type; the rest applies only to CO2 hi.
    APP_TIMER_Stop(CAL_CO2_TIME_LIMIT_SLOT);
    if (CalSensorType != SENSOR_TYPE_CO2_HI) {
        return;
    }
    Set(kSensorCo2Running, channel, std::uint8_t{0});
    const std::uint8_t choice = Get<std::uint8_t>(kCtxSaveChoice);
    // A pending choice of 1 or 2 is finished as phase 2 (process) or 3 (other methods), with
    // choice 3 and an update job.
    if (choice == 1 || choice == 2) {
        Set(kCtxCo2Phase, 0, static_cast<std::uint8_t>(CalMethod == CAL_METHOD_PROCESS ? 2 : 3));
        Set(kCtxSaveChoice, 0, std::uint8_t{3});
        APP_CHANNEL_RequestUpdateJob(channel);
    }
}

std::uint32_t SaveKey(MenuItemWidget* item, std::uint8_t choice, std::uint8_t co2_choice) {
    // A press during a wait is ignored.
    if (UiBusyFlag != 0) {
        return 1;
    }
    ScreenWidget* screen = ScreenOf(item);
    // Adjust writes 1 and Calibrate writes 2, or 4 and 5 for CO2 hi.
    Set(kCtxSaveChoice, 0, CalSensorType == SENSOR_TYPE_CO2_HI ? co2_choice : choice);
    const std::uint32_t result = PostCommand(CAL_CMD_SAVECAL);
    StartWait(CAL_CMD_SAVECAL);
    if (screen != nullptr) {
        // Back and Cancel stay disabled until the save answer, its failure or the wait's expiry
        // replaces the page.
        Send(screen, WID_CAL_PROC_BACK, EVT_DISABLE);
        Send(screen, WID_CAL_PROC_CANCEL, EVT_DISABLE);
    }
    return result;
}

// Element 12427 of a measure page: state 1 (buffers recognised, reference key without text) for
// a pH calibration with a buffer table; else shown.
void MeasureExtra(ScreenWidget* screen) {
    ElementWidget* extra = AddElement(screen, WID_CAL_PROC_EXTRA);
    const std::uint8_t unit = Unit();
    // Buffers are recognised only for unit 1 with a nonzero buffer table outside the background
    // methods.
    const bool buffers =
        Get<std::uint8_t>(kCtxBufferTable) != 0 && unit == 1 && !OrpUnit(unit) && !Background();
    SetState(extra, buffers ? kExtraActive : kExtraShown);
    if (buffers) {
        SetText(FindItem(screen, WID_CAL_PROC_REFERENCE), TEXT_ID_EMPTY);
    }
}

// The measure page's children. first: the first measure page (icon 9, Cancel value 1, Back
// without action).
void AddMeasureChildren(ScreenWidget* screen, bool first) {
    // The title and icon come first, so the icon element exists when its state is set.
    AddTitleAndIcon(screen);
    SetState(FindElement(screen, WID_CAL_PROC_ICON), first ? kIconFirstMeasure : kIconMessage);
    // The ids from POINT_NAME to MEASURED are added as a consecutive range, so this relies on
    // those id values being contiguous.
    for (std::uint32_t id = WID_CAL_PROC_POINT_NAME; id <= WID_CAL_PROC_MEASURED; ++id) {
        AddElement(screen, id);
    }
    AddElement(screen, WID_CAL_PROC_STABILITY);
    // The first page's Cancel carries value 1 and later pages carry 0. In-Situ pages get no Next
    // action, and the first page's Back has none.
    AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenCalProcedure_OnCancel, first ? 1 : 0);
    AddItem(screen, WID_CAL_PROC_NEXT,
            CalMethod == CAL_METHOD_IN_SITU ? nullptr : UI_ScreenCalProcedure_OnNext);
    AddItem(screen, WID_CAL_PROC_BACK, first ? nullptr : UI_ScreenCalProcedure_OnBack);
    // The reference key opens the keyboard, and the keyboard's answer reaches OnReferenceEntered.
    AddItem(screen, WID_CAL_PROC_REFERENCE, UI_ScreenCalProcedure_OpenKeyboard, screen->value,
            UI_ScreenCalProcedure_OnReferenceEntered);
    AddElement(screen, WID_CAL_PROC_REFERENCE_TEXT);
    // Runs after the reference key exists, since recognised buffers clear the key's text.
    MeasureExtra(screen);
    SetText(FindItem(screen, WID_CAL_PROC_CANCEL), TEXT_ID_WIZARD_CANCEL);
    SetText(FindItem(screen, WID_CAL_PROC_NEXT), TEXT_ID_NEXT);
    SetText(FindItem(screen, WID_CAL_PROC_BACK), TEXT_ID_BACK);
}

// The point key of the first measure page: In-Situ points follow the recordings.
std::uint32_t FirstPoint() {
    // Example: after three recordings n = 3 / 2 = 1, giving key 7; from ten recordings on, n is 5
    // or more and the key falls back to 6.
    if (CalMethod != CAL_METHOD_IN_SITU) {
        return 6;
    }
    constexpr std::uint32_t kPoints[] = {6, 7, 22, 23, 24};
    const std::uint32_t n = CalInSituPointCount / 2u;
    return n < std::size(kPoints) ? kPoints[n] : 6;
}

// Types that have no procedure on this screen.
bool TypeWithoutProcedure(std::uint8_t type) {
    // Besides TOC and flow, every type from the first turbidity type upward counts; Build still
    // accepts them for temperature units on analog channels.
    return type == SENSOR_TYPE_TOC || IsFlow(type) || type >= SENSOR_TYPE_TURBIDITY_A;
}

std::uint16_t PrefixWord(std::uint8_t list, std::uint8_t code) {
    // 0 when the list has no text for the code; callers turn that into TEXT_ID_EMPTY.
    return UI_OptionList_TextOf(list, code);
}

}  // namespace

// Row n of a sequence is entry n - 1, which is how ShowSave and OnNotPerformed reach the save and
// prompt rows. The result row fills nothing, because BuildResult already writes its values.
const CalPageRow CalProcPageTable[CAL_PROC_PAGE_ROWS] = {
    {CAL_PAGE_PROMPT, UI_ScreenCalProcedure_BuildPrompt, UI_ScreenCalProcedure_FillPrompt},
    {CAL_PAGE_MEASURE, UI_ScreenCalProcedure_BuildMeasure, UI_ScreenCalProcedure_FillMeasure},
    {CAL_PAGE_RESULT, UI_ScreenCalProcedure_BuildResult, CAL_Page_FillNothing},
    {CAL_PAGE_SAVE, UI_ScreenCalProcedure_BuildSave, UI_ScreenCalProcedure_FillSave},
};

// The keyboard receives this global by its address as a handle. OpenKeyboard resets its identity
// fields, and PrepareKeyboard sets limits, unit, selector and prefix on every measure fill.
KeyboardRequest CalPointKeyboardRequest{WID_CAL_PROC_REFERENCE,
                                        UI_KEYBOARD_NUMBER,
                                        TEXT_ID_CAL_POINT,
                                        8,
                                        nullptr,
                                        UI_KEYBOARD_NO_UNIT,
                                        0,
                                        UI_KEYBOARD_NO_PREFIX_LAYOUT,
                                        0.0,
                                        0.0,
                                        nullptr};

// ---- Screen -----------------------------------------------------------------------------------

ScreenWidget* UI_ScreenCalProcedure_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    const std::uint8_t channel = CalChannel;
    // A channel out of range opens nothing.
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return nullptr;
    }
    // Refused before anything changes: a refused open holds no output and shows no icon.
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    // Read from the context here because CalMethod and CalSensorType are refreshed only by Init
    // below.
    const std::uint8_t method = Get<std::uint8_t>(kCtxMethod);
    const std::uint8_t unit = Unit();
    // Types without a procedure pass only for temperature units on analog channels, and every open
    // still needs a sequence.
    if ((TypeWithoutProcedure(type) && !TemperatureOnAnalog(unit)) ||
        CAL_Proc_Sequence(type, method, unit, Digital()) == nullptr) {
        return nullptr;
    }
    // Reset before any page is built, so a previous run's step, error, busy flag or answer wait
    // does not reach this run.
    CalActive[channel] = 1;
    CalStepIndex = 0;
    CalCommErrorShown = 0;
    UiBusyFlag = 0;
    CAL_AnswerWait_Stop();
    // Init sets CalMethod, CalSensorType, the title words, the hold and the icon that the pages
    // below depend on.
    UI_ScreenCalProcedure_Init();
    GUI_SetByteVariable(459, 80);
    GUI_SetByteVariable(460, 17);

    ScreenWidget* screen = nullptr;
    bool background = false;
    // The first page depends on unit, type and method. Temperature on an analog channel gets the
    // first-solution prompt; pH-class types go to background for the process method, straight to
    // measuring for ORP units, and otherwise to the buffer prompt.
    if (TemperatureOnAnalog(unit)) {
        screen = UI_ScreenCalProcedure_OpenPrompt(opener, TEXT_ID_CAL_PROC_SOLUTION_1);
    } else if (IsPhClass(type)) {
        if (CalMethod == CAL_METHOD_PROCESS) {
            background = true;
        } else if (OrpUnit(unit)) {
            screen = UI_ScreenCalProcedure_OpenMeasure(opener);
            PostCommand(CAL_CMD_START);
        } else {
            screen = UI_ScreenCalProcedure_OpenPrompt(opener, TEXT_ID_CAL_PROC_BUFFER_1);
        }
    } else if (Background()) {
        background = true;
    } else {
        // Amperometric or optical O2, ozone, CO2 hi and all other types each get their own first
        // prompt.
        const std::uint32_t prompt = IsAmperometricO2(type) || type == SENSOR_TYPE_O2_OPT ? 256
                                     : type == SENSOR_TYPE_O3                             ? 272
                                     : type == SENSOR_TYPE_CO2_HI                         ? 325
                                                                                          : 258;
        screen = UI_ScreenCalProcedure_OpenPrompt(opener, prompt);
    }
    if (background) {
        // Run state 2 means a point was already captured, so reopening goes straight to the
        // measure page, marks the run resumed (3) and raises EVT_CAL_STARTED. Otherwise the
        // capture page opens, the state becomes 1, and the engine is started.
        if (CalRunState == 2) {
            screen = UI_ScreenCalProcedure_OpenMeasure(opener);
            CalRunChannel = channel;
            CalRunState = 3;
            PutEvent({EVT_CAL_STARTED, 0, 0, 0});
        } else {
            screen = UI_ScreenCalProcedure_OpenCapture(opener, unit);
            CalRunState = 1;
            CalRunChannel = channel;
            PostCommand(CAL_CMD_START);
        }
    }
    if (screen != nullptr) {
        // Every page of this screen sits in the dialog window between these corners.
        screen->window[0] = GUI_DIALOG_TOP_LEFT;
        screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    }
    return screen;
}

std::uint8_t UI_ScreenCalProcedure_Init() {
    const std::uint8_t channel = CalChannel;
    // Refreshes the shared method and type first, because the title words and the adjust choice
    // below depend on them.
    CalMethod = Get<std::uint8_t>(kCtxMethod);
    const std::uint8_t unit = Unit();
    CalSensorType = APP_CHANNEL_GetConfiguredType(channel);
    const std::uint8_t t = CalSensorType;

    // A missing word becomes TEXT_ID_EMPTY, so the title never carries a text id of 0.
    const auto word = [](std::uint16_t text) { return text != 0 ? text : TEXT_ID_EMPTY; };
    g_title.channel = word(PrefixWord(UI_OPTION_LIST_CHANNELS, channel));
    g_title.type = word(PrefixWord(kOptionListSensorTypes, t));
    g_title.method = word(PrefixWord(kOptionListMethods, CalMethod));
    const bool temperature = unit == 3 || unit == 4;
    // The adjust word appears for one-point calibrations of amperometric O2, current-input types,
    // temperature on command-conductivity types or analog channels, and for process calibrations
    // of amperometric O2, ozone and turbidity.
    const bool with_adjust =
        (CalMethod == CAL_METHOD_ONE_POINT &&
         (IsAmperometricO2(t) || t == SENSOR_TYPE_CURRENT_INPUT ||
          (temperature && IsCommandConductivity(t)) || (temperature && !Digital()))) ||
        (CalMethod == CAL_METHOD_PROCESS &&
         (IsAmperometricO2(t) || t == SENSOR_TYPE_O3 || IsTurbidity(t)));
    g_title.adjust = TEXT_ID_EMPTY;
    if (with_adjust) {
        const std::uint8_t adjust = Get<std::uint8_t>(kCtxAdjust);
        // Any adjust value other than 0 or 1 leaves the word empty, which also drops the last
        // separator in FillTitle.
        g_title.adjust = adjust == 0   ? TEXT_ID_CAL_ADJUST_SLOPE
                         : adjust == 1 ? TEXT_ID_CAL_ADJUST_OFFSET
                                       : TEXT_ID_EMPTY;
    }
    // Resets the extra element's template state, so a state left by an earlier run does not affect
    // TemplateState in this one.
    if (const ElementTemplate* extra = UI_Element_FindTemplate(WID_CAL_PROC_EXTRA);
        extra != nullptr && extra->state != nullptr) {
        *extra->state = ITEM_STATE_HIDDEN;
    }
    // Background methods return here, with no hold and no icon; the result still reports the
    // adjust word.
    if (Background()) {
        GUI_SetByteVariable(569, ITEM_STATE_HIDDEN);
        return with_adjust ? 1 : 0;
    }
    // Stops any release timer from an earlier end, so its callback cannot release the hold taken
    // below.
    APP_TIMER_Stop(static_cast<std::uint8_t>(CAL_HOLD_RELEASE_SLOT + channel));
    // The hold bit is set only when it is not already set.
    if ((APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) & HoldMask(channel)) == 0) {
        APP_HOLD_Set(HOLD_CALIBRATION, HoldMask(channel));
    }
    ShowCalibrationIcon();
    return with_adjust ? 1 : 0;
}

ScreenWidget* UI_ScreenCalProcedure_OpenPrompt(ScreenWidget* opener, std::uint32_t text_id) {
    // The prompt's text id becomes the screen's value, which FillPrompt reads back as the message
    // text.
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_CAL_PROCEDURE, PAGE_CAL_PROC_MESSAGE,
                         UI_ScreenCalProcedure_HandleEvent, opener, text_id, nullptr, nullptr);
    screen->full_screen = 0;
    BeginPage(screen, PAGE_CAL_PROC_MESSAGE, text_id);
    AddTitleAndIcon(screen);
    AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenCalProcedure_OnCancel);
    AddItem(screen, WID_CAL_PROC_NEXT, UI_ScreenCalProcedure_OnNext, text_id);
    AddElement(screen, WID_CAL_PROC_MESSAGE);
    // Notice and Extra start hidden, and FillPrompt decides whether they appear.
    Hide(AddElement(screen, WID_CAL_PROC_NOTICE));
    Hide(AddElement(screen, WID_CAL_PROC_EXTRA));
    // Refresh comes before the fill, so the fill works on the page's live children.
    WIZARD_Refresh(screen);
    UI_ScreenCalProcedure_FillPrompt(screen);
    return screen;
}

ScreenWidget* UI_ScreenCalProcedure_OpenCapture(ScreenWidget* opener, std::uint32_t unit) {
    // The capture screen carries the unit as its value.
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_CAL_PROCEDURE, PAGE_CAL_PROC_MESSAGE,
                         UI_ScreenCalProcedure_HandleEvent, opener, unit, nullptr, nullptr);
    screen->full_screen = 0;
    BeginPage(screen, PAGE_CAL_PROC_MESSAGE, 6);
    // Cancel, capture key, title and an extra element in the shown state make up this page.
    cal_proc_page::AddCaptureChildren(screen, UI_ScreenCalProcedure_FillTitle,
                                      UI_ScreenCalProcedure_OnCancel,
                                      UI_ScreenCalProcedure_OnCapture, kExtraShown);
    WIZARD_Refresh(screen);
    UI_ScreenCalProcedure_FillCapture(screen);
    return screen;
}

ScreenWidget* UI_ScreenCalProcedure_OpenMeasure(ScreenWidget* opener) {
    // The measure screen's value is the point key, which later refreshes read back from
    // screen->value.
    const std::uint32_t point = FirstPoint();
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_CAL_PROCEDURE, PAGE_CAL_PROC_MEASURE,
                                            UI_ScreenCalProcedure_HandleEvent, opener, point,
                                            UI_ScreenCalProcedure_InitMeasureWindow, nullptr);
    screen->full_screen = 0;
    BeginPage(screen, PAGE_CAL_PROC_MEASURE, point);
    AddMeasureChildren(screen, true);
    WIZARD_Refresh(screen);
    UI_ScreenCalProcedure_FillMeasure(screen);
    // Same ready check as Co2ReadyStep, but Next is only disabled, never re-enabled, since it is
    // already enabled here.
    if (CalSensorType == SENSOR_TYPE_CO2_HI && CalMethod != CAL_METHOD_PROCESS) {
        if (Co2NotReady()) {
            Send(screen, WID_CAL_PROC_NEXT, EVT_DISABLE);
        } else {
            CalCo2Ready = 1;
            APP_TIMER_Stop(CAL_CO2_TIME_LIMIT_SLOT);
        }
    }
    return screen;
}

// ---- Rows -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalProcedure_BuildPrompt(ScreenWidget* screen, std::uint32_t text_id) {
    // Same children as OpenPrompt, with Back only for the listed prompts. The fill is left to the
    // row's fill function, run by CAL_Page_Show.
    BeginPage(screen, PAGE_CAL_PROC_MESSAGE, text_id);
    AddTitleAndIcon(screen);
    AddElement(screen, WID_CAL_PROC_MESSAGE);
    Hide(AddElement(screen, WID_CAL_PROC_NOTICE));
    AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenCalProcedure_OnCancel);
    AddItem(screen, WID_CAL_PROC_NEXT, UI_ScreenCalProcedure_OnNext, text_id);
    if (std::find(std::begin(kPromptsWithBack), std::end(kPromptsWithBack), text_id) !=
        std::end(kPromptsWithBack)) {
        AddItem(screen, WID_CAL_PROC_BACK, UI_ScreenCalProcedure_OnBack);
    }
    Hide(AddElement(screen, WID_CAL_PROC_EXTRA));
    WIZARD_Refresh(screen);
    return 1;
}

std::uint32_t UI_ScreenCalProcedure_FillPrompt(ScreenWidget* screen) {
    const std::uint8_t channel = CalChannel;
    // The page's argument is the message text id.
    const auto text = static_cast<std::uint16_t>(screen->value);
    SetState(FindElement(screen, WID_CAL_PROC_ICON), kIconMessage);
    ShowText(FindItem(screen, WID_CAL_PROC_CANCEL), TEXT_ID_WIZARD_CANCEL);
    ShowText(FindItem(screen, WID_CAL_PROC_NEXT), TEXT_ID_NEXT);
    ShowText(FindElement(screen, WID_CAL_PROC_MESSAGE), text);
    if (std::find(std::begin(kPromptsWithBack), std::end(kPromptsWithBack), text) !=
        std::end(kPromptsWithBack)) {
        ShowText(FindItem(screen, WID_CAL_PROC_BACK), TEXT_ID_BACK);
    }
    ElementWidget* extra = FindElement(screen, WID_CAL_PROC_EXTRA);
    // During a polarization wait, the message and Next are hidden, and PromptTick starts the
    // engine once the countdown ends.
    if (UI_ScreenCalProcedure_NeedsPolarization(channel) == 1) {
        // The sensor polarizes at the calibration voltage first: 120 s, then the start.
        SetState(extra, kExtraActive);
        CalPolarizationCountdown = kPolarizationSeconds;
        Hide(FindElement(screen, WID_CAL_PROC_MESSAGE));
        SetState(FindItem(screen, WID_CAL_PROC_NEXT), ITEM_STATE_HIDDEN);
        // Example: measured -0.65 and calibration -0.80 give a delta of -0.15, written to the
        // ozone delta for O3 and to the general delta otherwise.
        const float measured = Get<float>(kSensorPolarization, channel);
        const float calibration = Get<float>(
            CalSensorType == SENSOR_TYPE_O3 ? kConfigOzoneCalPolarization : kConfigCalPolarization,
            channel);
        if (!Digital()) {
            Set(kSensorPolarizationSet, channel, calibration);
        }
        Set(CalSensorType == SENSOR_TYPE_O3 ? kSensorOzonePolarizationDelta
                                            : kSensorPolarizationDelta,
            channel, calibration - measured);
        if (Digital()) {
            APP_CHANNEL_RequestUpdateJob(channel);
        }
        return 1;
    }
    if (CalSensorType == SENSOR_TYPE_O2_OPT) {
        // With the stability check on, optical O2 runs in mode 9; otherwise it runs in mode 8.
        const std::uint16_t mode = Get<std::uint8_t>(kCtxStability) != 0 ? 9 : 8;
        Set(kSensorOptO2Mode, channel, mode);
        APP_CHANNEL_RequestUpdateJob(channel);
        return 1;
    }
    // An amperometric O2 one-point offset calibration with stability set to 1 in the setup shows
    // the manual-stability notice.
    if (IsAmperometricO2(CalSensorType) && Get<std::uint8_t>(kCtxAdjust) == 1 &&
        CalMethod == CAL_METHOD_ONE_POINT && CalSetupRecord.stability == 1) {
        ShowText(FindElement(screen, WID_CAL_PROC_NOTICE), TEXT_ID_CAL_PROC_STABILITY_MANUAL);
    }
    // Outside a polarization wait the extra element is hidden, so TemplateState never reads it as
    // active on such a prompt.
    Hide(extra);
    return 1;
}

namespace {

// The option list whose entries name the calibration points, indexed by point key.
constexpr std::uint8_t kOptionListPoints = 4;
// Entries longer than this are cut to their first 8 characters by OnReferenceEntered.
constexpr std::size_t kReferenceChars = 8;
// Page variable that keeps the prefix chosen with the last reference entry.
constexpr std::uint16_t kReferencePrefixVariable = 133;

// ShowMeasured reads this value and status pair for every point except the ORP point, which uses
// the ORP pair.
constexpr DataItemId kCtxMeasured = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 0x04);
constexpr DataItemId kCtxMeasuredStatus = CtxB(0x08);
constexpr DataItemId kCtxOrpMeasured = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 0x07);
constexpr DataItemId kCtxOrpMeasuredStatus = CtxB(0x0A);
// A value of 1 hides the Calibrate key of an optical O2 process result.
constexpr DataItemId kCtxOptO2Save = CtxB(0x19);
constexpr DataItemId CtxF(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
}
// ResultInputs copies these sensor results into context floats 0x00 and 0x02 for CO2 hi.
constexpr DataItemId kSensorCo2First = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 0x1E);
constexpr DataItemId kSensorCo2Second = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 0x1F);

DataItemId ReferenceItem(std::uint8_t unit) {
    return OrpUnit(unit) ? kCtxOrpReference : kCtxReference;
}
// For these units the reference is always shown in its key with its own prefix, and the keyboard
// gets a prefix selector.
bool AutoRangedUnit(std::uint8_t unit) {
    return unit == 27 || unit == 28;
}
// The limits of the reference of the running calibration.
CalLimits ReferenceLimits() {
    // Only a digital ozone sensor supplies its own limits. Example: a slope minimum of 500 gives
    // 0.5 as the reference minimum.
    CalLimits ozone{};
    const bool ozone_digital = CalSensorType == SENSOR_TYPE_O3 && Digital();
    if (ozone_digital) {
        ozone.minimum = Get<float>(kSensorOzoneSlopeMin, CalChannel) * 0.001f;
        ozone.maximum = Get<float>(kSensorOzoneSlopeMax, CalChannel) * 0.001f;
    }
    return CalReferenceLimits(Unit(), CalSensorType, Get<std::uint8_t>(kCtxAdjust) == 1,
                              ozone_digital ? &ozone : nullptr);
}
// The reference item into its limits; a NaN left there becomes the minimum, so the engine never
// computes with it.
void ClampReference(CalLimits limits) {
    // The clamped value is written back to the same item, so the value shown and the value the
    // engine reads agree.
    const DataItemId item = ReferenceItem(Unit());
    Set(item, 0, CalClampReference(Get<float>(item), limits));
}

// A key shown and usable: state 0, with or without its entry marker.
void EnableKey(MenuItemWidget* item, std::uint8_t marker = 0) {
    // Null is ignored. The key is both enabled and shown; the marker, when the key has one, is set
    // to 0 unless given.
    if (item == nullptr) {
        return;
    }
    item->header.enabled = 1;
    SetState(item, ITEM_STATE_SHOWN);
    if (item->flag != nullptr) {
        *item->flag = marker;
    }
}
void ShowPrefix(ScreenWidget* screen, std::uint32_t id, std::uint8_t prefix) {
    // A missing prefix word hides the element.
    const std::uint16_t word = PrefixWord(UI_OPTION_LIST_PREFIXES, prefix);
    ShowText(FindElement(screen, id), word != 0 ? word : TEXT_ID_EMPTY);
}
// Writes text (8-bit) into a widget's text buffer.
template <typename W>
void WriteText(W* widget, const char* text) {
    // Nothing happens without a widget or buffer; otherwise a redraw is requested.
    if (widget != nullptr && widget->text != nullptr) {
        GUI_WidenText(widget->text, ITEM_TEXT_UNITS, text);
        UiRedrawRequest = 1;
    }
}

// Step 2 of the fill: key or plain text for the reference, and the Back key of resumed points.
void ReferenceMode(ScreenWidget* screen, std::uint8_t unit, std::uint32_t point) {
    // Decides whether the reference is entered in its key or shown as plain text, through the
    // key's state and the extra element's state (active means plain text).
    MenuItemWidget* key = FindItem(screen, WID_CAL_PROC_REFERENCE);
    ElementWidget* text = FindElement(screen, WID_CAL_PROC_REFERENCE_TEXT);
    ElementWidget* extra = FindElement(screen, WID_CAL_PROC_EXTRA);
    MenuItemWidget* back = FindItem(screen, WID_CAL_PROC_BACK);
    // Only run state 3 counts as resumed here, unlike MeasureTick, which also counts 2.
    const bool resumed = CalRunState == 3;
    // ORP units always enter the reference in the key and hide Back. This returns before the ozone
    // rules below.
    if (OrpUnit(unit)) {
        EnableKey(key);
        SetState(back, ITEM_STATE_HIDDEN);
        Hide(text);
        SetState(extra, kExtraShown);
        return;
    }
    const bool in_situ_point =
        CalMethod == CAL_METHOD_IN_SITU && IsOneOf(point, {6, 7, 22, 23, 24});
    // Resumed In-Situ points also hide the page-up key; a resumed point 6 only hides Back.
    if (in_situ_point && resumed) {
        SetState(back, ITEM_STATE_HIDDEN);
        SetState(FindItem(screen, WID_CAL_PROC_PAGE_UP), ITEM_STATE_HIDDEN);
    } else if (point == 6 && resumed) {
        SetState(back, ITEM_STATE_HIDDEN);
    }
    if (Background()) {
        EnableKey(key);
        Hide(text);
        SetState(extra, kExtraShown);
    } else if (CalMethod == CAL_METHOD_TWO_POINT && CalSensorType == SENSOR_TYPE_O2_OPT &&
               point == 7) {
        SetText(key, TEXT_ID_EMPTY);
        SetState(extra, kExtraActive);
        Set(kCtxReference, 0, 0.0f);
    } else {
        // The key is enabled with its entry marker set. A pH buffer table then moves the reference
        // into plain text with no prefix.
        EnableKey(key, 1);
        SetState(extra, kExtraShown);
        Hide(text);
        if (unit == 1 && Get<std::uint8_t>(kCtxBufferTable) != 0) {
            SetText(key, TEXT_ID_EMPTY);
            SetState(extra, kExtraActive);
            ShowPrefix(screen, WID_CAL_PROC_REFERENCE_PREFIX, UI_KEYBOARD_NO_PREFIX);
        }
    }
    // Ozone overrides the choices above: plain text except for a process slope calibration, which
    // enters the reference in the key.
    if (CalSensorType == SENSOR_TYPE_O3) {
        if (CalMethod != CAL_METHOD_PROCESS || Get<std::uint8_t>(kCtxAdjust) == 1) {
            SetState(extra, kExtraActive);
        } else {
            EnableKey(key);
            Hide(text);
            SetState(extra, kExtraShown);
        }
    }
}

// Step 7: the reference as text, in the key or (reference without entry) in 12483. Returns the
// prefix it is shown in.
std::uint8_t ShowReference(ScreenWidget* screen, std::uint8_t unit) {
    // CalReferenceText formats the value and reports the prefix it chose; the prefix starts as
    // none.
    char text[24];
    std::uint8_t prefix = UI_KEYBOARD_NO_PREFIX;
    CalReferenceText(unit, Get<float>(ReferenceItem(unit)), text, sizeof text, &prefix);
    MenuItemWidget* key = FindItem(screen, WID_CAL_PROC_REFERENCE);
    ElementWidget* plain = FindElement(screen, WID_CAL_PROC_REFERENCE_TEXT);
    // Auto-ranged units put the text and its prefix into the key, whatever the extra element's
    // state.
    if (AutoRangedUnit(unit)) {
        ShowPrefix(screen, WID_CAL_PROC_REFERENCE_PREFIX, prefix);
        EnableKey(key);
        WriteText(key, text);
        return prefix;
    }
    // An active extra element shows the reference as plain text; otherwise it goes into the
    // enabled key, and the plain text is hidden.
    if (TemplateState(WID_CAL_PROC_EXTRA) == kExtraActive) {
        WriteText(plain, text);
        SetState(plain, ITEM_STATE_SHOWN);
    } else {
        EnableKey(key);
        WriteText(key, text);
        Hide(plain);
    }
    ShowPrefix(screen, WID_CAL_PROC_REFERENCE_PREFIX, UI_KEYBOARD_NO_PREFIX);
    return UI_KEYBOARD_NO_PREFIX;
}

// Step 8: what the keyboard offers and accepts for the reference.
void PrepareKeyboard(std::uint8_t unit, CalLimits limits, std::uint8_t shown_prefix) {
    // Writes into the shared request that OpenKeyboard later hands to the keyboard.
    KeyboardRequest& request = CalPointKeyboardRequest;
    request.minimum = limits.minimum;
    request.maximum = limits.maximum;
    request.unit = CalAutoRangeKinds(unit);
    // Ozone units 5 and 6, and 7 and 8, use their own keyboard units in place of the auto-range
    // kinds.
    if (CalSensorType == SENSOR_TYPE_O3 && (unit == 5 || unit == 6)) {
        request.unit = 53;
    } else if (CalSensorType == SENSOR_TYPE_O3 && (unit == 7 || unit == 8)) {
        request.unit = 54;
    }
    if (AutoRangedUnit(unit)) {
        request.selector = 0;
        // A shown prefix above 6 starts the selector at 0.
        request.prefix = shown_prefix <= 6 ? shown_prefix : 0;
    } else {
        request.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
        // Units without auto-ranging use the first entry of their default prefixes.
        request.prefix = CalUnitDefaultPrefix(unit)[0];
    }
}

// The texts of a value cell.
void ShowValue(ElementWidget* element, float value, std::uint8_t decimals, float range) {
    // Cells without an element or text buffer are left as they are. The value is formatted within
    // plus and minus range, then shown.
    if (element == nullptr || element->text == nullptr) {
        return;
    }
    FMT_ValueText(element->text, ITEM_TEXT_UNITS, value, decimals, range, -range);
    SetState(element, ITEM_STATE_SHOWN);
}

// The engine's results of the running calibration; CO2 hi takes its own from the sensor and
// leaves them in the context as the first and second result.
CalResultInputs ResultInputs() {
    // Collects the computed results from the context's float items for CalResultPageFor, together
    // with type, unit and channel kind.
    CalResultInputs in{};
    in.sensor_type = CalSensorType;
    in.unit = Unit();
    in.digital = Digital();
    // For CO2 hi the sensor's two results overwrite context floats 0x00 and 0x02 before they are
    // read back below.
    if (CalSensorType == SENSOR_TYPE_CO2_HI) {
        Set(CtxF(0x00), 0, Get<float>(kSensorCo2First, CalChannel));
        Set(CtxF(0x02), 0, Get<float>(kSensorCo2Second, CalChannel));
    }
    in.first = Get<float>(CtxF(0x00));
    in.second = Get<float>(CtxF(0x02));
    in.orp_offset = Get<float>(CtxF(0x09));
    in.ph_offset_mv = Get<float>(CtxF(0x10));
    in.ph_slope_mv = Get<float>(CtxF(0x11));
    in.temp_slope = Get<float>(CtxF(0x14));
    in.temp_offset = Get<float>(CtxF(0x15));
    return in;
}

void AddSaveKeys(ScreenWidget* screen, const CalResultPage& page) {
    // The page decides which save keys exist; each key calls SaveKey with its own choice.
    switch (page.save_keys) {
        case CAL_RESULT_SAVE_ADJUST_CALIBRATE: {
            ShowText(AddItem(screen, WID_CAL_PROC_ADJUST, UI_ScreenCalProcedure_OnAdjust),
                     TEXT_ID_WIZARD_ADJUST);
            MenuItemWidget* calibrate =
                AddItem(screen, WID_CAL_PROC_CALIBRATE, UI_ScreenCalProcedure_OnCalibrate);
            ShowText(calibrate, TEXT_ID_WIZARD_CALIBRATE);
            // For an optical O2 process calibration with save flag 1, Calibrate is hidden and only
            // Adjust remains.
            if (CalSensorType == SENSOR_TYPE_O2_OPT && CalMethod == CAL_METHOD_PROCESS &&
                Get<std::uint8_t>(kCtxOptO2Save) == 1) {
                SetState(calibrate, ITEM_STATE_HIDDEN);
            }
            break;
        }
        case CAL_RESULT_SAVE_CAL_ADJUST:
            ShowText(AddItem(screen, WID_CAL_PROC_SAVE_CAL, UI_ScreenCalProcedure_OnAdjust),
                     TEXT_ID_WIZARD_SAVE_CAL);
            // This variant also hides the page's own save element.
            Hide(FindElement(screen, page.save_element));
            break;
        case CAL_RESULT_SAVE_CAL_CALIBRATE:
            ShowText(AddItem(screen, WID_CAL_PROC_SAVE_CAL, UI_ScreenCalProcedure_OnCalibrate),
                     TEXT_ID_WIZARD_SAVE_CAL);
            break;
        default:
            break;
    }
}

void BuildResultValues(ScreenWidget* screen) {
    // A layout of 0 keeps the screen's current layout.
    const CalResultPage page = CalResultPageFor(ResultInputs());
    if (page.layout != 0) {
        screen->layout = page.layout;
    }
    for (std::size_t k = 0; k < page.count; ++k) {
        const CalResultCell& cell = page.cells[k];
        ElementWidget* element = AddElement(screen, cell.element);
        // A cell shows either a text or a formatted value; a text id of 0 selects the value.
        if (cell.text_id != 0) {
            ShowText(element, cell.text_id);
        } else {
            ShowValue(element, cell.value, cell.decimals, cell.range);
        }
    }
    AddSaveKeys(screen, page);
}

}  // namespace

std::uint32_t UI_ScreenCalProcedure_BuildMeasure(ScreenWidget* screen, std::uint32_t point) {
    // Same children as the first measure page, but with kIconMessage, Cancel value 0 and an active
    // Back.
    BeginPage(screen, PAGE_CAL_PROC_MEASURE, point);
    screen->full_screen = 0;
    AddMeasureChildren(screen, false);
    WIZARD_Refresh(screen);
    return 1;
}

std::uint32_t UI_ScreenCalProcedure_FillMeasure(ScreenWidget* screen) {
    // The point key is the page's argument.
    const std::uint8_t unit = Unit();
    const std::uint32_t point = screen->value;
    // Texts.
    const std::uint16_t point_name =
        PrefixWord(kOptionListPoints, static_cast<std::uint8_t>(point));
    ShowText(FindElement(screen, WID_CAL_PROC_POINT_NAME),
             point_name != 0 ? point_name : TEXT_ID_EMPTY);
    const std::uint16_t unit_name = PrefixWord(UI_OPTION_LIST_CAL_UNIT_SYMBOLS, unit);
    ShowText(FindElement(screen, WID_CAL_PROC_REFERENCE_UNIT),
             unit_name != 0 ? unit_name : TEXT_ID_EMPTY);
    ShowText(FindElement(screen, WID_CAL_PROC_MEASURED_UNIT),
             unit_name != 0 ? unit_name : TEXT_ID_EMPTY);
    // The three keys get their texts and are enabled and shown before ReferenceMode may hide Back
    // again.
    for (const auto& [id, text] :
         {std::pair{WID_CAL_PROC_CANCEL, TEXT_ID_WIZARD_CANCEL},
          std::pair{WID_CAL_PROC_BACK, TEXT_ID_BACK}, std::pair{WID_CAL_PROC_NEXT, TEXT_ID_NEXT}}) {
        MenuItemWidget* item = FindItem(screen, id);
        SetText(item, text);
        EnableKey(item);
    }
    ReferenceMode(screen, unit, point);
    ElementWidget* stability = FindElement(screen, WID_CAL_PROC_STABILITY);
    // A stable state of 255 means no stability check applies, and the stability line is hidden.
    SetState(stability,
             UI_ScreenCalProcedure_StableState() == 255 ? ITEM_STATE_HIDDEN : ITEM_STATE_SHOWN);
    // Timers and latches of the point.
    CalAutoAdvanced = 0;
    if (CalSensorType == SENSOR_TYPE_O2_OPT) {
        APP_TIMER_Start(CAL_OPT_O2_MIN_SLOT, kOptO2MinSeconds, 0, nullptr, 0);
    } else if (CalSensorType == SENSOR_TYPE_CO2_HI) {
        CalCo2Ready = 0;
        if (CalMethod != CAL_METHOD_PROCESS) {
            APP_TIMER_Start(CAL_CO2_TIME_LIMIT_SLOT, kCo2TimeLimitSeconds, 0, nullptr, 0);
        }
    }
    const CalLimits limits = ReferenceLimits();
    // The reference is zeroed before clamping, so the clamp and the text see 0 for this point.
    if (CalMethod == CAL_METHOD_TWO_POINT && CalSensorType == SENSOR_TYPE_O2_OPT && point == 7) {
        Set(kCtxReference, 0, 0.0f);
    }
    // The clamp runs before the reference is shown and the keyboard is prepared, so both use a
    // value within the same limits.
    ClampReference(limits);
    PrepareKeyboard(unit, limits, ShowReference(screen, unit));
    const std::uint32_t shown = UI_ScreenCalProcedure_ShowMeasured(screen);
    const std::uint32_t checked = UI_ScreenCalProcedure_CheckStability(screen);
    // 1 only when both the value refresh and the stability check report 1.
    return shown == 1 && checked == 1 ? 1 : 0;
}

std::uint32_t UI_ScreenCalProcedure_ShowMeasured(ScreenWidget* screen) {
    const std::uint8_t unit = Unit();
    // The ORP point (key 6 with an ORP unit) reads the ORP value and status; every other point
    // reads the general pair.
    const bool orp_point = screen->value == 6 && OrpUnit(unit);
    const std::uint8_t status =
        Get<std::uint8_t>(orp_point ? kCtxOrpMeasuredStatus : kCtxMeasuredStatus);
    const float value = Get<float>(orp_point ? kCtxOrpMeasured : kCtxMeasured);
    std::uint8_t prefix = UI_KEYBOARD_NO_PREFIX;
    ElementWidget* measured = FindElement(screen, WID_CAL_PROC_MEASURED);
    if (measured != nullptr && measured->text != nullptr) {
        // CalMeasuredText writes the text and reports the prefix it scaled to; without a buffer
        // the prefix stays none.
        CalMeasuredText(unit, status, value, measured->text, ITEM_TEXT_UNITS, &prefix);
        SetState(measured, ITEM_STATE_SHOWN);
    }
    ShowPrefix(screen, WID_CAL_PROC_MEASURED_PREFIX, prefix);
    UiRedrawRequest = 1;
    return 1;
}

std::uint32_t UI_ScreenCalProcedure_OnReferenceEntered(WidgetHeader* widget,
                                                       const AppEvent* event) {
    // Only a set-value event is handled here; all others go to the item handler.
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    ScreenWidget* screen = ScreenOf(item);
    if (item->text == nullptr || screen == nullptr) {
        return 1;
    }
    // The entry as 8-bit text, at most 8 characters, also in the key.
    char entry[kReferenceChars + 1] = {};
    std::size_t length = 0;
    while (length < kReferenceChars && item->text[length] != u'\0') {
        const char16_t c = item->text[length];
        entry[length++] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    // The key shows the cut 8-bit text.
    GUI_WidenText(item->text, ITEM_TEXT_UNITS, entry);
    const std::uint8_t prefix = UiVar_keyboard_prefix;
    GUI_SetByteVariable(kReferencePrefixVariable, prefix);
    const std::uint8_t unit = Unit();
    const char* first = entry;
    // std::from_chars accepts neither leading spaces nor a '+' sign, so both are skipped. Example:
    // "  +7.00" reads as 7.0, while "abc" reads nothing and the reference keeps its value.
    while (*first == ' ') {
        ++first;
    }
    if (*first == '+') {
        ++first;
    }
    double number = 0.0;
    const auto [end, error] = std::from_chars(first, entry + length, number);
    if (error == std::errc{} && end != first) {
        // CalReferenceFromEntry applies the prefix chosen on the keyboard to the number before it
        // is stored.
        Set(ReferenceItem(unit), 0, CalReferenceFromEntry(unit, number, prefix));
        CAL_TakeEnteredReference(CalChannel);  // a Next at once must use it too
    }
    // The page is refilled and drawn even when nothing could be read, so the key shows the stored
    // reference again.
    UI_ScreenCalProcedure_FillMeasure(screen);
    WIZARD_Draw(screen);
    return 1;
}

std::uint32_t UI_ScreenCalProcedure_BuildResult(ScreenWidget* screen, std::uint32_t text_id) {
    // A nonzero text builds a message page whose Exit key carries Cancel value 4. Zero builds the
    // table of results with Cancel value 2 and Back.
    BeginPage(screen, PAGE_CAL_PROC_MESSAGE, text_id);
    AddTitleAndIcon(screen);
    SetState(FindElement(screen, WID_CAL_PROC_ICON), kIconMessage);
    if (text_id != 0) {
        ElementWidget* message = AddElement(screen, WID_CAL_PROC_MESSAGE);
        ShowText(message, static_cast<std::uint16_t>(text_id));
        ShowText(AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenCalProcedure_OnCancel, 4),
                 TEXT_ID_EXIT);
        Hide(AddElement(screen, WID_CAL_PROC_EXTRA));
        WIZARD_Refresh(screen);
        return 1;
    }
    BuildResultValues(screen);
    ShowText(AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenCalProcedure_OnCancel, 2),
             TEXT_ID_WIZARD_CANCEL);
    // In-Situ result pages show Back without an action.
    ShowText(AddItem(screen, WID_CAL_PROC_BACK,
                     CalMethod == CAL_METHOD_IN_SITU ? nullptr : UI_ScreenCalProcedure_OnBack),
             TEXT_ID_BACK);
    WIZARD_Refresh(screen);
    return 1;
}

std::uint32_t UI_ScreenCalProcedure_BuildSave(ScreenWidget* screen, std::uint32_t text_id) {
    // The Cancel key carries value 3; FillSave writes the message text.
    BeginPage(screen, PAGE_CAL_PROC_MESSAGE, text_id);
    AddTitleAndIcon(screen);
    AddItem(screen, WID_CAL_PROC_CANCEL, UI_ScreenCalProcedure_OnCancel, 3);
    AddElement(screen, WID_CAL_PROC_MESSAGE);
    Hide(AddElement(screen, WID_CAL_PROC_EXTRA));
    WIZARD_Refresh(screen);
    return 1;
}

std::uint32_t UI_ScreenCalProcedure_FillSave(ScreenWidget* screen) {
    // The message text comes from the page's argument, through the message-box helper.
    UI_MessageBox_SetResultText(screen);
    return 1;
}

std::uint32_t UI_ScreenCalProcedure_FillTitle(ElementWidget* title) {
    // A missing fourth word leaves no separator at the end.
    const std::uint16_t words[] = {g_title.channel,   TEXT_ID_SEPARATOR, g_title.type,
                                   TEXT_ID_SEPARATOR, g_title.method,    TEXT_ID_SEPARATOR,
                                   g_title.adjust};
    // Example: with no adjust word, the first five entries (channel, separator, type, separator,
    // method) are joined.
    const std::size_t count = g_title.adjust == TEXT_ID_EMPTY ? 5 : 7;
    if (title != nullptr && title->text != nullptr) {
        GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS, count, words);
        // The joined title is also copied into dynamic text kTitleText, which the message box
        // shown on EVT_WAIT_TIMEOUT uses.
        GUI_CopyText16(GUI_GetDynamicText(kTitleText), GUI_DYNAMIC_TEXT_UNITS, title->text);
        SetState(title, ITEM_STATE_SHOWN);
    }
    return 1;
}

std::uint32_t UI_ScreenCalProcedure_FillCapture(ScreenWidget* screen) {
    const std::uint8_t channel = CalChannel;
    // A capture page holds no output: a hold bit left for the channel is cleared together with the
    // icon.
    if ((APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) & HoldMask(channel)) != 0) {
        HideCalibrationIcon();
        APP_HOLD_Clear(HOLD_CALIBRATION, HoldMask(channel));
    }
    // Optical O2 is switched to mode 8 for the capture.
    if (CalSensorType == SENSOR_TYPE_O2_OPT) {
        Set(kSensorOptO2Mode, channel, std::uint16_t{8});
        APP_CHANNEL_RequestUpdateJob(channel);
    }
    SetState(FindElement(screen, WID_CAL_PROC_ICON), kIconCapture);
    ShowText(FindItem(screen, WID_CAL_PROC_CANCEL), TEXT_ID_WIZARD_CANCEL);
    SetText(FindElement(screen, WID_CAL_PROC_MESSAGE), TEXT_ID_CAL_PROC_CAPTURE);
    ShowText(FindElement(screen, WID_CAL_PROC_MEASURED_PREFIX),
             PrefixWord(UI_OPTION_LIST_PREFIXES, 3) != 0 ? PrefixWord(UI_OPTION_LIST_PREFIXES, 3)
                                                         : TEXT_ID_EMPTY);
    const std::uint16_t unit_name =
        PrefixWord(UI_OPTION_LIST_CAL_UNIT_SYMBOLS, static_cast<std::uint8_t>(Unit()));
    ShowText(FindElement(screen, WID_CAL_PROC_MEASURED_UNIT),
             unit_name != 0 ? unit_name : TEXT_ID_EMPTY);
    // The live value the Done key captures, with the prefix it was scaled to.
    return UI_ScreenCalProcedure_ShowMeasured(screen);
}

std::uint32_t UI_ScreenCalProcedure_InitMeasureWindow(ScreenWidget* /*screen*/) {
    // Page variables set when the measure window is created, before its children are drawn.
    GUI_SetByteVariable(169, 80);
    GUI_SetByteVariable(170, 15);
    return 1;
}

// ---- Handler ----------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalProcedure_HandleEvent(WidgetHeader* widget, const AppEvent* event) {
    ScreenWidget* screen = GUI_AsScreen(widget);
    // The key comes from the step index, not from the page on screen; the out-of-limit prompt
    // therefore still reads as a measure step.
    const std::uint32_t key = CurrentKey();
    switch (event->code) {
        // Only prompt and measure steps do anything on a tick.
        case EVT_TICK:
            if (key == CAL_PAGE_PROMPT) {
                return PromptTick(screen);
            }
            if (key == CAL_PAGE_MEASURE) {
                return MeasureTick(screen);
            }
            return 1;
        case EVT_OPEN_SCREEN:
            // Opening another screen from the measure page is swallowed here; other pages pass it
            // on.
            return key == CAL_PAGE_MEASURE ? 1 : GUI_ScreenHandler(widget, event);
        case EVT_WIZARD_NEXT:
        case EVT_CAL_STARTED:
            // A restarted point whose index already names a measure step is only redrawn. Any
            // other start, and every Next, advances one step.
            if (CalStepIndex >= 0 && key == CAL_PAGE_MEASURE && event->code == EVT_CAL_STARTED) {
                WIZARD_Draw(screen);  // a restarted point keeps its page
                return 1;
            }
            ++CalStepIndex;
            return ShowStep(screen);
        case EVT_WIZARD_BACK: {
            // Back shows the previous step; at step 0 the page-up key is hidden as well.
            --CalStepIndex;
            const std::uint32_t result = ShowStep(screen);
            if (CalStepIndex == 0) {
                SetState(FindItem(screen, WID_CAL_PROC_PAGE_UP), ITEM_STATE_HIDDEN);
            }
            return result;
        }
        // The busy flag is cleared only after the next page is shown, so no key press lands
        // between the two.
        case EVT_CAL_COMPUTED: {
            ++CalStepIndex;
            CAL_AnswerWait_Stop();
            const std::uint32_t result = ShowStep(screen);
            UiBusyFlag = 0;
            return result;
        }
        case EVT_CAL_NOT_PERFORMED:
        case EVT_CAL_POINT_FAILED:
            return OnNotPerformed(screen, *event);
        case EVT_CAL_SAVED:
        case EVT_CAL_SAVE_FAILED: {
            ++CalStepIndex;
            CAL_AnswerWait_Stop();
            // The text depends on success and on whether the method runs in the background.
            const bool saved = event->code == EVT_CAL_SAVED;
            const std::uint32_t text =
                Background() ? (saved ? CAL_TEXT_SAVED_BACKGROUND : CAL_TEXT_SAVE_FAILED_BACKGROUND)
                             : (saved ? CAL_TEXT_SAVED : CAL_TEXT_SAVE_FAILED);
            const std::uint32_t result = ShowSave(screen, text);
            UiBusyFlag = 0;
            return result;
        }
        case EVT_CAL_POINT_RECORDED:
            return OnPointRecorded(screen);
        case EVT_WAIT_TIMEOUT:
            // A wait that an answer ended in the meantime shows nothing.
            if (UiBusyFlag != 0) {
                UI_MessageBox_Show(kTitleText);
            }
            return 1;
        case EVT_TIMER2_TIMEOUT:
            return OnWaitExpired(screen, event);
        // A measurement answer outside the measure step is dropped.
        case EVT_CAL_MEASURE_REQUESTED: {
            if (key != CAL_PAGE_MEASURE) {
                return 1;
            }
            UI_ScreenCalProcedure_ShowMeasured(screen);
            const std::uint32_t result = UI_ScreenCalProcedure_CheckStability(screen);
            UiRedrawRequest = 1;
            return result;
        }
        case EVT_BOARD_COMM_ERROR:
            return OnBoardError(screen, *event);
        default:
            return GUI_ScreenHandler(widget, event);
    }
}

// ---- Keys -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalProcedure_OnNext(MenuItemWidget* item) {
    // Ignored while an answer wait is pending.
    if (UiBusyFlag != 0) {
        return 1;
    }
    ScreenWidget* screen = ScreenOf(item);
    // On the out-of-limit prompt, optical O2 and CO2 hi use the out-of-limit pair; all other pages
    // use the method's Next pair for the current step.
    const CalKeyAction* pair =
        screen != nullptr && screen->value == CAL_TEXT_OUT_OF_LIMIT &&
                (CalSensorType == SENSOR_TYPE_O2_OPT || CalSensorType == SENSOR_TYPE_CO2_HI)
            ? CAL_Proc_OutOfLimitPair()
            : CAL_Proc_NextPair(CalMethod, CalStepIndex, Orp());
    if (pair == nullptr) {
        return 1;
    }
    const std::uint32_t result = SendPair(*pair);
    // Only CAL_CMD_DOCAL arms the answer wait and blocks the keys.
    if (pair->command == CAL_CMD_DOCAL) {
        StartWait(CAL_CMD_DOCAL);
    }
    WriteTimeLimit(pair->command);
    return result;
}

std::uint32_t UI_ScreenCalProcedure_OnBack(MenuItemWidget* /*item*/) {
    if (UiBusyFlag != 0) {
        return 1;
    }
    // No pair means no Back from this step.
    const CalKeyAction* pair = CAL_Proc_BackPair(CalMethod, CalStepIndex, Orp());
    if (pair == nullptr) {
        return 1;
    }
    const std::uint32_t result = SendPair(*pair);
    // A pair without a UI event restarts the point. Example: Back at step 4 gives 2, and if step 2
    // is a prompt, EVT_CAL_STARTED advances to 3 and shows that step.
    if (pair->ui_event == 0) {
        CalStepIndex -= 2;  // the restarted point's EVT_CAL_STARTED opens its measure page
    }
    WriteTimeLimit(pair->command);
    return result;
}

std::uint32_t UI_ScreenCalProcedure_OnCancel(MenuItemWidget* item) {
    // Cancel is ignored while a wait is pending, so it cannot end a run halfway through a
    // computation or save.
    if (UiBusyFlag != 0) {
        return 1;
    }
    const std::uint8_t channel = CalChannel;
    // The hold, icon and CO2 state are undone before the screen is left and the engine is told to
    // leave.
    EndHoldAndIcon(channel);
    EndCo2(channel);
    GUI_PostBack(item);
    CAL_AnswerWait_Stop();
    std::uint32_t result = PostCommand(CAL_CMD_LEAVE);
    CalRunState = 0;
    // With the buffer state 1, PREPARECAL follows LEAVE, and its result becomes the key's result.
    if (UI_ScreenCalProcedure_BufferState() == 1) {
        result = PostCommand(CAL_CMD_PREPARECAL);
    }
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        CalActive[channel] = 0;
    }
    return result;
}

std::uint32_t UI_ScreenCalProcedure_OnAdjust(MenuItemWidget* item) {
    // Choice 1, or 4 for CO2 hi.
    return SaveKey(item, 1, 4);
}

std::uint32_t UI_ScreenCalProcedure_OnCalibrate(MenuItemWidget* item) {
    // Choice 2, or 5 for CO2 hi.
    return SaveKey(item, 2, 5);
}

std::uint32_t UI_ScreenCalProcedure_OnCapture(MenuItemWidget* /*item*/) {
    // Run state 2 makes the next Build go straight to the measure page as a resumed run.
    const std::uint32_t result = PostCommand(CAL_CMD_RECORDPOINT);
    CalRunState = 2;
    CalRunChannel = CalChannel;
    // CO2 hi also sets phase 2 and a pending save choice of 1, which EndCo2 finishes if the run
    // ends.
    if (CalSensorType == SENSOR_TYPE_CO2_HI) {
        Set(kCtxCo2Phase, 0, std::uint8_t{2});
        Set(kCtxSaveChoice, 0, std::uint8_t{1});
        APP_CHANNEL_RequestUpdateJob(CalChannel);
    }
    return result;
}

std::uint32_t UI_ScreenCalProcedure_OpenKeyboard(MenuItemWidget* item) {
    // Only the identity fields are reset here; limits, unit and prefix stay as PrepareKeyboard
    // left them at the last fill.
    CalPointKeyboardRequest.item = WID_CAL_PROC_REFERENCE;
    CalPointKeyboardRequest.kind = UI_KEYBOARD_NUMBER;
    CalPointKeyboardRequest.title = TEXT_ID_CAL_POINT;
    CalPointKeyboardRequest.max_length = 8;
    CalPointKeyboardRequest.value = item != nullptr ? item->text : nullptr;
    const std::uint32_t handle =
        UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&CalPointKeyboardRequest));
    return PutEvent({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, handle});
}

// ---- Queries and steps ------------------------------------------------------------------------

std::uint8_t UI_ScreenCalProcedure_StableState() {
    // 255 means no stability check: the process method, type codes 4 to 11 and above 17, ORP
    // units, or stability turned off in the context.
    const std::uint8_t t = CalSensorType;
    if (CalMethod == CAL_METHOD_PROCESS || (t >= 4 && t <= 11) || t > 17 || OrpUnit(Unit()) ||
        Get<std::uint8_t>(kCtxStability) == 0) {
        return 255;
    }
    return Get<std::uint8_t>(kCtxStable);
}

std::uint8_t UI_ScreenCalProcedure_BufferState() {
    // 255 means no buffer check: the process method, an extra element not active, or a type
    // outside the pH class.
    if (CalMethod == CAL_METHOD_PROCESS || TemplateState(WID_CAL_PROC_EXTRA) != kExtraActive) {
        return 255;
    }
    if (IsPhClass(CalSensorType)) {
        return Get<std::uint8_t>(kCtxBufferResult);
    }
    return 255;
}

std::uint8_t UI_ScreenCalProcedure_NeedsPolarization(std::uint8_t channel) {
    // Temperature units on analog channels and all types other than amperometric O2 need no
    // polarization step, and neither does an adjust value other than 0.
    if (!CAL_IsDigitalChannel(channel) && IsOneOf(Unit(), {3, 4})) {
        return 0;
    }
    if (!IsAmperometricO2(CalSensorType) || Get<std::uint8_t>(kCtxAdjust) != 0) {
        return 0;
    }
    const float measure = Get<float>(kConfigMeasurePolarization, channel);
    const float calibration = Get<float>(kConfigCalPolarization, channel);
    // Example: measure -0.675 and calibration -0.68 differ by 0.005, below 0.01, so no
    // polarization step is needed.
    return std::fabs(measure - calibration) >= 0.01f ? 1 : 0;
}

std::uint32_t UI_ScreenCalProcedure_CheckStability(ScreenWidget* screen) {
    const std::uint8_t buffer = UI_ScreenCalProcedure_BufferState();
    const std::uint8_t stable = UI_ScreenCalProcedure_StableState();
    std::uint32_t result = 1;
    // With neither check, only the CO2 hi ready step runs, and Next stays as it is.
    if (buffer == 255 && stable == 255) {
        if (CalSensorType == SENSOR_TYPE_CO2_HI && CalMethod != CAL_METHOD_PROCESS) {
            Co2ReadyStep(screen);
        }
        return 1;
    }
    // The step's Next command is posted when the point becomes stable.
    const CalKeyAction* pair = CAL_Proc_NextPair(CalMethod, CalStepIndex, Orp());
    const std::uint32_t command = pair != nullptr ? pair->command : 0;
    // Stability only: Next is disabled until stable, and for optical O2 also until the minimum
    // time has passed.
    if (buffer == 255) {
        bool go_on = stable == 1;
        if (go_on && CalSensorType == SENSOR_TYPE_O2_OPT) {
            go_on = TimerRanOut(CAL_OPT_O2_MIN_SLOT);
        }
        if (!go_on) {
            Send(screen, WID_CAL_PROC_NEXT, EVT_DISABLE);
            RefreshSoftKeys(screen);
            StepDots();
            return 1;
        }
        // A stable CO2 hi point still waits for the sensor's ready bit unless it was already
        // latched.
        if (CalSensorType == SENSOR_TYPE_CO2_HI) {
            if (Co2NotReady() && CalCo2Ready == 0) {
                StepDots();
                return 1;
            }
            CalCo2Ready = 1;
            APP_TIMER_Stop(CAL_CO2_TIME_LIMIT_SLOT);
        }
        // CalAutoAdvanced lets the command be posted once per point; later stable refreshes only
        // step the dots.
        if (CalAutoAdvanced == 0) {
            if (command != 0) {
                result = PostCommand(command);
                if (command == CAL_CMD_DOCAL) {
                    if (CalSensorType == SENSOR_TYPE_CO2_HI) {
                        Set(kSensorCo2Running, CalChannel, std::uint8_t{1});
                    }
                    StartWait(CAL_CMD_DOCAL);
                }
            }
            CalAutoAdvanced = 1;
        }
        StepDots();
        return result;
    }
    if (buffer == 0 && stable == 1) {
        // Buffers recognised: every stable refresh posts the step's command.
        if (command != 0) {
            result = PostCommand(command);
            if (command == CAL_CMD_DOCAL) {
                StartWait(CAL_CMD_DOCAL);
            }
        }
        StepDots();
        return result;
    }
    // Show the reference, or "-----" for a buffer not recognised.
    const bool in_key = TemplateState(WID_CAL_PROC_EXTRA) == kExtraShown;
    MenuItemWidget* key = FindItem(screen, WID_CAL_PROC_REFERENCE);
    ElementWidget* label = FindElement(screen, WID_CAL_PROC_REFERENCE_TEXT);
    char16_t* target = in_key ? (key != nullptr ? key->text : nullptr)
                              : (label != nullptr ? label->text : nullptr);
    if (target != nullptr) {
        if (buffer != 0) {
            GUI_WidenText(target, ITEM_TEXT_UNITS, "-----");
        } else {
            float reference = Get<float>(kCtxReference);
            char digits[24];
            // Rounds to two decimals: 7.004 gives 7.00, and -0.004 gives -0.00, which the next
            // line turns into 0.
            reference = std::round(reference * 100.0f) / 100.0f;
            if (reference == 0.0f) {
                reference = 0.0f;  // no "-0.00"
            }
            std::snprintf(digits, sizeof digits, "%.2f", static_cast<double>(reference));
            GUI_WidenText(target, ITEM_TEXT_UNITS, digits);
        }
    }
    if (in_key) {
        if (key != nullptr) {
            key->header.enabled = 1;
        }
        Hide(label);
    }
    if (buffer != 0) {
        Send(screen, WID_CAL_PROC_NEXT, EVT_DISABLE);
    } else {
        // A buffer not recognised always disables Next; a recognised buffer enables it only when
        // no stability check applies.
        Send(screen, WID_CAL_PROC_NEXT, stable == 255 ? EVT_ENABLE : EVT_DISABLE);
    }
    RefreshSoftKeys(screen);
    StepDots();
    UiRedrawRequest = 1;
    return 1;
}

void UI_ScreenCalProcedure_EndOnSensorChange() {
    const std::uint8_t channel = CalChannel;
    // Only a channel in range with a procedure running is ended.
    if (channel >= APP_CHANNEL_CHANNEL_MAX || CalActive[channel] != 1) {
        return;
    }
    EndHoldAndIcon(channel);
    // The TDL sensor type gets its sensor settings restored through the TDL calibration screen.
    if (CalSensorType == TDL_CAL_SENSOR_TYPE) {
        UI_ScreenTdlCal_RestoreSensor(1, channel, CalMethod);
    }
    if (CalSensorType == SENSOR_TYPE_CO2_HI) {
        EndCo2(channel);
    }
    // The run state and active flag are cleared last, after the hold, icon and CO2 state have been
    // undone.
    CalRunState = 0;
    CalActive[channel] = 0;
}

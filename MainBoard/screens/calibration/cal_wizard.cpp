/*
 * Runs the calibration wizard screen: the build step picks a step sequence (variant) from the
 * method byte, the quantity byte and the sensor layout, and each page is the table row of that
 * variant at CalStepIndex. Soft keys post UI events to the GUI queue and calibration commands to
 * CalCommandQueue, and the answers come back as events that HandleEvent turns into step moves. The
 * step index, variant, save state and run state are globals shared with the page builders, and
 * g_pages_seen, g_answer_lost and g_buffer_status are kept here. The build step must run first
 * because it resets that state, and ResetChannel closes a run by posting the leave command.
 */
#include "cal_wizard.h"

#include <cstdio>

#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_data.h"
#include "app_diag.h"
#include "app_hold.h"
#include "app_queue.h"
#include "app_timer.h"
#include "cal_answer_wait.h"
#include "cal_state.h"
#include "cal_wizard_pages.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_icon.h"
#include "gui_softkey.h"
#include "gui_toolkit.h"
#include "sensor_job_mem.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_key_links.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_helpers.h"
#include "ui_text_helpers.h"

namespace {

// Calibration-context items (channel argument 0).
constexpr std::uint16_t kStabilityMode = 0x0;
constexpr std::uint16_t kMethod = 0x3;
constexpr std::uint16_t kQuantity = 0x6;
constexpr std::uint16_t kSaveKind = 0xB;
constexpr std::uint16_t kStable = 0xF;
constexpr std::uint16_t kBufferSet = 0x14;
constexpr std::uint16_t kBufferResult = 0x15;
// These items are floats in the same context block, so kSlope and kStabilityMode can share index
// 0: one is read as a float and the other as a byte.
constexpr std::uint16_t kSlope = 0x0;      // per cent
constexpr std::uint16_t kOffset = 0x2;     // pH, or the temperature offset in the quantity's unit
constexpr std::uint16_t kOrpOffset = 0x9;  // mV
constexpr std::uint16_t kOffsetMv = 0x10;  // pH offset in mV

// Sensor items of CalChannel.
constexpr std::uint16_t kOffsetMin = 67;  // mV
constexpr std::uint16_t kOffsetMax = 68;
constexpr std::uint16_t kSlopeMin = 69;  // per cent
constexpr std::uint16_t kSlopeMax = 70;
constexpr std::uint16_t kSensorStatus = 41;
// A bit in the sensor status byte (item kSensorStatus); while it is set, SaveProgressTick does not
// report the save as done.
constexpr std::uint8_t kSensorBusy = 0x10;  // the sensor still writes the calibration

// Codes of context byte item 6, which uses the calibration unit code space (1 pH, 2 ORP, 3 and 4
// temperature).
constexpr std::uint8_t kQuantityPh = 1;
constexpr std::uint8_t kQuantityOrp = 2;
constexpr std::uint8_t kQuantityDegC = 3;
constexpr std::uint8_t kQuantityDegF = 4;

// Returned by CAL_Wizard_StabilityStatus and CAL_Wizard_BufferStatus when the check does not
// apply; if both return it, MeasuringStatus only displays.
constexpr std::uint8_t kNoStatus = 255;  // stability / buffer status that does not apply
// Save state 2 counts ticks in CalSaveConfirmCount. The first two ticks only show progress, and
// busy ticks go on from 2. The count reaches 3 to 10 on eight busy ticks that still show progress,
// and the ninth busy tick (count 11) ends on the failure page.
constexpr std::uint8_t kSaveConfirmTicks = 2;
constexpr std::uint8_t kSaveBusyTicks = 10;
// PagePercent never shows more than 90 while pages are written; 100 appears only after the sensor
// has confirmed.
constexpr std::uint8_t kSaveShownMax = 90;  // per cent while pages are written

// A dynamic text id: BuildTitle writes the title into it, and a wait timeout outside a save shows
// it in a message box.
constexpr std::uint16_t kTitleText = 0xFFFE;
constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint8_t kOptionListMethods = 9;
// Given to the end page when no variant fits the method and quantity.
constexpr std::uint32_t kEndNoVariantArgument = 9;  // text 265

constexpr std::uint8_t kIconSlot = 0;

// A save of a layout-B sensor: the pages written when the answer limit was last restarted.
std::uint8_t g_pages_seen = 0;
// Set when the answer wait ran out: a late answer is ignored until the next command.
bool g_answer_lost = false;
// The buffer status of the last measuring refresh (255: not in buffer recognition).
std::uint8_t g_buffer_status = kNoStatus;

std::uint8_t ContextByte(std::uint16_t index);
float ContextFloat(std::uint16_t index);
bool PostUi(const AppEvent& event);
void PostCommand(std::uint32_t code);
std::uint8_t Quantity();
ScreenWidget* Create(ScreenWidget* opener, std::uint32_t layout, std::uint32_t value);
void ShowStep(ScreenWidget* screen, std::int32_t step);
void ShowStepWith(ScreenWidget* screen, std::int32_t step, std::uint32_t argument);
bool OnMeasuringPage();
void BuildTitle(std::uint8_t sensor_type, bool temperature);
void HoldAndIcon(bool process);
ScreenWidget* ProcessFirstScreen(ScreenWidget* opener);
std::uint32_t PostPair(const CalKeyAction& pair, bool with_event, bool wait_box);
void AwaitAnswer(std::uint32_t command, bool wait_box);
void MeasuringStatus(ScreenWidget* screen, bool may_advance);
void LimitDecision(ScreenWidget* screen);
void SaveProgressTick(ScreenWidget* screen);
void ShowSavePercent(std::uint8_t percent);
void EndSave(ScreenWidget* screen, std::int32_t step);
void OnBoardError(ScreenWidget* screen, std::uint32_t channel);
void OnAnswerLimit(ScreenWidget* screen);
std::uint32_t Save(MenuItemWidget* item, std::uint8_t kind);

}  // namespace

// Page codes start at 1 because 0 is CAL_WIZARD_PAGE_NONE, so row page-1 is read. For example,
// page 1 is row 0, and NONE or any code at or above the count gives null.
const CalPageRow* CAL_Wizard_PageRow(CalWizardPage page) {
    if (page == CAL_WIZARD_PAGE_NONE || page >= CAL_WIZARD_PAGE_COUNT) {
        return nullptr;
    }
    return &CalWizardPageTable[page - 1];
}

// True only for a connected sensor on a valid channel whose installation bytes are 2, 1, and then
// 1 or 4. Any other value, a missing record or a bad channel gives false.
bool CAL_Wizard_IsLayoutB(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX || APP_CHANNEL_IsSensorConnected(channel) == 0) {
        return false;
    }
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    if (sensor == nullptr) {
        return false;
    }
    const std::uint8_t* kind = sensor->installation;
    return kind[0] == 2 && kind[1] == 1 && (kind[2] == 1 || kind[2] == 4);
}

ScreenWidget* UI_ScreenCalWizard_Build(ScreenWidget* opener, std::uint32_t argument) {
    CalCommErrorShown = 0;  // every calibration may show the board error once
    CalSaveState = 0;
    CalSaveConfirmCount = 0;
    CalOutOfLimits = 0;
    // Cleared again by UI_ScreenCalWizard_ResetChannel.
    CalActive[CalChannel] = 1;
    CalStepIndex = 0;
    g_answer_lost = false;
    g_buffer_status = kNoStatus;
    // Stops an answer wait left from an earlier run, so that its expiry cannot move this run's
    // pages.
    CAL_AnswerWait_Stop();

    const std::uint8_t sensor_type = APP_CHANNEL_GetConfiguredType(CalChannel);
    // An empty result means that no sequence fits this method, quantity and layout; the title then
    // uses the sensor type text.
    const std::optional<CalWizardChoice> choice = CAL_Wizard_ChooseVariant(
        ContextByte(kMethod), Quantity(), CAL_Wizard_IsLayoutB(CalChannel));
    BuildTitle(sensor_type, choice.has_value() && choice->temperature);
    GUI_SetByteVariable(459, 80);
    GUI_SetByteVariable(460, 17);

    ScreenWidget* screen = nullptr;
    if (!choice.has_value()) {
        // No sequence fits: an end page that only leaves.
        CalWizardVariant = CAL_WIZARD_NO_VARIANT;
        // The end page is built directly, because no variant table row exists for ShowStep to look
        // up.
        CalStepIndex = CAL_WIZARD_END_STEP;
        screen = Create(opener, PAGE_CAL_WIZARD, argument);
        CAL_WizardPages_BuildEnd(screen, kEndNoVariantArgument);
    } else {
        CalWizardVariant = choice->variant;
        const bool process = choice->first == CalWizardFirst::Process;
        if (process) {
            screen = ProcessFirstScreen(opener);
        } else {
            const std::optional<CalWizardStep> first = CAL_Wizard_Step(CalWizardVariant, 0);
            // Uses step 0's table argument, or the build argument if the variant has no step 0.
            screen = CAL_WizardPages_OpenPrompt(opener, first ? first->argument : argument);
        }
        // A process run only sets the indicator variable; any other run also sets the calibration
        // hold and the blinking status icon.
        HoldAndIcon(process);
    }
    // The new screen's children get one refresh so that they fill their values before the first
    // tick.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

std::uint32_t UI_ScreenCalWizard_HandleEvent(WidgetHeader* widget, const AppEvent* event) {
    ScreenWidget* screen = GUI_AsScreen(widget);
    const std::uint8_t variant = CalWizardVariant;
    switch (event->code) {
        case EVT_TICK:
            // A captured process point is shown, not measured again. The run state belongs to
            // the process calibration: one left pending does not stop another run's measuring.
            if (CAL_Wizard_IsProcessGroup(variant) && screen->value == 1 &&
                (CalRunState == 2 || CalRunState == 3)) {
                return 1;
            }
            // On a measuring page, each tick asks the sensor for a value and queues
            // EVT_CAL_MEASURE_REQUESTED, which evaluates stability and the buffer when it is
            // handled.
            if (OnMeasuringPage()) {
                PostCommand(CAL_CMD_CALMEA);
                PostUi({EVT_CAL_MEASURE_REQUESTED, 0, 0, 0});
            }
            // Only save-group variants track save pages and confirmation; in the other variants
            // EVT_CAL_SAVED ends the save at once.
            if (CAL_Wizard_IsSaveGroup(variant)) {
                SaveProgressTick(screen);
            }
            return 1;
        case EVT_CAL_MEASURE_REQUESTED:
            if (OnMeasuringPage()) {
                MeasuringStatus(screen, true);
                UiRedrawRequest = 1;
            }
            return 1;
        case EVT_WIZARD_NEXT:
        case EVT_CAL_STARTED:
            // When the measuring page is already up, EVT_CAL_STARTED only redraws it. In every
            // other case the step index moves on, even when the new step has no page and ShowStep
            // draws nothing.
            if (event->code == EVT_CAL_STARTED && CalStepIndex >= 0 && OnMeasuringPage()) {
                widget->draw(widget);
                return 1;
            }
            ShowStep(screen, ++CalStepIndex);
            return 1;
        case EVT_WIZARD_BACK:
            // Reaching the first step sets the page-up variable to 255.
            if (--CalStepIndex == 0) {
                GUI_SetByteVariable(UI_VAR_CAL_PAGE_UP, 255);
            }
            ShowStep(screen, CalStepIndex);
            return 1;
        case EVT_WIZARD_RECAL: {
            // Variants 2, 7 and 9 redo the capture: they restart the calibration, clear the stable
            // byte and rebuild the capture page in run state 1. Other variants show the step
            // before.
            const bool process_recal = variant == 2 || variant == 7 || variant == 9;
            if (process_recal) {
                PostCommand(CAL_CMD_START);
                APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, kStable, 0, 0);
            }
            if (--CalStepIndex == 0) {
                GUI_SetByteVariable(UI_VAR_CAL_PAGE_UP, 255);
            }
            GUI_DestroyChildren(widget);
            if (process_recal) {
                CAL_WizardPages_BuildCapture(screen);
                CalRunState = 1;
                CalRunChannel = CalChannel;
                widget->draw(widget);
            } else {
                ShowStep(screen, CalStepIndex);
            }
            return 1;
        }
        case EVT_WIZARD_END:
        // All three end on the end page, and the answer wait is stopped first so that its expiry
        // is not handled on top of the end page.
        case EVT_CAL_NOT_PERFORMED:
        case EVT_CAL_POINT_FAILED:
            CAL_AnswerWait_Stop();
            CalStepIndex = CAL_WIZARD_END_STEP;
            ShowStep(screen, CalStepIndex);
            return 1;
        case EVT_CAL_POINT_RECORDED:
            // In a process variant, a recorded point goes back to the home menu screen; the
            // reference value is entered on a later build (see ProcessFirstScreen).
            if (CAL_Wizard_IsProcessGroup(variant)) {
                PostUi({EVT_BACK, SCREEN_HOME_MENU, 4, 0});
            } else {
                ShowStep(screen, ++CalStepIndex);
            }
            return 1;
        case EVT_CAL_COMPUTED:
            if (g_answer_lost) {
                return 1;  // the end page is up already
            }
            CAL_AnswerWait_Stop();
            LimitDecision(screen);
            return 1;
        case EVT_CAL_SAVED:
            if (g_answer_lost) {
                return 1;
            }
            // In the other variants, the success page is the step after the current one and the
            // failure page the step after that (see EVT_CAL_SAVE_FAILED).
            if (CAL_Wizard_IsSaveGroup(variant)) {
                // The sensor's confirmation comes on later ticks; it keeps the 20 s bound.
                CalSaveState = 2;
                APP_TIMER_Start(CAL_WAIT_LIMIT_SLOT, CAL_WAIT_LIMIT_SECONDS, 0, nullptr, 0);
            } else {
                EndSave(screen, CalStepIndex + 1);
            }
            return 1;
        case EVT_CAL_SAVE_FAILED:
            if (g_answer_lost) {
                return 1;
            }
            EndSave(screen, CalStepIndex + 2);
            return 1;
        case EVT_WAIT_TIMEOUT:
            // CalSaveState above 0 means that a save is in progress, so its own box is shown
            // instead of the generic message.
            if (CalSaveState > 0) {
                CAL_WizardPages_ShowSaveBox(screen);
            } else {
                UI_MessageBox_Show(kTitleText);
            }
            return 1;
        case EVT_TIMER2_TIMEOUT:
            OnAnswerLimit(screen);
            return 1;
        case EVT_BOARD_COMM_ERROR:
            OnBoardError(screen, event->argument1);
            return 1;
        case EVT_OPEN_SCREEN:
            // Requests to open another screen are swallowed while a measurement runs.
            if (OnMeasuringPage()) {
                return 1;
            }
            return GUI_ScreenHandler(widget, event);
        default:
            return GUI_ScreenHandler(widget, event);
    }
}

// Next posts the step's forward event and command, with the "Please wait..." box if the command is
// DOCAL.
std::uint32_t UI_ScreenCalWizard_Next(MenuItemWidget* /*item*/) {
    const std::optional<CalWizardStep> step = CAL_Wizard_Step(CalWizardVariant, CalStepIndex);
    return step ? PostPair(step->forward, true, true) : 1;
}

std::uint32_t UI_ScreenCalWizard_Back(MenuItemWidget* /*item*/) {
    const std::optional<CalWizardStep> step = CAL_Wizard_Step(CalWizardVariant, CalStepIndex);
    if (!step) {
        return 1;
    }
    // Back does not show the wait box even when the back command is DOCAL.
    const std::uint32_t posted = PostPair(step->back, true, false);
    if (step->page != CAL_WIZARD_PAGE_RESULT || CalOutOfLimits == 1) {
        return posted;
    }
    // Back from a result that passed the limits skips the out-of-limits page: one step here,
    // the posted EVT_WIZARD_BACK the next, and the point measured again.
    const std::uint8_t variant = CalWizardVariant;
    // On a layout-B channel the point is measured again with a start command that depends on the
    // variant: 6 and 10 post START, 11 posts START+2, 2 and 7 post none and the others post
    // START+1. Variants 8 and 9 also step back one more, and 8 restarts too.
    if (CAL_Wizard_IsLayoutB(CalChannel)) {
        --CalStepIndex;
        if (variant == 6 || variant == 10) {
            PostCommand(CAL_CMD_START);
        } else if (variant == 11) {
            PostCommand(CAL_CMD_START + 2);
        } else if (variant != 2 && variant != 7) {
            PostCommand(CAL_CMD_START + 1);
        }
    }
    if (variant == 9) {
        --CalStepIndex;
    } else if (variant == 8) {
        --CalStepIndex;
        PostCommand(CAL_CMD_START);
    }
    return posted;
}

// The queued EVT_WIZARD_RECAL lowers this to 0, which sets the page-up variable and shows step 0
// or the capture page.
std::uint32_t UI_ScreenCalWizard_ReCal(MenuItemWidget* /*item*/) {
    CalStepIndex = 1;
    // Returns 0 only when the GUI queue does not accept the event.
    return PostUi({EVT_WIZARD_RECAL, CalChannel, 0, 0}) ? 1 : 0;
}

std::uint32_t UI_ScreenCalWizard_Cancel(MenuItemWidget* /*item*/) {
    return PostUi({EVT_WIZARD_END, CalChannel, 0, 0}) ? 1 : 0;
}

// Run state 2 on this channel makes the next build open the reference entry, and it stops the tick
// from measuring page 1 again.
std::uint32_t UI_ScreenCalWizard_Capture(MenuItemWidget* /*item*/) {
    PostCommand(CAL_CMD_RECORDPOINT);
    CalRunState = 2;
    CalRunChannel = CalChannel;
    return 1;
}

std::uint32_t UI_ScreenCalWizard_Adjust(MenuItemWidget* item) {
    // The kind goes into context byte kSaveKind: 1 for adjust, 2 for calibrate.
    return Save(item, 1);
}

std::uint32_t UI_ScreenCalWizard_Calibrate(MenuItemWidget* item) {
    return Save(item, 2);
}

// Leaves the wizard: it stops the answer wait, starts the hold-release timer (the callback for
// channel 0, or for channel 2 otherwise) and stops the stability timer. A layout-B sensor of a
// started run gets its sensor items written back and an update job. The leave command is then
// posted, along with PREPARECAL if the last refresh was in buffer recognition.
std::uint32_t UI_ScreenCalWizard_ResetChannel(MenuItemWidget* item) {
    const std::uint8_t channel = CalChannel;
    CAL_AnswerWait_Stop();
    StatusIconSlot& icon = StatusIconSlots[kIconSlot];
    icon.binding.kind = ICON_BLINK_A;
    APP_TIMER_Start(static_cast<std::uint8_t>(CAL_HOLD_RELEASE_SLOT + channel), 20, 0,
                    channel == 0 ? UI_Cal_ReleaseHoldCh1 : UI_Cal_ReleaseHoldCh2, 0);
    GUI_HideIcon(kIconSlot);
    if (icon.state != ICON_NONE && icon.state != ICON_OFF) {
        GUI_DrawIcon(kIconSlot);
    }
    APP_TIMER_Stop(APP_TIMER_SLOT_CAL_STABILITY);
    // The variant is cleared at the end, so a second call posts no leave command and writes no
    // sensor items.
    const bool has_run = CalWizardVariant != CAL_WIZARD_NO_VARIANT;
    if (has_run && CAL_Wizard_IsLayoutB(channel)) {
        APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 77, channel, 1);
        APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 75, channel, 15);
        APP_DIAG_RestartCalRequestDelay(channel);
        const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
        // Sensor items 48 and 49 are written only for the TDL type; the update job is requested
        // for pH/ORP, CO2_HI and TDL.
        if (type == SENSOR_TYPE_TDL) {
            APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 48, channel, 0);
            APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 49, channel, 1);
        }
        if (type == SENSOR_TYPE_PH_ORP || type == SENSOR_TYPE_CO2_HI || type == SENSOR_TYPE_TDL) {
            APP_CHANNEL_RequestUpdateJob(channel);
        }
    }
    GUI_PostBack(item);
    if (has_run) {
        PostCommand(CAL_CMD_LEAVE);
    }
    CalRunState = 0;
    if (has_run && g_buffer_status == 1) {
        PostCommand(CAL_CMD_PREPARECAL);
    }
    CalActive[channel] = 0;
    CalWizardVariant = CAL_WIZARD_NO_VARIANT;
    return 1;
}

// Gives 255 (no check) for a process variant, for a temperature quantity on the page with value 1,
// or when the stability mode byte is 0. In every other case it gives context byte kStable.
std::uint8_t CAL_Wizard_StabilityStatus(const ScreenWidget* screen) {
    const std::uint8_t quantity = Quantity();
    const bool temperature = quantity == kQuantityDegC || quantity == kQuantityDegF;
    const bool page_one = screen != nullptr && screen->value == 1;
    if (CAL_Wizard_IsProcessGroup(CalWizardVariant) || (temperature && page_one) ||
        ContextByte(kStabilityMode) == 0) {
        return kNoStatus;
    }
    return ContextByte(kStable);
}

// Buffer recognition applies only to a non-process pH calibration with a buffer set chosen
// (context byte kBufferSet not 0); the result is then context byte kBufferResult.
std::uint8_t CAL_Wizard_BufferStatus() {
    const bool buffer_mode = !CAL_Wizard_IsProcessGroup(CalWizardVariant) &&
                             Quantity() == kQuantityPh && ContextByte(kBufferSet) != 0;
    return buffer_mode ? ContextByte(kBufferResult) : kNoStatus;
}

// The soft key bar is refreshed even when no Next widget is found.
void CAL_Wizard_EnableNext(ScreenWidget* screen, bool enable) {
    WidgetHeader* next = UI_Widget_FindById(&screen->header, WID_CAL_WIZARD_NEXT);
    if (next != nullptr) {
        const AppEvent event{enable ? EVT_ENABLE : EVT_DISABLE, WID_CAL_WIZARD_NEXT, 0, 0};
        next->handler(next, &event);
    }
    UI_SoftKey_Refresh(UI_SoftKeyBar_Of(screen));
}

// Build clears the last two of these as well; g_pages_seen is reset by Save.
void UI_ScreenCalWizard_Reset_i() {
    g_pages_seen = 0;
    g_answer_lost = false;
    g_buffer_status = kNoStatus;
}

namespace {

std::uint8_t ContextByte(std::uint16_t index) {
    return APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, index, 0);
}
float ContextFloat(std::uint16_t index) {
    return APP_DATA_GetItem<float>(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, index, 0);
}
// Reads the sensor block of CalChannel, unlike the context items, which always use argument 0.
float SensorFloat(std::uint16_t index) {
    return APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index, CalChannel);
}
std::uint8_t Quantity() {
    return ContextByte(kQuantity);
}
// Both ends are inclusive.
bool Within(float value, float lo, float hi) {
    return lo <= value && value <= hi;  // a NaN is never within
}

// Uses TryPut, so a full queue gives false instead of waiting; callers turn that into a 0 result.
bool PostUi(const AppEvent& event) {
    return APP_QUEUE_TryPut(&GuiEventQueue, event) == 1;
}
// Each command carries CalChannel, the run status and the sensor class; callers do not check
// whether the queue accepted it.
void PostCommand(std::uint32_t code) {
    APP_QUEUE_Put(&CalCommandQueue, {code, CalChannel, CAL_STATUS_RUN, CAL_CLASS_SENSOR});
}

ScreenWidget* Create(ScreenWidget* opener, std::uint32_t layout, std::uint32_t value) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_CAL_WIZARD, layout, UI_ScreenCalWizard_HandleEvent, opener, value,
                         UI_ScreenDialog_Init, nullptr);
    return screen;
}

// The page of step with its table argument, or nothing for a step without a page.
void ShowStep(ScreenWidget* screen, std::int32_t step) {
    const std::optional<CalWizardStep> row = CAL_Wizard_Step(CalWizardVariant, step);
    if (row) {
        ShowStepWith(screen, step, row->argument);
    }
}
// The argument can differ from the table's, as with the board-error end page. Old children are
// destroyed before the page's build and fill run, and then it is drawn; nothing happens when the
// step has no page.
void ShowStepWith(ScreenWidget* screen, std::int32_t step, std::uint32_t argument) {
    const std::optional<CalWizardStep> row = CAL_Wizard_Step(CalWizardVariant, step);
    const CalPageRow* page = row ? CAL_Wizard_PageRow(row->page) : nullptr;
    if (page == nullptr) {
        return;
    }
    GUI_DestroyChildren(&screen->header);
    page->build(screen, argument);
    page->fill(screen);
    screen->header.draw(&screen->header);
}

bool OnMeasuringPage() {
    const std::optional<CalWizardStep> row = CAL_Wizard_Step(CalWizardVariant, CalStepIndex);
    return row && row->page == CAL_WIZARD_PAGE_MEASURE;
}

// The title reads channel name, separator, sensor type (or the temperature title), separator,
// method name, and is written only if the dynamic text exists.
void BuildTitle(std::uint8_t sensor_type, bool temperature) {
    const std::uint16_t type_text = temperature
                                        ? TEXT_ID_CAL_TITLE_TEMPERATURE
                                        : UI_OptionList_TextOf(kOptionListSensorTypes, sensor_type);
    const std::uint16_t ids[] = {UI_OptionList_TextOf(UI_OPTION_LIST_CHANNELS, CalChannel),
                                 TEXT_ID_SEPARATOR, type_text, TEXT_ID_SEPARATOR,
                                 UI_OptionList_TextOf(kOptionListMethods, ContextByte(kMethod))};
    char16_t* title = GUI_GetDynamicText(kTitleText);
    if (title != nullptr) {
        GUI_BuildTextPath(title, GUI_DYNAMIC_TEXT_UNITS, std::size(ids), ids);
    }
}

// For a non-process run, a hold-release timer still pending from an earlier ResetChannel is
// stopped, so it cannot release the hold this run sets.
void HoldAndIcon(bool process) {
    if (process) {
        GUI_SetByteVariable(UI_VAR_CAL_INDICATOR, 255);
        return;
    }
    const std::uint8_t channel = CalChannel;
    APP_TIMER_Stop(static_cast<std::uint8_t>(CAL_HOLD_RELEASE_SLOT + channel));
    // One bit per channel: channel 0 is 0x01 and channel 1 is 0x02. The hold is set only if the
    // bit is not already in the mask.
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << channel);
    if ((APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) & bit) == 0) {
        APP_HOLD_Set(HOLD_CALIBRATION, bit);
    }
    StatusIconSlot& icon = StatusIconSlots[kIconSlot];
    icon.draw = ICON_DRAW_OBJECTS;
    icon.element = 0;
    icon.binding_count = 1;
    icon.binding = {UI_VAR_CAL_INDICATOR, ICON_BLINK_A, 1, 0, 0};
    GUI_ShowIcon(kIconSlot);
}

// Run state 2 on the same channel means that a point was captured. The build then opens the
// reference entry in state 3 and queues EVT_CAL_STARTED; in every other case a new capture starts
// in state 1.
ScreenWidget* ProcessFirstScreen(ScreenWidget* opener) {
    if (CalRunState == 2 && CalRunChannel == CalChannel) {
        // The captured point waits for its reference value.
        CalRunState = 3;
        CalRunChannel = CalChannel;
        ScreenWidget* screen = CAL_WizardPages_OpenReferenceEntry(opener);
        PostUi({EVT_CAL_STARTED, 0, 0, 0});
        return screen;
    }
    CalRunState = 1;
    CalRunChannel = CalChannel;
    PostCommand(CAL_CMD_START);
    return CAL_WizardPages_OpenCapture(opener);
}

// Returns 0 only when the UI event was not accepted; the command is posted anyway, and only DOCAL
// arms the answer wait.
std::uint32_t PostPair(const CalKeyAction& pair, bool with_event, bool wait_box) {
    std::uint32_t result = 1;
    if (with_event && pair.ui_event != 0 && !PostUi({pair.ui_event, CalChannel, 0, 0})) {
        result = 0;
    }
    if (pair.command != 0) {
        PostCommand(pair.command);
        if (pair.command == CAL_CMD_DOCAL) {
            AwaitAnswer(CAL_CMD_DOCAL, wait_box);
        }
    }
    return result;
}

// The 20 s bound always; the 200 ms "Please wait..." box only where the flow shows it.
void AwaitAnswer(std::uint32_t command, bool wait_box) {
    // Clearing g_answer_lost here lets the answers to this new command through, even after an
    // earlier wait ran out.
    CAL_AnswerWait_Arm(command);
    if (!wait_box) {
        APP_TIMER_Stop(CAL_WAIT_BOX_SLOT);
    }
    g_answer_lost = false;
}

// The stability check and the buffer recognition of a measuring refresh; the pages show them.
void MeasuringStatus(ScreenWidget* screen, bool may_advance) {
    const std::uint8_t variant = CalWizardVariant;
    const std::uint8_t quantity = Quantity();
    const bool temperature = quantity == kQuantityDegC || quantity == kQuantityDegF;
    const std::uint8_t stable = CAL_Wizard_StabilityStatus(screen);
    const std::uint8_t buffer = CAL_Wizard_BufferStatus();
    g_buffer_status = buffer;
    CAL_WizardPages_ShowValue(screen);
    CAL_WizardPages_ShowMeasuringStatus(screen, buffer, stable);
    // Both checks are off, so nothing advances and the stability phase does not move.
    if (buffer == kNoStatus && stable == kNoStatus) {
        return;  // display only
    }
    const std::optional<CalWizardStep> step = CAL_Wizard_Step(variant, CalStepIndex);
    const CalKeyAction forward = step ? step->forward : CalKeyAction{0, 0};
    // Without buffer recognition, a stable value advances once while CalAutoAdvanced is 0. A
    // layout-B pH or temperature run posts the forward UI event without the wait box; the others
    // post only the command, with the box.
    if (buffer == kNoStatus) {
        if (stable == 1 && may_advance && CalAutoAdvanced == 0) {
            const bool with_event =
                CAL_Wizard_IsLayoutB(CalChannel) && (quantity == kQuantityPh || temperature);
            PostPair(forward, with_event, !with_event);
            CalAutoAdvanced = 1;
        }
    } else if (buffer == 0 && stable == 1 && may_advance) {
        PostPair(forward, false, true);
    }
    // The phase steps 0 to 5 and then wraps: 4 becomes 5, and 5 becomes 0.
    const std::uint8_t phase = GUI_GetByteVariable(UI_VAR_CAL_STABILITY);
    GUI_SetByteVariable(UI_VAR_CAL_STABILITY,
                        static_cast<std::uint8_t>(phase >= 5 ? 0 : phase + 1));
}

void LimitDecision(ScreenWidget* screen) {
    const std::uint8_t variant = CalWizardVariant;
    const bool layout_b = CAL_Wizard_IsLayoutB(CalChannel);
    const std::uint8_t quantity = Quantity();
    // A Fahrenheit offset is turned into Celsius-sized degrees: an offset of 18 gives 10, which is
    // still within ±10, while 36.9 gives 20.5, which fails the layout-B variant 10 bound of 20.47.
    const float temp_scale = quantity == kQuantityDegF ? 1.8f : 1.0f;
    const float temp_offset = ContextFloat(kOffset) / temp_scale;
    if (layout_b && variant == 10 && !Within(temp_offset, -20.48f, 20.47f)) {
        CalStepIndex = CAL_WIZARD_END_STEP;
        ShowStep(screen, CalStepIndex);
        return;
    }
    // These runs have no limit check and simply show the next step.
    if (!layout_b && variant != 8 && variant != 9) {
        ShowStep(screen, ++CalStepIndex);
        return;
    }
    bool within = false;
    if (quantity == kQuantityDegC || quantity == kQuantityDegF) {
        within = Within(temp_offset, -10.0f, 10.0f);
    } else if (quantity == kQuantityOrp) {
        const float offset = ContextFloat(kOrpOffset);
        // The ORP bound is strict: an offset of exactly ±60 mV is out of limits.
        within = -60.0f < offset && offset < 60.0f;
    } else {
        within = Within(ContextFloat(kSlope), SensorFloat(kSlopeMin), SensorFloat(kSlopeMax)) &&
                 Within(ContextFloat(kOffsetMv), SensorFloat(kOffsetMin), SensorFloat(kOffsetMax));
    }
    CalOutOfLimits = within ? 0 : 1;
    // Within the limits, the index skips the out-of-limits page to the result page (+2); out of
    // them, it shows that page (+1). Back from the result undoes the skip.
    CalStepIndex += within ? 2 : 1;
    ShowStep(screen, CalStepIndex);
}

// The channel layer's sensor-state byte: 1 while the sensor's start-up answer is pending.
bool SensorAnswerPending(std::uint8_t channel) {
    const ChannelMachineState* machine = APP_CHANNEL_GetMachineState(channel);
    return machine != nullptr && machine->presence == 1;
}

// Example: 3 of 4 pages gives 75, and 4 of 4 gives 100, which is capped to 90. A total of 0 gives
// 0 and avoids the division.
std::uint8_t PagePercent() {
    const CalSaveProgressRecord pages = CalSaveProgress;
    if (pages.pages_total == 0) {
        return 0;
    }
    const unsigned percent = pages.pages_done * 100u / pages.pages_total;
    return static_cast<std::uint8_t>(percent < kSaveShownMax ? percent : kSaveShownMax);
}

void ShowSavePercent(std::uint8_t percent) {
    CalSavePercent = percent;
    UI_Bar_Clear();
    const ElementTemplate* text = UI_Element_FindTemplate(WID_CAL_WIZARD_PROGRESS);
    if (text != nullptr && text->text != nullptr) {
        // The largest text, "100%" with its terminator, fits in 8 bytes. Each byte is widened into
        // the template's text up to and including the terminator.
        char ascii[8];
        std::snprintf(ascii, sizeof ascii, "%u%%", static_cast<unsigned>(percent));
        for (std::size_t k = 0; k < sizeof ascii; ++k) {
            text->text[k] = static_cast<char16_t>(ascii[k]);
            if (ascii[k] == '\0') {
                break;
            }
        }
    }
    GUI_SetByteVariable(UI_VAR_CAL_SAVE_PERCENT, percent);
    UiRedrawRequest = 1;
}

// State 1 follows the pages written; state 2 waits for the sensor's confirmation after
// EVT_CAL_SAVED. Any other state does nothing.
void SaveProgressTick(ScreenWidget* screen) {
    switch (CalSaveState) {
        case 1:
            if (CalSaveProgress.pages_done > g_pages_seen) {
                // A page was written: the sensor is alive, the 20 s start again.
                g_pages_seen = CalSaveProgress.pages_done;
                APP_TIMER_Start(CAL_WAIT_LIMIT_SLOT, CAL_WAIT_LIMIT_SECONDS, 0, nullptr, 0);
            }
            ShowSavePercent(PagePercent());
            return;
        case 2:
            // While the start-up answer is pending, the tick neither counts nor shows progress.
            if (SensorAnswerPending(CalChannel)) {
                UiSaveWaitFlag = 0;
                return;
            }
            if (CalSaveConfirmCount < kSaveConfirmTicks) {
                ++CalSaveConfirmCount;
                ShowSavePercent(PagePercent());
                return;
            }
            if ((APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kSensorStatus,
                                                CalChannel) &
                 kSensorBusy) != 0) {
                if (++CalSaveConfirmCount <= kSaveBusyTicks) {
                    ShowSavePercent(PagePercent());
                } else {
                    EndSave(screen, CalStepIndex + 2);
                }
                return;
            }
            // When the busy bit clears, one tick shows 100 and the next tick ends on the success
            // page, so the full bar is seen.
            if (CalSavePercent == 100) {
                EndSave(screen, CalStepIndex + 1);
            } else {
                ShowSavePercent(100);
            }
            return;
        default:
            return;
    }
}

// Stopping the wait and clearing the save state before showing the page keeps later ticks and
// timeouts from acting on a finished save.
void EndSave(ScreenWidget* screen, std::int32_t step) {
    CalStepIndex = step;
    CAL_AnswerWait_Stop();
    CalSaveState = 0;
    ShowStep(screen, CalStepIndex);
    UiSaveWaitFlag = 0;
}

// Waits and saves stop for an error on any channel, but only this channel's error moves to the end
// step. The board-error page is drawn once per calibration, and later errors leave the index at
// the end step without redrawing.
void OnBoardError(ScreenWidget* screen, std::uint32_t channel) {
    CAL_AnswerWait_Stop();
    CalSaveState = 0;
    UiSaveWaitFlag = 0;
    if (channel != CalChannel) {
        return;
    }
    CalStepIndex = CAL_WIZARD_END_STEP;
    if (CalCommErrorShown == 0) {
        CalCommErrorShown = 1;
        ShowStepWith(screen, CalStepIndex, CAL_WIZARD_BOARD_ERROR_ARGUMENT);
    }
}

// 20 s without the answer: the computation ends on the end page, the save on its failure page.
void OnAnswerLimit(ScreenWidget* screen) {
    // A show value of 0 leaves the page as it is. Otherwise a save goes to its failure page (+2)
    // and a computation goes to the end page, and g_answer_lost makes a late answer be ignored.
    const CalWaitOutcome outcome =
        CAL_AnswerWait_Expire(CAL_Wizard_IsProcessGroup(CalWizardVariant));
    if (outcome.show == 0) {
        return;
    }
    g_answer_lost = true;
    CalSaveState = 0;
    UiSaveWaitFlag = 0;
    CalStepIndex = outcome.is_save != 0 ? CalStepIndex + 2 : CAL_WIZARD_END_STEP;
    ShowStep(screen, CalStepIndex);
}

std::uint32_t Save(MenuItemWidget* item, std::uint8_t kind) {
    // A second press while a save is pending does nothing.
    if (UiSaveWaitFlag != 0) {
        return 1;
    }
    APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, kSaveKind, 0, kind);
    PostCommand(CAL_CMD_SAVECAL);
    CalSavePercent = 0;
    // The progress and the page count start from zero before the wait is armed, so PagePercent and
    // SaveProgressTick see only this save's pages.
    CalSaveProgress = {};
    g_pages_seen = 0;
    AwaitAnswer(CAL_CMD_SAVECAL, true);
    UiSaveWaitFlag = 1;
    CalSaveState = 1;
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    if (screen != nullptr) {
        // Back and Cancel are disabled while the sensor writes, so the run cannot be left in the
        // middle of the save.
        for (const std::uint32_t id : {WID_CAL_WIZARD_BACK, WID_CAL_WIZARD_CANCEL}) {
            WidgetHeader* key = UI_Widget_FindById(&screen->header, id);
            if (key != nullptr) {
                const AppEvent disable{EVT_DISABLE, id, 0, 0};
                key->handler(key, &disable);
            }
        }
    }
    return 1;
}

}  // namespace

/*
 * Runs the electrical (meter) calibration of a non-digital channel in two screens that share
 * MeterCalContextRecord. The choice screen (SCREEN_METER_CAL) lists the non-digital channels and
 * six source kinds; Calibrate opens the step screen either on the range page (resistance, current)
 * or on the first prompt after posting CAL_CMD_PREPARECAL. On the step screen, WIZARD_Dispatch
 * looks up kTransitions by event row and state and runs one of MeterCalActions. The actions post
 * CAL_CLASS_METER_ELECTRICAL commands, arm or stop the step time-out, and call the per-point steps
 * of MeterCalStepsTwoPoint or MeterCalStepsTemperature. BuildPage and FillPage lay out and fill
 * whichever page context.page names.
 */
#include "ui_screen_meter_cal.h"

#include <algorithm>
#include <iterator>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_format.h"
#include "app_timer.h"
#include "app_topology.h"
#include "cal_choice_screen.h"
#include "cal_setup.h"
#include "cal_state.h"
#include "cal_unit_table.h"
#include "elec_cal_context.h"
#include "fmt_number.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_job.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_option_list.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"

namespace {

// Layout numbers for GUI_CreateScreen and WIZARD_ShowPage: kLayoutChoice is the choice screen's;
// the others are given to each page through kPages.
constexpr std::uint32_t kLayoutChoice = 80;
constexpr std::uint32_t kLayoutPoint = 377;
constexpr std::uint32_t kLayoutResult = 366;
constexpr std::uint32_t kLayoutMessage = 381;
constexpr std::uint32_t kLayoutRange = 384;

// Read only by the static_assert below kContents, which checks that the numeric messages of the
// three prompt rows are exactly these text ids.
constexpr std::uint16_t kTextConnect[] = {TEXT_ID_METER_CAL_CONNECT_1, TEXT_ID_METER_CAL_CONNECT_2,
                                          TEXT_ID_METER_CAL_CONNECT_3};
// Point names of the measure pages, indexed by PointOfPage (0-2).
constexpr std::uint16_t kTextPoints[] = {TEXT_ID_CAL_POINT1, TEXT_ID_CAL_POINT2,
                                         TEXT_ID_CAL_POINT3};

// Option list of the source kinds: ChoiceRefresh takes a kind's text from it, and ChoiceResult
// maps a chosen text back to its kind.
constexpr std::uint8_t kOptionListKinds = 33;
// StartRange writes it to the channel's DD_SENSOR_POLARIZATION, and only for the current kind.
constexpr float kCurrentPolarization = -675.0f;  // mV
// StartRange writes one of these to DD_CAL_QUANTITY: nanoamps for the current kind, ohms for
// resistance. They equal the quantities of those two rows in kKinds.
constexpr std::uint8_t kQuantityOhm = 32;
constexpr std::uint8_t kQuantityNanoamp = 47;

using screen_parts::ByteVar;
// Header path at its second level, entry 36 ("Calibrate Meter").
constexpr ByteVar kInitVariables[] = {{459, 80}, {23, 1}, {808, 36}, {460, 17}};

// The editor's unit code and unit group (0: the unit key steps through M, k, none, m, µ, n) of
// the meter quantities.
struct EditorUnit {
    std::uint8_t quantity;
    std::uint8_t unit;
    std::uint8_t group;
};
// EditReference scans all rows; the quantities are distinct, so at most one row applies. A
// quantity with no row keeps CalAutoRangeKinds(quantity) and the no-prefix layout.
constexpr EditorUnit kEditorUnits[] = {
    {32, 130, 0},
    {44, 22, 0},
    {45, 24, UI_KEYBOARD_NO_PREFIX_LAYOUT},
    {46, 25, UI_KEYBOARD_NO_PREFIX_LAYOUT},
    {47, 140, UI_KEYBOARD_NO_PREFIX_LAYOUT},
};

using wizard::AddElement;
using wizard::FindElement;
using wizard::Get;
using wizard::Label;
using wizard::Set;
using wizard::ShowText;

// ---- Commands ---------------------------------------------------------------------------------

std::uint8_t Channel(const MeterCalContext& context) {
    // The selected channel; UI_ScreenMeterCal_Channel clamps the selection index.
    return UI_ScreenMeterCal_Channel(context);
}
std::uint32_t Post(const MeterCalContext& context, std::uint32_t code) {
    // Every engine command of this wizard goes through here, so each one carries the selected
    // channel and CAL_CLASS_METER_ELECTRICAL.
    return wizard::PostCommand(code, Channel(context), CAL_CLASS_METER_ELECTRICAL);
}
void ArmTimeout() {
    // Armed before each command that waits for an answer (Restart, NextOnPrompt, NextOnMeasure,
    // BackOnResults, Save). The answering actions stop it.
    wizard::ArmStepTimeout(METER_CAL_TIMEOUT_SECONDS);
}
void StopTimeout() {
    wizard::StopStepTimeout();
}
void Show(std::uint8_t page) {
    UI_ScreenMeterCal_ShowPage(page);
}
const MeterCalKindRow& KindRow(const MeterCalContext& context) {
    // A kind past the table falls back to row 0, so the returned reference always points into
    // MeterCalKinds.
    return MeterCalKinds[context.kind < METER_KIND_COUNT ? context.kind : 0];
}
std::uint8_t Index(std::uint8_t point) {
    // A point past the third falls back to 0, which keeps step lookups inside the three-entry
    // arrays.
    return point < 3 ? point : 0;
}

// ---- Steps ------------------------------------------------------------------------------------

constexpr std::uint8_t kRowStarted = 0;
// These are the event positions in kTransitions. The steps compare them with context.eventRow to
// tell which event led to the call.
constexpr std::uint8_t kRowRecorded = 2;
constexpr std::uint8_t kRowComputed = 4;
constexpr std::uint8_t kRowNext = 8;
constexpr std::uint8_t kRowBack = 9;

// Back from a later prompt shows the wait page and sends the previous point's start command again.
// Its EVT_CAL_STARTED then returns, through Started, to that point's measure page.
void Restart(MeterCalContext& context, std::uint32_t command) {
    ArmTimeout();
    Show(METER_CAL_PAGE_WAIT);
    Post(context, command);
}
// Has no Back branch because the first prompt page offers only Cancel and Next.
void Prompt1(MeterCalContext& context) {
    if (context.eventRow == kRowStarted) {
        Show(METER_CAL_PAGE_POINT1);
    } else if (context.eventRow == kRowNext) {
        Post(context, CAL_CMD_START);
    }
}
// Back here sends point 0's start command again, and BackOnPrompt then lowers context.point to 0.
// The next EVT_CAL_STARTED therefore runs Prompt1 and shows POINT1.
void Prompt2(MeterCalContext& context) {
    if (context.eventRow == kRowStarted) {
        Show(METER_CAL_PAGE_POINT2);
    } else if (context.eventRow == kRowNext) {
        Post(context, CAL_CMD_START + 1);
    } else if (context.eventRow == kRowBack) {
        Restart(context, CAL_CMD_START);
    }
}
void Prompt3(MeterCalContext& context) {
    if (context.eventRow == kRowStarted) {
        Show(METER_CAL_PAGE_POINT3);
    } else if (context.eventRow == kRowNext) {
        Post(context, CAL_CMD_START + 2);
    } else if (context.eventRow == kRowBack) {
        Restart(context, CAL_CMD_START + 1);
    }
}
// Trace: Next on POINT1 in state 1 runs NextOnMeasure, which posts RECORDPOINT.
// EVT_CAL_POINT_RECORDED then runs Recorded, which calls this with the recorded row to show
// PROMPT2, and afterwards sets point to 1 and state to 0. Back goes to PROMPT1 without sending a
// command.
void Measure1(MeterCalContext& context) {
    if (context.eventRow == kRowRecorded) {
        Show(METER_CAL_PAGE_PROMPT2);
    } else if (context.eventRow == kRowNext) {
        Post(context, CAL_CMD_RECORDPOINT);
    } else if (context.eventRow == kRowBack) {
        Show(METER_CAL_PAGE_PROMPT1);
    }
}
// The last point of a kind: computed shows the results; Next computes.
void MeasureLast(MeterCalContext& context, std::uint8_t back_page) {
    // Next sends DOCAL and sets UiSaveWaitFlag. EVT_CAL_COMPUTED in state 1 runs Computed, which
    // comes back here to show the result page, then clears the flag and moves to state 2.
    if (context.eventRow == kRowComputed) {
        Show(METER_CAL_PAGE_RESULT);
    } else if (context.eventRow == kRowNext) {
        Post(context, CAL_CMD_DOCAL);
        UiSaveWaitFlag = 1;
    } else if (context.eventRow == kRowBack) {
        Show(back_page);
    }
}
void Measure2TwoPoint(MeterCalContext& context) {
    MeasureLast(context, METER_CAL_PAGE_PROMPT2);
}
// Middle point of the three-point temperature run. Recording it sets UiSaveWaitFlag, and Recorded
// does not clear it; End clears it.
void Measure2Temperature(MeterCalContext& context) {
    if (context.eventRow == kRowRecorded) {
        Show(METER_CAL_PAGE_PROMPT3);
    } else if (context.eventRow == kRowNext) {
        Post(context, CAL_CMD_RECORDPOINT);
        UiSaveWaitFlag = 1;
    } else if (context.eventRow == kRowBack) {
        Show(METER_CAL_PAGE_PROMPT2);
    }
}
void Measure3Temperature(MeterCalContext& context) {
    MeasureLast(context, METER_CAL_PAGE_PROMPT3);
}
// Back on the result page sends the last point's start command again: CAL_CMD_START + 1 for two
// points, + 2 for three. Started then shows that point's measure page, and context.point does not
// change.
void ResultsBack2(MeterCalContext& context) {
    if (context.eventRow == kRowBack) {
        Post(context, CAL_CMD_START + 1);
    }
}
void ResultsBack3(MeterCalContext& context) {
    if (context.eventRow == kRowBack) {
        Post(context, CAL_CMD_START + 2);
    }
}
// Selects one of the three arrays through a pointer to member and takes the current point's entry.
// With no table in the context, the two-point table is used. A null entry does nothing, as for
// point 2 of the two-point table.
void RunStep(MeterCalContext& context,
             const std::array<MeterCalStep, 3> MeterCalStepTable::*group) {
    const MeterCalStepTable* steps =
        context.steps != nullptr ? context.steps : &MeterCalStepsTwoPoint;
    const MeterCalStep step = (steps->*group)[Index(context.point)];
    if (step != nullptr) {
        step(context);
    }
}
void PromptStep(MeterCalContext& context) {
    RunStep(context, &MeterCalStepTable::prompt);
}
void MeasureStep(MeterCalContext& context) {
    RunStep(context, &MeterCalStepTable::measure);
}
void ResultsBackStep(MeterCalContext& context) {
    RunStep(context, &MeterCalStepTable::resultsBack);
}

// ---- Actions ----------------------------------------------------------------------------------

void Nothing(MeterCalContext& /*context*/) {}
// Shared by the three end pages: not performed, saved and save failed.
void EndOn(MeterCalContext& context, std::uint8_t page) {
    WIZARD_EndOnPage(context, StopTimeout, UI_ScreenMeterCal_ShowPage, page);
}
void NotPerformed(MeterCalContext& context) {
    EndOn(context, METER_CAL_PAGE_NOT_PERFORMED);
}
// Answer to RECORDPOINT in state 1. The step of the point just recorded runs first and shows the
// next prompt. Only then does point advance, so that the prompt's Next starts the following point.
void Recorded(MeterCalContext& context) {
    StopTimeout();
    MeasureStep(context);
    ++context.point;
    context.state = 0;
}
// Answer to DOCAL. In state 2 only Save's answers, Back and the rows common to all states have an
// action.
void Computed(MeterCalContext& context) {
    StopTimeout();
    MeasureStep(context);
    UiSaveWaitFlag = 0;
    context.state = 2;
}
void Saved(MeterCalContext& context) {
    EndOn(context, METER_CAL_PAGE_SAVED);
}
// Next on a prompt page (state 0): the point's prompt step posts its start command. State stays 0
// until EVT_CAL_STARTED arrives.
void NextOnPrompt(MeterCalContext& context) {
    ArmTimeout();
    Show(METER_CAL_PAGE_WAIT);
    PromptStep(context);
    context.state = 0;
}
// Next on a measure page: the measure step posts RECORDPOINT or DOCAL, and state 1 waits for the
// answer.
void NextOnMeasure(MeterCalContext& context) {
    ArmTimeout();
    Show(METER_CAL_PAGE_WAIT);
    MeasureStep(context);
    context.state = 1;
}
// Only the page changes here; no command is sent, so no time-out is armed.
void BackOnMeasure(MeterCalContext& context) {
    MeasureStep(context);
    context.state = 0;
}
void BackOnResults(MeterCalContext& context) {
    ArmTimeout();
    Show(METER_CAL_PAGE_WAIT);
    ResultsBackStep(context);
    context.state = 0;
}
// Runs on EVT_TICK in state 1. While the step timer slot is in use, the request goes ahead only
// when ConsumeExpired reports an expiry. Otherwise CALMEA is posted and EVT_CAL_MEASURE_REQUESTED
// is queued, and state 1 handles that event with RefreshLive.
void RequestMeasure(MeterCalContext& context) {
    // Not while a command waits for its answer: the time-out still runs.
    if (APP_TIMER_IsUsed(APP_TIMER_SLOT_CAL_WIZARD) != 0) {
        if (APP_TIMER_ConsumeExpired(APP_TIMER_SLOT_CAL_WIZARD) == 0) {
            return;
        }
    }
    Post(context, CAL_CMD_CALMEA);
    wizard::PutEvent({EVT_CAL_MEASURE_REQUESTED, 0, 0, 0});
}
void RefreshLive(MeterCalContext& context) {
    // ShowLiveValue draws nothing when the current page is not a measure page.
    UI_ScreenMeterCal_ShowLiveValue(context.stepScreen);
    UiRedrawRequest = 1;
}
// Runs on EVT_TIMER2_TIMEOUT in every state. It tells the engine to leave and shows the
// not-performed page; the state is not changed.
void Abandon(MeterCalContext& context) {
    Post(context, CAL_CMD_LEAVE);
    UiSaveWaitFlag = 0;
    Show(METER_CAL_PAGE_NOT_PERFORMED);
}
// Answer to a start command in state 0: the point's prompt step shows its measure page, and state
// becomes 1.
void Started(MeterCalContext& context) {
    StopTimeout();
    PromptStep(context);
    context.state = 1;
}
// The step runs with the current point before point is lowered, so on PROMPT2 Prompt2 sends point
// 0's start again. On the first prompt nothing is sent and point stays 0.
void BackOnPrompt(MeterCalContext& context) {
    PromptStep(context);
    context.state = 0;
    if (context.point > 0) {
        --context.point;
    }
}
// Dispatch has already consumed board errors of other channels. The page check keeps a repeated
// error from building the error page again.
void BoardError(MeterCalContext& context) {
    StopTimeout();
    // A computation or save in progress has no answer to come: its notification hold ends.
    UiSaveWaitFlag = 0;
    if (context.page != METER_CAL_PAGE_BOARD_ERROR) {
        Show(METER_CAL_PAGE_BOARD_ERROR);
        context.state = 0;
    }
}
void SaveFailed(MeterCalContext& context) {
    EndOn(context, METER_CAL_PAGE_SAVE_FAILED);
}

// ---- Leaving and ending -----------------------------------------------------------------------

// Back to SCREEN_METER_CAL; the hold ends 20 s later.
std::uint32_t Leave(MeterCalContext& context, bool tell_engine) {
    // The channel is read before any state is cleared, so that the flags, the release and
    // CAL_CMD_LEAVE all use the same channel.
    const std::uint8_t channel = Channel(context);
    StopTimeout();
    if (channel < UI_CHANNELS) {
        CalActiveFlags[channel] = 0;
        ElecCalActiveFlags[channel][SENSOR_ELCAL_FLAG_METER] = 0;
    }
    wizard::ReleaseChannel(channel);
    // EVT_BACK is queued before CAL_CMD_LEAVE is posted. The function returns the result of that
    // queue put, not the command's result.
    const std::uint32_t result = wizard::PutEvent({EVT_BACK, 1, 3, 0});
    if (tell_engine) {
        Post(context, CAL_CMD_LEAVE);
    }
    // With stepScreen cleared, every later UI_ScreenMeterCal_ShowPage returns at once, so answers
    // that still arrive draw nothing.
    context.stepScreen = nullptr;
    return result;
}

// The channel measures by its sensor type again (the calibration switched its input).
void RestoreInput(std::uint8_t channel) {
    // The override is cleared first. Then the input mode is set back to the configured type, and
    // an update job is requested for the channel.
    Set(DD_SENSOR_INPUT_OVERRIDE, channel, std::uint8_t{0});
    Set(DD_SENSOR_INPUT_MODE, channel, APP_CHANNEL_GetConfiguredType(channel));
    APP_CHANNEL_RequestUpdateJob(channel);
}

// Cancel (2), Exit (6), Done (7).
std::uint32_t End(MeterCalContext& context, std::uint8_t code) {
    const std::uint8_t channel = Channel(context);
    RestoreInput(CalChannel);
    // The second point of Temperature is recorded with the notifications held, and its answer
    // leaves them held: a calibration ended there must not keep them.
    UiSaveWaitFlag = 0;
    // Point and state restart at 0 for every code, so a later start begins at the first point.
    context.point = 0;
    context.state = 0;
    // Resistance and current stay on the step screen and return to the range page, and Done moves
    // the range on. With five resistance ranges, rangeMax is 4 and the run goes 4, 3, 2, 1, 0,
    // then stays at 0. Current goes up from 0 to rangeMax and then stays there.
    if (context.kind == METER_KIND_RESISTANCE) {
        if (code == METER_ITEM_DONE && context.range > 0) {
            --context.range;
        }
        Show(METER_CAL_PAGE_RANGE);
        return 1;
    }
    if (context.kind == METER_KIND_CURRENT) {
        if (code == METER_ITEM_DONE && context.range < context.rangeMax) {
            ++context.range;
        }
        Show(METER_CAL_PAGE_RANGE);
        APP_CHANNEL_UpdateAmpDelta(channel);
        return 1;
    }
    // The other kinds leave the wizard. Only Cancel also posts CAL_CMD_LEAVE.
    return Leave(context, code == METER_ITEM_CANCEL);
}

// Written at index 0. ShowLiveValue and EditReference read DD_CAL_QUANTITY back from there.
void WriteContext(std::uint8_t method, std::uint8_t quantity, std::uint8_t cal_kind) {
    Set(DD_CAL_METHOD, 0, method);
    Set(DD_CAL_QUANTITY, 0, quantity);
    Set(DD_CAL_KIND, 0, cal_kind);
}

std::uint32_t Open(std::uint8_t page) {
    // The step screen's builder receives the page as its argument and clamps it.
    return wizard::PutEvent({EVT_OPEN_SCREEN, SCREEN_METER_CAL_STEP, 0, page});
}

std::uint32_t Calibrate(MeterCalContext& context) {
    // With no channel listed, Calibrate does nothing.
    if (context.channelCount == 0) {
        return 1;
    }
    const std::uint8_t channel = Channel(context);
    const MeterCalKindRow& row = KindRow(context);
    // A kind without ranges gets rangeMax 0. For resistance (5 range texts), rangeMax is 4, and
    // DD_CAL_METHOD becomes its method + 4.
    context.rangeMax = row.ranges > 0 ? static_cast<std::uint8_t>(row.ranges - 1) : 0;
    // For the range kinds, CalChannel and the active flag are set only later, by StartRange.
    if (context.kind == METER_KIND_RESISTANCE) {
        context.range = context.rangeMax;
        Set(DD_CAL_METHOD, 0, static_cast<std::uint8_t>(row.method + context.range));
        return Open(METER_CAL_PAGE_RANGE);
    }
    if (context.kind == METER_KIND_CURRENT) {
        context.range = 0;
        Set(DD_CAL_METHOD, 0, row.method);
        return Open(METER_CAL_PAGE_RANGE);
    }
    // The other kinds claim the channel, write the calibration context and queue the step screen
    // on PROMPT1. They then post PREPARECAL, whose EVT_CAL_STARTED leads through Started to
    // POINT1.
    CalChannel = channel;
    CalActiveFlags[channel] = 1;
    WriteContext(row.method, row.quantity, row.calKind);
    Open(METER_CAL_PAGE_PROMPT1);
    return Post(context, CAL_CMD_PREPARECAL);
}

bool ChannelReady(std::uint8_t channel) {
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    // All four conditions must hold: the channel is running, it has a runtime, its connection is
    // accepted, and its event ring is empty.
    return CHANNEL_STATE[channel] == CHANNEL_STATE_RUNNING && runtime != nullptr &&
           runtime->connection_state == CHANNEL_CONNECTION_ACCEPTED &&
           APP_QUEUE_IsEmpty(&ChannelEventRing[channel]);
}

std::uint32_t Verify(MeterCalContext& context) {
    const std::uint8_t channel = Channel(context);
    // Digital channels and an empty channel list do nothing.
    if (context.channelCount == 0 || CAL_IsDigitalChannel(channel)) {
        return 1;
    }
    if (ChannelReady(channel)) {
        CalVerifyFlag = 1;
        // The argument packs the channel above bit 4 and the kind in the low four bits: channel 2
        // with kind 3 gives 0x23.
        return wizard::PutEvent({EVT_OPEN_SCREEN, SCREEN_METER_VERIFY, 0,
                                 static_cast<std::uint32_t>(channel << 4 | context.kind)});
    }
    // A channel that is not ready opens the step screen on the board error page. Its only button
    // leaves without sending CAL_CMD_LEAVE.
    return Open(METER_CAL_PAGE_BOARD_ERROR);
}

// Next on the range page. Example: current range 1 writes method 2 + 1 = 3, quantity 47 and
// calibration kind 1. PREPARECAL is posted before the page changes to PROMPT1, and its
// EVT_CAL_STARTED then shows POINT1.
std::uint32_t StartRange(MeterCalContext& context) {
    const std::uint8_t channel = Channel(context);
    const MeterCalKindRow& row = KindRow(context);
    CalChannel = channel;
    CalActiveFlags[channel] = 1;
    if (context.kind == METER_KIND_CURRENT) {
        Set(DD_SENSOR_POLARIZATION, channel, kCurrentPolarization);
    }
    const std::uint8_t quantity =
        context.kind == METER_KIND_CURRENT ? kQuantityNanoamp : kQuantityOhm;
    WriteContext(static_cast<std::uint8_t>(row.method + context.range), quantity, 1);
    const std::uint32_t result = Post(context, CAL_CMD_PREPARECAL);
    Show(METER_CAL_PAGE_PROMPT1);
    return result;
}

std::uint32_t StepRange(MeterCalContext& context, bool key_a) {
    // Example with count 5: range 4 going up gives (4+1)%5 = 0, and range 0 going down gives
    // (0+5-1)%5 = 4. A stored range past the count starts from 0. Only context.range changes;
    // StartRange writes the method from it.
    const std::uint8_t count = static_cast<std::uint8_t>(context.rangeMax + 1);
    const std::uint8_t range = context.range < count ? context.range : 0;
    // Resistance counts up on key A, Current down; both wrap.
    const bool up = (context.kind == METER_KIND_RESISTANCE) == key_a;
    context.range = up ? static_cast<std::uint8_t>((range + 1) % count)
                       : static_cast<std::uint8_t>((range + count - 1) % count);
    Show(METER_CAL_PAGE_RANGE);
    return 1;
}

std::uint32_t PostWizard(ScreenWidget* screen, std::uint32_t code) {
    if (screen != nullptr) {
        // Focus is cleared before the wizard event is queued, so the page that event brings starts
        // with no element focused.
        screen->focused_element = GUI_ELEMENT_NONE;
    }
    return wizard::PutEvent({code, 0, 0, 0});
}

// ---- Pages ------------------------------------------------------------------------------------

using Button = WizardButton;
// Buttons and message of one page, indexed by page number. A message of 0 leaves the message
// element unfilled.
struct PageContent {
    std::array<Button, 4> buttons;
    std::uint16_t message;
};
constexpr Button kNone = WizardNoButton;
constexpr Button kCancel{WID_WIZ_EXIT, METER_ITEM_CANCEL, WIZ_TEXT_CANCEL};
constexpr Button kBack{WID_WIZ_BACK, METER_ITEM_BACK, WIZ_TEXT_BACK};
constexpr Button kNext{WID_WIZ_NEXT, METER_ITEM_NEXT, WIZ_TEXT_NEXT};
constexpr Button kSave{WID_WIZ_SAVE, METER_ITEM_SAVE, WIZ_TEXT_SAVECAL};
constexpr Button kExit{WID_WIZ_EXIT, METER_ITEM_EXIT, WIZ_TEXT_EXIT};

// Rows follow the page numbers. Only the range page carries the range keys, and those keys get no
// text.
constexpr std::array<PageContent, METER_CAL_PAGE_COUNT> kContents{{
    {{kCancel, kNext, kNone, kNone}, 326},
    {{kCancel, kBack, kNext, kNone}, 0},
    {{kCancel, kBack, kNext, kNone}, 327},
    {{kCancel, kBack, kNext, kNone}, 0},
    {{kCancel, kSave, kBack, kNone}, 0},
    {{kExit, kNone, kNone, kNone}, WIZ_TEXT_NOT_PERFORMED},
    {{Button{WID_WIZ_EXIT, METER_ITEM_DONE, WIZ_TEXT_DONE}, kNone, kNone, kNone}, WIZ_TEXT_SAVED},
    {{kExit, kNone, kNone, kNone}, WIZ_TEXT_SAVE_FAILED},
    {{kNone, kNone, kNone, kNone}, WIZ_TEXT_PLEASE_WAIT},
    {{Button{WID_WIZ_EXIT, METER_ITEM_EXIT_BOARD_ERROR, WIZ_TEXT_EXIT}, kNone, kNone, kNone},
     WIZ_TEXT_BOARD_ERROR},
    {{kCancel, kBack, kNext, kNone}, 328},
    {{kCancel, kBack, kNext, kNone}, 0},
    {{Button{WID_WIZ_EXIT, METER_ITEM_EXIT_RANGE, WIZ_TEXT_EXIT},
      Button{WID_WIZ_NEXT, METER_ITEM_START_RANGE, WIZ_TEXT_NEXT},
      Button{WID_WIZ_RANGE_DOWN, METER_ITEM_RANGE_KEY_A, 0},
      Button{WID_WIZ_RANGE_UP, METER_ITEM_RANGE_KEY_B, 0}},
     TEXT_ID_ELEC_CAL_START_PROMPT},
}};
static_assert(kContents[METER_CAL_PAGE_PROMPT1].message == kTextConnect[0] &&
              kContents[METER_CAL_PAGE_PROMPT2].message == kTextConnect[1] &&
              kContents[METER_CAL_PAGE_PROMPT3].message == kTextConnect[2]);

bool MeasurePage(std::uint32_t page) {
    return page == METER_CAL_PAGE_POINT1 || page == METER_CAL_PAGE_POINT2 ||
           page == METER_CAL_PAGE_POINT3;
}
// Any page that is not a measure page maps to 2, so PointOfPage is only called on measure pages.
std::uint8_t PointOfPage(std::uint32_t page) {
    return page == METER_CAL_PAGE_POINT1 ? 0 : page == METER_CAL_PAGE_POINT2 ? 1 : 2;
}
std::uint16_t SourceText(const MeterCalContext& context) {
    const MeterCalKindRow& row = KindRow(context);
    // Ranged kinds are named by their current range, falling back to range 0 past the count. The
    // other kinds use the kind's own text.
    if (row.ranges > 0) {
        return row.rangeTexts[context.range < row.ranges ? context.range : 0];
    }
    return row.text;
}
std::uint16_t OrEmpty(std::uint16_t text) {
    // A text id of 0 is shown as TEXT_ID_EMPTY.
    return text != 0 ? text : TEXT_ID_EMPTY;
}

void ShowResult(ScreenWidget* screen, std::uint32_t id, float value) {
    WIZARD_ShowResult(screen, id, WizardResultRule::WidthSix, value);
}

void ShowTypeName(WidgetHeader* from, std::uint8_t channel) {
    cal_choice::ShowTypeName(from, WID_METER_CAL_TYPE_NAME, channel);
}

}  // namespace

// ---- Tables -----------------------------------------------------------------------------------

MeterCalContext MeterCalContextRecord{};

namespace {
// Resistance lists five range texts and current two. Kinds without ranges leave the list empty,
// and SourceText then uses their own text.
constexpr std::array<MeterCalKindRow, METER_KIND_COUNT> kKinds{{
    {METER_KIND_RESISTANCE, 1495, 8, 32, 1, 5, {1502, 1503, 1504, 1532, 1533}},
    {METER_KIND_VOLTAGE, 1496, 1, 44, 1, 0, {}},
    {METER_KIND_CURRENT, 1497, 2, 47, 1, 2, {1534, 1535}},
    {METER_KIND_TEMPERATURE, 1498, 4, 32, 4, 0, {}},
    {METER_KIND_RG, 1499, 14, 45, 1, 0, {}},
    {METER_KIND_RR, 1500, 15, 46, 1, 0, {}},
}};

// Compile-time check that row k holds kind k, because MeterCalKinds is indexed directly by
// context.kind.
consteval bool KindsInOrder() {
    for (std::size_t k = 0; k < METER_KIND_COUNT; ++k) {
        if (kKinds[k].kind != k) {
            return false;
        }
    }
    return true;
}
static_assert(KindsInOrder(), "one row per source kind, in kind order");
}  // namespace

const std::array<MeterCalKindRow, METER_KIND_COUNT> MeterCalKinds = kKinds;

namespace {

// Every page uses the same builder and filler, which branch on context.page; only the layout
// differs. For the temperature kind, ShowPage swaps the result page's layout when it shows it.
constexpr std::array<WizardPageRow, METER_CAL_PAGE_COUNT> kPages{{
    {kLayoutMessage, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
    {kLayoutPoint, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
    {kLayoutMessage, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
    {kLayoutPoint, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
    {kLayoutResult, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
    {kLayoutMessage, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
    {kLayoutMessage, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
    {kLayoutMessage, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
    {kLayoutMessage, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
    {kLayoutMessage, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
    {kLayoutMessage, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
    {kLayoutPoint, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
    {kLayoutRange, UI_ScreenMeterCal_BuildPage, UI_ScreenMeterCal_FillPage},
}};

// clang-format off
constexpr std::array<std::array<std::uint8_t, METER_CAL_STATES>, WIZARD_EVENT_ROWS> kTransitions{{
    // s0  s1  s2
    {13, 0,  0},   // EVT_CAL_STARTED
    {1,  0,  0},   // EVT_CAL_START_FAILED
    {0,  2,  0},   // EVT_CAL_POINT_RECORDED
    {0,  1,  0},   // EVT_CAL_POINT_FAILED
    {0,  3,  0},   // EVT_CAL_COMPUTED
    {0,  1,  0},   // EVT_CAL_NOT_PERFORMED
    {0,  0,  4},   // EVT_CAL_SAVED
    {0,  0,  16},  // EVT_CAL_SAVE_FAILED
    {5,  6,  0},   // EVT_WIZARD_NEXT
    {14, 7,  8},   // EVT_WIZARD_BACK
    {9,  9,  9},   // EVT_WAIT_TIMEOUT
    {0,  10, 0},   // EVT_TICK
    {0,  11, 0},   // EVT_CAL_MEASURE_REQUESTED
    {12, 12, 12},  // EVT_TIMER2_TIMEOUT
    {15, 15, 15},  // EVT_BOARD_COMM_ERROR (this channel)
}};
// clang-format on
static_assert(WIZARD_TransitionsInRange(kTransitions, METER_CAL_ACTIONS),
              "every transition names one of the 17 actions");
}  // namespace

const std::array<std::array<std::uint8_t, METER_CAL_STATES>, WIZARD_EVENT_ROWS>
    MeterCalTransitions = kTransitions;

// The order must match the numbers in kTransitions. Entry 9 is a second Nothing, so
// EVT_WAIT_TIMEOUT does nothing in any state.
const std::array<MeterCalAction, METER_CAL_ACTIONS> MeterCalActions{
    Nothing,       NotPerformed,  Recorded,      Computed,   Saved,          NextOnPrompt,
    NextOnMeasure, BackOnMeasure, BackOnResults, Nothing,    RequestMeasure, RefreshLive,
    Abandon,       Started,       BackOnPrompt,  BoardError, SaveFailed,
};

// Two points, with no third entry. The result page's Back only acts on point 1.
const MeterCalStepTable MeterCalStepsTwoPoint{
    &kPages,
    {Prompt1, Prompt2, nullptr},
    {Measure1, Measure2TwoPoint, nullptr},
    {nullptr, ResultsBack2, nullptr},
};
// Three points, used for the temperature kind; UI_ScreenMeterCalStep_Init chooses it.
const MeterCalStepTable MeterCalStepsTemperature{
    &kPages,
    {Prompt1, Prompt2, Prompt3},
    {Measure1, Measure2Temperature, Measure3Temperature},
    {nullptr, nullptr, ResultsBack3},
};

namespace {
// The tables that UI_ScreenMeterCal_Dispatch passes to WIZARD_Dispatch.
constexpr WizardTables<MeterCalContext, WIZARD_EVENT_ROWS, METER_CAL_STATES, METER_CAL_ACTIONS>
    kTables{kTransitions, MeterCalActions};

std::uint16_t KindTexts[METER_KIND_COUNT] = {1495, 1496, 1497, 1498, 1499, 1500};
// Record 0 points at the context's channel texts, so Init's refill of them appears in the list.
// Init rewrites both records with the real counts.
ChoiceListRecord ChoiceLists[2] = {
    {0, 0, 0, MeterCalContextRecord.channelTexts},
    {0, 0, 0, KindTexts},
};
}  // namespace

std::uint8_t UI_ScreenMeterCal_Channel(const MeterCalContext& context) {
    // A selection past channelCount falls back to entry 0. Calibrate and Verify return early when
    // channelCount is 0.
    return context.channels[context.selected < context.channelCount ? context.selected : 0];
}

// ---- Choice screen ----------------------------------------------------------------------------

ScreenWidget* UI_ScreenMeterCal_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // The choice screen has no handler of its own; its items route through the OnItem and Choice
    // callbacks.
    ScreenWidget* s = GUI_CreateScreen(SCREEN_METER_CAL, kLayoutChoice, nullptr, opener, 0,
                                       UI_ScreenMeterCal_Init, nullptr);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* screen = &s->header;
    const auto item = cal_choice::AddItem;
    setup_rows::ShowLabel(
        UI_Widget_AddElement(screen, 0, WID_METER_CAL_LABEL_CHAN, nullptr, nullptr),
        TEXT_ID_CAL_LABEL_CHAN);
    item(screen, 0, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    // Item value 0 marks this field as the channel field for ChoiceOpen, ChoiceResult and
    // ChoiceRefresh. The type-name element hangs under it.
    MenuItemWidget* channel = item(screen, 0, WID_METER_CAL_CHANNEL, UI_ScreenMeterCal_ChoiceOpen,
                                   UI_ScreenMeterCal_ChoiceResult, UI_ScreenMeterCal_ChoiceRefresh);
    UI_Widget_AddElement(&channel->header, 0, WID_METER_CAL_TYPE_NAME, nullptr, nullptr);
    // The source row exists only when the kind list has more than one entry. Init gives that list
    // METER_KIND_COUNT entries only when at least one channel is listed.
    if (ChoiceLists[1].count > 1) {
        item(screen, 1, WID_METER_CAL_SOURCE, UI_ScreenMeterCal_ChoiceOpen,
             UI_ScreenMeterCal_ChoiceResult, UI_ScreenMeterCal_ChoiceRefresh);
    }
    setup_rows::ShowText(item(screen, METER_ITEM_CAL, WID_METER_CAL_CAL_KEY,
                              UI_ScreenMeterCal_OnItem, nullptr, nullptr),
                         TEXT_ID_CAL_KEY_CAL, 0);
    setup_rows::ShowText(item(screen, METER_ITEM_VERIFY, WID_METER_CAL_VERIFY_KEY,
                              UI_ScreenMeterCal_OnItem, nullptr, nullptr),
                         TEXT_ID_CAL_KEY_VERIFY, 0);
    item(screen, 0, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(s);
    WIZARD_Refresh(s);
    return s;
}

std::uint32_t UI_ScreenMeterCal_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kInitVariables);
    MeterCalContext& context = MeterCalContextRecord;
    // The whole context is reset on each open, so the kind, range, point and state of an earlier
    // run do not carry over.
    context = MeterCalContext{};
    context.choiceScreen = screen;
    // Shown when no channel qualifies; otherwise the first listed channel overwrites it.
    context.channelTexts[0] = TEXT_ID_CHOICE_NONE;
    const std::uint8_t count =
        std::min<std::uint8_t>(APP_CHANNEL_GetCounts().ChannelCount, UI_CHANNELS);
    // Only non-digital channels are packed into the list. With channels 0-3 where channel 1 is
    // digital, channels holds {0, 2, 3} and channelCount is 3.
    for (std::uint8_t channel = 0; channel < count; ++channel) {
        if (!CAL_IsDigitalChannel(channel)) {
            context.channels[context.channelCount] = channel;
            context.channelTexts[context.channelCount] =
                UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel);
            ++context.channelCount;
        }
    }
    ChoiceLists[0] = {0, context.channelCount, 0, context.channelTexts};
    ChoiceLists[1] = {0, static_cast<std::uint8_t>(context.channelCount > 0 ? METER_KIND_COUNT : 0),
                      0, KindTexts};
    return 1;
}

std::uint32_t UI_ScreenMeterCal_ChoiceRefresh(MenuItemWidget* field) {
    // Item value 0 is the channel field; any other value is the source field.
    UI_Item_SetChoices(field, ChoiceLists[field->value == 0 ? 0 : 1].count);
    const MeterCalContext& context = MeterCalContextRecord;
    if (field->value == 0) {
        setup_rows::ShowText(
            field, context.channelTexts[context.selected < UI_CHANNELS ? context.selected : 0], 1);
        if (context.channelCount > 0) {
            ShowTypeName(&field->header, Channel(context));
        } else {
            setup_rows::HideLabel(setup_rows::Label(&field->header, WID_METER_CAL_TYPE_NAME));
        }
        return 1;
    }
    setup_rows::ShowText(field, OrEmpty(UI_OptionList_TextOf(kOptionListKinds, context.kind)), 1);
    return 1;
}

std::uint32_t UI_ScreenMeterCal_ChoiceOpen(MenuItemWidget* field) {
    const MeterCalContext& context = MeterCalContextRecord;
    return cal_choice::OpenChoice(field, ChoiceLists[field->value == 0 ? 0 : 1],
                                  field->value == 0 ? context.selected : context.kind);
}

std::uint32_t UI_ScreenMeterCal_ChoiceResult(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* field = reinterpret_cast<MenuItemWidget*>(widget);
    MeterCalContext& context = MeterCalContextRecord;
    // argument2 carries the chosen text and argument3 its index. When the text is unchanged, the
    // context is left alone, but EndChoice still runs.
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const auto index = static_cast<std::uint8_t>(event->argument3);
    if (text != setup_rows::ShownText(field)) {
        setup_rows::ShowText(field, text, 1);
        if (field->value == 0) {
            context.selected = index < context.channelCount ? index : 0;
            ShowTypeName(widget, Channel(context));
        } else {
            const std::uint16_t kind = UI_OptionList_ValueOf(kOptionListKinds, text);
            // The kind comes from mapping the text back through the option list. A value outside
            // the kinds falls back to 0.
            context.kind = kind < METER_KIND_COUNT ? static_cast<std::uint8_t>(kind) : 0;
        }
    }
    cal_choice::EndChoice(context.choiceScreen, widget);
    return 1;
}

// ---- Step screen ------------------------------------------------------------------------------

ScreenWidget* UI_ScreenMeterCalStep_Build(ScreenWidget* opener, std::uint32_t page) {
    MeterCalContext& context = MeterCalContextRecord;
    // A page outside the table opens PROMPT1.
    context.page = page < METER_CAL_PAGE_COUNT ? page : std::uint32_t{METER_CAL_PAGE_PROMPT1};
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_METER_CAL_STEP, kPages[context.page].layout,
                                            UI_ScreenMeterCal_Dispatch, opener, context.page,
                                            UI_ScreenMeterCalStep_Init, nullptr);
    UI_ScreenMeterCal_BuildPage(screen);
    UI_ScreenMeterCal_FillPage(screen);
    WIZARD_Refresh(screen);
    return screen;
}

std::uint32_t UI_ScreenMeterCalStep_Init(ScreenWidget* screen) {
    MeterCalContext& context = MeterCalContextRecord;
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    context.stepScreen = screen;
    // The step table is chosen by kind here, so the step screen must be opened after the kind is
    // chosen.
    context.steps =
        context.kind == METER_KIND_TEMPERATURE ? &MeterCalStepsTemperature : &MeterCalStepsTwoPoint;
    const std::uint8_t channel = Channel(context);
    // The channel is held for the whole step screen; Leave releases it.
    wizard::HoldChannel(channel);
    if (channel < UI_CHANNELS) {
        ElecCalActiveFlags[channel][SENSOR_ELCAL_FLAG_METER] = 1;
    }
    return 1;
}

std::uint32_t UI_ScreenMeterCal_Dispatch(WidgetHeader* screen, const AppEvent* event) {
    MeterCalContext& context = MeterCalContextRecord;
    // A board error of another channel is consumed here and never reaches the transition table.
    if (event->code == EVT_BOARD_COMM_ERROR && event->argument1 != Channel(context)) {
        return 1;
    }
    return WIZARD_Dispatch(kTables, context, screen, event);
}

void UI_ScreenMeterCal_ShowPage(std::uint8_t page) {
    MeterCalContext& context = MeterCalContextRecord;
    // Pages out of range are ignored, and so is any page while there is no step screen, which is
    // the case after Leave.
    if (page >= METER_CAL_PAGE_COUNT || context.stepScreen == nullptr) {
        return;
    }
    // The page is stored before WIZARD_ShowPage because the page row's builder and filler read
    // context.page.
    context.page = page;
    const MeterCalStepTable* steps =
        context.steps != nullptr ? context.steps : &MeterCalStepsTwoPoint;
    // A copy of the row, so the layout swap below does not change kPages.
    WizardPageRow row = (*steps->pages)[page];
    if (page == METER_CAL_PAGE_RESULT && context.kind == METER_KIND_TEMPERATURE) {
        row.layout = METER_CAL_LAYOUT_RESULT_ABC;
    }
    WIZARD_ShowPage(context.stepScreen, row, page != METER_CAL_PAGE_RANGE);
}

void UI_ScreenMeterCal_BuildPage(ScreenWidget* screen) {
    const std::uint32_t page = MeterCalContextRecord.page;
    if (page >= METER_CAL_PAGE_COUNT) {
        return;
    }
    UI_Widget_ResetTemplates();
    wizard::SetState(AddElement(screen, WID_WIZ_ICON), WIZ_ICON_MESSAGE);
    ElementWidget* marker = AddElement(screen, WID_WIZ_MARKER);
    // The marker starts hidden and is shown only on measure pages.
    wizard::SetState(marker, ITEM_STATE_HIDDEN);
    AddElement(screen, WID_WIZ_TITLE);
    WIZARD_AddButtons(screen, kContents[page].buttons, UI_ScreenMeterCal_OnItem);
    if (MeasurePage(page)) {
        // Ids 12476 to 12482 are consecutive, which gives seven elements. The reference item's
        // value is the point index (0-2).
        for (std::uint32_t id = WID_WIZ_E76; id <= WID_WIZ_E82; ++id) {
            AddElement(screen, id);
        }
        wizard::SetState(marker, ITEM_STATE_SHOWN);
        GUI_CreateItem(&screen->header, PointOfPage(page),
                       UI_Item_FindDescriptor(WID_WIZ_REFERENCE), UI_ScreenMeterCal_EditReference,
                       UI_ScreenMeterCal_OnReference, nullptr);
    } else if (page == METER_CAL_PAGE_RESULT) {
        // Labels 76, 79 and 82, and values 77, 80 and 83.
        for (std::uint32_t id :
             {WID_WIZ_E76, WID_WIZ_E79, WID_WIZ_E82, WID_WIZ_E77, WID_WIZ_E80, WID_WIZ_E83}) {
            AddElement(screen, id);
        }
    } else {
        if (page == METER_CAL_PAGE_RANGE) {
            AddElement(screen, WID_WIZ_E76);
        }
        AddElement(screen, WID_WIZ_MESSAGE);
    }
}

void UI_ScreenMeterCal_FillPage(ScreenWidget* screen) {
    const MeterCalContext& context = MeterCalContextRecord;
    const std::uint32_t page = context.page;
    if (page >= METER_CAL_PAGE_COUNT) {
        return;
    }
    // The title reads channel name, separator, then range or kind text.
    wizard::Title(screen, {OrEmpty(UI_OptionList_ChannelText(Channel(context))), TEXT_ID_SEPARATOR,
                           SourceText(context)});
    WIZARD_LabelButtons(screen, kContents[page].buttons);
    if (kContents[page].message != 0) {
        ShowText(FindElement(screen, WID_WIZ_MESSAGE), kContents[page].message);
    }
    if (MeasurePage(page)) {
        ShowText(FindElement(screen, WID_WIZ_E76), kTextPoints[PointOfPage(page)]);
        // Cleared on measure pages.
        ShowText(FindElement(screen, WID_WIZ_E79), TEXT_ID_EMPTY);
        UI_ScreenMeterCal_ShowReference(screen);
        UI_ScreenMeterCal_ShowLiveValue(screen);
    } else if (page == METER_CAL_PAGE_RESULT) {
        // The temperature kind shows coefficients A, B and C. The others show slope and offset,
        // with the third row blank.
        const bool abc = context.kind == METER_KIND_TEMPERATURE;
        ShowText(FindElement(screen, WID_WIZ_E76), abc ? TEXT_ID_METER_COEF_A : WIZ_TEXT_SLOPE);
        ShowText(FindElement(screen, WID_WIZ_E79), abc ? TEXT_ID_METER_COEF_B : WIZ_TEXT_OFFSET);
        ShowText(FindElement(screen, WID_WIZ_E82), abc ? TEXT_ID_METER_COEF_C : TEXT_ID_EMPTY);
        // Cleared here; ShowResults writes the third coefficient only for temperature.
        ShowText(FindElement(screen, WID_WIZ_E83), TEXT_ID_EMPTY);
        UI_ScreenMeterCal_ShowResults(screen);
    } else if (page == METER_CAL_PAGE_RANGE) {
        ShowText(FindElement(screen, WID_WIZ_E76), SourceText(context));
    }
}

void UI_ScreenMeterCal_ShowReference(ScreenWidget* screen) {
    if (screen != nullptr && MeasurePage(MeterCalContextRecord.page)) {
        WIZARD_ShowScaledReference(screen, WizardReferenceRule::UnitDecimals);
    }
}

void UI_ScreenMeterCal_ShowLiveValue(ScreenWidget* screen) {
    if (screen == nullptr || !MeasurePage(MeterCalContextRecord.page)) {
        return;
    }
    // The buffer size is passed so that WIZARD_LiveText writes at most 24 characters.
    char16_t text[24];
    // Stays at no prefix unless WIZARD_LiveText sets one; the prefix goes to E80 and the value
    // text to E82.
    std::uint8_t prefix = UNIT_PREFIX_NONE;
    WIZARD_LiveText(WizardLiveRule::Meter, Get<std::uint8_t>(DD_CAL_QUANTITY),
                    Get<std::uint8_t>(DD_CAL_VALUE_STATUS), Get<float>(DD_CAL_LIVE_VALUE), text,
                    std::size(text), &prefix);
    ShowText(FindElement(screen, WID_WIZ_E80), wizard::PrefixText(prefix));
    wizard::ShowChars(FindElement(screen, WID_WIZ_E82), text);
}

void UI_ScreenMeterCal_ShowResults(ScreenWidget* screen) {
    if (screen == nullptr || MeterCalContextRecord.page != METER_CAL_PAGE_RESULT) {
        return;
    }
    ShowResult(screen, WID_WIZ_E77, Get<float>(DD_CAL_RESULT_1));
    ShowResult(screen, WID_WIZ_E80, Get<float>(DD_CAL_RESULT_2));
    // The third result exists only for the temperature kind.
    if (MeterCalContextRecord.kind == METER_KIND_TEMPERATURE) {
        ShowResult(screen, WID_WIZ_E83, Get<float>(DD_CAL_RESULT_3));
    }
}

std::uint32_t UI_ScreenMeterCal_EditReference(MenuItemWidget* item) {
    const std::uint8_t quantity = Get<std::uint8_t>(DD_CAL_QUANTITY);
    const CalLimits limits = CalEntryLimits(quantity);
    // Defaults for a quantity without a row in kEditorUnits. The prefix is the one currently shown
    // beside the reference.
    WizardReferenceKeyboard keyboard{.unit = CalAutoRangeKinds(quantity),
                                     .selector = UI_KEYBOARD_NO_PREFIX_LAYOUT,
                                     .prefix = WIZARD_ShownReferencePrefix(item),
                                     .minimum = limits.minimum,
                                     .maximum = limits.maximum};
    // Example: quantity 47 gives unit 140 and the no-prefix layout. Quantity 32 gives unit 130
    // with group 0, so the unit key steps through the prefixes.
    for (const EditorUnit& row : kEditorUnits) {
        if (row.quantity == quantity) {
            keyboard.unit = row.unit;
            keyboard.selector = row.group;
        }
    }
    return WIZARD_OpenReferenceKeyboard(item, keyboard);
}

std::uint32_t UI_ScreenMeterCal_OnReference(WidgetHeader* widget, const AppEvent* event) {
    const std::uint32_t result =
        WIZARD_TakeScaledReference(widget, event, UI_ScreenMeterCal_FillPage);
    // Any other event has already gone to the item handler through WIZARD_TakeScaledReference,
    // which also refills the page.
    if (event->code == EVT_SET_VALUE) {
        // A step at once must use it too.
        CAL_ElecTakeEnteredReference(CAL_CLASS_METER_ELECTRICAL, Channel(MeterCalContextRecord));
    }
    return result;
}

std::uint32_t UI_ScreenMeterCal_OnItem(MenuItemWidget* item) {
    // A null item does nothing and returns 1.
    if (item == nullptr) {
        return 1;
    }
    MeterCalContext& context = MeterCalContextRecord;
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    switch (item->value) {
        case METER_ITEM_VERIFY:
            return Verify(context);
        case METER_ITEM_CAL:
            return Calibrate(context);
        case METER_ITEM_CANCEL:
        case METER_ITEM_EXIT:
        case METER_ITEM_DONE:
            return End(context, static_cast<std::uint8_t>(item->value));
        case METER_ITEM_BACK:
            return PostWizard(screen, EVT_WIZARD_BACK);
        case METER_ITEM_NEXT:
            return PostWizard(screen, EVT_WIZARD_NEXT);
        // Save sets state 2, so the answers EVT_CAL_SAVED and EVT_CAL_SAVE_FAILED land in column
        // s2. UiSaveWaitFlag stays set until one of those answers or End.
        case METER_ITEM_SAVE: {
            ArmTimeout();
            Show(METER_CAL_PAGE_WAIT);
            const std::uint32_t result = Post(context, CAL_CMD_SAVECAL);
            UiSaveWaitFlag = 1;
            context.state = 2;
            return result;
        }
        case METER_ITEM_START_RANGE:
            return StartRange(context);
        case METER_ITEM_EXIT_RANGE:
            // Exit on the range page leaves and also posts CAL_CMD_LEAVE.
            return Leave(context, true);
        case METER_ITEM_RANGE_KEY_A:
            return StepRange(context, true);
        case METER_ITEM_RANGE_KEY_B:
            return StepRange(context, false);
        // The board-error exit restores the input and leaves without posting CAL_CMD_LEAVE.
        case METER_ITEM_EXIT_BOARD_ERROR:
            context.point = 0;
            context.state = 0;
            RestoreInput(CalChannel);
            return Leave(context, false);
        default:
            return 1;
    }
}

void UI_ScreenMeterCal_Reset_i() {
    // Value-initialises the shared context, as UI_ScreenMeterCal_Init does when the choice screen
    // opens.
    MeterCalContextRecord = MeterCalContext{};
}

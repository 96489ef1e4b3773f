/*
 * Runs one event-driven state machine per sensor channel: each channel has its own event ring, and
 * the registered Handle looks up an action by event code and current state in kTransitions, then
 * calls that action's function through kActions. A channel's actions move it from a reset state
 * through identification, evaluation, checking and start-up steps to running. Identification
 * scans, answers, board loss and sensor loss each lead back through Reset, which posts a RESET
 * event to restart the cycle. Per-channel state lives in g_machines and the runtime records, while
 * g_selected_position and g_mismatch are shared by all channels. APP_CHANNEL_InitMachine must
 * register the handler before any ring is processed, and Ready holds a channel back while a prompt
 * it posted is unanswered or another channel has prompts open.
 */
#include "app_channel_machine.h"

#include <array>
#include <cstring>
#include <initializer_list>

#include "app_channel_private.h"
#include "app_channel_setup.h"
#include "app_data.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_main_services.h"
#include "app_queue.h"
#include "app_setpoint.h"
#include "app_settings_services.h"
#include "app_timer.h"

namespace {

// Number of state columns in each TransitionRow; Handle ignores any CHANNEL_STATE value at or
// above it.
constexpr std::uint8_t kStateCount = 6;
// Inclusive range of codes, so the table needs one row per code, gaps included.
constexpr std::uint32_t kEventCount = APP_CHANNEL_EVENT_LAST - APP_CHANNEL_EVENT_FIRST + 1;

// Action numbers; 0 does nothing.
enum Action : std::uint8_t {
    // Value 1 has no enumerator, but kActions still holds a null row for it so that an action can
    // index that table directly.
    A_NONE = 0,
    A_START_IDENTIFICATION = 2,
    A_ADOPT_MODE = 3,
    A_ADOPT_TYPE = 4,
    A_DEFER_MODE_CHANGE = 5,
    A_MODE_CHANGED = 6,
    A_DEFER_TYPE_CHANGE = 7,
    A_TYPE_CHANGED = 8,
    A_EVALUATE = 9,
    A_PRESENCE = 10,
    A_SENSOR_MISMATCH = 11,
    A_START_STEPS = 12,
    A_STEPS_DONE = 13,
    A_SENSOR_LOST = 14,
    A_RESTART = 15,
    A_IDENTIFY_ANSWER = 16,
    A_STEP = 17,
    A_CHECK_ANSWER = 18,
    A_MODE_ANSWER = 19,
    A_BOARD_LOST = 20,
    A_RESTART_IDENTIFICATION = 21,
    A_STEP_ANSWER = 22,
    A_NO_SENSOR = 23,
    A_PROMPT_SENSOR_LOST = 24,
    A_COUNT = 25,
};

struct TransitionRow {
    std::uint32_t event;
    std::array<Action, kStateCount> actions;  // by CHANNEL_STATE 0-5
};

// Short alias so the table's empty cells stand out from the actions.
constexpr Action _ = A_NONE;

// The action of each event in each state.
constexpr TransitionRow kTransitions[] = {
    {CHANNEL_EVENT_RESET, {A_START_IDENTIFICATION, _, _, _, _, _}},
    {CHANNEL_EVENT_MODE_CHANGED,
     {_, A_ADOPT_MODE, A_DEFER_MODE_CHANGE, A_DEFER_MODE_CHANGE, A_MODE_CHANGED, A_MODE_CHANGED}},
    {CHANNEL_EVENT_TYPE_CHANGED,
     {_, A_ADOPT_TYPE, A_ADOPT_TYPE, A_DEFER_TYPE_CHANGE, A_TYPE_CHANGED, A_TYPE_CHANGED}},
    {CHANNEL_EVENT_SCAN_UNCHANGED, {_, A_RESTART_IDENTIFICATION, _, _, _, _}},
    {CHANNEL_EVENT_SCAN_CHANGED, {_, A_EVALUATE, _, _, _, _}},
    {CHANNEL_EVENT_PRESENCE_CHANGED, {_, _, A_PRESENCE, _, _, _}},
    {CHANNEL_EVENT_PRESENCE_SAME, {_, _, A_RESTART_IDENTIFICATION, _, _, _}},
    {CHANNEL_EVENT_TYPE_UNSUPPORTED, {_, _, _, A_SENSOR_MISMATCH, _, _}},
    {CHANNEL_EVENT_SENSOR_REFUSED, {_, _, _, A_SENSOR_MISMATCH, _, _}},
    {CHANNEL_EVENT_TYPE_MISMATCH, {_, _, _, A_SENSOR_MISMATCH, _, _}},
    {CHANNEL_EVENT_SENSOR_ACCEPTED, {_, _, _, A_START_STEPS, _, _}},
    {CHANNEL_EVENT_SENSOR_ABSENT,
     {_, _, _, A_START_IDENTIFICATION, A_START_IDENTIFICATION, A_START_IDENTIFICATION}},
    {CHANNEL_EVENT_NO_ANSWER, {_, _, _, A_START_IDENTIFICATION, _, _}},
    {CHANNEL_EVENT_STEPS_DONE, {_, _, _, _, A_STEPS_DONE, _}},
    {CHANNEL_EVENT_STEPS_DONE + 1, {_, _, _, _, _, _}},  // no such event
    {CHANNEL_EVENT_P4_A, {_, _, _, _, A_STEP, _}},
    {CHANNEL_EVENT_P4_B, {_, _, _, _, A_STEP, _}},
    {CHANNEL_EVENT_P18_A, {_, _, _, _, A_STEP, _}},
    {CHANNEL_EVENT_P18_B, {_, _, _, _, A_STEP, _}},
    {CHANNEL_EVENT_CHECK_A, {_, _, _, A_CHECK_ANSWER, _, _}},
    {CHANNEL_EVENT_CHECK_B, {_, _, _, A_CHECK_ANSWER, _, _}},
    {CHANNEL_EVENT_MODE_A, {_, _, A_MODE_ANSWER, _, _, _}},
    {CHANNEL_EVENT_MODE_B, {_, _, A_MODE_ANSWER, _, _, _}},
    {CHANNEL_EVENT_ACKNOWLEDGE,
     {A_CHECK_ANSWER, A_CHECK_ANSWER, A_CHECK_ANSWER, A_CHECK_ANSWER, A_STEP_ANSWER,
      A_CHECK_ANSWER}},
    {CHANNEL_EVENT_STEP_DONE, {_, _, _, _, A_STEP, _}},
    {CHANNEL_EVENT_SENSOR_LOST,
     {A_PROMPT_SENSOR_LOST, A_NO_SENSOR, _, A_SENSOR_LOST, A_SENSOR_LOST, A_SENSOR_LOST}},
    {CHANNEL_EVENT_BOARD_LOST, {_, A_RESTART, _, A_BOARD_LOST, A_BOARD_LOST, A_RESTART}},
    {CHANNEL_EVENT_IDENTIFY_ANSWER, {_, A_IDENTIFY_ANSWER, _, _, _, _}},
    {CHANNEL_EVENT_MODE_SET, {_, _, A_MODE_ANSWER, _, _, _}},
};
// The row for STEPS_DONE + 1 fills a code with no event, so that row index equals event code minus
// APP_CHANNEL_EVENT_FIRST, which Handle depends on.
static_assert(std::size(kTransitions) == kEventCount);

// Checks at compile time that row r holds code FIRST + r; for example, code FIRST + 3 must sit in
// row 3, or Handle would run another event's actions.
constexpr bool RowsInCodeOrder() {
    for (std::uint32_t row = 0; row < kEventCount; ++row) {
        if (kTransitions[row].event != APP_CHANNEL_EVENT_FIRST + row) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInCodeOrder());

using ActionFunction = void (*)(std::uint8_t channel, const AppEvent& event);

struct ActionRow {
    Action action;
    ActionFunction function;
};

void StartIdentification(std::uint8_t channel, const AppEvent& event);
void AdoptMode(std::uint8_t channel, const AppEvent& event);
void AdoptType(std::uint8_t channel, const AppEvent& event);
void DeferEvent(std::uint8_t channel, const AppEvent& event);
void ModeChanged(std::uint8_t channel, const AppEvent& event);
void TypeChanged(std::uint8_t channel, const AppEvent& event);
void Evaluate(std::uint8_t channel, const AppEvent& event);
void Presence(std::uint8_t channel, const AppEvent& event);
void SensorMismatch(std::uint8_t channel, const AppEvent& event);
void StartSteps(std::uint8_t channel, const AppEvent& event);
void StepsDone(std::uint8_t channel, const AppEvent& event);
void SensorLost(std::uint8_t channel, const AppEvent& event);
void Restart(std::uint8_t channel, const AppEvent& event);
void IdentifyAnswer(std::uint8_t channel, const AppEvent& event);
void Step(std::uint8_t channel, const AppEvent& event);
void CheckAnswer(std::uint8_t channel, const AppEvent& event);
void ModeAnswer(std::uint8_t channel, const AppEvent& event);
void BoardLost(std::uint8_t channel, const AppEvent& event);
void RestartIdentification(std::uint8_t channel, const AppEvent& event);
void StepAnswer(std::uint8_t channel, const AppEvent& event);
void NoSensor(std::uint8_t channel, const AppEvent& event);
void PromptSensorLost(std::uint8_t channel, const AppEvent& event);

// Indexed directly by Action; a null function means the event is ignored in that state.
constexpr ActionRow kActions[] = {
    {A_NONE, nullptr},
    {static_cast<Action>(1), nullptr},
    {A_START_IDENTIFICATION, StartIdentification},
    {A_ADOPT_MODE, AdoptMode},
    {A_ADOPT_TYPE, AdoptType},
    {A_DEFER_MODE_CHANGE, DeferEvent},
    {A_MODE_CHANGED, ModeChanged},
    {A_DEFER_TYPE_CHANGE, DeferEvent},
    {A_TYPE_CHANGED, TypeChanged},
    {A_EVALUATE, Evaluate},
    {A_PRESENCE, Presence},
    {A_SENSOR_MISMATCH, SensorMismatch},
    {A_START_STEPS, StartSteps},
    {A_STEPS_DONE, StepsDone},
    {A_SENSOR_LOST, SensorLost},
    {A_RESTART, Restart},
    {A_IDENTIFY_ANSWER, IdentifyAnswer},
    {A_STEP, Step},
    {A_CHECK_ANSWER, CheckAnswer},
    {A_MODE_ANSWER, ModeAnswer},
    {A_BOARD_LOST, BoardLost},
    {A_RESTART_IDENTIFICATION, RestartIdentification},
    {A_STEP_ANSWER, StepAnswer},
    {A_NO_SENSOR, NoSensor},
    {A_PROMPT_SENSOR_LOST, PromptSensorLost},
};
static_assert(std::size(kActions) == A_COUNT);

// Makes sure kActions[a].action == a for every row, so kActions[action] always finds its own
// function.
constexpr bool ActionsInOrder() {
    for (std::uint8_t row = 0; row < A_COUNT; ++row) {
        if (kActions[row].action != row) {
            return false;
        }
    }
    return true;
}
static_assert(ActionsInOrder());

// One machine per possible channel; only the first SensorChannels() of them are reset or scanned
// by Ready.
ChannelMachineState g_machines[APP_CHANNEL_CHANNEL_MAX] = {};
// Returned by APP_CHANNEL_GetSensorRecord when nothing matches; it is zeroed on each such call, so
// anything written to it does not last.
SensorRecord g_empty_record{};

bool Ready(std::uint8_t channel);
void Handle(std::uint8_t channel, const AppEvent& event);
std::uint8_t SensorChannels();
void StateTimerTick0();
void StateTimerTick1();
void StopTimer(std::uint8_t id);
void StopHoldIfSet(std::uint8_t category, std::uint8_t channel);

}  // namespace

namespace channel_machine {

// Shared by all channels; Reset of any channel sets it back to no position.
std::uint8_t g_selected_position = APP_CHANNEL_POSITION_NONE;
// One flag per position, all cleared by Reset of any channel.
std::uint8_t g_mismatch[APP_CHANNEL_POSITION_MAX] = {};

ChannelMachineState& Machine(std::uint8_t channel) {
    return g_machines[channel];
}

bool IsDigital(std::uint8_t channel) {
    return g_machines[channel].active_mode == 1;
}

ChannelRuntime& Runtime(std::uint8_t channel) {
    return *APP_CHANNEL_GetRuntime(channel);
}

// A board index out of range sends the request with no endpoint key instead of reading past the
// board table.
void RequestBoardJob(std::uint8_t channel, std::uint16_t job) {
    const std::uint8_t board = APP_CHANNEL_GetBoardIndex(channel);
    const std::uint8_t key = board < APP_CHANNEL_BOARD_MAX ? APP_CHANNEL_GetBoardEndpointKey(board)
                                                           : APP_CHANNEL_ENDPOINT_NONE;
    APP_LINK_QueueRequest(APP_LINK_MakeRequest(job, LINK_KIND_BOARD, key));
}

void DiagRequest(std::uint32_t kind, std::uint8_t channel) {
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    if (services.diag_request != nullptr) {
        services.diag_request(kind, channel);
    }
}

void PostConfigChanged() {
    APP_QUEUE_Put(&ControllerConfigQueue, AppEvent{.code = CONFIG_CHANGED});
}

// The SENSOR_LOST event is posted before the RESET event that APP_CHANNEL_Reset posts; in the
// reset state it maps to PromptSensorLost, so a digital channel shows the sensor-lost prompt
// before identification begins again.
void ResetAfterLoss(std::uint8_t channel, bool tell) {
    if (tell && IsDigital(channel)) {
        APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_SENSOR_LOST);
    }
    APP_CHANNEL_Reset(channel);
}

}  // namespace channel_machine

using namespace channel_machine;

void APP_CHANNEL_InitMachine() {
    // Static, so the pointer handed to SetEventHandler stays valid after return.
    static constexpr ChannelEventHandler kHandler = {.ready = Ready, .handle = Handle};
    for (ChannelMachineState& machine : g_machines) {
        // Unlike APP_CHANNEL_Reset, this also clears prompt_shown.
        machine = ChannelMachineState{};  // a start: no prompt shown or open yet on any channel
    }
    APP_CHANNEL_SetEventHandler(&kHandler);
}

// Each ring is emptied before the reset, so the RESET event that Reset posts is the only one
// pending.
void APP_CHANNEL_ResetAll() {
    APP_DATA_ClearCalContext();
    for (std::uint8_t channel = 0; channel < SensorChannels(); ++channel) {
        APP_QUEUE_Reset(&ChannelEventRing[channel]);
        APP_CHANNEL_Reset(channel);
    }
}

// Channels at or above the sensor channel count are left untouched.
void APP_CHANNEL_Reset(std::uint8_t channel) {
    if (channel >= SensorChannels()) {
        return;
    }
    ChannelMachineState& machine = g_machines[channel];
    machine.presence = 0;
    machine.presence_changed = 0;
    CHANNEL_STATE[channel] = CHANNEL_STATE_RESET;
    // Every position on this channel becomes a candidate again; analog positions get mode 0 and
    // every other kind gets mode 1, which GetSensorRecord later matches against active_mode.
    for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
        if (record.channel != channel) {
            continue;
        }
        SensorRecord* sensor = APP_CHANNEL_GetPositionRecord(record.key);
        if (sensor == nullptr) {
            continue;
        }
        *sensor = SensorRecord{};
        sensor->candidate = 1;
        sensor->protocol_kind = APP_CHANNEL_GetSensorKind(record.key);
        sensor->mode = sensor->protocol_kind == LINK_KIND_ANALOG ? 0 : 1;
    }
    // These are global, so resetting one channel also clears the selection and mismatch flags of
    // every position.
    g_selected_position = APP_CHANNEL_POSITION_NONE;
    std::memset(g_mismatch, 0, sizeof g_mismatch);
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    const std::uint8_t prompt_shown = machine.prompt_shown;  // the UI's, kept
    machine = ChannelMachineState{};
    machine.prompt_shown = prompt_shown;
    machine.active_mode = config.sensor_mode;
    // The runtime is cleared before the connection state is published, so the published state is
    // the default one; the configured type and option are filled in afterwards.
    ChannelRuntime& runtime = Runtime(channel);
    runtime = ChannelRuntime{};
    APP_CHANNEL_PublishConnectionState(channel);
    runtime.configured_type = APP_CHANNEL_GetConfiguredType(channel);
    runtime.option = config.option;
    APP_DATA_ClearChannel(channel);
    APP_CHANNEL_ClearConditions(channel);
    // In the reset state, RESET maps to StartIdentification.
    APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_RESET);
}

// Bounded by the channel maximum, not by the configured sensor channel count; out of range gives
// null.
const ChannelMachineState* APP_CHANNEL_GetMachineState(std::uint8_t channel) {
    return channel < APP_CHANNEL_CHANNEL_MAX ? &g_machines[channel] : nullptr;
}

void APP_CHANNEL_SetPromptShown(std::uint8_t channel, std::uint8_t shown) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        g_machines[channel].prompt_shown = shown;
    }
}

void APP_CHANNEL_ClearPromptPosted(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        g_machines[channel].prompt_posted = 0;
    }
}

std::uint8_t APP_CHANNEL_GetSelectedPosition() {
    return g_selected_position;
}

std::uint8_t APP_CHANNEL_GetMismatchFlag(std::uint8_t key) {
    return key < APP_CHANNEL_POSITION_MAX ? g_mismatch[key] : 0;
}

// Returns the first position on this channel that is a candidate and whose mode equals the active
// mode; the order of the channel records decides between several matches.
SensorRecord* APP_CHANNEL_GetSensorRecord(std::uint8_t channel, std::uint8_t* key) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
            SensorRecord* sensor = APP_CHANNEL_GetPositionRecord(record.key);
            if (record.channel == channel && sensor != nullptr && sensor->candidate == 1 &&
                sensor->mode == g_machines[channel].active_mode) {
                if (key != nullptr) {
                    *key = record.key;
                }
                return sensor;
            }
        }
    }
    // No position matches: a record of no position, so that what callers write is lost.
    g_empty_record = SensorRecord{};
    // Callers detect the fallback by the NONE key, as the state timer tick does.
    if (key != nullptr) {
        *key = APP_CHANNEL_RECORD_KEY_NONE;
    }
    return &g_empty_record;
}

// A key is only reported once the connection is accepted; before that the result is NONE even if a
// candidate position exists.
std::uint8_t APP_CHANNEL_GetSensorIndex(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX ||
        Runtime(channel).connection_state != CHANNEL_CONNECTION_ACCEPTED) {
        return APP_CHANNEL_RECORD_KEY_NONE;
    }
    std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
    APP_CHANNEL_GetSensorRecord(channel, &key);
    return key;
}

std::uint8_t APP_CHANNEL_IsSensorConnected(std::uint8_t channel) {
    return APP_CHANNEL_IsDigital(channel) != 0 &&
                   Runtime(channel).connection_state == CHANNEL_CONNECTION_ACCEPTED
               ? 1
               : 0;
}

// Sets prompt_posted, which stops Ready for this channel, and raises open_prompts, which stops
// Ready for every other channel; the UI has to call ClearPromptPosted and ClosePrompt to lift
// them.
void APP_CHANNEL_PostPrompt(std::uint8_t channel, std::uint8_t prompt) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX || prompt >= APP_CHANNEL_PROMPT_COUNT) {
        return;
    }
    APP_QUEUE_TryPut(&GuiNotifyQueue,
                     AppEvent{.code = APP_CHANNEL_PromptCode(prompt), .argument2 = channel});
    ++g_machines[channel].open_prompts;
    g_machines[channel].prompt_posted = 1;
}

// Sets open_prompts to zero no matter how many prompts were posted.
void APP_CHANNEL_ClosePrompt(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    APP_QUEUE_TryPut(&GuiNotifyQueue,
                     AppEvent{.code = APP_CHANNEL_PROMPT_CLOSE, .argument2 = channel});
    g_machines[channel].open_prompts = 0;
}

// Events for channels out of range are dropped, and so is an event that finds the ring full.
void APP_CHANNEL_PostEvent(std::uint8_t channel, std::uint32_t code, std::uint32_t argument1) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        APP_QUEUE_TryPut(&ChannelEventRing[channel],
                         AppEvent{.code = code, .argument1 = argument1});
    }
}

// The timer repeats until APP_CHANNEL_StateTimerTick sees the channel leave the recorded state;
// channel 0 gets StateTimerTick0 and every other channel gets StateTimerTick1, because the
// callback takes no argument.
void APP_CHANNEL_ArmStateTimer(std::uint8_t channel, std::uint8_t state) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    Runtime(channel).expected_state = state;
    APP_TIMER_Start(APP_TIMER_SlotOfId(kStateTimerId + channel), 1, 1,
                    channel == 0 ? StateTimerTick0 : StateTimerTick1, 0);
}

void APP_CHANNEL_StateTimerTick(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    ChannelRuntime& runtime = Runtime(channel);
    // Once the state has moved on, the timer stops itself and forgets the expected state.
    if (CHANNEL_STATE[channel] != runtime.expected_state) {
        runtime.expected_state = 0;
        StopTimer(kStateTimerId + channel);
        return;
    }
    std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, &key);
    if (key == APP_CHANNEL_RECORD_KEY_NONE) {
        return;
    }
    // Only memory and command sensors get a periodic read; other kinds do nothing on a tick.
    if (sensor->protocol_kind == LINK_KIND_MEMORY_SENSOR) {
        APP_LINK_QueueRequest(APP_LINK_MakeRequest(kJobMemoryRead, LINK_KIND_MEMORY_SENSOR, key));
    } else if (sensor->protocol_kind == LINK_KIND_COMMAND_SENSOR) {
        APP_LINK_QueueRequest(APP_LINK_MakeRequest(kJobCommandRead, LINK_KIND_COMMAND_SENSOR, key));
    }
}

// No bounds check on channel; the three timer ids are offset by the channel number.
void APP_CHANNEL_StopTimers(std::uint8_t channel) {
    StopTimer(kPollTimerId + channel);
    StopTimer(kStepTimerId + channel);
    StopTimer(kStateTimerId + channel);
}

void APP_CHANNEL_ClearConditions(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    // A hold is cleared only if this channel's bit is set in that category.
    for (const std::uint8_t category :
         {HOLD_SENSOR_CHANGE, HOLD_OPTO2_STATUS, HOLD_CO2_CONDITION, HOLD_FILE_TRANSFER}) {
        StopHoldIfSet(category, channel);
    }
    APP_SETPOINT_Release(channel);
    // The diagnostics keep the channel's sensor alarm; they leave a standing one as it is.
    DiagRequest(kDiagConditionsCleared, channel);
    const AppMainServices& services = APP_MAIN_GetServices();
    if (services.clear_sensor_dirty_flags != nullptr) {
        services.clear_sensor_dirty_flags(channel);
    }
    APP_DATA_ClearChannel(channel);
}

// Returns 1 only when the configuration was read and its mode differs from the active one; timers
// stop because they belong to the old mode's sensor.
std::uint8_t APP_CHANNEL_AdoptMode(std::uint8_t channel) {
    ChannelConfig config{};
    if (APP_CHANNEL_GetConfig(channel, &config) == 0 ||
        config.sensor_mode == g_machines[channel].active_mode) {
        return 0;
    }
    g_machines[channel].active_mode = config.sensor_mode;
    APP_CHANNEL_StopTimers(channel);
    return 1;
}

// Picks the digital or analog configured type by active mode, so it must run after AdoptMode. A
// type change stops timers, an option change alone does not, and either one posts a single
// CONFIG_CHANGED. Example: same type but a new option gives 1 while the timers keep running.
std::uint8_t APP_CHANNEL_AdoptSensorType(std::uint8_t channel) {
    ChannelConfig config{};
    if (APP_CHANNEL_GetConfig(channel, &config) == 0) {
        return 0;
    }
    ChannelRuntime& runtime = Runtime(channel);
    const std::uint8_t type = g_machines[channel].active_mode == 1 ? config.sensor_type_digital
                                                                   : config.sensor_type_analog;
    std::uint8_t changed = 0;
    if (type != runtime.configured_type) {
        runtime.configured_type = type;
        APP_CHANNEL_StopTimers(channel);
        changed = 1;
    }
    if (config.option != runtime.option) {
        runtime.option = config.option;
        changed = 1;
    }
    if (changed != 0) {
        PostConfigChanged();
    }
    return changed;
}

void APP_CHANNEL_OnBoardLost(std::uint8_t channel) {
    if (channel >= SensorChannels()) {
        return;
    }
    const std::uint8_t state = CHANNEL_STATE[channel];
    // In the reset and evaluating states no BOARD_LOST event is queued, but the timers are still
    // stopped and the GUI is told.
    if (state != CHANNEL_STATE_RESET && state != CHANNEL_STATE_EVALUATING) {
        const EventRing& ring = ChannelEventRing[channel];
        const bool empty = APP_QUEUE_IsEmpty(&ring);
        // Index of the last slot written; with write = 0 and slot_count = 8 it is 7. Checking it
        // keeps repeated board losses from stacking several BOARD_LOST events back to back.
        const std::uint16_t newest =
            static_cast<std::uint16_t>((ring.write + ring.slot_count - 1) % ring.slot_count);
        if (empty || ring.slots[newest].code != CHANNEL_EVENT_BOARD_LOST) {
            APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_BOARD_LOST);
        }
    }
    APP_CHANNEL_StopTimers(channel);
    APP_QUEUE_TryPut(&GuiEventQueue,
                     AppEvent{.code = APP_CHANNEL_BOARD_COMM_ERROR, .argument1 = channel});
}

// Returns 0 for analog positions or positions not on a sensor channel; otherwise it returns 1
// after queueing SENSOR_LOST.
std::uint8_t APP_CHANNEL_OnSensorTimeout(std::uint8_t key) {
    const std::uint8_t channel = APP_CHANNEL_GetPositionChannel(key);
    if (channel >= SensorChannels() || APP_CHANNEL_GetSensorKind(key) == LINK_KIND_ANALOG) {
        return 0;
    }
    APP_CHANNEL_StopTimers(channel);
    APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_SENSOR_LOST);
    const AppMainServices& services = APP_MAIN_GetServices();
    if (services.clear_sensor_refresh_pending != nullptr) {
        services.clear_sensor_refresh_pending(channel);
    }
    return 1;
}

// Posts only to channel 0's ring.
void APP_CHANNEL_PostModeChanged() {
    APP_QUEUE_TryPut(&ChannelEventRing[0], AppEvent{.code = CHANNEL_EVENT_MODE_CHANGED});
}

namespace {

// Caps the configured count at the array size so loops over g_machines stay in bounds.
std::uint8_t SensorChannels() {
    const std::uint8_t channels = APP_CHANNEL_GetCounts().SensorChannelCount;
    return channels < APP_CHANNEL_CHANNEL_MAX ? channels : APP_CHANNEL_CHANNEL_MAX;
}

// A channel's events wait while its last prompt has not been opened, or while another channel
// has prompts open.
bool Ready(std::uint8_t channel) {
    // Any other sensor channel with an open prompt blocks this one.
    for (std::uint8_t other = 0; other < SensorChannels(); ++other) {
        if (other != channel && g_machines[other].open_prompts != 0) {
            return false;
        }
    }
    return g_machines[channel].prompt_posted == 0;
}

void Handle(std::uint8_t channel, const AppEvent& event) {
    ChannelMachineState& machine = g_machines[channel];
    // The first event handled on a digital channel posts prompt 15, and prompt_shown stays 0 until
    // the UI sets it; on an analog channel the flag is set here with no prompt. This runs before
    // the range check, so even an ignored event triggers it.
    if (machine.prompt_shown == 0) {
        if (IsDigital(channel)) {
            APP_CHANNEL_PostPrompt(channel, 15);
        } else {
            machine.prompt_shown = 1;
        }
    }
    const std::uint8_t state = CHANNEL_STATE[channel];
    // Codes outside the table and unknown states are dropped without an action.
    if (event.code < APP_CHANNEL_EVENT_FIRST || event.code > APP_CHANNEL_EVENT_LAST ||
        state >= kStateCount) {
        return;
    }
    // Row index is code minus FIRST, made valid by the static_asserts; the column is the current
    // state.
    const Action action = kTransitions[event.code - APP_CHANNEL_EVENT_FIRST].actions[state];
    if (kActions[action].function != nullptr) {
        kActions[action].function(channel, event);
    }
}

// Full scan (true) after asking the board for its sensors; later scan results arrive as
// SCAN_CHANGED or SCAN_UNCHANGED in the identifying column.
void StartIdentification(std::uint8_t channel, const AppEvent&) {
    RequestBoardJob(channel, kJobBoardSensors);
    APP_CHANNEL_StartScan(channel, true);
    CHANNEL_STATE[channel] = CHANNEL_STATE_IDENTIFYING;
}

// A new mode brings the configured type of that mode. The type-changed event of the same set-up
// save comes first, while the old mode is still active, and finds nothing to take; without this
// the scan would start the new mode's sensor as the old mode's type.
void AdoptMode(std::uint8_t channel, const AppEvent&) {
    if (APP_CHANNEL_AdoptMode(channel) != 0) {
        APP_CHANNEL_AdoptSensorType(channel);
    }
}

// Used while identifying and evaluating, where no other state change is needed.
void AdoptType(std::uint8_t channel, const AppEvent&) {
    APP_CHANNEL_AdoptSensorType(channel);
}

// A mode or type change waits for the machine to leave the state: the event goes back into the
// ring (a full ring loses it) and comes again in the next pass.
void DeferEvent(std::uint8_t channel, const AppEvent& event) {
    // argument1 is replaced by the channel number; the original argument is not carried over.
    APP_CHANNEL_PostEvent(channel, event.code, channel);
}

void ModeChanged(std::uint8_t channel, const AppEvent&) {
    // An unchanged mode keeps the state: in state 2 only presence events lead on, so a channel
    // sent there without a presence event would stop measuring for good.
    if (APP_CHANNEL_CheckModeChange(channel, 1) != 0) {
        CHANNEL_STATE[channel] = CHANNEL_STATE_EVALUATING;
    }
    // CONFIG_CHANGED is posted here even when neither mode nor type changed.
    APP_CHANNEL_AdoptSensorType(channel);
    PostConfigChanged();
}

// Nothing happens unless the type or option actually changed.
void TypeChanged(std::uint8_t channel, const AppEvent&) {
    if (APP_CHANNEL_AdoptSensorType(channel) == 0) {
        return;
    }
    // A channel that already had a sensor answer is rechecked and enters checking only if the
    // recheck starts; with no sensor the state stays; any other connection state goes through type
    // evaluation into checking.
    switch (Runtime(channel).connection_state) {
        case CHANNEL_CONNECTION_ACCEPTED:
        case CHANNEL_CONNECTION_REFUSED:
        case CHANNEL_CONNECTION_TYPE_DIFFERS:
            if (APP_CHANNEL_RecheckSensor(channel) != 0) {
                CHANNEL_STATE[channel] = CHANNEL_STATE_CHECKING;
            }
            break;
        case CHANNEL_CONNECTION_NO_SENSOR:
            break;
        default:
            APP_CHANNEL_EvaluateType(channel);
            CHANNEL_STATE[channel] = CHANNEL_STATE_CHECKING;
            break;
    }
}

void Evaluate(std::uint8_t channel, const AppEvent&) {
    APP_CHANNEL_EvaluatePositions(channel);
    CHANNEL_STATE[channel] = CHANNEL_STATE_EVALUATING;
}

void Presence(std::uint8_t channel, const AppEvent&) {
    APP_CHANNEL_OnPresence(channel);
    CHANNEL_STATE[channel] = CHANNEL_STATE_CHECKING;
}

// Positions of the other mode take part in identification again.
void ReviveOtherModePositions(std::uint8_t channel) {
    // Clears answer and change marks, so these positions are evaluated as if never answered.
    for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
        SensorRecord* sensor = APP_CHANNEL_GetPositionRecord(record.key);
        if (record.channel == channel && sensor != nullptr &&
            sensor->mode != g_machines[channel].active_mode) {
            sensor->candidate = 1;
            sensor->answer_state = kAnswerNone;
            sensor->changed = 0;
        }
    }
}

// Reached for unsupported type, refused sensor and type mismatch in the checking column; the state
// does not change, so the channel waits for a later event such as a type change or loss.
void SensorMismatch(std::uint8_t channel, const AppEvent&) {
    ReviveOtherModePositions(channel);
    APP_DATA_ClearChannel(channel);
    DiagRequest(kDiagSensorChanged, channel);
    // The hold is set only once per channel, however many mismatches arrive.
    if ((APP_HOLD_GetCategoryMask(HOLD_SENSOR_CHANGE) & ChannelBit(channel)) == 0) {
        APP_HOLD_Set(HOLD_SENSOR_CHANGE, ChannelBit(channel));
    }
}

void StartSteps(std::uint8_t channel, const AppEvent&) {
    PostConfigChanged();
    APP_CHANNEL_SelectStartupSteps(channel);
    ReviveOtherModePositions(channel);
    CHANNEL_STATE[channel] = CHANNEL_STATE_STARTING;
}

// Runs the last step before entering running, then triggers the controller for any channels still
// pending and the outputs.
void StepsDone(std::uint8_t channel, const AppEvent& event) {
    APP_CHANNEL_RunStep(channel, event);
    CHANNEL_STATE[channel] = CHANNEL_STATE_RUNNING;
    if (PendingChannelMask != 0) {
        APP_QUEUE_Put(&ControllerTriggerQueue,
                      AppEvent{.code = PERIODIC_TRIGGER, .argument1 = PendingChannelMask});
    }
    APP_QUEUE_Put(&OutputUpdateQueue, AppEvent{.code = PERIODIC_TRIGGER});
}

void SensorLost(std::uint8_t channel, const AppEvent&) {
    ChannelMachineState& machine = g_machines[channel];
    // presence_changed is raised only on a real change to nothing, so repeated losses do not flag
    // it again.
    if (machine.presence != kAnswerNothing) {
        machine.presence = kAnswerNothing;
        machine.presence_changed = 1;
    }
    APP_CHANNEL_OnPresence(channel);
    StopTimer(kPollTimerId + channel);
}

void Restart(std::uint8_t channel, const AppEvent&) {
    const std::uint8_t connection = Runtime(channel).connection_state;
    // The loss is reported only if a sensor had gone past none or no-sensor, or if prompts are
    // still open.
    ResetAfterLoss(channel, (connection != CHANNEL_CONNECTION_NONE &&
                             connection != CHANNEL_CONNECTION_NO_SENSOR) ||
                                g_machines[channel].open_prompts != 0);
}

void IdentifyAnswer(std::uint8_t channel, const AppEvent& event) {
    APP_CHANNEL_OnIdentifyAnswer(channel, event.argument1);
}

void Step(std::uint8_t channel, const AppEvent& event) {
    APP_CHANNEL_RunStep(channel, event);
}

void CheckAnswer(std::uint8_t channel, const AppEvent& event) {
    APP_CHANNEL_OnCheckAnswer(channel, event);
}

void ModeAnswer(std::uint8_t channel, const AppEvent& event) {
    APP_CHANNEL_OnModeAnswer(channel, event);
}

// A digital channel stays in its state behind prompt 21, and its acknowledgement later restarts
// it; an analog channel is reset at once.
void BoardLost(std::uint8_t channel, const AppEvent&) {
    if (IsDigital(channel)) {
        APP_CHANNEL_PostPrompt(channel, 21);
        return;
    }
    APP_CHANNEL_Reset(channel);
    CHANNEL_STATE[channel] = CHANNEL_STATE_RESET;
}

// Used for an unchanged scan while identifying and for unchanged presence while evaluating; false
// asks for a scan without the board job that StartIdentification sends.
void RestartIdentification(std::uint8_t channel, const AppEvent&) {
    APP_CHANNEL_StartScan(channel, false);
    CHANNEL_STATE[channel] = CHANNEL_STATE_IDENTIFYING;
}

// The acknowledgement of a lost board (prompt 21) restarts the channel, as it does in state 3;
// taken as a step it would advance the start-up of a sensor whose board is gone.
void StepAnswer(std::uint8_t channel, const AppEvent& event) {
    // Prompt 0 is the sensor-lost prompt posted by PromptSensorLost; its acknowledgement is also
    // taken as a check answer.
    if (event.argument1 == APP_CHANNEL_PromptCode(0) ||
        event.argument1 == APP_CHANNEL_PromptCode(21)) {
        APP_CHANNEL_OnCheckAnswer(channel, event);
    } else {
        APP_CHANNEL_RunStep(channel, event);
    }
}

// Sensor loss while identifying is turned into an identify answer of nothing, which the
// identifying column passes to IdentifyAnswer.
void NoSensor(std::uint8_t channel, const AppEvent&) {
    APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_IDENTIFY_ANSWER, kAnswerNothing);
}

// Only reachable from the reset state, where a loss reported by ResetAfterLoss arrives.
void PromptSensorLost(std::uint8_t channel, const AppEvent&) {
    APP_CHANNEL_PostPrompt(channel, 0);
}

// One tick function per channel, because the timer callback carries no channel number.
void StateTimerTick0() {
    APP_CHANNEL_StateTimerTick(0);
}

void StateTimerTick1() {
    APP_CHANNEL_StateTimerTick(1);
}

void StopTimer(std::uint8_t id) {
    APP_TIMER_Stop(APP_TIMER_SlotOfId(id));
}

// Reads the mask first so that a category without this channel's bit is not cleared.
void StopHoldIfSet(std::uint8_t category, std::uint8_t channel) {
    if ((APP_HOLD_GetCategoryMask(category) & ChannelBit(channel)) != 0) {
        APP_HOLD_Clear(category, ChannelBit(channel));
    }
}

}  // namespace

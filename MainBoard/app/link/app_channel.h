// The channels' run-time side: the event ring of each sensor channel and the dispatcher that the
// main loop runs in every pass, the start-up-done flag that releases it, and the channels'
// periodic checks. The channel start-up state machine plugs its actions into the dispatcher's
// handler slot.
//
// Threads: application task ("T_ApplMain") and the start-up before it; no lock. The rings are
// filled by link completions, screens and soft-timer callbacks on the same task.
#pragma once

#include <cstdint>

#include "app_queue.h"
#include "app_topology.h"

inline constexpr std::uint16_t APP_CHANNEL_EVENT_SLOTS = 5;  // 4 events wait at most
// Codes the dispatcher hands to the state machine; other codes are dropped.
inline constexpr std::uint32_t APP_CHANNEL_EVENT_FIRST = 0x100004F;  // CHANNEL_EVENT_RESET
inline constexpr std::uint32_t APP_CHANNEL_EVENT_LAST = 0x100006B;
// Events that sensor jobs post: a start-up step's work is done; the answer of a channel's probe
// (argument 1 no sensor found, 2 a sensor answered and its identification goes on, 3 the sensor is
// identified).
inline constexpr std::uint32_t CHANNEL_EVENT_STEP_DONE = 0x1000067;
inline constexpr std::uint32_t CHANNEL_EVENT_PROBE_RESULT = 0x100006A;

// The other events of the channel rings (arguments 0 unless stated).
inline constexpr std::uint32_t CHANNEL_EVENT_RESET = 0x100004F;
inline constexpr std::uint32_t CHANNEL_EVENT_MODE_CHANGED = 0x1000050;  // mode may have changed
inline constexpr std::uint32_t CHANNEL_EVENT_TYPE_CHANGED = 0x1000051;  // type or option may have
inline constexpr std::uint32_t CHANNEL_EVENT_SCAN_UNCHANGED = 0x1000052;
inline constexpr std::uint32_t CHANNEL_EVENT_SCAN_CHANGED = 0x1000053;
inline constexpr std::uint32_t CHANNEL_EVENT_PRESENCE_CHANGED = 0x1000054;
inline constexpr std::uint32_t CHANNEL_EVENT_PRESENCE_SAME = 0x1000055;
inline constexpr std::uint32_t CHANNEL_EVENT_TYPE_UNSUPPORTED = 0x1000056;
inline constexpr std::uint32_t CHANNEL_EVENT_SENSOR_REFUSED = 0x1000057;
inline constexpr std::uint32_t CHANNEL_EVENT_TYPE_MISMATCH = 0x1000058;
inline constexpr std::uint32_t CHANNEL_EVENT_SENSOR_ACCEPTED = 0x1000059;
inline constexpr std::uint32_t CHANNEL_EVENT_SENSOR_ABSENT = 0x100005A;
inline constexpr std::uint32_t CHANNEL_EVENT_NO_ANSWER = 0x100005B;
inline constexpr std::uint32_t CHANNEL_EVENT_STEPS_DONE = 0x100005C;
// Answers of the prompt screen: first or second button of prompt 4, of prompt 18 (also the second
// when prompt 18 closes), of the other two-button prompts (8, 9) and of prompts 16 and 17.
inline constexpr std::uint32_t CHANNEL_EVENT_P4_A = 0x100005E;
inline constexpr std::uint32_t CHANNEL_EVENT_P4_B = 0x100005F;
inline constexpr std::uint32_t CHANNEL_EVENT_P18_A = 0x1000060;
inline constexpr std::uint32_t CHANNEL_EVENT_P18_B = 0x1000061;
inline constexpr std::uint32_t CHANNEL_EVENT_CHECK_A = 0x1000062;
inline constexpr std::uint32_t CHANNEL_EVENT_CHECK_B = 0x1000063;
inline constexpr std::uint32_t CHANNEL_EVENT_MODE_A = 0x1000064;
inline constexpr std::uint32_t CHANNEL_EVENT_MODE_B = 0x1000065;
// A prompt was acknowledged or closed: first argument = the prompt's code.
inline constexpr std::uint32_t CHANNEL_EVENT_ACKNOWLEDGE = 0x1000066;
inline constexpr std::uint32_t CHANNEL_EVENT_SENSOR_LOST = 0x1000068;
inline constexpr std::uint32_t CHANNEL_EVENT_BOARD_LOST = 0x1000069;
// Answer of the position asked: first argument 1 nothing connected, 2 sensor found and more data
// being loaded, 3 sensor present.
inline constexpr std::uint32_t CHANNEL_EVENT_IDENTIFY_ANSWER = CHANNEL_EVENT_PROBE_RESULT;
inline constexpr std::uint32_t CHANNEL_EVENT_MODE_SET = 0x100006B;

// Prompts into GuiNotifyQueue: {APP_CHANNEL_PROMPT_FIRST + n, 0, channel, 0} for prompt n (0-21);
// APP_CHANNEL_PROMPT_CLOSE ends the channel's open prompt. (ui_codes.h names these codes
// CHANNEL_PROMPT_FIRST and EVT_SENSOR_CHANGED / CHANNEL_PROMPT_CLOSE from these constants.)
inline constexpr std::uint32_t APP_CHANNEL_PROMPT_FIRST = 0x100006C;
inline constexpr std::uint8_t APP_CHANNEL_PROMPT_COUNT = 22;
inline constexpr std::uint32_t APP_CHANNEL_PROMPT_CLOSE = 0x100008D;
constexpr std::uint32_t APP_CHANNEL_PromptCode(std::uint8_t prompt) {
    return APP_CHANNEL_PROMPT_FIRST + prompt;
}
// The UI's notice that a channel's board stopped answering (EVT_BOARD_COMM_ERROR of the UI):
// {code, channel, 0, 0} into GuiEventQueue.
inline constexpr std::uint32_t APP_CHANNEL_BOARD_COMM_ERROR = 0x1000044;

// ChannelEventRing: one ring per channel, bound to its slots from the start. Posters use
// APP_QUEUE_TryPut, so a full ring drops the new event.
extern EventRing ChannelEventRing[APP_CHANNEL_CHANNEL_MAX];

// CHANNEL_STATE: where each channel's start-up state machine stands.
enum ChannelStateValue : std::uint8_t {
    CHANNEL_STATE_RESET = 0,        // waiting for CHANNEL_EVENT_RESET
    CHANNEL_STATE_IDENTIFYING = 1,  // asking the channel's sensor positions what is connected
    CHANNEL_STATE_EVALUATING = 2,   // evaluating a completed identification scan
    CHANNEL_STATE_CHECKING = 3,     // checking the sensor against the configuration; prompts
    CHANNEL_STATE_STARTING = 4,     // running the sensor type's start-up steps
    CHANNEL_STATE_RUNNING = 5,      // measuring
};
extern std::uint8_t CHANNEL_STATE[APP_CHANNEL_CHANNEL_MAX];

// Connection state of the run-time record.
enum ChannelConnection : std::uint8_t {
    CHANNEL_CONNECTION_NONE = 0,
    CHANNEL_CONNECTION_ACCEPTED = 1,
    CHANNEL_CONNECTION_REFUSED = 2,       // the user refused a sensor of another model
    CHANNEL_CONNECTION_TYPE_DIFFERS = 3,  // sensor type differs from the configured one
    CHANNEL_CONNECTION_UNSUPPORTED = 4,   // type unsupported or identity unreadable
    CHANNEL_CONNECTION_NO_SENSOR = 5,
};

// The run-time record of a channel, written by the start-up state machine (zero at start).
struct ChannelRuntime {
    std::uint8_t connection_state;  // ChannelConnection
    std::uint8_t detected_type;     // SENSOR_TYPE_* taken from the sensor (analog: the configured)
    std::uint8_t configured_type;   // adopted from ChannelConfig (type of the active mode)
    std::uint8_t option;            // adopted from ChannelConfig (parameter 80)
    std::uint8_t spare;             // cleared at reset
    std::uint8_t comparison;        // 0 same sensor, 1 new serial number, 2 other model, 3 type
    std::uint8_t expected_state;    // state in which the state timer keeps running (3, 5), 0 off
};

// The run-time record of channel (0..1); none for another channel. The records live for the
// program. Application task.
ChannelRuntime* APP_CHANNEL_GetRuntime(std::uint8_t channel);
// The connection state of channel's run-time record as its owner last published it (the
// connection setter and the channel reset publish it); CHANNEL_CONNECTION_NONE for a channel
// above 1. Any thread: an atomic copy, so the front end reads it without racing the application
// task.
std::uint8_t APP_CHANNEL_GetConnectionState(std::uint8_t channel);
// Copies channel's connection state into that atomic copy. Application task, after writing it.
void APP_CHANNEL_PublishConnectionState(std::uint8_t channel);
// 1 when channel measures and may be evaluated: CHANNEL_STATE 5, connection state 1 and no event
// waiting in its ring. 0 otherwise and for a channel above 1. Application task.
std::uint8_t APP_CHANNEL_IsReady(std::uint8_t channel);

// The state machine's side of the dispatcher.
struct ChannelEventHandler {
    // Asked before each event of channel is taken: false leaves the channel's remaining events
    // for a later pass (a prompt of this or another channel is still open). None: always true.
    bool (*ready)(std::uint8_t channel);
    // The action of the channel's state for event (a code in FIRST..LAST). None: the event is
    // dropped.
    void (*handle)(std::uint8_t channel, const AppEvent& event);
};

// Installs the handler (the table is copied; none removes it). Start-up.
void APP_CHANNEL_SetEventHandler(const ChannelEventHandler* handler);

// StartupDone: 0 until the start screen has finished (it sets 1); the dispatcher and the
// backlight wait for it.
void APP_CHANNEL_SetStartupDone(std::uint8_t done);
std::uint8_t APP_CHANNEL_GetStartupDone();

// One dispatcher pass. Nothing happens while StartupDone is 0. For each sensor channel
// (SensorChannelCount) it takes the events that were waiting when the pass began, oldest first,
// as long as the handler is ready, and hands each code of FIRST..LAST to the handler. Events
// that actions post meanwhile, into any channel's ring, wait for the next pass: an action that
// re-posts a deferred event would otherwise keep the pass from ending. Afterwards the expired
// main-loop soft timers with ids 39-46, then 35-36, run (the channels' poll and state timers).
void APP_CHANNEL_Dispatch();

// Start values of the channel requests and start-up steps: each channel's pH poll record counts
// its high-temperature seconds from 86,400 s, its start-up flag is 0 and its first-start word 1
// (the first step 3 after start-up asks no cycle-counter question for the same sensor). Poll
// counters keep their values. Start-up.
void APP_CHANNEL_InitStartupState();

// Once per main-loop pass, for each channel (ChannelCount): the optical O2 mode request is sent to
// a ready optical O2 sensor (while its calibration runs the mode is marked to be sent again);
// status condition 35 of a connected CO2 sensor sets its CO2 hold, and clears it when it ends;
// a channel that is not connected gets start-up flag 0; the start-up flag sets or clears the
// channel's start-up hold.
void APP_CHANNEL_PeriodicChecks();

// The link master's reports on a channel's sensor positions (application task):
// - the board of channel stopped answering (its link is down; its rings are emptied afterwards);
// - the sensor position with key failed an exchange (not ready beyond the poll budget, or its
//   answer was rejected). Returns 1 when the master shall empty that position's rings, else 0.
// Board lost, in CHANNEL_STATE 1, 3, 4 and 5: CHANNEL_EVENT_BOARD_LOST is posted unless it is
// already the newest event of the channel's ring. In any state the channel's poll, step and state
// timers stop and {APP_CHANNEL_BOARD_COMM_ERROR, channel} goes to GuiEventQueue. Nothing for a
// channel that is not a sensor channel. Sensor time-out: 0 for an analog position and for a key no
// channel has; otherwise the three timers of the position's channel stop, CHANNEL_EVENT_SENSOR_LOST
// is posted into its ring, its sensor refresh is no longer pending (AppMainServices) and the result
// is 1.
void APP_CHANNEL_OnBoardLost(std::uint8_t channel);
std::uint8_t APP_CHANNEL_OnSensorTimeout(std::uint8_t key);

// Soft-timer callback (slot APP_TIMER_SLOT_MODE_CHANGED, run in the tick, armed by the measurement
// set-up when it was applied): posts CHANNEL_EVENT_MODE_CHANGED into channel 0's ring (a full ring
// drops it). It only posts. Interrupt context or application task.
void APP_CHANNEL_PostModeChanged();

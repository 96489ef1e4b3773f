// Sensor diagnostics and alarm relays: each channel's 256-bit sensor-event mask (app_relay.h)
// selects which sensor events raise their messages and drive the channel's alarm relay. A table
// of rows says which event bit is evaluated for which sensor types and channel modes, and which
// handler evaluates it; a handler raises or clears its messages through AlarmPostHook and says
// whether the channel's alarm relay shall be on. Other modules ask for evaluations with a request
// {kind, argument} through APP_DIAG_Request (the settings services' diag_request entry).
//
// Positions: 0 the instrument (general alarm), 1 + channel a channel's sensor alarm. A position's
// alarm relay is the relay assigned to RelayAssignTable slot 0 (general) or 1 + channel (0 none).
// A relay is on while any position wants it: each relay has a line word, the OR of the masks of
// the positions that want it (1, 2, 4 for positions 0, 1, 2); the first mask set energises the
// relay (RELAY_COND_ALARM through the relay driver), the last one cleared releases it. The alarm
// state of each position is also its output-alarm flag (APP_AOUT_SetAlarmFlag).
//
// Threads: application task and the start-up before it; requests are synchronous calls.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_DIAG_POSITIONS = 3;
inline constexpr std::uint8_t APP_DIAG_ROWS = 42;
inline constexpr std::uint8_t APP_DIAG_RELAYS = 4;
// Evaluations of a digital channel after start-up step 1 during which the glass and reference
// checks only clear their messages; evaluations before the calibration request check acts; the
// evaluations in a row of a low analog conductivity reading before "sensor shorted" is raised.
inline constexpr std::uint8_t APP_DIAG_SETTLE_EVALUATIONS = 15;
inline constexpr std::uint8_t APP_DIAG_CAL_REQUEST_EVALUATIONS = 20;
inline constexpr std::uint8_t APP_DIAG_SHORTED_EVALUATIONS = 6;

// Request kinds (argument in brackets).
enum DiagKind : std::uint32_t {
    DIAG_KIND_UPDATE = 0,                  // channel measured: update it while ready (channel)
    DIAG_KIND_GENERAL_RELAY_CHANGED = 1,   // update position 0 (the previous general relay)
    DIAG_KIND_CHANNEL_RELAYS_CHANGED = 2,  // update every channel (address of one byte per
                                           // channel: the previous channel alarm relays)
    DIAG_KIND_CONDITIONS_CLEARED = 3,      // (channel)
    DIAG_KIND_SENSOR_FOUND = 4,            // (channel)
    DIAG_KIND_UPDATE_GENERAL = 5,          // (unused)
    DIAG_KIND_SENSOR_CHANGED = 6,          // (channel)
    DIAG_KIND_SENSOR_ACCEPTED = 7,         // (channel)
    DIAG_KIND_MODE_CHANGED = 8,            // (channel)
    DIAG_KIND_COUNT = 9,
};

// DiagRequest: what a component asks. The argument is a channel, a relay number or an address.
struct DiagRequest {
    std::uint32_t kind;
    std::uintptr_t argument;
};

// The relay lines: per relay 1-4 (index relay - 1) the OR of the masks of the positions that want
// it.
struct DiagRelayLines {
    std::uint32_t words[APP_DIAG_RELAYS];
};

// The diagnostic object (one): masks and alarm states per position and the relay lines.
struct DiagObject {
    std::uint32_t masks[APP_DIAG_POSITIONS];       // 1, 2, 4
    std::uint8_t alarm_state[APP_DIAG_POSITIONS];  // 1 when the last evaluation found an alarm
    DiagRelayLines lines;
};

// A DiagnosticTable handler: (channel, event bit set) -> 1 when the channel's alarm relay shall
// be on.
using DiagHandler = std::uint8_t (*)(std::uint8_t channel, bool bit_set);
// Mode mask: 1 digital channels, 4 analog ones (5 and 15 both, 16 none); type mask: bit t for
// configured sensor type t.
inline constexpr std::uint32_t DIAG_MODE_DIGITAL = 1;
inline constexpr std::uint32_t DIAG_MODE_ANALOG = 4;
struct DiagnosticRow {
    std::uint32_t mode_mask;
    std::uint32_t type_mask;
    std::uint32_t event_bit;
    DiagHandler handler;
};
extern const DiagnosticRow DiagnosticTable[APP_DIAG_ROWS];

// Start values: masks 1, 2, 4, alarm states and line words 0, every per-channel counter 0,
// output-alarm flags 0. Start-up (relays themselves are the relay driver's).
void APP_DIAG_Initialize();
// The diagnostic object; it lives for the program. Application task.
DiagObject* APP_DIAG_GetObject();

// The DiagRequestHook function (AppSettingsServices::diag_request): dispatches {kind, argument}
// on the diagnostic object.
void APP_DIAG_Request(std::uint32_t kind, std::uintptr_t argument);
// By kind; a channel argument above the channel count, a kind above 8 and a kind 2 without an
// address do nothing (kind 2 without an address still updates the channels):
//   0 a ready channel (APP_CHANNEL_IsReady): update its position;
//   1 update position 0; release the old relay's line for position 0 when the relay changed;
//   2 every channel: a digital channel with a sensor (connection state neither 0 nor 5) whose
//     configured type is the detected one, and an analog channel, are updated; a digital channel
//     without a sensor takes event bit 0 as its alarm state, posts 34 (not connected) or 35 and
//     drives its relay by it; then each old relay that differs from the current one is released;
//   3 clear the channel's position; a digital channel with event bit 0 set then has alarm state
//     1, message 34 and its relay;
//   4 with event bit 0 set: post 35, release the channel's relay, alarm state 0;
//   5 update position 0;  6 clear the channel's position and post 33 (change sensor);
//   7 post 81 (clears what 33 raised);  8 clear the channel's position.
void APP_DIAG_Dispatch(DiagObject* object, const DiagRequest* request);
// Evaluates position: 0 posts 85 {0} (clears the watchdog message) and gives 0; 1 + channel runs
// the channel's matching rows (mode and type; event bit 11 only for a gas O2 sensor) with their
// event bits and ORs the handlers' results. The result is stored as the position's alarm state.
std::uint8_t APP_DIAG_EvaluateChannel(DiagObject* object, std::uint8_t position);
// Sets (clear 0) or clears (clear 1) mask on relay 1-4's line, energising the relay when the
// word was 0 and releasing it when the word becomes 0. Nothing for another relay.
void APP_DIAG_SetRelayLine(DiagRelayLines* lines, std::uint8_t relay, std::uint8_t clear,
                           std::uint32_t mask);
// Evaluates position, then sets (alarm) or clears its mask on its alarm relay's line.
void APP_DIAG_UpdatePosition(DiagObject* object, DiagRelayLines* lines, std::uint8_t position);
// Posts 32 {channel} (clears all the channel's messages); alarm state 0; a position that was in
// alarm clears its mask on its alarm relay's line.
void APP_DIAG_ClearPosition(DiagObject* object, DiagRelayLines* lines, std::uint8_t channel);

// Start-up step 1 of a pH sensor: the glass and reference checks of channel settle again for
// APP_DIAG_SETTLE_EVALUATIONS evaluations. Nothing for a channel above 1.
void APP_DIAG_ClearPhLatches(std::uint8_t channel);

// The sensor-status check delay of channel: the calibration request check (row 42) counts
// APP_DIAG_CAL_REQUEST_EVALUATIONS evaluations before it reads the sensor's request. The
// calibration wizard restarts it (count 0) when it is left, so that the sensor's request, which
// the sensor withdraws only after the new calibration, is not raised at once. Application task;
// nothing for a channel outside the channels.
void APP_DIAG_RestartCalRequestDelay(std::uint8_t channel);
// The evaluations counted (0 outside the channels); the setter is the tests' back door.
std::uint8_t APP_DIAG_GetCalRequestDelay(std::uint8_t channel);
void APP_DIAG_SetCalRequestDelay_i(std::uint8_t channel, std::uint8_t count);

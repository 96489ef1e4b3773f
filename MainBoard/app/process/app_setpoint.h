// Set points: limits on a measurement of a channel that raise messages in the message list and
// request a relay. The settings loaders fill the set-point settings (app_settings_output.h); the
// set-point pass of the main loop compares, posts and requests.
//
// Relay requests: each relay keeps the set points that want it on; the first one asks to switch
// on, the relay's condition bit RELAY_COND_SETPOINT follows after the relay's delay (soft-timer id
// 18 + relay, no delay when a set point of type 12 uses the relay), and it is cleared once the
// last requester has gone. A set point requests its relay while its limit is crossed (released
// only beyond the hysteresis) and, with its out-of-range flag, while the value is out of range or
// invalid.
//
// Threads: application task ("T_ApplMain") and the start-up before it; no lock.
#pragma once

#include <cstdint>

#include "app_relay.h"

inline constexpr std::uint8_t APP_SETPOINT_MAX = 6;
inline constexpr std::uint8_t APP_SETPOINT_SOURCE_NONE = 0xFF;

// One set point's settings (parameters 305-311, 313, 314, element = set point); its relay is the
// relay assignment of slot 16 + set point (app_relay.h, parameter 312).
struct SetpointConfig {
    std::uint8_t source;        // 305: channel x 4 + measurement slot; 0xFF none
    std::uint8_t type;          // 306: 0 off, 1 High, 2 Low, 3 Between, 4 Outside, 5-12
    float high_limit;           // 307: A
    float low_limit;            // 308: B
    float upper_bound;          // 309: C
    float lower_bound;          // 310: D
    float margin_percent;       // 311: E
    std::uint8_t out_of_range;  // 313: non-zero: messages and relay on an invalid value
    float hysteresis;           // 314
};

// The set point's settings (0-5); none for another set point. The records live for the program.
// Application task.
SetpointConfig* APP_SETPOINT_GetConfig(std::uint8_t setpoint);

enum SetpointType : std::uint8_t {
    SETPOINT_TYPE_OFF = 0,
    SETPOINT_TYPE_HIGH = 1,
    SETPOINT_TYPE_LOW = 2,
    SETPOINT_TYPE_BETWEEN = 3,
    SETPOINT_TYPE_OUTSIDE = 4,
    SETPOINT_TYPE_EP_PW = 5,  // conductivity limits by temperature, 5-8
    SETPOINT_TYPE_EP_WFI = 6,
    SETPOINT_TYPE_USP_645 = 7,
    SETPOINT_TYPE_JP = 8,
    SETPOINT_TYPE_USP_643 = 9,  // 9-12 never become active
    SETPOINT_TYPE_EP_2244 = 10,
    SETPOINT_TYPE_ITRS = 11,
    SETPOINT_TYPE_RESET_UVIV = 12,  // removes the delay of the relay it shares
    SETPOINT_TYPE_COUNT = 13,
};

// Request state and phase of a relay's set-point request.
enum SetpointRequestState : std::uint8_t {
    SETPOINT_REQUEST_IDLE = 0,
    SETPOINT_REQUEST_SWITCH_ON = 1,
    SETPOINT_REQUEST_SWITCH_OFF = 2,
    SETPOINT_REQUEST_ON = 3,
};
enum SetpointRequestPhase : std::uint8_t {
    SETPOINT_PHASE_IDLE = 0,
    SETPOINT_PHASE_DELAY = 1,      // the relay's delay timer runs
    SETPOINT_PHASE_CONDITION = 2,  // RELAY_COND_SETPOINT is set on the relay
};

// SetpointRelayRequest, one per relay 1-4.
struct SetpointRelayRequest {
    std::uint8_t in_range;      // bit n: set point n requests for a crossed limit
    std::uint8_t out_of_range;  // bit n: set point n requests for an out-of-range value
    std::uint8_t flags;         // bit 0: in-range request present; bit 1: out-of-range present
    std::uint8_t state;         // SetpointRequestState
    std::uint8_t phase;         // SetpointRequestPhase
};

// What the pass keeps of one set point: its raised messages and copies of the configuration it
// last saw.
struct SetpointRecord {
    std::uint8_t raised_type;    // type whose message is raised, 0 none
    std::uint8_t range_message;  // 0 none, 1 over range, 2 under range, 3 invalid raised
    std::uint8_t relay;
    std::uint8_t source;
    std::uint8_t type;
    std::uint8_t out_of_range;
    float last_outside;  // value of the last active Outside test
};

// SetpointState: one record for all set points.
struct SetpointState {
    SetpointRelayRequest requests[APP_RELAY_COUNT];  // relay r at r - 1
    SetpointRecord setpoints[APP_SETPOINT_MAX];
    std::uint8_t in_range_set;      // bit n: set point n holds an in-range request
    std::uint8_t out_of_range_set;  // bit n: set point n holds an out-of-range request
};

// Start values: SetpointState cleared (no message raised, no request, no relay copied). Start-up.
void APP_SETPOINT_Initialize();
// The set-point pass, in every main-loop pass: follows configuration changes, evaluates each set
// point (below the topology's set-point count) of a ready, unheld channel, posts and clears its
// messages and commits the relay requests.
void APP_SETPOINT_Process();
// Releases channel's set points (channel reset, sensor changed): their messages are cleared and
// their relay requests withdrawn, then committed. Also the settings services' setpoint_release.
void APP_SETPOINT_Release(std::uint8_t channel);
// The conductivity limit in S/cm of type 5-8 at temperature (deg C, counted within 0-100; a NaN
// counts as 0, the lowest limit) less margin_percent: type 5 interpolates its table, types 6-8 take
// the 5-degree step at or below the temperature. 0 for another type.
float APP_SETPOINT_PharmaLimit(std::uint8_t type, float margin_percent, float temperature);
// The pass's state, for tests and diagnostics. Lives for the program.
const SetpointState* APP_SETPOINT_GetState();

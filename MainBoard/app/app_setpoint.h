// Set points: limits on a measurement of a channel that raise messages and request a relay. So
// far the set-point settings that the settings loaders fill (app_settings_output.h); the set-point
// pass builds on them.
#pragma once

#include <cstdint>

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

// Start values: no set point active, no relay requested (SetpointState cleared), the relay
// channel assignment empty. Start-up.
void APP_SETPOINT_Initialize();
// The set-point pass, in every main-loop pass: follows configuration changes, evaluates each set
// point of a ready, unheld channel, posts and clears its messages and commits the relay requests.
void APP_SETPOINT_Process();

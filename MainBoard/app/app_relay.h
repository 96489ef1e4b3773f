// The relays and the relay sources: which relay (0 none, 1-4) each source drives, each relay's
// settings, the alarm relay settings and the channels' sensor-event masks. So far the records that
// the settings loaders fill (app_settings_output.h); the relay driver builds on them.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_RELAY_COUNT = 4;
inline constexpr std::uint8_t APP_RELAY_SOURCE_COUNT = 30;
inline constexpr std::uint8_t APP_RELAY_CHANNEL_MAX = 2;
inline constexpr std::uint8_t APP_RELAY_EVENT_MASK_BYTES = 32;

// Slots of RelayAssignTable (the relay source of each slot).
enum RelaySourceSlot : std::uint8_t {
    RELAY_SLOT_GENERAL_ALARM = 0,  // parameter 370
    RELAY_SLOT_CHANNEL_ALARM = 1,  // + channel; parameter 372
    RELAY_SLOT_AOUT = 7,           // + output 0-3; parameter 304
    RELAY_SLOT_CLEAN = 15,         // parameter 315
    RELAY_SLOT_SETPOINT = 16,      // + set point 0-5; parameter 312
    RELAY_SLOT_PID = 24,           // + controller output 0-1; parameter 354
    RELAY_SLOT_CHANNEL_HOLD = 28,  // + channel; parameter 368
};

// One relay's settings (element = relay - 1).
struct RelayConfig {
    std::uint8_t relay;      // relay number 1-4
    std::uint8_t inverted;   // 318: 0 normal, 1 inverted
    std::uint8_t hold_mode;  // 320: 0 switch off, 2 switch on, other values keep the state
    std::uint32_t delay_s;   // 319: on-delay in seconds
};

// The alarm relay settings beside the relay sources (parameters 369 and 371).
struct AlarmRelaySettings {
    std::uint8_t custom_key_function;  // 369
    std::uint8_t general_events[2];    // 371, elements 0 and 1
};

// RelayAssignTable slot (0-29): the relay number it drives, 0 for none or another slot.
// Application task.
std::uint8_t APP_RELAY_GetAssignment(std::uint8_t slot);
// Sets slot's relay (0-4). Returns 1, or 0 with nothing changed for another slot or relay.
std::uint8_t APP_RELAY_SetAssignment(std::uint8_t slot, std::uint8_t relay);
// The settings of relay 1-4; none for another number. The records live for the program.
RelayConfig* APP_RELAY_GetConfig(std::uint8_t relay);
AlarmRelaySettings* APP_RELAY_GetAlarmSettings();
// The 256-bit sensor-event mask of channel 0-1 (32 bytes, bit n = bit n % 8 of byte n / 8;
// parameter 373); none for another channel.
std::uint8_t* APP_RELAY_GetSensorEventMask(std::uint8_t channel);

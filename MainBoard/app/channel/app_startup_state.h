// Per channel the sensor's start-up state as the screens show it: the state word (3 and 4 = the
// sensor polarises, 5 = it initialises), the initialisation countdown in seconds (1-300 while the
// state is 5) and a byte that is 1 while the channel's digital sensor is active. It is a view of
// what the channel start-up keeps (ChannelSensorState: the start-up byte and the ozone start-up
// countdown), taken when asked; the value fields read it.
//
// Threads: application task; plain loads.
#pragma once

#include <cstdint>

struct ChannelStartupState {
    std::uint16_t state;
    std::uint16_t countdown_s;
    std::uint8_t digital_active;
};

inline constexpr std::uint16_t CHANNEL_STARTUP_POLARISING_1 = 3;
inline constexpr std::uint16_t CHANNEL_STARTUP_POLARISING_2 = 4;
inline constexpr std::uint16_t CHANNEL_STARTUP_INITIALISING = 5;

// The start-up state of channel (0..1) now: state = its start-up byte, countdown_s = the seconds
// left of its start-up countdown (SENSOR_SEQ_ArmStateTimeout), digital_active =
// APP_CHANNEL_IsSensorConnected. All 0 for another channel.
ChannelStartupState APP_CHANNEL_GetStartupState(std::uint8_t channel);

// Per channel the sensor's start-up state as the screens show it: the state word (3 and 4 = the
// sensor polarises, 5 = it initialises), the initialisation countdown in seconds (1-300 while the
// state is 5) and a byte that is 1 while the channel's digital sensor is active. The channel
// start-up writes it; the value fields read it.
//
// Threads: application task; plain loads and stores.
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

// The record of channel (0..1); none for another channel. Zero at the program's start.
ChannelStartupState* APP_CHANNEL_GetStartupRecord(std::uint8_t channel);

/*
 * Builds a snapshot of a channel's start-up state from its sensor state, limiting the countdown to
 * 0xFFFF seconds so it fits 16 bits. An unknown channel gets an all-zero state.
 */
#include "app_startup_state.h"

#include <algorithm>

#include "app_channel_machine.h"
#include "app_channel_sensor.h"

ChannelStartupState APP_CHANNEL_GetStartupState(std::uint8_t channel) {
    const ChannelSensorState* sensor = APP_CHANNEL_GetSensorState(channel);
    if (sensor == nullptr) {
        return ChannelStartupState{};
    }
    constexpr std::uint32_t kMostSeconds = 0xFFFF;
    return ChannelStartupState{
        .state = sensor->startup_flag,
        .countdown_s = static_cast<std::uint16_t>(std::min(sensor->ozone_countdown, kMostSeconds)),
        .digital_active =
            APP_CHANNEL_IsSensorConnected(channel) != 0 ? std::uint8_t{1} : std::uint8_t{0},
    };
}

// Layouts and helpers shared by the files of the channel start-up state machine and its tests.
#pragma once

#include <cstdint>

#include "app_channel_machine.h"

namespace channel_machine {

// Soft-timer ids of a channel (+ channel).
inline constexpr std::uint8_t kPollTimerId = 39;
inline constexpr std::uint8_t kStateTimerId = 42;
inline constexpr std::uint8_t kStepTimerId = 45;

// Link jobs the machine requests.
inline constexpr std::uint16_t kJobAnalogConnected = 3;
inline constexpr std::uint16_t kJobBoardSensors = 4;
inline constexpr std::uint16_t kJobAnalogIdentify = 18;
inline constexpr std::uint16_t kJobMemoryIdentify = 25;
inline constexpr std::uint16_t kJobMemoryRead = 31;
inline constexpr std::uint16_t kJobCommandIdentify = 45;
inline constexpr std::uint16_t kJobCommandRead = 47;

// Diagnostics requests {kind, channel}.
inline constexpr std::uint32_t kDiagConditionsCleared = 3;
inline constexpr std::uint32_t kDiagSensorFound = 4;
inline constexpr std::uint32_t kDiagSensorChanged = 6;
inline constexpr std::uint32_t kDiagSensorAccepted = 7;

// Answer states of a SensorRecord and the presence.
inline constexpr std::uint8_t kAnswerNone = 0;
inline constexpr std::uint8_t kAnswerNothing = 1;
inline constexpr std::uint8_t kAnswerLoading = 2;
inline constexpr std::uint8_t kAnswerPresent = 3;

// The machine state of channel; callers have checked channel < APP_CHANNEL_CHANNEL_MAX.
ChannelMachineState& Machine(std::uint8_t channel);
// Shared by all channels: the selected position and the mismatch flag of each position key.
extern std::uint8_t g_selected_position;
extern std::uint8_t g_mismatch[APP_CHANNEL_POSITION_MAX];

// True when channel's active mode is digital.
bool IsDigital(std::uint8_t channel);
// The channel's run-time record; callers have checked the channel.
ChannelRuntime& Runtime(std::uint8_t channel);
// Queues job for the endpoint of channel's board (kind 3).
void RequestBoardJob(std::uint8_t channel, std::uint16_t job);
// DiagRequest {kind, channel} through the settings services.
void DiagRequest(std::uint32_t kind, std::uint8_t channel);
// Posts CONFIG_CHANGED into ControllerConfigQueue.
void PostConfigChanged();
// Resets channel (CHANNEL_STATE 0). With tell, a digital channel first gets
// CHANNEL_EVENT_SENSOR_LOST, so that the user hears of the sensor it had.
void ResetAfterLoss(std::uint8_t channel, bool tell);
// The channel bit of the hold masks.
constexpr std::uint8_t ChannelBit(std::uint8_t channel) {
    return static_cast<std::uint8_t>(1u << channel);
}

}  // namespace channel_machine

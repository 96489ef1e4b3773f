// Channel set-up operations: a channel's sensor mode and sensor type, and the measurement codes
// that calculated measurements use to name other slots. They keep the channel's ChannelConfig,
// its stored set-up and its measurement entries (app_settings_channel.h) in step.
//
// Threads: application task; no lock.
#pragma once

#include <cstdint>

#include "app_channel_mode.h"

// Hold categories cleared when a channel's mode changes.
inline constexpr std::uint8_t APP_CHANNEL_HOLD_MANUAL = 2;
inline constexpr std::uint8_t APP_CHANNEL_HOLD_OPTO2_STATUS = 4;
inline constexpr std::uint8_t APP_CHANNEL_HOLD_SENSOR_CHANGE = 5;
// Diagnostics request after a mode change: {8, channel}.
inline constexpr std::uint32_t APP_CHANNEL_DIAG_MODE_CHANGED = 8;

// Switches channel (0-1) between analog (0) and digital (1): the mode goes into its ChannelConfig;
// the sensor-change and optical-O2 holds, the maintenance screen's hand-hold flag and the manual
// hold of the channel are cleared, its set points released and the diagnostics told {8, channel}
// (services); parameter 77 is saved and the sensor parameters reloaded. Returns the AND of the save
// and the reload; 0 with nothing done for a channel or mode above 1.
std::uint8_t APP_CHANNEL_SetMode(std::uint8_t channel, std::uint8_t mode);

// Sets the sensor type of channel's active mode. kind is the sensor comparison's result (0 same
// sensor, 1 same model, 2 and above another sensor).
// - When the stored type (79) differs, or force is set: the type goes into ChannelConfig, the
//   active mode's entries get the type's defaults; for optical O2 (12) the sensor's mode byte is
//   reset (service) and slot 0 becomes %air (unit 20, second code 3) for kind 1 or O2 (29, 7)
//   unless kind is 2, with the process calibration mode (117 and configuration byte item 34) 1 for
//   %air and 0 for O2; then APP_SETTINGS_ReapplyMeasurements, and the other channels' active
//   records are refreshed from their stored entries.
// - Otherwise, with kind 2: optical O2 redoes its slot-0 rule and re-applies; pH (0) refills and
//   re-applies the type-0 defaults when the installation block of the channel's sensor (service)
//   shows a sensor that needs them; the TDL analyser (21) of a connected channel takes the gases
//   the sensor reports when they differ from the stored ones, sets the digital units, re-applies
//   and rebuilds the unit texts.
// Returns the AND of the store results; 0 with nothing done for a channel above 1 or a type above
// 21.
std::uint8_t APP_CHANNEL_SetSensorType(std::uint8_t channel, std::uint8_t sensor_type,
                                       std::uint8_t force, std::uint8_t kind);

// The measurement slot (channel x 4 + slot) that measurement code (0-15) names: code c is entry
// c % 8 of channel c / 8, so slot 4k + c % 4 of the last channel k (of ChannelCount) with
// 8k <= c <= 8k + 8. APP_SETTINGS_SLOT_NONE (0xFF) when no channel's range holds it.
std::uint8_t APP_CHANNEL_MeasCodeToIndex(std::uint8_t code);

// Command table of sensor type 12 (optical O2): its rows, one request function per command
// and the reply handler with the rows' parsers and builders. Application task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sensor_cmd.h"

inline constexpr std::size_t SENSOR_OPTO2_TABLE_ROWS = 21;
// The table's rows in table order (constant data).
std::span<const SensorCommandEntry> SENSOR_OPTO2_GetTable();
// SENSOR_CMD_HandleReply over this table. The rows' parsers store into the channel's items
// (block 2 items: the running calibration); the builders take from them and from the request
// step of the channel's SensorCommandContext ("S127", "S134", "S126").
std::uint8_t SENSOR_OPTO2_HandleReply(std::uint8_t channel, const std::uint8_t* payload,
                                      std::size_t payload_length, std::uint8_t* status);

// OptO2HoldFlags of a channel: set while the sensor is switched off by mode 6 (bit 0, the mode
// logic's) and while its temperature is over the limit of the mode-5 hold (bit 1, the periodic
// read's). Kept per channel, as the hold acts on one channel's status word. 0 at the start.
inline constexpr std::uint8_t OPTO2_HOLD_SWITCHED_OFF = 0x01;
inline constexpr std::uint8_t OPTO2_HOLD_OVER_TEMPERATURE = 0x02;
// The flags of channel (0 for a channel above 1); the setter changes nothing for such a channel.
std::uint8_t SENSOR_OPTO2_GetHoldFlags(std::uint8_t channel);
void SENSOR_OPTO2_SetHoldFlags(std::uint8_t channel, std::uint8_t flags);

// The result flags of the sensor's answer to the last calibration ("G129" byte 0; bits 0x1E mark
// a calibration the sensor did not perform). The calibration context's copy of that byte is set
// to 2 as soon as it arrives (the save reads it as the temperature group), so the result check
// reads it here. One calibration runs at a time: one value for every channel.
// SENSOR_OPTO2_NO_CAL_RESULT (all bits set) until an answer arrives after the last clear.
// Application task.
inline constexpr std::uint8_t SENSOR_OPTO2_NO_CAL_RESULT = 0xFF;
std::uint8_t SENSOR_OPTO2_GetCalResultFlags();
void SENSOR_OPTO2_ClearCalResultFlags();

// One-command request functions (SensorRequestFunction): the code and the row's request data.
std::uint16_t SENSOR_OPTO2_RequestG100(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestG131(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestG113(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestG134(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestG139(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestG133(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestG132(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestG129(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestG540(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestS112(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestS127(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestS131(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestS133(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestS134(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestS135(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestS137(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestS139(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestS510(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestS540(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestS126(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_OPTO2_RequestS136(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);

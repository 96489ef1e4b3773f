// Command table of sensor type 17 (CO2 high range): its rows, one request function per command
// and the reply handler with the rows' parsers and builders. Application task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sensor_cmd.h"

inline constexpr std::size_t SENSOR_CO2HI_TABLE_ROWS = 13;
// The table's rows in table order (constant data).
std::span<const SensorCommandEntry> SENSOR_CO2HI_GetTable();
// SENSOR_CMD_HandleReply over this table.
std::uint8_t SENSOR_CO2HI_HandleReply(std::uint8_t channel, const std::uint8_t* payload,
                                      std::size_t payload_length, std::uint8_t* status);

// One-command request functions (SensorRequestFunction): the code and the row's request data.
// "S127" and "S134" go out only through the request functions that set the mode first.
std::uint16_t SENSOR_CO2HI_RequestG023(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestG100(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestG112(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestG131(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestG132(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestG133(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestG134(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestG139(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestS112(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestS131(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestS139(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size);

// The request steps that set the mode byte 0x1010026 first (and for "S134" the value item
// 0x102000D from the item named): steps 61 (mode 1, 0x1020004), 62 (2, 0x1020003) and 66
// (5, 0x102000B) send "S134"; steps 63, 64, 65 and 67 send "S127" with mode 6, 2, 1 and 8.
std::uint16_t SENSOR_CO2HI_RequestS134Mode1(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestS134Mode2(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestS134Mode5(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestS127Mode6(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestS127Mode2(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestS127Mode1(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size);
std::uint16_t SENSOR_CO2HI_RequestS127Mode8(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size);

// Command table of sensor type 21 (TDL gas analyser): its rows, one request function per command
// and the reply handler with the rows' parsers and builders. "G153" replies are copied whole into
// the instrument's TdlFileBlock (app_usblog.h); "S134" sends the application clock
// (2009-01-01 00:00 while it reads invalid). Application task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sensor_cmd.h"

inline constexpr std::size_t SENSOR_TDL_TABLE_ROWS = 16;
// The table's rows in table order (constant data).
std::span<const SensorCommandEntry> SENSOR_TDL_GetTable();
// SENSOR_CMD_HandleReply over this table.
std::uint8_t SENSOR_TDL_HandleReply(std::uint8_t channel, const std::uint8_t* payload,
                                    std::size_t payload_length, std::uint8_t* status);

// One-command request functions (SensorRequestFunction): the code and the row's request data.
// "S127" and "S135" go out only through the request functions that set the mode first.
std::uint16_t SENSOR_TDL_RequestG100(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestG101(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestG131(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestG132(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestG133(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestG135(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestG150(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestG151(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestG152(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestG153(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestS112(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestS131(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestS134(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestS150(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size);

// The request steps that set the mode byte 0x101002B first: step 84, 85 and 87 send "S127" with
// mode 1, 2 and 3; step 83 sends "S135" with mode 2 and the value item 0x102000F set from
// 0x102000E.
std::uint16_t SENSOR_TDL_RequestS127Mode1(std::uint8_t channel, std::uint8_t* payload,
                                          std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestS127Mode2(std::uint8_t channel, std::uint8_t* payload,
                                          std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestS127Mode3(std::uint8_t channel, std::uint8_t* payload,
                                          std::size_t payload_size);
std::uint16_t SENSOR_TDL_RequestS135Mode2(std::uint8_t channel, std::uint8_t* payload,
                                          std::size_t payload_size);

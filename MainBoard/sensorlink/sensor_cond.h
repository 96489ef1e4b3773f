// Command table of sensor type 5 and 6 (digital conductivity): its rows, one request function per
// command and the reply handler with the rows' parsers and builders. "G132" picks its calibration
// record by the request step of the channel's SensorCommandContext (steps 2-7: group 1 records
// 1-3, group 2 records 1-3), "G136" and "G142" pick by its argument byte (13-15; 17-20), "S142"
// keeps coefficients only for sensor type 5 and puts the current date, time and user name
// (SENSOR_LINK_UserName) into the record. Application task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sensor_cmd.h"

inline constexpr std::size_t SENSOR_COND_TABLE_ROWS = 20;
// The table's rows in table order (constant data).
std::span<const SensorCommandEntry> SENSOR_COND_GetTable();
// SENSOR_CMD_HandleReply over this table.
std::uint8_t SENSOR_COND_HandleReply(std::uint8_t channel, const std::uint8_t* payload,
                                     std::size_t payload_length, std::uint8_t* status);

// One-command request functions (SensorRequestFunction): the code and the row's request data.
// "G136" and the "S142" row of id 11 have no request function; "S142" sends the row of id 10.
std::uint16_t SENSOR_COND_RequestG100(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestG132(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestS112(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestG140(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestG135(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestG134(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestG137(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestG143(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestG142(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestS142(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestS138(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestG159(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestS134(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestS141(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestS133(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestS137(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestS150(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);
std::uint16_t SENSOR_COND_RequestG098(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size);

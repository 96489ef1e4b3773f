// Read-all of a memory-page sensor and the per-type dispatchers the sensor jobs use: decides
// the sensor type from the identity and the installation block, reads every record of that
// type, fills the position's SensorRecord and SensorMemChannelType. Application task.
#pragma once

#include <cstdint>

// Reads channel's identity and, by its class, the records of the sensor (sensor_mem_read.h);
// sets SensorMemChannelType and fills the SensorRecord of position key (type, model text or
// "No Name", serial text through APP_CHANNEL_SetSensorSerial, order and version texts, field 7,
// field 8, field 3, field 9 and the field-10 text in the variant bytes). An unreadable serial
// text gives SENSOR_TYPE_UNSUPPORTED and 0; field 3 = 3 SENSOR_TYPE_UNSUPPORTED_RANGE; a class
// without readers or a refused installation block SENSOR_TYPE_UNSUPPORTED and 1; a failed record
// read SENSOR_TYPE_UNREADABLE and 0. The record is filled in every case. Ozone sensors (type 13)
// get their type and sub-kind; their records are not read yet.
std::uint8_t SENSOR_MEM_ReadAll(std::uint8_t channel, std::uint8_t key);

// Calibration load by sensor type (pH 0, 14, 16; oxygen 1-3, 15; conductivity 7, 8): result the
// load's; 1 without reading for 224-226 and for the ozone type 13 (no loader yet); 0 otherwise.
std::uint8_t SENSOR_MEM_LoadCalData(std::uint8_t channel, std::uint8_t sensor_type);
// Periodic data by sensor type; 1 for types without a data reader (13 included for now).
std::uint8_t SENSOR_MEM_ReadDataByType(std::uint8_t channel, std::uint8_t sensor_type,
                                       std::uint8_t key);
// Calibration log by sensor type; 1 for types without a log reader (13 included for now).
std::uint8_t SENSOR_MEM_ReadLogByType(std::uint8_t channel, std::uint8_t sensor_type);

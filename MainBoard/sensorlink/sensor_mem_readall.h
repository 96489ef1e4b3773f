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
// read SENSOR_TYPE_UNREADABLE and 0. The record is filled in every case. Ozone sensors (classes
// 14 and 18: type 13, sub-kind 1 or 2) have type and sub-kind set in the record before their
// readers run, which take the class from it.
std::uint8_t SENSOR_MEM_ReadAll(std::uint8_t channel, std::uint8_t key);

// Calibration load by sensor type (pH 0, 14, 16; oxygen 1-3, 15; conductivity 7, 8; ozone 13 by
// the sub-kind of the channel's SensorRecord, 2 for class 18): result the load's; 1 without
// reading for 224-226; 0 otherwise.
std::uint8_t SENSOR_MEM_LoadCalData(std::uint8_t channel, std::uint8_t sensor_type);
// Periodic data by sensor type (ozone: data and measurement data, class by position key's
// SensorRecord); 1 for types without a data reader (7 among them).
std::uint8_t SENSOR_MEM_ReadDataByType(std::uint8_t channel, std::uint8_t sensor_type,
                                       std::uint8_t key);
// Calibration log by sensor type (ozone: the log of the class of the channel's SensorRecord);
// 1 for types without a log reader.
std::uint8_t SENSOR_MEM_ReadLogByType(std::uint8_t channel, std::uint8_t sensor_type);

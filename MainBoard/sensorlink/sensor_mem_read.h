// Readers of the memory-page sensors' records: decode the rows of the memory map (sensor_map.h)
// from a channel's page cache (sensor_mem.h) and store them into the channel's items of the data
// dictionary, blocks 1 (sensor) and 3 (sensor information). Oxygen (types 1, 2, 3 and 15) and
// conductivity (types 7, 8) sensors.
//
// Every reader takes the channel number (0 or 1) and returns 1 when every field it decoded was
// read, else 0. Where a record is stored only when all its fields decode, one failed field leaves
// every item of that record untouched. Invalid kind-1 fields are no failure: they arrive as 1e20.
//
// Threads: the application task. The conductivity log read encodes cleared entries into the
// cache (the pages become dirty and go to the sensor with the next write); on a thread that reads
// from the front end's image (SENSOR_MEM_SetUseSimImage) that encode is skipped, so that thread
// never changes the firmware's cache.
#pragma once

#include <cstdint>

// A calibration-log entry is valid when its date lies in 3652..37254 (1 January 2008 to
// 31 December 2099, days from 1 January 1998) and it is not the pair (3652, time 0).
std::uint8_t SENSOR_MEM_IsValidLogEntry(std::uint16_t date, std::uint16_t time);
// The date of a log header (the last calibration) is valid in 3653..37254.
std::uint8_t SENSOR_MEM_IsValidHeaderDate(std::uint16_t date);
// Status byte beside a value: for a normal or zero number 2 below low, 1 above high, else 0;
// 3 for an infinite value or not a number.
std::uint8_t SENSOR_MEM_ValueStatus(float value, float low, float high);

// One calibration log as read: the header's date and values (by header row), and per entry its
// date, time, text and the fields by field number k (floats in value, integers in integer).
inline constexpr std::uint8_t SENSOR_MEM_LOG_MAX_ENTRIES = 7;
inline constexpr std::uint8_t SENSOR_MEM_LOG_MAX_FIELDS = 28;
struct SensorMemLogEntry {
    std::uint16_t date;
    std::uint16_t time;
    char text[9];
    float value[SENSOR_MEM_LOG_MAX_FIELDS];
    std::uint32_t integer[SENSOR_MEM_LOG_MAX_FIELDS];
};
struct SensorMemLogRecord {
    std::uint16_t date;
    float header[4];
    SensorMemLogEntry entry[SENSOR_MEM_LOG_MAX_ENTRIES];
};

// Oxygen calibration record of page 16: slope (by the range bit; type 15 the float × 1e12),
// second value, temperature, range bit, 16-bit value, flag bit.
struct SensorMemO2Cal {
    float slope;
    float second;
    float temperature;
    std::uint8_t range_bit;
    std::uint16_t value16;
    std::uint8_t flag_bit;
    std::uint32_t valid;
};
// The type is SensorMemChannelType's. Record reader: writes no items.
std::uint32_t SENSOR_MEM_ReadO2Cal(std::uint8_t channel, SensorMemO2Cal* record);

// Sensor data (items 20, 6, 1, 0, 2, 47; nothing when a row fails), then the calibration data
// (items 30-37, 13, 16-bit 9 and 15 = hours / 24; stored when all rows decode), whose result is
// returned.
std::uint32_t SENSOR_MEM_ReadO2Data(std::uint8_t channel);
// Calibration log of SensorMemChannelType's type: header and entries 0-4; an entry whose key value
// is invalid gets date and time 0. Stored only when everything decoded.
std::uint32_t SENSOR_MEM_ReadO2Log(std::uint8_t channel);
std::uint32_t SENSOR_MEM_ReadO2LogInto(std::uint8_t channel, SensorMemLogRecord* log);
void SENSOR_MEM_StoreO2Log(std::uint8_t channel, const SensorMemLogRecord& log);
// Type 15: oxygen-in-gas values, stored when all eight rows decode.
std::uint32_t SENSOR_MEM_ReadO2GasData(std::uint8_t channel);
// Calibration load: the record of page 16 (slope limited for types 1-3 to -900000..0, type 3
// -9999000..0), then the calibration data with row 10; returns the calibration-data result.
std::uint32_t SENSOR_MEM_LoadO2Cal(std::uint8_t channel, std::uint8_t sensor_type);

// Conductivity: sensor data (items 20, 6, 1, 0; nothing when a row fails) and the page-13 value
// (item 9; its result does not count).
std::uint32_t SENSOR_MEM_ReadCondData(std::uint8_t channel);
// Calibration log: an entry whose key value is invalid gets date and time 0 in the record and in
// the cached pages (see the thread note above). Stored only when everything decoded; fields 4, 6,
// 8 and 10 × 1000.
std::uint32_t SENSOR_MEM_ReadCondLog(std::uint8_t channel);
std::uint32_t SENSOR_MEM_ReadCondLogInto(std::uint8_t channel, SensorMemLogRecord* log);
void SENSOR_MEM_StoreCondLog(std::uint8_t channel, const SensorMemLogRecord& log);
// Calibration load: cell value (item 24; a negative one stored as 0 with status 0), temperature
// (item 10 and status 18), flag word (16-bit items 8 and 7), page-13 value (item 9). Result the
// AND of the decodes.
std::uint32_t SENSOR_MEM_LoadCondCal(std::uint8_t channel);

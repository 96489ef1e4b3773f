// Readers of the memory-page sensors' records: decode the rows of the memory map (sensor_map.h)
// from a channel's page cache (sensor_mem.h) and store them into the channel's items of the data
// dictionary, blocks 1 (sensor) and 3 (sensor information). pH (types 0, 14, 16), oxygen (types
// 1, 2, 3 and 15), ozone (type 13, classes 14 and 18) and conductivity (types 7, 8) sensors. The
// type-dependent rows follow SensorMemChannelType; extended pH sensors are told by the
// installation block of the channel's SensorRecord, the ozone class by its sub-kind.
//
// Every reader takes the channel number (0 or 1) and returns 1 when every field it decoded was
// read, else 0. Where a record is stored only when all its fields decode, one failed field leaves
// every item of that record untouched. Invalid kind-1 fields are no failure: they arrive as 1e20.
//
// Threads: the application task. The front end's thread may call the record readers (they write
// no items) with its image flag set (SENSOR_MEM_SetUseSimImage); they then read its image. With a
// read context set as well (SENSOR_MEM_SetSimImageContext) the type, the installation block and
// the ozone class come from the context, so that thread reads no firmware state at all. The
// ozone and conductivity log reads encode cleared entries into the cache (the pages become dirty
// and go to the sensor with the next write); on a thread with the image flag set that encode is
// skipped, so that thread never changes the firmware's cache.
#pragma once

#include <cstddef>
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
    std::uint16_t groups;  // class-18 ozone log: bit g set when group g of page 22 is active
};

// 1 when the installation block of channel's SensorRecord begins 2, 1, 1 or 2, 1, 4.
std::uint8_t SENSOR_MEM_IsExtendedPh(std::uint8_t channel);

// pH sensor data (items 20, 6, 1, 0, 2, 8-bit 71; type 16 also 65 and 66; nothing when a row
// fails; item 71 is 4 without reading page 18 unless the version byte is 7 or more and the type
// is not 16), then the calibration data (stored when its rows decode), then for extended pH
// sensors the four values of page 30 (items 67-70, stored and result 1 only when all decode).
std::uint32_t SENSOR_MEM_ReadPhData(std::uint8_t channel);
// Calibration data by type (types 0, 14: rows 0-8, type 0 also row 14; type 16 rows 9, 10, 11
// and 13 in place of 2, 5, 8 and 3, no row 1); with_row12 (the calibration load) adds row 12 ->
// float item 9. Stored only when all rows read decode.
std::uint32_t SENSOR_MEM_ReadStorePhCalData(std::uint8_t channel, std::uint8_t sensor_type,
                                            std::uint8_t with_row12);
// Calibration log of sensor_type: header (row 1 negated; row 3 for extended pH sensors) and
// entries 0-4 (field 27 type 0 only, field 24 for type 14 in place of 18, fields 25 and 26 type
// 16 only, 26 negated; texts padded with blanks to 8 characters). Stored only when everything
// decoded; type 16 stores 7 as field 15 of entry 0.
std::uint32_t SENSOR_MEM_ReadPhLog(std::uint8_t channel, std::uint8_t sensor_type);
std::uint32_t SENSOR_MEM_ReadPhLogInto(std::uint8_t channel, std::uint8_t sensor_type,
                                       SensorMemLogRecord* log);
void SENSOR_MEM_StorePhLog(std::uint8_t channel, const SensorMemLogRecord& log,
                           std::uint8_t sensor_type);
// Extended pH sensors: user data of page 33 (information items 29-31, string 0x105, 147, 148),
// stored when all five fields decode; other sensors result 1 at once.
std::uint32_t SENSOR_MEM_ReadPhUserData(std::uint8_t channel);

// pH calibration record: calibration values 1-8 (value[1..8]), calibration bytes 1-9
// (bytes[1..9]), the further value tail, a valid flag, and the 32-byte block area that
// SENSOR_MEM_PackPhCalBlock fills.
struct SensorMemPhCal {
    float value[9];
    std::uint8_t bytes[10];
    float tail;
    std::uint32_t valid;
    std::uint8_t block[32];
};
// Record readers: layout A of page 16 (value 7 for type 16 only), layout B rows 0-9 of page 64
// (values 6 and 7 stay, tail becomes 0) and rows 10-14 of page 65 (bytes 5-9).
std::uint32_t SENSOR_MEM_ReadPhCal(std::uint8_t channel, SensorMemPhCal* record);
std::uint32_t SENSOR_MEM_ReadPhCalB(std::uint8_t channel, SensorMemPhCal* record);
std::uint32_t SENSOR_MEM_ReadPhCalBTail(std::uint8_t channel, SensorMemPhCal* record);
// Stores values 1-6 (type 16: value 7 in place of value 3) with their status bytes. Result 1;
// type 16: the class of value 7 (1 normal, 2 zero, 3 infinite, 4 not a number).
std::uint8_t SENSOR_MEM_StorePhCal(std::uint8_t channel, std::uint8_t sensor_type,
                                   const SensorMemPhCal& record);
// Stores value 8, the tail (not for extended pH sensors) and calibration bytes 1-9 (extended pH
// sensors 1-4) into 8-bit items 39-47.
void SENSOR_MEM_StorePhCalTail(std::uint8_t channel, const SensorMemPhCal& record);

// Packed pH calibration block (data block 194, 32 bytes): decodes its 16 rows at data[*offset]
// into record and advances *offset by 32. Result 1; 0 (nothing changed) for short data.
std::uint8_t SENSOR_MEM_UnpackPhCalBlock(const std::uint8_t* data, std::size_t data_size,
                                         std::uint16_t* offset, SensorMemPhCal* record);
// Type 0: clears record->block and encodes the record's members into it (the tail row stays 0).
// Other types: nothing. Result 1 (0 for a missing record).
std::uint8_t SENSOR_MEM_PackPhCalBlock(std::uint8_t sensor_type, SensorMemPhCal* record);
// Decoder of data block 194: unpacks it and stores it for the channel of position key with the
// channel's detected sensor type. Result 1; 0 for a key without a channel or short data.
std::uint8_t SENSOR_MEM_DecodePackedPhCal(std::uint8_t key, const std::uint8_t* data,
                                          std::size_t data_size, std::uint16_t* offset);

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
// AND of the cell, temperature and flag decodes; the page-13 value does not count.
std::uint32_t SENSOR_MEM_LoadCondCal(std::uint8_t channel);

// Ozone calibration record of page 16: slope (row 0 when the range bit is 1, else row 1),
// second value, temperature, range bit.
struct SensorMemO3Cal {
    float slope;
    float second;
    float temperature;
    std::uint8_t range_bit;
    std::uint32_t valid;
};
// Record readers (write no items): the class-14 table, and the class-18 table with its own slope
// rows.
std::uint32_t SENSOR_MEM_ReadO3Cal(std::uint8_t channel, SensorMemO3Cal* record);
std::uint32_t SENSOR_MEM_ReadO3CalType18(std::uint8_t channel, SensorMemO3Cal* record);
// Ozone calibration data: rows 0-8 in value[row], and the hours: class 14 row 9; class 18 the
// whole days of row 13 times 24 (saturating at 65535). Record reader; *data is written always.
struct SensorMemO3CalData {
    float value[9];
    std::uint16_t hours;
    std::uint32_t valid;
};
std::uint32_t SENSOR_MEM_ReadO3CalData(std::uint8_t channel, SensorMemO3CalData* data,
                                       std::uint8_t class18);
// Ozone measurement data of pages 0 and 1: the rows of the class in value[row] (class 14 rows
// 0-17; class 18 rows 0, 3, 4, 7-15 and 17-24). Record reader; *meas is written always.
struct SensorMemO3Meas {
    float value[25];
    std::uint32_t valid;
};
std::uint32_t SENSOR_MEM_ReadO3MeasData(std::uint8_t channel, SensorMemO3Meas* meas,
                                        std::uint8_t class18);

// The class of the storing ozone readers below is class 18 when the SensorRecord of position key
// is type 13 with sub-kind 2, else class 14.
// Sensor data (items 20, 6, 12, 11, 16-bit 13-15 from whole parts, 1020, 1020 and 510 for invalid
// values, 59, class 18 also 60; nothing when a row fails), then the calibration data (items
// 42-49, 13, 16-bit 9 and 15 = hours / 24; stored when all rows decode), whose result is returned.
std::uint32_t SENSOR_MEM_ReadO3Data(std::uint8_t channel, std::uint8_t key);
// Measurement data: items 21-28, 29 (row 0 x 0.001 when valid), 30-35, 37-39, class 18 also 40 and
// 41; nothing when a row fails.
std::uint32_t SENSOR_MEM_ReadO3Meas(std::uint8_t channel, std::uint8_t key);
// Class-14 calibration log: header and entries 0-4; an entry whose key value (field 3) is invalid
// gets date and time 0 in the record and in the cached pages (see the thread note above). Stored
// (items 36, 37, 2, 5 and the entries) only when everything decoded.
std::uint32_t SENSOR_MEM_ReadO3Log(std::uint8_t channel);
std::uint32_t SENSOR_MEM_ReadO3LogInto(std::uint8_t channel, SensorMemLogRecord* log);
void SENSOR_MEM_StoreO3Log(std::uint8_t channel, const SensorMemLogRecord& log);
// Class-18 calibration log: header, entries 0-6 (a cleared entry's pages are encoded only when its
// date or time is not 0 already) and the nine group-active bits of page 22. The store also writes
// information item 15 = the number (0-8) of the first active group, 0 when none is.
std::uint32_t SENSOR_MEM_ReadO3LogB(std::uint8_t channel);
std::uint32_t SENSOR_MEM_ReadO3LogBInto(std::uint8_t channel, SensorMemLogRecord* log);
void SENSOR_MEM_StoreO3LogB(std::uint8_t channel, const SensorMemLogRecord& log);
// Calibration loads of class 14 and class 18: the record of page 16 (temperature -> item 10 and
// its status -> 8-bit item 18; slope limited to -900000..24000, class 18 -8000000..140000,
// x 0.001 -> item 57, 8-bit 39 = 0; second value -> item 50, 8-bit 32 = 0; all only when the
// record decodes), then the calibration data of the class; returns the calibration-data result.
std::uint32_t SENSOR_MEM_LoadO3Cal(std::uint8_t channel);
std::uint32_t SENSOR_MEM_LoadO3CalB(std::uint8_t channel);

// Writers of the memory-page sensors: carry settings, a finished calibration with its log entry,
// counter resets and single values from the data dictionary into the channel's cached pages
// (sensor_mem.h) through the rows of the memory map (sensor_map.h, found by field index). Each
// encode marks its page dirty; the sensor jobs then write the dirty pages to the sensor.
//
// Items: "sensor item n" is block 1, "information item n" block 3 (both of the channel), "context
// item n" block 2 (the running calibration, one for the device); floats unless a type is named.
// Request items of the sensor block: 8-bit 20 and 21 reset requests (1: reset), floats 12/13 the
// pending and current value of a setting, 14/15 the pending and current interval in days.
//
// Every writer takes the channel number (0 or 1) of the page cache and returns the AND of its
// encode results (1 when nothing was encoded; 0 only for pages that are not held or fail their
// check). A float that is not a number is not written; a value a writer limits is limited in the
// caller's record as well.
//
// A new log entry is stamped with the user name (SENSOR_LINK_UserName), the transmitter's serial
// number and a date and time: pH takes context 16-bit items 4 and 5; the other families the clock
// (day number of the date and hour x 60 + minute; 1 January 2009, 00:00 for a clock that is not
// set). The log mode is context 8-bit item 11: 1 writes the new calibration as entry 0 and into
// the history (entries 2-4, oldest first), 2 into the history only, others change no entry.
//
// Threads: the application task (the sensor-job builders). WritePhCal and WritePhCalB are also
// called by the front end's calibration editor; page 16 then goes to its image only.
#pragma once

#include <cstdint>

#include "sensor_mem_read.h"

// ---- Job 34: parameters -------------------------------------------------------------------------

// pH (types 0, 14, 16): the pending value and interval are adopted (float 12 -> 13, 14 -> 15 when
// they differ by more than 1e-9 and the pending value is above 1e-9), the value goes into the
// calibration data (type 16 row 10, else row 5), a reset request (8-bit 21) rewrites the value
// rows, the interval goes in hours into row 11 (type 16) or 8; type 16 writes sensor items 65 and
// 66, the others 8-bit item 71 when 8-bit item 72 is 1.
std::uint32_t SENSOR_MEM_WritePhParams(std::uint8_t channel, std::uint8_t sensor_type);
// Oxygen (types 1-3, 15): as pH into the oxygen calibration data; a reset request (8-bit 20 or 21)
// zeroes the three counters, resets rows 4, 5, 7 and 8 and clears log entries 1-4.
std::uint32_t SENSOR_MEM_WriteO2Params(std::uint8_t channel);
// Ozone (type 13; class 18 = SensorRecord sub-kind 2, else class 14): a reset request (8-bit 20)
// rewrites the slope rows from float 44; the value into row 6; a counter reset (8-bit 20 or 21)
// resets rows 4, 5, 7, 8 (class 18 also row 12 = 3) and clears log entries 1-6 (class 18) or 1-4;
// the interval as whole days x 24 into 16-bit item 9 and as days into row 13 (class 18) or hours
// into row 9; 16-bit item 12 and, when not 0, items 13-15 into the sensor data.
std::uint32_t SENSOR_MEM_WriteO3Params(std::uint8_t channel);

// ---- Job 39: calibration ------------------------------------------------------------------------

// pH: the write mode from the calibration kind (context 8-bit 6) and sub-kind (8-bit 3): kind 1
// or 37-41 by sub-kind 0 -> 1, 1 -> 2, 2 -> 3, 4 -> 6 (another sub-kind: 0, nothing written);
// kind 2 -> 4; kinds 3, 4 -> 5; others 0. The mode goes into context 8-bit 19. Modes 1-3 and 6
// write a new log entry and rotate the log, 4 updates the log partly, 5 writes the user data;
// extended pH sensors also write page 34 and the page-64 selection.
std::uint32_t SENSOR_MEM_WritePhCalibration(std::uint8_t channel, std::uint8_t sensor_type);
// Entry 0's information items from the calibration context, and the short form of mode 4.
void SENSOR_MEM_NewPhLogEntry(std::uint8_t channel, std::uint8_t sensor_type);
void SENSOR_MEM_NewPhLogEntryShort(std::uint8_t channel);
// Rotation of the pH log by the log mode; then the hours field (not after a calibration of kind
// 2).
std::uint32_t SENSOR_MEM_RotatePhLog(std::uint8_t channel, std::uint8_t sensor_type);
// Mode 4 (types 14, 16 rotate fields 19 and 16 only; type 0 a short new entry and the rotation).
std::uint32_t SENSOR_MEM_WritePhLogPartial(std::uint8_t channel, std::uint8_t sensor_type);
// Mode 5: user name, date, time and the two values (converted from degrees Fahrenheit for a
// calibration of kind 4) into the information items and page 33.
std::uint32_t SENSOR_MEM_WritePhUserData(std::uint8_t channel);
// Extended pH sensors: page 34 rows 5-7 and 14-18, then 10 and 13 (mode 4) or 11 and 12 (mode 5).
std::uint32_t SENSOR_MEM_WritePhPage34(std::uint8_t channel, std::uint8_t mode);
// By sensor 8-bit item 77: 0 the page-66 text and word, 1 the six low bits of 8-bit item 75 into
// page 64 byte 30, 2 bit 1 of 8-bit item 76 into page 64 byte 31; others nothing.
std::uint32_t SENSOR_MEM_WritePhSelection(std::uint8_t channel);

// Oxygen: entry 0 from the context (clock stamp), the rotation with the hours field into
// calibration-data row 8, and the cleared entry of a counter reset.
void SENSOR_MEM_NewO2LogEntry(std::uint8_t channel);
std::uint32_t SENSOR_MEM_RotateO2Log(std::uint8_t channel);
std::uint32_t SENSOR_MEM_ClearO2LogEntry(std::uint8_t channel, std::uint8_t entry);

// Conductivity (types 7, 8): new entry, rotation and read-back of the log.
void SENSOR_MEM_NewCondLogEntry(std::uint8_t channel);
std::uint32_t SENSOR_MEM_WriteCondCalibration(std::uint8_t channel);

// Ozone: entry 0 from the context by calibration kind (context 8-bit 20) and class, clock stamp;
// class 18 also stores calibration-data row 0 as information float 83. The rotations of class 14
// (five entries) and class 18 (seven entries; then the calibration group moves on from
// information 8-bit item 15), each with the hours field into calibration-data row 8.
void SENSOR_MEM_NewO3LogEntry(std::uint8_t channel);
std::uint32_t SENSOR_MEM_RotateO3Log(std::uint8_t channel);
std::uint32_t SENSOR_MEM_RotateO3LogB(std::uint8_t channel);
std::uint32_t SENSOR_MEM_ClearO3LogEntry(std::uint8_t channel, std::uint8_t entry);
std::uint32_t SENSOR_MEM_ClearO3LogEntryB(std::uint8_t channel, std::uint8_t entry);

// Class-18 ozone: the page-22 calibration group moves from group to (group + 1) % 9, which takes
// information items 57 (limited to -2.5 and above), 56 (-6.25 .. 6.25) and 85 (4094 and below).
std::uint32_t SENSOR_MEM_WriteO3CalGroup(std::uint8_t channel, std::uint8_t group);

// ---- Job 40: counters, job 41: single values -------------------------------------------------

// By type: pH (0, 14, 16), oxygen (1-3, 15), conductivity (7, 8) and ozone (13) sensor-data
// counters; other types 0.
std::uint32_t SENSOR_MEM_WriteSensorData(std::uint8_t channel, std::uint8_t sensor_type);

// ---- Log entries -------------------------------------------------------------------------------

// Entry encoders: the fields of log->entry[entry] (entry 0-4) as the entry readers read them.
// pH: fields 3, 7 and 11 limited to -819.1 .. 819.2 (819.2 is the all-ones pattern, read back as
// invalid), fields 16 and 27 for type 0 only, field 26 of type 16 negated. Oxygen: field 2 x 1000.
std::uint32_t SENSOR_MEM_WritePhLogEntry(std::uint8_t channel, std::uint8_t entry,
                                         SensorMemLogRecord* log, std::uint8_t sensor_type);
std::uint32_t SENSOR_MEM_WriteO2LogEntry(std::uint8_t channel, std::uint8_t entry,
                                         SensorMemLogRecord* log);
std::uint32_t SENSOR_MEM_WriteCondLogEntry(std::uint8_t channel, std::uint8_t entry,
                                           SensorMemLogRecord* log);
// Ozone class 14 (entries 0-4) and class 18 (entries 0-6).
std::uint32_t SENSOR_MEM_WriteO3LogEntry(std::uint8_t channel, std::uint8_t entry,
                                         SensorMemLogRecord* log);
std::uint32_t SENSOR_MEM_WriteO3LogEntryB(std::uint8_t channel, std::uint8_t entry,
                                          SensorMemLogRecord* log);
// Loaders: the information items of entry into log->entry[slot] (the text 8 characters); pH reads
// fields 16 and 27 for type 0 only, 25 and 26 for type 16 only; conductivity divides fields 4, 6,
// 8 and 10 by 1000.
void SENSOR_MEM_LoadPhLogEntry(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                               SensorMemLogRecord* log, std::uint8_t sensor_type);
void SENSOR_MEM_LoadO2LogEntry(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                               SensorMemLogRecord* log);
void SENSOR_MEM_LoadCondLogEntry(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                                 SensorMemLogRecord* log);
void SENSOR_MEM_LoadO3LogEntry(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                               SensorMemLogRecord* log);
void SENSOR_MEM_LoadO3LogEntryB(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                                SensorMemLogRecord* log);

// ---- Front end ---------------------------------------------------------------------------------

// The calibration editor's values, limited in record first (value 1 to -4095..4095, 2 to
// -50..327, 3 to -4096..4096, 4 and 5 to -32767..32767; not a number: skipped). Layout A (page 16)
// by sensor type (type 16 also value 7, type 0 value 8); layout B (pages 64, 65), with flag 0 also
// value 8 and calibration bytes 1-9.
std::uint32_t SENSOR_MEM_WritePhCal(std::uint8_t sensor_type, std::uint8_t channel,
                                    SensorMemPhCal* record);
std::uint32_t SENSOR_MEM_WritePhCalB(std::uint8_t channel, std::uint8_t flag,
                                     SensorMemPhCal* record);

// Request lists of the command sensors (types 5, 6, 12, 17, 21): for each command-sensor job that
// does not name its commands itself, the request words to send to the channel's sensor, in order,
// chosen by sensor type and by the mode items and changed flags of the data dictionary. Several
// lists first prepare the dictionary items that their commands' builders send (the "S137" values,
// the date and time texts of "S136" and "S112", the conductivity calibration record).
//
// A list holds at most SENSOR_REQ_MAX_ENTRIES entries; an entry beyond that is left out. The
// calibration-write lists append behind the entries already in the list (count in, count out);
// all other lists start empty. A changed flag counts when its byte item is 1.
//
// Thread: the application task, inside the board-link step (the job builders); no lock.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t SENSOR_REQ_MAX_ENTRIES = 12;
inline constexpr std::uint8_t SENSOR_REQ_RETRY_BUDGET = 3;       // silent answers an item may take
inline constexpr std::uint8_t SENSOR_REQ_RETRY_BUDGET_LONG = 5;  // for the slow commands

// One request: the request word (bits 24-31 frame kind, 16-23 argument byte, 0-15 request step;
// SENSOR_CMD_RequestWord) and its retry budget.
struct SensorRequestEntry {
    std::uint32_t request;
    std::uint8_t retry_budget;
};

// ---- Lists by sensor type: (channel 0-1, sensor type, out count, entries: at least
// SENSOR_REQ_MAX_ENTRIES). Result 1 (also for an empty list), 0 with an empty list for a sensor
// type the list does not serve, a channel above 1 or a missing output.

// The cyclic reads of one measurement (at most two entries). Type 12 also sets the "S137" values
// (16-bit items 0x1020009 and 0x102000E from floats rounded as value + 0.5, truncated, held in
// 0..65535) and byte item 0x1010038 (1 when the second read is listed).
std::uint8_t SENSOR_REQ_Measurement(std::uint8_t channel, std::uint8_t sensor_type,
                                    std::uint8_t* count, SensorRequestEntry* entries);
// The writes of the changed groups of settings; type 12 first copies the configuration values of
// a changed sensor set-up into the sensor items.
std::uint8_t SENSOR_REQ_ParamWrite(std::uint8_t channel, std::uint8_t sensor_type,
                                   std::uint8_t* count, SensorRequestEntry* entries);
// The reads and writes of the calibration information; types 12 and 17 first store today's date
// (format 3, "yy/mm/dd") and time ("hh:mm") as the texts the commands send.
std::uint8_t SENSOR_REQ_CalInfo(std::uint8_t channel, std::uint8_t sensor_type, std::uint8_t* count,
                                SensorRequestEntry* entries);
// The statistics writes. Type 12 applies the switch-off of the optical O2 sensor by the mode item
// 0x1020011 to the channel's hold flags (sensor_opto2.h): mode 6 sets the switched-off bit and
// holds (status word 0x1000), mode 5 clears it and holds only while the over-temperature bit is
// set, mode 7 clears both bits and releases (0); other modes keep the status word 0x1020007. A
// held status sets the six O2 values to -1; the status word is stored back. Type 17 lists its
// calibration write, type 21 the clock write and, when flag 0x1010031 is set, its calibration
// write.
std::uint8_t SENSOR_REQ_Statistics(std::uint8_t channel, std::uint8_t sensor_type,
                                   std::uint8_t* count, SensorRequestEntry* entries);

// ---- Calibration-write lists, one per sensor type: (channel 0-1, in/out count, entries: at
// least SENSOR_REQ_MAX_ENTRIES). They append; result 1, 0 (nothing changed) for a channel above 1,
// a missing output or a count above SENSOR_REQ_MAX_ENTRIES.

// Types 5 and 6. Works out the calibration type t from the calibration context (m = 0x2010003,
// u = 0x2010006, s = 0x201000E): u 3 or 4 gives group 2 with t = 5 (m not 0), 4 (s 1) or 3, else
// group 1 with t = 1 (m 0), 6 (m 2) or 2; stores t in 0x201001A and fills the group's second
// record (the one "S112" sends) from the context, today's date, the minutes of the day and the
// logged-in user's name. Floats a type does not use keep their value.
std::uint8_t SENSOR_REQ_CalWriteCond(std::uint8_t channel, std::uint8_t* count,
                                     SensorRequestEntry* entries);
// Type 12 (by calibration byte 0x201000B; a value other than 3 first copies the context floats
// 0x2000014 and 0x2000015 into 0x200000D and 0x200000E).
std::uint8_t SENSOR_REQ_CalWriteOptO2(std::uint8_t channel, std::uint8_t* count,
                                      SensorRequestEntry* entries);
// Type 17 (by calibration byte 0x201000B).
std::uint8_t SENSOR_REQ_CalWriteCo2Hi(std::uint8_t channel, std::uint8_t* count,
                                      SensorRequestEntry* entries);
// Type 21 (by calibration byte 0x201000B); the record read back is "G133" for a sensor whose
// SensorRecord (of the channel's command-sensor position) is of type 21 with one gas (byte 7 of
// its installation block 0), else "G132".
std::uint8_t SENSOR_REQ_CalWriteTdl(std::uint8_t channel, std::uint8_t* count,
                                    SensorRequestEntry* entries);

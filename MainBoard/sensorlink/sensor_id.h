// Identification of command sensors: the "G124" identity reply, parsed by one of four layouts
// chosen by the type the sensor reports and stored into the position's SensorRecord, and the
// "G500" firmware version, which lowers too old a sensor to 0xE0 or 0xF1. Also the router of
// every command reply (SENSOR_ID_RouteReply). Application task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sensor_cmd.h"
#include "sensor_type.h"

// Data dictionary items that identification sets.
inline constexpr std::uint32_t SENSOR_ID_ITEM_ELECTRODES = 0x1000E;  // configuration byte
inline constexpr std::uint32_t SENSOR_ID_ITEM_COND_53 = 0x101002D;   // conductivity byte 53
inline constexpr std::uint32_t SENSOR_ID_ITEM_COND_78 = 0x101002E;   // conductivity byte 78
inline constexpr std::size_t SENSOR_ID_G124_DATA = 80;
inline constexpr std::size_t SENSOR_ID_G500_DATA = 4;
// The reported type that a layout marks as not usable (an unknown TDL gas code).
inline constexpr std::uint8_t SENSOR_ID_TYPE_INVALID = 0xFF;

// What an identity reply told; every text is zero-terminated.
struct SensorMemIdentity {
    std::uint8_t sensor_type;  // the SensorRecord's type (version check)
    std::uint8_t type;         // reported type; SENSOR_ID_TYPE_INVALID after a bad gas code
    std::uint8_t type_copy;    // reported type as received
    std::uint8_t variant;
    char model[17];
    char serial[18];
    char order[10];
    char version1[12];
    char version2[12];
    char extra[12];
    std::uint8_t version_value[4];
    char gas1[5];
    char gas2[5];
    std::uint8_t flag_a;
    std::uint8_t flag_b;
    std::uint8_t two_gas;
    std::uint8_t gas_option;
    // Memory-page sensors (sensor_mem_identity.h): the identity table's fields.
    std::uint32_t valid;       // 1 when every identity field decoded
    std::uint8_t class_byte;   // field 0; 226 after a failed identity read
    std::uint8_t sub_range;    // field 3
    std::uint16_t field7;      // field 7
    std::uint8_t mem_variant;  // field 8
    std::uint8_t option_byte;  // field 9; bit 0 the option bit
    char field10[17];          // field 10, filled by read-all only
};

inline constexpr std::size_t SENSOR_ID_TABLE_ROWS = 2;
// The identification table: id 0 "G124" (80 bytes of reply data), id 1 "G500" (4 bytes).
std::span<const SensorCommandEntry> SENSOR_ID_GetTable();
// Request functions of start-up steps 0 and 1: the 4 code characters; result 4.
std::uint16_t SENSOR_ID_RequestG124(std::uint8_t channel, std::uint8_t* payload,
                                    std::size_t payload_size);
std::uint16_t SENSOR_ID_RequestG500(std::uint8_t channel, std::uint8_t* payload,
                                    std::size_t payload_size);

// Parses "G124" reply data (data_size bytes, at least 80) into *identity: byte 51 the reported
// type (type and type_copy), byte 52 the variant, then the layout of the reported type: O2 (3,
// 19), conductivity (6; also stores bytes 53 and 78 into channel's items), CO2 (11), TDL (12);
// none for others. Trailing blanks of every text become zeros. Result 1; 0 (nothing parsed) for
// short data or a missing identity.
std::uint8_t SENSOR_CMD_ParseIdentity(std::uint8_t channel, const std::uint8_t* data,
                                      std::size_t data_size, SensorMemIdentity* identity);
// The four layouts, as SENSOR_CMD_ParseIdentity applies them (same arguments and results).
std::uint8_t SENSOR_ID_ParseLayoutO2(std::uint8_t channel, const std::uint8_t* data,
                                     std::size_t data_size, SensorMemIdentity* identity);
std::uint8_t SENSOR_ID_ParseLayoutCond(std::uint8_t channel, const std::uint8_t* data,
                                       std::size_t data_size, SensorMemIdentity* identity);
std::uint8_t SENSOR_ID_ParseLayoutCo2(std::uint8_t channel, const std::uint8_t* data,
                                      std::size_t data_size, SensorMemIdentity* identity);
std::uint8_t SENSOR_ID_ParseLayoutTdl(std::uint8_t channel, const std::uint8_t* data,
                                      std::size_t data_size, SensorMemIdentity* identity);
// Copies the 4 bytes of "G500" reply data into identity's version value. Result 1; 0 for short
// data or a missing identity.
std::uint8_t SENSOR_ID_ParseG500(std::uint8_t channel, const std::uint8_t* data,
                                 std::size_t data_size, SensorMemIdentity* identity);

// The reported type's sensor type: 3 and 19 give 12, 6 gives 5, 11 gives 17, 12 gives 21, any
// other 0xE0.
std::uint8_t SENSOR_ID_MapReportedType(std::uint8_t reported);

// Stores a "G124" reply (frame_length bytes) into the SensorRecord of position slot: sensor type,
// texts (the serial through APP_CHANNEL_SetSensorSerial), reported type, variant ("Vexon8587i"
// gives 5, "Vexon8037i" 2), gas fields, version value 0; reported type 6 sets channel's item
// 0x1000E to 1, reported type 5 to 2. Result 0 when stored; 0x40 or 8 with nothing stored (also
// for a channel above 1 or a slot above 5).
std::uint8_t SENSOR_ID_StoreIdentity(std::uint8_t channel, std::uint8_t slot,
                                     const std::uint8_t* frame, std::size_t frame_length);

// Checks a "G500" reply for the sensor of slot: types 5 and 6 below version 2.1 become 0xE0, type
// 12 whose first version text reads below 2.14 becomes 0xF1; the type and the 4 version bytes are
// stored. Result 0 when stored; 0x40 or 8 with the record unchanged.
std::uint8_t SENSOR_ID_CheckVersion(std::uint8_t channel, std::uint8_t slot,
                                    const std::uint8_t* frame, std::size_t frame_length);

// Every command reply (reply_length bytes received in reply) of the request request_word for the
// sensor of position slot, on channel: checks it (SENSOR_CMD_CheckReply with the slot's sensor
// type; may re-frame it in place), records the request in channel's context and hands it on:
// kind 1 step 0 stores the identity, step 1 checks the version, other steps and kinds 3 and 4 run
// the sensor type's table. Result 1 accepted (kind 1 and 3: status 0; kind 4: 0 or 0x40; other
// kinds: any checked reply), 0 rejected, also for a channel above 1 or a slot above 5; a rejected
// reply changes no item and no SensorRecord.
std::uint8_t SENSOR_ID_RouteReply(std::uint8_t channel, std::uint8_t slot,
                                  std::uint32_t request_word, std::size_t reply_length,
                                  std::uint8_t* reply);

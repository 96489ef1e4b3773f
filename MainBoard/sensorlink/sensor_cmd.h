// Command frames of the command sensors (types 5, 6, 12, 17, 21): command tables, the request
// steps through which a sensor job names its command, the request in flight per channel, the
// request builder and the reply pipeline (check, status normalisation, the command's parser).
// Frame layout: sensor_frame.h. A reply is outside input: every stage takes the received length
// and the payload must be exactly the code, the row's reply data and the status byte.
//
// Thread: the application task, in the board-link step of the main loop. Channel numbers above 1
// never index the per-channel context: such calls change nothing and fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sensor_frame.h"

// Fills the request data (data_size bytes, zeroed before) of a command; its result is ignored.
using SensorBuildFunction = std::uint8_t (*)(std::uint8_t channel, std::uint8_t* data,
                                             std::size_t data_size);
// Consumes the reply data (data_size = the row's reply data length); runs only on status 0.
using SensorParseFunction = std::uint8_t (*)(std::uint8_t channel, const std::uint8_t* data,
                                             std::size_t data_size);

// One row of a command table. Ids are not the row order.
struct SensorCommandEntry {
    std::uint8_t id;
    char code[5];  // 4 characters and a zero
    std::uint16_t request_length;
    std::uint32_t reply_length;  // low 16 bits used
    SensorBuildFunction build;   // none: the request data stays zero
    SensorParseFunction parse;   // none: the reply is only checked
};

// Writes one command's payload (code and request data) into payload (payload_size bytes).
// Result: the payload length (4 + the row's request data length), 0 when nothing was written.
using SensorRequestFunction = std::uint16_t (*)(std::uint8_t channel, std::uint8_t* payload,
                                                std::size_t payload_size);

// Frame kinds of the request word of a message-300 job item.
inline constexpr std::uint8_t SENSOR_FRAME_KIND_STARTUP = 1;   // identification, start-up reads
inline constexpr std::uint8_t SENSOR_FRAME_KIND_PERIODIC = 3;  // periodic reads
inline constexpr std::uint8_t SENSOR_FRAME_KIND_JOB = 4;       // job commands
inline constexpr std::uint8_t SENSOR_ARGUMENT_NONE = 0xFE;
inline constexpr std::uint16_t SENSOR_STEPS_STARTUP = 13;
inline constexpr std::uint16_t SENSOR_STEPS_PERIODIC = 7;
inline constexpr std::uint16_t SENSOR_STEPS_JOB = 98;

// Request word: bits 24-31 frame kind, 16-23 argument byte, 0-15 request step.
constexpr std::uint32_t SENSOR_CMD_RequestWord(std::uint8_t frame_kind, std::uint8_t argument,
                                               std::uint16_t step) {
    return static_cast<std::uint32_t>(frame_kind) << 24 |
           static_cast<std::uint32_t>(argument) << 16 | step;
}

// Status bytes of a reply, and the failure result of the reply handlers.
inline constexpr std::uint8_t SENSOR_STATUS_OK = 0;
inline constexpr std::uint8_t SENSOR_STATUS_ACCEPTED = 0x40;  // normalised to 0 by most steps
inline constexpr std::uint8_t SENSOR_STATUS_FAILED = 8;

// The request in flight of a channel.
struct SensorCommandContext {
    std::uint32_t sensor_type;
    std::uint32_t argument;
    std::uint32_t step;
};

// Sets or reads channel's context. Result 1, 0 (nothing changed or read) for a channel above 1 or
// a missing context.
std::uint8_t SENSOR_CMD_SetContext(std::uint8_t channel, const SensorCommandContext& context);
std::uint8_t SENSOR_CMD_GetContext(std::uint8_t channel, SensorCommandContext* context);

// The request function of step of frame kind (1: steps 0-12, 3: 0-6, 4: 0-97); none for an empty
// step, another kind or a step beyond its kind.
SensorRequestFunction SENSOR_CMD_GetRequestStep(std::uint8_t frame_kind, std::uint16_t step);

// The common body of the request functions: finds the first row with id in table, writes its
// code, zeroes its request data and runs its builder. Result 4 + the request data length, or 0
// (nothing written) when no row has the id, a pointer is missing or payload_size is too small.
std::uint16_t SENSOR_CMD_RequestRow(std::span<const SensorCommandEntry> table, std::uint8_t id,
                                    std::uint8_t channel, std::uint8_t* payload,
                                    std::size_t payload_size);

// Builds a request frame with request into frame (frame_size bytes). Result 1 with
// *frame_length = payload + 6, or 0 (*frame_length 0) when request is none or wrote nothing.
std::uint8_t SENSOR_CMD_BuildRequestFrame(std::uint8_t channel, SensorRequestFunction request,
                                          std::uint16_t* frame_length, std::uint8_t* frame,
                                          std::size_t frame_size);

// Copies the payload of the frame_length bytes received in frame into payload (payload_size
// bytes, at least the payload). Result 1 with *payload_length set; 0 when the frame does not
// parse (SENSOR_FRAME_Parse) or the payload does not fit; *payload_length is still reported for
// a payload of 650 bytes or more.
std::uint8_t SENSOR_CMD_CopyPayload(const std::uint8_t* frame, std::size_t frame_length,
                                    std::uint8_t* payload, std::size_t payload_size,
                                    std::uint16_t* payload_length);

// Toggles the case of code[0] when it is C, G, S or U in either case. Result 1 when toggled.
std::uint8_t SENSOR_CMD_ToggleCase(char* code);

// Checks a reply of reply_length bytes against the request (frame kind, the slot's sensor type,
// step). Result 0 accepted, 1 rejected. Rejected: a frame that does not parse, no table for the
// type (0xE0, 0xF1 and others, except identification steps 0 and 1 of kind 1), a code whose
// toggled form matches no row, a payload other than 4 + the row's reply data + 1 status byte, a
// status other than 0 and 0x40. A status of 0x40 is re-framed to 0 in place (check rewritten),
// except for steps 0, 1, 10, 11, 20, 21, 73 and 89 of kind 4, which keep it.
std::uint8_t SENSOR_CMD_CheckReply(std::uint8_t frame_kind, std::uint8_t sensor_type,
                                   std::uint16_t step, std::size_t reply_length,
                                   std::uint8_t* reply);

// Sets the status byte (the payload's last) of the frame held in frame to 0 and rewrites its
// check. Result 1, or 0 (nothing changed) when the frame does not parse.
std::uint8_t SENSOR_CMD_Reframe(std::uint8_t* frame, std::size_t frame_length);

// Runs a reply's payload (payload_length bytes) through table: 0 when the code's letter is not a
// command letter or the payload is not exactly 4 + the row's reply data + 1; 1 otherwise, with
// *status written when a row matched, and the row's parser run on status 0.
std::uint8_t SENSOR_CMD_HandleReply(std::uint8_t channel, std::span<const SensorCommandEntry> table,
                                    const std::uint8_t* payload, std::size_t payload_length,
                                    std::uint8_t* status);

struct SensorMemIdentity;
using SensorIdentityParse = std::uint8_t (*)(std::uint8_t channel, const std::uint8_t* data,
                                             std::size_t data_size, SensorMemIdentity* identity);
// An identification reply through the identification table: 0 after status 0 (and parse, if
// given, returned non-zero), 0x40 for status 0x40, else 8.
std::uint8_t SENSOR_CMD_HandleIdentReply(std::uint8_t channel, SensorMemIdentity* identity,
                                         SensorIdentityParse parse, const std::uint8_t* frame,
                                         std::size_t frame_length);
// A data reply through the table of sensor_type: the status byte, or 8 on any failure.
std::uint8_t SENSOR_CMD_HandleDataReply(std::uint8_t channel, std::uint8_t sensor_type,
                                        const std::uint8_t* frame, std::size_t frame_length);

// Board messages: the payload of one complete link message is a four-byte header {board port,
// message id (16-bit big-endian), status} followed by the message's data. One family of messages
// serves each LinkKind of a board port: 300 the command sensor (kind 0), 100-107 the analog input
// and its electrical calibration (1), 200-204 the memory-page sensor (2), 404-412 the board itself
// (3). The family codecs are the kind codecs of the board-link master (app_link.h): they turn a
// LinkJobItem into request bytes and a reply into data-dictionary items, page-cache pages, sensor
// and board records. All multi-byte fields are big-endian (sensor_field.h).
//
// Targets: a codec resolves the position key the master hands it to the channel of its
// ChannelRecord (kinds 0-2) or to the board of its endpoint (kind 3). A key without a channel
// (or with a channel above 1) encodes nothing and decodes as rejected: the per-channel memories
// below exist for channels 0 and 1 only. A kind-3 key without a board never touches a board's
// reported identity.
//
// Thread: the application task, inside the board-link step of the main loop (the reply bytes
// were copied out of the receive record before). No lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_link.h"

// Message ids.
enum SensorMessageId : std::uint16_t {
    LINK_MSG_SENSOR_COMMAND = 300,
    LINK_MSG_ANALOG_SETUP = 100,
    LINK_MSG_ANALOG_READ = 101,
    LINK_MSG_ELCAL_STATE = 102,
    LINK_MSG_ELCAL_SAVE = 103,
    LINK_MSG_ELCAL_START = 104,
    LINK_MSG_ELCAL_POINT = 105,
    LINK_MSG_ELCAL_READ = 106,
    LINK_MSG_ELCAL_RESET = 107,
    LINK_MSG_MEM_DETECT = 200,
    LINK_MSG_MEM_WRITE_PAGE = 201,
    LINK_MSG_MEM_READ_PAGE = 202,
    LINK_MSG_MEM_WRITE_BLOCK = 203,
    LINK_MSG_MEM_READ_BLOCK = 204,
    LINK_MSG_BOARD_CMD_404 = 404,
    LINK_MSG_BOARD_CMD_405 = 405,
    LINK_MSG_BOARD_IDENTITY = 406,
    LINK_MSG_BOARD_SET_MODE = 407,
    LINK_MSG_BOARD_CMD_408 = 408,
    LINK_MSG_BOARD_EE_READ = 409,
    LINK_MSG_BOARD_EE_WRITE = 410,
    LINK_MSG_BOARD_CMD_411 = 411,
    LINK_MSG_BOARD_CMD_412 = 412,
};

inline constexpr std::size_t SENSOR_MSG_HEADER_SIZE = 4;
inline constexpr std::size_t SENSOR_MSG_COUNT = 23;
// 1 ms -> link ticks: milliseconds / 20, rounded down.
inline constexpr std::uint16_t SENSOR_MSG_TICK_MS = 20;

// Message decode: (target, reply data after the header, its size, result preset to
// LINK_DECODE_ACCEPTED) -> data bytes consumed. Target: the position key (kinds 0 and 2), the
// channel (kind 1) or the board index (kind 3). A decode never reads past data_size; one that
// needs more sets LINK_DECODE_FAILED.
using SensorMessageDecode = std::uint16_t (*)(std::uint8_t target, const std::uint8_t* data,
                                              std::size_t data_size, std::uint8_t* result);
// Message encode: (target, the item, out data, its size) -> data bytes written (0: nothing).
using SensorMessageEncode = std::uint16_t (*)(std::uint8_t target, const LinkJobItem& item,
                                              std::uint8_t* data, std::size_t data_size);

// LinkMessageCodec: one row per message id.
struct LinkMessageCodec {
    std::uint16_t id;
    SensorMessageDecode decode;  // none: any reply of the right length is accepted
    SensorMessageEncode encode;  // none: the request is the header alone
    std::uint8_t poll_budget;
    std::uint16_t poll_interval_ms;
    std::uint16_t hold_off_ms;  // before the next transaction on the same board port
};
// Request and reply data lengths of a message: exact for kinds 1 and 3, maxima for kinds 0 and 2.
struct LinkMessageLength {
    std::uint16_t id;
    std::uint16_t request_length;
    std::uint16_t reply_length;
};
extern const LinkMessageCodec SensorMessageCodecTable[SENSOR_MSG_COUNT];
extern const LinkMessageLength SensorMessageLengthTable[SENSOR_MSG_COUNT];
// The family entry points by LinkKind, as the sensor link registers them with the master.
extern const LinkCodecTable SensorMessageFamilyTable;

// The rows of id; none for an id without a message.
const LinkMessageCodec* SENSOR_MSG_FindCodec(std::uint16_t id);
const LinkMessageLength* SENSOR_MSG_FindLength(std::uint16_t id);

// ---- Family codecs (LinkKindEncoder / LinkKindDecoder) -----------------------------------------

// Encode: writes the header {board_port, id, 0}, then the message's data; poll budget, interval
// and hold-off in 20 ms ticks (milliseconds / 20; by frame kind for 300, by sensor type for 201,
// by argument for 202 and 204). Length 0 (nothing is sent) for an id outside the family, a key
// without a channel (kinds 0-2) or an encode that wrote nothing (kinds 0 and 2). Kinds 1 and 3
// count the data only when it has the table's exact length.
LinkEncodedMessage SENSOR_MSG_EncodeCommandRequest(std::uint8_t key, std::uint8_t board_port,
                                                   const LinkJobItem& item, std::uint8_t* message);
LinkEncodedMessage SENSOR_MSG_EncodeAnalogRequest(std::uint8_t key, std::uint8_t board_port,
                                                  const LinkJobItem& item, std::uint8_t* message);
LinkEncodedMessage SENSOR_MSG_EncodeMemoryRequest(std::uint8_t key, std::uint8_t board_port,
                                                  const LinkJobItem& item, std::uint8_t* message);
LinkEncodedMessage SENSOR_MSG_EncodeBoardRequest(std::uint8_t key, std::uint8_t board_port,
                                                 const LinkJobItem& item, std::uint8_t* message);

// Decode of a reply (payload_length bytes, header first) -> LinkDecodeResult. Rejected
// (LINK_DECODE_FAILED): an id outside the family, a nonzero header status, a length other than
// 4 + the reply length (kinds 1 and 3) or above 4 + the maximum (kinds 0 and 2), a message
// decode that consumed another count (kinds 1 and 3) or more than the maximum (0 and 2), a key
// without a channel (kinds 0-2). Otherwise what the message decode set.
std::uint8_t SENSOR_MSG_DecodeCommandReply(std::uint8_t key, std::uint16_t payload_length,
                                           const std::uint8_t* payload);
std::uint8_t SENSOR_MSG_DecodeAnalogReply(std::uint8_t key, std::uint16_t payload_length,
                                          const std::uint8_t* payload);
std::uint8_t SENSOR_MSG_DecodeMemoryReply(std::uint8_t key, std::uint16_t payload_length,
                                          const std::uint8_t* payload);
std::uint8_t SENSOR_MSG_DecodeBoardReply(std::uint8_t key, std::uint16_t payload_length,
                                         const std::uint8_t* payload);

// ---- Transaction memories ------------------------------------------------------------------

// Start values (start-up, and the sensor link's reset_message_decoders service): every channel's
// retry budgets, remembered arguments, block index, one-wire identifier and last raw value 1 are 0.
void SENSOR_MSG_ResetDecoders();
// The 8-byte one-wire identifier that the last 200 reply of channel carried (zeros for a channel
// above 1 or before any reply). Copies into id (8 bytes).
void SENSOR_MSG_GetOneWireId(std::uint8_t channel, std::uint8_t* id);

// ---- Reported board identities -------------------------------------------------------------

inline constexpr std::size_t SENSOR_MSG_IDENTITY_REPLY = 79;
// The sensor board's firmware version from which its compatibility version is taken.
inline constexpr char SENSOR_MSG_MIN_BOARD_VERSION[] = "0.1.01";

// A board's identity as its 406 reply reported it. The memory state is the board record's
// (APP_BOARD_GetReportedMemoryState), which the link master also follows.
struct BoardReportedIdentity {
    std::uint8_t board_kind;
    std::uint8_t address;  // low byte of the board's link address
    char text_a[17];
    char text_b[11];
    char version[12];
    char text_c[12];
    std::uint8_t memory_state;
    char text_d[8];
    std::uint8_t mode_character;
    std::uint8_t extra[4];
};

// Message decode of 406 (target: board index 0..2; any other index rejects): stores the reported
// identity (offsets 0-66, the board's address byte after the first), checks the version of a
// sensor board (BoardTypeTable row 2) against SENSOR_MSG_MIN_BOARD_VERSION (older: refused, state
// 2; newer, equal or no version text: accepted, state 1; other rows: accepted), hands the identity
// to APP_BOARD_StoreIdentity, and for an accepted version stores the compatibility version (offset
// 67), sets the state 0 and runs APP_BOARD_CheckVersions once identification is complete.
// Consumes 79 bytes; LINK_DECODE_FAILED for less data.
std::uint16_t SENSOR_MSG_DecodeIdentity(std::uint8_t board, const std::uint8_t* data,
                                        std::size_t data_size, std::uint8_t* result);

// Copies board's (0..2) reported identity into *identity (all zero before the board's first 406
// reply). Result 1, 0 (nothing copied) for a board above 2 or a missing identity.
std::uint8_t SENSOR_MSG_GetReportedIdentity(std::uint8_t board, BoardReportedIdentity* identity);
// Zeroes the three reported identities with their memory states and version-check states
// (start-up; the sensor link's clear_reported_identities service).
void SENSOR_MSG_ClearReportedIdentities();

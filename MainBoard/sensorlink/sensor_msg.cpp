/*
 * Routes each board message between the link master's per-kind entry points and the per-message
 * codecs. An id is first checked against the inclusive id range of the caller's kind, then looked
 * up in two parallel tables: one holds the codec functions and polling timing, the other the
 * request and reply data lengths. Encode writes the four-byte header and lets the message encoder
 * fill the rest. Decode checks the header and the length, hands the data to the message decoder,
 * then checks how many bytes it consumed. Per-channel transaction memory lives in g_memory;
 * message codecs reach it through Memory, and SENSOR_MSG_ResetDecoders resets it.
 */
#include "sensor_msg.h"

#include <algorithm>
#include <cstring>

#include "app_topology.h"
#include "sensor_msg_private.h"

using namespace sensor_msg;

// Columns are id, reply decoder, request encoder, poll budget, poll interval in ms and hold-off in
// ms. Rows are found by a linear search on id, so their order is free, but an id listed twice
// would only ever reach its first row.
const LinkMessageCodec SensorMessageCodecTable[SENSOR_MSG_COUNT] = {
    {LINK_MSG_SENSOR_COMMAND, DecodeSensorCommand, EncodeSensorCommand, 2, 0, 100},
    {LINK_MSG_ANALOG_SETUP, nullptr, EncodeAnalogSetup, 0, 0, 1100},
    {LINK_MSG_ANALOG_READ, DecodeAnalogRead, EncodeAnalogRead, 0, 0, 850},
    {LINK_MSG_ELCAL_STATE, DecodeElcalState, nullptr, 0, 0, 250},
    {LINK_MSG_ELCAL_SAVE, DecodeElcalSave, EncodeElcalSave, 3, 250, 0},
    {LINK_MSG_ELCAL_START, nullptr, EncodeElcalStart, 0, 0, 1100},
    {LINK_MSG_ELCAL_POINT, DecodeElcalPoint, EncodeElcalPoint, 0, 0, 0},
    {LINK_MSG_ELCAL_READ, DecodeElcalRead, EncodeElcalRead, 0, 0, 0},
    {LINK_MSG_ELCAL_RESET, nullptr, nullptr, 15, 100, 0},
    {LINK_MSG_MEM_DETECT, DecodeMemDetect, nullptr, 1, 700, 0},
    {LINK_MSG_MEM_WRITE_PAGE, DecodeMemWritePage, EncodeMemWritePage, 1, 120, 0},
    {LINK_MSG_MEM_READ_PAGE, DecodeMemReadPage, EncodeMemReadPage, 1, 60, 0},
    {LINK_MSG_MEM_WRITE_BLOCK, DecodeMemBlock, EncodeMemBlock, 1, 120, 0},
    {LINK_MSG_MEM_READ_BLOCK, DecodeMemBlock, EncodeMemBlock, 1, 60, 0},
    {LINK_MSG_BOARD_CMD_404, DecodeOneByte, nullptr, 0, 0, 0},
    {LINK_MSG_BOARD_CMD_405, DecodeOneByte, nullptr, 0, 0, 0},
    {LINK_MSG_BOARD_IDENTITY, SENSOR_MSG_DecodeIdentity, nullptr, 0, 0, 0},
    {LINK_MSG_BOARD_SET_MODE, nullptr, EncodeSetMode, 0, 0, 0},
    {LINK_MSG_BOARD_CMD_408, DecodeOneByte, nullptr, 0, 0, 0},
    {LINK_MSG_BOARD_EE_READ, DecodeEeRead, EncodeEeRead, 0, 0, 0},
    {LINK_MSG_BOARD_EE_WRITE, DecodeOneByte, EncodeEeWrite, 0, 0, 0},
    {LINK_MSG_BOARD_CMD_411, DecodeOneByte, nullptr, 0, 0, 0},
    {LINK_MSG_BOARD_CMD_412, DecodeOneByte, nullptr, 0, 0, 0},
};

// Data lengths exclude the four header bytes. For example, 101 replies with exactly 32 data bytes,
// so its whole payload is 36, while a 300 reply may carry up to 259 data bytes.
const LinkMessageLength SensorMessageLengthTable[SENSOR_MSG_COUNT] = {
    {LINK_MSG_SENSOR_COMMAND, 258, 259},
    {LINK_MSG_ANALOG_SETUP, 1, 0},
    {LINK_MSG_ANALOG_READ, 4, 32},
    {LINK_MSG_ELCAL_STATE, 0, 1},
    {LINK_MSG_ELCAL_SAVE, 25, 1},
    {LINK_MSG_ELCAL_START, 1, 0},
    {LINK_MSG_ELCAL_POINT, 5, 13},
    {LINK_MSG_ELCAL_READ, 1, 92},
    {LINK_MSG_ELCAL_RESET, 0, 0},
    {LINK_MSG_MEM_DETECT, 0, 9},
    {LINK_MSG_MEM_WRITE_PAGE, 34, 3},
    {LINK_MSG_MEM_READ_PAGE, 2, 35},
    {LINK_MSG_MEM_WRITE_BLOCK, 66, 3},
    {LINK_MSG_MEM_READ_BLOCK, 2, 67},
    {LINK_MSG_BOARD_CMD_404, 0, 1},
    {LINK_MSG_BOARD_CMD_405, 0, 1},
    {LINK_MSG_BOARD_IDENTITY, 0, SENSOR_MSG_IDENTITY_REPLY},
    {LINK_MSG_BOARD_SET_MODE, 1, 0},
    {LINK_MSG_BOARD_CMD_408, 0, 1},
    {LINK_MSG_BOARD_EE_READ, 6, 33},
    {LINK_MSG_BOARD_EE_WRITE, 38, 1},
    {LINK_MSG_BOARD_CMD_411, 0, 1},
    {LINK_MSG_BOARD_CMD_412, 0, 1},
};

// One encode/decode pair per LinkKind in kind order 0 to 3; each entry only fixes the kind
// argument passed to the shared Encode or Decode.
const LinkCodecTable SensorMessageFamilyTable = {{
    {.encode = SENSOR_MSG_EncodeCommandRequest, .decode = SENSOR_MSG_DecodeCommandReply},
    {.encode = SENSOR_MSG_EncodeAnalogRequest, .decode = SENSOR_MSG_DecodeAnalogReply},
    {.encode = SENSOR_MSG_EncodeMemoryRequest, .decode = SENSOR_MSG_DecodeMemoryReply},
    {.encode = SENSOR_MSG_EncodeBoardRequest, .decode = SENSOR_MSG_DecodeBoardReply},
}};

namespace {

// Ids of each kind's family.
struct FamilyRange {
    std::uint8_t kind;
    // Inclusive bounds, so the command family 300..300 is a single id.
    std::uint16_t first;
    std::uint16_t last;
};
// Indexed directly by kind, so row i must describe kind i; the assertion below checks this for the
// board row only.
constexpr FamilyRange kFamilies[LINK_KIND_NONE] = {
    {LINK_KIND_COMMAND_SENSOR, 300, 300},
    {LINK_KIND_ANALOG, 100, 107},
    {LINK_KIND_MEMORY_SENSOR, 200, 204},
    {LINK_KIND_BOARD, 404, 412},
};
static_assert(kFamilies[LINK_KIND_BOARD].kind == LINK_KIND_BOARD);

// One transaction memory per channel, reset to ChannelMemory{} by SENSOR_MSG_ResetDecoders and
// reached by the message codecs through Memory.
ChannelMemory g_memory[APP_CHANNEL_CHANNEL_MAX];

bool InFamily(std::uint8_t kind, std::uint16_t id);
bool ExactLengths(std::uint8_t kind);
bool ResolveTarget(std::uint8_t kind, std::uint8_t key, std::uint8_t* target);
LinkEncodedMessage Encode(std::uint8_t kind, std::uint8_t key, std::uint8_t board_port,
                          const LinkJobItem& item, std::uint8_t* message);
std::uint8_t Decode(std::uint8_t kind, std::uint8_t key, std::uint16_t payload_length,
                    const std::uint8_t* payload);

}  // namespace

const LinkMessageCodec* SENSOR_MSG_FindCodec(std::uint16_t id) {
    // Linear scan over the table by the projected id field; returns nullptr when no row matches.
    const auto row = std::ranges::find(SensorMessageCodecTable, id, &LinkMessageCodec::id);
    return row == std::end(SensorMessageCodecTable) ? nullptr : &*row;
}

const LinkMessageLength* SENSOR_MSG_FindLength(std::uint16_t id) {
    const auto row = std::ranges::find(SensorMessageLengthTable, id, &LinkMessageLength::id);
    return row == std::end(SensorMessageLengthTable) ? nullptr : &*row;
}

LinkEncodedMessage SENSOR_MSG_EncodeCommandRequest(std::uint8_t key, std::uint8_t board_port,
                                                   const LinkJobItem& item, std::uint8_t* message) {
    return Encode(LINK_KIND_COMMAND_SENSOR, key, board_port, item, message);
}

LinkEncodedMessage SENSOR_MSG_EncodeAnalogRequest(std::uint8_t key, std::uint8_t board_port,
                                                  const LinkJobItem& item, std::uint8_t* message) {
    return Encode(LINK_KIND_ANALOG, key, board_port, item, message);
}

LinkEncodedMessage SENSOR_MSG_EncodeMemoryRequest(std::uint8_t key, std::uint8_t board_port,
                                                  const LinkJobItem& item, std::uint8_t* message) {
    return Encode(LINK_KIND_MEMORY_SENSOR, key, board_port, item, message);
}

LinkEncodedMessage SENSOR_MSG_EncodeBoardRequest(std::uint8_t key, std::uint8_t board_port,
                                                 const LinkJobItem& item, std::uint8_t* message) {
    return Encode(LINK_KIND_BOARD, key, board_port, item, message);
}

std::uint8_t SENSOR_MSG_DecodeCommandReply(std::uint8_t key, std::uint16_t payload_length,
                                           const std::uint8_t* payload) {
    return Decode(LINK_KIND_COMMAND_SENSOR, key, payload_length, payload);
}

std::uint8_t SENSOR_MSG_DecodeAnalogReply(std::uint8_t key, std::uint16_t payload_length,
                                          const std::uint8_t* payload) {
    return Decode(LINK_KIND_ANALOG, key, payload_length, payload);
}

std::uint8_t SENSOR_MSG_DecodeMemoryReply(std::uint8_t key, std::uint16_t payload_length,
                                          const std::uint8_t* payload) {
    return Decode(LINK_KIND_MEMORY_SENSOR, key, payload_length, payload);
}

std::uint8_t SENSOR_MSG_DecodeBoardReply(std::uint8_t key, std::uint16_t payload_length,
                                         const std::uint8_t* payload) {
    return Decode(LINK_KIND_BOARD, key, payload_length, payload);
}

void SENSOR_MSG_ResetDecoders() {
    for (ChannelMemory& memory : g_memory) {
        memory = ChannelMemory{};
    }
}

void SENSOR_MSG_GetOneWireId(std::uint8_t channel, std::uint8_t* id) {
    // A null id writes nothing, while an out-of-range channel still fills id with kOneWireIdSize
    // zero bytes.
    if (id == nullptr) {
        return;
    }
    const ChannelMemory* memory = Memory(channel);
    if (memory == nullptr) {
        std::memset(id, 0, kOneWireIdSize);
        return;
    }
    std::memcpy(id, memory->one_wire_id, kOneWireIdSize);
}

namespace sensor_msg {

ChannelMemory* Memory(std::uint8_t channel) {
    // Channels at or above APP_CHANNEL_CHANNEL_MAX have no memory, so every caller must test for
    // nullptr.
    return channel < APP_CHANNEL_CHANNEL_MAX ? &g_memory[channel] : nullptr;
}

std::uint8_t ChannelOf(std::uint8_t key) {
    // Any channel the position lookup returns beyond the memories is folded into
    // APP_CHANNEL_CHANNEL_NONE, so ResolveTarget rejects it just like a key with no channel.
    const std::uint8_t channel = APP_CHANNEL_GetPositionChannel(key);
    return channel < APP_CHANNEL_CHANNEL_MAX ? channel : APP_CHANNEL_CHANNEL_NONE;
}

// Spends one unit of a retry budget per call. A budget of 2 gives NOT_READY, NOT_READY, then
// FAILED on every later call while it stays 0.
std::uint8_t Retry(std::uint8_t* budget) {
    if (*budget > 0) {
        --*budget;
        return LINK_DECODE_NOT_READY;
    }
    return LINK_DECODE_FAILED;
}

}  // namespace sensor_msg

namespace {

bool InFamily(std::uint8_t kind, std::uint16_t id) {
    // The kind test guards the kFamilies index. For example, kind 3 with id 406 is inside the
    // family, while id 413 is not.
    return kind < LINK_KIND_NONE && id >= kFamilies[kind].first && id <= kFamilies[kind].last;
}

bool ExactLengths(std::uint8_t kind) {
    return kind == LINK_KIND_ANALOG || kind == LINK_KIND_BOARD;
}

// Kinds 0 and 2 work on the key, kind 1 on its channel; all three need a channel whose memory
// exists. Kind 3 works on the endpoint's board (APP_CHANNEL_BOARD_NONE when none).
bool ResolveTarget(std::uint8_t kind, std::uint8_t key, std::uint8_t* target) {
    // The board kind always succeeds: a key without a board still passes APP_CHANNEL_BOARD_NONE as
    // target, leaving the rejection to the message codec.
    if (kind == LINK_KIND_BOARD) {
        *target = APP_CHANNEL_GetMeasPointBoard(key);
        return true;
    }
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE) {
        return false;
    }
    *target = kind == LINK_KIND_ANALOG ? channel : key;
    return true;
}

LinkEncodedMessage Encode(std::uint8_t kind, std::uint8_t key, std::uint8_t board_port,
                          const LinkJobItem& item, std::uint8_t* message) {
    const LinkMessageCodec* codec = SENSOR_MSG_FindCodec(item.message_id);
    const LinkMessageLength* lengths = SENSOR_MSG_FindLength(item.message_id);
    std::uint8_t target = 0;
    // All checks run before the header is written, so a rejected item leaves message untouched and
    // returns an empty LinkEncodedMessage.
    if (message == nullptr || !InFamily(kind, item.message_id) || codec == nullptr ||
        lengths == nullptr || !ResolveTarget(kind, key, &target)) {
        return {};
    }
    message[0] = board_port;
    // The id is written big-endian, so 406 becomes 0x01 0x96; byte 3 is the status, always 0 in a
    // request.
    message[1] = static_cast<std::uint8_t>(item.message_id >> 8);
    message[2] = static_cast<std::uint8_t>(item.message_id);
    message[3] = 0;
    std::uint16_t counted = 0;
    if (codec->encode != nullptr) {
        // The encoder is given all buffer space left after the header, not the table length, which
        // is why the table check follows.
        const std::uint16_t written = codec->encode(target, item, message + SENSOR_MSG_HEADER_SIZE,
                                                    APP_LINK_MESSAGE_MAX - SENSOR_MSG_HEADER_SIZE);
        // Analog and board encoders must hit the table length exactly, otherwise no data is
        // counted and the header alone goes out. Command and memory encoders that write nothing,
        // or more than the maximum, abandon the request entirely.
        if (ExactLengths(kind)) {
            counted = written == lengths->request_length ? written : 0;
        } else if (written == 0 || written > lengths->request_length) {
            return {};  // no request could be built: nothing is sent
        } else {
            counted = written;
        }
    }
    // Table milliseconds become 20 ms ticks, truncated: an 850 ms poll interval gives 42 ticks,
    // and 1100 ms gives 55.
    LinkEncodedMessage built{
        .length = static_cast<std::uint16_t>(SENSOR_MSG_HEADER_SIZE + counted),
        .poll_budget = codec->poll_budget,
        .poll_interval = static_cast<std::uint16_t>(codec->poll_interval_ms / SENSOR_MSG_TICK_MS),
        .hold_off = static_cast<std::uint16_t>(codec->hold_off_ms / SENSOR_MSG_TICK_MS),
    };
    // Two kinds then replace the table timing: the command sensor gets all of it from
    // CommandTiming using the item's argument, and memory messages get only the hold-off from
    // MemoryHoldOffMs.
    if (kind == LINK_KIND_COMMAND_SENSOR) {
        CommandTiming(key, item.argument, &built);
    } else if (kind == LINK_KIND_MEMORY_SENSOR) {
        built.hold_off =
            static_cast<std::uint16_t>(MemoryHoldOffMs(key, item) / SENSOR_MSG_TICK_MS);
    }
    return built;
}

std::uint8_t Decode(std::uint8_t kind, std::uint8_t key, std::uint16_t payload_length,
                    const std::uint8_t* payload) {
    // The header-size check must come first, since the id is read from payload bytes 1 and 2.
    if (payload == nullptr || payload_length < SENSOR_MSG_HEADER_SIZE) {
        return LINK_DECODE_FAILED;
    }
    const auto id = static_cast<std::uint16_t>(payload[1] << 8 | payload[2]);
    const LinkMessageCodec* codec = SENSOR_MSG_FindCodec(id);
    const LinkMessageLength* lengths = SENSOR_MSG_FindLength(id);
    // Byte 3 is the board's status; any nonzero value rejects the reply before its data is
    // examined.
    if (!InFamily(kind, id) || codec == nullptr || lengths == nullptr || payload[3] != 0) {
        return LINK_DECODE_FAILED;
    }
    // This cannot underflow, because payload_length was already checked to be at least the header
    // size.
    const std::size_t data_size = payload_length - SENSOR_MSG_HEADER_SIZE;
    const bool exact = ExactLengths(kind);
    if (exact ? data_size != lengths->reply_length : data_size > lengths->reply_length) {
        return LINK_DECODE_FAILED;
    }
    std::uint8_t target = 0;
    if (!ResolveTarget(kind, key, &target)) {
        return LINK_DECODE_FAILED;
    }
    // Without a message decoder, a reply that passes the length checks is accepted unread.
    if (codec->decode == nullptr) {
        return LINK_DECODE_ACCEPTED;
    }
    // Preset to ACCEPTED, so a decoder only writes result to report NOT_READY or FAILED.
    std::uint8_t result = LINK_DECODE_ACCEPTED;
    const std::uint16_t consumed =
        codec->decode(target, payload + SENSOR_MSG_HEADER_SIZE, data_size, &result);
    // Consumption is checked even when the decoder reported success, so a decoder that stops short
    // on a fixed-length message turns the reply into FAILED.
    if (exact ? consumed != lengths->reply_length : consumed > lengths->reply_length) {
        return LINK_DECODE_FAILED;
    }
    return result;
}

}  // namespace

// Message 300 (a command sensor's frame carried through the board) and messages 200-204 (the
// memory-page sensor's one-wire port).
#include <algorithm>
#include <cstring>

#include "app_channel.h"
#include "app_data.h"
#include "sensor_cmd.h"
#include "sensor_id.h"
#include "sensor_mem.h"
#include "sensor_msg_private.h"
#include "sensor_type.h"

namespace {

constexpr std::size_t kLengthBytes = 2;        // 16-bit frame length before a 300 frame
constexpr std::size_t kCommandReplyMax = 259;  // status, length, frame
constexpr std::size_t kReplyHead = 3;          // status and length / status, count, page
// Length of a page reply: the three head bytes plus one page. DecodeMemReadPage reports this many
// bytes whatever arrived.
constexpr std::size_t kPageReply = kReplyHead + SENSOR_MEM_PAGE_SIZE;
// Data item that DecodeMemDetect writes each channel's presence byte to.
constexpr DataItemId kSensorPresent = 0x1010011;

// Poll intervals of message 300 by frame kind, milliseconds.
constexpr std::uint16_t kStartupPollMs = 100;
constexpr std::uint16_t kPeriodicPollMs = 120;
constexpr std::uint16_t kPeriodicPollTdlMs = 200;
constexpr std::uint16_t kJobPollMs = 120;
constexpr std::uint16_t kJobPollTdlMs = 400;
constexpr std::uint16_t kChunkPollMs = 40;  // TDL file chunks
// Poll budget for a TDL chunk step. CommandTiming writes it over the budget already in the built
// message.
constexpr std::uint8_t kChunkPollBudget = 50;
// Request step (the low 16 argument bits) that marks a TDL job frame as a file chunk.
constexpr std::uint16_t kChunkStep = 95;

std::uint8_t DetectedType(std::uint8_t channel);
std::uint16_t WritePageHoldOffMs(std::uint8_t sensor_type);

}  // namespace

namespace sensor_msg {

// {length N, N frame bytes}. The first transmission arms the retry budgets and remembers the
// request word that the reply is routed with.
std::uint16_t EncodeSensorCommand(std::uint8_t key, const LinkJobItem& item, std::uint8_t* data,
                                  std::size_t data_size) {
    // ChannelOf may find no channel, and Memory gives null for any channel above 1. For such a key
    // the encoder returns 0 and nothing is sent.
    const std::uint8_t channel = ChannelOf(key);
    ChannelMemory* memory = Memory(channel);
    if (memory == nullptr || data_size <= kLengthBytes) {
        return 0;
    }
    // Only the first transmission (repeat 0) loads the budgets and the argument. Repeats keep the
    // remaining budgets, so retries count down across the whole item.
    if (item.repeat == 0) {
        memory->command_retries = item.retry_budget;
        // With a budget of 1, a refused route is retried once, then fails.
        memory->route_retries = 1;
        // DecodeSensorCommand routes the reply with this saved word, not with the argument of a
        // later item.
        memory->command_argument = item.argument;
    }
    const SensorRecord* record = APP_CHANNEL_GetPositionRecord(key);
    // Argument layout: bits 24-31 hold the frame kind, bits 16-23 the command argument and bits
    // 0-15 the request step. For example, 0x02050017 gives kind 2, argument 5 and step 23.
    const SensorCommandContext context{
        .sensor_type = record != nullptr ? record->sensor_type : 0U,
        .argument = item.argument >> 16 & 0xFF,
        .step = item.argument & 0xFFFF,
    };
    // The context is set before the frame is built, so build functions that call
    // SENSOR_CMD_GetContext see this item's step.
    SENSOR_CMD_SetContext(channel, context);
    const SensorRequestFunction request =
        SENSOR_CMD_GetRequestStep(static_cast<std::uint8_t>(item.argument >> 24),
                                  static_cast<std::uint16_t>(item.argument & 0xFFFF));
    std::uint16_t frame_length = 0;
    // The frame goes after the two length bytes. A build failure or an empty frame sends nothing.
    if (SENSOR_CMD_BuildRequestFrame(channel, request, &frame_length, data + kLengthBytes,
                                     data_size - kLengthBytes) == 0 ||
        frame_length == 0) {
        return 0;
    }
    // The length is big-endian: a 300-byte frame gives 0x01 0x2C, and the function returns 302.
    data[0] = static_cast<std::uint8_t>(frame_length >> 8);
    data[1] = static_cast<std::uint8_t>(frame_length);
    return static_cast<std::uint16_t>(frame_length + kLengthBytes);
}

// {status, then on status 0 length L and L frame bytes}. L comes from the board: a length that
// runs past the bytes received rejects the reply.
std::uint16_t DecodeSensorCommand(std::uint8_t key, const std::uint8_t* data, std::size_t data_size,
                                  std::uint8_t* result) {
    const std::uint8_t channel = ChannelOf(key);
    ChannelMemory* memory = Memory(channel);
    if (memory == nullptr || data_size < 1) {
        *result = LINK_DECODE_FAILED;
        return 0;
    }
    // A nonzero status means the sensor did not answer. The retry budget decides between not-ready
    // and failed, and three bytes are consumed.
    if (data[0] != 0) {
        *result = Retry(&memory->command_retries);
        return kReplyHead;
    }
    if (data_size < kReplyHead) {
        *result = LINK_DECODE_FAILED;
        return kReplyHead;
    }
    // Big-endian length from bytes 1 and 2. For example, 0x00 0x10 means 16 frame bytes, so 19
    // bytes are consumed in total.
    const std::size_t length = static_cast<std::size_t>(data[1] << 8 | data[2]);
    if (kReplyHead + length > data_size) {
        *result = LINK_DECODE_FAILED;
        return kReplyHead;
    }
    // The router may re-frame the reply in place.
    std::uint8_t frame[kCommandReplyMax];
    std::copy_n(data + kReplyHead, length, frame);
    // A refused route spends the single route retry. The full reply length is consumed either way.
    if (SENSOR_ID_RouteReply(channel, key, memory->command_argument, length, frame) == 0) {
        *result = Retry(&memory->route_retries);
    }
    return static_cast<std::uint16_t>(kReplyHead + length);
}

// The poll interval depends on the frame kind and is longer for a TDL sensor; an unknown kind gets
// 0. Only the TDL chunk step also changes the budget and hold-off. The conversion to ticks is
// integer division, so any remainder is dropped.
void CommandTiming(std::uint8_t key, std::uint32_t argument, LinkEncodedMessage* built) {
    const bool tdl = DetectedType(ChannelOf(key)) == SENSOR_TYPE_TDL;
    std::uint16_t interval_ms = 0;
    switch (argument >> 24) {
        case SENSOR_FRAME_KIND_STARTUP:
            interval_ms = kStartupPollMs;
            break;
        case SENSOR_FRAME_KIND_PERIODIC:
            interval_ms = tdl ? kPeriodicPollTdlMs : kPeriodicPollMs;
            break;
        case SENSOR_FRAME_KIND_JOB:
            interval_ms = tdl ? kJobPollTdlMs : kJobPollMs;
            if (tdl && (argument & 0xFFFF) == kChunkStep) {
                interval_ms = kChunkPollMs;
                built->poll_budget = kChunkPollBudget;
                built->hold_off = 0;
            }
            break;
        default:
            break;
    }
    built->poll_interval = static_cast<std::uint16_t>(interval_ms / SENSOR_MSG_TICK_MS);
}

// {status, 8-byte identifier}: a sensor is present when it answered with a nonzero first byte.
std::uint16_t DecodeMemDetect(std::uint8_t key, const std::uint8_t* data, std::size_t data_size,
                              std::uint8_t* result) {
    const std::uint8_t channel = ChannelOf(key);
    ChannelMemory* memory = Memory(channel);
    // The identifier is saved whenever the reply is long enough, even when the status is nonzero.
    const bool complete = memory != nullptr && data_size >= 1 + kOneWireIdSize;
    if (complete) {
        std::memcpy(memory->one_wire_id, data + 1, kOneWireIdSize);
    }
    // Presence needs a complete reply, status byte 0 and a nonzero first identifier byte.
    const std::uint8_t present = complete && data[0] == 0 && data[1] != 0 ? 1 : 0;
    // The byte is written for every reply, so a failed detect also records the sensor as absent.
    APP_DATA_Set(kSensorPresent, channel, &present, sizeof present);
    *result = present != 0 ? LINK_DECODE_ACCEPTED : LINK_DECODE_FAILED;
    // Consumes the status and identifier, or fewer bytes when the reply is shorter.
    return static_cast<std::uint16_t>(std::min<std::size_t>(data_size, 1 + kOneWireIdSize));
}

// {count 1, page, 32 page bytes} from the page cache; a page that is not held sends nothing.
std::uint16_t EncodeMemWritePage(std::uint8_t key, const LinkJobItem& item, std::uint8_t* data,
                                 std::size_t data_size) {
    const std::uint8_t channel = ChannelOf(key);
    ChannelMemory* memory = Memory(channel);
    // Page numbers above 255 do not fit the one-byte page field, so nothing is sent.
    if (memory == nullptr || data_size < 2 + SENSOR_MEM_PAGE_SIZE || item.argument > 0xFF) {
        return 0;
    }
    if (item.repeat == 0) {
        memory->memory_retries = item.retry_budget;
    }
    data[0] = 1;
    data[1] = static_cast<std::uint8_t>(item.argument);
    // The cached page is loaded straight into the request after the count and page bytes. If the
    // cache does not hold it, the message is dropped.
    if (SENSOR_MEM_LoadPage(channel, data[1], data + 2, SENSOR_MEM_PAGE_SIZE) == 0) {
        return 0;
    }
    return static_cast<std::uint16_t>(2 + SENSOR_MEM_PAGE_SIZE);
}

// {status, count, page}: the page written is clean again.
std::uint16_t DecodeMemWritePage(std::uint8_t key, const std::uint8_t* data, std::size_t data_size,
                                 std::uint8_t* result) {
    const std::uint8_t channel = ChannelOf(key);
    ChannelMemory* memory = Memory(channel);
    if (memory == nullptr || data_size < 1) {
        *result = LINK_DECODE_FAILED;
    } else if (data[0] != 0) {
        *result = Retry(&memory->memory_retries);
    } else if (data_size < kReplyHead) {
        *result = LINK_DECODE_FAILED;
    } else {
        // The page cleared is the one byte 2 of the reply names, taken from the reply rather than
        // from the request.
        SENSOR_MEM_ClearDirtyPage(channel, data[2]);
    }
    // The three head bytes are always reported as consumed, whatever the outcome.
    return kReplyHead;
}

std::uint16_t EncodeMemReadPage(std::uint8_t key, const LinkJobItem& item, std::uint8_t* data,
                                std::size_t data_size) {
    ChannelMemory* memory = Memory(ChannelOf(key));
    // Page numbers above 255 do not fit the page byte, so nothing is sent.
    if (memory == nullptr || data_size < 2 || item.argument > 0xFF) {
        return 0;
    }
    if (item.repeat == 0) {
        memory->memory_retries = item.retry_budget;
    }
    data[0] = 1;
    data[1] = static_cast<std::uint8_t>(item.argument);
    return 2;
}

// {status, count, page, 32 bytes}: a held page goes into the cache; others are passed over.
std::uint16_t DecodeMemReadPage(std::uint8_t key, const std::uint8_t* data, std::size_t data_size,
                                std::uint8_t* result) {
    const std::uint8_t channel = ChannelOf(key);
    ChannelMemory* memory = Memory(channel);
    if (memory == nullptr || data_size < 1) {
        *result = LINK_DECODE_FAILED;
    } else if (data[0] != 0) {
        *result = Retry(&memory->memory_retries);
    } else if (data_size < kPageReply) {
        *result = LINK_DECODE_FAILED;
    } else {
        // Byte 2 of the reply, the page number, selects where in the cache the 32 bytes go.
        SENSOR_MEM_StorePage(channel, data[2], data + kReplyHead, SENSOR_MEM_PAGE_SIZE);
    }
    return kPageReply;
}

// 203 and 204 request the data block of the argument's index.
std::uint16_t EncodeMemBlock(std::uint8_t key, const LinkJobItem& item, std::uint8_t* data,
                             std::size_t data_size) {
    ChannelMemory* memory = Memory(ChannelOf(key));
    if (memory == nullptr) {
        return 0;
    }
    if (item.repeat == 0) {
        memory->memory_retries = item.retry_budget;
        // The index is saved on the first transmission, so DecodeMemBlock decodes the reply
        // against the block that item started.
        memory->block_index = item.argument;
    }
    std::uint16_t offset = 0;
    // SENSOR_MEM_EncodeDataBlock writes the request and sets offset to its length, which becomes
    // the return value.
    if (SENSOR_MEM_EncodeDataBlock(item.argument, key, data, data_size, &offset) == 0) {
        return 0;
    }
    return offset;
}

// {status, the remembered block}; a block that does not decode takes the retry rule.
std::uint16_t DecodeMemBlock(std::uint8_t key, const std::uint8_t* data, std::size_t data_size,
                             std::uint8_t* result) {
    ChannelMemory* memory = Memory(ChannelOf(key));
    if (memory == nullptr || data_size < 1) {
        *result = LINK_DECODE_FAILED;
        return 0;
    }
    // Decoding starts after the status byte. When the status is nonzero the decoder is skipped and
    // 1 byte is reported.
    std::uint16_t offset = 1;
    if (data[0] != 0 ||
        SENSOR_MEM_DecodeDataBlock(memory->block_index, key, data, data_size, &offset) == 0) {
        *result = Retry(&memory->memory_retries);
    }
    return offset;
}

// The write hold-off depends on the detected sensor type. Reading page 13, 16 or 64 or block 1
// waits 900 ms; every other case gets 0.
std::uint16_t MemoryHoldOffMs(std::uint8_t key, const LinkJobItem& item) {
    constexpr std::uint16_t kSlowPageMs = 900;
    switch (item.message_id) {
        case LINK_MSG_MEM_WRITE_PAGE:
            return WritePageHoldOffMs(DetectedType(ChannelOf(key)));
        case LINK_MSG_MEM_READ_PAGE:
            return item.argument == 13 || item.argument == 16 || item.argument == 64 ? kSlowPageMs
                                                                                     : 0;
        case LINK_MSG_MEM_READ_BLOCK:
            return item.argument == 1 ? kSlowPageMs : 0;
        default:
            return 0;
    }
}

}  // namespace sensor_msg

namespace {

// A channel without a runtime record counts as type 0.
std::uint8_t DetectedType(std::uint8_t channel) {
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    return runtime != nullptr ? runtime->detected_type : 0;
}

// How long a sensor of the type needs to store a written page.
std::uint16_t WritePageHoldOffMs(std::uint8_t sensor_type) {
    switch (sensor_type) {
        case SENSOR_TYPE_PH_ORP:
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
        case SENSOR_TYPE_PH_PNA:
        case SENSOR_TYPE_CO2:
            return 409;
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O3:
        case SENSOR_TYPE_O2_GAS_PPM:
            return 2020;
        case SENSOR_TYPE_UNSUPPORTED:
            return 180;
        default:
            return 130;
    }
}

}  // namespace

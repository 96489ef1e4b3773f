// What the board-message codecs (sensor_msg*.cpp) share: the message functions that the codec
// table names and the per-channel transaction memory. Application task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sensor_msg.h"

namespace sensor_msg {

inline constexpr std::size_t kOneWireIdSize = 8;

// Transaction memory of one channel (0 or 1).
struct ChannelMemory {
    std::uint8_t command_retries;  // 300: sensor did not answer
    std::uint8_t route_retries;    // 300: the reply was refused
    std::uint32_t command_argument;
    std::uint8_t memory_retries;  // 200-204
    std::uint32_t block_index;    // 203/204
    std::uint8_t one_wire_id[kOneWireIdSize];
    float raw_value_1;  // 101
};

// The memory of channel; none above 1.
ChannelMemory* Memory(std::uint8_t channel);
// Channel of the ChannelRecord with key; APP_CHANNEL_CHANNEL_NONE when none.
std::uint8_t ChannelOf(std::uint8_t key);
// The retry rule of a sensor that did not answer: LINK_DECODE_NOT_READY while budget lasts
// (spending one), else LINK_DECODE_FAILED.
std::uint8_t Retry(std::uint8_t* budget);

// Kind 0 (target: position key).
std::uint16_t EncodeSensorCommand(std::uint8_t key, const LinkJobItem& item, std::uint8_t* data,
                                  std::size_t data_size);
std::uint16_t DecodeSensorCommand(std::uint8_t key, const std::uint8_t* data, std::size_t data_size,
                                  std::uint8_t* result);
// Poll interval (ticks) of a 300 item and the poll budget and hold-off it changes.
void CommandTiming(std::uint8_t key, std::uint32_t argument, LinkEncodedMessage* built);

// Kind 1 (target: channel).
std::uint16_t EncodeAnalogSetup(std::uint8_t channel, const LinkJobItem& item, std::uint8_t* data,
                                std::size_t data_size);
std::uint16_t EncodeAnalogRead(std::uint8_t channel, const LinkJobItem& item, std::uint8_t* data,
                               std::size_t data_size);
std::uint16_t DecodeAnalogRead(std::uint8_t channel, const std::uint8_t* data,
                               std::size_t data_size, std::uint8_t* result);
std::uint16_t DecodeElcalState(std::uint8_t channel, const std::uint8_t* data,
                               std::size_t data_size, std::uint8_t* result);
std::uint16_t DecodeElcalSave(std::uint8_t channel, const std::uint8_t* data, std::size_t data_size,
                              std::uint8_t* result);
std::uint16_t EncodeElcalSave(std::uint8_t channel, const LinkJobItem& item, std::uint8_t* data,
                              std::size_t data_size);
std::uint16_t EncodeElcalStart(std::uint8_t channel, const LinkJobItem& item, std::uint8_t* data,
                               std::size_t data_size);
std::uint16_t EncodeElcalPoint(std::uint8_t channel, const LinkJobItem& item, std::uint8_t* data,
                               std::size_t data_size);
std::uint16_t DecodeElcalPoint(std::uint8_t channel, const std::uint8_t* data,
                               std::size_t data_size, std::uint8_t* result);
std::uint16_t EncodeElcalRead(std::uint8_t channel, const LinkJobItem& item, std::uint8_t* data,
                              std::size_t data_size);
std::uint16_t DecodeElcalRead(std::uint8_t channel, const std::uint8_t* data, std::size_t data_size,
                              std::uint8_t* result);

// Kind 2 (target: position key).
std::uint16_t DecodeMemDetect(std::uint8_t key, const std::uint8_t* data, std::size_t data_size,
                              std::uint8_t* result);
std::uint16_t EncodeMemWritePage(std::uint8_t key, const LinkJobItem& item, std::uint8_t* data,
                                 std::size_t data_size);
std::uint16_t DecodeMemWritePage(std::uint8_t key, const std::uint8_t* data, std::size_t data_size,
                                 std::uint8_t* result);
std::uint16_t EncodeMemReadPage(std::uint8_t key, const LinkJobItem& item, std::uint8_t* data,
                                std::size_t data_size);
std::uint16_t DecodeMemReadPage(std::uint8_t key, const std::uint8_t* data, std::size_t data_size,
                                std::uint8_t* result);
std::uint16_t EncodeMemBlock(std::uint8_t key, const LinkJobItem& item, std::uint8_t* data,
                             std::size_t data_size);
std::uint16_t DecodeMemBlock(std::uint8_t key, const std::uint8_t* data, std::size_t data_size,
                             std::uint8_t* result);
// Hold-off of a memory message in milliseconds.
std::uint16_t MemoryHoldOffMs(std::uint8_t key, const LinkJobItem& item);

// Kind 3 (target: board index).
std::uint16_t DecodeOneByte(std::uint8_t board, const std::uint8_t* data, std::size_t data_size,
                            std::uint8_t* result);
std::uint16_t EncodeSetMode(std::uint8_t board, const LinkJobItem& item, std::uint8_t* data,
                            std::size_t data_size);
std::uint16_t EncodeEeRead(std::uint8_t board, const LinkJobItem& item, std::uint8_t* data,
                           std::size_t data_size);
std::uint16_t DecodeEeRead(std::uint8_t board, const std::uint8_t* data, std::size_t data_size,
                           std::uint8_t* result);
std::uint16_t EncodeEeWrite(std::uint8_t board, const LinkJobItem& item, std::uint8_t* data,
                            std::size_t data_size);

}  // namespace sensor_msg

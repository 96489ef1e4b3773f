// Command groups of the sensor board: the class maps that route a request's class byte to a group,
// the per-group command tables and the group dispatchers that check lengths and write the answer
// header. Everything here runs on the worker thread (or a test's thread); nothing keeps state.
//
// Request payload: class byte, command number (16-bit big-endian), one unused byte, data.
// Answer payload of a read: class byte, command number (16-bit big-endian), status byte, data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::uint8_t SLAVE_STATUS_OK = 0;               // the command exists; data follow
inline constexpr std::uint8_t SLAVE_STATUS_UNKNOWN_CLASS = 1;    // class not in the class map
inline constexpr std::uint8_t SLAVE_STATUS_UNKNOWN_COMMAND = 2;  // command not in the group

inline constexpr std::size_t SLAVE_HEADER_SIZE = 4;
// Request payload buffer (what fits a 312-byte receive buffer) and answer buffer.
inline constexpr std::size_t SLAVE_REQUEST_SIZE = 301;
inline constexpr std::size_t SLAVE_ANSWER_SIZE = 301;

enum SlaveGroup : std::uint8_t {
    SLAVE_GROUP_BOARD = 0,
    SLAVE_GROUP_ANALOG = 1,
    SLAVE_GROUP_ONEWIRE = 2,
    SLAVE_GROUP_PASS = 3,
    SLAVE_GROUP_COUNT = 4,
    SLAVE_GROUP_NONE = 0xFF,
};

// How a group judges the request length (against 4 + expected write length) and a handler's
// result length (against the expected length).
enum class SlaveLengthRule : std::uint8_t { kExact, kAtMost };

// Write part of a command: data are the request bytes behind the 4-byte header. Sets *done to 0
// while the command's work is still pending (busy), leaves it at 1 otherwise. Result: the number
// of data bytes it consumed. context is the one given to the board.
using SlaveWriteHandler = std::uint16_t (*)(void* context, std::uint8_t device_class,
                                            std::span<const std::uint8_t> data, std::uint8_t* done);
// Read part: packed carries the again flag in bits 0-7 and the command number in bits 16-31; out
// is the answer space behind the header. *done as for the write part. Result: bytes written.
using SlaveReadHandler = std::uint16_t (*)(void* context, std::uint8_t device_class,
                                           std::uint32_t packed, std::span<std::uint8_t> out,
                                           std::uint8_t* done);

// One command of a group; rows are indexed by command - first command of the group.
struct SlaveCommandEntry {
    std::uint16_t command;
    SlaveWriteHandler write;  // null: the command has no write part
    SlaveReadHandler read;    // null: the read answers the header alone
    std::uint16_t write_length;
    std::uint16_t read_length;
};

struct SlaveCommandGroup {
    SlaveGroup id;
    std::uint16_t first;
    std::uint16_t last;
    SlaveLengthRule rule;
    std::span<const SlaveCommandEntry> entries;  // last - first + 1 rows
};

// The four groups a board serves, indexed by SlaveGroup.
using SlaveCommandSet = std::array<const SlaveCommandGroup*, SLAVE_GROUP_COUNT>;

struct SlaveClassMap {
    std::uint8_t count;
    std::array<SlaveGroup, 10> groups;  // group of class 0, 1, ...
};

inline constexpr std::uint32_t SLAVE_CLASS_MAP_COUNT = 3;
inline constexpr std::uint32_t SLAVE_CLASS_MAP_USED = 2;

extern const std::array<SlaveClassMap, SLAVE_CLASS_MAP_COUNT> SlaveClassTable;

// The board's own command set: every command of the four groups with its expected lengths;
// commands whose handlers are not in yet have none. Board commands take a SlaveData as context.
const SlaveCommandSet& SLAVE_CMD_BoardCommands();

// The group of device_class in class map map_index, or nullptr when the class is at or beyond
// the map's count (or the map does not exist).
const SlaveCommandGroup* SLAVE_CMD_FindGroup(const SlaveCommandSet& commands,
                                             std::uint32_t map_index, std::uint8_t device_class);

// Answer under construction and its sending progress.
struct SlaveAnswer {
    std::array<std::uint8_t, SLAVE_ANSWER_SIZE> bytes{};
    std::uint16_t length = 0;
    std::uint16_t sent = 0;
};

// Group write dispatcher: request holds the whole request payload (header and data). Calls the
// command's write handler when the command is in range, has one and the request length passes the
// group's rule. Result: the done flag (0 busy; 1 also when nothing was called or the handler's
// consumed length fails the rule).
std::uint8_t SLAVE_CMD_GroupWrite(const SlaveCommandGroup& group, void* context,
                                  std::span<const std::uint8_t> request);

// Group read dispatcher: writes the answer header into answer (status OK in range, UNKNOWN_COMMAND
// out of range) and, in range, the read handler's data behind it when it reports done and a
// length that passes the rule. Sets answer.length. Result: the done flag.
std::uint8_t SLAVE_CMD_GroupRead(const SlaveCommandGroup& group, void* context,
                                 std::uint8_t device_class, std::uint16_t command,
                                 std::uint8_t again, SlaveAnswer& answer);

// Writes the 4-byte header {class, command, status} and sets answer.length to 4.
void SLAVE_CMD_WriteHeader(SlaveAnswer& answer, std::uint8_t device_class, std::uint16_t command,
                           std::uint8_t status);

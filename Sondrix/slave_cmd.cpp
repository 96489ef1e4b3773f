/*
 * Routes sensor-board requests to per-group command tables and checks their lengths.
 * SLAVE_CMD_FindGroup turns a class byte into a group through a class map in SlaveClassTable.
 * SLAVE_CMD_GroupWrite takes the command number from the request header, finds its row by offset
 * from the group's first command, and calls the write handler only when the lengths pass the
 * group's rule. SLAVE_CMD_GroupRead writes the answer header first, then lets the read handler
 * fill the data behind it. The tables are constexpr and a static_assert checks at build time that
 * each group's table is dense.
 */
#include "slave_cmd.h"

#include "slave_analog.h"
#include "slave_board.h"
#include "slave_ow.h"
#include "slave_rs.h"

namespace {

// kExact needs equality; kAtMost takes any length up to the expected one, including 0.
bool LengthPasses(SlaveLengthRule rule, std::size_t actual, std::size_t expected) {
    return rule == SlaveLengthRule::kExact ? actual == expected : actual <= expected;
}

const SlaveCommandEntry* FindEntry(const SlaveCommandGroup& group, std::uint16_t command) {
    if (command < group.first || command > group.last) {
        return nullptr;
    }
    // Offset into the dense table: board command 409 with first 404 gives index 5, the WriteWindow
    // row.
    const std::size_t index = command - group.first;
    return index < group.entries.size() ? &group.entries[index] : nullptr;
}

// Expected lengths per command; a "-" of the command list is 0 with no handler for that part.
constexpr SlaveCommandEntry kAnalogCommands[] = {
    {.command = 100, .write = slave_analog::WriteMode, .write_length = 1, .read_length = 0},
    {.command = 101,
     .write = slave_analog::WriteValue,
     .read = slave_analog::ReadValues,
     .write_length = 4,
     .read_length = 32},
    {.command = 102, .read = slave_analog::ReadSaveStatus, .write_length = 0, .read_length = 1},
    {.command = 103,
     .write = slave_analog::WriteCalibrate,
     .read = slave_analog::ReadCalibrate,
     .write_length = 25,
     .read_length = 1},
    {.command = 104, .write = slave_analog::WriteSensorType, .write_length = 1, .read_length = 0},
    {.command = 105,
     .write = slave_analog::WriteSelector,
     .read = slave_analog::ReadSelector,
     .write_length = 5,
     .read_length = 13},
    {.command = 106,
     .write = slave_analog::WriteSetIndex,
     .read = slave_analog::ReadCalibration,
     .write_length = 1,
     .read_length = 92},
    {.command = 107,
     .write = slave_analog::WriteStore,
     .read = slave_analog::ReadStore,
     .write_length = 0,
     .read_length = 0},
};
constexpr SlaveCommandEntry kOneWireCommands[] = {
    {.command = 200,
     .write = slave_ow::WriteDetect,
     .read = slave_ow::ReadDetect,
     .write_length = 0,
     .read_length = 9},
    {.command = 201,
     .write = slave_ow::WritePage,
     .read = slave_ow::ReadPageWritten,
     .write_length = 34,
     .read_length = 3},
    {.command = 202,
     .write = slave_ow::WriteReadPage,
     .read = slave_ow::ReadPage,
     .write_length = 2,
     .read_length = 35},
    {.command = 203,
     .write = slave_ow::WriteCommand,
     .read = slave_ow::ReadCommand,
     .write_length = 66,
     .read_length = 3},
    {.command = 204,
     .write = slave_ow::WriteCommandResponse,
     .read = slave_ow::ReadCommandResponse,
     .write_length = 2,
     .read_length = 67},
};
constexpr SlaveCommandEntry kPassCommands[] = {
    {.command = 300,
     .write = slave_rs::WritePass,
     .read = slave_rs::ReadPass,
     .write_length = 258,
     .read_length = 259},
};
// Rows must stay in command order; 408, 410, 411 and 412 share ReadStatus, and 408 and 412 share
// WriteStatusDone.
constexpr SlaveCommandEntry kBoardCommands[] = {
    {.command = 404, .read = slave_board::ReadPresence, .write_length = 0, .read_length = 1},
    {.command = 405, .read = slave_board::ReadFlag, .write_length = 0, .read_length = 1},
    {.command = 406, .read = slave_board::ReadIdentity, .write_length = 0, .read_length = 79},
    {.command = 407, .write = slave_board::WriteJob, .write_length = 1, .read_length = 0},
    {.command = 408,
     .write = slave_board::WriteStatusDone,
     .read = slave_board::ReadStatus,
     .write_length = 0,
     .read_length = 1},
    {.command = 409,
     .write = slave_board::WriteWindow,
     .read = slave_board::ReadWindow,
     .write_length = 6,
     .read_length = 33},
    {.command = 410,
     .write = slave_board::WriteRaw,
     .read = slave_board::ReadStatus,
     .write_length = 38,
     .read_length = 1},
    {.command = 411,
     .write = slave_board::WriteSave,
     .read = slave_board::ReadStatus,
     .write_length = 0,
     .read_length = 1},
    {.command = 412,
     .write = slave_board::WriteStatusDone,
     .read = slave_board::ReadStatus,
     .write_length = 0,
     .read_length = 1},
};

// first and last must span exactly the table's rows, or TablesMatchRanges fails the build.
constexpr SlaveCommandGroup kBoardGroup{.id = SLAVE_GROUP_BOARD,
                                        .first = 404,
                                        .last = 412,
                                        .rule = SlaveLengthRule::kExact,
                                        .entries = kBoardCommands};
constexpr SlaveCommandGroup kAnalogGroup{.id = SLAVE_GROUP_ANALOG,
                                         .first = 100,
                                         .last = 107,
                                         .rule = SlaveLengthRule::kExact,
                                         .entries = kAnalogCommands};
constexpr SlaveCommandGroup kOneWireGroup{.id = SLAVE_GROUP_ONEWIRE,
                                          .first = 200,
                                          .last = 204,
                                          .rule = SlaveLengthRule::kAtMost,
                                          .entries = kOneWireCommands};
constexpr SlaveCommandGroup kPassGroup{.id = SLAVE_GROUP_PASS,
                                       .first = 300,
                                       .last = 300,
                                       .rule = SlaveLengthRule::kAtMost,
                                       .entries = kPassCommands};

// The order must follow the SlaveGroup values (board 0, analog 1, one-wire 2, pass 3), because
// SLAVE_CMD_FindGroup indexes this array by group id.
constexpr SlaveCommandSet kCommandSet{&kBoardGroup, &kAnalogGroup, &kOneWireGroup, &kPassGroup};

// Holds at build time that each table has one row per number from first to last, in order, so
// FindEntry's offset always lands on the matching row.
constexpr bool TablesMatchRanges() {
    for (const SlaveCommandGroup* group : kCommandSet) {
        if (group->entries.size() != static_cast<std::size_t>(group->last - group->first + 1)) {
            return false;
        }
        for (std::size_t i = 0; i < group->entries.size(); ++i) {
            if (group->entries[i].command != group->first + i) {
                return false;
            }
        }
    }
    return true;
}
static_assert(TablesMatchRanges());

constexpr SlaveGroup N = SLAVE_GROUP_NONE;

}  // namespace

// Map 0 has no classes, so every lookup in it fails; map 1 routes class 0 to the board group; map
// 2 routes classes 0-3 to the four groups in enum order. Slots at or past count are never
// consulted.
const std::array<SlaveClassMap, SLAVE_CLASS_MAP_COUNT> SlaveClassTable{{
    {.count = 0, .groups = {N, N, N, N, N, N, N, N, N, N}},
    {.count = 1, .groups = {SLAVE_GROUP_BOARD, N, N, N, N, N, N, N, N, N}},
    {.count = 4,
     .groups = {SLAVE_GROUP_BOARD, SLAVE_GROUP_ANALOG, SLAVE_GROUP_ONEWIRE, SLAVE_GROUP_PASS, N, N,
                N, N, N, N}},
}};

const SlaveCommandSet& SLAVE_CMD_BoardCommands() {
    return kCommandSet;
}

const SlaveCommandGroup* SLAVE_CMD_FindGroup(const SlaveCommandSet& commands,
                                             std::uint32_t map_index, std::uint8_t device_class) {
    if (map_index >= SlaveClassTable.size()) {
        return nullptr;
    }
    const SlaveClassMap& map = SlaveClassTable[map_index];
    // Example: map 1 has count 1, so class 1 gives nullptr even though slot 1 exists.
    if (device_class >= map.count || device_class >= map.groups.size()) {
        return nullptr;
    }
    const SlaveGroup group = map.groups[device_class];
    // An empty slot holds SLAVE_GROUP_NONE (0xFF), which fails this check.
    return group < SLAVE_GROUP_COUNT ? commands[group] : nullptr;
}

std::uint8_t SLAVE_CMD_GroupWrite(const SlaveCommandGroup& group, void* context,
                                  std::span<const std::uint8_t> request) {
    // Too short to carry a command: reported as done with no handler called.
    if (request.size() < SLAVE_HEADER_SIZE) {
        return 1;
    }
    // Big-endian: bytes 0x00 0x68 give command 104. Byte 0 is the class passed to the handler;
    // byte 3 is skipped.
    const auto command = static_cast<std::uint16_t>(request[1] << 8 | request[2]);
    const SlaveCommandEntry* entry = FindEntry(group, command);
    // The request length includes the 4-byte header. Example: analog 104 (exact) needs exactly 5
    // bytes, while one-wire 201 (at most) accepts any request up to 38.
    if (entry == nullptr || entry->write == nullptr ||
        !LengthPasses(group.rule, request.size(), SLAVE_HEADER_SIZE + entry->write_length)) {
        return 1;
    }
    // Preset to 1, so a handler that leaves it alone reports finished.
    std::uint8_t done = 1;
    const std::uint16_t consumed =
        entry->write(context, request[0], request.subspan(SLAVE_HEADER_SIZE), &done);
    // The consumed length is judged without the header. A failure returns 1 even when the handler
    // set done to 0.
    if (!LengthPasses(group.rule, consumed, entry->write_length)) {
        return 1;
    }
    return done;
}

std::uint8_t SLAVE_CMD_GroupRead(const SlaveCommandGroup& group, void* context,
                                 std::uint8_t device_class, std::uint16_t command,
                                 std::uint8_t again, SlaveAnswer& answer) {
    // An out-of-range command still gets a 4-byte answer, with status UNKNOWN_COMMAND, and counts
    // as done.
    const SlaveCommandEntry* entry = FindEntry(group, command);
    if (entry == nullptr) {
        SLAVE_CMD_WriteHeader(answer, device_class, command, SLAVE_STATUS_UNKNOWN_COMMAND);
        return 1;
    }
    // The header and length 4 are set before the handler runs. That length stands when there is no
    // read part, when the handler is busy, or when its length fails the rule.
    SLAVE_CMD_WriteHeader(answer, device_class, command, SLAVE_STATUS_OK);
    if (entry->read == nullptr) {
        return 1;
    }
    std::uint8_t done = 1;
    // Example: command 202 with again 1 packs to 0x00CA0001.
    const std::uint32_t packed = static_cast<std::uint32_t>(command) << 16 | again;
    // The handler may write into the 297 bytes behind the header.
    const std::span<std::uint8_t> out = std::span(answer.bytes).subspan(SLAVE_HEADER_SIZE);
    const std::uint16_t written = entry->read(context, device_class, packed, out, &done);
    // Data count only when done, within the buffer and passing the rule. Example: board 406 (exact
    // 79) gives answer.length 83.
    if (done == 1 && written <= out.size() &&
        LengthPasses(group.rule, written, entry->read_length)) {
        answer.length = static_cast<std::uint16_t>(SLAVE_HEADER_SIZE + written);
    }
    return done;
}

// Writes the command big-endian in bytes 1-2 and the status in byte 3, and resets length to 4.
// sent is left untouched.
void SLAVE_CMD_WriteHeader(SlaveAnswer& answer, std::uint8_t device_class, std::uint16_t command,
                           std::uint8_t status) {
    answer.bytes[0] = device_class;
    answer.bytes[1] = static_cast<std::uint8_t>(command >> 8);
    answer.bytes[2] = static_cast<std::uint8_t>(command);
    answer.bytes[3] = status;
    answer.length = SLAVE_HEADER_SIZE;
}

// Data dictionary: the process data the firmware's modules exchange, each item addressed by a
// DataItemId and a channel and copied in and out through typed accessors, so that constant tables
// (the sensor memory map, display lines) can name an item without knowing where it lives.
//   DataItemId = block << 24 | type << 16 | index
// Blocks 0, 1, 3 and 4 keep one record per channel (two channels); block 2, the running
// calibration, keeps one record and ignores the channel. Blocks 0-3 hold types 0 float, 1 byte,
// 2 unsigned 16-bit, 3 32-bit and 4 string; block 4 has its own ten types (MEA_ITEM_* below).
// Every index is checked against the room of its area: an item outside it is refused.
// Threads: application task only; no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

using DataItemId = std::uint32_t;

enum DataBlock : std::uint8_t {
    DD_BLOCK_CONFIG = 0,       // working copy of each channel's configuration
    DD_BLOCK_SENSOR = 1,       // values read from and requests for each channel's sensor
    DD_BLOCK_CALCONTEXT = 2,   // the one running calibration
    DD_BLOCK_SENSORINFO = 3,   // sensor information of each channel
    DD_BLOCK_MEASUREMENT = 4,  // results of each channel's four measurement slots
    DD_BLOCK_COUNT = 5,
};

// DD_TYPE of blocks 0-3.
enum DataType : std::uint8_t {
    DD_TYPE_FLOAT = 0,
    DD_TYPE_BYTE = 1,
    DD_TYPE_U16 = 2,
    DD_TYPE_U32 = 3,
    DD_TYPE_STRING = 4,  // only through APP_DATA_SetString / APP_DATA_GetString
};

inline constexpr std::uint8_t DD_CHANNEL_COUNT = 2;
inline constexpr std::uint8_t DD_MEA_SLOT_COUNT = 4;
inline constexpr DataItemId DD_ITEM_ID_LAST = 0x4FFFFFF;  // ids above are refused

constexpr DataItemId APP_DATA_ItemId(std::uint8_t block, std::uint8_t type, std::uint16_t index) {
    return static_cast<DataItemId>(block) << 24 | static_cast<DataItemId>(type) << 16 | index;
}
// A string item: string number string of the string list table.
constexpr DataItemId APP_DATA_StringId(std::uint8_t block, std::uint8_t table,
                                       std::uint8_t string) {
    return APP_DATA_ItemId(block, DD_TYPE_STRING, static_cast<std::uint16_t>(table << 8 | string));
}

// Block 4 items; OR the measurement slot 0-3 into the index (room in brackets).
inline constexpr DataItemId MEA_ITEM_VALUE = 0x4000000;     // float, converted value (10)
inline constexpr DataItemId MEA_ITEM_BYTES = 0x4010000;     // byte, no fixed use (8); 4-7 = text
inline constexpr DataItemId MEA_ITEM_U16 = 0x4020000;       // 16-bit, no fixed use (4)
inline constexpr DataItemId MEA_ITEM_U32 = 0x4030000;       // 32-bit, no fixed use (10)
inline constexpr DataItemId MEA_ITEM_STATUS = 0x4040000;    // byte, MEA_STATUS_* (10)
inline constexpr DataItemId MEA_ITEM_UNIT = 0x4050000;      // 32-bit unit code (20)
inline constexpr DataItemId MEA_ITEM_AVG_MODE = 0x4060000;  // byte, averaging mode 0-5 (4)
inline constexpr DataItemId MEA_ITEM_UNIT_CHANGED = 0x4070000;  // byte, 1 after a change (4)
inline constexpr DataItemId MEA_ITEM_AVG_DEPTH = 0x4080000;     // byte, depth 0-180 (6)
inline constexpr DataItemId MEA_ITEM_UNIT_RESET = 0x4090000;    // 32-bit, 0 after a change (10)

enum MeaStatus : std::uint8_t {
    MEA_STATUS_OK = 0,
    MEA_STATUS_OVER_RANGE = 1,
    MEA_STATUS_UNDER_RANGE = 2,
    MEA_STATUS_INVALID = 3,
};

// Typed accessors of one area: copy width bytes between item index of channel and value
// (value_size bytes, the caller's; at least width). Result 1, or 0 with nothing copied for an
// index outside the area, a channel above 1 (blocks other than 2), a missing value or a
// value_size below width.
using DataSetter = std::uint8_t (*)(std::uint16_t index, std::uint8_t channel, const void* value,
                                    std::size_t value_size);
using DataGetter = std::uint8_t (*)(std::uint16_t index, std::uint8_t channel, void* value,
                                    std::size_t value_size);
struct DataAccessorRow {
    std::uint8_t type;
    std::uint8_t width;   // bytes of one item
    std::uint16_t count;  // items the area holds
    DataSetter set;
    DataGetter get;
};

// The accessor rows of block, indexed by type (types 0-3 for blocks 0-3, 0-9 for block 4); empty
// for a block above 4. The rows are constant and live for the program.
std::span<const DataAccessorRow> APP_DATA_GetAccessors(std::uint8_t block);

// Writes item id of channel from value (value_size bytes, at least the item's width). Result 1,
// or 0 with nothing written for an id above 0x4FFFFFF, a type outside the block's accessors, a
// string item, or a refusal of the accessor.
std::uint8_t APP_DATA_Set(DataItemId id, std::uint8_t channel, const void* value,
                          std::size_t value_size);
// Reads item id of channel into value (value_size bytes, the caller's). Results as APP_DATA_Set;
// a refused read leaves value untouched.
std::uint8_t APP_DATA_Get(DataItemId id, std::uint8_t channel, void* value, std::size_t value_size);

// Typed access by (block, type, index) for code that reads and writes many items of one channel:
// the item's value, or T{} when the accessor refuses; the write's refusal is ignored, as the
// caller's item ids are constants.
template <typename T>
T APP_DATA_GetItem(std::uint8_t block, std::uint8_t type, std::uint16_t index,
                   std::uint8_t channel) {
    T value{};
    APP_DATA_Get(APP_DATA_ItemId(block, type, index), channel, &value, sizeof value);
    return value;
}
template <typename T>
void APP_DATA_SetItem(std::uint8_t block, std::uint8_t type, std::uint16_t index,
                      std::uint8_t channel, T value) {
    APP_DATA_Set(APP_DATA_ItemId(block, type, index), channel, &value, sizeof value);
}

// Length in bytes of string item id (type 4 of blocks 0-3), 0 when there is no such item.
std::size_t APP_DATA_StringLength(DataItemId id);
// Copies text into string item id of channel: characters up to its zero or the string's length;
// a shorter text is followed by one zero, a text of the full length is stored without one. text
// must be zero-terminated or hold at least the string's length. Strings of different lists of a
// block share their area's bytes: the later write wins. Result 1, or 0 with nothing written for
// an id that names no string item, a channel above 1 (blocks other than 2) or no text.
std::uint8_t APP_DATA_SetString(DataItemId id, std::uint8_t channel, const char* text);
// Copies string item id of channel into buffer (buffer_size bytes, the caller's): characters
// until a zero, the string's length or buffer_size - 1, then always a zero. Result: characters
// copied; 0 with buffer untouched for an invalid id or channel or a buffer_size of 0.
std::size_t APP_DATA_GetString(DataItemId id, std::uint8_t channel, char* buffer,
                               std::size_t buffer_size);
// The string area of block for channel (blocks 0-4; block 4's four bytes are its byte items 4-7;
// block 2 ignores the channel); empty for an invalid block or channel.
std::span<char> APP_DATA_GetStringArea(std::uint8_t channel, std::uint8_t block);

// Start-up: every record tagged with its block number and zeroed, except per channel and
// measurement slot 0-3: status invalid, unit changed 1 and unit reset 1.
void APP_DATA_Initialize();
// Forgets what channel's sensor told: block 4 values 0, all status bytes invalid, byte items 0-3,
// 16-bit and no-fixed-use 32-bit items 0 (unit, averaging and unit flags stay); block 1 floats from
// 24, 32-bit items, 16-bit items from 9 and bytes from 24; block 3 floats from 36, 32-bit items,
// 16-bit items from 6 and bytes from 10. Result 1, or 0 for a channel above 1.
std::uint8_t APP_DATA_ClearChannel(std::uint8_t channel);
// Forgets the running calibration: every item of block 2 zero (its tag stays).
void APP_DATA_ClearCalContext();

// Where the fields of the calibration logs live in the data dictionary's sensor-information block,
// per family, and the one store and load of a log entry through these maps: the readers store
// log entries with them and the writers load new entries from them, so both sides always agree.
// The tables are constant data for any thread; the functions run on the application task.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app_data.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_read.h"

namespace sensor_mem_log {

// Where one log field goes: item type and the item index of each entry (strings: table << 8 |
// string); type kNone: not stored.
struct LogItems {
    std::uint8_t type;
    std::uint16_t items[SENSOR_MEM_LOG_MAX_ENTRIES];
};
inline constexpr std::uint8_t kNone = 0xFF;
// Information items of the entries' valid flags, entries 0-6.
inline constexpr std::uint8_t kValidFlagItems[SENSOR_MEM_LOG_MAX_ENTRIES] = {4, 0, 1, 2, 3, 11, 12};

// Float items first, first + step, ... for entries 0-4.
constexpr LogItems Floats(std::uint16_t first, std::uint16_t step) {
    return {
        DD_TYPE_FLOAT,
        {first, static_cast<std::uint16_t>(first + step),
         static_cast<std::uint16_t>(first + 2 * step), static_cast<std::uint16_t>(first + 3 * step),
         static_cast<std::uint16_t>(first + 4 * step)}};
}

// Items of oxygen log fields 0-21; type 15's fields 22, 23 and 24 go to those of 3, 5 and 11.
inline constexpr LogItems kO2LogItems[22] = {
    {DD_TYPE_U16, {0, 7, 11, 15, 19}},
    {DD_TYPE_U16, {1, 8, 12, 16, 20}},
    Floats(38, 15),
    Floats(39, 15),
    Floats(40, 15),
    Floats(41, 15),
    Floats(42, 15),
    Floats(43, 15),
    Floats(44, 15),
    {DD_TYPE_U16, {3, 5, 9, 13, 17}},
    Floats(45, 15),
    Floats(46, 15),
    Floats(47, 15),
    Floats(48, 15),
    Floats(49, 15),
    {DD_TYPE_U16, {4, 6, 10, 14, 18}},
    {DD_TYPE_BYTE, {6, 7, 8, 9, 10}},
    Floats(50, 15),
    Floats(51, 15),
    {DD_TYPE_STRING, {0x401, 0x402, 0x403, 0x404, 0x405}},
    Floats(52, 15),
    {DD_TYPE_U32, {0, 1, 2, 3, 4}},
};
inline constexpr LogItems kCondLogItems[16] = {
    {DD_TYPE_U16, {0, 7, 11, 15, 19}},
    {DD_TYPE_U16, {1, 8, 12, 16, 20}},
    Floats(38, 8),
    Floats(39, 8),
    Floats(40, 8),
    Floats(41, 8),
    Floats(42, 8),
    {DD_TYPE_U16, {3, 5, 9, 13, 17}},
    Floats(43, 8),
    Floats(44, 8),
    Floats(45, 8),
    {DD_TYPE_U16, {4, 6, 10, 14, 18}},
    {DD_TYPE_BYTE, {6, 7, 8, 9, 10}},
    {DD_TYPE_BYTE, {11, 12, 13, 14, 15}},
    {DD_TYPE_STRING, {0x300, 0x301, 0x302, 0x303, 0x304}},
    {DD_TYPE_U32, {0, 1, 2, 3, 4}},
};
inline constexpr LogItems kPhLogItems[28] = {
    {DD_TYPE_U16, {0, 13, 18, 23, 28}},
    {DD_TYPE_U16, {1, 14, 19, 24, 29}},
    Floats(42, 21),
    Floats(43, 21),
    Floats(44, 21),
    {DD_TYPE_U16, {7, 10, 15, 20, 25}},
    Floats(45, 21),
    Floats(46, 21),
    Floats(47, 21),
    {DD_TYPE_U16, {8, 11, 16, 21, 26}},
    Floats(53, 21),
    Floats(54, 21),
    Floats(55, 21),
    {DD_TYPE_U16, {9, 12, 17, 22, 27}},
    Floats(57, 21),
    Floats(56, 21),
    Floats(48, 21),
    Floats(60, 21),
    Floats(61, 21),
    {DD_TYPE_BYTE, {10, 13, 16, 19, 22}},
    {DD_TYPE_BYTE, {11, 14, 17, 20, 23}},
    {DD_TYPE_STRING, {0x100, 0x101, 0x102, 0x103, 0x104}},
    {DD_TYPE_U32, {0, 1, 2, 3, 4}},
    {DD_TYPE_BYTE, {12, 15, 18, 21, 24}},
    Floats(61, 21),
    Floats(59, 21),
    Floats(58, 21),
    Floats(62, 21),
};
// Items of the class-14 log's fields 0-13.
inline constexpr LogItems kO3LogItems[14] = {
    {DD_TYPE_U16, {0, 3, 5, 7, 9}},
    {DD_TYPE_U16, {1, 4, 6, 8, 10}},
    Floats(38, 9),
    Floats(39, 9),
    Floats(40, 9),
    Floats(41, 9),
    Floats(42, 9),
    Floats(43, 9),
    Floats(44, 9),
    Floats(45, 9),
    {DD_TYPE_BYTE, {6, 7, 8, 9, 10}},
    Floats(46, 9),
    {DD_TYPE_STRING, {0x500, 0x501, 0x502, 0x503, 0x504}},
    {DD_TYPE_U32, {0, 1, 2, 3, 4}},
};
// Items of the class-18 log's fields 0-11, entries 0-6.
inline constexpr LogItems kO3BLogItems[12] = {
    {DD_TYPE_U16, {0, 3, 5, 7, 9, 11, 13}},
    {DD_TYPE_U16, {1, 4, 6, 8, 10, 12, 14}},
    {DD_TYPE_FLOAT, {38, 47, 56, 65, 74, 88, 95}},
    {DD_TYPE_FLOAT, {39, 48, 57, 66, 75, 89, 96}},
    {DD_TYPE_FLOAT, {40, 49, 58, 67, 76, 90, 97}},
    {DD_TYPE_FLOAT, {41, 50, 59, 68, 77, 91, 98}},
    {DD_TYPE_FLOAT, {42, 51, 60, 69, 78, 92, 99}},
    {DD_TYPE_BYTE, {6, 7, 8, 9, 10, 13, 14}},
    {DD_TYPE_FLOAT, {46, 55, 64, 73, 82, 93, 100}},
    {DD_TYPE_STRING, {0x500, 0x501, 0x502, 0x503, 0x504, 0x505, 0x506}},
    {DD_TYPE_U32, {0, 1, 2, 3, 4, 5, 6}},
    {DD_TYPE_FLOAT, {83, 84, 85, 86, 87, 94, 101}},
};
// Conductivity log fields stored in the information items multiplied by this factor (the
// readers multiply, the writers divide; invalid values pass unscaled).
inline constexpr float kCondLogScale[16] = {1,    1, 1,    1, 1000, 1, 1000, 1,
                                            1000, 1, 1000, 1, 1,    1, 1,    1};

// Whether a pH sensor of sensor_type reads log field k from its pages: field 27 for type 0 only,
// field 24 in place of 18 for type 14, fields 25 and 26 for type 16 only.
bool PhLogReads(std::uint8_t sensor_type, std::uint8_t k);
// Whether the pH log writers encode and load field k: as PhLogReads, but field 16 for type 0
// only (types 14 and 16 keep it apart, written by the partial update of fields 19 and 16).
bool PhLogWrites(std::uint8_t sensor_type, std::uint8_t k);

// Stores entry e of a log into the information items by its map (fields 0..fields-1) and the
// entry's valid flag (the log-entry rule on date and time). Floats are multiplied by scale[k]
// when the scale list is given and the value is valid; dates and times come from the entry's
// date and time members; a field of type kNone is skipped.
void StoreEntry(std::uint8_t channel, const SensorMemLogEntry& entry, std::uint8_t e,
                const LogItems* items, std::size_t fields, const float* scale);
// Reads field k of entry e from its information items into slot: the inverse of StoreEntry
// (valid floats divided by scale unless it is 1; texts of 8 characters).
void LoadEntryField(std::uint8_t channel, const LogItems& map, std::uint8_t e, std::uint8_t k,
                    SensorMemLogEntry* slot, float scale);

// Row of field k of entry e in a log table of header rows and fields per entry.
template <std::size_t N>
const SensorFieldDescriptor& EntryRow(const std::array<SensorFieldDescriptor, N>& table,
                                      std::size_t header, std::size_t fields, std::uint8_t entry,
                                      std::uint8_t k) {
    return table[header + fields * entry + k];
}

}  // namespace sensor_mem_log

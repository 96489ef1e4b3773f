// Sensor status conditions: a digital sensor reports its state as bit fields in two 16-bit status
// words; the diagnostics, the channel checks and the diagnostic screens name numbered conditions
// over them instead of testing the bits. A condition is a run of bits of the channel's 32-bit
// status word compared with a pattern (StatusConditionTable). The ids 43-46 are zone conditions
// that compare a sensor value with four limits of the sensor (only in APP_COND_FilterWithZones).
//
// An id that no row of the table has holds: the lists of the screens and diagnostics name a few
// such ids, and they count as met.
//
// Threads: application task; the operations only read the data dictionary.
#pragma once

#include <cstdint>

// One row of StatusConditionTable: the condition holds when the bits top, top - 1, ...,
// top - count + 1 of the status word equal the same bits of pattern.
struct StatusConditionRow {
    std::uint32_t id;
    std::uint32_t pattern;
    std::uint8_t top;
    std::uint8_t count;
};
inline constexpr std::uint8_t APP_COND_TABLE_ROWS = 88;  // rows 71-87 are empty
extern const StatusConditionRow StatusConditionTable[APP_COND_TABLE_ROWS];

// Zone condition ids (v = sensor-information float item 38; L38..L41 = sensor float items 38-41):
// 45 v < L38; 43 L38 <= v < L40; 44 L41 < v <= L39; 46 v > L39.
inline constexpr std::uint32_t APP_COND_ZONE_INSIDE_LOW = 43;
inline constexpr std::uint32_t APP_COND_ZONE_INSIDE_HIGH = 44;
inline constexpr std::uint32_t APP_COND_ZONE_BELOW = 45;
inline constexpr std::uint32_t APP_COND_ZONE_ABOVE = 46;

// The channel's (0..1) status word: sensor 16-bit item 8 in bits 16-31, item 7 in bits 0-15 (an
// item 7 of 0x1111 counts as 0). 0 for another channel.
std::uint32_t APP_COND_StatusWord(std::uint8_t channel);
// 1 when condition id holds for status_word, or when no row has the id; else 0. Pure.
std::uint8_t APP_COND_Holds(std::uint32_t status_word, std::uint32_t id);
// 1 when at least one of the count ids holds for channel, else 0 (also for an empty list or none).
std::uint8_t APP_COND_Any(const std::uint32_t* ids, std::uint8_t count, std::uint8_t channel);
// Copies the ids of in (count of them) whose condition holds for channel, in input order, to the
// start of out, at most capacity of them. Returns the number copied; 0 for a missing list.
std::uint8_t APP_COND_Filter(std::uint32_t* out, const std::uint32_t* in, std::uint8_t capacity,
                             std::uint8_t count, std::uint8_t channel);
// As APP_COND_Filter, with the ids 43-46 tested as zone conditions.
// (The diagnostic pages' descriptions call these two APP_DIAG_FilterActiveCodes and
// APP_DIAG_FilterActiveCodesCo2.)
std::uint8_t APP_COND_FilterWithZones(std::uint32_t* out, const std::uint32_t* in,
                                      std::uint8_t capacity, std::uint8_t count,
                                      std::uint8_t channel);

// StatusConditionOps: the operations as the screens reach them, in this order.
using StatusConditionAny = std::uint8_t (*)(const std::uint32_t* ids, std::uint8_t count,
                                            std::uint8_t channel);
using StatusConditionFilter = std::uint8_t (*)(std::uint32_t* out, const std::uint32_t* in,
                                               std::uint8_t capacity, std::uint8_t count,
                                               std::uint8_t channel);
struct StatusConditionOps {
    StatusConditionAny any;
    StatusConditionFilter filter;
    StatusConditionFilter filter_with_zones;
    StatusConditionFilter filter_again;  // the same as filter
};
extern const StatusConditionOps StatusConditionOpsTable;

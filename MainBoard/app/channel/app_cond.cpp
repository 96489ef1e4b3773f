/*
 * Evaluates numbered sensor status conditions for a channel. APP_COND_StatusWord builds a 32-bit
 * word from two 16-bit sensor items. APP_COND_Holds looks an id up in StatusConditionTable and
 * compares a run of that word's bits with the row's pattern. The list operations read the word
 * once per call and test each id against it. APP_COND_FilterWithZones instead sends ids 43-46 to
 * ZoneHolds, which compares a sensor-information float with sensor limit floats. Nothing here
 * keeps state between calls, and StatusConditionOpsTable hands the operations to callers as
 * function pointers.
 */
#include "app_cond.h"

#include "app_data.h"

namespace {

// Item numbers of the two U16 sensor items read by APP_COND_StatusWord.
constexpr std::uint16_t kStatusLowItem = 7;
constexpr std::uint16_t kStatusHighItem = 8;
constexpr std::uint16_t kStatusLowNone = 0x1111;  // a sensor without this status word
constexpr std::uint16_t kZoneValueItem = 38;      // sensor information
// The four limits are read at this index plus 0 to 3. The number matches kZoneValueItem, but the
// limits are read from the sensor block, not from sensor information.
constexpr std::uint16_t kZoneLimitItem = 38;      // sensor floats 38-41

// Declared ahead because APP_COND_FilterWithZones calls ZoneHolds before its definition at the end
// of the file.
float ZoneValue(std::uint8_t channel);
float ZoneLimit(std::uint16_t index, std::uint8_t channel);
bool ZoneHolds(std::uint32_t id, std::uint8_t channel);

}  // namespace

// Rows 71-87 are empty; the search stops at row 0 (id 0) before it reaches them.
const StatusConditionRow StatusConditionTable[APP_COND_TABLE_ROWS] = {
    {.id = 0, .pattern = 0x00000001, .top = 0, .count = 1},
    {.id = 1, .pattern = 0x00010000, .top = 16, .count = 1},
    {.id = 2, .pattern = 0x00040000, .top = 18, .count = 1},
    {.id = 3, .pattern = 0x00100000, .top = 20, .count = 1},
    {.id = 4, .pattern = 0x01000000, .top = 24, .count = 1},
    {.id = 5, .pattern = 0x02000000, .top = 25, .count = 1},
    {.id = 6, .pattern = 0x04000000, .top = 26, .count = 1},
    {.id = 7, .pattern = 0x10000000, .top = 28, .count = 1},
    {.id = 8, .pattern = 0x08000000, .top = 27, .count = 1},
    {.id = 9, .pattern = 0x20000000, .top = 29, .count = 1},
    {.id = 10, .pattern = 0x40000000, .top = 30, .count = 1},
    {.id = 11, .pattern = 0x00040000, .top = 18, .count = 1},
    {.id = 12, .pattern = 0x00080000, .top = 19, .count = 1},
    {.id = 13, .pattern = 0x00100000, .top = 20, .count = 1},
    {.id = 14, .pattern = 0x00200000, .top = 21, .count = 1},
    {.id = 15, .pattern = 0x00000040, .top = 7, .count = 2},
    {.id = 16, .pattern = 0x00000080, .top = 7, .count = 2},
    {.id = 17, .pattern = 0x00000800, .top = 11, .count = 1},
    {.id = 18, .pattern = 0x00000001, .top = 0, .count = 1},
    {.id = 19, .pattern = 0x00000004, .top = 2, .count = 1},
    {.id = 20, .pattern = 0x00000100, .top = 8, .count = 1},
    {.id = 21, .pattern = 0x00000002, .top = 1, .count = 1},
    {.id = 22, .pattern = 0x00000008, .top = 3, .count = 1},
    {.id = 23, .pattern = 0x00000010, .top = 5, .count = 2},
    {.id = 24, .pattern = 0x00000020, .top = 5, .count = 2},
    {.id = 25, .pattern = 0x00000200, .top = 9, .count = 1},
    {.id = 26, .pattern = 0x00000400, .top = 10, .count = 1},
    {.id = 27, .pattern = 0x00000001, .top = 0, .count = 1},
    {.id = 28, .pattern = 0x00000002, .top = 1, .count = 1},
    {.id = 29, .pattern = 0x00000004, .top = 2, .count = 1},
    {.id = 30, .pattern = 0x00000008, .top = 3, .count = 1},
    {.id = 31, .pattern = 0x00000010, .top = 4, .count = 1},
    {.id = 32, .pattern = 0x00000020, .top = 5, .count = 1},
    {.id = 33, .pattern = 0x00000040, .top = 6, .count = 1},
    {.id = 34, .pattern = 0x00000080, .top = 7, .count = 1},
    {.id = 35, .pattern = 0x00000100, .top = 8, .count = 1},
    {.id = 36, .pattern = 0x00000200, .top = 9, .count = 1},
    {.id = 37, .pattern = 0x00040000, .top = 18, .count = 1},
    {.id = 38, .pattern = 0x00100000, .top = 20, .count = 1},
    {.id = 39, .pattern = 0x00200000, .top = 21, .count = 1},
    {.id = 40, .pattern = 0x00400000, .top = 22, .count = 1},
    {.id = 41, .pattern = 0x01000000, .top = 24, .count = 1},
    {.id = 42, .pattern = 0x02000000, .top = 25, .count = 1},
    {.id = 60, .pattern = 0x00000001, .top = 0, .count = 1},
    {.id = 61, .pattern = 0x00000002, .top = 1, .count = 1},
    {.id = 62, .pattern = 0x00000004, .top = 2, .count = 1},
    {.id = 63, .pattern = 0x00000008, .top = 3, .count = 1},
    {.id = 64, .pattern = 0x00000010, .top = 4, .count = 1},
    {.id = 65, .pattern = 0x00000020, .top = 5, .count = 1},
    {.id = 66, .pattern = 0x00000040, .top = 6, .count = 1},
    {.id = 67, .pattern = 0x00000080, .top = 7, .count = 1},
    {.id = 68, .pattern = 0x00000100, .top = 8, .count = 1},
    {.id = 69, .pattern = 0x00000200, .top = 9, .count = 1},
    {.id = 70, .pattern = 0x00000400, .top = 10, .count = 1},
    {.id = 71, .pattern = 0x00000800, .top = 11, .count = 1},
    {.id = 72, .pattern = 0x00001000, .top = 12, .count = 1},
    {.id = 73, .pattern = 0x00002000, .top = 13, .count = 1},
    {.id = 74, .pattern = 0x00004000, .top = 14, .count = 1},
    {.id = 75, .pattern = 0x00008000, .top = 15, .count = 1},
    {.id = 76, .pattern = 0x00010000, .top = 16, .count = 1},
    {.id = 77, .pattern = 0x00020000, .top = 17, .count = 1},
    {.id = 78, .pattern = 0x00040000, .top = 18, .count = 1},
    {.id = 79, .pattern = 0x00080000, .top = 19, .count = 1},
    {.id = 80, .pattern = 0x00100000, .top = 20, .count = 1},
    {.id = 81, .pattern = 0x00200000, .top = 21, .count = 1},
    {.id = 82, .pattern = 0x00400000, .top = 22, .count = 1},
    {.id = 83, .pattern = 0x00800000, .top = 23, .count = 1},
    {.id = 84, .pattern = 0x01000000, .top = 24, .count = 1},
    {.id = 85, .pattern = 0x02000000, .top = 25, .count = 1},
    {.id = 86, .pattern = 0x04000000, .top = 26, .count = 1},
    {.id = 87, .pattern = 0x08000000, .top = 27, .count = 1},
};

// Filled in the field order of StatusConditionOps; filter_again points at the same function as
// filter, so the two entries behave identically.
const StatusConditionOps StatusConditionOpsTable = {
    .any = APP_COND_Any,
    .filter = APP_COND_Filter,
    .filter_with_zones = APP_COND_FilterWithZones,
    .filter_again = APP_COND_Filter,
};

std::uint32_t APP_COND_StatusWord(std::uint8_t channel) {
    std::uint16_t low = 0;
    std::uint16_t high = 0;
    // Both reads must succeed. If either fails, the result is 0. No row of this table holds for 0,
    // because each row's tested bits include a set pattern bit; ids without a row still hold.
    if (APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, kStatusLowItem), channel, &low,
                     sizeof low) == 0 ||
        APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, kStatusHighItem), channel, &high,
                     sizeof high) == 0) {
        return 0;
    }
    // Only the low half is cleared for 0x1111. The conditions on bits 0-15 then see zeros, while
    // the high word is used as read.
    if (low == kStatusLowNone) {
        low = 0;
    }
    // Example: high 0x0004 and low 0x0040 give 0x00040040. Among others, ids 2, 11, 37 and 78 (bit
    // 18) hold, and so do id 15 (bits 7-6 read 01) and ids 33 and 66 (bit 6).
    return static_cast<std::uint32_t>(high) << 16 | low;
}

// Scans every row in order, and the first row whose id matches decides the result.
std::uint8_t APP_COND_Holds(std::uint32_t status_word, std::uint32_t id) {
    for (const StatusConditionRow& row : StatusConditionTable) {
        if (row.id != id) {
            continue;
        }
        // differs has a 1 wherever the word and the pattern disagree. Only bits top down to top -
        // count + 1 are inspected, so the pattern's other bits never matter.
        const std::uint32_t differs = status_word ^ row.pattern;
        // j <= top ends the run at bit 0, so a count above top + 1 cannot cause a negative shift.
        // Example: id 15 (top 7, count 2, pattern 0x40) checks bits 7 and 6 and holds only when
        // they read 0 and 1.
        for (std::uint8_t j = 0; j < row.count && j <= row.top; ++j) {
            if ((differs >> (row.top - j) & 1u) != 0) {
                return 0;
            }
        }
        return 1;
    }
    // Reached only when no row has the id, for instance the zone ids 43-46, which therefore hold
    // here.
    return 1;
}

std::uint8_t APP_COND_Any(const std::uint32_t* ids, std::uint8_t count, std::uint8_t channel) {
    if (ids == nullptr) {
        return 0;
    }
    // The word is read once before the loop, so every id is judged against the same snapshot. The
    // first id that holds ends the search, and a count of 0 gives 0.
    const std::uint32_t word = APP_COND_StatusWord(channel);
    for (std::uint8_t i = 0; i < count; ++i) {
        if (APP_COND_Holds(word, ids[i]) != 0) {
            return 1;
        }
    }
    return 0;
}

std::uint8_t APP_COND_Filter(std::uint32_t* out, const std::uint32_t* in, std::uint8_t capacity,
                             std::uint8_t count, std::uint8_t channel) {
    if (out == nullptr || in == nullptr) {
        return 0;
    }
    const std::uint32_t word = APP_COND_StatusWord(channel);
    std::uint8_t copied = 0;
    // Stops once capacity ids are copied, so a capacity of 0 copies nothing even when ids hold.
    // Because copied never exceeds i, passing the same array as out and in filters it in place.
    for (std::uint8_t i = 0; i < count && copied < capacity; ++i) {
        if (APP_COND_Holds(word, in[i]) != 0) {
            out[copied++] = in[i];
        }
    }
    return copied;
}

std::uint8_t APP_COND_FilterWithZones(std::uint32_t* out, const std::uint32_t* in,
                                      std::uint8_t capacity, std::uint8_t count,
                                      std::uint8_t channel) {
    if (out == nullptr || in == nullptr) {
        return 0;
    }
    const std::uint32_t word = APP_COND_StatusWord(channel);
    std::uint8_t copied = 0;
    for (std::uint8_t i = 0; i < count && copied < capacity; ++i) {
        const std::uint32_t id = in[i];
        // Ids 43-46 have no table row, so APP_COND_Filter always passes them. Here they go to
        // ZoneHolds, which reads the data dictionary again for each such id instead of using word.
        const bool zone = id >= APP_COND_ZONE_INSIDE_LOW && id <= APP_COND_ZONE_ABOVE;
        if (zone ? ZoneHolds(id, channel) : APP_COND_Holds(word, id) != 0) {
            out[copied++] = id;
        }
    }
    return copied;
}

namespace {

// The read's result is not checked: if the read fails, value keeps its 0.0f start value, and that
// value is then compared with the limits.
float ZoneValue(std::uint8_t channel) {
    float value = 0.0f;
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, kZoneValueItem), channel,
                 &value, sizeof value);
    return value;
}

// index is the sensor float item number, and as in ZoneValue an unread item yields 0.0f.
float ZoneLimit(std::uint16_t index, std::uint8_t channel) {
    float value = 0.0f;
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index), channel, &value,
                 sizeof value);
    return value;
}

// Limits: L38 low alarm, L39 high alarm, L40 low warning, L41 high warning.
bool ZoneHolds(std::uint32_t id, std::uint8_t channel) {
    // The value and the alarm limits L38 and L39 are read for every id, while the warning limits
    // are read only in the two inside cases. A NaN value or limit makes each comparison false, so
    // no zone holds. Example: L38 = 2, L40 = 3 and v = 2.5 satisfy INSIDE_LOW.
    const float v = ZoneValue(channel);
    const float l38 = ZoneLimit(kZoneLimitItem, channel);
    const float l39 = ZoneLimit(kZoneLimitItem + 1, channel);
    switch (id) {
        case APP_COND_ZONE_BELOW:
            return v < l38;
        case APP_COND_ZONE_INSIDE_LOW:
            return l38 <= v && v < ZoneLimit(kZoneLimitItem + 2, channel);
        case APP_COND_ZONE_INSIDE_HIGH:
            return ZoneLimit(kZoneLimitItem + 3, channel) < v && v <= l39;
        // Also taken by any id outside 43-46, but APP_COND_FilterWithZones only passes ids from
        // that range.
        default:  // APP_COND_ZONE_ABOVE
            return v > l39;
    }
}

}  // namespace

/*
 * Writes the ozone sensor's parameters, calibration log and page-22 calibration groups, using two
 * layouts. Class 14 uses SensorMapO3Log with 14 fields per entry and kEntries entries; class 18
 * uses SensorMapO3LogB with 12 fields and SENSOR_MAP_O3B_ENTRIES entries. IsClass18 chooses the
 * layout from the sub-kind in the channel's SensorRecord. SENSOR_MEM_NewO3LogEntry fills entry 0's
 * information items, and a rotation then moves the log and writes the hours into row 8. After a
 * class-18 rotation, the calibration group moves on from information 8-bit item 15.
 */
#include "sensor_mem_write.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_data.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_write_private.h"

using namespace sensor_mem_write;

namespace {

constexpr std::uint8_t kO3Fields = 14;
constexpr std::uint8_t kO3BFields = 12;
constexpr std::uint8_t kO3Header = 3;

// Ozone entry cleared by a counter reset; its 8-bit field (field byte_field) is 1.
SensorMemLogEntry ClearedO3Entry(std::uint8_t byte_field) {
    // Callers pass field 10 for class 14 and field 7 for class 18.
    SensorMemLogEntry entry = ClearedEntry();
    entry.integer[byte_field] = 1;
    return entry;
}

bool IsClass18(std::uint8_t channel) {
    // With no record, the channel is treated as class 14.
    const SensorRecord* record = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    return record != nullptr && record->sub_kind == 2;
}

}  // namespace

// ---- ozone -------------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_WriteO3CalGroup(std::uint8_t channel, std::uint8_t group) {
    // A group number out of range writes nothing and returns 0.
    if (group >= SENSOR_MAP_O3B_GROUPS)
        return 0;
    const auto row = [](std::uint8_t g, std::uint8_t field) -> const SensorFieldDescriptor& {
        // The groups follow each other in blocks of four rows; for example group 2, field 1 is row
        // SENSOR_MAP_O3B_FIRST_GROUP_ROW + 9.
        return SensorMapO3LogB[SENSOR_MAP_O3B_FIRST_GROUP_ROW + 4 * g + field];
    };
    // The last group wraps round to group 0.
    const std::uint8_t next = static_cast<std::uint8_t>((group + 1) % SENSOR_MAP_O3B_GROUPS);
    // Field 0 acts as a flag: the current group gets 0 and the next one 1.
    std::uint32_t ok = EncodeInteger(channel, row(group, 0), 0);
    ok &= EncodeInteger(channel, row(next, 0), 1);
    // NaN passes through std::max, std::clamp and std::min unchanged, so EncodeFloat skips it; -3
    // is written as -2.5.
    ok &= EncodeFloat(channel, row(next, 1), std::max(InfoF(57, channel), -2.5f));
    ok &= EncodeFloat(channel, row(next, 2), std::clamp(InfoF(56, channel), -6.25f, 6.25f));
    ok &= EncodeFloat(channel, row(next, 3), std::min(InfoF(85, channel), 4094.0f));
    return ok;
}

// ---- ozone log ---------------------------------------------------------------------------------

std::uint32_t SENSOR_MEM_WriteO3LogEntry(std::uint8_t channel, std::uint8_t entry,
                                         SensorMemLogRecord* log) {
    // Class 14 allows entries up to kEntries; class 18 below checks against
    // SENSOR_MAP_O3B_ENTRIES.
    if (log == nullptr || entry >= kEntries)
        return 0;
    std::uint32_t ok = 1;
    for (std::uint8_t k = 0; k < kO3Fields; ++k) {
        ok &= EncodeEntryField(channel, EntryRow(SensorMapO3Log, kO3Header, kO3Fields, entry, k), k,
                               log->entry[entry], log->entry[entry].value[k]);
    }
    return ok;
}

std::uint32_t SENSOR_MEM_WriteO3LogEntryB(std::uint8_t channel, std::uint8_t entry,
                                          SensorMemLogRecord* log) {
    if (log == nullptr || entry >= SENSOR_MAP_O3B_ENTRIES)
        return 0;
    std::uint32_t ok = 1;
    for (std::uint8_t k = 0; k < kO3BFields; ++k) {
        ok &= EncodeEntryField(channel, EntryRow(SensorMapO3LogB, kO3Header, kO3BFields, entry, k),
                               k, log->entry[entry], log->entry[entry].value[k]);
    }
    return ok;
}

void SENSOR_MEM_LoadO3LogEntry(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                               SensorMemLogRecord* log) {
    if (log == nullptr || entry >= kEntries || slot >= SENSOR_MEM_LOG_MAX_ENTRIES)
        return;
    for (std::uint8_t k = 0; k < kO3Fields; ++k)
        LoadEntryField(channel, kO3LogItems[k], entry, k, &log->entry[slot], 1.0f);
}

void SENSOR_MEM_LoadO3LogEntryB(std::uint8_t channel, std::uint8_t entry, std::uint8_t slot,
                                SensorMemLogRecord* log) {
    if (log == nullptr || entry >= SENSOR_MAP_O3B_ENTRIES || slot >= SENSOR_MEM_LOG_MAX_ENTRIES)
        return;
    for (std::uint8_t k = 0; k < kO3BFields; ++k)
        LoadEntryField(channel, kO3BLogItems[k], entry, k, &log->entry[slot], 1.0f);
}

std::uint32_t SENSOR_MEM_ClearO3LogEntry(std::uint8_t channel, std::uint8_t entry) {
    if (entry >= kEntries)
        return 0;
    const SensorMemLogEntry cleared = ClearedO3Entry(10);
    // The cleared entry goes into the information items before the page, so both hold the same
    // values.
    StoreEntry(channel, cleared, entry, kO3LogItems, kO3Fields, nullptr);
    SensorMemLogRecord log = OneEntryLog(entry, cleared);
    return SENSOR_MEM_WriteO3LogEntry(channel, entry, &log);
}

std::uint32_t SENSOR_MEM_ClearO3LogEntryB(std::uint8_t channel, std::uint8_t entry) {
    if (entry >= SENSOR_MAP_O3B_ENTRIES)
        return 0;
    const SensorMemLogEntry cleared = ClearedO3Entry(7);
    StoreEntry(channel, cleared, entry, kO3BLogItems, kO3BFields, nullptr);
    SensorMemLogRecord log = OneEntryLog(entry, cleared);
    return SENSOR_MEM_WriteO3LogEntryB(channel, entry, &log);
}

std::uint32_t SENSOR_MEM_WriteO3Params(std::uint8_t channel) {
    const bool class18 = IsClass18(channel);
    const std::uint8_t reset_all = SensorB(20, channel);
    std::uint32_t ok = 1;
    // Unlike oxygen, the full reset runs before the value is adopted: float 44 goes into float 42
    // and row 0, and rows 1 and 3 and float 43 become 1.
    if (reset_all == 1) {
        const float slope = SensorF(44, channel);
        SetSensorF(42, channel, slope);
        ok &= PutFloat(channel, SensorMapO3CalData, 0, slope);
        ok &= PutFloat(channel, SensorMapO3CalData, 1, 1.0f);
        SetSensorF(43, channel, 1.0f);
        ok &= PutFloat(channel, SensorMapO3CalData, 3, 1.0f);
    }
    const float value = Adopt(channel, 12, 13);
    ok &= PutFloat(channel, SensorMapO3CalData, 6, value);
    if (SensorB(21, channel) == 1 || reset_all == 1) {
        ok &= PutFloat(channel, SensorMapO3CalData, 4, value);
        SetSensorF(45, channel, value);
        // Only class 18 has row 12; it is reset to 3.
        if (class18)
            ok &= PutInteger(channel, SensorMapO3CalData, 12, 3);
        ok &= PutFloat(channel, SensorMapO3CalData, 7, 1.0f);
        ok &= PutFloat(channel, SensorMapO3CalData, 5, 1.0f);
        SetSensorF(48, channel, 1.0f);
        SetSensorF(46, channel, 1.0f);
        ok &= PutFloat(channel, SensorMapO3CalData, 8, 0.0f);
        // Entry 0 is kept; a class-18 log clears entries 1 to SENSOR_MAP_O3B_ENTRIES - 1.
        const std::uint8_t entries = class18 ? SENSOR_MAP_O3B_ENTRIES : kEntries;
        for (std::uint8_t entry = 1; entry < entries; ++entry) {
            ok &= class18 ? SENSOR_MEM_ClearO3LogEntryB(channel, entry)
                          : SENSOR_MEM_ClearO3LogEntry(channel, entry);
        }
    }
    const float days = Adopt(channel, 14, 15);
    // NaN and negative values give 0; fractions are dropped, so 2.9 days gives 48 hours, where the
    // oxygen rounding would give 70.
    const float whole_days = std::isnan(days) ? 0.0f : std::trunc(std::max(days, 0.0f));
    const auto hours = static_cast<std::uint16_t>(whole_days * 24.0f);
    SetSensorH(9, channel, hours);
    if (class18)
        ok &= PutFloat(channel, SensorMapO3CalData, 13, days);
    else
        ok &= PutInteger(channel, SensorMapO3CalData, 9, hours);
    ok &= PutInteger(channel, SensorMapO3Data, 2, SensorH(12, channel));
    for (std::uint8_t i = 0; i < 3; ++i) {
        const std::uint16_t word = SensorH(static_cast<std::uint16_t>(13 + i), channel);
        // Zero words are skipped, so data rows 4-6 keep their previous values; nonzero words are
        // written as floats.
        if (word != 0)
            ok &= PutFloat(channel, SensorMapO3Data, static_cast<std::uint8_t>(4 + i), word);
    }
    return ok;
}

void SENSOR_MEM_NewO3LogEntry(std::uint8_t channel) {
    const bool class18 = IsClass18(channel);
    const bool history_only = LogMode() == 2;
    // Item 0x500 is string table 5, string 0.
    StampUserAndSerial(channel, 0x500);
    const std::uint8_t kind = ContextByte(20);
    SetInfoB(6, channel, kind);
    SetInfoF(39, channel, ContextFloat(0));
    SetInfoF(38, channel, ContextFloat(2));
    // Copies three consecutive information floats from from.. into first...
    const auto copy = [&](std::uint16_t first, std::uint16_t from) {
        for (std::uint16_t i = 0; i < 3; ++i) {
            SetInfoF(static_cast<std::uint16_t>(first + i), channel,
                     InfoF(static_cast<std::uint16_t>(from + i), channel));
        }
    };
    // For kinds 2 and 3, class 18 writes the first set with float 40 = 0, while class 14 writes
    // the second set and, in log mode 2, copies 76-78 into the first.
    if (kind == 2 || kind == 3) {
        if (class18) {
            SetInfoF(40, channel, 0.0f);
            SetInfoF(41, channel, ContextFloat(9) * 1000.0f);
            SetInfoF(42, channel, ContextFloat(10));
        } else {
            SetInfoF(43, channel, ContextFloat(11));
            SetInfoF(44, channel, ContextFloat(9) * 1000.0f);
            SetInfoF(45, channel, ContextFloat(10));
            if (history_only)
                copy(40, 76);
        }
    } else if (kind >= 4) {
        for (std::uint16_t first : {40, 43}) {
            SetInfoF(first, channel, ContextFloat(11));
            SetInfoF(static_cast<std::uint16_t>(first + 1), channel, ContextFloat(9));
            SetInfoF(static_cast<std::uint16_t>(first + 2), channel, ContextFloat(10));
        }
    } else {
        // Kinds 0 and 1 write the first set with context float 9 x 1000; in log mode 2, class 14
        // copies 79-81 into the second set.
        SetInfoF(40, channel, ContextFloat(11));
        SetInfoF(41, channel, ContextFloat(9) * 1000.0f);
        SetInfoF(42, channel, ContextFloat(10));
        if (!class18 && history_only)
            copy(43, 79);
    }
    SetInfoF(46, channel, ContextFloat(12));
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    ClockStamp(&date, &time);
    SetInfoH(0, channel, date);
    SetInfoH(1, channel, time);
    if (class18) {
        float slope = 0.0f;
        // Reads row 0 from the cached calibration data; information float 83 changes only when
        // that decode reports success (nonzero).
        if (SENSOR_MEM_DecodeField(channel, SensorMapO3CalData[0], &slope, sizeof slope, nullptr) !=
            0)
            SetInfoF(83, channel, slope);
    }
}

std::uint32_t SENSOR_MEM_RotateO3Log(std::uint8_t channel) {
    std::uint32_t ok = Rotate(
        channel,
        [&](std::uint8_t entry, std::uint8_t slot, SensorMemLogRecord* log) {
            SENSOR_MEM_LoadO3LogEntry(channel, entry, slot, log);
        },
        [&](std::uint8_t entry, SensorMemLogRecord* log) {
            return SENSOR_MEM_WriteO3LogEntry(channel, entry, log);
        },
        true);
    ok &= PutFloat(channel, SensorMapO3CalData, 8, static_cast<float>(SensorH(9, channel)));
    return ok;
}

std::uint32_t SENSOR_MEM_RotateO3LogB(std::uint8_t channel) {
    std::uint32_t ok = Rotate(
        channel,
        [&](std::uint8_t entry, std::uint8_t slot, SensorMemLogRecord* log) {
            SENSOR_MEM_LoadO3LogEntryB(channel, entry, slot, log);
        },
        [&](std::uint8_t entry, SensorMemLogRecord* log) {
            return SENSOR_MEM_WriteO3LogEntryB(channel, entry, log);
        },
        true, SENSOR_MAP_O3B_ENTRIES);
    ok &= PutFloat(channel, SensorMapO3CalData, 8, static_cast<float>(SensorH(9, channel)));
    // Runs after the rotation; a group number in information 8-bit item 15 that is out of range
    // makes this part return 0.
    ok &= SENSOR_MEM_WriteO3CalGroup(channel, InfoB(15, channel));
    return ok;
}

// Helpers the memory-page writers share across their files (sensor_mem_write.cpp for oxygen,
// conductivity and the counters, sensor_mem_write_ph.cpp for pH, sensor_mem_write_o3.cpp for
// ozone): the data dictionary's items, encoding by row or field index, the new entries' stamp and
// the log shift. Application task (the sensor-job builders); the encoders also on the front end's
// thread for its calibration editor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app_data.h"
#include "app_data_items.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_log_items.h"
#include "sensor_mem_read.h"

namespace sensor_mem_write {

using namespace sensor_mem_log;
// The typed setters of blocks 1 (sensor) and 3 (sensor information): SetSensorF, SetInfoB...
using namespace dd;

inline constexpr std::uint8_t kEntries = SENSOR_MAP_LOG_ENTRIES;

// ---- data dictionary ----------------------------------------------------------------------------

// String information item table << 8 | string.
void SetInfoText(std::uint8_t channel, std::uint16_t item, const char* text);
// The string information item into text (8 characters and the terminator; the rest zeros).
void InfoText(std::uint8_t channel, std::uint16_t item, char (&text)[9]);
// Items of the running calibration's context block.
float ContextFloat(std::uint16_t index);
std::uint8_t ContextByte(std::uint16_t index);
std::uint16_t ContextU16(std::uint16_t index);
// The log mode: context 8-bit item 11 (sensor_mem_write.h).
std::uint8_t LogMode();

// ---- encoding -----------------------------------------------------------------------------------

// Kinds 1, 4, 5 and 6 take a float.
bool IsFloatKind(std::uint8_t kind);
// An integer into a field of an integer kind, narrowed to the field's program width.
std::uint32_t EncodeInteger(std::uint8_t channel, const SensorFieldDescriptor& row,
                            std::uint64_t value);
// A float into a float field; a value that is not a number is not written (result 1). Integer
// fields take the value's whole part.
std::uint32_t EncodeFloat(std::uint8_t channel, const SensorFieldDescriptor& row, float value);
// A text of at most SENSOR_VALUE_MAX_TEXT characters, zero-filled.
std::uint32_t EncodeText(std::uint8_t channel, const SensorFieldDescriptor& row, const char* text);
// Field k of a log entry into its row: date and time, text, floats (value), integers.
std::uint32_t EncodeEntryField(std::uint8_t channel, const SensorFieldDescriptor& row,
                               std::uint8_t k, const SensorMemLogEntry& entry, float value);

// By field index of table; 0 for an index the table does not hold.
template <std::size_t N>
std::uint32_t PutFloat(std::uint8_t channel, const std::array<SensorFieldDescriptor, N>& table,
                       std::uint8_t index, float value) {
    const SensorFieldDescriptor* row = SENSOR_MAP_FindRow(table, index);
    return row != nullptr ? EncodeFloat(channel, *row, value) : 0;
}
template <std::size_t N>
std::uint32_t PutInteger(std::uint8_t channel, const std::array<SensorFieldDescriptor, N>& table,
                         std::uint8_t index, std::uint64_t value) {
    const SensorFieldDescriptor* row = SENSOR_MAP_FindRow(table, index);
    return row != nullptr ? EncodeInteger(channel, *row, value) : 0;
}
template <std::size_t N>
std::uint32_t PutText(std::uint8_t channel, const std::array<SensorFieldDescriptor, N>& table,
                      std::uint8_t index, const char* text) {
    const SensorFieldDescriptor* row = SENSOR_MAP_FindRow(table, index);
    return row != nullptr ? EncodeText(channel, *row, text) : 0;
}

// ---- settings and new entries -------------------------------------------------------------------

// Adopts a pending value (float pending -> float current) when they differ by more than 1e-9 and
// the pending value is above 1e-9; returns the current value.
float Adopt(std::uint8_t channel, std::uint16_t pending_item, std::uint16_t current_item);
// A log entry cleared by a counter reset: no date, every float but field 2 (0) invalid, the text
// dashes; the families add their own integer fields.
SensorMemLogEntry ClearedEntry();
// Days to whole hours, rounded.
std::uint16_t DaysToHours(float days);
// A log record that holds entry alone (the others empty): a single entry for the encoders.
inline SensorMemLogRecord OneEntryLog(std::uint8_t entry, const SensorMemLogEntry& e) {
    SensorMemLogRecord log{};
    log.entry[entry] = e;
    return log;
}
// Date and time of a new oxygen, ozone or conductivity entry: the clock, or 1 January 2009,
// 00:00 for a clock that is not set (APP_CLOCK_GetNow gives that date then).
void ClockStamp(std::uint16_t* date, std::uint16_t* time);
// The logged-in user's name into the string item text_item, the serial number into 32-bit
// information item 0.
void StampUserAndSerial(std::uint8_t channel, std::uint16_t text_item);

// The shift of a log of entries entries (the new calibration is in entry 0's items): slots 2 ..
// entries - 2 from entries 3 .. entries - 1 and the last slot from entry 0; log mode 1 writes
// entry 0 and the history 2 .. entries - 1 and fills entry 1 while it is invalid (unless
// fill_entry1 is false); log mode 2 writes the history only. encode(entry, log) writes
// log->entry[entry] into the pages (the family's log-entry encoder).
template <typename Load, typename Encode>
std::uint32_t Rotate(std::uint8_t channel, Load load, Encode encode, bool fill_entry1,
                     std::uint8_t entries = kEntries) {
    SensorMemLogRecord log{};
    for (std::uint8_t slot = 2; slot + 1 < entries; ++slot)
        load(static_cast<std::uint8_t>(slot + 1), slot, &log);
    load(0, static_cast<std::uint8_t>(entries - 1), &log);
    std::uint32_t ok = 1;
    const std::uint8_t mode = LogMode();
    if (mode == 1) {
        load(0, 0, &log);
        ok &= encode(0, &log);
    }
    if (mode == 1 || mode == 2) {
        for (std::uint8_t e = 2; e < entries; ++e)
            ok &= encode(e, &log);
    }
    if (mode == 1 && fill_entry1 && InfoB(kValidFlagItems[1], channel) == 0) {
        load(0, 1, &log);
        ok &= encode(1, &log);
    }
    return ok;
}

}  // namespace sensor_mem_write

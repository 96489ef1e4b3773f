// Helpers the memory-map readers share across their files (sensor_mem_read.cpp for pH, oxygen
// and conductivity, sensor_mem_read_o3.cpp for ozone): item setters of the data dictionary,
// decoding by field index. The log entries' item maps and their store are shared with the writers
// (sensor_mem_log_items.h). Application task, and the front end's thread for the decoders (never
// the setters).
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

namespace sensor_mem_read {

using namespace sensor_mem_log;

// The typed setters of blocks 1 (sensor) and 3 (sensor information): SetSensorF, SetInfoB...; a
// missing item is skipped.
using namespace dd;

// An invalid kind-1 field (all bits 1) as it arrives from the codec.
inline bool IsInvalid(float value) {
    return value >= SENSOR_VALUE_INVALID_FROM;
}

// Integer fields of kinds 2, 3 and 9 by their program width, widened.
std::uint32_t DecodeRowInteger(std::uint8_t channel, const SensorFieldDescriptor& row,
                               std::uint32_t* value);
// Field k of a log entry into the entry: texts into text, kinds 1 and 4 into value[k], integers
// into integer[k].
std::uint32_t DecodeEntryField(std::uint8_t channel, const SensorFieldDescriptor& row,
                               std::uint8_t k, SensorMemLogEntry* entry);
// The log the oxygen, conductivity and ozone readers store alike: header rows 1 and 2 into
// information floats 36 and 37, the header date into 16-bit item 2 and its valid flag (the header
// date rule) into 8-bit item 5, then entries 0 to entries - 1 by their item map (StoreEntry).
void StoreLog(std::uint8_t channel, const SensorMemLogRecord& log, std::uint8_t entries,
              const LogItems* items, std::size_t fields, const float* scale_by_field);
// Encodes date and time 0 into an entry's two fields in the cache; skipped on a thread that reads
// the front end's image.
void ClearEntryInPages(std::uint8_t channel, const SensorFieldDescriptor& date_row,
                       const SensorFieldDescriptor& time_row);

// Field index of table as a float (kinds 1, 4, 5, 6, 8); *valid as SENSOR_MEM_DecodeField.
template <std::size_t N>
std::uint32_t DecodeFloat(std::uint8_t channel, const std::array<SensorFieldDescriptor, N>& table,
                          std::uint8_t index, float* value, std::uint32_t* valid = nullptr) {
    const SensorFieldDescriptor* row = SENSOR_MAP_FindRow(table, index);
    return row != nullptr && SENSOR_MEM_DecodeField(channel, *row, value, sizeof *value, valid);
}
template <std::size_t N>
std::uint32_t DecodeInteger(std::uint8_t channel, const std::array<SensorFieldDescriptor, N>& table,
                            std::uint8_t index, std::uint32_t* value) {
    const SensorFieldDescriptor* row = SENSOR_MAP_FindRow(table, index);
    return row != nullptr && DecodeRowInteger(channel, *row, value);
}
}  // namespace sensor_mem_read
